/*
 * Turns an instrument's report text into bytes and site status. DecodeReportHex converts the hex
 * characters in place and checks the checksum. ApplyReportToSite reads the status bytes of the
 * result into a CellSite. The rest compute a reading's time from bytes 6-7 and the receipt time,
 * its value from the scale, and the next reading's time.
 */
#include "radio/smsreport.h"

#include "core/datarout.h"
#include "core/daynumber.h"
#include "core/errors.h"

#include <QDate>

#include <cmath>
#include <limits>

namespace zurozi {

namespace {

constexpr int HexHigh(int c) { return c >= 'A' ? c - 0x37 : c - 0x30; }

// The low value of a hex pair: no upper limit above "A"; below "0" the
// pair's high value stands for it.
constexpr int HexLow(int c, int high) {
  // Example: a lowercase "a" gives 42, so the pair "Fa" sums to 282, records an overflow and
  // leaves the byte at 240.
  if (c >= 'A') return c - 0x37;
  if (c >= '0') return c - 0x30;
  return high;
}

void AddSaturated(std::int16_t& counter, int amount) {
  const int sum = counter + amount;
  counter = std::int16_t(std::min(sum, int(std::numeric_limits<std::int16_t>::max())));
}

}  // namespace

DecodedReportHex DecodeReportHex(const QString& text) {
  DecodedReportHex out;
  const QByteArray chars = text.toLatin1();
  const int L = int(chars.size());
  if (L < 6) return out;
  std::vector<std::uint8_t> B(chars.begin(), chars.end());
  // A complete 134-character text gives N = 67: bytes 0-64 are the report and bytes 65-66 the
  // checksum.
  const int N = (L + 1) / 2;
  // r counts the non-hex pairs so far, each taking two bytes; writes never pass the character
  // being read, so B is both input and output.
  int r = 0;
  for (int n = 0; n < N; ++n) {
    const int c1 = B[std::size_t(2 * n)];
    // A lone last character pairs with 0, which HexLow turns into the high value: a final "7"
    // gives 0x77.
    int c2 = 0;
    if (2 * n + 1 < L) {
      c2 = B[std::size_t(2 * n + 1)];
    } else {
      out.Errors.push_back(err::SubscriptOutOfRange);  // a lone last character
    }
    const std::size_t at = std::size_t(n + r);
    if (c1 >= '0' && c1 <= 'F') {
      const int high = HexHigh(c1);
      if (high * 16 > 0xFF) out.Errors.push_back(err::Overflow);  // the byte keeps its code
      else B[at] = std::uint8_t(high * 16);
      const int sum = B[at] + HexLow(c2, high);
      if (sum > 0xFF) out.Errors.push_back(err::Overflow);
      else B[at] = std::uint8_t(sum);
      if (2 * n + 1 >= L) out.Errors.push_back(err::SubscriptOutOfRange);
    } else {
      B[at] = std::uint8_t(c1);
      if (at + 1 < B.size()) B[at + 1] = std::uint8_t(c2);
      ++r;
    }
  }
  out.Report.assign(B.begin(), B.begin() + (N - 2));
  const long checksum = long(B[std::size_t(N - 2)]) + 256L * B[std::size_t(N - 1)];
  long sum = 0;
  for (int i = 1; i <= N - 3; ++i) sum += B[std::size_t(i)];
  out.ChecksumOk = sum == checksum;
  return out;
}

// Example: 2 gives 7, 4 gives 15, 6 gives 10.
std::int16_t ReportIntervalCode(std::uint8_t bits) {
  bits &= 7;
  if (bits < 4) return std::int16_t(bits + 5);
  if (bits == 4) return 15;
  return std::int16_t(bits + 4);
}

bool ApplyReportToSite(CellSite& site, std::span<const std::uint8_t> report, double receiptDay) {
  const auto has = [&](std::size_t n) { return report.size() >= n; };
  if (!has(1)) return false;
  const std::uint8_t link = report[0];
  site.RemoteBars = std::int16_t(link & 3);
  // Bits 2-3 hold half the count, so this is 0, 2, 4 or 6.
  site.SendErrorsLast = std::int16_t(2 * ((link >> 2) & 3));
  AddSaturated(site.SendErrors, site.SendErrorsLast);
  site.Roaming = (link & 0x40) != 0;
  site.Registered = (link & 0x80) != 0;
  // Bars become 1 to 4 when roaming or registered, else 0 whatever bits 0-1 say.
  site.RemoteBars = (site.Roaming || site.Registered) ? std::int16_t(site.RemoteBars + 1) : std::int16_t(0);

  if (!has(2)) return false;
  site.TypeByte = report[1];
  if (!has(3)) return false;
  site.VersionByte = report[2];
  if (!has(4)) return false;
  site.SignalStrength = std::int16_t(report[3] & 0x0F);
  site.EchoConfidence = std::int16_t(report[3] >> 4);

  if (!has(5)) return false;
  const std::uint8_t logging = report[4];
  site.IntervalCode = ReportIntervalCode(logging);
  site.BatteryLevel = std::int16_t((logging >> 3) & 3);
  // Log memory used: bits 4-6 over 2, halves to the even value (0..4).
  site.LogUsed = std::int16_t(std::nearbyint((logging & 0x70) / 32.0));

  if (!has(6)) return false;
  site.MeasureCode = std::int16_t(report[5] & 7);
  site.UnitCode = std::int16_t(report[5] >> 3);

  if (!has(ReportStatusBytes)) return false;
  site.Minimum = DecodeFloat24(report[8], report[9], report[10]);
  site.Maximum = DecodeFloat24(report[11], report[12], report[13]);

  // Reached only with all status bytes, so a short report leaves Updates and LastReport unchanged.
  site.NewData = true;
  site.HasData = true;
  AddSaturated(site.Updates, 1);
  site.LastReport = receiptDay;
  return true;
}

double FirstReadingDay(std::uint16_t minuteOfMonth, double receiptDay) {
  const QDateTime received = fromDayNumber(receiptDay);
  const QDate d = received.date();
  const QTime tod = received.time();
  // Example: received on day 5, a count of 14490 (day 10, 01:30) lies later, so the previous
  // month's day 10 at 01:30 results.
  const int m = (d.day() * 24 + tod.hour()) * 60 + tod.minute();
  const int month = m < minuteOfMonth ? d.month() - 1 : d.month();
  const double days = minuteOfMonth / 1440.0;
  const double whole = std::floor(days);
  // A date serial: month 0 is December before, day 0 the last day of the month before.
  const QDate first = QDate(d.year(), 1, 1).addMonths(month - 1).addDays(qint64(whole) - 1);
  return toDayNumber(first) + (days - whole);
}

float ReadingValue(float minimum, float maximum, std::uint16_t word) {
  // With a scale of 0 to 100, word 32768 gives about 50.0008.
  const double span = double(maximum) - double(minimum);
  return float(double(minimum) + span * word / 65535.0);
}

double AdvanceInterval(double day, std::int32_t seconds) {
  // Example: 10 s splits into 3, 3 and 4; 11 s into 3, 4 and 4.
  const double third = seconds / 3.0;
  const double a = std::floor(third), b = std::floor(third + 0.3334), c = std::floor(third + 0.6667);
  return day + a / 86400.0 + b / 86400.0 + c / 86400.0;
}

}  // namespace zurozi
