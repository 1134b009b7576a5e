#pragma once
// The toolbar's Bluetooth button srb_BTConnect: pressed, it opens the
// instrument port and tries up to 22 times, closing and reopening the port
// between tries, until the instrument answers the identification; the port
// then stays open for the following exchanges. Released, it closes the port.
// Its picture runs through the searching animation while it tries.
#include <QObject>
#include <QPixmap>
#include <cstdint>
#include <vector>

namespace zurozi {

class frm_main;
class RibbonButton;

inline constexpr int BluetoothTries = 22;
inline constexpr int BluetoothConnectedCell = 12;

// The animation cell of try i (1 to 22): i / 2 rounded to the nearest whole
// number, halves to the even one (0, 1, 2, 2, 2, 3, 4, 4, 4, ...).
int BluetoothCell(int tryNumber);

class BluetoothLink : public QObject {
  Q_OBJECT
 public:
  explicit BluetoothLink(frm_main& main);

  // The button's click with its new state.
  void srb_BTConnect_Click(bool value);

  // The cells shown, in order (tests read the animation).
  const std::vector<int>& cellsShown() const { return cells_; }
  void clearCells() { cells_.clear(); }

 private:
  void showCell(int cell);
  void waitHalfSecond();
  void pressed();
  void released();

  frm_main& main_;
  RibbonButton* button_ = nullptr;
  std::vector<QPixmap> strip_;  // pclip_BTScan: cells 0 to 12
  std::vector<int> cells_;
  bool trying_ = false;  // pressed() runs its tries
};

// Makes the main window's Bluetooth button work (once).
BluetoothLink* InstallBluetoothLink(frm_main& main);

}  // namespace zurozi
