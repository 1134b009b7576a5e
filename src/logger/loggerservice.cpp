/*
 * Builds the byte frames for the setup write, the sensor-ID change and the memory test, and reads
 * the "OK" reply and the bank results. The two service frames come from ServiceFrame: A5h, a
 * 7-byte head guard, a 4-byte body, a 3-byte tail guard and 5Ah, 16 bytes in all. The setup frame
 * is assembled field by field to 17 bytes.
 */
#include "logger/loggerservice.h"

namespace zurozi {
namespace {

constexpr char kStart = char(0xA5);
constexpr char kEnd = char(0x5A);

void Append(QByteArray& b, std::span<const std::uint8_t> field) {
  for (std::uint8_t v : field) b.append(char(v));
}

QByteArray ServiceFrame(std::span<const std::uint8_t> body) {
  QByteArray b;
  b.reserve(ServiceCommandLength);
  b.append(kStart);
  Append(b, ServiceGuardHead);
  Append(b, body);
  Append(b, ServiceGuardTail);
  b.append(kEnd);
  return b;
}

}  // namespace

QByteArray WriteSetupCommand(const QDateTime& now, bool wrap, std::uint8_t intervalCode, bool renewProfile) {
  const QDate d = now.date();
  const QTime t = now.time();
  QByteArray b;
  b.reserve(WriteSetupCommandLength);
  b.append(kStart);
  b.append("R1", 2);
  b.append(char(t.second()));
  b.append(char(t.minute()));
  b.append(char(t.hour()));
  b.append(char(d.day()));
  b.append(char(d.month()));
  // Only the low byte of year - 2000 is sent, so 2025 gives 25 and 1999 gives 255.
  b.append(char((d.year() - 2000) & 0xFF));
  b.append(char(wrap ? WrapOn : WrapOff));
  b.append(char(intervalCode));
  b.append(char(renewProfile ? RenewProfile : KeepProfile));
  Append(b, SetupGuard);
  b.append(kEnd);
  return b;
}

QByteArray ChangeSensorIdCommand(std::int32_t id) {
  // The ID is sent high byte first, so 4660 is sent as 12h 34h.
  const std::uint8_t body[4] = {0x00, std::uint8_t((id / 256) % 256), std::uint8_t(id % 256), 0x00};
  return ServiceFrame(body);
}

QByteArray EepromTestCommand() {
  const std::uint8_t body[4] = {0xFF, 0x00, 0x00, 0xFF};
  return ServiceFrame(body);
}

bool IsServiceAck(std::span<const std::uint8_t> r) { return r.size() >= 2 && r[0] == 'O' && r[1] == 'K'; }

std::vector<std::uint8_t> EepromBanks(std::span<const std::uint8_t> r) {
  if (!IsServiceAck(r) || r.size() < 3) return {};
  // The bank count in byte 2 is capped by the bytes actually present, so a short reply gives fewer
  // banks instead of reading past its end.
  const std::size_t n = std::min<std::size_t>(r[2], r.size() - 3);
  return {r.begin() + 3, r.begin() + 3 + std::ptrdiff_t(n)};
}

QString EepromReport(const std::vector<std::uint8_t>& banks) {
  QString s = QStringLiteral("EEP Test Results \n\n");
  for (std::size_t k = 0; k < banks.size(); ++k) {
    const QString bank = QStringLiteral("Bank ") + QString::number(k + 1);
    // FFh means the bank passed. Otherwise each cleared bit 0-7 is listed, so F6h gives "0, 3".
    if (banks[k] == 0xFF) {
      s += bank + QStringLiteral(" is Good");
    } else {
      s += bank + QStringLiteral(": EEPRom");
      bool first = true;
      for (int i = 0; i < 8; ++i) {
        if (banks[k] & (1 << i)) continue;
        s += (first ? QStringLiteral(" ") : QStringLiteral(", ")) + QString::number(i);
        first = false;
      }
      s += QStringLiteral(" is Bad");
    }
    s += QLatin1Char('\n');
  }
  return s + QStringLiteral("\n(Datalog may now be corrupted)");
}

std::optional<std::int32_t> ParseSensorId(const QString& text) {
  bool ok = false;
  const qlonglong v = text.trimmed().toLongLong(&ok);
  // The trimmed text must parse whole as an integer. Zero, negatives and values above 65535 give
  // empty.
  if (!ok || v < 1 || v > 65535) return std::nullopt;
  return std::int32_t(v);
}

}  // namespace zurozi
