// The logger's status reply and its extra-bytes reply. Input: the firmware
// (2 bytes), the site's units (4 bytes), the sensor type (a byte), then the
// reply. The readings of a parsed reply are scaled into the site's units.
#include "core/sensorregistry.h"
#include "download/decoders/zurozirecord.h"
#include "fuzzsupport.h"
#include "logger/loggerstatus.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zurozi;
  fuzz::InitFuzzProcess();
  fuzz::ParamReader in(data, size);
  const int firmware = int(in.Bytes(2));
  SensorSite site;
  site.LevelUnit = in.Byte();
  site.VolumeUnit = in.Byte();
  site.TimeUnit = in.Byte();
  site.TemperatureUnit = in.Byte();
  const int sensorType = in.Byte();
  const std::span<const std::uint8_t> reply(in.Rest(), in.RestSize());
  if (IsExtraBytesFrame(reply))
    (void)LoggerSampleCount(QByteArray(reinterpret_cast<const char*>(reply.data()), qsizetype(reply.size())));
  if (!IsLoggerStatusFrame(reply)) return 0;
  LoggerStatusValues values;
  const std::optional<ParsedLoggerStatus> parsed = ParseLoggerStatus(reply, firmware, values);
  FUZZ_CHECK(parsed || reply.size() < std::size_t(LoggerStatusReplyLength), "a full reply was not parsed");
  if (!parsed) return 0;
  (void)LoggerEventMessage(parsed->result);
  double level = values.level, velocity = values.velocity, temperature = values.temperature;
  ScaleLoggerReadings(site, level, velocity, temperature, sensorType, firmware);
  return 0;
}
