#pragma once
// "Data Analysis": the counts the data-analysis tool finds in a log, per
// channel (columns 1 to 4) and in total (column 0). Filled by the tool and
// shown without blocking.
#include <QDialog>
#include <array>

class QLabel;
class QPushButton;

namespace zurozi {

class frm_AnaDat : public QDialog {
  Q_OBJECT
 public:
  explicit frm_AnaDat(QWidget* parent = nullptr);

  // Column heads of channels 1 to 4 ("Channel" at design).
  std::array<QLabel*, 4> lbl_ChanName{};
  // Value labels, "0" at design. Arrays are indexed by column: 0 the total,
  // 1 to 4 the channels.
  QLabel* lbl_TotPoints = nullptr;
  std::array<QLabel*, 5> lbl_Repeats{};
  QLabel* lbl_SimulReps = nullptr;
  std::array<QLabel*, 5> lvl_Zeros{};
  std::array<QLabel*, 5> lbl_Spikes{};
  std::array<QLabel*, 2> lbl_Pos{};       // (1) is shown
  std::array<QLabel*, 2> lbl_TimSyncs{};  // (1) is shown
  QPushButton* Command1 = nullptr;        // "Close"

  void Command1_Click();
};

}  // namespace zurozi
