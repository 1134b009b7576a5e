/*
 * Computes flow in cubic feet per second at a sensor site in one of two ways. One uses the head
 * alone, through a power law or weir formula chosen by the site's channel type. The other
 * multiplies velocity by a wetted area found from the channel's shape. Round and egg shapes use
 * fitted fractions of a full section, and user channels interpolate an area table of N + 1
 * entries. That table is one process-wide vector returned by ChannelTable(), which
 * LoadChannelTable fills from a ".chnl" file located through ChannelTablePath and parsed by
 * ReadChannelTable. The three-argument AreaVelocityFlow reads that shared table, so it reflects
 * whichever channel was loaded last.
 */
#include "tools/hydraulics.h"

#include "core/errors.h"
#include "core/linecodec.h"
#include "core/regularfile.h"

#include <QDir>
#include <QFile>
#include <array>
#include <cmath>
#include <span>

namespace zurozi {

namespace {

// Flow is c * head^e, where e is the exponent and c the coefficient.
struct PowerLaw {
  float e, c;
};

// Each family is indexed by the size index in ChannelParams[0]: position k in a table is the law
// used when that parameter equals k exactly.
constexpr std::array<PowerLaw, 5> VNotch{{{2.5f, 0.497f}, {2.5f, 0.676f}, {2.5f, 1.035f}, {2.5f, 1.443f}, {2.5f, 2.5f}}};
constexpr std::array<PowerLaw, 10> Parshall{{{1.55f, 0.338f}, {1.55f, 0.676f}, {1.547f, 0.992f}, {1.58f, 2.06f},
                                             {1.53f, 3.07f}, {1.522f, 4.0f}, {1.538f, 6.0f}, {1.55f, 8.0f},
                                             {1.566f, 12.0f}, {1.578f, 16.0f}}};
constexpr std::array<PowerLaw, 10> PalmerBowlus{{{1.9f, 1.71f}, {1.9f, 2.18f}, {1.9f, 2.59f}, {1.9f, 2.96f},
                                                 {1.9f, 3.31f}, {1.9f, 3.79f}, {1.9f, 4.23f}, {1.9f, 4.63f},
                                                 {1.9f, 5.03f}, {1.9f, 7.03f}}};
constexpr std::array<PowerLaw, 8> LeopoldLagco{{{1.547f, 1.24172f}, {1.547f, 1.63515f}, {1.547f, 2.02339f},
                                                {1.547f, 2.40641f}, {1.547f, 3.5423f}, {1.547f, 4.6597f},
                                                {1.547f, 5.7639f}, {1.547f, 6.8576f}}};
constexpr std::array<PowerLaw, 3> Trapezoidal{{{2.5789204f, 1.5480505f}, {2.5797355f, 1.549729f},
                                               {2.5553732f, 1.4781098f}}};

// Only the power-law types have a table; any other type gets an empty span, so WeirFlumeFlow's
// loop never matches and keeps its default law.
std::span<const PowerLaw> powerLawsOf(int type) {
  switch (type) {
    case 10: return VNotch;
    case 11: return Parshall;
    case 12: return PalmerBowlus;
    case 13: return LeopoldLagco;
    case 17: return Trapezoidal;
    default: return {};
  }
}

// A missing parameter reads as 0 rather than failing, so a site with too few ChannelParams gets
// zero dimensions.
float param(const SensorSite& site, std::size_t i) {
  return i < site.ChannelParams.size() ? site.ChannelParams[i] : 0.0f;
}

// Returns the wetted area for a round, egg or user channel: the shape's fraction of a reference
// area (the full circle for round, height squared otherwise) at depth level / P.
double areaFraction(const SensorSite& site, float level, const std::vector<float>& table) {
  const float P = param(site, 0);
  const int type = site.ChannelType;
  // Guards the divisions by P below: a zero dimension gives 0 area instead of an infinite ratio.
  if (P == 0 && type != 0) return 0;  // no dimension: no area
  if (type == 1) {
    // Relative depth is capped at full. Depths over half are mirrored so the fit covers only
    // 0..0.5, and the fraction is mirrored back: at level = P, d becomes 0 and f becomes 0, then f
    // becomes 1, giving the whole circle pi*(P/2)^2.
    float d = level / P;
    if (d > 1) d = 1;
    const bool overHalf = d > 0.5f;
    if (overHalf) d = 1 - d;
    double f = 1.5813514 * std::pow(double(d), 1.4775292) - 0.5434211 * std::pow(double(d), 3);
    if (overHalf) f = 1 - f;
    return 3.14159276 * std::pow(double(P) / 2, 2) * f;
  }
  if (type == 3) {
    const float x = level / P;
    // Coefficients run from the lowest power up, and the loop evaluates them by Horner's rule from
    // c[7] down. Above full height the fraction is a constant; at zero or negative depth it stays
    // 0.
    static constexpr double c[8] = {-0.0009812378, 0.12920187, 1.1611514,  -2.0120427,
                                    3.6710178,     -4.9812417, 3.8510574, -1.3072124};
    double f = 0;
    if (x > 1) {
      f = 65535.0 / 128449.0;
    } else if (x > 0) {
      for (int k = 7; k >= 0; --k) f = f * x + c[k];
    }
    return double(P) * P * f;
  }
  // user channel
  if (table.empty()) return 0;
  // N is the upper index, so entries sit at depths 0, 1/N, ..., 1 of the height; a single entry (N
  // = 0) serves every depth.
  const std::size_t N = table.size() - 1;
  const float x = level / P;
  double fraction = 0;
  if (x >= 1 || N == 0) {
    fraction = table[N];
  } else if (x > 0) {
    // Interpolates linearly between neighbouring entries: with N = 2, table {0, 0.5, 1} and x =
    // 0.25, y is 0.5, i is 0 and r is 0.5, so the fraction is 0.25. The min keeps i + 1 inside the
    // table.
    const double y = double(N) * x;
    const std::size_t i = std::size_t(y);
    const double r = y - double(i);
    fraction = (1 - r) * table[i] + r * table[std::min(i + 1, N)];
  } else {
    // Zero or negative depth reads entry 0.
    fraction = table[0];
  }
  return double(P) * P * fraction;
}

}  // namespace

// Types outside 10..100 give 0, and a negative head counts as 0.
float WeirFlumeFlow(const SensorSite& site, float head) {
  const int type = site.ChannelType;
  if (type < 10 || type > 100) return 0;
  double h = head < 0 ? 0.0 : double(head);
  const double L = param(site, 0);
  switch (type) {
    case 10: case 11: case 12: case 13: case 17: {
      // The default law {1, 1} makes flow equal head when element 0 matches no table position.
      // With type 10 and element 0 = 2 the law is {2.5, 1.035}, so a 1 ft head gives 1.035.
      PowerLaw law{1, 1};
      const auto laws = powerLawsOf(type);
      for (std::size_t k = 0; k < laws.size(); ++k)
        if (param(site, 0) == float(k)) law = laws[k];
      return float(double(law.c) * std::pow(h, double(law.e)));
    }
    case 14:
      // L = 2 and h = 1 give 6.66.
      return float((3.33 * L) * std::pow(h, 1.5));
    case 15: {
      // Head is capped at half the crest width before the end-contraction term: with L = 2, h =
      // 1.5 is cut to 1, giving 6.66 - 0.66 = 6.0.
      const float halfL = float(L / 2);
      if (h > halfL) h = halfL;
      return float((3.33 * L) * std::pow(h, 1.5) - 0.66 * std::pow(h, 2.5));
    }
    case 16: {
      // Head is capped at 2.5 throat widths. Head and width are then turned into metres (0.3048
      // per foot), the head rounded to float, and the metric result divided back into the header's
      // flow units.
      const float limit = float(2.5 * L);
      if (h > limit) h = limit;
      const double hm = float(h * 0.3048);
      const double bm = L * 0.3048;
      return float((6278 * bm * std::pow(hm, 1.5) + 328 * std::pow(hm, 2.5)) / 0.028316847 / 3600);
    }
    case 18:
      // Element 0 is K and element 1 is N, so flow is K * h^N.
      return float(double(param(site, 0)) * std::pow(h, double(param(site, 1))));
    default:
      return 0;
  }
}

// Any type without an area branch here, the weirs and flumes included, gets area 0 and so flow 0.
float AreaVelocityFlow(const SensorSite& site, float level, float velocity, const std::vector<float>& table) {
  const int type = site.ChannelType;
  double area = 0;
  if (type == 0) {
    area = double(level) * param(site, 0);
  } else if (type == 2) {
    // Element 0 is the bottom width and element 1 the side slope: bottom 2, S 2 and level 1 give
    // (0.5 + 2) * 1 = 2.5. A zero slope gives 0 area instead of dividing by zero.
    const double S = param(site, 1);
    area = S == 0 ? 0 : (level / S + param(site, 0)) * level;
  } else if (type == 1 || type == 3 || type >= 101) {
    area = areaFraction(site, level, table);
  }
  return float(double(velocity) * area);
}

float AreaVelocityFlow(const SensorSite& site, float level, float velocity) {
  return AreaVelocityFlow(site, level, velocity, ChannelTable());
}

// A function-local static, made on first call and shared by every caller, which may replace it
// through the returned reference.
std::vector<float>& ChannelTable() {
  static std::vector<float> table;
  return table;
}

// Index 0 is never searched; the first exact, case-sensitive match wins.
std::int16_t FindChannelDef(const ChannelDefs& defs, const QString& name) {
  for (std::size_t n = 1; n < defs.defs.size(); ++n)
    if (defs.defs[n].Name == name) return std::int16_t(n);
  return -1;
}

std::int16_t FindChannelDef(const QString& name) { return FindChannelDef(CurrentChannelDefs(), name); }

QString ChannelTablePath(const QString& folder, const QString& name) {
  // Refusing these names keeps the joined path a direct child of the folder.
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
      name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(0)))
    return {};
  return QDir(folder).filePath(name + QStringLiteral(".chnl"));
}

