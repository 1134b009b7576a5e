// Writes the seed inputs of every fuzz target into <folder>/<target>/: the
// files of the test fixtures and the images of the simulator's builders, in
// the input layout each target reads (see the comment at its top).
//   fuzz-seeds <folder>
#include "core/datalog.h"
#include "core/datfile.h"
#include "core/daynumber.h"
#include "radio/cellsites.h"
#include "sim/avimagebuilder.h"
#include "sim/do3builder.h"
#include "sim/imagebuilder.h"
#include "sim/instrument.h"
#include "sim/loggersim.h"
#include "sim/memoryserver.h"
#include "sim/simdevice.h"
#include "sim/zurozirecordbuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <bit>
#include <cstdio>

using namespace zurozi;
using namespace zurozi::sim;

namespace {

// Root folder for every seed; main sets it before any Put runs, and each target's subfolder and
// file name are resolved against it.
QDir out;

// Creates the target's subfolder on demand and writes the bytes. A failed open or a short write
// ends the program with status 1, so a run never leaves an incomplete seed set behind unnoticed.
void Put(const char* target, const QString& name, const QByteArray& bytes) {
  out.mkpath(QString::fromLatin1(target));
  QFile f(out.filePath(QString::fromLatin1(target) + QLatin1Char('/') + name));
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
    std::exit(1);
  }
}

// Copies a byte vector into a QByteArray of the same length.
QByteArray Of(const std::vector<std::uint8_t>& v) {
  return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

// Copies every fixture under ZUROZI_FIXTURES/folder that matches the filters into the target's
// folder, in name order, keeping each file's name. A fixture that cannot be opened is skipped
// without a message, unlike a failed write in Put.
void PutFixtures(const char* target, const QString& folder, const QStringList& filters) {
  const QDir dir(QStringLiteral(ZUROZI_FIXTURES "/") + folder);
  for (const QString& name : dir.entryList(filters, QDir::Files, QDir::Name)) {
    QFile f(dir.filePath(name));
    if (f.open(QIODevice::ReadOnly)) Put(target, name, f.readAll());
  }
}

// The image from the session base (8192) up to its last byte that is not 0.
QByteArray SessionTail(std::vector<std::uint8_t> image) {
  while (image.size() > 8192 && image.back() == 0) image.pop_back();
  // Trailing zero bytes are dropped, but never below 8192 bytes. For example, an image of 8200
  // bytes that ends in three zeros gives a 5-byte tail, which matches the sessionlog input that
  // starts at address 8192.
  return Of(std::vector<std::uint8_t>(image.begin() + 8192, image.end()));
}

// Writes the low n bytes of v, most significant first, and drops any higher bits. For example,
// Be(300, 2) gives 01h 2Ch.
QByteArray Be(std::uint32_t v, int n) {
  QByteArray b;
  for (int i = n - 1; i >= 0; --i) b.append(char(v >> (8 * i)));
  return b;
}

// Builds a QDateTime from separate date and time fields.
QDateTime At(int y, int mo, int d, int h, int mi, int s) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s)); }

// Writes three session images. Variant 0 carries a report session, variant 1 declares records with
// interval code 12 instead of samples, and variant 2 adds time stamps. The number given to the
// builder (250 or 300) is also written as the input's firmware.
void SessionLogSeeds() {
  for (int variant = 0; variant < 3; ++variant) {
    SessionImageBuilder b(variant == 2 ? 250 : 300);
    DeclaredSession s;
    s.Start = At(2024, 3, 1, 8, 30, 0);
    s.Samples = {100, 200, 300, 65535, 400, 500};
    if (variant == 1) {
      s.IntervalCode = 12;
      s.Samples.clear();
      s.Records = {{100, 200, 50, 3601, 7201}, {110, 210, 60, 3603, 7203}};
    }
    if (variant == 2) s.Stamps = {{0, s.Start, {}, 0}, {3, At(2024, 3, 1, 9, 0, 0), {{At(2024, 3, 1, 8, 40, 0), At(2024, 3, 1, 8, 50, 0)}}, 0}};
    b.Add(s);
    if (variant == 0) {
      DeclaredSession r;
      r.Start = At(2024, 3, 2, 0, 0, 0);
      r.Samples = {7, 8, 9};
      b.SetReportSession(r);
    }
    // The sessionlog input's flag byte sets bit 0 (report mode) only for variant 0, the one with a
    // report session. The 2-byte firmware follows.
    const QByteArray params = QByteArray(1, char(variant == 0 ? 1 : 0)) + Be(variant == 2 ? 250 : 300, 2);
    Put("sessionlog", QStringLiteral("builder-%1").arg(variant), params + SessionTail(b.Build()));
  }
}

