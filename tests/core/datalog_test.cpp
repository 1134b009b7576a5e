/*
 * Checks the log model. It covers the one-based arrays and slot handling in DataLogList (taking,
 * reserving, reusing, freeing, overflow), as well as the working file name and the subtitle text.
 * It also covers the last-reading search, series lookup by id and the halving search by time.
 * FillSeries, Days, OpenLog and TwoPaneLog build the small logs the cases use. The last two tests
 * change process-wide state and put it back at the end.
 */
#include "core/datalog.h"
#include "core/daynumber.h"
#include "core/errors.h"
#include "radio/radioglobals.h"

#include <gtest/gtest.h>

#include <vector>

namespace zurozi {
namespace {

// A log with one pane, one channel and one series at the given times.
void FillSeries(DataLog& log, const std::vector<double>& times) {
  // Each level is sized before it is indexed, since the arrays start empty and index from 1.
  log.SetPaneCount(1);
  log.Panes[1].SetChannelCount(1);
  log.Panes[1].Channels[1].SetSeriesCount(1);
  LogSeries& s = log.Panes[1].Channels[1].Series[1];
  s.SetPointCount(std::int32_t(times.size()));
  // Point i+1 gets the i-th time and the value i, so the values tell the points apart.
  for (std::size_t i = 0; i < times.size(); ++i) s.PointList[std::int32_t(i + 1)] = {times[i], float(i)};
}

std::vector<double> Days(int first, int last) {
  std::vector<double> t;
  // Inclusive: Days(1, 5) gives 1, 2, 3, 4, 5.
  for (int d = first; d <= last; ++d) t.push_back(d);
  return t;
}

// Takes a slot and completes it, as a one-step producer does.
std::int16_t OpenLog(DataLogList& list) {
  const SlotTaken t = list.TakeSlot();
  // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function that
  // returns a value.
  EXPECT_TRUE(t);
  list.MarkInUse(t.Slot);
  return t.Slot;
}

TEST(OneBasedArray, CountIsTheUpperBoundAndResizeKeepsElements) {
  OneBasedArray<int, std::int16_t> a;
  EXPECT_EQ(a.Count(), 0);
  EXPECT_EQ(a.Find(0), nullptr);
  // Count() is both the size and the highest valid index.
  a.Resize(3);
  a[1] = 10;
  a[3] = 30;
  a.Resize(5);
  EXPECT_EQ(a.Count(), 5);
  EXPECT_EQ(a[1], 10);
  EXPECT_EQ(a[3], 30);
  EXPECT_EQ(a.Items().size(), 5u);
  a.Resize(2);
  EXPECT_EQ(a.Count(), 2);
  EXPECT_EQ(a.Find(3), nullptr);
  EXPECT_EQ(a.Find(0), nullptr);  // element 0 is never used
  // A negative size leaves an empty array.
  a.Resize(-4);
  EXPECT_EQ(a.Count(), 0);

  OneBasedArray<char, std::int8_t> full;
  // 127 is the most an int8 index can hold, so Append finds no room and returns null.
  full.Resize(127);
  EXPECT_EQ(full.Append('x'), nullptr);
  EXPECT_EQ(full.Count(), 127);
}

TEST(DataLogSlots, FirstProducerGetsSlotOne) {
  DataLogList list;
  EXPECT_EQ(list.Count(), 0);
  const SlotTaken t = list.TakeSlot();
  EXPECT_EQ(t.Slot, 1);
  EXPECT_EQ(t.Error, 0);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Find(0), nullptr);  // element 0 is never a log
}

TEST(DataLogSlots, ClosedSlotIsReusedAndCountStays) {
  DataLogList list;
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(OpenLog(list), i);
  list[2].LogTitle = "old title";
  list[2].SensorSerial = 123456;
  list[2].CellSiteIndex = 4;
  FillSeries(list[2], Days(1, 5));
  // The slot's contents stay until the next TakeSlot.
  list.FreeSlot(2);  // its window closed

  const SlotTaken t = list.TakeSlot();
  EXPECT_EQ(t.Slot, 2);
  EXPECT_EQ(list.Count(), 3);
  // Overwritten field by field, not cleared...
  EXPECT_EQ(list[2].LogTitle, "old title");
  EXPECT_EQ(list[2].Panes[1].Channels[1].Series[1].PointCount(), 5);
  // ...but a new log has no logger serial and no radio-logging site unless set.
  EXPECT_EQ(list[2].SensorSerial, 0);
  EXPECT_EQ(list[2].CellSiteIndex, 0);
}

TEST(DataLogSlots, ReservedSlotIsNotHandedOut) {
  DataLogList list;
  // A decoder takes slot 1 and builds it over several ticks with InUse 0.
  const SlotTaken decoding = list.TakeSlot();
  ASSERT_EQ(decoding.Slot, 1);
  EXPECT_EQ(list[1].InUse, VbFalse);
  // IsFree is false for a reserved slot even though its InUse is VbFalse.
  EXPECT_FALSE(list.IsFree(1));
  // A file opened between two ticks gets a slot of its own.
  EXPECT_EQ(OpenLog(list), 2);
  EXPECT_EQ(list.Count(), 2);
  // Completed: in use; freed by its window: handed out again.
  EXPECT_TRUE(list.MarkInUse(1));
  EXPECT_FALSE(list.IsFree(1));
  list.FreeSlot(1);
  EXPECT_EQ(list.TakeSlot().Slot, 1);
  // Abandoned by its producer: free as well.
  list.FreeSlot(1);
  EXPECT_EQ(list.TakeSlot().Slot, 1);
  // Reuse never grows the list: after all the taking and freeing there are still two slots.
  EXPECT_EQ(list.Count(), 2);
}

TEST(DataLogSlots, CompletedSlotFreedByWritingInUseIsReused) {
  DataLogList list;
  OpenLog(list);
  list[1].InUse = VbFalse;  // a window unload that writes the flag directly
  EXPECT_TRUE(list.IsFree(1));
  EXPECT_EQ(list.TakeSlot().Slot, 1);
}

TEST(DataLogSlots, FullListReportsOverflow) {
  DataLogList list;
  // Reserved slots alone, never marked in use, fill the list to the int16 limit.
  for (int i = 0; i < DataLogList::MaxSlots; ++i) list.TakeSlot();
  EXPECT_EQ(list.Count(), 32767);
  const SlotTaken t = list.TakeSlot();
  EXPECT_FALSE(t);
  EXPECT_EQ(t.Error, err::Overflow);
  EXPECT_EQ(list.Count(), 32767);
  // Freeing the last slot makes room again, and TakeSlot hands that slot back.
  list.FreeSlot(32767);
  EXPECT_EQ(list.TakeSlot().Slot, 32767);
}

TEST(DataLogSlots, OutOfRangeSlotsChangeNothing) {
  DataLogList list;
  OpenLog(list);
  // 0 is the unused element, -1 is negative, 2 is past Count and 32767 is the type's maximum; none
  // may touch slot 1.
  for (int slot : {0, -1, 2, 32767}) {
    EXPECT_FALSE(list.MarkInUse(std::int16_t(slot))) << slot;
    EXPECT_FALSE(list.FreeSlot(std::int16_t(slot))) << slot;
    EXPECT_FALSE(list.SetWorkingFilePath(std::int16_t(slot), "/logs")) << slot;
  }
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list[1].InUse, VbTrue);
}

