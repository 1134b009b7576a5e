/*
 * Decodes the identification reply of an instrument. IsIdentifyFrame checks only the two head and
 * two tail bytes. DecodeIdentifyReply then picks one of two layouts by byte 2, and the type-byte
 * layout gets its model from ModelFromTypeByte. SkinName turns the resulting model number into a
 * family name through the range table.
 */
#include "link/identify.h"

#include <array>

namespace zurozi {
namespace {

struct SkinRange {
  std::int16_t first;
  std::int16_t last;
  const char* name;
};

// Family names by model number; 80 to 89 are named apart (brand word).
constexpr std::array<SkinRange, 16> kSkins = {{
    {0, 9, "WKN"},
    {10, 10, "ZEQ"},
    {11, 11, "KTB"},
    {12, 19, "ZEQ"},
    {20, 29, "WNB"},
    {30, 39, "QWR"},
    {40, 40, "RUXK"},
    {41, 41, "LQXB"},
    {42, 49, "RUXK"},
    {50, 59, "QORX"},
    {60, 60, "Quillfin"},
    {61, 61, "Doppler KVX"},
    {62, 69, "New KVX Product"},
    {70, 79, "WUKX"},
    {90, 99, "BroadFin"},
    {100, 109, "NXH"},
}};

constexpr std::uint8_t kFrameHead0 = 0xAA, kFrameHead1 = 0x55;
constexpr std::uint8_t kTypeFormMark = 0x80;

}  // namespace

QByteArray IdentifyCommand() { return QByteArray("\x24\x21\x53\x53\x0D", 5); }

bool IsIdentifyFrame(std::span<const std::uint8_t> r) {
  // At exactly four bytes, AA 55 55 AA passes, since head and tail share no byte.
  if (r.size() < 4) return false;
  return r[0] == kFrameHead0 && r[1] == kFrameHead1 && r[r.size() - 2] == kFrameHead1 &&
         r[r.size() - 1] == kFrameHead0;
}

std::int16_t ModelFromTypeByte(std::uint8_t type, std::int16_t current) {
  const bool fixed = (type & 0x06) != 0;
  switch (type & 0xE0) {
    // Family 00h gives 10 or 40, plus 1 for bit 3. Type 0Ah (fixed, variant) gives 11, and 08h
    // gives 41.
    case 0x00: return std::int16_t((fixed ? 10 : 40) + ((type & 0x08) ? 1 : 0));
    case 0x20: return fixed ? 70 : 80;
    case 0x40: return 30;
    case 0x60: return 100;
    case 0x80: return fixed ? 50 : 90;
    case 0xA0: return 0;
    default: return current;  // C0h, E0h
  }
}

bool DecodeIdentifyReply(std::span<const std::uint8_t> r, InstrumentIdentity& id) {
  // The threshold check guarantees bytes 0 to 8, the highest index either layout reads.
  if (r.size() < std::size_t(IdentifyReplyThreshold) || !IsIdentifyFrame(r)) return false;
  if (r[2] < kTypeFormMark) {
    // Big-endian pairs: r[2..3] = 00 3E gives model 62, and r[4..5] = 00 6F (111) gives firmware
    // 1.11.
    id.Model = std::int16_t((r[2] << 8) | r[3]);
    id.FirmwareVersion = float(((r[4] << 8) | r[5]) / 100.0);
    id.Option = r[6];
    id.Tag = (r[7] << 8) | r[8];
  } else {
    id.Model = ModelFromTypeByte(r[3], id.Model);
    // Option is left as it was, and Model too for families C0h and E0h.
    id.FirmwareVersion = float(r[4]);
    id.Tag = r[6];
  }
  return true;
}

QString SkinName(std::int16_t skinNum, const QString& brandWord) {
  // Checked before the table, which has no range for 80 to 89. The brand comparison includes the
  // trailing blank.
  if (skinNum >= 80 && skinNum <= 89)
    return brandWord == QLatin1String("Vastrel ") ? QStringLiteral("K-7922") : QStringLiteral("HZQB");
  for (const SkinRange& s : kSkins)
    if (skinNum >= s.first && skinNum <= s.last) return QString::fromLatin1(s.name);
  // Reached by negatives, by 110 and up, and by any number outside every table range.
  return QStringLiteral("New Product");
}

}  // namespace zurozi
