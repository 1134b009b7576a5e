/*
 * Implements the stateless routines declared in the header, with no state shared between calls and
 * no required call order. The two float decoders both pass their sign, exponent field and fraction
 * to storedSingle. The model lookup scans one of two ordered rule tables through matches and stops
 * at the first hit, or indexes a name list by tens for the oldest header versions. The interval
 * code comes from a linear scan of ascending bounds.
 */
#include "core/datarout.h"

#include <cmath>
#include <limits>
#include <numeric>

namespace zurozi {

int StripNulBytes(const QString& text, QByteArray& bytes) {
  QByteArray copied;
  // Each UTF-16 unit yields at most two bytes, so this reserve is enough for the whole copy.
  copied.reserve(text.size() * 2);
  for (const QChar ch : text) {
    const char16_t code = ch.unicode();
    const auto low = static_cast<char>(code & 0xFF);
    const auto high = static_cast<char>(code >> 8);
    // The low byte goes before the high one, so 'A' (0x0041) yields the single byte 0x41.
    if (low != 0) copied.append(low);
    if (high != 0) copied.append(high);
  }
  if (copied.isEmpty()) return 0;
  bytes = copied;
  return static_cast<int>(copied.size());
}

std::optional<std::int32_t> ByteSum16(std::span<const std::uint8_t> bytes, std::int32_t start,
                                      std::int32_t count) {
  if (count < 0) return 0;
  // Widening to 64 bits keeps start + count from wrapping: start 2147483647 and count 1 give last
  // 2147483648, which the bound check then rejects.
  const std::int64_t first = start;
  const std::int64_t last = first + count;
  // The last index must itself exist because the sum is inclusive: with 10 bytes, start 2 and
  // count 7 reach index 9 and pass, while count 8 reaches index 10 and fails.
  if (first < 0 || last >= static_cast<std::int64_t>(bytes.size())) return std::nullopt;
  const auto summed = bytes.subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(count) + 1);
  const std::uint32_t sum = std::accumulate(summed.begin(), summed.end(), std::uint32_t{0});
  // Only the low 16 bits are kept, so a sum of 0x1FFFE gives 0xFFFE.
  return static_cast<std::int32_t>(sum & 0xFFFF);
}

namespace {

// sign x (1 + fraction) x 2^(field - 127), worked out in double precision and
// taken to single precision; values beyond the single range become infinities.
float storedSingle(bool negative, int exponentField, double fraction) {
  // ldexp scales by an exact power of two, so a field of 0 simply gives (1 + fraction) x 2^-127
  // with no subnormal case.
  const double magnitude = std::ldexp(1.0 + fraction, exponentField - 127);
  // The test happens in double before narrowing: a field of 255 gives at least 2^128, which
  // exceeds the float maximum and becomes an infinity.
  if (magnitude > static_cast<double>(std::numeric_limits<float>::max())) {
    const float inf = std::numeric_limits<float>::infinity();
    return negative ? -inf : inf;
  }
  const auto value = static_cast<float>(magnitude);
  return negative ? -value : value;
}

}  // namespace

float DecodeFloat24(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2) {
  if (b0 == 0 && b1 == 0 && b2 == 0) return 0.0f;
  // The exponent field is b2's low seven bits followed by b1's top bit: b2 0x3F and b1 0x80 give
  // 63 x 2 + 1 = 127, an exponent of 0.
  const int field = (b2 & 0x7F) * 2 + ((b1 & 0x80) ? 1 : 0);
  // The fraction has 15 bits over 2^15: b1 0x40 and b0 0 give 0.5, so with field 127 the value is
  // 1.5.
  const double fraction = ((b1 & 0x7F) * 256 + b0) / 32768.0;
  return storedSingle((b2 & 0x80) != 0, field, fraction);
}

float DecodeFloat32(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
  if (b0 == 0 && b1 == 0 && b2 == 0 && b3 == 0) return 0.0f;
  const int field = (b3 & 0x7F) * 2 + ((b2 & 0x80) ? 1 : 0);
  // The fraction has 23 bits over 2^23, as in an IEEE single.
  const double fraction = (((b2 & 0x7F) * 256 + b1) * 256 + b0) / 8388608.0;
  return storedSingle((b3 & 0x80) != 0, field, fraction);
}

