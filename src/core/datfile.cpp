#include "core/datfile.h"

#include "core/civildate.h"
#include "core/errors.h"
#include "core/linecodec.h"
#include "core/logparts.h"
#include "core/orderedwork.h"

#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include <sys/mman.h>

namespace zurozi {
namespace {

constexpr std::int16_t kMaxPanes = 6;
constexpr std::int16_t kMaxSeries = 6;
// Every point takes two lines of at least one byte each with their line ends,
// so a file of n bytes holds at most n / 2 points.
constexpr std::int64_t kMinPointBytes = 2;
// The section after the last point of a log that is a part (logparts.h):
// this text, the number of part ends, the two dates of each, the mark.
const QString kPartsSection = QStringLiteral("Log parts");
// Each part end takes two date lines of at least three bytes with line ends.
constexpr std::int64_t kMinPartEndBytes = 6;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A large point array is filled through 2 MB pages where the system offers
// them: one page fault per 2 MB instead of one per 4 KB, which on a virtual
// machine costs more than reading the points. A hint only.
void adviseLargePages(std::span<const std::byte> storage) {
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t kLarge = std::uintptr_t(2) << 20;
  const auto first = std::uintptr_t(storage.data());
  const std::uintptr_t begin = (first + kLarge - 1) & ~(kLarge - 1);
  const std::uintptr_t end = (first + storage.size()) & ~(kLarge - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

// Digits at s[at..at+n) as a number; false when any is not a digit.
bool digitsAt(std::string_view s, std::size_t at, std::size_t n, int& out) {
  out = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (!isDigit(s[i])) return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

// The day of "#yyyy-mm-dd..." (s[1] to s[10]), when it lies in the ordinary
// range: its whole day number.
bool quickDay(const char* s, double& whole) {
  if (s[0] != '#' || s[5] != '-' || s[8] != '-') return false;
  const std::string_view v(s, 11);
  int y = 0, mo = 0, d = 0;
  if (!digitsAt(v, 1, 4, y) || !digitsAt(v, 6, 2, mo) || !digitsAt(v, 9, 2, d)) return false;
  return civil::DayNumberOf(y, mo, d, 0, 0, 0, whole);
}

// The time of " hh:mm:ss" (s[0] to s[8]) in milliseconds since midnight.
bool quickTime(const char* s, std::int64_t& ms) {
  if (s[0] != ' ' || s[3] != ':' || s[6] != ':') return false;
  const std::string_view v(s, 9);
  int h = 0, mi = 0, sec = 0;
  if (!digitsAt(v, 1, 2, h) || !digitsAt(v, 4, 2, mi) || !digitsAt(v, 7, 2, sec)) return false;
  if (h > 23 || mi > 59 || sec > 59) return false;
  ms = (std::int64_t(h) * 3600 + mi * 60 + sec) * 1000;
  return true;
}

// The day number of a whole day and a time, as toDayNumber works it out.
double dayAt(double whole, std::int64_t ms) { return whole + double(ms) / 86400000.0; }

// The two forms the writer produces, "#yyyy-mm-dd hh:mm:ss#" and
// "#yyyy-mm-dd#", read without the general parser for a date of the ordinary
// range; false for any other form or date (the general parser decides).
bool quickDate(std::string_view s, double& day) {
  const bool withTime = s.size() == 21;
  if (!(withTime || s.size() == 12) || s.back() != '#') return false;
  double whole = 0;
  std::int64_t ms = 0;
  if (!quickDay(s.data(), whole) || (withTime && !quickTime(s.data() + 11, ms))) return false;
  day = dayAt(whole, ms);
  return true;
}

// A plain decimal number of at most 15 digits without exponent ("1.25",
// "-.5", "12"): its digits as a whole number over a power of ten, both exact
// in a double, so the one division rounds as a full conversion does.
bool shortDecimal(std::string_view s, double& out) {
  static constexpr double kTens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  std::size_t i = 0;
  const bool negative = !s.empty() && s[0] == '-';
  if (negative) ++i;
  std::uint64_t digits = 0;
  int count = 0, decimals = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (isDigit(c)) {
      digits = digits * 10 + std::uint64_t(c - '0');
      ++count;
      decimals += point;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  if (count == 0 || count > 15) return false;
  const double v = double(digits) / kTens[decimals];
  out = negative ? -v : v;
  return true;
}

// A plain decimal number ("1.25", "-.5", "1E+07"); false for any other form.
bool quickSingle(std::string_view s, float& out) {
  if (s.empty() || !(isDigit(s.front()) || s.front() == '-' || s.front() == '.')) return false;
  double d = 0;
  if (!shortDecimal(s, d)) {
    const auto r = std::from_chars(s.data(), s.data() + s.size(), d);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
  }
  const float f = float(d);
  if (!std::isfinite(f)) return false;
  out = f;
  return true;
}

// What a file gives one of a triple's series: its point count and the places
// (0-based, in the file) of the points the reader leaves out for lack of a
// time.
struct TripleRows {
  std::int32_t Declared = 0;
  std::vector<std::int32_t> Dropped;
};

// The rows of a triple stay paired only when its series hold one count in
// the file and lose their points without a time at the same places; a
// triple of unequal series is damaged and is refused, so none is ever
// opened, shown row by row across different times, or written.
bool rowsPaired(const TripleRows* rows, int n) {
  for (int k = 1; k < n; ++k)
    if (rows[k].Declared != rows[0].Declared || rows[k].Dropped != rows[0].Dropped) return false;
  return true;
}

class DatReader {
 public:
  DatReader(LineReader& r, std::int64_t inputBytes) : r_(r), inputBytes_(inputBytes) {}

  int read(DataLog& log) {
    if (int e = item(r_.readText(log.IntervalText))) return e;
    if (int e = item(r_.readText(log.LogTitle))) return e;
    if (int e = item(r_.readText(log.LogSubtitle))) return e;
    std::int16_t panes = 0;
    if (int e = item(r_.readInt16(panes))) return e;
    if (panes < 1 || panes > kMaxPanes) return err::InvalidFileFormat;
    if (panes == 3)
      if (int e = item(r_.readInt32(log.SensorSerial))) return e;
    log.SetPaneCount(panes);
    for (LogPane& pane : log.Panes)
      if (int e = readPane(pane)) return e;
    return readParts(log);
  }

  std::int64_t dropped() const { return dropped_; }
  // The file holds the section of a log's facts.
  bool hasParts() const { return hasParts_; }

 private:
  // What an item that could not be read says about the file: 62 when the
  // input ended before it or stopped inside its line (a file cut short), 321
  // when its line holds something else than the item (a damaged file).
  int item(int e) const {
    if (e == 0 || e == err::InputPastEnd) return e;
    return r_.lineEnded() ? err::InvalidFileFormat : err::InputPastEnd;
  }

  // A point count too large for its 32 bits declares more points than any
  // file holds: the file ends before its last declared point.
  int readPointCount(std::int32_t& count) {
    std::string_view line;
    if (int e = r_.readRaw(line)) return e;
    const int e = LineToInt32(line, count);
    const std::size_t sign = line.find_first_not_of(" \t");
    const bool positive = sign == std::string_view::npos || line[sign] != '-';
    if (e == err::Overflow && positive) return err::InputPastEnd;
    return item(e);
  }

  // After the last point: the facts of a log that is a part, when the
  // section's text follows. Anything else there is no item of the log and is
  // passed over, as a reader that knows no such section does.
  int readParts(DataLog& log) {
    LineValue head;
    if (r_.readValue(head) != 0 || head.kind != LineValue::Kind::Text || head.text != kPartsSection) return 0;
    hasParts_ = true;
    std::int32_t count = 0;
    if (int e = item(r_.readInt32(count))) return e;
    if (count < 0) return err::InvalidFileFormat;
    if (count > inputBytes_ / kMinPartEndBytes) return err::InputPastEnd;
    log.PartEnds.resize(std::size_t(count));
    for (PartEnd& end : log.PartEnds) {
      if (int e = item(r_.readDate(end.Last))) return e;
      if (int e = item(r_.readDate(end.Next))) return e;
    }
    if (int e = item(r_.readText(log.IncompleteMark))) return e;
    return PartEndsInOrder(log.PartEnds) ? 0 : err::InvalidFileFormat;
  }

  int readPane(LogPane& pane) {
    std::int16_t channels = 0;
    if (int e = item(r_.readInt16(channels))) return e;
    if (channels != 1) return err::InvalidFileFormat;
    pane.SetChannelCount(channels);
    for (LogChannel& ch : pane.Channels) {
      if (int e = item(r_.readText(ch.Title))) return e;
      if (int e = item(r_.readInt16(ch.MeasureCode))) return e;
      if (int e = item(r_.readInt16(ch.UnitCode))) return e;
      std::int16_t series = 0;
      if (int e = item(r_.readInt16(series))) return e;
      if (series < 1 || series > kMaxSeries) return err::InvalidFileFormat;
      ch.SetSeriesCount(series);
      TripleRows rows[TripleSeriesCount];
      for (std::int16_t k = 1; k <= ch.SeriesCount(); ++k) {
        TripleRows* kept = k <= TripleSeriesCount ? &rows[k - 1] : nullptr;
        std::int32_t count = 0;
        if (int e = readSeries(ch.Series[k], count, kept ? &kept->Dropped : nullptr)) return e;
        if (kept) kept->Declared = count;
      }
      if (IsTriple(ch) && !rowsPaired(rows, std::min(ch.SeriesCount(), TripleSeriesCount)))
        return err::InvalidFileFormat;
    }
    return 0;
  }

  int readSeries(LogSeries& s, std::int32_t& count, std::vector<std::int32_t>* droppedAt) {
    if (int e = item(r_.readText(s.Name))) return e;
    if (int e = item(r_.readInt16(s.SeriesKind))) return e;
    if (int e = item(r_.readInt16(s.IntervalCode))) return e;
    if (int e = readPointCount(count)) return e;
    if (count < 0) return err::InvalidFileFormat;
    // The declared count sizes nothing beyond what the input can hold; a file
    // that ends before its last point fails below with 62.
    const std::int64_t room = inputBytes_ / kMinPointBytes + 1;
    s.SetPointCount(0);
    s.PointList.Reserve(std::int32_t(std::min<std::int64_t>(count, room)));
    const std::span<const std::byte> storage = s.PointList.ReservedBytes();
    adviseLargePages(storage);
    for (std::int32_t i = 0; i < count; ++i) {
      // The array's memory is asked for well before the points reach it.
      const std::size_t ahead = (std::size_t(i) + 64) * sizeof(LogPoint);
      if (ahead < storage.size()) __builtin_prefetch(storage.data() + ahead, 1);
      LogPoint p;
      if (!quickPoint(p)) {
        if (int e = readTime(p.Time)) return e;
        if (int e = readValue(p.Value)) return e;
      }
      if (p.Time == 0) {
        ++dropped_;
        if (droppedAt) droppedAt->push_back(i);
        continue;
      }
      s.PointList.Append(p);
    }
    // A series whose every point lacks its time holds no reading at all.
    if (count > 0 && s.PointCount() == 0) return err::InvalidFileFormat;
    return 0;
  }

  // A point whose two lines the writer's own forms hold (a date of the
  // ordinary range, a plain decimal value), read straight from the buffered
  // bytes; false, with nothing taken, for anything else.
  bool quickPoint(LogPoint& p) {
    constexpr qsizetype kLongestQuickPoint = 21 + 2 + 16 + 2;
    const std::string_view b = r_.buffered(kLongestQuickPoint);
    const char* const data = b.data();
    const std::size_t size = b.size();
    // The time line: "#yyyy-mm-dd hh:mm:ss#" or "#yyyy-mm-dd#", ended by CR LF or LF.
    std::size_t at = 0;
    if (size >= 23 && data[20] == '#' && (data[21] == '\r' || data[21] == '\n')) at = 21;
    else if (size >= 14 && data[11] == '#' && (data[12] == '\r' || data[12] == '\n')) at = 12;
    else return false;
    // Points follow each other within a day: the day of the last one is kept.
    if (!(dayKnown_ && std::memcmp(data, dayText_, sizeof dayText_) == 0)) {
      dayKnown_ = quickDay(data, dayWhole_);
      if (!dayKnown_) return false;
      std::memcpy(dayText_, data, sizeof dayText_);
    }
    std::int64_t ms = 0;
    if (at == 21 && !quickTime(data + 11, ms)) return false;
    p.Time = dayAt(dayWhole_, ms);
    at += data[at] == '\r' ? 1 : 0;
    if (at >= size || data[at] != '\n') return false;
    ++at;
    // The value line: a plain decimal number.
    const std::size_t start = at;
    while (at < size && data[at] != '\n' && data[at] != '\r') ++at;
    double v = 0;
    if (at >= size || at == start || !shortDecimal(b.substr(start, at - start), v)) return false;
    at += data[at] == '\r' ? 1 : 0;
    if (at >= size || data[at] != '\n') return false;
    p.Value = float(v);
    r_.take(qsizetype(at + 1), 2);
    return true;
  }

  int readTime(double& day) {
    std::string_view line;
    if (int e = r_.readRaw(line)) return e;
    return quickDate(line, day) ? 0 : item(LineToDate(line, day));
  }

  int readValue(float& v) {
    std::string_view line;
    if (int e = r_.readRaw(line)) return e;
    return quickSingle(line, v) ? 0 : item(LineToSingle(line, v));
  }

  LineReader& r_;
  std::int64_t inputBytes_;
  std::int64_t dropped_ = 0;  // points left out for their time 0
  bool hasParts_ = false;
  // The day text ("#yyyy-mm-dd") of the last quick point and its day number.
  char dayText_[11] = {};
  double dayWhole_ = 0;
  bool dayKnown_ = false;
};

DatReadResult readInto(LineReader& r, std::int64_t inputBytes, DataLog& log) {
  DatReadResult result;
  if (int e = r.openError()) {
    result.Error = e;
    return result;
  }
  DataLog read;
  DatReader reader(r, inputBytes);
  result.Error = reader.read(read);
  if (result.Error != 0) {
    result.Line = r.lineNumber();
    return result;
  }
  result.DroppedCount = reader.dropped();
  result.DroppedPoints = result.DroppedCount > 0;
  // The subtitle item shows the words and the facts; the words are what is
  // left without the facts. A file without the section is a whole log, unless
  // its subtitle is one that carried the facts alone.
  if (reader.hasParts()) read.LogSubtitle = WordsOfShown(read, read.LogSubtitle);
  else TakeLegacyParts(read);
  log.IntervalText = std::move(read.IntervalText);
  log.LogTitle = std::move(read.LogTitle);
  log.LogSubtitle = std::move(read.LogSubtitle);
  log.SensorSerial = read.SensorSerial;
  log.Panes = std::move(read.Panes);
  log.PartEnds = std::move(read.PartEnds);
  log.IncompleteMark = std::move(read.IncompleteMark);
  return result;
}

// A long series' points are written in pieces of this many points (about half
// a megabyte of text), made on helper threads.
constexpr std::size_t kPiecePoints = 16384;
// Room for one point's two lines: the date line, the value line, line ends.
constexpr std::size_t kPointRoom = 64;

// The two lines of each point: its date and its value.
char* pointLines(std::span<const LogPoint> points, civil::DayTexts& days, char* p, bool& unreadable) {
  for (const LogPoint& pt : points) {
    p += FormatDateInto(days, pt.Time, p, unreadable);
    p[0] = '\r';
    p[1] = '\n';
    p += 2;
    p += FormatSingleInto(pt.Value, p);
    p[0] = '\r';
    p[1] = '\n';
    p += 2;
  }
  return p;
}

void writePoints(LineWriter& w, std::span<const LogPoint> points) {
  if (points.size() < 4 * kPiecePoints) {
    for (const LogPoint& p : points) {
      w.writeDate(p.Time);
      w.writeSingle(p.Value);
    }
    return;
  }
  const std::size_t pieces = (points.size() + kPiecePoints - 1) / kPiecePoints;
  std::vector<char> unreadable(pieces, 0);
  MakeInOrder(
      int(pieces),
      [&](int i, QByteArray& out) {
        const std::span<const LogPoint> piece =
            points.subspan(std::size_t(i) * kPiecePoints,
                           std::min(kPiecePoints, points.size() - std::size_t(i) * kPiecePoints));
        out.resize(qsizetype(piece.size() * kPointRoom));
        civil::DayTexts days;
        bool bad = false;
        const char* end = pointLines(piece, days, out.data(), bad);
        out.resize(end - out.constData());
        unreadable[std::size_t(i)] = bad;
      },
      [&](int i, QByteArray& out) {
        w.writeLines(out.constData(), out.size());
        if (unreadable[std::size_t(i)]) w.fail(err::Overflow);
        return true;
      });
}

// Whether a time is written as a date line that reads back as 0, which
// leaves its point out on reading. Only a time within a day of 0 is written
// without a date part.
bool readsBackTimeless(double time) {
  if (!(std::fabs(time) < 1.0)) return false;
  char text[32];
  civil::DayTexts days;
  bool unreadable = false;
  const int n = FormatDateInto(days, time, text, unreadable);
  double back = -1;
  return LineToDate(std::string_view(text, std::size_t(n)), back) == 0 && back == 0;
}

// The places (0-based) of a series' points that the reader leaves out.
std::vector<std::int32_t> timelessPoints(const LogSeries& s) {
  std::vector<std::int32_t> at;
  const std::span<const LogPoint> points = s.PointList.Items();
  for (std::size_t i = 0; i < points.size(); ++i)
    if (readsBackTimeless(points[i].Time)) at.push_back(std::int32_t(i));
  return at;
}

}  // namespace

DatReadResult ReadDatFile(const QString& path, DataLog& log) {
  LineReader r(path);
  return readInto(r, QFileInfo(path).size(), log);
}

DatReadResult ReadDatBytes(const QByteArray& bytes, DataLog& log) {
  LineReader r(bytes);
  return readInto(r, bytes.size(), log);
}

void WriteDat(LineWriter& w, const DataLog& log) {
  // The subtitle as it shows, facts and all, so that a reader that knows no
  // section still shows them; the section after the last point keeps them.
  // A whole log whose words read as facts gets an empty section, so that it
  // opens whole again (as the file keeps them: a line break is a blank).
  const std::vector<PartEnd> ends = FilePartEnds(log.PartEnds);
  const bool section =
      !ends.empty() || !log.IncompleteMark.isEmpty() || IsLegacyPartsSubtitle(TextAsStored(log.LogSubtitle));
  w.writeText(log.IntervalText);
  w.writeText(log.LogTitle);
  w.writeText(log.LogSubtitle + PartsText(ends, log.IncompleteMark));
  w.writeInteger(log.PaneCount());
  if (log.PaneCount() == 3) w.writeInteger(log.SensorSerial);
  for (const LogPane& pane : log.Panes) {
    w.writeInteger(pane.ChannelCount());
    for (const LogChannel& ch : pane.Channels) {
      w.writeText(ch.Title);
      w.writeInteger(ch.MeasureCode);
      w.writeInteger(ch.UnitCode);
      w.writeInteger(ch.SeriesCount());
      for (const LogSeries& s : ch.Series) {
        w.writeText(s.Name);
        w.writeInteger(s.SeriesKind);
        w.writeInteger(s.IntervalCode);
        w.writeInteger(s.PointCount());
        writePoints(w, s.PointList.Items());
      }
    }
  }
  if (!section) return;
  w.writeText(kPartsSection);
  w.writeInteger(std::int64_t(ends.size()));
  for (const PartEnd& e : ends) {
    w.writeDate(e.Last);
    w.writeDate(e.Next);
  }
  w.writeText(log.IncompleteMark);
}

int DatWriteRefusal(const DataLog& log) {
  if (log.PaneCount() < 1 || log.PaneCount() > kMaxPanes) return err::InvalidFileFormat;
  for (const LogPane& pane : log.Panes) {
    if (pane.ChannelCount() != 1) return err::InvalidFileFormat;
    for (const LogChannel& ch : pane.Channels) {
      if (ch.SeriesCount() < 1 || ch.SeriesCount() > kMaxSeries) return err::InvalidFileFormat;
      TripleRows rows[TripleSeriesCount];
      for (std::int16_t k = 1; k <= ch.SeriesCount(); ++k) {
        const LogSeries& s = ch.Series[k];
        std::vector<std::int32_t> dropped = timelessPoints(s);
        if (s.PointCount() > 0 && std::int64_t(dropped.size()) == s.PointCount()) return err::InvalidFileFormat;
        if (k <= TripleSeriesCount) rows[k - 1] = {s.PointCount(), std::move(dropped)};
      }
      if (IsTriple(ch) && !rowsPaired(rows, std::min(ch.SeriesCount(), TripleSeriesCount)))
        return err::InvalidFileFormat;
    }
  }
  return 0;
}

int WriteDatFile(const QString& path, const DataLog& log) {
  // Nothing is written that the reader would refuse: the file stays as it was.
  if (const int refused = DatWriteRefusal(log)) return refused;
  LineWriter w(path);
  if (w.error() != 0) return w.error();
  WriteDat(w, log);
  return w.commit();
}

QByteArray DatBytes(const DataLog& log) {
  LineWriter w;
  WriteDat(w, log);
  return w.bytes();
}

UnstorableText UnstorableCharacters(const DataLog& log) {
  UnstorableText out;
  auto check = [&out](const QString& text, const QString& place) {
    const QString outside = CharactersOutside1252(text);
    if (outside.isEmpty()) return;
    for (qsizetype i = 0; i < outside.size(); ++i) {
      const qsizetype n = outside[i].isHighSurrogate() && i + 1 < outside.size() ? 2 : 1;
      const QString c = outside.mid(i, n);
      if (!out.characters.contains(c)) out.characters += c;
      i += n - 1;
    }
    if (!out.places.contains(place)) out.places << place;
  };
  const auto quoted = [](const QString& what, const QString& text) {
    return what + QStringLiteral(" \"") + text + QLatin1Char('"');
  };
  check(log.IntervalText, QStringLiteral("the interval text"));
  check(log.LogTitle, QStringLiteral("the title"));
  check(log.LogSubtitle, QStringLiteral("the subtitle"));
  for (const LogPane& pane : log.Panes)
    for (const LogChannel& ch : pane.Channels) {
      check(ch.Title, quoted(QStringLiteral("the axis title"), ch.Title));
      for (const LogSeries& s : ch.Series) check(s.Name, quoted(QStringLiteral("the series name"), s.Name));
    }
  return out;
}

}  // namespace zurozi
