#pragma once
// The logger setup panel: the logging setup the header block holds (status,
// interval, wrap-around, start time and estimated end of the memory), a
// re-read of the header and the write of a new logging setup. Three further
// service commands (sensor-ID change, memory test, list of known serial
// numbers) sit on buttons that start disabled.
//
// Two forms share the panel's logic: the wide panel beside the status window
// and the tall one below it (frm_setupDP_SideView), which differ in layout,
// placement, interval list and in how they take the logger's answers.
#include <QColor>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "logger/loggermonitor.h"
#include "logger/loggerservice.h"

class QCheckBox;
class QGroupBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace zurozi {

class frm_DataPackRT;
struct ServiceResult;

// What sets a form of the panel apart.
struct SetupPanelForm {
  bool tall;                 // below the status window, no serial-number list
  int gradientOrientation;   // of the background bands
  bool intervalMiddleBand;   // versions above 1.08 up to 1.19: no "15 Minutes"
  // Answers taken as text: "OK" exactly acknowledges; the memory test's
  // answer need only contain "OK".
  bool exactTextAck;
  ServiceExchange setupWrite, sensorId, eepromTest;
  const char* sensorIdPrompt;
};

inline constexpr SetupPanelForm WideSetupPanel{false, 0, false, false, SetupWriteExchange, SensorIdExchange,
                                               EepromTestExchange, "Please Enter a new Sensor ID number"};
inline constexpr SetupPanelForm TallSetupPanel{true, 1, true, true, {3, 200}, {3, 200}, {3, 1000},
                                               "Please Enter a new Sensor ID number (1 - 65535)"};

// The wide form's arrangements, from the widest: the design; the status,
// start and end captions above their boxes; and the settings above those.
enum class SetupArrangement { Design, CaptionsAbove, SettingsAbove };

class frm_setupDP : public QWidget {
  Q_OBJECT
 public:
  explicit frm_setupDP(QWidget* parent = nullptr);

  QPointer<frm_DataPackRT> MyRTMaster;

  Q_INVOKABLE void Form_Load();
  Q_INVOKABLE void UpdateLoggingStatus();
  // Lays the wide form's controls out in the design arrangement or a
  // narrower one; the tall form keeps its own.
  void Arrange(SetupArrangement how);
  SetupArrangement arrangement() const { return arrangement_; }

  void cmd_ReadDPSetup_Click();
  void cmd_WriteDPsetup_Click();
  void cmd_Close_Click();       // sensor-ID change
  void cmd_TestEEP_Click();
  void cmd_ShowSerials_Click();
  void chk_BatProfile_Click();
  void chk_Wrapping_Click();
  void RefreshTimes();

  QComboBox* cmb_Interval() const { return interval_; }
  QCheckBox* chk_BatProfile() const { return profile_; }
  QCheckBox* chk_Wrapping() const { return wrapping_; }
  QLabel* lbl_CurrentStat() const { return status_; }
  QLabel* lbl_StartTime() const { return start_; }
  QLabel* lbl_EndTime() const { return end_; }
  QLabel* lbl_estimate() const { return estimate_; }
  QPushButton* cmd_ReadDPSetup() const { return read_; }
  QPushButton* cmd_WriteDPsetup() const { return write_; }
  QPushButton* cmd_Close() const { return sensorId_; }
  QPushButton* cmd_TestEEP() const { return testEep_; }
  QPushButton* cmd_ShowSerials() const { return serials_; }
  QListWidget* List1() const { return list_; }
  QWidget* Picture1() const { return picture1_; }
  QWidget* Picture2() const { return picture2_; }
  QGroupBox* Frame1() const { return frame1_; }
  QLabel* Label1() const { return label1_; }
  QLabel* Label3() const { return label3_; }
  QLabel* lbl_start() const { return lblStart_; }
  const SetupPanelForm& form() const { return form_; }

 protected:
  // Minimum sizes of the status, start and end boxes for their longest texts.
  void reserveTextRoom();
  // The controls are made here; the wide form lays them out itself, the tall
  // one leaves their places to its own class.
  frm_setupDP(const SetupPanelForm& form, QWidget* parent);
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  class Command;
  void buildControls();
  void layOutWide();
  bool acknowledged(const ServiceResult& r) const;
  void pausePoll();
  void resumePoll();
  void setBusy(bool busy);
  void showHeldSetup();

  const SetupPanelForm form_;
  QWidget *picture1_ = nullptr, *picture2_ = nullptr;
  QGroupBox* frame1_ = nullptr;
  QLabel *label1_ = nullptr, *label3_ = nullptr, *lblStart_ = nullptr;
  QComboBox* interval_ = nullptr;
  QCheckBox *profile_ = nullptr, *wrapping_ = nullptr;
  QLabel *status_ = nullptr, *start_ = nullptr, *end_ = nullptr, *estimate_ = nullptr;
  QPushButton *read_ = nullptr, *write_ = nullptr, *sensorId_ = nullptr, *testEep_ = nullptr, *serials_ = nullptr;
  QListWidget* list_ = nullptr;
  QRadioButton* startNew_ = nullptr;
  QColor background_;
  // The logging setup the panel shows: the header block as its last set-up
  // found it, the logger's last known setup.
  HeaderBlock held_{};
  // held_ is the logger's own, read from it; otherwise the setup fields are
  // blank.
  bool heldKnown_ = false;
  bool busy_ = false;
  SetupArrangement arrangement_ = SetupArrangement::Design;
};

// Long date, blanks, long time of the system's formats.
QString LongDateTimeText(const QDateTime& t, int blanks);

// The interval list of a form for a firmware version (compared widened to
// double, as IntervalItems does).
std::vector<IntervalItem> SetupIntervalItems(float version, bool middleBand);

// The bank bytes of a memory-test answer taken as text: the count is the
// third character, the bytes follow; only the banks the answer holds.
std::vector<std::uint8_t> TextEepromBanks(const QByteArray& reply);

}  // namespace zurozi