TEST(DataLogSlots, WorkingNameSurvivesAChangeOfLogFolder) {
  DataLogList list;
  OpenLog(list);
  const std::int16_t slot = OpenLog(list);
  ASSERT_TRUE(list.SetWorkingFilePath(slot, "/home/eng/Logs"));
  // The working name is Data, the slot number and .Dat inside the given folder.
  EXPECT_EQ(list[slot].FilePath, "/home/eng/Logs/Data2.Dat");
  EXPECT_TRUE(list[slot].HasWorkingFilePath());
  list[slot].FilePath = "/home/eng/Logs/Site 1.Dat";  // saved
  EXPECT_FALSE(list[slot].HasWorkingFilePath());

  // A log read from its file into the reused slot has no working name.
  list.FreeSlot(slot);
  list[slot].FilePath = "/home/eng/Logs/Data2.Dat";
  // FilePath still reads Data2.Dat, yet TakeSlot clears the working-name mark, so the check is not
  // a comparison of the path alone.
  list.TakeSlot();
  EXPECT_FALSE(list[slot].HasWorkingFilePath());
}

TEST(DataLogSlots, RadioLoggingCloseClearsEverySiteIndex) {
  DataLogList list;
  // The three new logs get site indexes 1, 2 and 3.
  for (int i = 0; i < 3; ++i) list[OpenLog(list)].CellSiteIndex = std::int16_t(i + 1);
  list.ClearCellSiteIndexes();
  for (std::int16_t s = 1; s <= 3; ++s) EXPECT_EQ(list[s].CellSiteIndex, 0);
}