// One area-velocity image with two sessions: the first has records and a declared power-off, the
// second uses channel set 1 with plain words.
void AreaVelocitySeeds() {
  AvImageBuilder b;
  AvDeclaredSession s;
  s.Start = At(2024, 3, 1, 8, 30, 0);
  s.Records = {{1000, 500, 100}, {1100, 520, 101}, {1200, 540, 102}};
  s.PowerOffBefore[2] = {{At(2024, 3, 1, 8, 33, 0), At(2024, 3, 1, 8, 40, 0)}};
  b.Add(s);
  AvDeclaredSession w;
  w.Start = At(2024, 3, 2, 8, 30, 0);
  w.ChannelSet = 1;
  w.Words = {10, 20, 30};
  b.Add(w);
  // A zero flag byte and 300 as two bytes, followed by three more parameter bytes that the
  // areavelocity target reads before the image.
  const QByteArray params = QByteArray(1, 0) + Be(300, 2) + QByteArray("\x02\x00\x01", 3);
  Put("areavelocity", QStringLiteral("builder-0"), params + SessionTail(b.Build()));
}

// Each channel gets kind 1 and unit 0; with more than one channel, the last channel's kind becomes
// 5. The builder chain writes, in order: header, time, three data entries, power down, power up,
// one data entry, end.
std::vector<std::uint8_t> Do3Session(int channels, int firmware) {
  Do3DeclaredHeader h;
  h.ChannelCount = channels;
  h.Firmware = firmware;
  h.Kinds.assign(std::size_t(channels), 1);
  h.Units.assign(std::size_t(channels), 0);
  if (channels > 1) h.Kinds.back() = 5;
  Do3Builder b;
  b.Header(h).Time(24, 3, 1, 30600).Data({{1, 100}, {1, 101}, {1, 102}}).PowerDown(24, 3, 1, 30900)
      .PowerUp(24, 3, 1, 31500).Data({{2, 50}}).End();
  return b.Bytes();
}

// Three header variants, given as channel count and firmware. Only the third (n == 2) gets a
// second one-channel session appended, so the decoder meets two sessions back to back. Every file
// starts with the same four parameter bytes.
void Do3Seeds() {
  int n = 0;
  for (const auto& [channels, firmware] : {std::pair{1, 20}, std::pair{3, 30}, std::pair{4, 12}}) {
    std::vector<std::uint8_t> bytes = Do3Session(channels, firmware);
    if (n == 2) {
      const std::vector<std::uint8_t> second = Do3Session(1, 20);
      bytes.insert(bytes.end(), second.begin(), second.end());
    }
    Put("do3", QStringLiteral("builder-%1").arg(n++), QByteArray("\x02\x00\x01\x04", 4) + Of(bytes));
  }
}

// A 32-byte header: marker at byte 0, fixed values at bytes 2 and 3, variant at 4, interval byte
// at 5, channel count at 6, and the kinds from byte 7. Only the first four kinds are written here,
// so callers with more channels must patch bytes 11 and up themselves.
QByteArray DotLogHeader(std::vector<std::uint8_t> kinds, std::uint8_t intervalByte, std::uint8_t marker,
                        std::uint8_t variant) {
  QByteArray h(32, 0);
  h[0] = char(marker);
  h[3] = 9;
  h[4] = char(variant);
  h[5] = char(intervalByte);
  h[6] = char(kinds.size());
  for (std::size_t k = 0; k < kinds.size() && k < 4; ++k) h[7 + int(k)] = char(kinds[k]);
  h[2] = 7;
  return h;
}

