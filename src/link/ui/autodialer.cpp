/*
 * Drives an unattended run from a timer. Each tick checks AutoDialOn and whether a run is due;
 * runEntries then walks the phone list, making at most one phone attempt per tick while finished
 * and USB-download entries are handled in the same tick. AutoDownload does one download: it dials
 * or sets up the USB device, calls RunDownload, then hangs up or restores the settings.
 * saveNewLogs saves and closes each modified log, and failures go into the per-entry report lines
 * in state_. When no entry is pending, finishRun clears AutoDialOn, saves the settings, writes the
 * report and calls EndProgram.
 */
#include "link/ui/autodialer.h"

#include "core/datalog.h"
#include "core/linecodec.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/ui/filecommands.h"
#include "core/ui/frm_main.h"
#include "core/wholesavefile.h"
#include "download/ui/frm_dwnstatus.h"
#include "graph/ui/dldata.h"
#include "link/ui/comm.h"
#include "platform/forms.h"
#include "platform/waitguard.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdlib>

namespace zurozi {
namespace {

const QString kDecompilingError401 = QStringLiteral("Decompiling Error: 401");

// Clears the flag when the download ends, whichever way it ends.
class BusyFlag {
 public:
  explicit BusyFlag(bool& flag) : flag_(flag) { flag_ = true; }
  ~BusyFlag() { flag_ = false; }
  BusyFlag(const BusyFlag&) = delete;
  BusyFlag& operator=(const BusyFlag&) = delete;

