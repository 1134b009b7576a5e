// The installed minimum/average/maximum sample zoomed in its chart window:
// Snapshot and Extract Plot make logs whose series are cut by the triple's
// rows, whose charts build without a box, and which save and open again.
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/main_window.h"
#include "support/scripted_prompts.h"
#include "support/test_home.h"

#include "core/datalog.h"
#include "core/ui/filecommands.h"
#include "core/ui/frm_main.h"
#include "graph/ui/dldata.h"
#include "platform/chartcontrol.h"
#include "platform/forms.h"
#include "tools/ui/toolsui.h"

namespace zurozi {
namespace {

const QString kSample = QStringLiteral(ZUROZI_FIXTURES "/../../resources/samples/Formatted WNB.Dat");

class TripleSnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override { main = test::StartTestMainWindow(); }
  void TearDown() override { test::CloseTestMainWindow(); }

  // The chart window of a slot, built.
  static DLdata* Build(std::int16_t slot) {
    auto* chart = qobject_cast<DLdata*>(DataLogs()[slot].Window.data());
    if (chart && chart->tmr_BuildGraph()->isActive()) chart->tmr_BuildGraph_Timer();
    return chart;
  }
  static std::vector<std::int16_t> InUse() {
    std::vector<std::int16_t> out;
    for (std::int16_t k = 1; k <= DataLogCount(); ++k)
      if (DataLogs()[k].InUse) out.push_back(k);
    return out;
  }
  // The slot that shows the file at path, or 0.
  static std::int16_t SlotOf(const QString& path) {
    for (std::int16_t k = 1; k <= DataLogCount(); ++k)
      if (DataLogs()[k].InUse && DataLogs()[k].FilePath == path) return k;
    return 0;
  }
  static void Close(DLdata* chart) {
    chart->SilentClose = true;
    EXPECT_TRUE(Forms::Unload(chart));
  }
  void Activate(QWidget* w) {
    main->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(Forms::Host(w)));
  }
  void Trigger(const char* name) { main->menuItem(QString::fromLatin1(name))->trigger(); }

  test::TestHome home;
  frm_main* main = nullptr;
};

// The counts of a log's three series, "n/n/n".
std::string Counts(const DataLog& log) {
  const LogChannel& ch = log.Panes[1].Channels[1];
  std::string out;
  for (std::int16_t s = 1; s <= ch.SeriesCount(); ++s)
    out += (s > 1 ? "/" : "") + std::to_string(ch.Series[s].PointCount());
  return out;
}

TEST_F(TripleSnapshotTest, ZoomedSnapshotsAndExtractsBuildSaveAndOpenAgain) {
  LoadLog(loadmode::CommandLine, 0, kSample);
  const std::int16_t src = SlotOf(kSample);
  ASSERT_GT(src, 0);
  DLdata* chart = Build(src);
  ASSERT_NE(chart, nullptr);
  const LogChannel& ch = DataLogs()[src].Panes[1].Channels[1];
  const LogPointArray ave = ch.Series[2].PointList;
  const LogPointArray min = ch.Series[1].PointList;
  // Views from a row's time, a minimum's time or between rows, to another.
  const struct {
    double low, high;
  } views[] = {{ave[10].Time, ave[300].Time},
               {min[400].Time, min[791].Time},
               {ave[1200].Time + 0.01, ave[1590].Time + 0.02},
               {min[2001].Time - 0.001, ave[2301].Time},
               {ave[2].Time, ave[2].Time + 0.5}};
  int saved = 0;
  for (const auto& v : views) {
    SCOPED_TRACE(testing::Message() << "view " << v.low << " to " << v.high);
    Activate(chart);
    chart->extZoomIn(v.low, v.high);
    ASSERT_GT(chart->Zoom, 0);
    for (const char* command : {"mnu_TSnapshot", "mnu_TExtract"}) {
      SCOPED_TRACE(command);
      Activate(chart);
      const std::vector<std::int16_t> before = InUse();
      Trigger(command);
      const std::vector<std::int16_t> after = InUse();
      ASSERT_EQ(after.size(), before.size() + 1);
      std::int16_t made = 0;
      for (std::int16_t k : after)
        if (std::find(before.begin(), before.end(), k) == before.end()) made = k;
      const DataLog& log = DataLogs()[made];
      const LogChannel& got = log.Panes[1].Channels[1];
      if (got.SeriesCount() == 3) {
        EXPECT_EQ(got.Series[1].PointCount(), got.Series[2].PointCount()) << Counts(log);
        EXPECT_EQ(got.Series[3].PointCount(), got.Series[2].PointCount()) << Counts(log);
      }
      // The chart builds: a box would fail the test.
      DLdata* built = Build(made);
      ASSERT_NE(built, nullptr);
      EXPECT_FALSE(built->BuildInProgress());
      EXPECT_EQ(log.InUse, VbTrue);
      // Saved, closed and opened again as it was.
      const QString path = home.path() + QStringLiteral("/Cut %1.Dat").arg(++saved);
      const std::string counts = Counts(log);
      {
        test::ScriptedPrompts script;
        script.save(path);
        EXPECT_EQ(SaveLog(made, saveop::SaveAs), VbTrue);
      }
      Close(built);
      LoadLog(loadmode::CommandLine, 0, path);
      const std::int16_t again = SlotOf(path);
      ASSERT_GT(again, 0) << "opened again";
      EXPECT_EQ(Counts(DataLogs()[again]), counts);
      DLdata* reopened = Build(again);
      ASSERT_NE(reopened, nullptr);
      Close(reopened);
    }
  }
}

// A log the reader would refuse (a triple left unequal) is not written: Save
// As names error 321 in a box, no file appears and the log stays changed.
TEST_F(TripleSnapshotTest, SaveRefusesATripleTheReaderWouldRefuse) {
  LoadLog(loadmode::CommandLine, 0, kSample);
  const std::int16_t slot = SlotOf(kSample);
  ASSERT_GT(slot, 0);
  ASSERT_NE(Build(slot), nullptr);
  DataLog& log = DataLogs()[slot];
  log.Panes[1].Channels[1].Series[3].SetPointCount(2999);
  log.Modified = VbTrue;
  const QString path = home.path() + QStringLiteral("/Unequal.Dat");
  {
    test::ScriptedPrompts script;
    script.save(path).answer(mb::Ok, QStringLiteral("Error: 321 ("));
    EXPECT_EQ(SaveLog(slot, saveop::SaveAs), VbFalse);
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[1].title, QStringLiteral("Error saving log file."));
  }
  EXPECT_FALSE(QFileInfo::exists(path));
  EXPECT_EQ(QDir(home.path()).entryList({QStringLiteral("Unequal*")}, QDir::Files | QDir::Hidden), QStringList());
  EXPECT_EQ(log.Modified, VbTrue);
  EXPECT_EQ(log.FilePath, kSample);
  Close(qobject_cast<DLdata*>(log.Window.data()));
}

}  // namespace
}  // namespace zurozi
