// The loggers' record format: records, header fields, the interval count of a
// range of records, the reading order and the time base.
#include "download/decoders/zurozirecord.h"

#include "core/daynumber.h"
#include "core/errors.h"
#include "download/decoders/sessiontime.h"
#include "sim/zurozirecordbuilder.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace zurozi {
namespace {

using sim::DeclaredLoggerLog;
using sim::KvxSample;
using sim::LoggerMarker;
using sim::QuillfinSample;

double Clock(const QDateTime& t) { return toDayNumber(t) * SecondsPerDay; }
QDateTime At(int y, int mo, int d, int h, int mi, int s) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC); }

LoggerRecord Record(const sim::LoggerRecordBytes& b) { return LoggerRecord{b}; }

TEST(LoggerRecord, FieldsOfEachKind) {
  const LoggerRecord q = Record(QuillfinSample(8191, 1023, 255));
  EXPECT_FALSE(q.IsMarker());
  EXPECT_EQ(q.QuillfinLevelRaw(), 8191);
  EXPECT_EQ(q.QuillfinVelocityRaw(), 1023);
  EXPECT_EQ(q.QuillfinTemperatureRaw(), 255);
  const LoggerRecord q2 = Record(QuillfinSample(0x1234, 0x2AB, 77));
  EXPECT_EQ(q2.QuillfinLevelRaw(), 0x1234);
  EXPECT_EQ(q2.QuillfinVelocityRaw(), 0x2AB);

  // Unused bits of a KVX sample are ignored.
  const LoggerRecord k = Record({0x40 | 0x12, 0x34, 0xC0 | 0x3F, 0xFF});
  EXPECT_FALSE(k.IsMarker());
  EXPECT_EQ(k.KvxVelocityRaw(1), 0x1234);
  EXPECT_EQ(k.KvxVelocityRaw(2), 0x3FFF);

  const LoggerRecord m96 = Record({0x80 | 61, 96, 1, 2});
  EXPECT_TRUE(m96.IsMarker());
  EXPECT_EQ(m96.EventCode(), 61);
  EXPECT_EQ(m96.MarkerIntervals(), 96 * 65536 + 258);
  const LoggerRecord m97 = Record({0x80 | 61, 97, 1, 2});
  EXPECT_EQ(m97.MarkerIntervals(), 1);
  EXPECT_EQ(m97.Count24(), 97 * 65536 + 258);
}

struct Memory {
  std::vector<std::uint8_t> bytes;
  explicit Memory(std::vector<sim::LoggerRecordBytes> records) {
    for (const auto& r : records) bytes.insert(bytes.end(), r.begin(), r.end());
  }
  BoundedReader Reader() const { return BoundedReader(bytes); }
};

TEST(CalcBackPoints, CountsSamplesAndFullMarkerValues) {
  const Memory m({QuillfinSample(1, 1, 1), LoggerMarker(31, 97 * 65536 + 5), KvxSample(3, 4),
                  LoggerMarker(91, 300), QuillfinSample(2, 2, 2)});
  const BoundedReader r = m.Reader();
  struct Case { std::int64_t from, to; std::int32_t count; };
  const Case cases[] = {
      {0, 0, 1},                          // from = to: the one record
      {8, 8, 1},                          // a KVX record counts once
      {16, 4, 1},                         // from above to: still the record at from
      {4, 5, 97 * 65536 + 5},             // byte 1 above 96 counts its full value
      {0, 20, 1 + 97 * 65536 + 5 + 1 + 300 + 1},
      {8, 17, 1 + 300 + 1},               // stops after the record whose next address reaches to
      {8, 16, 1 + 300},
  };
  for (const Case& c : cases) EXPECT_EQ(CalcBackPoints(r, c.from, c.to), c.count) << c.from << ".." << c.to;
  // Records of two samples (KVX): a sample record counts two intervals, a marker its value.
  EXPECT_EQ(CalcBackPoints(r, 0, 20, 2), 2 + 97 * 65536 + 5 + 2 + 300 + 2);
}