 private:
  bool& flag_;
};

}  // namespace

// The defaults run the download window modally, join the program's arguments without the program
// name, and exit with 0; tests replace them through the public members.
AutoDialer::AutoDialer(std::function<Comm*()> comm, QString& downloadError, QObject* parent)
    : QObject(parent), commOf_(std::move(comm)), downloadError_(downloadError) {
  setObjectName(QStringLiteral("AutoDialer"));
  timer_ = new QTimer(this);
  timer_->setObjectName(QStringLiteral("tmr_AutoDialer"));
  timer_->setInterval(AutoDialerIntervalMs);
  connect(timer_, &QTimer::timeout, this, &AutoDialer::tmr_AutoDialer_Timer);
  RunDownload = [] { RunDownloadWindowModal(true, {}); };
  CommandLine = [] {
    QStringList args = QCoreApplication::arguments();
    if (!args.isEmpty()) args.removeFirst();
    return args.join(QLatin1Char(' '));
  };
  EndProgram = [] { std::exit(0); };
}

// A non-negative idx appends to the phone entry's current attempt line, picked by its try count (0
// to 2); a finished entry writes nothing. A negative idx addresses USBReport row -idx, for example
// -2 appends to USBReport[1][0], the device's first line.
void AutoDialer::appendToAttemptLine(std::int16_t idx, const QString& text) {
  if (idx >= 0) {
    if (idx >= AutoDialEntries) return;
    const std::int16_t line = state_.DialTries[std::size_t(idx)];
    if (line >= 0 && line < 3) state_.DialReport[std::size_t(idx)][std::size_t(line)] += text;
  } else if (std::size_t row = std::size_t(-idx); row >= 1 && row <= state_.USBReport.size()) {
    state_.USBReport[row - 1][0] += text;
  }
}

bool AutoDialer::AutoDownload(std::int16_t idx) {
  // A tick that comes while a download runs (the download waits inside the
  // tick) must not start a second one on the busy port.
  if (downloading_ || !commOf_ || !commOf_()) return false;
  // Another exchange on the instrument port (a command the user started):
  // no attempt now.
  if (PortInUse(&comm().Comctrl())) return false;
  // Every step waits: the program may end meanwhile, and then nothing more
  // is done (the dialer and the communication form stay until it returns).
  const WaitGuard alive({this, commOf_(), parent()});
  // From here on downloading_ is true, so a tick arriving during any wait below returns at once.
  const BusyFlag busy(downloading_);
  LinkSettings& link = comm().cfg();
  QString name;
  bool keptUsb = false, keptRs485 = false;
  if (idx >= 0) {
    if (idx >= PhoneListSize) return false;
    int r = 0;
    {
      // The dial and the hang-up are this tick's own exchanges on the port:
      // a command started during their waits is refused. (The download
      // between them claims the port step by step itself.)
      const PortClaim claim(&comm().Comctrl());
      if (!claim) return false;
      r = comm().Connect(idx);
    }
    if (alive.Gone()) return false;
    // A non-zero Connect result is written on the attempt line and counts as a failed attempt; no
    // download runs.
    if (r != 0) {
      appendToAttemptLine(idx, QStringLiteral("Connect Error: ") + QString::number(r));
      return false;
    }
    name = AutoDialEntryName(CurrentSettings().PhoneList[std::size_t(idx)]);
  } else {
    const std::size_t device = std::size_t(-idx);
    if (device >= comm().USBDevices.size()) return false;
    // The USB instrument is reached with both adaptor options off; the user's choices are kept and
    // restored after the download.
    keptUsb = link.USBAdaptorInUse;
    keptRs485 = link.RS485AdaptorInUse;
    link.USBAdaptorInUse = link.RS485AdaptorInUse = false;
    link.HalveneUSBOn = true;
    comm().USBInUseIdx = std::int16_t(-idx);
    link.LastUSBSerial = comm().USBDevices[device].Tag;
    name = comm().USBDevices[device].Name;
  }
  if (RunDownload) RunDownload();
  if (alive.Gone()) return false;
  if (idx >= 0) {
    {
      const PortClaim claim(&comm().Comctrl());
      // Hanger's result is not checked: the logs are saved whatever the hang-up did.
      comm().Hanger(-1);
    }
    if (alive.Gone()) return false;
  } else {
    link.HalveneUSBOn = false;
    link.USBAdaptorInUse = keptUsb;
    link.RS485AdaptorInUse = keptRs485;
  }
  bool result = false;
  // result becomes true only when saveNewLogs finds a modified log, so a download that left none
  // counts as a failed attempt even with no error text.
  saveNewLogs(idx, name, result);
  if (downloadError_ == kDecompilingError401) downloadError_.clear();
  if (!downloadError_.isEmpty()) appendToAttemptLine(idx, downloadError_);
  return result;
}

// Log slots are numbered from 1. saved numbers the generated names, so logs found in one call get
// distinct names under the same time stamp. Each found log is closed silently after its save, even
// when the save failed, and still sets result. "Save Error" is written only when no download error
// text exists, so a line never gets both.
void AutoDialer::saveNewLogs(std::int16_t idx, const QString& name, bool& result) {
  DataLogList& logs = DataLogs();
  const QDateTime when = Now();
  int saved = 0;
  for (std::int16_t k = 1; k <= logs.Count(); ++k) {
    DataLog& log = logs[k];
    // A slot whose window closed unsaved keeps Modified but is free: not ours.
    if (log.Modified == VbFalse || log.InUse == VbFalse) continue;
    log.FilePath = JoinPath(CurrentSettings().LogFolder, AutoDialLogName(name, when, saved) + QStringLiteral(".Dat"));
    if (SaveLog(k, saveop::Silent) != VbTrue && downloadError_.isEmpty())
      appendToAttemptLine(idx, QStringLiteral("Save Error"));
    if (auto* window = qobject_cast<DLdata*>(log.Window.data())) {
      window->SilentClose = true;
      Forms::Unload(window);
    }
    ++saved;
    result = true;
  }
}

// The scan runs under a port claim and returns without a report when the port is busy. No device
// found replaces the whole report with one row. USBDevices is indexed from 1 (size minus one
// devices), so device k is downloaded as AutoDownload(-k) into report row k-1. USBReport only
// grows, so rows from an earlier larger scan stay.
void AutoDialer::usbDownloadEntry() {
  const auto stamp = [this] { return GeneralDateText(Now()); };
  const WaitGuard alive({this, commOf_()});
  std::int16_t found = 0;
  {
    const PortClaim claim(&comm().Comctrl());
    if (!claim) return;
    found = comm().ScanForUSBs(-1);
  }
  if (alive.Gone()) return;
  if (found == 0) {
    state_.USBReport.assign(1, {QStringLiteral("USB Download: - No USB Devices Found - "),
                                QStringLiteral("Could not donwload: ") + stamp()});
    return;
  }
  const std::size_t devices = comm().USBDevices.size() - 1;
  if (state_.USBReport.size() < devices) state_.USBReport.resize(devices);
  for (std::size_t k = 1; k <= devices; ++k) {
    state_.USBReport[k - 1][0] = QStringLiteral("USB Download: ") + comm().USBDevices[k].Name + QStringLiteral(", ");
    const bool ok = AutoDownload(-std::int16_t(k));
    if (alive.Gone()) return;
    state_.USBReport[k - 1][1] =
        (ok ? QStringLiteral("Download completed: ") : QStringLiteral("Could not donwload: ")) + stamp();
  }
}

// One phone attempt; true when the tick ends with it.
bool AutoDialer::phoneEntry(int i) {
  const std::size_t e = std::size_t(i);
  std::int16_t& tries = state_.DialTries[e];
  state_.DialReport[e][std::size_t(tries)] =
      QStringLiteral("Dialing: ") + AutoDialEntryName(CurrentSettings().PhoneList[e]) + QStringLiteral(", ");
  if (AutoDownload(std::int16_t(i))) {
    tries = EntryFinished;
    state_.DialReport[e][3] = QStringLiteral("Download completed: ") + GeneralDateText(Now());
  } else if (++tries >= AutoDialTriesPerEntry) {
    tries = EntryFinished;
    state_.DialReport[e][3] = QStringLiteral("Could not download: ") + GeneralDateText(Now());
  }
  return true;
}

// Entries that take no part, are finished or have no tries left are marked EntryFinished and
// passed over in the same tick. A USB-download entry runs whole and the loop goes on. A busy port
// or a closing program ends the tick with the entry still pending.
void AutoDialer::runEntries(int count) {
  const auto& phoneList = CurrentSettings().PhoneList;
  for (int i = 0; i < count; ++i) {
    const QString& entry = phoneList[std::size_t(i)];
    std::int16_t& tries = state_.DialTries[std::size_t(i)];
    if (!TakesPart(entry) || tries == EntryFinished || tries >= AutoDialTriesPerEntry) {
      tries = EntryFinished;
      continue;
    }
    if (IsClosing(this)) return;
    if (IsUsbDownloadEntry(entry)) {
      if (PortInUse(&comm().Comctrl())) return;  // a command's exchange runs: the next tick
      usbDownloadEntry();
      tries = EntryFinished;
      continue;
    }
    if (phoneEntry(i)) return;  // one phone attempt per tick
  }
}

// When AutoDialOn is off, the timer stops and the state is cleared, so a later run starts fresh. A
// run proceeds when the command line holds -autodial (case ignored) or RunDue allows it, and the
// start line is written once per run. The run finishes only when no entry in use is pending;
// otherwise the next tick continues it.
void AutoDialer::tmr_AutoDialer_Timer() {
  if (downloading_) return;  // the download of an earlier tick is still running
  if (!commOf_ || !commOf_()) return;
  LinkSettings& link = comm().cfg();
  if (!link.AutoDialOn) {
    timer_->stop();
    state_.Reset();
    return;
  }
  const auto& phoneList = CurrentSettings().PhoneList;
  const int count = EntriesInUse(link.Numdials, phoneList.size());
  const bool switched = CommandLine && CommandLine().contains(QLatin1String("-autodial"), Qt::CaseInsensitive);
  if (!switched && !RunDue(state_, phoneList, count, Now().time())) return;
  if (state_.AutoDialStartLine.isEmpty())
    state_.AutoDialStartLine = QStringLiteral("Auto dialing Started: ") + GeneralDateText(Now());
  const WaitGuard alive({this, commOf_(), parent()});
  runEntries(count);
  if (alive.Gone()) return;  // the program ends: no report, no settings written
  if (state_.AnyPending(count)) return;
  finishRun();
}

// AutoDialOn is cleared before the settings are saved, so the saved settings start no new run. The
// report is written and committed only when the file opens, but the program ends either way.
void AutoDialer::finishRun() {
  LinkSettings& link = comm().cfg();
  link.AutoDialOn = false;
  SaveSettings(SettingsFilePath);
  const auto& phoneList = CurrentSettings().PhoneList;
  const int count = EntriesInUse(link.Numdials, phoneList.size());
  WholeSaveFile file(JoinPath(CurrentSettings().LogFolder, QString::fromLatin1(AutoDialReportName)));
  if (file.open(QIODevice::WriteOnly)) {
    QByteArray bytes;
    appendEncoded1252(bytes, AutoDialReportText(state_, phoneList, count));
    file.write(bytes);
    file.commit();
  }
  if (EndProgram) EndProgram();
}

// Returns the existing direct child named AutoDialer when there is one, so repeated calls make one
// dialer. The getter reads main's comm() on every call, so it sees the window once it is loaded.
AutoDialer* InstallAutoDialer(frm_main& main) {
  if (auto* existing = main.findChild<AutoDialer*>(QStringLiteral("AutoDialer"), Qt::FindDirectChildrenOnly))
    return existing;
  frm_main* m = &main;
  return new AutoDialer([m] { return m->comm(); }, main.DownloadError, &main);
}

}  // namespace zurozi
