#include "core/settings.h"

#include "core/errors.h"
#include "core/linecodec.h"
#include "core/paths.h"

#include <QDir>
#include <QFile>

namespace zurozi {
namespace {

constexpr const char* kLogFolderName = "Halvene Log files";
// The prefix of the escaped path form; a stored text without it is taken as the path itself.
const QLatin1String kPathMark("*UTF-8*");

// A path is written plain only when it has no leading mark, nothing outside the code page, and no
// quote, carriage return or line feed; a path holding a double quote, for example, takes the
// marked form.
bool storedAsItStands(const QString& path) {
  return !path.startsWith(kPathMark) && CharactersOutside1252(path).isEmpty() &&
         !path.contains(QLatin1Char('"')) && !path.contains(QLatin1Char('\r')) && !path.contains(QLatin1Char('\n'));
}

// Gives the value of one hex digit in either letter case, or -1, which makes the decoder copy the
// '%' literally.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A path line of the file: read as text, then the path it stands for.
int readPath(LineReader& r, QString& path) {
  QString text;
  if (const int e = r.readText(text)) return e;
  path = PathFromStoredText(text);
  return 0;
}

// Lines 1 to 89: any failure here means the file is no good.
int readRequired(LineReader& r, AppSettings& s) {
  for (auto& row : s.RecentFiles) {
    if (int e = readPath(r, row.path)) return e;
    if (int e = readPath(r, row.menuText)) return e;
  }
  LinkSettings& c = s.Comm;
  if (int e = r.readInt16(c.Port)) return e;
  if (int e = r.readInt16(c.baud)) return e;
  for (QString* t : {&c.Attn, &c.Dial, &c.Escape, &c.Hangup, &c.Guard})
    if (int e = r.readText(*t)) return e;
  for (QString& entry : s.PhoneList)
    if (int e = r.readText(entry)) return e;
  if (int e = r.readInt16(c.Numdials)) return e;
  if (int e = r.readText(c.Timeouts)) return e;
  return r.readText(c.Settings);
}

// One of lines 90 to 102: the default when the file has ended, the value as
// it was when the line does not convert.
template <typename T>
void readOptional(LineReader& r, T& field, const T& fallback, int (LineReader::*read)(T&)) {
  // Only the end of the file gives the fallback. Any other read error leaves the field as it was
  // before this read.
  if ((r.*read)(field) == err::InputPastEnd) field = fallback;
}

void readOptionalPath(LineReader& r, QString& path, const QString& fallback) {
  if (readPath(r, path) == err::InputPastEnd) path = fallback;
}

void readOptionalLines(LineReader& r, AppSettings& s) {
  LinkSettings& c = s.Comm;
  readOptional(r, c.RS485AdaptorInUse, false, &LineReader::readBool);
  readOptional(r, s.ToolbarVisible, true, &LineReader::readBool);
  readOptional(r, s.GraphSmoothing, false, &LineReader::readBool);
  readOptional(r, c.USBAdaptorInUse, false, &LineReader::readBool);
  readOptional(r, c.AutoDialOn, false, &LineReader::readBool);
  readOptional(r, s.ShowSetupOnOpen, true, &LineReader::readBool);
  readOptional(r, s.HighContrastGraphs, false, &LineReader::readBool);
  // LogFolder is read before InstrumentLogDir because InstrumentLogDir falls back to the LogFolder
  // just read or defaulted. Reordering these two lines changes that default.
  readOptionalPath(r, s.LogFolder, ProgramFolder());
  readOptional(r, c.HalveneUSBOn, false, &LineReader::readBool);
  readOptional(r, c.LastUSBSerial, std::int32_t(0), &LineReader::readInt32);
  readOptionalPath(r, s.InstrumentLogDir, s.LogFolder);
  readOptional(r, s.InstrumentLogFilterIndex, std::int16_t(0), &LineReader::readInt16);
  readOptional(r, c.BTAdaptorInUse, false, &LineReader::readBool);
}

}  // namespace

AppSettings& CurrentSettings() {
  static AppSettings settings;
  return settings;
}

const QStringList& SampleLogNames() {
  static const QStringList names{
      QStringLiteral("Formatted WNB.Dat"),
      QStringLiteral("Trend Doppler.Dat"),
      QStringLiteral("Quillfin log of Tessarn River.Dat"),
      QStringLiteral("3 Inch Parshall.Dat"),
      QStringLiteral("Quillfin log of Dornveld road.Dat"),
  };
  return names;
}

SettingsLoadResult LoadSettings(const QString& path, AppSettings& s) {
  SettingsLoadResult result;
  LineReader r(path);
  int e = r.openError();
  if (e == 0) e = readRequired(r, s);
  // Opening the file or an early line failed: the line is recorded, then the defaults are laid
  // over whatever was read so far.
  if (e != 0) {
    result.defaultsTaken = true;
    result.error = e;
    result.line = r.lineNumber();
    SetDefaultSettings(s);
    return result;
  }
  readOptionalLines(r, s);
  // Even after a clean required block, a damaged reader throws the file out: the result reports an
  // invalid format on the line where reading stopped.
  if (r.damaged()) {  // a line no settings file holds: the file is no settings file
    result = {true, err::InvalidFileFormat, r.lineNumber()};
    SetDefaultSettings(s);
  }
  return result;
}

SettingsLoadResult LoadSettings(const QString& path) { return LoadSettings(path, CurrentSettings()); }

void SetDefaultSettings(AppSettings& s) {
  LinkSettings& c = s.Comm;
  c.Attn = QStringLiteral("AT &F");
  c.Dial = QStringLiteral("ATDT");
  c.Escape = QStringLiteral("+++");
  c.Hangup = QStringLiteral("ATH");
  c.Guard = QStringLiteral("1 Sec");
  c.Connected = false;
  c.Timeouts = QStringLiteral("60 Sec");
  c.Port = 1;
  c.baud = 5;
  c.Settings = QStringLiteral("28800,n,8,1");
  c.Numdials = 5;
  c.RS485AdaptorInUse = c.USBAdaptorInUse = c.AutoDialOn = c.HalveneUSBOn = false;
  c.LastUSBSerial = 0;
  s.PhoneList[0] = QStringLiteral("555-1234   ~use a tilde to add a comment");
  s.PhoneList[1] = QStringLiteral("9,555-1234 ~use a comma to add a pause");
  s.PhoneList[2] = QStringLiteral("~~~");
  s.PhoneList[3] = QStringLiteral("555-9876   ~$dial this site$~ at ++23:30");
  s.PhoneList[4] = QStringLiteral("~$ USB Download $~ including all USB devices");
  s.PhoneList[5] = QStringLiteral("~Details on Autodial in the help file");
  s.ToolbarVisible = true;
  s.GraphSmoothing = false;
  s.ShowSetupOnOpen = true;
  s.HighContrastGraphs = false;
  s.LogFolder = JoinPath(DocumentsFolder(), QLatin1String(kLogFolderName));
  QDir().mkpath(s.LogFolder);  // a failure shows later, when a log is saved there
}

QStringList CopySampleLogs(const QString& fromFolder, const QString& logFolder) {
  QStringList copied;
  for (const QString& name : SampleLogNames()) {
    const QString from = JoinPath(fromFolder, name);
    const QString to = JoinPath(logFolder, name);
    // A sample already in the log folder is never overwritten, and a copy that fails is left out
    // of the returned names.
    if (!QFile::exists(from) || QFile::exists(to)) continue;
    if (!QFile::copy(from, to)) continue;
    // A copy from the program's resources is read-only; the user's copy is not.
    QFile::setPermissions(to, QFile::permissions(to) | QFileDevice::ReadOwner |
                                  QFileDevice::WriteOwner);
    copied << name;
  }
  return copied;
}

QString StoredPathText(const QString& path) {
  if (storedAsItStands(path)) return path;
  QString out = kPathMark;
  // Each UTF-8 byte outside 0x20 to 0x7E, and each '%' and '"', becomes %XX in upper-case hex. A
  // quote is written %22, and the bytes D0 96 become %D0%96.
  for (const char c : path.toUtf8()) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F && c != '%' && c != '"') out += QLatin1Char(c);
    else out += QStringLiteral("%%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
  }
  return out;
}