// A tag byte followed by each float's IEEE bits, lowest byte first. With threeBytes the lowest
// byte is dropped. For example, 1.5f (3FC00000h) becomes 00h C0h 3Fh.
QByteArray Floats(std::uint8_t tag, std::vector<float> values, bool threeBytes) {
  QByteArray b(1, char(tag));
  for (float v : values) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
    for (int k = threeBytes ? 1 : 0; k <= 3; ++k) b.append(char(bits >> (8 * k)));
  }
  return b;
}

// Eight bytes: tag, kind, then year, month, day, hour, minute and second, one byte each. The year
// is written as given (24, not 2024).
QByteArray Stamp(std::uint8_t tag, std::uint8_t kind, int y, int mo, int d, int h, int mi, int s) {
  const char b[8] = {char(tag), char(kind), char(y), char(mo), char(d), char(h), char(mi), char(s)};
  return QByteArray(b, 8);
}

// The instrumentlog seeds use marker 11, stamp tag 22 and value tag 33 with three-byte floats. The
// lg2 seeds use marker A0h, stamp tag A1h and value tag A2h with four-byte floats.
void LogFileSeeds() {
  Put("instrumentlog", QStringLiteral("one-channel"),
      DotLogHeader({1}, 4, 11, 0) + Stamp(22, 0, 24, 5, 6, 7, 8, 9) + Floats(33, {1.5f}, true) +
          Floats(33, {2.5f}, true) + Stamp(22, 0, 24, 5, 6, 10, 7, 45) + Floats(33, {3.5f}, true));
  Put("instrumentlog", QStringLiteral("three-channels"),
      DotLogHeader({1, 5, 5}, 4, 11, 0) + Floats(33, {1, 2, 3}, true) + Floats(33, {4, 5, 6}, true));
  // Each of the two sessions is closed by two AAh bytes, and the second session has two channels
  // and a stamp.
  Put("lg2", QStringLiteral("two-sessions"),
      DotLogHeader({1}, 7, 0xA0, 59) + Floats(0xA2, {1}, false) + Floats(0xA2, {2}, false) + QByteArray("\xAA\xAA") +
          DotLogHeader({4, 1}, 5, 0xA0, 59) + Stamp(0xA1, 0xAA, 24, 5, 6, 7, 8, 9) + Floats(0xA2, {3, 4}, false) +
          QByteArray("\xAA\xAA"));
  QByteArray six = DotLogHeader({1, 1, 1, 1, 1, 5}, 7, 0xA0, 60);
  // DotLogHeader stops after four kinds, so the fifth and sixth kinds go into bytes 11 and 12
  // here.
  six[7 + 4] = 1;
  six[7 + 5] = 5;
  Put("lg2", QStringLiteral("six-channels"), six + Floats(0xA2, {1, 2, 3, 4, 5, 6}, false));
}

// The logger target's input (loggers.h) for an image; cut: one whose
// transfer came only through the first half of the memory.
QByteArray LoggerInput(const MemoryImage& im, bool cut = false) {
  QByteArray b;
  // Bit 0 is set when the image has a download time and bit 1 when the transfer is to be cut,
  // matching the flag byte LoggerInputOf reads.
  b.append(char((im.DownloadTime != 0 ? 1 : 0) | (cut ? 2 : 0)));
  // The firmware as two bytes, then the start, end and end-before-wrap addresses as three bytes
  // each. Any bits above those widths are dropped by Be.
  b += Be(std::uint32_t(im.InfoFirmware), 2) + Be(std::uint32_t(im.StartAddress), 3) +
       Be(std::uint32_t(im.EndAddress), 3) + Be(std::uint32_t(im.EndBeforeWrap), 3);
  // The site's units, in the order level 1, volume 0, time 1, temperature 0.
  b += QByteArray("\x01\x00\x01\x00", 4);
  // Cut to 16 bytes, the most LoggerInputOf reads, so the length byte and the bytes that follow
  // stay consistent.
  const QByteArray extra = im.ExtraBytes.left(16);
  b.append(char(extra.size()));
  b += extra;
  b += QByteArray(reinterpret_cast<const char*>(im.LogHeader.data()), 256);
  // Memory is written up to 8 bytes past the larger address, capped at the memory size, and then
  // trailing FFh bytes are dropped because LoggerInputOf refills the rest with FFh. For example,
  // end 100 and end-before-wrap 40 give 108; if bytes 60 to 107 are all FFh, 60 bytes are written.
  std::int64_t last = std::max<std::int64_t>(im.EndAddress, im.EndBeforeWrap) + 8;
  last = std::min<std::int64_t>(last, std::int64_t(im.LogMemory.size()));
  while (last > 0 && im.LogMemory[std::size_t(last - 1)] == 0xFF) --last;
  b += QByteArray(reinterpret_cast<const char*>(im.LogMemory.data()), qsizetype(last));
  return b;
}

