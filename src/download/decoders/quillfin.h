#pragma once
// Decoder of the Quillfin level/velocity logger's memory image (logging mode
// 127): one log of three panes, level (or range), velocity and temperature,
// with the logger's gaps and its low-battery mark as event boxes that carry
// their event codes. A logger whose clock ran fast or slow against the
// computer's (its own sample count disagrees with the intervals elapsed) is
// corrected by dropping or repeating every n-th sample.
#include "download/decoders/zurozirecord_decoder.h"

namespace zurozi {

// A decoder of the image for the logger's site (nowDay: see LoggerLogDecoder).
std::unique_ptr<LoggerLogDecoder> NewQuillfinDecoder(const MemoryImage& image, const SensorSite& site, double nowDay);
LoggerDecodeResult DecodeQuillfinLog(const MemoryImage& image, const SensorSite& site, double nowDay);

// "Torvik " & site name & " Log " & slot.
QString QuillfinLogTitle(const QString& siteName, std::int16_t slot);
// "Quillfin Log " & slot.
QString QuillfinLogCaption(std::int16_t slot);

}  // namespace zurozi