TEST(CalcBackPoints, FaultsInsteadOfReadingPastTheImageOrOverflowing) {
  const Memory m({QuillfinSample(1, 1, 1), QuillfinSample(1, 1, 1)});
  try {
    CalcBackPoints(m.Reader(), 4, 12);
    FAIL() << "read past the image";
  } catch (const DecodeFault& f) { EXPECT_EQ(f.Number, err::SubscriptOutOfRange); }
  std::vector<sim::LoggerRecordBytes> big(200, LoggerMarker(1, 0xFFFFFF));
  const Memory huge(big);
  try {
    CalcBackPoints(huge.Reader(), 0, 800);
    FAIL() << "sum beyond a Long";
  } catch (const DecodeFault& f) { EXPECT_EQ(f.Number, err::Overflow); }
}

TEST(LoggerHeader, WrapCounterBatteryMarkIntervalAndSampleCount) {
  HeaderBlock h{};
  for (int w : {0, 255}) {
    h[7] = std::uint8_t(w);
    EXPECT_FALSE(LoggerMemoryWrapped(h)) << w;
  }
  for (int w : {1, 254}) {
    h[7] = std::uint8_t(w);
    EXPECT_TRUE(LoggerMemoryWrapped(h)) << w;
  }
  h[21] = 0x7F;
  h[22] = 0x12;
  h[23] = 0x34;
  EXPECT_EQ(LoggerBatteryMarkAddress(h), zrec::NoBatteryMark);
  h[21] = 0x80 | 0x73;  // bits 4-6 are not part of the address
  EXPECT_EQ(LoggerBatteryMarkAddress(h), 0x31234);

  h[8] = 0x80 | 121;
  EXPECT_EQ(LoggerIntervalCode(h), 121);
  EXPECT_EQ(LoggerDecoderIntervalSeconds(121, LoggerFamily::Quillfin), 1800);
  EXPECT_EQ(LoggerDecoderIntervalSeconds(122, LoggerFamily::Quillfin), 3600);
  EXPECT_EQ(LoggerDecoderIntervalSeconds(121, LoggerFamily::Kvx), 1210);
  EXPECT_EQ(LoggerDecoderIntervalSeconds(6, LoggerFamily::Quillfin), 60);

  EXPECT_FALSE(LoggerSampleCount(QByteArray(1, '\0')));
  EXPECT_FALSE(LoggerSampleCount(QByteArray("\xA5\x01\x02\x5A", 4)));
  EXPECT_EQ(LoggerSampleCount(QByteArray("\xA5\x01\x02\x03\x84\x5A", 6)), 0x84030201u);
}

TEST(LoggerHeader, StartTimeCarriesOutOfRangeFields) {
  HeaderBlock h{};
  auto set = [&](int y, int mo, int d, int hh, int mi, int s) {
    h[6] = std::uint8_t(y); h[5] = std::uint8_t(mo); h[4] = std::uint8_t(d);
    h[3] = std::uint8_t(hh); h[2] = std::uint8_t(mi); h[1] = std::uint8_t(s);
  };
  set(9, 6, 15, 8, 30, 5);
  EXPECT_DOUBLE_EQ(LoggerHeaderStartSeconds(h), Clock(At(2009, 6, 15, 8, 30, 5)));
  set(9, 13, 1, 23, 59, 60);
  EXPECT_DOUBLE_EQ(LoggerHeaderStartSeconds(h), Clock(At(2010, 1, 2, 0, 0, 0)));
  set(95, 1, 1, 0, 0, 0);
  EXPECT_DOUBLE_EQ(LoggerHeaderStartSeconds(h), Clock(At(1995, 1, 1, 0, 0, 0)));
}

DeclaredLoggerLog TenSamples() {
  DeclaredLoggerLog log;
  log.Start = At(2010, 3, 4, 5, 6, 7);
  log.IntervalCode = 6;  // 60 s
  for (int i = 0; i < 10; ++i) log.Records.push_back(QuillfinSample(100 + i, 10, 90));
  log.DownloadTime = At(2010, 3, 5, 0, 0, 0);
  return log;
}

