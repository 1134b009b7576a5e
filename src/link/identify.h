#pragma once
// The identification exchange every instrument of the maker answers: the
// request, the framing test of the reply and its two forms, and the family
// names of the model numbers.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <span>

namespace zurozi {

// What an instrument tells about itself.
struct InstrumentIdentity {
  std::int16_t Model = 0;        // family (skin) number; 60 to 69 are loggers
  float FirmwareVersion = 0.0f;  // 1.11 for a model-number reply of 111
  std::int16_t Option = 0;       // option byte (model-number form only)
  std::int32_t Tag = 0;          // tag (serial number)
  friend bool operator==(const InstrumentIdentity&, const InstrumentIdentity&) = default;
};

// $ ! S S CR
QByteArray IdentifyCommand();

// Replies count once this many bytes are in; the fields of both forms lie
// within them.
inline constexpr int IdentifyReplyThreshold = 9;
inline constexpr int IdentifySendThreshold = 5;
inline constexpr int IdentifyTries = 10;
// The longer form is 11 bytes; a run of more bytes than this is no reply.
inline constexpr int LongestIdentifyReply = 32;

// AA 55 ... 55 AA; nothing else of the frame is tested.
bool IsIdentifyFrame(std::span<const std::uint8_t> reply);

// Decodes an accepted reply into identity. Byte 2 below 80h: model-number
// form (model, firmware x 100, option, tag; big-endian). Byte 2 at 80h or
// above: type-byte form (type byte, whole firmware, tag byte; Option kept, and
// Model kept for the families C0h and E0h). False, with identity untouched,
// when the reply is not a frame of at least IdentifyReplyThreshold bytes.
bool DecodeIdentifyReply(std::span<const std::uint8_t> reply, InstrumentIdentity& identity);

// The model number of an instrument type byte (bits 5-7 the family, bits 1-2
// fixed or portable, bit 3 a variant of family 00h); `current` for C0h, E0h.
std::int16_t ModelFromTypeByte(std::uint8_t type, std::int16_t current);

// The family name of a model number; "New Product" for any other number.
// The 80s are "K-7922" only in the edition whose brand word is "Vastrel ".
QString SkinName(std::int16_t skinNum, const QString& brandWord);

inline bool IsLoggerModel(std::int16_t model) { return model >= 60 && model <= 69; }

}  // namespace zurozi
