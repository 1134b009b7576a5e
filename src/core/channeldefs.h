#pragma once
// The user's custom hydraulic channels, kept in "Channels.cfg" (program
// folder). The program never edits them: they are read at start-up and
// written back unchanged at exit. Only their names are used (a channel's area
// table lies in Name & ".chnl"); a sensor site refers to custom channel n by
// the channel type 100 + n.
#include <QString>
#include <cstdint>
#include <vector>

namespace zurozi {

struct ChannelDef {
  std::int16_t DefCode = 0;
  float DefParam1 = 0;
  float DefParam2 = 0;
  QString Name;
  QString DefInfo;
  friend bool operator==(const ChannelDef&, const ChannelDef&) = default;
};

struct ChannelDefs {
  QString ChannelsHeader;          // the file's first line, written back unchanged
  // Entries 1 to the upper bound are the definitions in file order; entry 0
  // holds none and is not stored.
  std::vector<ChannelDef> defs;
  friend bool operator==(const ChannelDefs&, const ChannelDefs&) = default;
};

// The program's channel definitions (one per process).
ChannelDefs& CurrentChannelDefs();

// What a missing or damaged file gives: entry 0 alone and the log folder as header.
ChannelDefs DefaultChannelDefs(const QString& logFolder);

struct ChannelsLoadResult {
  bool defaultsTaken = false;
  int error = 0;
  int line = 0;
};

// Reads the file; any fault (missing, ends early, negative count, a value
// that does not convert) gives DefaultChannelDefs(logFolder).
ChannelsLoadResult LoadChannels(const QString& path, ChannelDefs& defs, const QString& logFolder);
ChannelsLoadResult LoadChannels(const QString& path);  // CurrentChannelDefs(), CurrentSettings().LogFolder

// Writes the header, the upper bound and entries 1 up; 0 or the error number.
int SaveChannels(const QString& path, const ChannelDefs& defs);
int SaveChannels(const QString& path);

}  // namespace zurozi
