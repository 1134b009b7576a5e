/*
 * Builds the modal dialog that asks which character separates exported columns. The radio buttons
 * sit in a QButtonGroup whose ids are the Tab, Semicolon, Comma and Other values. The character
 * field is enabled only while Other is chosen, and OK is disabled while Other has no character. OK
 * turns the choice into a character code and Cancel into -1. finish stores the code in both the
 * dialog and the main window, then closes. ShowDelimiterDialog runs the dialog and returns that
 * code.
 */
#include "core/ui/frm_delimiters.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/linecodec.h"
#include "core/ui/frm_main.h"
#include "core/ui/gradient.h"
#include "platform/forms.h"
#include "platform/optiongroup.h"
#include "platform/windowplace.h"

namespace zurozi {

FrmDelimiters::FrmDelimiters(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FrmDelimiters"));
  setWindowTitle(QStringLiteral("Export Delimiters"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(true);

  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(
      QStringLiteral("Please select the character you wish to use to seperate the columns of data:"), this);
  label->setWordWrap(true);
  layout->addWidget(label);

  auto* picture = new QFrame(this);
  picture->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* grid = new QGridLayout(picture);
  options_ = new QButtonGroup(this);
  // Button ids are the option values themselves, so chosen() yields them directly through
  // checkedId.
  const struct { int index; const char* caption; } items[] = {
      {Tab, "Tab"}, {Semicolon, "Semicolon"}, {Comma, "Comma"}, {Other, "Other:"}};
  int row = 0;
  for (const auto& it : items) {
    auto* b = new QRadioButton(QString::fromLatin1(it.caption), picture);
    b->setObjectName(QStringLiteral("opt_delim(%1)").arg(it.index));
    options_->addButton(b, it.index);
    grid->addWidget(b, row++, 0);
  }
  txtChar_ = new QLineEdit(picture);
  txtChar_->setObjectName(QStringLiteral("Txt_char"));
  txtChar_->setAlignment(Qt::AlignCenter);
  txtChar_->setMaxLength(1);
  txtChar_->setFixedWidth(txtChar_->fontMetrics().horizontalAdvance(QLatin1Char('W')) * 3);
  txtChar_->setEnabled(false);
  // row - 1 places the field beside the last button, "Other:".
  grid->addWidget(txtChar_, row - 1, 1);
  layout->addWidget(picture);
  // Comma starts checked, so OK starts enabled and the field disabled.
  options_->button(Comma)->setChecked(true);
  KeepAsOptionGroup(options_->buttons());

  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setObjectName(QStringLiteral("Ok"));
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setObjectName(QStringLiteral("Cancel"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(options_, &QButtonGroup::idClicked, this, &FrmDelimiters::opt_delim_Click);
  connect(txtChar_, &QLineEdit::textChanged, this, &FrmDelimiters::refreshOk);
  connect(ok_, &QPushButton::clicked, this, &FrmDelimiters::Ok_Click);
  connect(cancel_, &QPushButton::clicked, this, &FrmDelimiters::Cancel_Click);

  OpenOver(this, parent);
  Forms::Load(this);
  adjustSize();
  PaintFormGradient(*this, palette().color(QPalette::Window), 0);
}

QRadioButton* FrmDelimiters::opt_delim(int index) const {
  return qobject_cast<QRadioButton*>(options_->button(index));
}

// checkedId gives -1 when no button is checked. Ok_Click then falls to its default case and does
// nothing.
int FrmDelimiters::chosen() const { return options_->checkedId(); }

void FrmDelimiters::opt_delim_Click(int index) {
  txtChar_->setEnabled(index == Other);
  refreshOk();
}

// "Other:" needs its character before OK can take it.
void FrmDelimiters::refreshOk() { ok_->setEnabled(chosen() != Other || !txtChar_->text().isEmpty()); }

void FrmDelimiters::Ok_Click() {
  switch (chosen()) {
    // The ASCII codes of tab, semicolon and comma.
    case Tab: finish(9); return;
    case Semicolon: finish(59); return;
    case Comma: finish(44); return;
    case Other: {
      // This guards the Other case even though OK should already be disabled while the field is
      // empty.
      if (txtChar_->text().isEmpty()) return;
      QByteArray code;
      appendEncoded1252(code, txtChar_->text());  // the character's code in the 8-bit code page
      // The first encoded byte is read as unsigned, so codes 128 to 255 stay positive. A negative
      // value would be taken as Cancel in finish.
      finish(std::int16_t(static_cast<unsigned char>(code.at(0))));
      return;
    }
    default: return;
  }
}

void FrmDelimiters::Cancel_Click() { finish(-1); }

// A negative code closes the dialog as Rejected, any other as Accepted. Cancel's -1 is the only
// negative code.
void FrmDelimiters::finish(std::int16_t code) {
  Delimiter = code;
  if (frm_main* main = MainForm()) main->Delimiter = code;
  done(code < 0 ? Rejected : Accepted);
}

// Returns the chosen code, or -1 after Cancel.
std::int16_t ShowDelimiterDialog(QWidget* parent) {
  FrmDelimiters dialog(parent);
  dialog.exec();
  return dialog.Delimiter;
}

}  // namespace zurozi
