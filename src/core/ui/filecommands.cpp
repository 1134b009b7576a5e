#include "core/ui/filecommands.h"

#include "platform/beep.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTemporaryFile>
#include <QTimer>

#include <algorithm>
#include <optional>

#include "core/datalog.h"
#include "core/datfile.h"
#include "core/errors.h"
#include "core/filestamp.h"
#include "core/recentfiles.h"
#include "core/settings.h"
#include "core/ui/frm_main.h"
#include "core/waits.h"
#include "graph/ui/dldata.h"
#include "platform/forms.h"
#include "platform/prompts.h"
#include "platform/runningwork.h"
#include "radio/radioglobals.h"

// The sample logs live in a resource of this static library; registering it
// here keeps it linked into every program that has a main window.
static void InitSampleResources() { Q_INIT_RESOURCE(samples); }

namespace zurozi {
namespace {

const QString kOpenTitle = QStringLiteral("Open Data Log File...");
const QString kOpenFilter = QStringLiteral("All Files  (*.*) | *.*| Data Files  (*.Dat) |*.Dat");
const QString kSaveTitle = QStringLiteral("Save Data Log as...");
const QString kSaveFilter = QStringLiteral("All Files  (*.*) | *.*| Log Files  (*.Dat) |*.Dat");
const QString kRecentItem = QStringLiteral("mnu_frecent");

// The hourglass while a file is read or written.
class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// The folder last chosen in an open or save dialog, else the start folder.
QString CurrentFolder() {
  const QString c = prompts().currentFolder();
  return c.isEmpty() ? QDir::currentPath() : c;
}

QString ProcessCommandLine() {
  QStringList args = QCoreApplication::arguments();
  if (!args.isEmpty()) args.removeFirst();
  return args.join(QLatin1Char(' '));
}

// The path LoadLog opens; empty with cancelled set when the dialog was cancelled.
QString LoadPath(std::int16_t mode, std::int16_t index, const QString& commandLine, bool& cancelled) {
  cancelled = false;
  AppSettings& s = CurrentSettings();
  switch (mode) {
    case loadmode::Recent:
      return index >= 0 && index < RecentFileRows ? s.RecentFiles[std::size_t(index)].path : QString();
    case loadmode::Dialog: {
      FileDialogRequest r;
      r.title = kOpenTitle;
      r.filter = kOpenFilter;
      r.filterIndex = 2;
      r.initDir = s.LogFolder;
      const FileDialogResult chosen = prompts().ShowOpen(r);
      if (chosen.cancelled || chosen.fileName.isEmpty()) {
        cancelled = true;
        return {};
      }
      // The dialog leaves the current folder at the chosen file's folder.
      s.LogFolder = CurrentFolder();
      return chosen.fileName;
    }
    case loadmode::CommandLine:
      return CommandLinePath(commandLine.isEmpty() ? ProcessCommandLine() : commandLine);
    case loadmode::RadioSite:
      if (const CellSite* site = CellSites().Find(index)) return site->LogFilePath;
      return {};
    default:
      cancelled = true;
      return {};
  }
}

void ShowOpenError(int n, const QString& path) {
  prompts().MsgBox(QStringLiteral("Error: %1 (%2) occurred while trying to open the file %3")
                       .arg(n)
                       .arg(errorText(n), path),
                   mb::Critical | mb::OkOnly, QStringLiteral("Error opening log file."));
}

void SetLogCaption(DataLog& log) {
  auto* w = qobject_cast<QWidget*>(log.Window.data());
  if (!w) return;
  w->setWindowTitle(FileNamePart(log.FilePath));
  if (auto* chart = qobject_cast<DLdata*>(w); chart && chart->TableUp && chart->TableOBJ)
    chart->TableOBJ->setWindowTitle(w->windowTitle() + QStringLiteral(" (table)"));
}

void AddToRecentFiles(const QString& path) {
  PushRecentFile(CurrentSettings().RecentFiles, path);
  RefreshRecentMenu(4);
}

// Brings the chart window of a log to the front, so that a dialog asked for
// it is seen beside the log it concerns (a radio-logging site's window places
// itself and stays where it is).
void BringLogForward(const DataLog& log) {
  auto* window = qobject_cast<QWidget*>(log.Window.data());
  if (!window || log.CellSiteIndex != 0) return;
  QWidget* host = Forms::Host(window);
  if (host->isMinimized()) host->showNormal();
  host->show();
  host->raise();
  if (auto* sub = qobject_cast<QMdiSubWindow*>(host); sub && sub->mdiArea()) sub->mdiArea()->setActiveSubWindow(sub);
}

// A log's window as questions name it: its caption, and the chart's title
// when that says something the caption does not.
QString LogWindowName(const DataLog& log) {
  const auto* window = qobject_cast<QWidget*>(log.Window.data());
  const QString caption = window ? window->windowTitle() : FileNamePart(log.FilePath);
  const QString title = log.LogTitle.trimmed();
  return title.isEmpty() || title == caption ? caption : caption + QStringLiteral(": ") + title;
}

// The save dialog's title names the log it saves.
QString SaveTitleFor(const DataLog& log) {
  return kSaveTitle + QStringLiteral(" (") + LogWindowName(log) + QLatin1Char(')');
}

// The target a save writes to; empty with `stop` set when nothing is to be written.
QString SaveTarget(const DataLog& log, std::int16_t op, bool& stop) {
  stop = false;
  bool ask = false;
  if (op == saveop::Silent) return log.FilePath;
  if (op == saveop::Save) {
    // A log that is as it was read or saved is written again only when its
    // file no longer holds it (deleted or rewritten by another program).
    if (log.Modified == VbFalse && !ChangedSince(log.DiskStamp, log.FilePath)) {
      stop = true;
      return {};
    }
    if (!log.HasWorkingFilePath()) return log.FilePath;
    ask = true;
  } else if (op == saveop::SaveAs) {
    ask = true;
  }
  if (!ask) return {};  // an unknown op: the write fails with a message
  BringLogForward(log);
  FileDialogRequest r;
  r.title = SaveTitleFor(log);
  r.filter = kSaveFilter;
  r.filterIndex = 2;
  r.initDir = CurrentFolder();
  r.fileName = FileNamePart(log.FilePath);
  const FileDialogResult chosen = prompts().ShowSave(r);
  if (chosen.cancelled || chosen.fileName.isEmpty()) {
    stop = true;
    return {};
  }
  // A name typed without an extension under "Log Files" is saved as a .Dat
  // file, which the open dialog then lists.
  return Prompts::withChosenExtension(chosen.fileName, r.filter, chosen.filterIndex);
}

// The other open logs read from or saved to the file at path (a log that was
// never saved is on no file, whatever its working name).
QList<std::int16_t> OtherLogsOfFile(std::int16_t idx, const QString& path) {
  QList<std::int16_t> out;
  for (std::int16_t slot = 1; slot <= DataLogCount(); ++slot) {
    const DataLog& other = DataLogs()[slot];
    if (slot != idx && other.InUse != VbFalse && !other.HasWorkingFilePath() && SameFile(other.FilePath, path))
      out << slot;
  }
  return out;
}

// "It is also open in the window "A": that window's log ..." for the windows
// of `holders`; windows named alike are counted ("2 windows "A"").
QString OpenElsewhereLine(const QList<std::int16_t>& holders, bool also) {
  QStringList names;
  QList<int> counts;
  for (const std::int16_t slot : holders) {
    const QString name = LogWindowName(DataLogs()[slot]);
    if (const qsizetype at = names.indexOf(name); at >= 0) ++counts[at];
    else {
      names << name;
      counts << 1;
    }
  }
  const auto joined = [](QStringList parts) {
    const QString last = parts.takeLast();
    return parts.isEmpty() ? last : parts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
  };
  QString list;
  if (std::all_of(counts.begin(), counts.end(), [](int n) { return n == 1; })) {
    QStringList quoted;
    for (const QString& name : names) quoted << QLatin1Char('"') + name + QLatin1Char('"');
    list = (names.size() == 1 ? QStringLiteral("the window ") : QStringLiteral("the windows ")) + joined(quoted);
  } else {
    QStringList parts;
    for (qsizetype i = 0; i < names.size(); ++i)
      parts << (counts[i] == 1 ? QStringLiteral("the window \"%1\"").arg(names[i])
                               : QStringLiteral("%1 windows \"%2\"").arg(counts[i]).arg(names[i]));
    list = joined(parts);
  }
  return QStringLiteral("\nIt is %1open in %2: %3 no longer be on disk.")
      .arg(also ? QStringLiteral("also ") : QString(), list,
           holders.size() == 1 ? QStringLiteral("that window's log will") : QStringLiteral("their logs will"));
}

// The slot whose own-file question has been answered (0: none).
std::int16_t AnsweredSlot = 0;

// The lines that say why the log's own file is asked about: changed on disk
// since the log read or wrote it (`gone` when it is no longer there), and
// the other windows that hold it.
QString OwnFileLines(std::int16_t idx, const DataLog& log, bool changed, bool gone) {
  QString text;
  const QString path = QDir::toNativeSeparators(log.FilePath);
  if (gone) text += QStringLiteral("\nIts file %1 is no longer on disk.").arg(path);
  else if (changed) text += QStringLiteral("\nIts file %1 has changed on disk since this window read or saved it.").arg(path);
  if (const QList<std::int16_t> others = OtherLogsOfFile(idx, log.FilePath); !others.isEmpty())
    text += OpenElsewhereLine(others, true);
  return text;
}

bool Refused(const QString& text, const QString& title) {
  return prompts().MsgBox(text, mb::Exclamation | mb::YesNo | mb::DefaultButton2, title) != mb::Yes;
}

// The questions before a file is written: replacing another file (which
// other windows may hold), or the log's own file when other windows hold it
// or it has changed on disk since this log read or wrote it. True when the
// user said No.
bool ReplaceRefused(std::int16_t idx, const DataLog& log, const QString& target) {
  const QList<std::int16_t> others = OtherLogsOfFile(idx, target);
  const bool ownFile = !log.HasWorkingFilePath() && SameFile(target, log.FilePath);
  if (!ownFile) {
    if (!QFile::exists(target)) return false;
    return Refused(target + QStringLiteral("\nThis file already exists.") +
                       (others.isEmpty() ? QString() : OpenElsewhereLine(others, false)) +
                       QStringLiteral("\n\nReplace existing file?"),
                   QStringLiteral("Save As"));
  }
  if (idx == AnsweredSlot) return false;  // the question that led here said it
  const FileStamp now = StampOf(target);
  const bool changed = log.DiskStamp.exists && now.exists && now != log.DiskStamp;
  if (!changed && others.isEmpty()) return false;  // saving onto the log's own file
  QString text = target;
  if (changed) text += QStringLiteral("\nThis file has changed on disk since this window read or saved it.");
  if (!others.isEmpty()) text += OpenElsewhereLine(others, true);
  return Refused(text + QStringLiteral("\n\nReplace the file?"), QStringLiteral("Save"));
}

// Asks before characters the file cannot hold are written as "?". True when
// the user said No.
bool UnstorableRefused(const DataLog& log, const QString& target) {
  const UnstorableText u = UnstorableCharacters(log);
  if (u.empty()) return false;
  QStringList spaced;
  for (qsizetype i = 0; i < u.characters.size(); ++i) {
    const qsizetype n = u.characters[i].isHighSurrogate() && i + 1 < u.characters.size() ? 2 : 1;
    // The code point beside each: a font may have no sign for the character.
    const QString c = u.characters.mid(i, n);
    spaced << c + QStringLiteral(" (U+%1)").arg(c.toUcs4().value(0), 4, 16, QLatin1Char('0')).toUpper();
    i += n - 1;
  }
  QString places = u.places.join(QStringLiteral(", "));
  if (u.places.size() > 1) {
    const qsizetype last = places.lastIndexOf(QStringLiteral(", "));
    places.replace(last, 2, QStringLiteral(" and "));
  }
  return Refused(target + QStringLiteral("\nA data log file cannot store these characters: ") +
                     spaced.join(QStringLiteral(", ")) + QStringLiteral("\nThey are in ") + places +
                     QStringLiteral(".\n\nSave with \"?\" in their place?"),
                 QStringLiteral("Characters not stored"));
}

// A save refused because the target's folder takes no new file: the file is
// only ever replaced whole, through a new file beside it.
bool FolderTakesNoNewFile(const QString& target) {
  const QFileInfo info(target);
  if (!info.absoluteDir().exists()) return false;
  QTemporaryFile probe(info.absolutePath() + QStringLiteral("/.zurozi-XXXXXX"));
  return !probe.open();
}

bool OfferSaveAsForReadOnlyFolder(const QString& target) {
  const QString folder = QDir::toNativeSeparators(QFileInfo(target).absolutePath());
  return !Refused(target + QStringLiteral("\nThe folder ") + folder +
                      QStringLiteral(" is read-only, so the log cannot be saved there.\n\nSave it under another "
                                     "name?"),
                  QStringLiteral("Save"));
}

void ShowSaveError(int n, const QString& target) {
  if (n == err::DiskFull) {
    prompts().MsgBox(QStringLiteral("There is not enough free space on this disk. Please delete one or more "
                                    "files to free up disk space, and try again"),
                     mb::Critical | mb::OkOnly, QStringLiteral("Disk Full"));
    return;
  }
  prompts().MsgBox(QStringLiteral("Error: %1 (%2) occurred while trying to save the file %3")
                       .arg(n)
                       .arg(errorText(n), target),
                   mb::Critical | mb::OkOnly, QStringLiteral("Error saving log file."));
}

// ---- Recent-files menu entries ---------------------------------------------

QAction* RecentItem(QMenu* file, int k) {
  return file ? file->findChild<QAction*>(QStringLiteral("%1(%2)").arg(kRecentItem).arg(k),
                                          Qt::FindDirectChildrenOnly)
              : nullptr;
}

void UnloadRecentItem(QMenu* file, int k) {
  QAction* a = RecentItem(file, k);
  if (!a) return;
  file->removeAction(a);
  a->setObjectName(QString());
  a->deleteLater();  // it may be the item whose command is running
}

QAction* LoadRecentItem(frm_main& main, QMenu* file, int k) {
  if (k == 0) return main.menuArray(kRecentItem).value(0);
  if (QAction* a = RecentItem(file, k)) return a;
  if (!file) return nullptr;
  auto* a = new QAction(file);
  a->setObjectName(QStringLiteral("%1(%2)").arg(kRecentItem).arg(k));
  file->insertAction(main.menuItem(QStringLiteral("mnu_spc3")), a);
  QObject::connect(a, &QAction::triggered, a, [k] { mnu_frecent_Click(std::int16_t(k)); });
  return a;
}

void RebuildRecentItems(frm_main& main, int n) {
  QMenu* file = main.menuOf(QStringLiteral("mnu_File"));
  if (QAction* item0 = main.menuArray(kRecentItem).value(0)) item0->setVisible(false);
  for (int k = 1; k <= n; ++k) UnloadRecentItem(file, k);
  auto& rows = CurrentSettings().RecentFiles;
  const QString folder = CurrentFolder();
  for (int k = 0; k <= n; ++k) {
    RecentFile& row = rows[std::size_t(k)];
    if (row.path.isEmpty()) break;
    row.menuText = RecentMenuText(row.path, folder);
    QAction* a = LoadRecentItem(main, file, k);
    if (!a) continue;
    a->setText(QStringLiteral("&%1 %2").arg(k + 1).arg(row.menuText));
    a->setVisible(true);
    if (QAction* sep = main.menuItem(QStringLiteral("mnu_spc3"))) sep->setVisible(true);
  }
}

}  // namespace

// ---- Opening -----------------------------------------------------------------

namespace {
// Says how many readings an open left out for their missing time, and that
// the file itself is as it was until the log is saved.
void ShowReadingsLeftOut(std::int64_t count, const QString& path) {
  const QString what = count == 1
                           ? QStringLiteral("1 reading was left out of the log because its time was missing.")
                           : QStringLiteral("%1 readings were left out of the log because their time was missing.")
                                 .arg(count);
  const QString file = QStringLiteral("\n\nThe file %1 has not been changed. Saving the log writes it without %2.")
                           .arg(path, count == 1 ? QStringLiteral("that reading") : QStringLiteral("them"));
  prompts().MsgBox(what + file, mb::Exclamation | mb::OkOnly, QStringLiteral("Readings left out"));
}

// Reads path into a new slot and shows it (LoadLog from its second step on):
// the number of readings left out for their time 0, or -1 when the file did
// not open (its error has been shown).
std::int64_t ReadAndShowLog(const QString& path, std::int16_t mode, std::int16_t index) {
  WaitCursor wait;
  const SlotTaken taken = DataLogs().TakeSlot();
  if (!taken) {
    ShowOpenError(taken.Error, path);
    return -1;
  }
  const std::int16_t slot = taken.Slot;
  DataLog& log = DataLogs()[slot];
  // Taken before reading: a write meanwhile shows as a change at the next save.
  const FileStamp stamp = StampOf(path);
  const DatReadResult read = ReadDatFile(path, log);
  if (!read) {
    DataLogs().FreeSlot(slot);  // InUse stays 0: the next producer takes it
    ShowOpenError(read.Error, path);
    return -1;
  }

  DLdata* window = NewChartWindow(slot);
  DataLogs().MarkInUse(slot);
  log.Window = window;
  log.FilePath = path;
  log.DiskStamp = stamp;
  // Opening never writes the file: a log that left readings out differs from
  // its file, and the user's own save (or the close question) decides.
  log.Modified = read.DroppedPoints ? VbTrue : VbFalse;
  window->setWindowTitle(FileNamePart(log.FilePath));
  window->tmr_BuildGraph()->start();

  if (mode == loadmode::RadioSite) {
    if (CellSite* site = CellSites().Find(index)) site->LogIndex = slot;
    log.CellSiteIndex = index;
  } else {
    AddToRecentFiles(path);
  }
  return read.DroppedCount;
}

void OpenLogFile(const QString& given, std::int16_t mode, std::int16_t index) {
  // A command line's relative path is kept by the full path it names now, so
  // that the recent-files list finds it from any folder.
  const QString path = mode == loadmode::CommandLine && !given.isEmpty() && QFileInfo(given).isRelative()
                           ? QDir::cleanPath(QFileInfo(given).absoluteFilePath())
                           : given;
  const std::int64_t leftOut = ReadAndShowLog(path, mode, index);
  if (leftOut > 0) ShowReadingsLeftOut(leftOut, path);
}
}  // namespace

void LoadLog(std::int16_t mode, std::int16_t index, const QString& commandLine) {
  bool cancelled = false;
  const QString path = LoadPath(mode, index, commandLine, cancelled);
  if (!cancelled) OpenLogFile(path, mode, index);
}

// ---- Saving ------------------------------------------------------------------

VbBool SaveLog(std::int16_t idx, std::int16_t op) {
  DataLog* log = DataLogs().Find(idx);
  if (!log || log->InUse == VbFalse) return VbFalse;
  // A log that a command is changing over its yields (a unit conversion) is
  // not written half changed; the save reads it across its own yield.
  const RunningWork reading(QStringLiteral("saved"), idx, LogUse::Read);
  if (op == saveop::Silent ? !reading.Granted() : !reading.GrantedOrSay()) return VbFalse;
  bool stop = false;
  const QString target = SaveTarget(*log, op, stop);
  if (stop) return VbFalse;
  if (op != saveop::Silent && (ReplaceRefused(idx, *log, target) || UnstorableRefused(*log, target)))
    return VbFalse;

  int e = 0;
  {
    WaitCursor wait;
    SafeYield();
    e = WriteDatFile(target, *log);
  }
  if (e != 0) {
    if (op == saveop::Silent) return VbFalse;
    if (e == err::PermissionDenied && FolderTakesNoNewFile(target)) {
      if (!OfferSaveAsForReadOnlyFolder(target)) return VbFalse;
      return SaveLog(idx, saveop::SaveAs);
    }
    ShowSaveError(e, target);
    return VbFalse;
  }
  log->FilePath = target;
  log->Modified = VbFalse;
  log->DiskStamp = StampOf(target);
  // The other windows of this file now hold logs that are on no disk.
  for (const std::int16_t other : OtherLogsOfFile(idx, target)) DataLogs()[other].Modified = VbTrue;
  if (log->CellSiteIndex > 0) {
    if (CellSite* site = CellSites().Find(log->CellSiteIndex)) site->LogFilePath = target;
  } else {
    AddToRecentFiles(target);
  }
  SetLogCaption(*log);
  return VbTrue;
}

QString OwnFileSaveNote(std::int16_t idx) {
  const DataLog* log = DataLogs().Find(idx);
  if (!log || log->InUse == VbFalse || log->HasWorkingFilePath()) return {};
  const bool changed = ChangedSince(log->DiskStamp, log->FilePath);
  return OwnFileLines(idx, *log, changed, changed && !StampOf(log->FilePath).exists);
}

OwnFileQuestionAnswered::OwnFileQuestionAnswered(std::int16_t idx) : previous_(AnsweredSlot) { AnsweredSlot = idx; }
OwnFileQuestionAnswered::~OwnFileQuestionAnswered() { AnsweredSlot = previous_; }

// ---- Recent files --------------------------------------------------------------

void RefreshRecentMenu(std::int16_t n) {
  const int last = std::clamp<int>(n, 0, RecentFileRows - 1);
  TidyRecentFiles(CurrentSettings().RecentFiles, last);
  if (frm_main* main = MainForm()) RebuildRecentItems(*main, last);
  else {
    const QString folder = CurrentFolder();
    for (RecentFile& row : CurrentSettings().RecentFiles) {
      if (row.path.isEmpty()) break;
      row.menuText = RecentMenuText(row.path, folder);
    }
  }
}

// ---- Menu commands -------------------------------------------------------------

void mnu_FODatafile_Click() { LoadLog(loadmode::Dialog); }

void mnu_frecent_Click(std::int16_t index) { LoadLog(loadmode::Recent, index); }

namespace {
// The active child's Myidx; nullopt after a beep when there is no active child
// or it has no Myidx.
std::optional<int> ActiveChildLog() {
  frm_main* main = MainForm();
  QWidget* child = main ? main->ActiveChild() : nullptr;
  const QVariant idx = child ? child->property("Myidx") : QVariant();
  if (!idx.isValid()) {
    Beep();
    return std::nullopt;
  }
  return idx.toInt();
}
}  // namespace

void mnu_fsave_Click() {
  const std::optional<int> idx = ActiveChildLog();
  if (!idx) return;
  if (*idx == -1) {
    Beep();
    return;
  }
  SaveLog(std::int16_t(*idx), saveop::Save);
}

void mnu_fsaveas_Click() {
  if (const std::optional<int> idx = ActiveChildLog()) SaveLog(std::int16_t(*idx), saveop::SaveAs);
}

void mnu_fsaveall_Click() {
  frm_main* main = MainForm();
  if (!main || !main->ActiveChild()) {
    Beep();
    return;
  }
  for (std::int16_t slot = 1; slot <= DataLogCount(); ++slot) {
    auto* chart = qobject_cast<DLdata*>(DataLogs()[slot].Window.data());
    if (chart) SaveLog(chart->Myidx, saveop::Save);
  }
}

// ---- Installation --------------------------------------------------------------

void InstallFileCommands(frm_main& main) {
  InitSampleResources();
  main.RefreshRecentMenu = [] { RefreshRecentMenu(4); };
  // The main window has taken the quotes off the command line already.
  frm_main::OpenLogFromCommandLine = [](const QString& path) { OpenLogFile(path, loadmode::CommandLine, 0); };
  auto on = [&main](const char* name, void (*handler)()) {
    if (QAction* a = main.menuItem(QString::fromLatin1(name)))
      QObject::connect(a, &QAction::triggered, &main, handler);
  };
  on("mnu_FODatafile", &mnu_FODatafile_Click);
  on("mnu_fsave", &mnu_fsave_Click);
  on("mnu_fsaveas", &mnu_fsaveas_Click);
  on("mnu_fsaveall", &mnu_fsaveall_Click);
  if (QAction* item0 = main.menuArray(kRecentItem).value(0))
    QObject::connect(item0, &QAction::triggered, &main, [] { mnu_frecent_Click(0); });
}

}  // namespace zurozi