// Three Quillfin images (plain, wrapped and wrapped-then-cut) and one KVX image, each from a
// declared log with a start, interval code, records and battery mark.
void LoggerSeeds() {
  DeclaredLoggerLog q;
  q.Start = At(2024, 3, 1, 8, 30, 0);
  q.IntervalCode = 6;
  q.Records = {QuillfinSample(1000, 100, 96), QuillfinSample(1010, 110, 97), LoggerMarker(5, 3),
               QuillfinSample(1020, 120, 98), QuillfinSample(1030, 130, 99)};
  q.BatteryMark = 8;
  q.DownloadTime = At(2024, 3, 1, 12, 0, 0);
  q.ExtraBytes = ExtraBytesWithCount(8);
  Put("quillfin", QStringLiteral("builder-0"), LoggerInput(BuildLoggerImage(q)));
  // A copy of the plain log in memory unit 1, marked as wrapped with wrap counter 253 and write
  // position 8, filled with 16384 identical samples.
  DeclaredLoggerLog qw = q;
  qw.MemoryUnits = 1;
  qw.Wrapped = true;
  qw.WrapCounter = 253;
  qw.WritePosition = 8;
  qw.Records.assign(16384, QuillfinSample(900, 50, 90));
  Put("quillfin", QStringLiteral("builder-wrapped"), LoggerInput(BuildLoggerImage(qw)));
  // A small wrapped memory (256 bytes, oldest record at 64) cut in its older
  // part: the newer part (0 to 60) is timed by its battery mark at 32.
  DeclaredLoggerLog qc = q;
  qc.MemoryUnits = 1;
  qc.Wrapped = true;
  qc.WritePosition = 0;
  qc.Records.assign(64, QuillfinSample(900, 50, 90));
  qc.BatteryMark = 32;
  MemoryImage cut = BuildLoggerImage(qc);
  // The addresses are set after the build. With cut set, LoggerInputOf then treats only the first
  // half of the memory given as arrived.
  cut.EndBeforeWrap = 64;
  cut.EndAddress = 255;
  Put("quillfin", QStringLiteral("builder-wrapped-cut"), LoggerInput(cut, true));

  DeclaredLoggerLog k;
  k.Mode = logmode::KvxLogger;
  k.Start = At(2024, 3, 1, 8, 30, 0);
  k.IntervalCode = 6;
  k.Records = {KvxSample(100, 200), KvxSample(300, 400), LoggerMarker(5, 2), KvxSample(500, 600)};
  k.BatteryMark = 4;
  k.DownloadTime = At(2024, 3, 1, 12, 0, 0);
  Put("kvx", QStringLiteral("builder-0"), LoggerInput(BuildLoggerImage(k)));
}

