#pragma once
// The real-time monitor's status window: site name, firmware and serial,
// memory and battery gauges with their day estimates, and a banner for the
// logging state and poll failures. It owns the three strip charts and the
// setup panel, and polls the logger every 12 seconds.
#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>

#include "logger/loggerstatus.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace zurozi {

class Comm;
struct SensorSite;
class frm_RealTime;
class frm_setupDP;
class frm_main;

class frm_DataPackRT : public QWidget {
  Q_OBJECT
 public:
  explicit frm_DataPackRT(QWidget* parent = nullptr);
  ~frm_DataPackRT() override;

  // Public variables.
  std::int16_t RTFormMarker = 0;
  std::int16_t skin = 60;
  float Version = 0.0f;
  std::int16_t DatapackType = 0;
  std::int16_t SensorType = 0;
  bool RealTimeON = false;
  std::int32_t LoggingUsed = 0;
  std::int32_t DataCapacity = 0;
  std::int16_t BatteryA = 0, BatteryB = 0;
  std::int16_t RTUpdateStatus = 0;
  QPointer<frm_RealTime> RTLevel, RTVelocity, RTTemperature;
  QPointer<frm_setupDP> RTCalib;
  float CurrentLevel = 0, CurrentVelocity = 0, CurrentTemperature = 0;
  QPointer<frm_RealTime> MainView;
  std::int16_t BaseHeight = 0, BaseWidth = 0;
  bool RTUpdating = false;
  bool BringAllBlocked = false;
  bool CommBad = false;

  // The load: 0, or the error that ended it (364 when the window unloaded
  // itself because the monitor is off).
  int Form_Load();

  // Public operations.
  Q_INVOKABLE void SetColors();
  // Re-identifies the logger and reads its header: true when the header was
  // read, false when it was not (defaults written, port closed, port error).
  Q_INVOKABLE bool GetDataPackCalBlock(int* portError = nullptr);
  Q_INVOKABLE void BringAllToFront();
  Q_INVOKABLE void ChangeUnits();
  Q_INVOKABLE std::int16_t GetBatLife();
  Q_INVOKABLE void shutdown();
  Q_INVOKABLE void UpdateGraphParams(std::int32_t sensorId, bool updateCharts);
  Q_INVOKABLE void cmd_Close_Click();
  Q_INVOKABLE void UpdateDPRT();

  // The poll (tmr_RTDataPack's tick).
  void tmr_RTDataPack_Timer();
  // The name typed in txt_SiteName becomes the monitored site's name (unless
  // it is empty or unchanged): when the pointer moves over the window, the
  // field is left, a command of the monitor or of its setup panel runs, the
  // window is about to show another site's name, and when it closes.
  void TakeSiteName();
  void SiteNameMouseMove();

  QTimer* tmr_RTDataPack() const { return timer_; }
  QLineEdit* txt_SiteName() const { return siteName_; }
  QLabel* lbl_ID() const { return id_; }
  QLabel* lbl_ErrorStat() const { return banner_; }
  QLabel* lbl_clickmess() const { return clickMess_; }
  QLabel* lbl_DatLife() const { return datLife_; }
  QLabel* lbl_BatLife() const { return batLife_; }
  QLabel* lbl_UsedSpace() const { return usedSpace_; }
  QLabel* lbl_BatteryPrCnt() const { return batteryPercent_; }
  QWidget* pct_datacap() const { return dataCap_; }
  QWidget* pct_Batteries() const { return batteries_; }
  QPushButton* cmd_close() const { return close_; }
  QWidget* Picture1() const { return picture1_; }
  int NoResponseCount() const { return noResponse_; }
  // The logger has answered a status query of this monitor (its batteries and
  // memory are known) / has sent a reading (level, velocity, temperature).
  bool HasStatus() const { return statusKnown_; }
  bool HasReading() const { return readingKnown_; }
  // This logger's header block was read by this monitor (CalBlock holds its
  // logging setup) / this logger identified itself (Version is its own).
  bool HasSetup() const { return setupKnown_ && !writeUnanswered_; }
  bool HasIdentity() const { return identityKnown_; }
  // A new setup went out whole to the logger over a call that was lost
  // before its answer came: the logger holds either it and an empty log, or
  // its old setup and log. Until its header is read again, nothing of its
  // setup, its memory or its logging state is shown as held.
  void SetupWriteUnanswered();
  bool WriteUnanswered() const { return writeUnanswered_; }
  // The site of the logger on the port, by the sensor ID it reported to this
  // monitor; null until it has reported one.
  const SensorSite* ReportedSite() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void buildWindow();
  void sizeToTexts();
  Comm* comm() const;
  std::int16_t firmware() const;
  void chooseSite(std::int32_t sensorId);
  void setChartUnits();
  void showSiteTexts();
  void showBanner(const QString& text, int back, int fore);
  bool waitForPoll(int ms);
  void setupChart(frm_RealTime* chart, std::int16_t measure, bool smallView, float minimum, float minSpan);
  void unloadChildren();
  void noteAnswer(std::int16_t result);
  bool readSetupOnFirstAnswer(std::int16_t result);
  void clearGauges();
  void endMonitor();
  frm_RealTime* chartFor(int role) const;

  QWidget* picture1_ = nullptr;
  QLineEdit* siteName_ = nullptr;
  QLabel* id_ = nullptr;
  QPushButton* close_ = nullptr;
  QLabel *datLife_ = nullptr, *batLife_ = nullptr, *usedSpace_ = nullptr, *batteryPercent_ = nullptr;
  QWidget *dataCap_ = nullptr, *batteries_ = nullptr;
  QLabel *clickMess_ = nullptr, *banner_ = nullptr;
  QTimer* timer_ = nullptr;
  QColor baseColour_;
  int noResponse_ = 0;
  bool statusKnown_ = false, readingKnown_ = false;
  bool setupKnown_ = false, identityKnown_ = false;
  bool writeUnanswered_ = false;  // see SetupWriteUnanswered
  // The header has been asked for since the logger last started answering.
  bool setupAsked_ = false;
  bool closing_ = false;
};

// The global index of the monitored logger's site in the sensor registry.
extern std::int16_t RTSiteIndex;

// Places a window (its MDI frame) in twips of the main window's client area.
void PlaceInTwips(QWidget* window, int left, int top, int width, int height);

}  // namespace zurozi
