#pragma once
// The radio-logging window: keeps the PC's cellular modem in use, reads the
// SMS reports stored in it, files each under its reporting site, keeps a
// data log (and a hidden chart window) per site, and shows the sites, the
// selected site's status and the PC modem's signal. An MDI child of the main
// window; its 500 ms timer drives all modem traffic.
#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "platform/commcontrol.h"
#include "radio/ui/cellmodem.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

namespace zurozi {

class PictureStrip;
class RibbonButton;
class frm_main;

class frm_CellLogging : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int Myidx READ myidx)
 public:
  explicit frm_CellLogging(QWidget* parent = nullptr);
  ~frm_CellLogging() override;

  // The main window's log commands read Myidx: it stays 0 (no log here).
  std::int16_t Myidx = 0;
  int myidx() const { return Myidx; }

  // The present time (day number); replaceable in tests.
  static std::function<double()> Now;

  // Window life and message polling.
  void Form_Load();
  void tmr_checkTexts_Timer();
  void GetInitialMessages();
  void GetLocalWifiStr();
  void Form_QueryUnload(bool& cancel);
  void Form_Unload();
  void ssr_Exit_Click();

  // Reports.
  void UpdateCellTracker(const QString& sender, std::span<const std::uint8_t> report, double time);
  void AddDataToGraph(std::int16_t site, std::int16_t slot, std::span<const std::uint8_t> report);
  std::int16_t CreateCellGraph(std::int16_t site);

  // Site list, status panel and buttons.
  void RefreshInstrumentsList();
  void lst_Instruments_Click();
  void txt_Location_Change();
  void cmd_deletesite_Click();
  void cmd_NewGraph_Click();
  void cmd_SaveGraph_Click();
  void cmd_RestCounters_Click(int index);
  void cmd_RestAllCounters_Click();
  void pct_Signal_Click();
  void cmd_ConfigModem_Click();

  // State read by tests and the modem configuration.
  std::int16_t SignalCountdown = 0;
  std::int16_t LastInputCount = 0;
  std::int16_t SearchAnimCell = 11;
  std::int16_t EcAnimStep = 0, SsAnimStep = 0;
  std::int32_t LayoutWidth = 0;  // twips, fixed at load
  std::int16_t SelectedSite = 0;
  std::int16_t SelectedItem = 0;
  std::int16_t ShownGraph = 0;

  CommControl& Comm_Cell() { return port_; }
  CellModem& Modem() { return modem_; }
  QTimer* tmr_checkTexts() const { return timer_; }
  QListWidget* lst_Instruments() const { return list_; }
  QLineEdit* txt_Location() const { return location_; }
  QLabel* label(const QString& name) const;  // "lbl_filname", "lbl_BadTexts(1)", "Label5(0)", ...
  PictureStrip* pct_Signal(int i) const { return signal_[std::size_t(i)]; }
  PictureStrip* pct_EchoConf() const { return echo_; }
  PictureStrip* pct_SigStr() const { return sigStr_; }
  PictureStrip* pct_Battery() const { return battery_; }
  QPushButton* button(const QString& name) const;
  RibbonButton* ssr_Exit() const { return exit_; }

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool event(QEvent* e) override;

 private:
  void BuildControls();
  void Layout();
  void ShowTotals();
  void ShowSignalCell();
  void ClearSitePanel(bool resetAll);
  void ShowSensorPictures(std::int16_t typeByte, std::int16_t site);
  void PlaceSiteGraph(std::int16_t slot);
  void ShowSelectedFileName();
  void ShowDecodeErrors(const std::vector<int>& errors);
  // Message read steps; each returns false (or nothing) when the window went
  // during its waits.
  std::optional<int> MessageStoreSlots();
  // Adds what else arrives to `reply` until it ends in the modem's result
  // code, while characters keep coming.
  bool ReadRestOfReply(QString& reply);
  // Files the report of one stored message, or counts the message as an error.
  bool FileStoredMessage(const QString& reply);
  void ReportForSite(std::int16_t site, std::span<const std::uint8_t> report, double time);
  void TickFailed(int number);
  void Tick();
  // The site's open log slot, or 0 (also when the slot was closed or taken since).
  std::int16_t SiteLogSlot(std::int16_t site) const;
  QWidget* ChartOf(std::int16_t slot) const;
  bool CloseChart(std::int16_t slot);
  int ListRowOfSite(std::int16_t site) const;

  CommControl port_;
  CellModem modem_{port_};
  QTimer* timer_ = nullptr;
  QListWidget* list_ = nullptr;
  QLineEdit* location_ = nullptr;
  QHash<QString, QLabel*> labels_;
  QHash<QString, QPushButton*> buttons_;
  std::array<PictureStrip*, 2> signal_{};
  PictureStrip* echo_ = nullptr;
  PictureStrip* sigStr_ = nullptr;
  PictureStrip* battery_ = nullptr;
  QWidget* sensorFrame_ = nullptr;
  RibbonButton* exit_ = nullptr;
  bool unloaded_ = false;
  bool loading_ = false;
};

// The open radio-logging window, or null.
frm_CellLogging* CellLoggingWindow();

}  // namespace zurozi
