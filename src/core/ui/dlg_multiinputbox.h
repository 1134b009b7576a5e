#pragma once
// The list editor: a modal dialog showing up to 69 short texts as fields in up
// to three columns of 23. The user picks one, edits them, adds new ones in the
// empty field below the last and removes them by clearing a field.
#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>
#include <span>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zurozi {

inline constexpr int MultiBoxFieldCount = 69;  // fields 0 to 68
inline constexpr int MultiBoxColumnLength = 23;

// The list editor's in/out variables (ShowMultiInputBox fills and reads them).
extern std::array<QString, MultiBoxFieldCount> MultiBoxItems;
extern std::int16_t MultiBoxCount;
extern std::int16_t MultiBoxIndex;  // in: the field with the focus; out: the chosen one, -1 on Cancel
extern QString MultiBoxText;        // out: the chosen item, "" on Cancel
extern QString MultiBoxTitle;
extern QString MultiBoxPrompt;
extern bool MultiBoxEditable;

class multiinputbox : public QDialog {
  Q_OBJECT
 public:
  explicit multiinputbox(QWidget* parent = nullptr);

  QLineEdit* txt_items(int index) const { return fields_[std::size_t(index)]; }
  QLabel* prompt() const { return prompt_; }
  QPushButton* Ok() const { return ok_; }
  QPushButton* Cancel() const { return cancel_; }
  // The field that last had the focus, -1 when none has.
  int selectedIndex() const { return selected_; }
  // The last field shown: the one for a new entry below the items, or field
  // 68 when all 69 are in use.
  static int LastVisibleField();

  void reshape();
  void Form_Load();
  void Form_Activate();
  void txt_items_GotFocus(int index);
  void txt_items_Change(int index);
  void Ok_Click();
  void Cancel_Click();

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void reject() override { Cancel_Click(); }

 private:
  struct Grid;
  Grid grid() const;
  int fieldOf(const QObject* o) const;
  void focusField(int index);

  std::array<QLineEdit*, MultiBoxFieldCount> fields_{};
  QLabel* prompt_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QColor base_;
  int selected_ = -1;
  bool activated_ = false;
};

// Edits `items` (count entries used, from index 0) in the list editor.
// Afterwards text and index hold the choice (Cancel: "" and -1). When editable,
// the items are copied back and count takes the new number of entries unless
// nothing was chosen. A count beyond the 69 fields, or beyond `items`, is
// limited to them; an index naming no visible field starts with no field
// selected.
void ShowMultiInputBox(QString& text, std::int16_t& index, std::int16_t& count, std::span<QString> items,
                       const QString& prompt, const QString& title, bool editable, QWidget* parent = nullptr);

}  // namespace zurozi
