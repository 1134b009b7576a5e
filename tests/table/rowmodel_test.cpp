/*
 * Tests the text helpers for table cells and RowModel, which turns the shown series of a log into
 * table rows. A model is built from a log and three indices. AlignStart picks the point where a
 * run begins, never inside an event box, and gives a prevTime to seed RunState. RowsAt is then
 * called point by point: it fills up to two rows, writes the next point to visit, and returns 0,
 * or a nonzero code (9, 13) that ends the run. RunState carries the previous sample's time from
 * one call to the next, and the interval totals of flow rows are worked out from it.
 */
#include "table/rowmodel.h"

#include <gtest/gtest.h>

#include "core/logparts.h"
#include "table/clipboardtext.h"
#include "table/tablecells.h"
#include "table_fixtures.h"

namespace zurozi {
namespace {

using namespace test;

TEST(TableCellsTest, FixedDateAndNumberForms) {
  // 8.5 / 24 of a day past kDay0 is 08:30 of that day, so both the date and the time are shown.
  EXPECT_EQ(DateCellText(kDay0 + 8.5 / 24), QStringLiteral("2009-07-06 08:30:00"));
  EXPECT_EQ(DateCellText(kDay0), QStringLiteral("2009-07-06"));          // midnight: the date alone
  EXPECT_EQ(DateCellText(0.75), QStringLiteral("18:00:00"));             // no date part: the time alone
  EXPECT_EQ(TimeOfDayText(kDay0 + 23.5 / 24), QStringLiteral("23:30:00"));
  // Formatting a cell and then parsing it gives back the same day serial exactly.
  EXPECT_DOUBLE_EQ(*ParseDateCell(DateCellText(kDay0 + 8.5 / 24)), kDay0 + 8.5 / 24);
  EXPECT_FALSE(ParseDateCell(QStringLiteral("POWER DOWN")).has_value());

  // ValueText always shows three decimals. TotalSumText shows three decimals below 100 (5.5 and
  // 99.5 here), then five significant digits: 123.456 becomes 123.46, 1234.56 becomes 1234.6 and
  // 12345.678 becomes 12346.
  const struct {
    double v;
    const char* value;
    const char* sum;
  } numbers[] = {{1.5, "1.500", "1.500"},         {-9999, "-9999.000", "-9999.000"}, {0.0004, "0.000", "0.000"},
                 {123.456, "123.456", "123.46"}, {1234.56, "1234.560", "1234.6"},    {12345.678, "12345.678", "12346"},
                 {5.5, "5.500", "5.500"},        {99.5, "99.500", "99.500"}};
  for (const auto& n : numbers) {
    EXPECT_EQ(ValueText(n.v), QLatin1String(n.value)) << n.v;
    EXPECT_EQ(TotalSumText(n.v), QLatin1String(n.sum)) << n.v;
  }
}

TEST(TableCellsTest, EventClassFromTheBoxTopValue) {
  const struct {
    float top;
    int code;
  } cases[] = {{12.0f, 0}, {12.92f, 0}, {12.31f, 31}, {45.61f, 61}, {3.91f, 91}, {0.31f, 31}, {7.5f, 0}};
  for (const auto& c : cases) EXPECT_EQ(EventCode(c.top), c.code) << c.top;
  // The second argument chooses between the text for the box's opening and the text for its
  // closing.
  EXPECT_EQ(SingleEventText(31, false), QStringLiteral("DOWNLOAD STARTED "));
  EXPECT_EQ(SingleEventText(31, true), QStringLiteral("DOWNLOAD COMPLETED "));
  EXPECT_EQ(SingleEventText(91, false), QStringLiteral("LOW BATTERY POWER"));
  EXPECT_EQ(SingleEventText(0, false), QStringLiteral("POWER DOWN"));
  EXPECT_EQ(SingleEventText(0, true), QStringLiteral("POWER UP"));
}

TEST(RowModelTest, LayoutsColumnsAndHeaders) {
  DataLog single;
  SingleLog(single, Minutes({1, 2}));
  // In the single layout there is one value column after the date.
  const RowModel s(single, 1, 1, 1);
  EXPECT_EQ(s.layout(), TableLayout::Single);
  EXPECT_EQ(s.headers(), QStringList({"Date and Time", "Level (ft)"}));

  DataLog panes;
  FillLog(panes, QStringLiteral("AV"),
          {PaneSpec{"Level (ft)", 1, 0, {Minutes({1})}}, PaneSpec{"Velocity (ft/s)", 5, 0, {Minutes({2})}},
           PaneSpec{"Temp (C)", 8, 0, {Minutes({3})}}});
  const RowModel m(panes, 2, 1, 1);
  EXPECT_EQ(m.layout(), TableLayout::MultiPane);
  EXPECT_EQ(m.headers(), QStringList({"Date and Time", "Level (ft)", "Velocity (ft/s)", "Temp (C)"}));

  DataLog flow;
  // Measure 4 with the USG/min unit makes a flow triple. series() reports 2, the average, even
  // though series 3 was asked for.
  TripleLog(flow, 4, kUsgPerMinute, Minutes({1}), Minutes({2}), Minutes({3}));
  const RowModel f(flow, 1, 1, 3);  // any member of the triple shows the triple
  EXPECT_EQ(f.series(), 2);
  EXPECT_TRUE(f.isFlow());
  EXPECT_EQ(f.headers(), QStringList({"Date and Time", "Average (USG/min)", "Time of Maximium", "Maximum (USG/min)",
                                      "Time of Minimum", "Minimum (USG/min)", "Interval Total (USG)"}));

  DataLog bad;
  // Unit 99 is not a known flow unit, so isFlow() is false and the average heading shows "NA".
  TripleLog(bad, 1, 99, Minutes({1}), Minutes({2}), Minutes({3}));
  const RowModel b(bad, 1, 1, 2);
  EXPECT_FALSE(b.isFlow());
  EXPECT_EQ(b.headers()[1], QStringLiteral("Average (NA)"));
  // Indices (2, 1, 1) on this one-pane log make the model report error 9.
  EXPECT_EQ(RowModel(bad, 2, 1, 1).error(), 9);
}

// A lone box at points 21..29 in a series of 60 points.
class AlignmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<Sample> v = Minutes(std::vector<float>(20, 1.0f));
    // The box takes points 21..29, so point 20 is the last reading before it and the points after
    // the box start at 30.
    AppendBox(v, 21, 40, 1.0f, 12.0f, 0.0f, 1.0f);
    for (Sample x : Minutes(std::vector<float>(31, 2.0f), 41)) v.push_back(x);
    SingleLog(log, v);
  }
  DataLog log;
};

