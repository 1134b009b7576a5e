#pragma once
// "Units Selection": the modal dialog in which the user picks the display unit
// of a measurement (a linear unit, a volume unit, a time base, a temperature
// scale) or the four default units. The caller sets the globals below, shows
// the dialog modally and reads them back after it closes.
#include <QDialog>
#include <array>
#include <cstdint>

class QButtonGroup;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace zurozi {

// Which groups the dialog offers: a measurement kind (0 to 5, 10), or -1 for
// the four default units. Any other value offers nothing.
extern std::int16_t UnitsDialogMode;
// In: the current unit code (modes 0 to 5 and 10). Out on OK: the chosen code;
// flow and velocity codes are time unit x 8 + volume or linear unit.
extern std::int16_t UnitsDialogResult;
// In and out in mode -1.
extern std::int16_t DefaultLinearUnit;
extern std::int16_t DefaultVolumeUnit;
extern std::int16_t DefaultTimeUnit;
extern std::int16_t DefaultTemperatureUnit;  // 0 Celsius, 1 Fahrenheit

class frm_units : public QDialog {
  Q_OBJECT
 public:
  enum Group { Linear = 0, Volume = 1, Time = 2, Temperature = 3 };

  explicit frm_units(QWidget* parent = nullptr);

  // The option buttons of a group, indexed by unit index; the group boxes.
  QRadioButton* option(Group group, int index) const;
  QGroupBox* pct_Units(int group) const { return groups_[group]; }
  QPushButton* cmd_ok() const { return ok_; }
  QPushButton* cmd_cancel() const { return cancel_; }

  // The last chosen index of each group. They outlive the window (an option
  // group left without a choice returns what an earlier use chose).
  static std::int16_t Selection(Group group) { return selections_[group]; }
  static void ResetSelections() { selections_ = {0, 0, 0, 0}; }

  void Form_Activate();
  void cmd_OK_Click();
  void cmd_Cancel_Click();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  QGroupBox* buildGroup(Group group, const char* label, const QStringList& captions);
  void offer(Group group, int initial);

  std::array<QGroupBox*, 4> groups_{};
  std::array<QButtonGroup*, 4> buttons_{};
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  static std::array<std::int16_t, 4> selections_;
};

// Shows frm_units modally with the globals as they stand.
void ShowUnitsDialog(QWidget* parent = nullptr);

}  // namespace zurozi