QString PathFromStoredText(const QString& text) {
  if (!text.startsWith(kPathMark)) return text;
  const QByteArray in = text.mid(kPathMark.size()).toLatin1();
  QByteArray bytes;
  for (qsizetype i = 0; i < in.size(); ++i) {
    // A '%' needs two more characters, and both must be hex digits. Otherwise it is copied as it
    // stands, so "%4" at the end stays "%4".
    const int hi = in[i] == '%' && i + 2 < in.size() ? hexDigit(in[i + 1]) : -1;
    const int lo = hi >= 0 ? hexDigit(in[i + 2]) : -1;
    if (lo >= 0) {
      bytes.append(char(hi * 16 + lo));
      i += 2;
    } else {
      bytes.append(in[i]);
    }
  }
  return QString::fromUtf8(bytes);
}

int SaveSettings(const QString& path, const AppSettings& s) {
  LineWriter w(path);
  const LinkSettings& c = s.Comm;
  for (const auto& row : s.RecentFiles) {
    w.writeText(StoredPathText(row.path));
    w.writeText(StoredPathText(row.menuText));
  }
  w.writeInteger(c.Port);
  w.writeInteger(c.baud);
  for (const QString* t : {&c.Attn, &c.Dial, &c.Escape, &c.Hangup, &c.Guard}) w.writeText(*t);
  for (const QString& entry : s.PhoneList) w.writeText(entry);
  w.writeInteger(c.Numdials);
  w.writeText(c.Timeouts);
  w.writeText(c.Settings);
  w.writeBool(c.RS485AdaptorInUse);
  w.writeBool(s.ToolbarVisible);
  w.writeBool(s.GraphSmoothing);
  w.writeBool(c.USBAdaptorInUse);
  w.writeBool(c.AutoDialOn);
  w.writeBool(s.ShowSetupOnOpen);
  w.writeBool(s.HighContrastGraphs);
  w.writeText(StoredPathText(s.LogFolder));
  w.writeBool(c.HalveneUSBOn);
  w.writeInteger(c.LastUSBSerial);
  w.writeText(StoredPathText(s.InstrumentLogDir));
  w.writeInteger(s.InstrumentLogFilterIndex);
  w.writeBool(c.BTAdaptorInUse);
  return w.commit();
}

int SaveSettings(const QString& path) { return SaveSettings(path, CurrentSettings()); }

}  // namespace zurozi
