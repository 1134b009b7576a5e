#pragma once
// Flow through the hydraulic structure of a sensor site: over a weir or
// through a flume from the head alone, or velocity times the wetted area of a
// pipe or channel shape. Lengths in feet, velocities in feet per second,
// flows in cubic feet per second; each result rounded to single precision once.
//
// Channel types: 0 square (width), 1 round (inside diameter), 2 trapezoid
// (bottom width, side slope), 3 egg (height); 10 V notch, 11 Parshall,
// 12 Palmer Bowlus, 13 Leopold Lagco, 17 trapezoidal flume (size index in
// element 0); 14 rectangular weir, 15 with end contractions (crest width),
// 16 Khafagi (throat width), 18 user power law (K, N); 100 + n user channel n
// (height; its area table in ChannelTable()). Any other type gives no flow.
#include "core/channeldefs.h"
#include "core/sensorregistry.h"

#include <QString>
#include <vector>

namespace zurozi {

float WeirFlumeFlow(const SensorSite& site, float head);
// `table`: the area table of a user channel (fractions of height squared at
// depths 0, 1/N, ..., 1 of the height).
float AreaVelocityFlow(const SensorSite& site, float level, float velocity, const std::vector<float>& table);
// With the table of the user channel loaded last.
float AreaVelocityFlow(const SensorSite& site, float level, float velocity);

// The area table of the user channel loaded last (empty until one is).
std::vector<float>& ChannelTable();

// Index (1 or more) of the first definition named exactly `name`; -1 when none.
std::int16_t FindChannelDef(const ChannelDefs& defs, const QString& name);
std::int16_t FindChannelDef(const QString& name);  // CurrentChannelDefs()

// The file of a user channel: its name & ".chnl" in `folder`. Empty when the
// name could reach outside the folder (a separator, "." or "..", nothing).
QString ChannelTablePath(const QString& folder, const QString& name);

struct ChannelTableRead {
  int error = 0;              // 0, or the run-time error number
  std::vector<float> table;   // entries 0..N
};

// Reads a ".chnl" file: two items ignored, the upper index N (1 or more),
// then the N + 1 entries; items end at a comma or a line end. What is no
// regular file is refused (54), and so is a file larger than any table (321).
ChannelTableRead ReadChannelTable(const QString& path);

// Loads definition n's table from `folder` (the process's current folder by
// default) into ChannelTable(): 0, or the error number, with the table then
// three zeros so that every flow through the channel computes as 0.
int LoadChannelTable(const ChannelDefs& defs, std::int16_t n, const QString& folder);
int LoadChannelTable(std::int16_t n);

inline constexpr const char* ChannelLoadErrorTitle = "Cannot Load Channel Data";
QString ChannelLoadErrorText(int error, const QString& channelName);

}  // namespace zurozi