TEST_F(AlignmentTest, RunsNeverStartInsideAnEventBox) {
  const RowModel m(log, 1, 1, 1);
  const double sampleBefore = log.Panes[1].Channels[1].Series[1].PointList[20].Time;
  const struct {
    int wanted, start;
    bool prev;
  } cases[] = {{-5, 1, false}, {0, 1, false},  {1, 1, false},  {5, 5, false},  {19, 19, false},
               {21, 19, false}, {28, 19, false}, {29, 21, true}, {30, 30, false}};
  for (const auto& c : cases) {
    const StartAlignment a = m.AlignStart(c.wanted);
    EXPECT_EQ(a.start, c.start) << c.wanted;
    EXPECT_EQ(a.prevTime, c.prev ? sampleBefore : 0.0) << c.wanted;
  }
}

TEST(RowModelTest, EventRowsOfEachLayout) {
  std::vector<Sample> v = Minutes({1, 2});
  // A top value of 12.31 gives event code 31, and the box fills points 3..11.
  AppendBox(v, 3, 30, 1.0f, 12.31f, 0.0f, 1.0f);  // download box
  v.push_back({kDay0 + 31 * kMinute, 3});
  DataLog single;
  SingleLog(single, v);
  const RowModel m(single, 1, 1, 1);
  RunState st;
  std::array<TableRow, 2> rows;
  int count = 0;
  std::int32_t next = 0;
  ASSERT_EQ(m.RowsAt(3, st, rows, count, next), 0);
  EXPECT_EQ(count, 2);
  // One call gives both the opening row and the closing row of the box, and next skips to point
  // 12, the first point after it.
  EXPECT_EQ(next, 12);
  EXPECT_EQ(ClipboardRowText(rows[0]), DateCellText(kDay0 + 3 * kMinute) + "\tDOWNLOAD STARTED ");
  EXPECT_EQ(ClipboardRowText(rows[1]), DateCellText(kDay0 + 30 * kMinute) + "\tDOWNLOAD COMPLETED ");
  // A box cut off by the series' end ends the run.
  single.Panes[1].Channels[1].Series[1].SetPointCount(8);
  // With only 8 points the box has no end, and RowsAt returns 9.
  EXPECT_EQ(m.RowsAt(3, st, rows, count, next), 9);

  std::vector<Sample> p = Minutes({1, 2});
  AppendBox(p, 3, 30, 1.0f, 12.0f, 0.0f, 1.0f);  // power box
  DataLog triple;
  // A box top of 12.0 gives code 0. In a triple, the event shows in two columns: the failure word,
  // and the down or up word.
  TripleLog(triple, 1, 0, p, p, p);
  const RowModel t(triple, 1, 1, 2);
  ASSERT_EQ(t.RowsAt(3, st, rows, count, next), 0);
  EXPECT_EQ(ClipboardRowText(rows[0]), DateCellText(kDay0 + 3 * kMinute) + "\t\tPOWER FAILURE\t\tPOWER DOWN");
  EXPECT_EQ(ClipboardRowText(rows[1]), DateCellText(kDay0 + 30 * kMinute) + "\t\tPOWER FAILURE\t\tPOWER UP");
}

