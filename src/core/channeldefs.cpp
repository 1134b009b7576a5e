/*
 * Reads and writes the channel-definition file through LineReader and LineWriter. The file holds a
 * header line, an upper bound, then five fields per definition; entry 0 stays empty and is never
 * written. A failed read replaces the definitions with defaults.
 */
#include "core/channeldefs.h"

#include "core/errors.h"
#include "core/linecodec.h"
#include "core/settings.h"

namespace zurozi {
namespace {

// Fields are read in file order; the first read error is returned and the remaining fields are not
// read.
int readDefinition(LineReader& r, ChannelDef& d) {
  if (int e = r.readInt16(d.DefCode)) return e;
  if (int e = r.readSingle(d.DefParam1)) return e;
  if (int e = r.readSingle(d.DefParam2)) return e;
  if (int e = r.readText(d.Name)) return e;
  return r.readText(d.DefInfo);
}

}  // namespace

ChannelDefs& CurrentChannelDefs() {
  static ChannelDefs defs = DefaultChannelDefs(QString());
  return defs;
}

ChannelDefs DefaultChannelDefs(const QString& logFolder) {
  ChannelDefs d;
  d.ChannelsHeader = logFolder;
  ChannelDef none;
  none.DefParam1 = 0.25f;
  none.DefParam2 = 7.5f;
  d.defs.push_back(none);
  return d;
}

ChannelsLoadResult LoadChannels(const QString& path, ChannelDefs& defs, const QString& logFolder) {
  ChannelsLoadResult result;
  LineReader r(path);
  ChannelDefs loaded;
  std::int32_t upper = 0;
  int e = r.openError();
  if (e == 0) e = r.readText(loaded.ChannelsHeader);
  if (e == 0) e = r.readInt32(upper);
  if (e == 0 && upper < 0) e = err::SubscriptOutOfRange;
  if (e == 0) loaded.defs.emplace_back();  // entry 0: no definition
  // Grown as read, so the file itself bounds the size whatever the count says.
  for (std::int64_t i = 1; e == 0 && i <= upper; ++i) {
    // i is 64-bit, so the loop still ends when upper is the largest 32-bit value.
    ChannelDef d;
    e = readDefinition(r, d);
    if (e == 0) loaded.defs.push_back(std::move(d));
  }
  // Any error drops the partly read list: defs get the defaults, and the result carries the error
  // and the reader's line number.
  if (e != 0) {
    defs = DefaultChannelDefs(logFolder);
    result = {true, e, r.lineNumber()};
    return result;
  }
  defs = std::move(loaded);
  return result;
}

ChannelsLoadResult LoadChannels(const QString& path) {
  return LoadChannels(path, CurrentChannelDefs(), CurrentSettings().LogFolder);
}

int SaveChannels(const QString& path, const ChannelDefs& defs) {
  LineWriter w(path);
  w.writeText(defs.ChannelsHeader);
  // Entry 0 is neither counted nor written, and an empty vector writes a count of 0.
  const std::size_t count = defs.defs.empty() ? 0 : defs.defs.size() - 1;
  w.writeInteger(std::int64_t(count));
  for (std::size_t i = 1; i <= count; ++i) {
    const ChannelDef& d = defs.defs[i];
    w.writeInteger(d.DefCode);
    w.writeSingle(d.DefParam1);
    w.writeSingle(d.DefParam2);
    w.writeText(d.Name);
    w.writeText(d.DefInfo);
  }
  return w.commit();
}

int SaveChannels(const QString& path) { return SaveChannels(path, CurrentChannelDefs()); }

}  // namespace zurozi