TEST(DataLogText, SubtitleFormat) {
  // The subtitle drops seconds and prints the hour without a leading zero but the minutes with two
  // digits.
  const double first = toDayNumber(QDate(2010, 1, 5), QTime(8, 30, 45));
  const double last = toDayNumber(QDate(2010, 11, 25), QTime(17, 5));
  EXPECT_EQ(LogRangeSubtitle(first, last), "From: Jan 05 2010 8:30 To Nov 25 2010 17:05");
}

// Pane 1: channel with series ids 4, 7; pane 2: channel with series ids 7, 9.
DataLog TwoPaneLog() {
  DataLog log;
  log.SetPaneCount(2);
  // Id 7 is in both panes so the search order can be checked.
  const std::int16_t ids[2][2] = {{4, 7}, {7, 9}};
  for (std::int16_t p = 1; p <= 2; ++p) {
    log.Panes[p].SetChannelCount(1);
    LogChannel& c = log.Panes[p].Channels[1];
    c.SetSeriesCount(2);
    for (std::int16_t s = 1; s <= 2; ++s) c.Series[s].SeriesId = ids[p - 1][s - 1];
  }
  return log;
}

// A closing copy (the last point again, same time and value) is no reading;
// an event box's own last point, the second of its two closing NoValue
// points, is.
TEST(LastReadingIndex, ClosingCopyIsNoReading) {
  const float X = NoValue;
  const struct {
    const char* what;
    std::vector<std::pair<double, float>> points;
    std::int32_t last;
  } cases[] = {
      {"empty", {}, 0},
      {"one point", {{1, 5}}, 1},
      {"a point copied alone", {{1, 5}, {1, 5}}, 1},
      {"last point a reading", {{1, 5}, {2, 6}, {3, 7}}, 3},
      {"closing copy", {{1, 5}, {2, 6}, {3, 7}, {3, 7}}, 3},
      {"same time, other value", {{1, 5}, {2, 6}, {2, 7}}, 3},
      {"same value, later time", {{1, 5}, {2, 6}, {3, 6}}, 3},
      {"ends in a box", {{1, 5}, {2, X}, {2, 5}, {2, 9}, {2, 0}, {4, 0}, {4, 9}, {4, 6}, {4, X}, {4, X}}, 10},
      {"box and its copy",
       {{1, 5}, {2, X}, {2, 5}, {2, 9}, {2, 0}, {4, 0}, {4, 9}, {4, 6}, {4, X}, {4, X}, {4, X}},
       10},
  };
  // 0 means no reading; "a point copied alone" shows that a copy is dropped even when only one
  // reading comes before it.
  for (const auto& c : cases) {
    LogSeries s;
    s.SetPointCount(std::int32_t(c.points.size()));
    for (std::size_t i = 0; i < c.points.size(); ++i)
      s.PointList[std::int32_t(i + 1)] = {c.points[i].first, c.points[i].second};
    EXPECT_EQ(LastReadingIndex(s), c.last) << c.what;
  }
}

