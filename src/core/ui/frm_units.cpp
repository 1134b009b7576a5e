/*
 * Builds the modal units dialog and moves unit codes between it and the shared globals. The
 * constructor builds four disabled radio-button groups, and each click stores the clicked button's
 * index in the static selections_ array. When the dialog is shown, Form_Activate reads
 * UnitsDialogMode, enables only the groups that mode needs and checks the button named by the
 * incoming code. OK writes selections_ back into UnitsDialogResult or the four default globals,
 * following the same mode, while Cancel only rejects. Callers set the globals, call
 * ShowUnitsDialog and read the globals after it returns.
 */
#include "core/ui/frm_units.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/ui/gradient.h"
#include "platform/forms.h"
#include "platform/optiongroup.h"
#include "platform/windowplace.h"

namespace zurozi {

std::int16_t UnitsDialogMode = 0;
std::int16_t UnitsDialogResult = 0;
std::int16_t DefaultLinearUnit = 0;
std::int16_t DefaultVolumeUnit = 0;
std::int16_t DefaultTimeUnit = 0;
std::int16_t DefaultTemperatureUnit = 0;

// Static, so a choice outlives the dialog: a group whose initial code has no button reports
// whatever an earlier dialog chose in it.
std::array<std::int16_t, 4> frm_units::selections_ = {0, 0, 0, 0};

namespace {
QFont dialogFont(bool bold) {
  QFont f(QStringLiteral("MS Sans Serif"));
  f.setPointSizeF(8.25);
  f.setBold(bold);
  return f;
}
}  // namespace

frm_units::frm_units(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frm_units"));
  setWindowTitle(QStringLiteral("Units Selection"));
  // With CustomizeWindowHint and only the title hint, the frame shows no close button, so the
  // dialog ends through OK or Cancel.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(true);
  setAttribute(Qt::WA_DeleteOnClose, false);

  auto* grid = new QGridLayout(this);
  // Each button's id is its caption's position, so caption order is unit code order: Meters (m) is
  // linear code 2, Liters (L) volume code 6.
  buildGroup(Linear, "Linear",
             {QStringLiteral("Feet (ft)"), QStringLiteral("Inches (in)"), QStringLiteral("Meters (m)"),
              QStringLiteral("Millimeters (mm)")});
  buildGroup(Volume, "Volume",
             {QStringLiteral("Cubic Feet (ft³)"), QStringLiteral("US Gallons (USG)"),
              QStringLiteral("US Million Gallons (UMSG)"), QStringLiteral("Imperial Gallons (IG)"),
              QStringLiteral("Imperial Million Gallons (IMG)"), QStringLiteral("Cubic Meters (m³)"),
              QStringLiteral("Liters (L)"), QStringLiteral("Barrels (brl)")});
  buildGroup(Time, "Time",
             {QStringLiteral("Seconds (s)"), QStringLiteral("Minutes (min)"), QStringLiteral("Hours (h)"),
              QStringLiteral("Days (d)")});
  buildGroup(Temperature, "Temperature", {QStringLiteral("Celsius (°C)"), QStringLiteral("Fahrenheit (°F)")});
  const char* labelNames[] = {"lbl_Linear", "lbl_Volume", "lbl_time", "lbl_temp"};
  const char* labelTexts[] = {"Linear", "Volume", "Time", "Temperature"};
  // Linear and time on the left, volume on the right, temperature below.
  const int rows[] = {0, 0, 2, 4};
  const int cols[] = {0, 1, 0, 0};
  // Labels take row r and boxes row r+1. Volume's box spans rows 1 to 5 in column 1, beside linear
  // (row 1), time (row 3) and temperature (row 5), which leaves row 6 free for the buttons.
  for (int g = 0; g < 4; ++g) {
    auto* label = new QLabel(QString::fromLatin1(labelTexts[g]), this);
    label->setObjectName(QString::fromLatin1(labelNames[g]));
    grid->addWidget(label, rows[g], cols[g]);
    grid->addWidget(groups_[g], rows[g] + 1, cols[g], g == Volume ? 5 : 1, 1);
  }

  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setObjectName(QStringLiteral("cmd_ok"));
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setObjectName(QStringLiteral("cmd_cancel"));
  for (QPushButton* b : {ok_, cancel_}) {
    b->setFont(dialogFont(true));
    // Neither button becomes the default when it takes focus.
    b->setAutoDefault(false);
  }
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  grid->addLayout(buttons, 6, 0, 1, 2);
  // Fixes the dialog at its layout's size hint, so it cannot be resized.
  grid->setSizeConstraint(QLayout::SetFixedSize);

  connect(ok_, &QPushButton::clicked, this, &frm_units::cmd_OK_Click);
  connect(cancel_, &QPushButton::clicked, this, &frm_units::cmd_Cancel_Click);
  OpenOver(this, parent);
  Forms::Load(this);
}

QGroupBox* frm_units::buildGroup(Group group, const char* label, const QStringList& captions) {
  auto* box = new QGroupBox(this);
  box->setObjectName(QStringLiteral("pct_Units(%1)").arg(int(group)));
  box->setAccessibleName(QString::fromLatin1(label));
  // Boxes start disabled, and only offer enables one, so any group the mode does not use stays
  // greyed out with its buttons.
  box->setEnabled(false);
  auto* layout = new QVBoxLayout(box);
  auto* set = new QButtonGroup(box);
  static const char* arrayNames[] = {"opt_linear", "opt_volume", "opt_timebase", "opt_TempBase"};
  for (int i = 0; i < captions.size(); ++i) {
    auto* b = new QRadioButton(captions[i], box);
    b->setObjectName(QStringLiteral("%1(%2)").arg(QString::fromLatin1(arrayNames[group])).arg(i));
    set->addButton(b, i);
    layout->addWidget(b);
  }
  KeepAsOptionGroup(set->buttons());
  // The group's Click event keeps the index of the button clicked.
  connect(set, &QButtonGroup::idClicked, this, [group](int id) { selections_[group] = std::int16_t(id); });
  groups_[group] = box;
  buttons_[group] = set;
  return box;
}

QRadioButton* frm_units::option(Group group, int index) const {
  // Null when the index has no button, e.g. index 2 in the temperature group, which holds ids 0
  // and 1.
  return qobject_cast<QRadioButton*>(buttons_[group]->button(index));
}

// Enables the group and selects its initial option. A code with no button
// leaves the group without a choice and its selection as it was.
void frm_units::offer(Group group, int initial) {
  groups_[group]->setEnabled(true);
  QButtonGroup* set = buttons_[group];
  // E.g. volume code 9 finds no button, because the volume ids run from 0 to 7.
  if (QAbstractButton* b = set->button(initial)) {
    b->setChecked(true);
    selections_[group] = std::int16_t(initial);
    return;
  }
  // An exclusive group refuses to uncheck its checked button, so exclusivity is dropped while
  // every button is cleared and then restored.
  set->setExclusive(false);
  for (QAbstractButton* b : set->buttons()) b->setChecked(false);
  set->setExclusive(true);
}

void frm_units::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  Form_Activate();
}

