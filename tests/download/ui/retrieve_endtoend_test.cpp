// A whole retrieval as a user runs it: the simulated instrument on a
// pseudo-terminal (port 5 through TORVIK_ZUROZI_PORTS), the link settings of
// a plain serial port, "Retrieve Log..." from the menu, and the charts of the
// decoded sessions, through the real port, download window and decoder.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "core/datalog.h"
#include "core/sensorregistry.h"
#include "core/ui/frm_main.h"
#include "download/decoder_test_support.h"
#include "graph/ui/dldata.h"
#include "link/ui/comm.h"
#include "platform/forms.h"
#include "platform/portmap.h"
#include "sim/instrument.h"
#include "sim/memoryserver.h"
#include "support/main_window.h"
#include "support/scripted_prompts.h"
#include "support/test_home.h"

namespace zurozi {
namespace {

// Runs with no parameters: two declared sessions go through the simulated instrument, and the
// decoded logs are checked against them.
TEST(RetrieveEndToEnd, MenuToChartsOverTheSerialPort) {
  test::TestHome home;
  sim::InstrumentSetup setup;
  setup.model = 50;
  setup.logger = false;
  sim::SimInstrument instrument(setup);
  ASSERT_TRUE(instrument.ok());

  std::vector<sim::DeclaredSession> declared;
  // 288 samples rising from 12000 in steps of 40 over a 50-sample cycle (12000 to 13960), so each
  // session's values can be told apart.
  declared.push_back(test::SampleSession(288, test::At(2026, 3, 2, 6, 0, 0), 8,
                                         [](int i) { return std::uint16_t(12000 + 40 * (i % 50)); }));
  // 600 samples falling from 30000 in steps of 25 over a 90-sample cycle (down to 27775), unlike
  // the first session.
  declared.push_back(test::SampleSession(600, test::At(2026, 3, 5, 9, 30, 0), 5,
                                         [](int i) { return std::uint16_t(30000 - 25 * (i % 90)); }));
  sim::SessionImageBuilder builder;
  for (const auto& s : declared) builder.Add(s);
  const std::vector<std::uint8_t> image = builder.Build();
  // The byte count is capped at 131070 so the word count fits 16 bits: a 200000-byte image gives
  // 65535.
  const std::uint16_t endWord = std::uint16_t(std::min<std::size_t>(image.size(), 131070) / 2);
  // The reply takes the image's own bytes at 0x10DFE and 0x10DFF, so the image must reach that far
  // and both sources agree.
  sim::MemoryServer memory(sim::SessionInfoReply(4096, endWord, image[0x10DFE], image[0x10DFF], 288), image);
  // Requests the instrument does not answer itself go to the memory server.
  instrument.setFallback(memory.responder());

  const QByteArray saved = qgetenv(PortMap::OverrideVariable);
  qputenv(PortMap::OverrideVariable, "5=" + QByteArray::fromStdString(instrument.devicePath()));
  // A no-op so closing the main window does not quit the application; restored below.
  frm_main::EndProgram = [] {};
  DataLogs().Reset();
  frm_main* main = Main(QString());
  CurrentSensorRegistry() = DefaultSensorRegistry();
  LinkSettings& link = main->comm()->cfg();
  // Every adaptor flag is cleared so port 5 is used as a plain serial port.
  link.HalveneUSBOn = link.RS485AdaptorInUse = link.USBAdaptorInUse = link.BTAdaptorInUse = false;
  link.Port = 5;

  test::ScriptedPrompts prompts;  // an attended retrieval of good data asks nothing
  main->menuItem("mnu_Dretrieve")->trigger();
  QElapsedTimer t;
  t.start();
  // Polls for up to 60 s, in 5 ms event slices; on timeout the assertions below report what is
  // missing.
  while (t.elapsed() < 60000 && !(test::BuiltCharts() == 2 && main->menuItem("mnu_dlog")->isEnabled()))
    QApplication::processEvents(QEventLoop::AllEvents, 5);

  ASSERT_EQ(test::BuiltCharts(), 2) << "DownloadError: " << main->DownloadError.toStdString();
  EXPECT_TRUE(main->menuItem("mnu_dlog")->isEnabled()) << "the commands come back when the window closes";
  EXPECT_FALSE(main->comm()->Comctrl().PortOpen()) << "the port is closed after the retrieval";
  for (int k = 0; k < 2; ++k) {
    // Data logs are numbered from 1.
    const LogSeries& series = test::SeriesOf(DataLogs()[std::int16_t(k + 1)]);
    ASSERT_EQ(series.PointCount(), std::int32_t(declared[std::size_t(k)].Samples.size())) << "session " << k;
    test::ExpectDeclaredSamples(series, 1, declared[std::size_t(k)], 0, 3);
  }
  // Proves the data came from the memory server's block reads.
  EXPECT_GT(memory.blockAddresses().size(), 0u);

  // Form hosts are deleted before the main window that owns the menu.
  for (QWidget* w : Forms::All()) delete Forms::Host(w);
  delete main;
  DataLogs().Reset();
  frm_main::EndProgram = [] { QCoreApplication::quit(); };
  qputenv(PortMap::OverrideVariable, saved);
}

}  // namespace
}  // namespace zurozi