// Raw replies for the logginginfo and identify targets, prefixed status replies for loggerstatus,
// and two framed header blocks for headerblock.
void ReplySeeds() {
  Put("logginginfo", QStringLiteral("sessions"), Of(SessionInfoReply(4096, 37282, 0x12, 0x34, 288)));
  Put("logginginfo", QStringLiteral("area-velocity"), Of(SessionInfoReply(4096, 37282, 0x12, 0x34, 300, true)));
  Put("logginginfo", QStringLiteral("quillfin"), Of(LoggerInfoReply(127, 74565, 1234, 121)));
  Put("logginginfo", QStringLiteral("kvx"), Of(LoggerInfoReply(113, 131071, 58001, 130)));
  Put("logginginfo", QStringLiteral("do3"), Of(DO3InfoReply(2, 100000, 20, 15)));
  Put("logginginfo", QStringLiteral("no-logging"), Of(NoLoggingInfoReply()));

  Put("identify", QStringLiteral("model-form"), Of(IdentifyReplyModelForm(60, 121, 0, 42)));
  Put("identify", QStringLiteral("type-form"), Of(IdentifyReplyTypeForm(0x84, 3, 7)));

  // The loggerstatus parameters: firmware 121 as two bytes, the four unit bytes, then sensor type
  // 0Ah.
  const QByteArray params = Be(121, 2) + QByteArray("\x01\x00\x01\x00\x0A", 5);
  Put("loggerstatus", QStringLiteral("reading"), params + Of(LoggerStatusReply(LoggerReading(1000, 100, 96, 1234))));
  LoggerStatusFrame event = LoggerReading(0, 0, 0, 1234);
  // This seed differs from the reading seed in its flags byte, which has the top bit set.
  event.flags = 0x80 | 61;
  Put("loggerstatus", QStringLiteral("event"), params + Of(LoggerStatusReply(event)));
  // An extra-bytes reply, so the target exercises its IsExtraBytesFrame branch rather than the
  // status parse.
  Put("loggerstatus", QStringLiteral("extra-bytes"), params + ExtraBytesWithCount(12345));

  const std::array<std::uint8_t, 256> header = SampleLoggerHeader();
  QByteArray replies;
  // Each half is framed as FEh FEh, 128 header bytes, their 16-bit sum high byte first, then FEh.
  // The sum is at most 128 × 255 = 32640, so the mask never drops bits.
  for (int half = 0; half < 2; ++half) {
    QByteArray r("\xFE\xFE", 2);
    unsigned sum = 0;
    for (int i = 0; i < 128; ++i) {
      const std::uint8_t v = header[std::size_t(half * 128 + i)];
      r.append(char(v));
      sum += v;
    }
    r += Be(sum & 0xFFFF, 2);
    r.append(char(0xFE));
    replies += r;
  }
  Put("headerblock", QStringLiteral("sample-header"), replies);
}

// Two upper-case hex digits, zero-padded. For example, 10 gives "0A".
QString HexByte(std::uint8_t v) { return QStringLiteral("%1").arg(v, 2, 16, QChar(u'0')).toUpper(); }

// Builds a 65-byte report and returns it as hex text, followed by the 16-bit sum of bytes 1 to 64
// written low byte first, 134 characters in all. The minute is stored low byte first: 14000
// (36B0h) puts B0h at byte 6 and 36h at byte 7.
QString ReportText(std::uint16_t minute, std::uint16_t word, std::uint8_t kind) {
  std::array<std::uint8_t, 65> b{};
  b[0] = 0x81;
  b[1] = 0x80;
  b[2] = 8;
  b[3] = 0x75;
  b[5] = kind;
  b[6] = std::uint8_t(minute & 0xFF);
  b[7] = std::uint8_t(minute >> 8);
  b[12] = 0x20;
  b[13] = 0x41;
  // Twenty-four big-endian words, each word + 97k, fill bytes 17 to 64, the last bytes the
  // checksum covers.
  for (int k = 0; k < 24; ++k) {
    b[std::size_t(17 + 2 * k)] = std::uint8_t((word + 97 * k) >> 8);
    b[std::size_t(18 + 2 * k)] = std::uint8_t((word + 97 * k) & 0xFF);
  }
  unsigned sum = 0;
  for (int i = 1; i <= 64; ++i) sum += b[std::size_t(i)];
  QString s;
  for (std::uint8_t v : b) s += HexByte(v);
  return s + HexByte(std::uint8_t(sum & 0xFF)) + HexByte(std::uint8_t(sum >> 8));
}

