/*
 * Keeps the list editor's state in namespace-level variables: ShowMultiInputBox fills them, the
 * dialog reads them in Form_Load and writes them in Ok_Click or Cancel_Click, and
 * ShowMultiInputBox copies them back to the caller after exec returns. The constructor builds all
 * 69 line edits hidden at grid positions, and reshape shows the items plus one empty field and
 * sizes the window to match. An event filter on every field handles focus, arrow keys and Enter.
 * Typing into the trailing empty field of an editable list raises MultiBoxCount and reshapes, and
 * OK compacts the list so that cleared fields drop out.
 */
#include "core/ui/dlg_multiinputbox.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "core/ui/gradient.h"
#include "platform/formfit.h"
#include "platform/forms.h"

namespace zurozi {

// One set of variables serves every dialog, so they must be filled before a dialog is constructed.
std::array<QString, MultiBoxFieldCount> MultiBoxItems;
std::int16_t MultiBoxCount = 0;
std::int16_t MultiBoxIndex = 0;
QString MultiBoxText;
QString MultiBoxTitle;
QString MultiBoxPrompt;
bool MultiBoxEditable = false;

namespace {
// Layout in twips.
constexpr int DesignWidth = 4770;
// Twips, turned into pixels through FormScale.
constexpr int FieldWidth = 3135, FieldHeight = 285, FieldTop = 1260, FieldStep = 240, ColumnStep = 3120;
constexpr int ColumnLeft = 120, ColumnGap = 105;
constexpr int ButtonWidth = 1215, ButtonHeight = 375, ButtonLeft = 3420;
constexpr int PromptLeft = 120, PromptTop = 180, PromptWidth = 3195, PromptHeight = 975;
}  // namespace

// Field positions at the dialog's font: rows at least one edit box apart
// (the design's rows overlap slightly), columns side by side.
struct multiinputbox::Grid {
  int left, top, width, height, rowStep, columnStep;
  // Columns fill top to bottom: index 47 lies in column 2 (47 / 23) at row 1 (47 % 23).
  int x(int index) const { return left + columnStep * (index / MultiBoxColumnLength); }
  int y(int index) const { return top + rowStep * (index % MultiBoxColumnLength); }
};

multiinputbox::Grid multiinputbox::grid() const {
  const FormScale scale(this);
  Grid g{};
  g.left = scale.x(ColumnLeft);
  g.top = scale.y(FieldTop);
  // Fields as wide as the longest item, while three columns fit the desktop.
  const QFontMetrics fm = fontMetrics();
  int widest = 0;
  // MultiBoxCount is set from outside, so it is clamped before it indexes the items.
  for (int i = 0; i < std::clamp<int>(MultiBoxCount, 0, MultiBoxFieldCount); ++i)
    widest = std::max(widest, fm.horizontalAdvance(MultiBoxItems[std::size_t(i)]));
  // A third of the desktop less the margins and a gap, so three columns of this width still fit
  // side by side.
  const int room = (AvailableDesktop(this).width() - 2 * g.left) / 3 - scale.x(ColumnGap);
  g.width = std::max(scale.x(FieldWidth), std::min(room, widest + 2 * fm.averageCharWidth() + 8));
  g.height = std::max(scale.y(FieldHeight), fontMetrics().height() + 6);
  // The row step is never less than a field's height, so rows at large fonts do not overlap.
  g.rowStep = std::max(scale.y(FieldStep), g.height);
  g.columnStep = std::max(scale.x(ColumnStep), g.width + scale.x(ColumnGap));
  return g;
}

multiinputbox::multiinputbox(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("multiinputbox"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(true);
  const FormScale scale(this);

  prompt_ = new QLabel(this);
  prompt_->setObjectName(QStringLiteral("prompt"));
  prompt_->setWordWrap(true);
  prompt_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  prompt_->setAttribute(Qt::WA_TranslucentBackground);
  scale.place(prompt_, PromptLeft, PromptTop, PromptWidth, PromptHeight);

  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setObjectName(QStringLiteral("Ok"));
  scale.place(ok_, ButtonLeft, 180, ButtonWidth, ButtonHeight);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setObjectName(QStringLiteral("Cancel"));
  scale.place(cancel_, ButtonLeft, 720, ButtonWidth, ButtonHeight);
  // No button becomes the default when focused; Enter in a field is handled by eventFilter
  // instead.
  for (QPushButton* b : {ok_, cancel_}) {
    b->setAutoDefault(false);
    GrowToText(b);
  }
  connect(ok_, &QPushButton::clicked, this, &multiinputbox::Ok_Click);
  connect(cancel_, &QPushButton::clicked, this, &multiinputbox::Cancel_Click);

  const Grid g = grid();
  for (int i = 0; i < MultiBoxFieldCount; ++i) {
    auto* f = new QLineEdit(this);
    f->setObjectName(QStringLiteral("txt_items(%1)").arg(i));
    f->setGeometry(g.x(i), g.y(i), g.width, g.height);
    // The dialog filters every field's events to track focus and keys.
    f->installEventFilter(this);
    f->hide();
    fields_[std::size_t(i)] = f;
  }
  Forms::Load(this);
  Form_Load();
}

// For example a count of 5 gives field 5, the empty one after items 0 to 4, and a count of 69
// gives field 68.
int multiinputbox::LastVisibleField() { return std::clamp<int>(MultiBoxCount, 0, MultiBoxFieldCount - 1); }

int multiinputbox::fieldOf(const QObject* o) const {
  const auto it = std::find(fields_.begin(), fields_.end(), o);
  return it == fields_.end() ? -1 : int(it - fields_.begin());
}

void multiinputbox::Form_Load() {
  // The colour is kept before any gradient is painted, because reshape paints the gradient from it
  // again.
  base_ = palette().color(QPalette::Window);
  const int count = std::clamp<int>(MultiBoxCount, 0, MultiBoxFieldCount);
  for (int i = 0; i < count; ++i) fields_[std::size_t(i)]->setText(MultiBoxItems[std::size_t(i)]);
  prompt_->setText(MultiBoxPrompt);
  setWindowTitle(MultiBoxTitle);
  // Connected only after the texts are set, so filling the fields does not count as typing and add
  // a field.
  for (int i = 0; i < MultiBoxFieldCount; ++i)
    connect(fields_[std::size_t(i)], &QLineEdit::textChanged, this, [this, i] { txt_items_Change(i); });
  reshape();
}

// Shows the items and one empty field below them (never more than the 69
// fields), sizes the window to the columns in use and centres it.
void multiinputbox::reshape() {
  const int last = LastVisibleField();
  for (int i = 0; i < MultiBoxFieldCount; ++i) fields_[std::size_t(i)]->setVisible(i <= last);

  // The height: to the row below the new-entry field plus a margin; the
  // width: the design's for one column, the columns in use beyond that, with
  // the buttons at the right edge.
  const FormScale scale(this);
  const Grid g = grid();
  // The row below the new-entry field, capped at the last row: a count of 3 gives row 4, and a
  // count of 30 gives row 22.
  const int r = std::min<int>(MultiBoxCount + 1, MultiBoxColumnLength - 1);
  const int h = g.y(r) + g.height + scale.y(FieldHeight);
  // One column: the buttons right of the fields, as in the design.
  const int buttonLeft = std::max(scale.x(ButtonLeft), g.x(0) + g.width + scale.x(ButtonLeft - ColumnLeft - FieldWidth));
  ok_->move(buttonLeft, ok_->y());
  cancel_->move(buttonLeft, cancel_->y());
  prompt_->resize(std::max(buttonLeft - prompt_->x() - g.left, 1), prompt_->height());
  int w = std::max(scale.x(DesignWidth), buttonLeft + ok_->width() + g.left);
  // From 23 items the new-entry field sits in column 1, and from 46 in column 2, so the width
  // spans two or three columns and the buttons move to its right edge.
  if (MultiBoxCount >= MultiBoxColumnLength) {
    const int columns = MultiBoxCount >= 2 * MultiBoxColumnLength ? 3 : 2;
    w = g.x((columns - 1) * MultiBoxColumnLength) + g.width + 2 * g.left;
    const int buttonLeft = w - ok_->width() - 2 * g.left;
    ok_->move(buttonLeft, ok_->y());
    cancel_->move(buttonLeft, cancel_->y());
    prompt_->resize(std::max(buttonLeft - prompt_->x() - g.left, 1), prompt_->height());
  }
  setFixedSize(w, h);

  // Done last so centring and the gradient use the final fixed size.
  CentreOnDesktop(this);
  PaintFormGradient(*this, base_, 0);
}

void multiinputbox::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // The activation step runs only at the first show.
  if (!activated_) {
    activated_ = true;
    Form_Activate();
  }
}

// The caller's field gets the focus; an index naming no visible field leaves
// every field unselected.
void multiinputbox::Form_Activate() {
  // An out-of-range index leaves selected_ at -1, which OK reports as no choice.
  if (MultiBoxIndex >= 0 && MultiBoxIndex <= LastVisibleField()) focusField(MultiBoxIndex);
}

void multiinputbox::focusField(int index) {
  // GotFocus is called directly as well, because a field that already has the focus gets no
  // FocusIn event.
  fields_[std::size_t(index)]->setFocus(Qt::OtherFocusReason);
  txt_items_GotFocus(index);
}

void multiinputbox::txt_items_GotFocus(int index) {
  fields_[std::size_t(index)]->selectAll();
  selected_ = index;
}

// Typing into the empty field below the last item adds another below it.
void multiinputbox::txt_items_Change(int index) {
  // Grows only for an editable list, only when the changed field is the trailing empty one, and
  // never past field 68. For example, with a count of 5, typing in field 5 makes the count 6 and
  // shows field 6.
  if (!MultiBoxEditable || index != MultiBoxCount || index == MultiBoxFieldCount - 1) return;
  ++MultiBoxCount;
  reshape();
}

bool multiinputbox::eventFilter(QObject* watched, QEvent* e) {
  const int index = fieldOf(watched);
  if (index < 0) return QDialog::eventFilter(watched, e);
  if (e->type() == QEvent::FocusIn) {
    txt_items_GotFocus(index);
  } else if (e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    const int last = LastVisibleField();
    if (key == Qt::Key_Up) {
      // Up and Down wrap around among the visible fields only.
      focusField(index == 0 ? last : index - 1);
      return true;
    }
    if (key == Qt::Key_Down) {
      focusField(index >= last ? 0 : index + 1);
      return true;
    }
    // The press is eaten so that only the release acts, and it then clicks OK.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;  // acts on release
  } else if (e->type() == QEvent::KeyRelease) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      Ok_Click();
      return true;
    }
  }
  return QDialog::eventFilter(watched, e);
}

