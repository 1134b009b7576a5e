// A user's first command on a port whose line holds the carrier (DCD tied
// high) and where nothing answers (a retrieval, or Dial and Hang up), then
// the simulated instrument chosen and retrieved, through the real windows
// from a fresh start. Port 1 is a silent
// pseudo-terminal that the port layer's test seam gives a carrier; the
// instrument is the maker's USB instrument on port 33 (ttyUSB0 of a sysfs
// tree), chosen in the toolbar's list or typed as a USB adapter's port.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "core/datalog.h"
#include "core/sensorregistry.h"
#include "core/ui/frm_main.h"
#include "core/waits.h"
#include "download/decoder_test_support.h"
#include "graph/ui/dldata.h"
#include "link/ui/comm.h"
#include "link/ui/linkcommands.h"
#include "platform/forms.h"
#include "platform/portmap.h"
#include "sim/instrument.h"
#include "sim/linewrites.h"
#include "sim/memoryserver.h"
#include "sim/quietclock.h"
#include "support/main_window.h"
#include "support/scripted_prompts.h"
#include "support/test_home.h"

#include <functional>

namespace zurozi {
namespace {

// "Retrieve Log..." from the menu; runs the events until the commands are
// back and `done` holds.
void Retrieve(frm_main& main, const std::function<bool()>& done) {
  main.menuItem(QStringLiteral("mnu_Dretrieve"))->trigger();
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 60000 && !(main.menuItem(QStringLiteral("mnu_dlog"))->isEnabled() && done()))
    QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The first command on the carrier's port: a retrieval nothing answers.
void FailedRetrieval(frm_main& main) {
  test::ScriptedPrompts prompts;
  prompts.answer(mb::Ok, "Unable to retrieve data logging info from the instrument");
  Retrieve(main, [&] { return !main.DownloadError.isEmpty(); });
  EXPECT_EQ(main.DownloadError, "No Download Information");
  // The carrier keeps the port the link named.
  EXPECT_EQ(main.comm()->Comctrl().OpenDevice(), PortMap::DevicePath(1));
}

// Or: Dial, which finds the carrier and takes it for a call, then a Hang up
// that no modem answers. Closing the port ends that call.
void DialAndUnansweredHangUp(frm_main& main) {
  Comm* comm = main.comm();
  {
    test::ScriptedPrompts prompts;
    prompts.answer(mb::Ok, "Modem is already connected, Please hang up the modem before establishing a new "
                           "connection");
    main.menuItem(QStringLiteral("mnu_cdial"))->trigger();
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0].title, "Modem Already Connected");
  }
  EXPECT_TRUE(comm->cfg().Connected);
  test::ScriptedPrompts prompts;
  prompts.answer(mb::Ok, "Modem did not respond OK from the Escape code")
      .answer(mb::Ok, "Could not disconnect. Modem did not respond OK from the Hang Up string");
  main.menuItem(QStringLiteral("mnu_chang"))->trigger();
  ASSERT_EQ(prompts.shown().size(), 2u);
  EXPECT_EQ(prompts.shown()[1].title, "Hang Up Failed");
  EXPECT_FALSE(comm->Comctrl().PortOpen());
  EXPECT_FALSE(comm->cfg().Connected);
}

void ChooseInToolbar(frm_main& main) {
  QComboBox* list = USBList(main);
  ASSERT_EQ(list->count(), 3);
  list->setCurrentIndex(2);
  emit list->activated(2);
  EXPECT_TRUE(main.comm()->cfg().HalveneUSBOn);
}

