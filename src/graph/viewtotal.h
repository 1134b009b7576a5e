#pragma once
// The text of a flow total in the chart legend.
#include <QString>

namespace zurozi {

// Below 10 (and negative): two or three decimals ("0.00#"); below 100 two;
// below 1000 one; from 1000 on none, with thousands separators ("#,##0").
QString FormatViewTotal(double total);

}  // namespace zurozi
