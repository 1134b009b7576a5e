// The logger decoder steps of the download window: a logger image built from
// declared records is served by the simulated instrument on a pseudo-terminal
// (TORVIK_ZUROZI_PORTS points port 42 at it), transferred and decoded into
// one slot with its chart window.
#include "download/ui/decodetask_logger.h"

#include "download/ui/retrieval_fixture.h"
#include "sim/zurozirecordbuilder.h"
#include "support/scripted_prompts.h"

#include <gtest/gtest.h>

namespace zurozi {
namespace {

class LoggerTaskTest : public test::PtyRetrievalTest {
 protected:
  LoggerTaskTest() : PtyRetrievalTest(42) {}

  // Serves the logger: its information reply, header and memory.
  void Serve(const sim::DeclaredLoggerLog& log, std::uint16_t serialId) {
    const MemoryImage im = sim::BuildLoggerImage(log);
    sim::Bytes memory(im.LogMemory.begin(), im.LogMemory.begin() + 8192);
    server_ = std::make_unique<sim::MemoryServer>(
        sim::LoggerInfoReply(std::uint8_t(log.Mode), std::uint32_t(im.EndAddress), serialId,
                             std::uint16_t(log.Firmware)),
        memory);
    server_->setLoggerHeader(im.LogHeader);
    const QByteArray extra = sim::ExtraBytesWithCount(std::uint32_t(log.Records.size()) + 1);
    server_->setExtraBytes(sim::Bytes(extra.begin(), extra.end()));
    device_.setResponder(server_->responder());
  }

  void RetrieveUnattended() {
    test::ScriptedPrompts prompts;  // any box fails the test
    test::RunUnattendedRetrieval();
  }
};

TEST_F(LoggerTaskTest, EachLoggerGivesOneNamedLogWithItsSerial) {
  struct Case {
    std::int16_t mode;
    QString caption, title;
    std::int32_t points;
  };
  // Serial 1234 with firmware 1.21 becomes 66770; the new site is named after it.
  const Case cases[] = {
      {logmode::QuillfinLogger, "Quillfin Log 1", "Torvik Quillfin SN 66770 Log 1", 300},
      {logmode::KvxLogger, "dKVX Log 1", "Quillfin SN 66770Torvik dKVX Log  1", 600},
  };
  for (const Case& c : cases) {
    DataLogs().ResetForTests();
    sim::DeclaredLoggerLog log;
    log.Mode = c.mode;
    // Started as many intervals ago as the logger counted: no clock correction.
    const QDateTime now = QDateTime::currentDateTime();
    log.Start = QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second())).addSecs(-3005);
    for (int i = 0; i < 300; ++i)
      log.Records.push_back(c.mode == logmode::KvxLogger ? sim::KvxSample(i, i + 1) : sim::QuillfinSample(i, i, 90));
    Serve(log, 1234);
    RetrieveUnattended();
    EXPECT_TRUE(MainForm()->DownloadError.isEmpty()) << MainForm()->DownloadError.toStdString();
    ASSERT_EQ(DataLogCount(), 1);
    const DataLog& d = DataLogs()[1];
    EXPECT_EQ(d.InUse, VbTrue);
    EXPECT_EQ(d.LogTitle, c.title);
    EXPECT_EQ(d.SensorSerial, 66770);
    EXPECT_EQ(d.Panes[1].Channels[1].Series[1].PointCount(), c.points);
    auto* chart = qobject_cast<DLdata*>(d.Window.data());
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->windowTitle(), c.caption);
  }
}

// A memory that decodes to no reading (here two markers, the last two
// records of the log, which are not drawn) makes no log; the user is told so
// after the download, and an unattended retrieval shows no box.
TEST_F(LoggerTaskTest, ARetrievalWithoutAReadingSaysSo) {
  for (const bool silent : {false, true}) {
    SCOPED_TRACE(silent ? "unattended" : "attended");
    DataLogs().ResetForTests();
    CurrentSensorRegistry() = DefaultSensorRegistry();
    CurrentSensorRegistry().sites[std::size_t(AddSensorSite(66770))].Name = QStringLiteral("North Weir");
    sim::DeclaredLoggerLog log;
    log.Start = QDateTime::currentDateTime().addDays(-1);
    log.Records = {sim::LoggerMarker(5, 10), sim::LoggerMarker(5, 10)};
    Serve(log, 1234);
    test::ScriptedPrompts prompts;
    if (!silent) prompts.answer(mb::Ok, QStringLiteral("No reading was found in the logged data"));
    if (silent) test::RunUnattendedRetrieval();
    else Retrieve(false);
    EXPECT_EQ(prompts.shown().size(), silent ? 0u : 1u);
    if (!silent) EXPECT_EQ(prompts.shown().back().title, QStringLiteral("No Readings Found"));
    for (std::int16_t k = 1; k <= DataLogCount(); ++k) EXPECT_EQ(DataLogs()[k].InUse, VbFalse);
    EXPECT_TRUE(test::Charts().empty());
  }
}

}  // namespace
}  // namespace zurozi
