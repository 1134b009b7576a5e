#pragma once
// The simulated logger over a pseudo-terminal on the real clock, for
// retrievals that end before the end of its memory: the logger's own records
// and times, and what the chart of a log in parts must show.
#include "core/datfile.h"
#include "core/daynumber.h"
#include "core/logparts.h"
#include "core/ui/filecommands.h"
#include "download/decoders/quillfin.h"
#include "download/ui/retrieval_fixture.h"
#include "download/ui/simlogger_expect.h"
#include "graph/eventbox.h"
#include "graph/ui/dldata.h"
#include "logger/loggerstatus.h"
#include "platform/chartcontrol.h"
#include "sim/loggersim.h"
#include "support/retrieval_on_screen.h"
#include "support/scripted_prompts.h"
#include "table/delimitedexport.h"
#include "table/tablecells.h"
#include "table/ui/dltable.h"
#include "table/ui/tablegrid.h"

#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace zurozi::cuttest {

constexpr std::int32_t Serial = 66770;
constexpr int BlockBytes = 128;
constexpr std::int64_t Capacity = 16384;  // records in 64 KiB
constexpr std::int64_t TwoHours = 2 * 3600 * 1000;  // ms

// The box's sentence where some reading's time counts back over records that
// did not come.
inline const QString CountedOverWords = QStringLiteral(
    " Some readings are dated by counting each record that did not come as one logging interval: "
    "if logging stopped for a while among those records, those readings may be shown up to that long "
    "earlier or later than they were taken.");

class CutRetrievalTest : public test::PtyRetrievalTest {
 protected:
  CutRetrievalTest() : PtyRetrievalTest(42) {}
  void SetUp() override {
    PtyRetrievalTest::SetUp();
    ASSERT_TRUE(logger_.ok());
    qputenv(PortMap::OverrideVariable, QByteArray("42=") + QByteArray::fromStdString(logger_.devicePath()));
    // A site the logger already has: no name to ask for.
    SensorRegistry& reg = CurrentSensorRegistry();
    reg.sites[std::size_t(AddSensorSite(reg, Serial))].Name = QStringLiteral("Creek");
  }

  // A logger with wrap-around into 64 KiB at five minutes that has taken
  // `logged` records, the newest about half a minute ago; its battery mark
  // at record `mark` unless it is negative, where it paused `pauseMs`; a
  // marker of `markerIntervals` at record `markerAt` unless it is negative. A
  // KVX logger (mode 113) takes two samples a record.
  void LoggedUntilNow(std::int64_t logged, std::uint16_t firmware = 121, std::int64_t mark = -1,
                      std::int64_t pauseMs = 0, std::int16_t mode = logmode::QuillfinLogger,
                      std::int64_t markerAt = -1, std::int32_t markerIntervals = 0) {
    sim::LoggerSimState s = sim::DemoLoggerState(60, 1, firmware, 1234, now_);
    s.header[7] = 0xFF;
    s.header[8] = 30;
    s.header[13] = 1;
    s.loggingMode = mode;
    if (mode == logmode::KvxLogger) s.sample = KvxOwn;
    if (mark >= 0) sim::SetBatteryMark(s, mark, pauseMs);
    if (markerAt >= 0) sim::SetMarker(s, markerAt, markerIntervals);
    sim::StartSoThatLogged(s, now_, logged);
    logger_.setState(s);
  }

  // KVX records with readings of their own.
  static sim::LoggerRecordBytes KvxOwn(std::int64_t k, std::int32_t) {
    return sim::KvxSample(int(k % 16000), int((k / 16000 + 100 + k % 97) % 16384));
  }

  // The line drops instead of the reply to data block `blocks` + 1.
  void DropAfterBlocks(int blocks) {
    sim::LoggerSimState s = logger_.state();
    s.dropLineAtBlock = blocks + 1;
    logger_.setState(s);
  }