TEST(LoggerTimeBase, UnwrappedStartsTenSecondsAfterTheHeaderStart) {
  const DeclaredLoggerLog log = TenSamples();
  const MemoryImage im = sim::BuildLoggerImage(log);
  const BoundedReader mem(im.LogMemory);
  const LoggerTimeBase q = LoggerPasses(im, LoggerFamily::Quillfin, 0);
  EXPECT_FALSE(q.Wrapped);
  EXPECT_EQ(q.IntervalSeconds, 60);
  EXPECT_EQ(q.FirstPass.First, 0);
  EXPECT_EQ(q.FirstPass.Last, 36);  // the Quillfin decoder stops at the end address - 4
  EXPECT_FALSE(q.SecondPass);
  EXPECT_EQ(LoggerPasses(im, LoggerFamily::Kvx, 0).FirstPass.Last, 40);
  EXPECT_DOUBLE_EQ(LoggerFirstRecordSeconds(im, mem, q, LoggerFamily::Quillfin), Clock(log.Start) + 10);
  // A download time that was never set: now stands in.
  MemoryImage unset = im;
  unset.DownloadTime = 0;
  EXPECT_DOUBLE_EQ(LoggerPasses(unset, LoggerFamily::Quillfin, 1234.0).DownloadSeconds, 1234.0);
}

DeclaredLoggerLog FullRing(int firmware) {
  DeclaredLoggerLog log;
  log.Start = At(2011, 1, 1, 0, 0, 0);
  log.IntervalCode = 1;  // 10 s
  log.MemoryUnits = 1;
  log.Wrapped = true;
  log.WrapCounter = 253;  // one full pass after the first wrap
  log.WritePosition = 400;
  log.Firmware = firmware;
  log.Records.assign(16384, QuillfinSample(5, 5, 80));
  log.Records[3] = LoggerMarker(61, 7);
  log.DownloadTime = At(2011, 2, 1, 0, 0, 0);
  return log;
}

TEST(LoggerTimeBase, WrappedPassesAndFirstRecordTime) {
  const DeclaredLoggerLog log = FullRing(121);
  const MemoryImage im = sim::BuildLoggerImage(log);
  const BoundedReader mem(im.LogMemory);
  const LoggerTimeBase q = LoggerPasses(im, LoggerFamily::Quillfin, 0);
  ASSERT_TRUE(q.Wrapped);
  EXPECT_EQ(q.FirstPass.First, 400);
  EXPECT_EQ(q.FirstPass.Last, 65535);  // the memory's last record is decoded too
  ASSERT_TRUE(q.SecondPass);
  EXPECT_EQ(q.SecondPass->First, 0);
  EXPECT_EQ(q.SecondPass->Last, 396);
  EXPECT_EQ(LoggerPasses(im, LoggerFamily::Kvx, 0).FirstPass.Last, 65535);

  // The oldest record's time is the time the logger took it, for a ring
  // wrapped once or more, of one sample a record or two.
  for (const std::int16_t mode : {logmode::QuillfinLogger, logmode::KvxLogger}) {
    for (const std::int64_t logged : {16384 + 100, 3 * 16384 + 4444}) {
      DeclaredLoggerLog ring = FullRing(121);
      ring.Mode = mode;
      ring = sim::LoggedLog(ring, logged, true, [](std::int64_t) { return QuillfinSample(5, 5, 80); });
      const MemoryImage w = sim::BuildLoggerImage(ring);
      const LoggerFamily family = mode == logmode::KvxLogger ? LoggerFamily::Kvx : LoggerFamily::Quillfin;
      EXPECT_DOUBLE_EQ(LoggerFirstRecordSeconds(w, BoundedReader(w.LogMemory), LoggerPasses(w, family, 0), family),
                       Clock(sim::DeclaredSampleTime(ring, 0)))
          << mode << " " << logged;
    }
  }

  // Firmware 1.08 and older: counted back from the download over the whole memory.
  const MemoryImage old = sim::BuildLoggerImage(FullRing(108));
  const double back = 16383 + 7;
  EXPECT_DOUBLE_EQ(LoggerFirstRecordSeconds(old, BoundedReader(old.LogMemory),
                                            LoggerPasses(old, LoggerFamily::Quillfin, 0), LoggerFamily::Quillfin),
                   Clock(log.DownloadTime) - back * 10);
}

