#pragma once
// "Printing...": the progress window of a printout, shown without blocking.
// The print routine rewrites lbl_status as it goes, polls KillPrint after each
// row and unloads the window at the end.
#include <QDialog>

class QLabel;
class QPushButton;

namespace zurozi {

class frm_printstatus : public QDialog {
  Q_OBJECT
 public:
  explicit frm_printstatus(QWidget* parent = nullptr);

  bool KillPrint = false;  // set once Cancel is pressed
  bool Printing = false;   // the print runs: the window stays until it ends

  QLabel* lbl_status() const { return status_; }
  QPushButton* Cmd_killit() const { return killit_; }

  void Cmd_killit_Click() { KillPrint = true; }

 protected:
  void keyPressEvent(QKeyEvent* e) override;  // Esc does not close it: only Cancel stops the printout
  void closeEvent(QCloseEvent* e) override;   // nor does Close All while the print runs

 private:
  QLabel* status_ = nullptr;
  QPushButton* killit_ = nullptr;
};

}  // namespace zurozi