void RadioSeeds() {
  // The smsreport input: a 3-byte receipt minute, then the report text.
  Put("smsreport", QStringLiteral("level"), Be(20000, 3) + ReportText(14000, 1000, 0x09).toLatin1());
  Put("smsreport", QStringLiteral("velocity"), Be(30000, 3) + ReportText(100, 40000, 0x0A).toLatin1());
  const QString text = ReportText(14000, 1000, 0x09);
  // The same report text, wrapped between "A5" and "5A" inside a modem's message read reply.
  Put("atreply", QStringLiteral("cmgr"),
      ("\r\n+CMGR: \"REC UNREAD\",\"+15551234567\",,\"24/03/14,08:30:00-20\"\r\nA5" + text + "5A\r\n\r\nOK\r\n")
          .toLatin1());
  // Canned modem replies for the atreply target, including one error reply with no OK.
  Put("atreply", QStringLiteral("csq"), QByteArray("\r\n+CSQ: 17,99\r\n\r\nOK\r\n"));
  Put("atreply", QStringLiteral("creg"), QByteArray("\r\n+CREG: 0,5\r\n\r\nOK\r\n"));
  Put("atreply", QStringLiteral("cimi"), QByteArray("\r\n310150123456789\r\n\r\nOK\r\n"));
  Put("atreply", QStringLiteral("cms-error"), QByteArray("\r\n+CMS ERROR: 310\r\n"));
  Put("atreply", QStringLiteral("cpms"), QByteArray("\r\n+CPMS: \"SM\",3,30,\"SM\",3,30,\"SM\",3,30\r\n\r\nOK\r\n"));
  Put("atreply", QStringLiteral("band"), QByteArray("\r\n$NWBAND: 2\r\n\r\nOK\r\n"));

  // A registry of reporting sites written by the program itself.
  QTemporaryDir dir;
  // RadioState() and CellSites() return objects shared across the program; resetting them first
  // makes the saved file hold only the state set up below.
  RadioState() = RadioLoggingState{};
  CellSites() = CellSiteList{};
  RadioState().SiteZero.StartDate = toDayNumber(QDate(2024, 3, 1), QTime(8, 0));
  RadioState().ComputerPhoneNumber = QStringLiteral("15550001111");
  AddCellSite(QStringLiteral("+15551234567"), 0x80, 8, toDayNumber(QDate(2024, 3, 2), QTime(9, 30)));
  AddCellSite(QStringLiteral("+15557654321"), 0x40, 3, toDayNumber(QDate(2024, 3, 3), QTime(10, 0)));
  RadioState().SimTable.push_back(SimRow{QStringLiteral("310150123456789"), QStringLiteral("15551234567")});
  RadioState().ModemBand = 2;
  // The file is saved inside a temporary folder that is deleted when dir goes out of scope, after
  // its bytes have been copied into the seed folder.
  const QString path = dir.filePath(QStringLiteral("CellSites.cfg"));
  SaveCellSites(path);
  QFile f(path);
  // If the saved file cannot be read back, the cellsites seed is left out without a message.
  if (f.open(QIODevice::ReadOnly)) Put("cellsites", QStringLiteral("two-sites.cfg"), f.readAll());
}

}  // namespace

// Any argument count other than one folder exits with status 2. Fixtures are copied first, then
// the builder seeds are written; the first failed write ends the run with status 1.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz-seeds <folder>\n");
    return 2;
  }
  out = QDir(QString::fromLocal8Bit(argv[1]));
  // Creates the root folder itself, including any missing parents.
  out.mkpath(QStringLiteral("."));
  PutFixtures("dat", QStringLiteral("dat"), {QStringLiteral("*.Dat")});
  PutFixtures("settings", QStringLiteral("cfg"), {QStringLiteral("DataLog*.cfg")});
  PutFixtures("sensorregistry", QStringLiteral("cfg"), {QStringLiteral("SMSites*.cfg")});
  PutFixtures("channeldefs", QStringLiteral("cfg"), {QStringLiteral("Channels.cfg")});
  PutFixtures("channeltable", QStringLiteral("chnl"), {QStringLiteral("*.chnl")});
  SessionLogSeeds();
  AreaVelocitySeeds();
  Do3Seeds();
  LogFileSeeds();
  LoggerSeeds();
  ReplySeeds();
  RadioSeeds();
  return 0;
}