TEST(FindLogItemById, FirstMatchInPaneChannelSeriesOrder) {
  DataLogList list;
  const std::int16_t slot = OpenLog(list);
  list[slot] = TwoPaneLog();
  struct Case { std::int16_t id, pane, channel, series; };
  const Case cases[] = {
      {4, 1, 1, 1}, {7, 1, 1, 2},  // 7 is carried twice: pane 1 wins
      {9, 2, 1, 2}, {5, -1, -1, -1}, {-1, -1, -1, -1},
  };
  // Ids 5 and -1 are carried nowhere: Pane, Channel and Series are all -1 and Error is still 0.
  for (const Case& c : cases) {
    const LogItemRef r = FindLogItemById(list, slot, c.id);
    EXPECT_EQ(r.Error, 0);
    EXPECT_EQ(r.Pane, c.pane) << c.id;
    EXPECT_EQ(r.Channel, c.channel) << c.id;
    EXPECT_EQ(r.Series, c.series) << c.id;
    // Found() agrees with Pane being above 0 in every case.
    EXPECT_EQ(r.Found(), c.pane > 0);
  }
}

TEST(FindLogItemById, SlotOutsideTheListIsAnErrorForTheCaller) {
  DataLogList empty;
  // An empty list has no element 0 either, so even slot 0 is out of range.
  EXPECT_EQ(FindLogItemById(empty, 0, 0).Error, err::SubscriptOutOfRange);
  DataLogList list;
  OpenLog(list);
  OpenLog(list);
  for (std::int16_t slot : {3, -1, 32767}) {
    const LogItemRef r = FindLogItemById(list, slot, 0);
    EXPECT_EQ(r.Error, err::SubscriptOutOfRange) << slot;
    EXPECT_FALSE(r.Found());
  }
  // Element 0 exists and holds nothing.
  const LogItemRef zero = FindLogItemById(list, 0, 0);
  EXPECT_EQ(zero.Error, 0);
  EXPECT_EQ(zero.Pane, -1);
}

TEST(FindSampleByTime, HalvingSearchResults) {
  struct Case { std::vector<double> times; double time; std::int32_t index; };
  const std::vector<double> ten = Days(1, 10), hundred = Days(1, 100);
  // Times before the first point give 1 and times after the last give the last index. In-between
  // times give the index the halving settles on: 5.5 gives 6 in 1..10 but 1 in {5, 6}.
  const Case cases[] = {
      {ten, 3, 3}, {ten, 7, 7}, {ten, 10, 10}, {ten, 11, 10}, {ten, 0, 1},
      {ten, 5.5, 6}, {ten, 1.5, 2},
      {{5, 6}, 5.5, 1}, {{5, 6}, 6, 2}, {{5, 6}, 7, 2}, {{5, 6}, 4, 1},
      {{5}, 0, 1}, {{5}, 5, 1}, {{5}, 9, 1},
      {hundred, 37, 37}, {hundred, 37.5, 38}, {hundred, 51, 51},
      {hundred, 0.5, 1}, {hundred, 200, 100},
  };
  for (const Case& c : cases) {
    DataLog log;
    FillSeries(log, c.times);
    EXPECT_EQ(FindSampleByTime(log.Panes[1].Channels[1].Series[1].PointList, c.time), c.index)
        << c.times.size() << " points, time " << c.time;
  }
}

TEST(FindSampleByTime, RepeatedTimesGiveAPointAtThatTime) {
  const std::vector<std::vector<double>> lists = {
      {1, 2, 2, 2, 3}, {1, 1, 1, 1}, {1, 2, 3, 3, 3, 3, 3, 4}, {1, 4, 4, 4, 4, 4, 4, 4, 4, 9}};
  for (const auto& times : lists) {
    DataLog log;
    FillSeries(log, times);
    const LogPointArray& points = log.Panes[1].Channels[1].Series[1].PointList;
    // Only the time is checked, not which of the equal points comes back.
    for (double t : times) {
      const std::int32_t i = FindSampleByTime(points, t);
      ASSERT_TRUE(points.Contains(i));
      EXPECT_EQ(points[i].Time, t);
    }
  }
}

