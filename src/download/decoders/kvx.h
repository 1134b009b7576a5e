#pragma once
// Decoder of the KVX logger's memory image (logging mode 113): one log of a
// single velocity pane, two samples to a record, with the logger's gaps and
// its low-battery mark as event boxes. When the log is complete every box is
// stretched over the log's axis range and its top carries its event code.
#include "download/decoders/zurozirecord_decoder.h"

namespace zurozi {

std::unique_ptr<LoggerLogDecoder> NewKvxDecoder(const MemoryImage& image, const SensorSite& site, double nowDay);
LoggerDecodeResult DecodeKvxLog(const MemoryImage& image, const SensorSite& site, double nowDay);

// Site name & "Torvik " & "dKVX Log " & " " & slot.
QString KvxLogTitle(const QString& siteName, std::int16_t slot);
// "dKVX Log " & slot.
QString KvxLogCaption(std::int16_t slot);

}  // namespace zurozi