namespace {

enum class Mount : std::uint8_t { Any, Fixed, Portable };

struct OemName {
  int oem = -1;
  const char* name = nullptr;
};

// One row of a model table: the family (type And E0h), variant bits that must
// match (type And bitMask equal to bitValue), the mounting (type And 6 non-zero
// is fixed), the name, the portable flag and OEM renamings.
struct ModelRule {
  std::uint8_t family;
  std::uint8_t bitMask;
  std::uint8_t bitValue;
  Mount mount;
  const char* name;
  bool portable;
  std::array<OemName, 3> oem{};
};

constexpr std::uint8_t Bit0 = 0x01;
constexpr std::uint8_t Bit3 = 0x08;
constexpr std::uint8_t Bit4 = 0x10;

// Header version 27 and above; the first matching row names the model.
constexpr ModelRule CurrentModels[] = {
    {0x00, Bit3, Bit3, Mount::Fixed, "KTB", false},
    {0x00, Bit3, 0, Mount::Fixed, "ZEQ", false, {{{77, "QK-R8311"}}}},
    {0x00, Bit3, Bit3, Mount::Portable, "LQXB", true, {{{77, "H219"}}}},
    {0x00, Bit3, 0, Mount::Portable, "RUXK", true, {{{77, "H219"}}}},
    {0x20, 0, 0, Mount::Fixed, "WUKX", false, {{{79, "K-7811"}, {73, "QRZ-K738"}}}},
    {0x20, 0, 0, Mount::Portable, "HZQB", true,
     {{{79, "HW-7922"}, {76, "RXZB"}, {73, "QRZ-W849"}}}},
    {0x40, Bit4, Bit4, Mount::Any, "NXH", false},
    {0x40, Bit4, 0, Mount::Any, "QWR/WNB", false, {{{77, "QK-WN2777"}}}},
    {0x60, Bit4, Bit4, Mount::Any, "ZRKQ", false, {{{73, "QRZ-K738"}}}},
    {0x60, Bit4, 0, Mount::Any, "", false},
    {0x80, Bit4, Bit4, Mount::Any, "JRXK", false},
    {0x80, Bit4, 0, Mount::Fixed, "QORX", false},
    {0x80, Bit4 | Bit0, Bit0, Mount::Portable, "Broadfin", false},
    {0x80, Bit4 | Bit0, 0, Mount::Portable, "QORX", false},
    {0xA0, 0, 0, Mount::Any, "WKN", false},
    {0xC0, 0, 0, Mount::Any, "Undefined", false},
    {0xE0, 0, 0, Mount::Any, "Undefined", false},
};

// Header versions 8 to 26; OEM codes are not consulted.
constexpr ModelRule OlderModels[] = {
    {0x00, 0, 0, Mount::Fixed, "ZEQ", false},
    {0x00, Bit0, Bit0, Mount::Portable, "RUXK", true},
    {0x00, Bit0, 0, Mount::Portable, "ZEQ", false},
    {0x20, 0, 0, Mount::Fixed, "WUKX", false},
    {0x20, Bit0, Bit0, Mount::Portable, "HZQB", true},
    {0x20, Bit0, 0, Mount::Portable, "WUKX", false},
    {0x40, 0, 0, Mount::Any, "QWR/WNB", false},
    {0x60, 0, 0, Mount::Any, "NXH", false},
    {0x80, 0, 0, Mount::Fixed, "QORX", false},
    {0x80, Bit0, 0, Mount::Portable, "QORX", false},
    {0x80, Bit0, Bit0, Mount::Portable, "Broadfin", false},
    {0xA0, 0, 0, Mount::Any, "WKN", false},
    {0xC0, 0, 0, Mount::Any, "Undefined", false},
    {0xE0, 0, 0, Mount::Any, "Undefined", false},
};

// Header versions below 8: the byte is a model number, named by its tens.
constexpr const char* ModelsByTens[] = {"WKN", "ZEQ", "WNB", "QWR", "RUXK", "QORX", "Quillfin"};

bool matches(const ModelRule& rule, std::uint8_t type) {
  if ((type & 0xE0) != rule.family) return false;
  if ((type & rule.bitMask) != rule.bitValue) return false;
  // A non-zero value in bits 1-2 means fixed; Mount::Any rows accept both fixed and portable.
  const bool fixed = (type & 0x06) != 0;
  return rule.mount == Mount::Any || (rule.mount == Mount::Fixed) == fixed;
}

template <std::size_t N>
ModelName lookUp(const ModelRule (&rules)[N], std::uint8_t type, std::optional<int> oemCode) {
  for (const ModelRule& rule : rules) {
    if (!matches(rule, type)) continue;
    const char* name = rule.name;
    if (oemCode) {
      // Unused OEM slots keep a null name and are skipped; if two slots carried the same code, the
      // later one would win.
      for (const OemName& alt : rule.oem)
        if (alt.name && alt.oem == *oemCode) name = alt.name;
    }
    // The portable flag comes from the row, not from the mounting bits.
    return {QString::fromLatin1(name), rule.portable};
  }
  return {QStringLiteral("Undefined"), false};
}

}  // namespace

ModelName ModelNameFromType(std::uint8_t type, std::uint8_t headerVersion,
                            std::optional<int> oemCode) {
  if (headerVersion >= 27) return lookUp(CurrentModels, type, oemCode);
  if (headerVersion >= 8) return lookUp(OlderModels, type, std::nullopt);
  // For example, type 35 has tens 3 and gets the fourth name; 75 has tens 7, past the list, and
  // gets an empty name.
  const std::size_t tens = type / 10;
  if (tens < std::size(ModelsByTens)) return {QString::fromLatin1(ModelsByTens[tens]), false};
  return {QString(), false};
}

namespace {

struct IntervalBound {
  std::int32_t upTo;  // inclusive upper bound of the seconds
  std::int16_t code;
};

// Bounds halfway between neighbouring interval lengths, in ascending order.
constexpr IntervalBound IntervalBounds[] = {
    {1, 0},     {3, 1},      {7, 2},      {20, 3},     {45, 4},     {90, 5},
    {210, 6},   {450, 7},    {750, 8},    {1350, 15},  {2700, 9},   {9000, 10},
    {21600, 11}, {36000, 12}, {64800, 13},
};

}  // namespace

std::int16_t SecondsToIntervalCode(std::int32_t seconds) {
  // The first bound at or above the seconds wins: 100 passes 90 and stops at 210, giving code 6
  // (120 s), and 1000 gives code 15 (900 s).
  for (const IntervalBound& bound : IntervalBounds)
    if (seconds <= bound.upTo) return bound.code;
  // Anything above 64800 seconds is nearest to code 14's 86400.
  return 14;
}

}  // namespace zurozi
