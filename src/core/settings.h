#pragma once
// The settings the program keeps between runs in "DataLog.cfg" (program
// folder): the recent-files list, the instrument link and modem settings, the
// auto-dial phone list, the view options, the log folder and the folder and
// filter of the instrument-log open dialog. 102 lines, one value each.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace zurozi {

// Link and modem settings; the communication settings window owns them.
struct LinkSettings {
  std::int16_t Port = 0;       // COM port number
  std::int16_t baud = 0;       // baud choice 1 to 6
  QString Attn;                // modem initialisation string
  QString Dial;                // dial command prefix
  QString Escape;              // escape code
  QString Hangup;              // hang-up command
  QString Guard;               // guard time text ("1 Sec")
  std::int16_t Numdials = 0;   // phone-list entries in use
  QString Timeouts;            // connect time-out text ("60 Sec")
  QString Settings;            // serial settings text ("28800,n,8,1")
  bool RS485AdaptorInUse = false;
  bool USBAdaptorInUse = false;
  bool AutoDialOn = false;
  bool HalveneUSBOn = false;
  bool BTAdaptorInUse = false;
  std::int32_t LastUSBSerial = 0;  // tag of the own USB instrument last used
  bool Connected = false;          // a modem call is up; never stored
};

// One row of the recent-files table: the file's full path ("" = empty row)
// and the text its menu entry shows.
struct RecentFile {
  QString path;
  QString menuText;
  friend bool operator==(const RecentFile&, const RecentFile&) = default;
};

inline constexpr int RecentFileRows = 5;   // rows 0 to 4, row 0 the most recent
inline constexpr int PhoneListSize = 69;   // entries 0 to 68
inline constexpr int SettingsLineCount = 102;
// Lines before this one must all be there; later lines take defaults when an
// older, shorter file ends before them.
inline constexpr int SettingsFirstOptionalLine = 90;

struct AppSettings {
  std::array<RecentFile, RecentFileRows> RecentFiles;
  LinkSettings Comm;
  std::array<QString, PhoneListSize> PhoneList;
  bool ToolbarVisible = false;
  bool GraphSmoothing = false;
  bool ShowSetupOnOpen = false;
  bool HighContrastGraphs = false;
  QString LogFolder;          // folder of the data logs, no trailing separator
  QString InstrumentLogDir;   // start folder of the instrument-log open dialog
  std::int16_t InstrumentLogFilterIndex = 0;
};

// The program's settings (one per process; empty, 0 and false at start).
AppSettings& CurrentSettings();

// What LoadSettings did.
struct SettingsLoadResult {
  // The file was missing or damaged before line 90, or held a line longer
  // than any of a settings file.
  bool defaultsTaken = false;
  int error = 0;               // the error that made the defaults apply (53, 62, 13, ...)
  int line = 0;                // the line it happened on (0: opening the file)
};

// The sample data logs a first start puts into the log folder.
const QStringList& SampleLogNames();

// Reads the settings file. A file missing or damaged before line 90 gives the
// defaults (SetDefaultSettings; values read before the fault stay unless the
// defaults set them). Lines 90 to 102 each take their default when the file
// has ended before them and keep their value when they do not convert.
// Never fails: the result only tells what happened. When defaults were taken
// the caller copies the sample logs into the log folder (CopySampleLogs).
SettingsLoadResult LoadSettings(const QString& path, AppSettings& s);
SettingsLoadResult LoadSettings(const QString& path);  // into CurrentSettings()

// Sets the defaults and makes the log folder "Halvene Log files" in the
// user's documents folder. Leaves the recent files, phone entries 6 to 68,
// InstrumentLogDir, InstrumentLogFilterIndex and BTAdaptorInUse alone.
void SetDefaultSettings(AppSettings& s);

// Copies each sample log from fromFolder into logFolder; a missing source or
// an existing target is skipped. Returns the names copied.
QStringList CopySampleLogs(const QString& fromFolder, const QString& logFolder);

// The text a kept path (a recent file, the log folder, the instrument-log
// folder) is stored as: the path itself when the file's code page holds it
// exactly, else "*UTF-8*" and the path's UTF-8 bytes with those outside
// printable ASCII, "%" and the double quote written as %XX. A kept path is a
// full path, which never begins with "*"; a path that does is stored in the
// second form too, so that every path reads back as it was.
QString StoredPathText(const QString& path);
// The path a stored text gives back (an older file's text as it stands).
QString PathFromStoredText(const QString& text);

// Writes all 102 lines; 0 or the error number. The previous file stays whole
// when the write fails.
int SaveSettings(const QString& path, const AppSettings& s);
int SaveSettings(const QString& path);  // CurrentSettings()

}  // namespace zurozi