TEST(RowModelTest, TripleExtremesSearchBackOverBoxesAndShowTimeAloneOnTheSameDay) {
  // Average stamped 00:00 on day 2; maximum at 23:40 the day before; minimum
  // at 23:40 of day 2 (same day of the month: the time alone).
  const double avgTime = kDay0 + 1;
  std::vector<Sample> max(10, Sample{kDay0 + 0.5, 7.0f}), avg(10, Sample{avgTime, 5.0f}), min(10, Sample{avgTime, 1.0f});
  max[9] = {kDay0 + 23 * 1.0 / 24 + 40 * kMinute, 9.0f};
  min[9] = {avgTime + 23 * 1.0 / 24 + 40 * kMinute, 0.5f};
  DataLog log;
  TripleLog(log, 1, 0, min, avg, max);
  log.Panes[1].Channels[1].Series[3].PointList[10].Value = NoValue;  // point 10: take point 1
  log.Panes[1].Channels[1].Series[3].PointList[1] = {kDay0 + 23.0 / 24 + 40 * kMinute, 9.0f};
  const RowModel m(log, 1, 1, 2);
  RunState st;
  std::array<TableRow, 2> rows;
  int count = 0;
  std::int32_t next = 0;
  ASSERT_EQ(m.RowsAt(10, st, rows, count, next), 0);
  // The average falls exactly at midnight, so it shows the date alone. The maximum lies on another
  // day, so it shows the full date and time. The minimum falls on the average's day of the month,
  // so it shows the time alone.
  EXPECT_EQ(ClipboardRowText(rows[0]), QStringLiteral("2009-07-07\t5.000\t2009-07-06 23:40:00\t9.000\t23:40:00\t0.500"));
  // A search below point 1 ends the run.
  log.Panes[1].Channels[1].Series[3].PointList[1].Value = NoValue;
  // With point 1 empty too, the search back has no point left, and RowsAt returns 9.
  EXPECT_EQ(m.RowsAt(10, st, rows, count, next), 9);
}

TEST(RowModelTest, FlowIntervalTotals) {
  // 60 USG/min = 1 USG/s. Samples at minutes 30, 120 (after a 30-minute box), 150.
  std::vector<Sample> v = {{kDay0 + 30 * kMinute, 60.0f}};
  // Points: 1 at minute 30, 2..10 the box from minute 60 to 90, 11 at minute 120, 12 at minute
  // 150.
  AppendBox(v, 60, 90, 60.0f, 12.0f, 0.0f, 60.0f);
  v.push_back({kDay0 + 120 * kMinute, 60.0f});
  v.push_back({kDay0 + 150 * kMinute, 60.0f});
  struct Case {
    QString intervalText;
    std::int32_t from;
    double prev;
    QStringList totals;
  } cases[] = {{"1800", 1, 0, {"* 1800.000 *", "* 3600.000 *", "1800.000"}},
               {"", 1, 0, {"1800.000", "* 3600.000 *", "1800.000"}},  // interval code 9: 1800 s
               {"", 2, 0, {"NA", "1800.000"}},                         // a run that begins with a box
               {"", 2, v[0].t, {"* 3600.000 *", "1800.000"}}};
  for (const Case& c : cases) {
    DataLog log;
    TripleLog(log, 4, kUsgPerMinute, v, v, v, 9);
    log.IntervalText = c.intervalText;
    const RowModel m(log, 1, 1, 2);
    RunState st;
    st.prevTime = c.prev;
    QStringList totals;
    std::array<TableRow, 2> rows;
    // RowsAt writes the next index straight into i. Only single rows are collected; the two rows
    // of a box are skipped.
    for (std::int32_t i = c.from; i <= m.pointCount();) {
      int count = 0;
      ASSERT_EQ(m.RowsAt(i, st, rows, count, i), 0);
      if (count == 1) totals << TotalCellText(rows[0]);
    }
    EXPECT_EQ(totals, c.totals) << c.intervalText.toStdString() << " from " << c.from;
  }
  DataLog words;
  TripleLog(words, 4, kUsgPerMinute, v, v, v);
  words.IntervalText = QStringLiteral("half an hour");
  RunState st;
  std::array<TableRow, 2> rows;
  int count = 0;
  std::int32_t next = 0;
  // An interval text that is not a number gives error 13 on the first call.
  EXPECT_EQ(RowModel(words, 1, 1, 2).RowsAt(1, st, rows, count, next), 13);
}