  // A ring retrieved at 38400 bit/s whose line drops in its older part,
  // after 200 data blocks: the one box that says so, answered.
  void RetrieveRingCutInItsOlderPart() {
    LoggedUntilNow(Capacity + 5000);
    logger_.device().setLineRate(38400);
    DropAfterBlocks(200);
    test::ScriptedPrompts prompts;
    prompts.answer(mb::Ok, QStringLiteral("The instrument stopped answering"));
    Retrieve(false);
    ASSERT_EQ(prompts.shown().size(), 1u);
  }

  // The logger's own indices of the records that came below arrivedEnd, of
  // the log the header described, oldest first. The logger logs on while its
  // memory is read: a record written during the transfer is not of that log,
  // and the one it wrote over in a slot not read yet did not come.
  std::vector<std::int64_t> RecordsThatCame(std::int64_t arrivedEnd, std::int64_t capacity = Capacity) const {
    const std::int64_t end = test::DescribedEnd(logger_, capacity);
    const std::vector<sim::ServedRecord> served = logger_.served();
    std::vector<std::int64_t> came;
    for (std::size_t slot = 0; slot < served.size() && std::int64_t(slot + 1) * 4 <= arrivedEnd; ++slot)
      if (served[slot].record >= 0 && served[slot].record < end) came.push_back(served[slot].record);
    std::sort(came.begin(), came.end());
    return came;
  }

  // Record k as its block brought it, of what the logger served.
  static LoggerRecord RecordThatCame(const std::vector<sim::ServedRecord>& served, std::int64_t k,
                                     std::int64_t capacity = Capacity) {
    const auto slot = std::size_t(k % capacity);
    EXPECT_TRUE(slot < served.size() && served[slot].record == k) << "record " << k << " did not come";
    return slot < served.size() ? LoggerRecord{served[slot].bytes} : LoggerRecord{};
  }

  // The bytes of the logger's memory the transfer reads: the whole ring once
  // it has wrapped, else up to its write position, in whole blocks.
  std::int64_t MemoryBytes() const {
    const sim::LoggerSimState s = logger_.state();
    const std::int64_t logged = logger_.loggedAtHeader() >= 0 ? logger_.loggedAtHeader() : s.logged;
    const std::int64_t end = logged > Capacity ? Capacity * 4 : logged * 4;
    return (end + BlockBytes - 1) / BlockBytes * BlockBytes;
  }

