// A retrieval through a modem call whose far end hangs up in the middle of
// the transfer, on the real clock: the simulated modem (port 5, see
// modem_fixture.h; its carrier handed to the port layer's test seam) relays
// the call to a simulated logger on a pseudo-terminal of its own, and after
// so many bytes of the logger's replies says "NO CARRIER" and drops its
// carrier. The retrieval ends at once with the words that the telephone
// connection was lost, sends no block request into the dead line, asks no
// question, and keeps the records that came.
#include "modem_fixture.h"

#include "core/datalog.h"
#include "core/daynumber.h"
#include "core/sensorregistry.h"
#include "core/ui/frm_main.h"
#include "download/ui/frm_dwnstatus.h"
#include "graph/ui/dldata.h"
#include "link/linktexts.h"
#include "link/ui/frm_modemstatus.h"
#include "sim/loggersim.h"
#include "support/main_window.h"
#include "support/scripted_prompts.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

namespace zurozi {
namespace {

constexpr std::int32_t Serial = 66770;
constexpr int ReplyBytes = 128 + 5;  // a logger's block reply

class RetrievalCallLossTest : public test::ModemHarness {
 protected:
  void SetUp() override {
    ModemHarness::SetUp();
    setMonotonicClock(nullptr);  // the real clock
    savedSysfs_ = qgetenv("TORVIK_ZUROZI_SYSFS");
    qputenv("TORVIK_ZUROZI_SYSFS", noUsb_.path().toUtf8());  // no USB-serial driver
    editor_ = Comm::ListEditor;
    Comm::ListEditor = [](QString& text, std::int16_t& index, std::int16_t&, std::span<QString>, const QString&,
                          const QString&, bool) {
      text = "555-9876";
      index = 0;
    };
    ASSERT_TRUE(logger_.ok());
    sim::LoggerSimState s = sim::DemoLoggerState(60, 1, 121, 1234, now_);
    s.header[7] = 0x00;
    s.header[8] = 30;
    sim::StartSoThatLogged(s, now_, 5 * 288);
    logger_.setState(s);
  }
  void TearDown() override {
    Comm::ListEditor = editor_;
    if (main_) {
      main_->comm()->ClosePort();
      test::CloseTestMainWindow();
    }
    ShowModemStatus({}, {}, {}, statusmode::Close);
    qputenv("TORVIK_ZUROZI_SYSFS", savedSysfs_);
    ModemHarness::TearDown();
  }

  // The program's main window dials the modem, whose call reaches the logger.
  void Dial(const sim::ModemSetup& setup) {
    startModem(setup);
    modem_->device().setLineRate(9600);
    ASSERT_TRUE(modem_->relayTo(logger_.devicePath()));
    main_ = test::StartTestMainWindow();
    ASSERT_NE(main_, nullptr);
    SensorRegistry& reg = CurrentSensorRegistry();
    reg.sites[std::size_t(AddSensorSite(reg, Serial))].Name = QStringLiteral("Creek");
    DataLogs().ResetForTests();
    main_->comm()->cfg().USBAdaptorInUse = true;
    main_->comm()->cfg().Port = test::ModemPort;
    test::ScriptedPrompts prompts;
    prompts.answer(mb::Ok, "Connection established");
    main_->menuItem(QStringLiteral("mnu_cdial"))->trigger();
    ASSERT_TRUE(modem_->carrier());
  }

  // Retrieve Log, run until the commands are back.
  void Retrieve() {
    main_->DownloadError.clear();
    main_->menuItem(QStringLiteral("mnu_Dretrieve"))->trigger();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60000 &&
           !(main_->menuItem(QStringLiteral("mnu_dlog"))->isEnabled() && !main_->DownloadError.isEmpty()))
      QApplication::processEvents(QEventLoop::AllEvents, 5);
  }

  // Block requests that reached the modem once the call was gone: it takes
  // them as command lines.
  int RequestsIntoTheDeadLine() const {
    int n = 0;
    for (const std::string& line : modem_->taken()) n += line.find("$!MB") != std::string::npos;
    return n;
  }

  QTemporaryDir noUsb_;
  QByteArray savedSysfs_;
  Comm::ListEditorFn editor_;
  frm_main* main_ = nullptr;
  const QDateTime now_ = QDateTime::currentDateTime();
  sim::SimLogger logger_;
};

TEST_F(RetrievalCallLossTest, TheFarEndHangingUpEndsTheRetrievalWithThePartThatCame) {
  sim::ModemSetup setup;
  // The information reply, the extra bytes and the header, then some twenty
  // blocks and part of the next.
  setup.hangUpAfterBytes = 22 * ReplyBytes + 40;
  Dial(setup);
  if (HasFatalFailure()) return;
  test::ScriptedPrompts prompts;
  prompts.answer(mb::Ok, CallLostText());
  Retrieve();
  ASSERT_EQ(prompts.shown().size(), 1u) << "one box, and no question";
  const test::ShownPrompt& box = prompts.shown()[0];
  EXPECT_EQ(box.title, "Download Incomplete");
  EXPECT_TRUE(box.text.contains("The log shows only the part that came")) << box.text.toStdString();
  EXPECT_EQ(main_->DownloadError, "Telephone Connection Lost");
  EXPECT_FALSE(modem_->carrier());
  EXPECT_EQ(RequestsIntoTheDeadLine(), 0);

  // Every record that came, at the time the logger took it.
  ASSERT_NE(LastRetrievedImage(), nullptr);
  const std::int64_t arrived = LastRetrievedImage()->ArrivedEnd;
  EXPECT_GE(arrived, 10 * 128);
  EXPECT_LT(arrived, 22 * 128);
  ASSERT_EQ(DataLogCount(), 1);
  const DataLog& got = DataLogs()[1];
  const sim::LoggerSimState s = logger_.state();
  const LogPointArray& level = got.Panes[1].Channels[1].Series[1].PointList;
  ASSERT_EQ(level.Count(), arrived / 4);
  for (std::int32_t i = 1; i <= level.Count(); ++i)
    ASSERT_NEAR(level[i].Time, toDayNumber(sim::LoggerRecordTime(s, i - 1)), 1e-8) << "record " << i - 1;
  EXPECT_TRUE(got.LogSubtitle.contains(QStringLiteral("(incomplete: %1 of ").arg(arrived / 1024.0, 0, 'f', 1)))
      << got.LogSubtitle.toStdString();
}

}  // namespace
}  // namespace zurozi