void multiinputbox::Ok_Click() {
  int selected = selected_;
  if (MultiBoxEditable) {
    // Non-empty fields move up in order; the selection follows its item.
    std::size_t next = 0;
    for (int i = 0; i < MultiBoxFieldCount; ++i) {
      const QString t = fields_[std::size_t(i)]->text();
      if (!t.isEmpty()) MultiBoxItems[next++] = t;
      else if (i < selected_) --selected;
    }
    for (std::size_t i = next; i < MultiBoxItems.size(); ++i) MultiBoxItems[i].clear();
    MultiBoxCount = std::int16_t(next);
  }
  // With no field selected, OK returns the same empty text and -1 that Cancel gives.
  if (selected >= 0) {
    MultiBoxText = MultiBoxItems[std::size_t(selected)];
    MultiBoxIndex = std::int16_t(selected);
  } else {
    MultiBoxText.clear();
    MultiBoxIndex = -1;
  }
  accept();
}

void multiinputbox::Cancel_Click() {
  MultiBoxText.clear();
  MultiBoxIndex = -1;
  // reject is overridden to call Cancel_Click, so Escape and closing the window come here; calling
  // the base class avoids recursion.
  QDialog::reject();
}

void ShowMultiInputBox(QString& text, std::int16_t& index, std::int16_t& count, std::span<QString> items,
                       const QString& prompt, const QString& title, bool editable, QWidget* parent) {
  // Never more entries than both the 69 fields and the caller's span can hold.
  const int room = int(std::min<std::size_t>(items.size(), MultiBoxFieldCount));
  const int used = std::clamp<int>(count, 0, room);
  MultiBoxText = text;
  MultiBoxIndex = index;
  MultiBoxCount = std::int16_t(used);
  for (int i = 0; i < MultiBoxFieldCount; ++i)
    MultiBoxItems[std::size_t(i)] = i < used ? items[std::size_t(i)] : QString();
  MultiBoxPrompt = prompt;
  MultiBoxTitle = title;
  MultiBoxEditable = editable;

  {
    // Scoped so the dialog is destroyed right after exec; its results are already in the
    // module-level variables.
    multiinputbox box(parent);
    box.exec();
  }

  text = MultiBoxText;
  index = MultiBoxIndex;
  if (!editable) return;
  // The count is updated only when a choice was made, but the items are still copied back up to
  // the count.
  if (!(MultiBoxText.isEmpty() || MultiBoxIndex == -1)) count = MultiBoxCount;
  // Clamped again, so the copy never writes past the end of items.
  const int back = std::clamp<int>(count, 0, room);
  for (int i = 0; i < back; ++i) items[std::size_t(i)] = MultiBoxItems[std::size_t(i)];
}

}  // namespace zurozi
