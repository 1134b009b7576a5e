#pragma once
// The logger setup panel: the logging setup the header block holds (status,
// interval, wrap-around, start time and estimated end of the memory), a
// re-read of the header and the write of a new logging setup. Three further
// service commands (sensor-ID change, memory test, list of known serial
// numbers) sit on buttons that start disabled.
#include <QColor>
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace zurozi {

class frm_DataPackRT;

class frm_setupDP : public QWidget {
  Q_OBJECT
 public:
  explicit frm_setupDP(QWidget* parent = nullptr);

  QPointer<frm_DataPackRT> MyRTMaster;

  Q_INVOKABLE void Form_Load();
  Q_INVOKABLE void UpdateLoggingStatus();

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

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void buildWindow();
  void pausePoll();
  void resumePoll();
  void setBusy(bool busy);

  QWidget* picture1_ = nullptr;
  QComboBox* interval_ = nullptr;
  QCheckBox *profile_ = nullptr, *wrapping_ = nullptr;
  QLabel *status_ = nullptr, *start_ = nullptr, *end_ = nullptr, *estimate_ = nullptr;
  QPushButton *read_ = nullptr, *write_ = nullptr, *sensorId_ = nullptr, *testEep_ = nullptr, *serials_ = nullptr;
  QListWidget* list_ = nullptr;
  QRadioButton* startNew_ = nullptr;
  QColor background_;
  bool busy_ = false;
};

// Long date, blanks, long time of the system's formats.
QString LongDateTimeText(const QDateTime& t, int blanks);

}  // namespace zurozi