  // The log holds exactly these records, each with its readings at the time
  // the logger took it, and a low-battery box where a battery mark came:
  // exactly for a log dated from its start; counted back from the download
  // (firmware 1.08), every one by the same amount, which puts the newest
  // record one interval before the header came. After a pause at the battery
  // mark the logger's records are known only by the download: those from the
  // mark on are counted back from it, every one by the same amount, within
  // an interval (a KVX record's two samples: one either way); so are those
  // after a marker in the part that did not come. Its subtitle and
  // caption say it is incomplete.
  void ExpectTheRecords(const std::vector<std::int64_t>& shown, const QString& mark) {
    ASSERT_EQ(DataLogCount(), 1);
    const DataLog& got = DataLogs()[1];
    const sim::LoggerSimState s = logger_.state();
    const SensorSite& site = CurrentSensorRegistry().sites[std::size_t(FindSensorSite(CurrentSensorRegistry(), Serial))];
    const std::int32_t interval = HeaderIntervalSeconds(s.header);
    const bool kvx = s.loggingMode == logmode::KvxLogger;
    const int perRecord = sim::SamplesPerRecord(s);
    const bool countedBack = !kvx && s.firmware100 <= 108;
    // How far the firmware's rule puts each reading from its record's time.
    const double offset = !countedBack ? 0
                          : logger_.headerReplyTime().toMSecsSinceEpoch() / 1000.0 - interval -
                                sim::LoggerRecordTime(s, s.logged - 1).toMSecsSinceEpoch() / 1000.0;
    // The offsets of the records before the battery mark and from it on.
    double first[2] = {NAN, NAN};
    // The low-battery box stands between the records on either side of the mark.
    auto isShown = [&](std::int64_t k) { return std::find(shown.begin(), shown.end(), k) != shown.end(); };
    const std::vector<sim::ServedRecord> served = logger_.served();
    const bool markCame = s.batteryMark > 0 && isShown(s.batteryMark) && isShown(s.batteryMark - 1);
    const int panes = kvx ? 1 : 3;
    ASSERT_EQ(got.PaneCount(), panes);
    for (int pane = 1; pane <= panes; ++pane) {
      const LogPointArray& points = got.Panes[std::int16_t(pane)].Channels[1].Series[1].PointList;
      std::size_t n = 0;  // samples met
      int boxes = 0;
      for (std::int32_t i = 1; i <= points.Count(); ++i) {
        if (points[i].Value == NoValue) {  // an event box: nine points
          ++boxes;
          i += EventBoxSamples - 1;
          continue;
        }
        ASSERT_LT(n, shown.size() * std::size_t(perRecord)) << "pane " << pane << ": more points than records";
        const std::int64_t k = shown[n / std::size_t(perRecord)];
        const int j = int(n % std::size_t(perRecord));
        ++n;
        const LoggerRecord record = RecordThatCame(served, k);
        double readings[] = {0, double(record.QuillfinLevelRaw()), double(record.QuillfinVelocityRaw()),
                             double(record.QuillfinTemperatureRaw())};
        if (kvx) {  // one pane: the sample's velocity
          double level = 0, velocity = record.KvxVelocityRaw(j + 1), temperature = 0;
          ScaleLoggerReadings(site, level, velocity, temperature, s.header[16], s.firmware100);
          readings[1] = velocity;
        } else {
          ScaleLoggerReadings(site, readings[1], readings[2], readings[3], s.header[16], s.firmware100);
        }
        const double off = (points[i].Time - toDayNumber(sim::LoggerRecordTime(s, k * perRecord + j))) * 86400.0;
        const bool later = (s.batteryMark >= 0 && k >= s.batteryMark) || (s.markerAt >= 0 && k > s.markerAt);
        const int group = !countedBack && later ? 1 : 0;
        if (std::isnan(first[group])) first[group] = off;
        ASSERT_NEAR(off, first[group], 0.001) << "record " << k << ": not one interval apart from the others";
        ASSERT_FLOAT_EQ(points[i].Value, float(readings[pane])) << "record " << k << ", pane " << pane;
      }
      EXPECT_EQ(n, shown.size() * std::size_t(perRecord)) << "pane " << pane;
      EXPECT_EQ(boxes, markCame ? 1 : 0) << "pane " << pane << ": the low-battery box of a mark that came";
    }
    if (!std::isnan(first[0])) {
      EXPECT_NEAR(first[0], offset, countedBack ? 1.5 : 0.001) << "seconds off the time it was taken";
      EXPECT_LE(first[0], 0.001);
      EXPECT_GE(first[0], -interval - 1.5);
    }
    if (!std::isnan(first[1])) {
      // Without a pause the mark moves no Quillfin record: a time counted
      // back lands before its place.
      const double within = kvx || s.pauseAtMarkMs > 0 || s.markerAt >= 0 ? interval : 0;
      EXPECT_LE(first[1], (kvx ? within : 0) + 0.001) << "seconds off after the mark";
      EXPECT_GE(first[1], -within - 0.001) << "seconds off after the mark";
    }
    const QString shown = ShownSubtitle(got);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("From: "))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(mark)) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral(" retrieved)"))) << shown.toStdString();
    ASSERT_EQ(test::Charts().size(), 1u);
    EXPECT_EQ(test::Charts()[0]->windowTitle(),
              kvx ? QStringLiteral("dKVX Log 1 (incomplete)") : QStringLiteral("Quillfin Log 1 (incomplete)"));
  }

  // The mark stays with the log in its .Dat file and its table's text.
  void ExpectTheMarkKept(const QString& mark) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cut.Dat"));
    ASSERT_EQ(WriteDatFile(path, DataLogs()[1]), 0);
    DataLog read;
    ASSERT_TRUE(ReadDatFile(path, read));
    EXPECT_EQ(read.LogSubtitle, DataLogs()[1].LogSubtitle);
    EXPECT_EQ(ShownSubtitle(read), ShownSubtitle(DataLogs()[1]));
    EXPECT_TRUE(ShownSubtitle(read).contains(mark));
    EXPECT_EQ(read.Panes[1].Channels[1].Series[1].PointList.Count(),
              DataLogs()[1].Panes[1].Channels[1].Series[1].PointList.Count());
  }

  // The times the logger took the last record that came before the stretch
  // that did not come, and the first after it (the logger's own record
  // numbers jump once there); both 0 when they do not jump once.
  std::pair<double, double> TheStretch(std::int64_t arrivedEnd) const {
    const std::vector<std::int64_t> came = RecordsThatCame(arrivedEnd);
    const sim::LoggerSimState s = logger_.state();
    std::vector<std::size_t> jumps;
    for (std::size_t i = 0; i + 1 < came.size(); ++i)
      if (came[i + 1] != came[i] + 1) jumps.push_back(i);
    if (jumps.size() != 1) return {0, 0};
    return {toDayNumber(sim::LoggerRecordTime(s, came[jumps[0]])),
            toDayNumber(sim::LoggerRecordTime(s, came[jumps[0] + 1]))};
  }

  // "x.y of z.w KB" of a log's mark.
  static QString Kb(std::int64_t came, std::int64_t of) {
    return QStringLiteral("%1 of %2 KB").arg(came / 1024.0, 0, 'f', 1).arg(of / 1024.0, 0, 'f', 1);
  }

  const QDateTime now_ = QDateTime::currentDateTime();
  sim::SimLogger logger_{sim::DemoLoggerState(60, 1, 121, 1234, now_)};
};