// The download time comes from the computer's clock with its milliseconds
// (and so does now, when no download time was set): times counted back from
// it lie on its whole second.
TEST(LoggerTimeBase, TimesCountedBackFromTheDownloadLieOnItsWholeSecond) {
  const DeclaredLoggerLog log = FullRing(108);
  const double whole = Clock(log.DownloadTime);
  struct Case {
    const char* what;
    double downloadDay;
    double nowSeconds;
  } cases[] = {
      {"download time", toDayNumber(log.DownloadTime.addMSecs(600)), 0},
      {"now", 0, whole + 0.6},
      {"a hair short of the second", (whole - 1e-6) / SecondsPerDay, 0},
  };
  for (const Case& c : cases) {
    MemoryImage im = sim::BuildLoggerImage(log);
    im.DownloadTime = c.downloadDay;
    const LoggerTimeBase base = LoggerPasses(im, LoggerFamily::Quillfin, c.nowSeconds);
    EXPECT_EQ(base.DownloadSeconds, whole) << c.what;
    EXPECT_EQ(LoggerFirstRecordSeconds(im, BoundedReader(im.LogMemory), base, LoggerFamily::Quillfin),
              whole - (16383 + 7) * 10.0)
        << c.what;
  }
}

TEST(LoggerTimeBase, BatteryMarkCountsBackFromTheDownload) {
  struct Case {
    bool wrapped;
    std::int32_t mark;
    std::int64_t address;   // where the mark ends up
    std::int32_t count;     // intervals counted back
  };
  // Ring of 16384 records, oldest at 400, a 7-interval marker at ring index 3 (address 412).
  const Case cases[] = {
      {false, 8, 8, 2},                         // unwrapped, four records: those at 8 and 12
      {true, 0, 400, 16383 + 7},                // mark 0: at the first decoded record
      {true, 800, 800, (65535 - 800) / 4 + 1 + 100},  // above the write position: both parts
      {true, 200, 200, 50},                     // within the newer part
      {true, 400, 400, 16383 + 7},              // at the write position: the oldest record, all after it
  };
  for (const Case& c : cases) {
    DeclaredLoggerLog log = c.wrapped ? FullRing(121) : TenSamples();
    if (!c.wrapped) log.Records.resize(4);
    log.BatteryMark = c.mark;
    const MemoryImage im = sim::BuildLoggerImage(log);
    const LoggerTimeBase base = LoggerPasses(im, LoggerFamily::Quillfin, 0);
    const LoggerBatteryMark m = LoggerBatteryMarkTime(im, BoundedReader(im.LogMemory), base);
    const std::int32_t count = c.count;
    EXPECT_EQ(m.Address, c.address) << c.mark;
    EXPECT_DOUBLE_EQ(m.Seconds, Clock(log.DownloadTime) - double(count) * base.IntervalSeconds) << c.mark;
  }
  // A KVX record holds two samples: the records at 8 and 12 count four intervals.
  DeclaredLoggerLog kvx = TenSamples();
  kvx.Mode = logmode::KvxLogger;
  kvx.Records.resize(4);
  kvx.BatteryMark = 8;
  const MemoryImage k = sim::BuildLoggerImage(kvx);
  const LoggerTimeBase kb = LoggerPasses(k, LoggerFamily::Kvx, 0);
  EXPECT_DOUBLE_EQ(LoggerBatteryMarkTime(k, BoundedReader(k.LogMemory), kb).Seconds,
                   Clock(kvx.DownloadTime) - 4.0 * kb.IntervalSeconds);
  // A ring whose write position is its start: nothing below it to count.
  DeclaredLoggerLog filled = sim::LoggedLog(FullRing(121), 16384, true, [](std::int64_t) { return QuillfinSample(5, 5, 80); });
  filled.BatteryMark = 800;
  const MemoryImage f = sim::BuildLoggerImage(filled);
  const LoggerTimeBase fb = LoggerPasses(f, LoggerFamily::Quillfin, 0);
  EXPECT_DOUBLE_EQ(LoggerBatteryMarkTime(f, BoundedReader(f.LogMemory), fb).Seconds,
                   Clock(filled.DownloadTime) - double((65536 - 800) / 4) * fb.IntervalSeconds);

  const MemoryImage none = sim::BuildLoggerImage(TenSamples());
  EXPECT_EQ(LoggerBatteryMarkTime(none, BoundedReader(none.LogMemory), LoggerPasses(none, LoggerFamily::Quillfin, 0))
                .Address,
            zrec::NoBatteryMark);
}