namespace {

// Items of the sequential form: a quoted text or the characters up to a comma
// or a line end, blanks trimmed.
std::vector<QString> splitItems(const QString& text) {
  std::vector<QString> items;
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n) {
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
    if (i >= n) break;
    QString item;
    // A quoted item runs to the next quote, or to the text's end if unclosed, and anything after
    // the closing quote up to the separator is dropped. So a, "b,c"x,3 followed by CR LF yields a,
    // b,c and 3.
    if (text[i] == QLatin1Char('"')) {
      const qsizetype close = text.indexOf(QLatin1Char('"'), i + 1);
      item = text.mid(i + 1, close < 0 ? -1 : close - i - 1);
      i = close < 0 ? n : close + 1;
      while (i < n && text[i] != QLatin1Char(',') && text[i] != QLatin1Char('\n')) ++i;
    } else {
      const qsizetype start = i;
      while (i < n && text[i] != QLatin1Char(',') && text[i] != QLatin1Char('\n') && text[i] != QLatin1Char('\r')) ++i;
      item = text.mid(start, i - start).trimmed();
      // A CR ending an unquoted item is skipped so the LF after it ends that item instead of
      // making an empty one; a blank line still yields an empty item.
      if (i < n && text[i] == QLatin1Char('\r')) ++i;
    }
    if (i < n && (text[i] == QLatin1Char(',') || text[i] == QLatin1Char('\n'))) ++i;
    items.push_back(item);
  }
  return items;
}