// The chart is built: its build timer has ticked.
inline void WaitForTheChart(DLdata* chart) {
  QElapsedTimer t;
  t.start();
  while (chart && (chart->tmr_BuildGraph()->isActive() || chart->dlgraph()->subsetPoints(0) == 0) &&
         t.elapsed() < 20000)
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  ASSERT_FALSE(chart->tmr_BuildGraph()->isActive());
}

// In every subset of the chart (`subsets` of them), points up to the last
// reading before the stretch, one gap point, and points from the first
// reading after it: no line joins two points on both sides of it.
inline void ExpectNoLineAcross(ChartControl& g, double lastBefore, double firstAfter, const char* what,
                               int subsets = 3) {
  ASSERT_EQ(g.subsets(), subsets) << what;
  const double gap = g.nullDataValueY();
  for (int s = 0; s < g.subsets(); ++s) {
    int before = 0, after = 0, gaps = 0;
    for (int p = 0; p < g.subsetPoints(s); ++p) {
      const double x = g.xDataII(s, p);
      if (g.yData(s, p) == gap) {
        ++gaps;
        EXPECT_TRUE(p > 0 && p + 1 < g.subsetPoints(s) && g.xDataII(s, p - 1) <= lastBefore &&
                    g.xDataII(s, p + 1) >= firstAfter)
            << what << ", subset " << s << ": a gap point away from the stretch, point " << p;
        continue;
      }
      EXPECT_TRUE(x <= lastBefore || x >= firstAfter) << what << ", subset " << s << ": a point in the stretch";
      (x <= lastBefore ? before : after) += 1;
      if (p + 1 < g.subsetPoints(s) && g.yData(s, p + 1) != gap) {
        EXPECT_FALSE(x <= lastBefore && g.xDataII(s, p + 1) >= firstAfter)
            << what << ", subset " << s << ": a line across the stretch from point " << p;
      }
    }
    EXPECT_EQ(gaps, 1) << what << ", subset " << s;
    EXPECT_GT(before, 0) << what << ", subset " << s;
    EXPECT_GT(after, 0) << what << ", subset " << s;
  }
}

}  // namespace zurozi::cuttest