// A ring that came only in part: the write position tells how many records
// lie between each record that came and the newest, and each that did not
// come counts one interval. The times are the whole ring's, unless a marker
// is among the records that did not come: its 7 intervals cannot be seen.
// So for a ring dated by counting back from the download (firmware 1.08), for
// a battery mark's time whatever the firmware, and for the count back over
// the newer part, which is whole only where every record it counts came; a
// battery mark in the newer part leaves it no count back.
TEST(LoggerTimeBase, ACountBackOverRecordsThatDidNotComeCountsEachAsOneInterval) {
  struct Case {
    const char* what;
    int firmware;
    std::int32_t arrivedEnd;
    double firstLater;  // intervals the first record lies after the whole ring's
  };
  const Case cases[] = {
      {"older part cut past its marker", 108, 400 + 4 * 10, 0},
      {"older part cut before its marker", 108, 400 + 4, 6},
      {"newer part cut", 108, 300, 6},
      {"nothing came", 108, 0, 6},
      {"dated from the start", 121, 300, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeclaredLoggerLog log = FullRing(c.firmware);
    const MemoryImage plain = sim::BuildLoggerImage(log);
    log.BatteryMark = 200;  // in the newer part
    const MemoryImage whole = sim::BuildLoggerImage(log);
    MemoryImage cut = whole, plainCut = plain;
    cut.ArrivedEnd = plainCut.ArrivedEnd = c.arrivedEnd;
    const BoundedReader mem(whole.LogMemory);
    const LoggerTimeBase base = LoggerPasses(whole, LoggerFamily::Quillfin, 0);
    EXPECT_EQ(base.CountedBack, c.firmware <= 108);
    EXPECT_DOUBLE_EQ(LoggerFirstRecordSeconds(cut, mem, base, LoggerFamily::Quillfin),
                     LoggerFirstRecordSeconds(whole, mem, base, LoggerFamily::Quillfin) +
                         c.firstLater * base.IntervalSeconds);
    const std::optional<LoggerCountedTime> back = LoggerNewerPartBack(plainCut, mem, base);
    const std::optional<LoggerCountedTime> wholeBack = LoggerNewerPartBack(plain, mem, base);
    ASSERT_TRUE(back && wholeBack);
    EXPECT_DOUBLE_EQ(back->Seconds, wholeBack->Seconds);  // the marker lies in the older part
    EXPECT_EQ(back->Whole, c.arrivedEnd >= plain.EndBeforeWrap);
    EXPECT_TRUE(wholeBack->Whole);
    EXPECT_FALSE(LoggerNewerPartBack(cut, mem, base)) << "a battery mark in the newer part";
    EXPECT_DOUBLE_EQ(LoggerBatteryMarkTime(cut, mem, base).Seconds, LoggerBatteryMarkTime(whole, mem, base).Seconds);
    // The mark lies at its time or before where its count ran over records that did not come.
    EXPECT_EQ(LoggerBatteryMarkTime(cut, mem, base).AtMost, c.arrivedEnd < 400);
    EXPECT_FALSE(LoggerBatteryMarkTime(whole, mem, base).AtMost);
  }
}

}  // namespace
}  // namespace zurozi
