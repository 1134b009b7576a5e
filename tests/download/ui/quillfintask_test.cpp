// The logger decoder steps of the download window: a logger image built from
// declared records is served by the simulated instrument on a pseudo-terminal
// (TORVIK_ZUROZI_PORTS points port 42 at it), transferred and decoded into
// one slot with its chart window.
#include "download/ui/decodetask_logger.h"

#include "core/datalog.h"
#include "core/sensorregistry.h"
#include "core/ui/frm_main.h"
#include "download/ui/downloadlink.h"
#include "download/ui/frm_dwnstatus.h"
#include "graph/ui/dldata.h"
#include "platform/commcontrol.h"
#include "platform/forms.h"
#include "platform/portmap.h"
#include "sim/memoryserver.h"
#include "sim/simdevice.h"
#include "sim/zurozirecordbuilder.h"
#include "support/scripted_prompts.h"
#include "support/test_home.h"

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

namespace zurozi {
namespace {

constexpr int kPort = 42;

class LoggerTaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(device_.ok());
    saved_ = qgetenv(PortMap::OverrideVariable);
    qputenv(PortMap::OverrideVariable,
            QByteArray::number(kPort) + "=" + QByteArray::fromStdString(device_.devicePath()));
    frm_main::EndProgram = [] {};
    ASSERT_NE(Main(QString()), nullptr);
    CurrentSensorRegistry() = DefaultSensorRegistry();
    DataLogs().ResetForTests();
    port_.setCommPort(kPort);
    savedLink_ = CurrentDownloadLink();
    DownloadLink& link = CurrentDownloadLink();
    link.Initialize = [this](QString& message) {
      if (port_.PortOpen()) return 0;
      port_.setSettings("38400,n,8,1");
      const int e = port_.setPortOpen(true);
      if (e) message = "cannot open";
      return e;
    };
    link.shutdown = [this] { return port_.setPortOpen(false); };
    link.Comctrl = [this] { return &port_; };
    link.baud = [] { return 6; };
    InstallDecoderTasks();
  }
  void TearDown() override {
    frm_dwnStatus::DecoderStep = nullptr;
    CurrentDownloadLink() = savedLink_;
    port_.setPortOpen(false);
    if (MainForm()) {
      for (QWidget* w : Forms::All()) delete Forms::Host(w);
      delete MainForm();
    }
    DataLogs().ResetForTests();
    frm_main::EndProgram = [] { QCoreApplication::quit(); };
    qputenv(PortMap::OverrideVariable, saved_);
  }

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
    MainForm()->DownloadError.clear();
    bool timedOut = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
      timedOut = true;
      if (auto* w = MainForm()->findChild<frm_dwnStatus*>("frm_dwnStatus")) w->cmd_Cancel_Click();
    });
    guard.start(60000);
    RunDownloadWindowModal(true);
    ASSERT_FALSE(timedOut);
    QApplication::processEvents();
  }

  test::TestHome home_;
  sim::SimDevice device_;
  std::unique_ptr<sim::MemoryServer> server_;
  CommControl port_;
  DownloadLink savedLink_;
  QByteArray saved_;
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

}  // namespace
}  // namespace zurozi
