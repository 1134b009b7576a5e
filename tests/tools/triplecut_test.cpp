// A minimum/average/maximum triple cut, thinned or joined by the data tools:
// its three series take one row range, dated by the averages, so that they
// stay paired row by row, and the log they make saves and opens again.
#include <gtest/gtest.h>

#include <vector>

#include "core/datfile.h"
#include "tools/averaging.h"
#include "tools/extract.h"
#include "tools/merge.h"
#include "tools_fixtures.h"

namespace zurozi {
namespace {

using namespace tooltest;

constexpr double kHour = 1.0 / 24;

DataLog InstalledTriple() {
  DataLog log;
  EXPECT_EQ(ReadDatFile(QStringLiteral(ZUROZI_FIXTURES "/../../resources/samples/Formatted WNB.Dat"), log).Error, 0);
  return log;
}

const LogChannel& Channel(const DataLog& log) { return log.Panes[1].Channels[1]; }
const LogPointArray& Points(const DataLog& log, std::int16_t s) { return Channel(log).Series[s].PointList; }

// The three series of `cut` are rows first..first + count - 1 of `src`'s,
// unchanged; first is returned (0 when they are not).
std::int32_t PairedRowsOf(const DataLog& src, const DataLog& cut) {
  const std::int32_t count = Points(cut, 2).Count();
  for (std::int16_t s = 1; s <= 3; ++s)
    if (Points(cut, s).Count() != count) return 0;
  std::int32_t first = FindSampleByTime(Points(src, 2), Points(cut, 2)[1].Time);
  for (std::int16_t s = 1; s <= 3; ++s)
    for (std::int32_t k = 1; k <= count; ++k) {
      const LogPoint& a = Points(src, s)[first + k - 1];
      const LogPoint& b = Points(cut, s)[k];
      if (a.Time != b.Time || a.Value != b.Value) return 0;
    }
  return first;
}

// The log reads back from the bytes it saves to, as it was.
void ExpectSavesAndOpens(const DataLog& log) {
  EXPECT_EQ(DatWriteRefusal(log), 0);
  DataLog back;
  ASSERT_EQ(ReadDatBytes(DatBytes(log), back).Error, 0);
  EXPECT_EQ(DatBytes(back), DatBytes(log));
}

// Views of the installed sample whose edges fall on rows (the averages'
// times), on a minimum's or a maximum's own time, or between them: every
// snapshot and every extract takes the rows the averages give.
TEST(TripleCut, ZoomedSnapshotAndExtractTakeTheAveragesRows) {
  const DataLog src = InstalledTriple();
  ASSERT_EQ(TripleRowCount(Channel(src)), 3000);
  const LogPointArray& ave = Points(src, 2);
  struct Edge {
    const char* what;
    std::int16_t series;  // whose time of row j the edge takes
    double offset;
    bool onRow;
  };
  const Edge edges[] = {{"on a row", 2, 0, true},
                        {"between rows", 2, 0.4 * kHour, false},
                        {"at a minimum's time", 1, 0, false},
                        {"at a maximum's time", 3, 0, false}};
  for (const std::int32_t j : {1, 2, 37, 1500, 2811}) {
    for (const Edge& lo : edges) {
      for (const Edge& hi : edges) {
        const std::int32_t jh = std::min(j + 150, 2990);
        const double low = Points(src, lo.series)[j].Time + lo.offset;
        const double high = Points(src, hi.series)[jh].Time + hi.offset;
        SCOPED_TRACE(testing::Message() << "row " << j << " " << lo.what << " to row " << jh << " " << hi.what);
        DataLog snap;
        ASSERT_TRUE(FillSnapshot(src, true, low, high, snap));
        const std::int32_t first = PairedRowsOf(src, snap);
        ASSERT_GT(first, 0) << "counts " << Points(snap, 1).Count() << "/" << Points(snap, 2).Count() << "/"
                            << Points(snap, 3).Count();
        const PointRange rows = SeriesRange(ave, true, low, high, RangeKind::Snapshot);
        EXPECT_EQ(first, rows.a);
        EXPECT_EQ(Points(snap, 2).Count(), rows.b - rows.a + 1);
        if (lo.onRow) {
          EXPECT_EQ(first, j);
        }
        if (hi.onRow) {
          EXPECT_EQ(rows.b, jh + 1);  // one row past the view
        }
        ExpectSavesAndOpens(snap);
        // Extract Plot of any of the three takes the same rows.
        for (std::int16_t s = 1; s <= 3; ++s) {
          const PointRange r = ChannelSeriesRange(Channel(src), s, true, low, high, RangeKind::Extract);
          EXPECT_EQ(r.a, rows.a) << "series " << s;
          EXPECT_EQ(r.b, rows.b - 1) << "series " << s;  // without the snapshot's row past the view
        }
      }
    }
  }
}

// A triple built by hand: rows dated every hour by the averages, each
// minimum 20 and each maximum 40 minutes before its row; the averages end
// with a closing copy, the minima and maxima with a last row of their own
// values (their last interval's extremes), as a file may hold them.
DataLog HandTriple(int firstHour, int rows, std::vector<float> aveValues = {}) {
  LogSeries s[3];
  const char* names[] = {"Min Flow", "Ave Flow", "Max Flow"};
  const double before[] = {20.0 / 1440, 0, 40.0 / 1440};
  for (int k = 0; k < 3; ++k) {
    s[k].Name = QString::fromLatin1(names[k]);
    s[k].SeriesKind = 3;
    s[k].IntervalCode = 10;
    s[k].SetPointCount(rows + 1);
    for (int r = 1; r <= rows; ++r) {
      const float v = aveValues.empty() ? float(firstHour + r) : aveValues[std::size_t(r - 1)];
      s[k].PointList[r] = {Day0 + (firstHour + r) * kHour - before[k], v + float(k - 1)};
    }
  }
  // The closing row: a copy of the last average; the extremes moved on.
  s[1].PointList[rows + 1] = s[1].PointList[rows];
  s[0].PointList[rows + 1] = {s[0].PointList[rows].Time + 1.0 / 1440, s[0].PointList[rows].Value - 0.5f};
  s[2].PointList[rows + 1] = {s[2].PointList[rows].Time + 1.0 / 1440, s[2].PointList[rows].Value + 0.5f};
  DataLog log;
  FillLog(log, QStringLiteral("Formatted"), {{QStringLiteral("Flow (gpm)"), 4, 0, {s[0], s[1], s[2]}}});
  return log;
}

// Interval increase walks a triple along its rows: the same blocks, the same
// event box and the same end (the averages' last reading) for all three.
TEST(TripleCut, IntervalIncreaseKeepsTheRowsPaired) {
  DataLog log = HandTriple(0, 14);
  // An event box over rows 5..13, at the same places in all three.
  for (std::int16_t s = 1; s <= 3; ++s) {
    const std::vector<float> box = BoxValues();
    for (int k = 0; k < 9; ++k) log.Panes[1].Channels[1].Series[s].PointList[5 + k].Value = box[std::size_t(k)];
  }
  const LogChannel& ch = Channel(log);
  std::vector<LogPointArray> out;
  for (std::int16_t s = 1; s <= 3; ++s) out.push_back(IncreaseIntervalPoints(ch, s, 2));
  // Rows 1-2, 3-4, the box, then row 14 alone (dropped): 2 + 9 points each.
  for (std::int16_t s = 1; s <= 3; ++s) {
    SCOPED_TRACE(s);
    const LogPointArray& p = out[std::size_t(s - 1)];
    ASSERT_EQ(p.Count(), 11);
    EXPECT_EQ(p[1].Time, ch.Series[s].PointList[2].Time);
    EXPECT_EQ(p[2].Time, ch.Series[s].PointList[4].Time);
    EXPECT_EQ(p[3].Value, NoValue);
  }
  // A single series keeps its own walk.
  EXPECT_EQ(IncreaseIntervalPoints(ch.Series[1], 2).Count(), 12);
}

// Merging triples joins them row by row: the later log gives the rows whose
// averages lie after the merged averages' end, and all three series take
// them after the same row, the closing copy of the averages giving way.
TEST(TripleCut, MergedTriplesStayPaired) {
  DataLog merged = HandTriple(0, 4);
  const DataLog later = HandTriple(3, 5);  // its first row is the interval of the merged log's last
  AppendMergedPoints({&later}, merged);
  const LogChannel& ch = Channel(merged);
  for (std::int16_t s = 1; s <= 3; ++s) {
    SCOPED_TRACE(s);
    const LogPointArray& p = ch.Series[s].PointList;
    // The merged log's four rows, then the later one's rows 2..5 (its
    // closing row, the last reading's copy in the averages, left out).
    ASSERT_EQ(p.Count(), 8);
    const LogPointArray& given = Channel(later).Series[s].PointList;
    for (int r = 2; r <= 5; ++r) EXPECT_EQ(p[3 + r].Time, given[r].Time) << "row " << r;
  }
  ExpectSavesAndOpens(merged);
}

}  // namespace
}  // namespace zurozi