// A table holds at most 32768 entries of a number each, and two items before
// them: a file beyond this is no table.
constexpr qint64 kMaxChannelTableBytes = 4 * 1024 * 1024;

// "inf" or "nan" counts as a mismatch like any non-number.
bool toNumber(const QString& item, double& out) {
  bool ok = false;
  out = item.toDouble(&ok);
  return ok && std::isfinite(out);
}

}  // namespace

ChannelTableRead ReadChannelTable(const QString& path) {
  ChannelTableRead r;
  if (path.isEmpty()) {
    r.error = err::BadFileName;
    return r;
  }
  QFile file;
  if (const int e = OpenRegularFile(path, file)) {
    r.error = e;
    return r;
  }
  // Reading one byte past the limit is enough to tell an oversized file without reading it whole.
  const QByteArray bytes = file.read(kMaxChannelTableBytes + 1);
  if (bytes.size() > kMaxChannelTableBytes) {
    r.error = err::InvalidFileFormat;  // more than any table holds
    return r;
  }
  // Items 0 and 1 are skipped; item 2 is the upper index.
  const std::vector<QString> items = splitItems(decode1252(std::string_view(bytes.constData(), bytes.size())));
  if (items.size() < 3) {
    r.error = err::InputPastEnd;
    return r;
  }
  double upper = 0;
  if (!toNumber(items[2], upper)) {
    r.error = err::TypeMismatch;
    return r;
  }
  // At least two entries, so that every depth below the height interpolates.
  if (upper < 1 || upper != std::floor(upper) || upper > 32767) {
    r.error = err::InvalidFileFormat;
    return r;
  }
  // Upper index 2 needs items 3, 4 and 5 for its three entries; items past 3 + N are ignored.
  const std::size_t N = std::size_t(upper);
  for (std::size_t k = 0; k <= N; ++k) {
    if (3 + k >= items.size()) {
      r.error = err::InputPastEnd;
      // Dropping the entries already read means a failed read never returns a partial table.
      r.table.clear();
      return r;
    }
    double v = 0;
    if (!toNumber(items[3 + k], v)) {
      r.error = err::TypeMismatch;
      r.table.clear();
      return r;
    }
    r.table.push_back(float(v));
  }
  return r;
}

// Index 0 and indexes past the list skip the read with a subscript error. The shared table is
// replaced in every case.
int LoadChannelTable(const ChannelDefs& defs, std::int16_t n, const QString& folder) {
  ChannelTableRead r;
  if (n < 1 || std::size_t(n) >= defs.defs.size())
    r.error = err::SubscriptOutOfRange;
  else
    r = ReadChannelTable(ChannelTablePath(folder, defs.defs[std::size_t(n)].Name));
  // With three zeros every depth interpolates to fraction 0, so the previous channel's table is
  // never used after a failure.
  ChannelTable() = r.error ? std::vector<float>{0, 0, 0} : std::move(r.table);
  return r.error;
}

int LoadChannelTable(std::int16_t n) { return LoadChannelTable(CurrentChannelDefs(), n, QDir::currentPath()); }

QString ChannelLoadErrorText(int error, const QString& channelName) {
  return QStringLiteral("Error #") + QString::number(error) + QStringLiteral(" (") + errorText(error) +
         QStringLiteral(") occurred while loading the data for the ") + channelName +
         QStringLiteral(" Channel. Flow values cannot be calculated");
}

}  // namespace zurozi
