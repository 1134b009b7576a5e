// Retrievals from the simulated logger that end before the end of its
// memory, over a pseudo-terminal on the real clock: the line drops at a known
// block (an unwrapped memory, a wrapped one cut in its newer part and one cut
// in its older part), or the user cancels. One box says how far it came; the
// log holds every record that came, each at the time the logger took it, and
// nothing else; its subtitle says it is incomplete, in the chart, the saved
// .Dat file and the table's outputs.
#include "core/datfile.h"
#include "core/daynumber.h"
#include "download/decoders/quillfin.h"
#include "download/ui/retrieval_fixture.h"
#include "logger/loggerstatus.h"
#include "sim/loggersim.h"
#include "support/scripted_prompts.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace zurozi {
namespace {

constexpr std::int32_t Serial = 66770;
constexpr int BlockBytes = 128;
constexpr std::int64_t Capacity = 16384;  // records in 64 KiB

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
  // `logged` records, the newest about half a minute ago.
  void LoggedUntilNow(std::int64_t logged) {
    sim::LoggerSimState s = sim::DemoLoggerState(60, 1, 121, 1234, now_);
    s.header[7] = 0xFF;
    s.header[8] = 30;
    s.header[13] = 1;
    sim::StartSoThatLogged(s, now_, logged);
    logger_.setState(s);
  }

  // The line drops instead of the reply to data block `blocks` + 1.
  void DropAfterBlocks(int blocks) {
    sim::LoggerSimState s = logger_.state();
    s.dropLineAtBlock = blocks + 1;
    logger_.setState(s);
  }

  // The logger's own indices of the records that came below arrivedEnd, in
  // the order of the ring from its oldest record.
  std::vector<std::int64_t> RecordsThatCame(std::int64_t arrivedEnd) const {
    const sim::LoggerSimState s = logger_.state();
    const std::int64_t oldest = sim::OldestHeldRecord(s);
    std::vector<std::int64_t> came;
    for (std::int64_t k = oldest; k < oldest + std::int64_t(s.records.size()); ++k) {
      const std::int64_t address = (k % Capacity) * 4;
      if (address + 4 <= arrivedEnd) came.push_back(k);
    }
    return came;
  }

  // The log holds exactly these records, each at the time the logger took it
  // with its level reading; its subtitle and caption say it is incomplete.
  void ExpectTheRecords(const std::vector<std::int64_t>& came, const QString& mark) {
    ASSERT_EQ(DataLogCount(), 1);
    const DataLog& got = DataLogs()[1];
    const sim::LoggerSimState s = logger_.state();
    const SensorSite& site = CurrentSensorRegistry().sites[std::size_t(FindSensorSite(CurrentSensorRegistry(), Serial))];
    const LogPointArray& level = got.Panes[1].Channels[1].Series[1].PointList;
    ASSERT_EQ(level.Count(), std::int32_t(came.size()));
    for (std::int32_t i = 1; i <= level.Count(); ++i) {
      const std::int64_t k = came[std::size_t(i - 1)];
      const LoggerRecord record{s.records[std::size_t(k % Capacity)]};
      double l = record.QuillfinLevelRaw(), v = record.QuillfinVelocityRaw(), t = record.QuillfinTemperatureRaw();
      ScaleLoggerReadings(site, l, v, t, s.header[16], s.firmware100);
      ASSERT_NEAR(level[i].Time, toDayNumber(sim::LoggerRecordTime(s, k)), 1e-8) << "record " << k;
      ASSERT_FLOAT_EQ(level[i].Value, float(l)) << "record " << k;
    }
    EXPECT_TRUE(got.LogSubtitle.startsWith(QStringLiteral("From: "))) << got.LogSubtitle.toStdString();
    EXPECT_TRUE(got.LogSubtitle.contains(mark)) << got.LogSubtitle.toStdString();
    EXPECT_TRUE(got.LogSubtitle.endsWith(QStringLiteral(" retrieved)"))) << got.LogSubtitle.toStdString();
    ASSERT_EQ(test::Charts().size(), 1u);
    EXPECT_EQ(test::Charts()[0]->windowTitle(), QStringLiteral("Quillfin Log 1 (incomplete)"));
  }