TEST(FindSampleByTime, StepLimitGivesMinusOne) {
  // Only series far beyond a million points need 30 probes.
  const std::int32_t huge = 2147483647;
  // The time at index n is n, so each target's index is known without building a series.
  auto timeAt = [](std::int64_t n) { return double(n); };
  EXPECT_EQ(HalvingTimeSearch(huge, timeAt, 1.0), -1);     // 30th probe lands on it
  EXPECT_EQ(HalvingTimeSearch(huge, timeAt, 2.0), 2);      // met on the 29th
  EXPECT_EQ(HalvingTimeSearch(huge, timeAt, 12345.5), -1);
  EXPECT_EQ(HalvingTimeSearch(huge, timeAt, double(huge)), -1);
}

TEST(FindSampleByTime, MissingLogSeriesOrPointsGiveZero) {
  DataLogList list;
  // A slot that does not exist yet gives 0, not an error.
  EXPECT_EQ(FindSampleByTime(list, 1, 1, 5.0), 0);
  const std::int16_t slot = OpenLog(list);
  EXPECT_EQ(FindSampleByTime(list, slot, 1, 5.0), 0);  // no panes yet
  FillSeries(list[slot], Days(1, 10));
  EXPECT_EQ(FindSampleByTime(list, slot, 1, 5.0), 5);
  EXPECT_EQ(FindSampleByTime(list, slot, 2, 5.0), 0);
  EXPECT_EQ(FindSampleByTime(list, 0, 1, 5.0), 0);
  EXPECT_EQ(FindSampleByTime(list, -3, 1, 5.0), 0);
  // A series left with no points also gives 0.
  list[slot].Panes[1].Channels[1].Series[1].SetPointCount(0);
  EXPECT_EQ(FindSampleByTime(list, slot, 1, 5.0), 0);
}

TEST(DataLogsOfTheRun, GlobalListAndLookups) {
  // DataLogs() is shared by the whole test binary, so it is emptied before and after.
  DataLogs().ResetForTests();
  EXPECT_EQ(DataLogCount(), 0);
  const SlotTaken t = DataLogs().TakeSlot();
  EXPECT_EQ(DataLogCount(), 1);
  FillSeries(DataLogs()[t.Slot], Days(1, 10));
  // Id 0 is set so that FindLogItemById(t.Slot, 0) has a series to match.
  DataLogs()[t.Slot].Panes[1].Channels[1].Series[1].SeriesId = 0;
  EXPECT_EQ(FindSampleByTime(t.Slot, 1, 7.0), 7);
  EXPECT_EQ(FindLogItemById(t.Slot, 0).Series, 1);
  // Only one slot was taken, so slot 2 is past Count.
  EXPECT_EQ(FindLogItemById(2, 0).Error, err::SubscriptOutOfRange);
  DataLogs().ResetForTests();
}

TEST(RadioGlobals, ActivityRestartsSignalChecksOnlyWithSites) {
  // With no cell sites, activity leaves the countdown at 500.
  CellSites().Resize(0);
  SignalCheckTicks = 500;
  RestartSignalChecksOnActivity();
  EXPECT_EQ(SignalCheckTicks, 500);
  CellSites().Resize(2);
  CellSites()[2].LogIndex = 3;
  EXPECT_EQ(CellSiteCount(), 2);
  RestartSignalChecksOnActivity();
  EXPECT_EQ(SignalCheckTicks, SignalCheckStartTicks);
  // The globals are put back for the tests that follow.
  CellSites().Resize(0);
  SignalCheckTicks = 0;
}

}  // namespace
}  // namespace zurozi
