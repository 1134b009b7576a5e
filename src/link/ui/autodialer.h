#pragma once
// The auto-dialer: works through the phone list without a user, dialling each
// marked entry, retrieving the instrument's log silently and saving every new
// log under a generated name in the log folder; a failing entry is tried
// three times in all, one attempt per tick; a "USB Download" entry downloads
// from every attached own USB instrument. At the end it writes
// "Autodialer Report.txt", saves the settings and ends the program.
//
// Its timer is created disabled (20 s) and nothing in the program enables
// it: the "-autodial" switch and "Perform Autodial" only set AutoDialOn.
#include "link/autodial.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

class QTimer;

namespace zurozi {

class Comm;
class frm_main;

inline constexpr int AutoDialerIntervalMs = 20000;
inline constexpr const char* AutoDialReportName = "Autodialer Report.txt";

class AutoDialer : public QObject {
  Q_OBJECT
 public:
  // comm: the communication settings window (null before it is loaded);
  // downloadError: the failure text the download window leaves (the main
  // window's DownloadError).
  AutoDialer(std::function<Comm*()> comm, QString& downloadError, QObject* parent = nullptr);

  QTimer* tmr_AutoDialer() const { return timer_; }
  void tmr_AutoDialer_Timer();

  // One download: idx 0 up a phone-list entry (dialled, then hung up), a
  // negative idx the own USB instrument USBDevices(-idx). True when at least
  // one modified log was found afterwards (each saved under a generated name
  // and closed).
  bool AutoDownload(std::int16_t idx);

  AutoDialState& state() { return state_; }
  bool downloading() const { return downloading_; }

  // Replaceable parts (tests): the clock, the unattended retrieval, the
  // program's command line and the end of the program.
  std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };
  std::function<void()> RunDownload;
  std::function<QString()> CommandLine;
  std::function<void()> EndProgram;

 private:
  void runEntries(int count);
  void usbDownloadEntry();
  bool phoneEntry(int i);
  void finishRun();
  void saveNewLogs(std::int16_t idx, const QString& name, bool& result);
  void appendToAttemptLine(std::int16_t idx, const QString& text);

  Comm& comm() const { return *commOf_(); }

  std::function<Comm*()> commOf_;
  QString& downloadError_;
  QTimer* timer_ = nullptr;
  AutoDialState state_;
  bool downloading_ = false;
};

// Gives the main window its auto-dialer (once); its timer stays disabled.
AutoDialer* InstallAutoDialer(frm_main& main);

}  // namespace zurozi