// Records that came in two parts, 90 days apart, a flow of 1 USG/s read
// every 30 minutes: no interval total reaches across the stretch that did not
// come, and the first row after it, whose interval the stretch cuts, has none
// ("NA"): not a whole interval of time that may never have come. An event box
// at either side of the stretch, and a run that starts after it or aligned on
// a box, change nothing of that.
TEST(RowModelTest, TheFirstRowAfterAStretchThatDidNotComeHasNoTotal) {
  // 90 days in minutes. The second part begins this far after the first.
  const int later = 90 * 1440;
  auto at = [](int minute) { return Sample{kDay0 + minute * kMinute, 60.0f}; };
  auto withBox = [](std::vector<Sample> v, int from, int to) {
    AppendBox(v, from, to, 60.0f, 12.0f, 0.0f, 60.0f);
    return v;
  };
  const std::vector<Sample> plain = {at(30), at(60), at(later + 90), at(later + 120)};
  std::vector<Sample> boxAfter = withBox({at(30), at(60)}, later + 60, later + 90);
  boxAfter.push_back(at(later + 120));
  boxAfter.push_back(at(later + 150));
  std::vector<Sample> boxBefore = withBox({at(30), at(60)}, 60, 90);
  boxBefore.push_back(at(later + 90));
  boxBefore.push_back(at(later + 120));
  // In the whole log, the row at minute later + 90 follows the one at minute 60. That is (later +
  // 30) minutes at 60 USG/min.
  const QString across = ValueText((later + 30) * 60.0);
  const struct Case {
    const char* what;
    const std::vector<Sample>& v;
    std::int32_t partEndsAfter;  // 0: a whole log
    std::int32_t wanted;         // where the run should start (aligned)
    QStringList totals;
  } cases[] = {
      {"whole log", plain, 0, 1, {"1800.000", "1800.000", across, "1800.000"}},
      {"in parts", plain, 2, 1, {"1800.000", "1800.000", "NA", "1800.000"}},
      {"in parts, from the first row after the stretch", plain, 2, 3, {"NA", "1800.000"}},
      {"a box after the stretch", boxAfter, 2, 1, {"1800.000", "1800.000", "", "", "NA", "1800.000"}},
      {"a box after the stretch, aligned on it", boxAfter, 2, 11, {"", "", "NA", "1800.000"}},
      {"a box ends the older part", boxBefore, 11, 1, {"1800.000", "1800.000", "", "", "NA", "1800.000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataLog log;
    TripleLog(log, 4, kUsgPerMinute, c.v, c.v, c.v, 9);
    const LogPointArray& points = log.Panes[1].Channels[1].Series[2].PointList;
    // PartEndsAfter marks a part ending after the given point of the average series. A value of 0
    // leaves the log whole.
    if (c.partEndsAfter)
      log.PartEnds = PartEndsAfter(points, points.Count(), std::vector<std::int32_t>{c.partEndsAfter});
    ASSERT_EQ(log.PartEnds.size(), c.partEndsAfter ? 1u : 0u);
    const RowModel m(log, 1, 1, 2);
    const StartAlignment a = m.AlignStart(c.wanted);
    RunState st;
    // As the application does, the run starts where AlignStart says, with its prevTime.
    st.prevTime = a.prevTime;
    QStringList totals;
    std::array<TableRow, 2> rows;
    for (std::int32_t i = a.start; i <= m.pointCount();) {
      int count = 0;
      ASSERT_EQ(m.RowsAt(i, st, rows, count, i), 0);
      // Here every row is collected. Rows of an event box have an empty total cell, which the
      // expected lists show as "".
      for (int r = 0; r < count; ++r) totals << TotalCellText(rows[std::size_t(r)]);
    }
    // A failure message also prints the subtitle that the log shows.
    EXPECT_EQ(totals.join('|').toStdString(), c.totals.join('|').toStdString()) << ShownSubtitle(log).toStdString();
  }
}

}  // namespace
}  // namespace zurozi