TEST(RetrieveAfterCarrier, ACommandOnACarrierPortLeavesTheNextChoiceFree) {
  struct Case {
    const char* what;
    std::function<void(frm_main&)> first;
    std::function<void(frm_main&)> choose;
  };
  const Case cases[] = {
      {"a failed retrieval, then the instrument in the toolbar's list", FailedRetrieval, ChooseInToolbar},
      {"a dial and a hang-up no modem answers, then the instrument in the toolbar's list",
       DialAndUnansweredHangUp, ChooseInToolbar},
      {"a failed retrieval, then USB Adapter: 33 in Communication Settings", FailedRetrieval,
       [](frm_main& main) {
         Comm* comm = main.comm();
         main.menuItem(QStringLiteral("mnu_csetup"))->trigger();
         comm->chk_usbAdapter()->click();
         QLineEdit* box = comm->txt_USBComm();
         box->selectAll();
         QTest::keyClicks(box, QStringLiteral("33"));
         comm->button("command1")->click();
         EXPECT_FALSE(comm->isVisible());
         EXPECT_EQ(comm->cfg().Port, 33);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TestHome home;
    sim::SimDevice silent;  // takes every request and answers none
    silent.setResponder([](std::span<const std::uint8_t> pending) { return sim::SimAnswer{pending.size(), {}}; });
    sim::InstrumentSetup setup;
    setup.model = 50;
    setup.tag = 3;
    setup.logger = false;
    sim::SimInstrument instrument(setup);
    ASSERT_TRUE(silent.ok() && instrument.ok());
    const sim::LineWrites toSilent(silent);  // what the program wrote to it
    const sim::DeclaredSession session = test::SampleSession(
        288, test::At(2026, 3, 2, 6, 0, 0), 8, [](int i) { return std::uint16_t(12000 + 40 * (i % 50)); });
    sim::SessionImageBuilder builder;
    builder.Add(session);
    const std::vector<std::uint8_t> image = builder.Build();
    const std::uint16_t endWord = std::uint16_t(std::min<std::size_t>(image.size(), 131070) / 2);
    sim::MemoryServer memory(sim::SessionInfoReply(4096, endWord, image[0x10DFE], image[0x10DFF], 288), image);
    instrument.setFallback(memory.responder());

    QTemporaryDir sysfs;
    ASSERT_TRUE(sim::WriteUsbSerialTree(sysfs.path().toStdString(), {sim::UsbTreeDevice{}}));
    const QByteArray savedPorts = qgetenv(PortMap::OverrideVariable);
    const QByteArray savedSysfs = qgetenv("TORVIK_ZUROZI_SYSFS");
    qputenv(PortMap::OverrideVariable, "1=" + QByteArray::fromStdString(silent.devicePath()) + ",33=" +
                                           QByteArray::fromStdString(instrument.devicePath()));
    qputenv("TORVIK_ZUROZI_SYSFS", sysfs.path().toUtf8());
    const QString silentPath = QString::fromStdString(silent.devicePath());
    CommControl::SetTestCarrier(silentPath, [] { return true; });
    sim::QuietLineClock clock(20);  // the unanswered requests' time-outs pass quickly
    clock.watch(&silent);
    clock.watch(&instrument.device());
    setMonotonicClock(&clock);

    frm_main* main = test::StartTestMainWindow();
    ASSERT_NE(main, nullptr);
    CurrentSensorRegistry() = DefaultSensorRegistry();
    Comm* comm = main->comm();
    ASSERT_EQ(comm->cfg().Port, 1);  // a fresh start: COM1
    ASSERT_FALSE(comm->cfg().HalveneUSBOn);
    c.first(*main);
    const std::uint64_t unanswered = toSilent.bytes();
    EXPECT_GT(unanswered, 0u);

    c.choose(*main);
    main->DownloadError.clear();
    {
      test::ScriptedPrompts prompts;  // a good retrieval asks nothing
      Retrieve(*main, [] { return test::BuiltCharts() == 1; });
    }
    EXPECT_EQ(test::BuiltCharts(), 1) << "DownloadError: " << main->DownloadError.toStdString();
    EXPECT_TRUE(main->DownloadError.isEmpty());
    EXPECT_GT(memory.blockAddresses().size(), 0u);
    EXPECT_EQ(toSilent.bytes(), unanswered);  // nothing more went to the silent port
    EXPECT_FALSE(comm->Comctrl().PortOpen());

    test::CloseTestMainWindow();
    DataLogs().Reset();
    setMonotonicClock(nullptr);
    CommControl::SetTestCarrier(silentPath, {});
    qputenv(PortMap::OverrideVariable, savedPorts);
    qputenv("TORVIK_ZUROZI_SYSFS", savedSysfs);
  }
}

}  // namespace
}  // namespace zurozi
