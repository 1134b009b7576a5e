#pragma once
// Decoder of the DO3 family's memory image: one or more sessions one after
// the other from the start address, each a session header and its 4-byte
// records, each becoming one data log (the samples in pane 1; every pane gets
// the power-off boxes and the closing point).
//
// A pure function of the image; every read is bounds-checked and failures
// follow the decoders' error policy (errorpolicy.h).
#include "core/datalog.h"
#include "download/decoders/areavelocity.h"
#include "download/decoders/errorpolicy.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace zurozi {

struct Do3ImageInfo {
  std::int64_t StartAddress = 0;   // the first session's header
  std::int64_t EndAddress = 0;     // end of the logged memory
  DefaultSiteUnits Units;          // the default site's units, for older firmware
  // The image holds what the instrument sent only below this address: a
  // session ends before its first record that did not arrive, and decoding
  // ends at a session header that did not arrive whole.
  std::int64_t ArrivedEnd = INT64_MAX;
};

enum class Do3SessionEnd : std::uint8_t {
  Complete,          // decoded to its end record or the end of the memory
  CutShort,          // ended at its last record that arrived
  ClosedTooCorrupt,  // closed with what it held at the tenth failure
  ClosedPlain,       // closed at the twentieth failure, without the closing point
  NoSamples,         // held no sample: leaves nothing
  Dropped,           // dropped after more than thirty failures; decoding ends
};

struct Do3Session {
  std::optional<DataLog> Log;      // LogTitle and FilePath are the slot's (PlaceDecodedLog)
  QString Model;                   // the caption is Model & " Data Log " & slot
  Do3SessionEnd End = Do3SessionEnd::Complete;
  std::vector<DecoderIssue> Issues;
  std::int64_t RecordAddress = 0;  // where decoding stands after the session
  // The last session of the memory held no sample: "Data Not Ready".
  bool NoDataNotice = false;
};

class Do3ImageDecoder {
 public:
  Do3ImageDecoder(std::span<const std::uint8_t> image, const Do3ImageInfo& info);
  ~Do3ImageDecoder();
  Do3ImageDecoder(const Do3ImageDecoder&) = delete;
  Do3ImageDecoder& operator=(const Do3ImageDecoder&) = delete;

  // The next session; empty when decoding has ended.
  std::optional<Do3Session> Next();
  // Decoding ended at a header without the session marker, or with more
  // channels than a data log has panes.
  bool BadMarker() const noexcept;
  int ErrorCount() const noexcept;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// "The retrieved data my be corrupted. Data cannot be decompiled"
QString Do3CorruptMessage();
// "No data has been logged yet in the current session. Please wait until at least three intervals have passed."
QString Do3NoDataMessage();

}  // namespace zurozi
