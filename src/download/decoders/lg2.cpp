#include "download/decoders/lg2.h"

#include "core/datarout.h"
#include "download/decoders/do3format.h"
#include "download/decoders/instrumentlog_work.h"

#include <algorithm>
#include <utility>

namespace zurozi {
namespace lg2 {

SessionHeader ReadHeader(const BoundedReader& in, std::int64_t a) {
  in.Byte(a + HeaderSize - 1);  // the whole header lies in the input
  SessionHeader h;
  h.Type = in.Byte(a + Header.Type);
  h.Site = in.Byte(a + Header.Site);
  h.Firmware = in.Byte(a + Header.Firmware);
  h.Variant = in.Byte(a + Header.Variant);
  h.IntervalCode = in.Byte(a + Header.Interval);
  h.ChannelCount = in.Byte(a + Header.ChannelCount);
  const HeaderLayout& L = h.Layout();
  for (int k = 0; k < L.Channels; ++k) {
    h.Kinds[std::size_t(k)] = in.Byte(a + L.Kinds + k);
    h.Units[std::size_t(k)] = in.Byte(a + L.Units + k);
  }
  h.Oem = in.Byte(a + L.Oem);
  return h;
}

QString ModelOf(const SessionHeader& h) { return ModelNameFromType(h.Type, h.Firmware, int(h.Oem)).name; }

namespace {
// A DO3 header for channels first.. of h (at most four).
do3::SessionHeader Do3Part(const SessionHeader& h, int first) {
  do3::SessionHeader d;
  d.Type = h.Type;
  d.Site = h.Site;
  d.Firmware = h.Firmware;
  d.Variant = h.Variant;
  d.ChannelCount = std::uint8_t(std::clamp(int(h.ChannelCount) - first, 0, do3::MaxChannels));
  for (int k = 0; k < d.ChannelCount; ++k) {
    d.Kinds[std::size_t(k)] = h.Kinds[std::size_t(first + k)];
    d.Units[std::size_t(k)] = h.Units[std::size_t(first + k)];
  }
  return d;
}
}  // namespace

DataLog BuildLog(const SessionHeader& h, const QString& model) {
  const int panes = std::min<int>(h.ChannelCount, MaxChannels);
  DataLog log = do3::BuildLog(Do3Part(h, 0), model);
  if (panes > do3::MaxChannels) {
    // Panes past the fourth carry the kind's name alone, whatever the model.
    DataLog rest = do3::BuildLog(Do3Part(h, do3::MaxChannels), QString());
    log.SetPaneCount(std::int16_t(panes));
    for (int p = do3::MaxChannels + 1; p <= panes; ++p)
      log.Panes[std::int16_t(p)] = std::move(rest.Panes[std::int16_t(p - do3::MaxChannels)]);
  }
  for (int p = 1; p <= panes; ++p) log.Panes[std::int16_t(p)].Channels[1].Series[1].IntervalCode = h.IntervalCode;
  return log;
}

}  // namespace lg2

namespace {

// A1h time records (AAh a stamp, 0Ah/A0h power went off), A2h four-byte
// samples, AAh AAh the end of a session.
constexpr logfile::RecordFormat Lg2Format{0xA1, 0xA2, 0xAA, {0x0A, 0xA0}, 4, true, true, 0xAA};

class Lg2LogDecoder final : public logfile::RecordFileDecoder {
 public:
  Lg2LogDecoder(std::span<const std::uint8_t> file, const LogFileClock& clock)
      : RecordFileDecoder(file, Lg2Format, clock) {}

  LogFileStep Step() override {
    LogFileStep out;
    if (finished_) {
      out.Finished = true;
    } else if (closeNow_) {
      records_.End(out, true);
      Finish(out);
    } else if (!records_.Active()) {
      Header(out);
    } else {
      DecodeRecords(out, false);  // after a session end the next step reads the next header
    }
    return out;
  }

 private:
  void Header(LogFileStep& out) {
    const auto marker = in_.TryByte(pos_);
    if (!marker) return Finish(out);  // the normal end after a session end
    if (*marker != lg2::Marker) {
      out.NotLogFileNotice = true;
      return Finish(out);
    }
    if (!in_.Holds(pos_, lg2::HeaderSize)) {  // the file ends inside the header
      out.NoDataNotice = true;
      return Finish(out);
    }
    const lg2::SessionHeader h = lg2::ReadHeader(in_, pos_);
    if (h.ChannelCount < 1 || h.ChannelCount > h.Layout().Channels) {
      out.NotLogFileNotice = true;
      return Finish(out);
    }
    logfile::LogSetup setup;
    setup.Model = lg2::ModelOf(h);
    setup.Log = lg2::BuildLog(h, setup.Model);
    logfile::AddVelocityLetters(setup.Log);
    setup.Channels = h.ChannelCount;
    setup.IntervalSeconds = IntervalCodeToSeconds(h.IntervalCode);
    records_.Begin(std::move(setup));
    pos_ += lg2::HeaderSize;
  }
};

}  // namespace

std::unique_ptr<LogFileDecoder> NewLg2LogDecoder(std::span<const std::uint8_t> file, const LogFileClock& clock) {
  return std::make_unique<Lg2LogDecoder>(file, clock);
}

QString Lg2NotLogFileMessage() {
  return QStringLiteral(
      "This file is not a proper instrument log file or the data may be corrupted. Data cannot be further "
      "decompiled");
}

}  // namespace zurozi
