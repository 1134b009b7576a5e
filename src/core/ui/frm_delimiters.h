#pragma once
// "Export Delimiters": the modal choice of the character between the columns
// of a delimited-text export. The result goes to the main window's Delimiter
// (the character code, -1 when cancelled).
#include <QDialog>
#include <cstdint>

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zurozi {

class FrmDelimiters : public QDialog {
  Q_OBJECT
 public:
  enum Choice { Tab = 0, Semicolon = 1, Comma = 2, Other = 4 };

  explicit FrmDelimiters(QWidget* parent = nullptr);

  // The chosen code, also written to the main window's Delimiter.
  std::int16_t Delimiter = -1;

  QRadioButton* opt_delim(int index) const;
  QLineEdit* Txt_char() const { return txtChar_; }
  QPushButton* Ok() const { return ok_; }
  QPushButton* Cancel() const { return cancel_; }

  void opt_delim_Click(int index);
  void Ok_Click();
  void Cancel_Click();

 protected:
  void reject() override { Cancel_Click(); }

 private:
  int chosen() const;
  void refreshOk();
  void finish(std::int16_t code);

  QButtonGroup* options_ = nullptr;
  QLineEdit* txtChar_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

// Shows the dialog modally; returns the code it left in the main window's
// Delimiter.
std::int16_t ShowDelimiterDialog(QWidget* parent = nullptr);

}  // namespace zurozi
