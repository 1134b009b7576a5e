#pragma once
// Whether a workbook file came out whole.
//
// The workbook library assembles each part of the package in a temporary
// file and does not check those writes: on a full disk a part is cut short
// and the package still closes without an error. Each part is therefore read
// back from the finished file: it must inflate to the size and checksum its
// entry records, and as XML end with the close of its root element.
#include <QString>

namespace zurozi {

bool WorkbookIsWhole(const QString& path);

}  // namespace zurozi