  // The mark stays with the log in its .Dat file and its table's text.
  void ExpectTheMarkKept(const QString& mark) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cut.Dat"));
    ASSERT_EQ(WriteDatFile(path, DataLogs()[1]), 0);
    DataLog read;
    ASSERT_TRUE(ReadDatFile(path, read));
    EXPECT_EQ(read.LogSubtitle, DataLogs()[1].LogSubtitle);
    EXPECT_TRUE(read.LogSubtitle.contains(mark));
    EXPECT_EQ(read.Panes[1].Channels[1].Series[1].PointList.Count(),
              DataLogs()[1].Panes[1].Channels[1].Series[1].PointList.Count());
  }

  const QDateTime now_ = QDateTime::currentDateTime();
  sim::SimLogger logger_{sim::DemoLoggerState(60, 1, 121, 1234, now_)};
};

// "x.y of z.w KB" of a box or a mark: the part that came.
double KbCame(const QString& text) {
  const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("([0-9.]+) of ([0-9.]+) KB")).match(text);
  return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

// The line drops after `blocks` data blocks of a logger that has taken
// `logged` records: one box, and the log of the records that came.
class LineLostTest : public CutRetrievalTest {
 protected:
  void Expect(std::int64_t logged, int blocks) {
    LoggedUntilNow(logged);
    logger_.device().setLineRate(38400);
    DropAfterBlocks(blocks);
    test::ScriptedPrompts prompts;
    prompts.answer(mb::Ok, QStringLiteral("The instrument stopped answering"));
    MainForm()->DownloadError.clear();
    Retrieve(false);
    ASSERT_EQ(prompts.shown().size(), 1u) << "one box";
    const test::ShownPrompt& box = prompts.shown()[0];
    EXPECT_EQ(box.title, "Download Incomplete");
    EXPECT_TRUE(box.text.contains("The log shows only the part that came")) << box.text.toStdString();
    const std::int64_t arrived = std::int64_t(blocks) * BlockBytes;
    EXPECT_NEAR(KbCame(box.text), arrived / 1024.0, 0.05) << box.text.toStdString();
    EXPECT_TRUE(MainForm()->DownloadError.startsWith("Download Error: ")) << MainForm()->DownloadError.toStdString();
    ASSERT_NE(LastRetrievedImage(), nullptr);
    EXPECT_EQ(LastRetrievedImage()->ArrivedEnd, arrived);
    const QString mark = QStringLiteral("(incomplete: %1 of ").arg(arrived / 1024.0, 0, 'f', 1);
    ExpectTheRecords(RecordsThatCame(arrived), mark);
    if (HasFatalFailure()) return;
    ExpectTheMarkKept(mark);
  }
};

TEST_F(LineLostTest, Unwrapped) { Expect(3 * 288, 12); }
TEST_F(LineLostTest, WrappedCutInItsNewerPart) { Expect(Capacity + 5000, 40); }
TEST_F(LineLostTest, WrappedCutInItsOlderPart) { Expect(Capacity + 5000, 200); }

TEST_F(CutRetrievalTest, ACancelKeepsEveryRecordThatCameWithOneBox) {
  LoggedUntilNow(Capacity + 9000);
  logger_.device().setLineRate(38400);
  test::ScriptedPrompts prompts;
  prompts.answer(mb::Ok, QStringLiteral("The download was cancelled after"));
  bool clicked = false;
  Retrieve(false, [&](frm_dwnStatus& w) {
    if (!clicked && logger_.blockAddresses().size() >= 60) {
      clicked = true;
      w.cmd_cancel()->click();
    }
  });
  ASSERT_TRUE(clicked);
  ASSERT_EQ(prompts.shown().size(), 1u);
  ASSERT_NE(LastRetrievedImage(), nullptr);
  const std::int64_t arrived = LastRetrievedImage()->ArrivedEnd;
  EXPECT_GE(arrived, 56 * BlockBytes);
  EXPECT_NEAR(KbCame(prompts.shown()[0].text), arrived / 1024.0, 0.05);
  ExpectTheRecords(RecordsThatCame(arrived), QStringLiteral("(incomplete: %1 of ").arg(arrived / 1024.0, 0, 'f', 1));
}

// The box of a line lost comes while the transfer step is still on the stack;
// the user ends the program from it.
TEST_F(CutRetrievalTest, EndingTheProgramAtTheBoxOfALostLine) {
  LoggedUntilNow(3 * 288);
  logger_.device().setLineRate(38400);
  DropAfterBlocks(5);
  QPointer<frm_main> main = MainForm();
  test::ScriptedPrompts prompts;
  prompts.answer(mb::Ok, QStringLiteral("The instrument stopped answering")).whileShown([] {
    MainForm()->close();
  });
  Retrieve(false);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(main);
  EXPECT_FALSE(port_.PortOpen());
}

}  // namespace
}  // namespace zurozi