void frm_units::Form_Activate() {
  // Repaints the banded background with the window colour each time the dialog is shown.
  PaintFormGradient(*this, palette().color(QPalette::Window), 0);
  // Only codes 0 and 1 exist for temperature, so any larger default falls back to Celsius before
  // it is offered.
  if (DefaultTemperatureUnit > 1) DefaultTemperatureUnit = 0;
  switch (UnitsDialogMode) {
    case -1:
      offer(Linear, DefaultLinearUnit);
      offer(Volume, DefaultVolumeUnit);
      offer(Time, DefaultTimeUnit);
      offer(Temperature, DefaultTemperatureUnit);
      break;
    case 0:
    case 1:
      offer(Linear, UnitsDialogResult);
      break;
    case 2:
    case 3:
      offer(Volume, UnitsDialogResult);
      break;
    case 4:
      // Flow codes pack time x 8 + volume: 19 gives volume 3 and time 2.
      offer(Volume, UnitsDialogResult % 8);
      offer(Time, UnitsDialogResult / 8);
      break;
    case 5:
      offer(Linear, UnitsDialogResult % 8);
      offer(Time, UnitsDialogResult / 8);
      break;
    case 10:
      // As in the default case, a temperature code above 1 becomes 0 before it is offered.
      if (UnitsDialogResult > 1) UnitsDialogResult = 0;
      offer(Temperature, UnitsDialogResult);
      break;
    default:
      break;  // nothing offered
  }
  // Groups not offered stay disabled, and with them their buttons.
}

void frm_units::cmd_OK_Click() {
  const auto& s = selections_;
  switch (UnitsDialogMode) {
    case -1:
      DefaultLinearUnit = s[Linear];
      DefaultVolumeUnit = s[Volume];
      DefaultTimeUnit = s[Time];
      DefaultTemperatureUnit = s[Temperature];
      break;
    case 0:
    case 1:
      UnitsDialogResult = s[Linear];
      break;
    case 2:
    case 3:
      UnitsDialogResult = s[Volume];
      break;
    case 4:
      // The inverse of the split in Form_Activate: time 2 and volume 3 give 2 x 8 + 3 = 19.
      UnitsDialogResult = std::int16_t(s[Time] * 8 + s[Volume]);
      break;
    case 5:
      UnitsDialogResult = std::int16_t(s[Time] * 8 + s[Linear]);
      break;
    case 10:
      UnitsDialogResult = s[Temperature];
      break;
    default:
      break;
  }
  accept();
}

void frm_units::cmd_Cancel_Click() { reject(); }

void ShowUnitsDialog(QWidget* parent) {
  // The dialog lives on the stack and exec blocks until OK or Cancel. Delete-on-close is off, so
  // closing cannot delete this stack object.
  frm_units dialog(parent);
  dialog.exec();
}

}  // namespace zurozi
