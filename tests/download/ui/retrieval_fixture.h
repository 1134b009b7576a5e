// Shared set-up of the download window's tests: the program's main window,
// the run of one retrieval until the window has closed, and the simulated
// instrument on a pseudo-terminal behind the download link (TORVIK_ZUROZI_PORTS
// points the fixture's port at it).
#pragma once

#include "core/datalog.h"
#include "core/sensorregistry.h"
#include "core/ui/frm_main.h"
#include "download/ui/decodetask.h"
#include "download/ui/downloadlink.h"
#include "download/ui/frm_dwnstatus.h"
#include "graph/ui/dldata.h"
#include "platform/commcontrol.h"
#include "platform/forms.h"
#include "platform/portmap.h"
#include "download/downloadprotocol.h"
#include "sim/linewrites.h"
#include "sim/memoryserver.h"
#include "sim/simdevice.h"
#include "support/main_window.h"
#include "support/test_home.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace zurozi::test {

// Opens the program's main window with the default sensors; closing it ends no program.
inline void StartMainWindow() {
  frm_main::EndProgram = [] {};
  ASSERT_NE(Main(QString()), nullptr);
  CurrentSensorRegistry() = DefaultSensorRegistry();
}

// Deletes every window and the main window.
inline void DeleteMainWindow() { test::CloseTestMainWindow(); }

// Runs the events of the download window just opened until it has closed;
// `during` runs between events. A retrieval's pace is no test's business
// (the benchmarks time it): the wait only bounds a retrieval that never
// ends, well past a 512 KiB memory on a machine loaded many times over.
inline void RunUntilRetrievalEnds(const std::function<void(frm_dwnStatus&)>& during = {}) {
  auto* w = MainForm()->findChild<frm_dwnStatus*>("frm_dwnStatus");
  ASSERT_NE(w, nullptr);
  QPointer<frm_dwnStatus> window(w);
  bool ended = false;
  QObject::connect(w, &frm_dwnStatus::retrievalEnded, [&] { ended = true; });
  QElapsedTimer t;
  t.start();
  while (!ended && t.elapsed() < 300000) {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    if (during && window && !ended) during(*window);
  }
  ASSERT_TRUE(ended) << "the retrieval did not end";
  QApplication::processEvents();
}

// The unattended retrieval, run modal with a clear DownloadError; a guard
// cancels it after a minute.
inline void RunUnattendedRetrieval() {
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

// The chart windows of the main window.
inline std::vector<DLdata*> Charts() {
  const QList<DLdata*> found = MainForm()->findChildren<DLdata*>();
  return {found.begin(), found.end()};
}

// The main window with the download link on the simulated instrument's
// pseudo-terminal, seen by the program as serial port `port`; logs start empty.
class PtyRetrievalTest : public ::testing::Test {
 protected:
  explicit PtyRetrievalTest(int port) : port_number_(port) {}

  void SetUp() override {
    ASSERT_TRUE(device_.ok());
    saved_ = qgetenv(PortMap::OverrideVariable);
    qputenv(PortMap::OverrideVariable,
            QByteArray::number(port_number_) + "=" + QByteArray::fromStdString(device_.devicePath()));
    StartMainWindow();
    if (HasFatalFailure()) return;
    DataLogs().ResetForTests();
    port_.setCommPort(port_number_);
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
    InstallDecoders();
  }
  void TearDown() override {
    frm_dwnStatus::DecoderStep = nullptr;
    CurrentDownloadLink() = savedLink_;
    port_.setPortOpen(false);
    DeleteMainWindow();
    DataLogs().ResetForTests();
    qputenv(PortMap::OverrideVariable, saved_);
  }

  // The decoder steps the window runs after a transfer: the program's own.
  virtual void InstallDecoders() { InstallDecoderTasks(); }

  // Locks the commands as the Retrieve Log command does, opens the window and
  // runs the event loop until it has closed; `during` runs between events.
  void Retrieve(bool silent, const std::function<void(frm_dwnStatus&)>& during = {}) {
    for (const char* name : {"mnu_dlog", "mnu_comm", "mnu_Drtmonitor"})
      MainForm()->menuItem(name)->setEnabled(false);
    OpenDownloadWindow(silent, {});
    RunUntilRetrievalEnds(during);
  }

  // The memory block requests the program has written, after the one
  // logging-information request (not those the simulator has read so far).
  std::size_t BlockRequestsWritten() const {
    const std::uint64_t info = std::uint64_t(LoggingInfoCommand().size());
    return writes_.bytes() <= info ? 0 : std::size_t((writes_.bytes() - info) / MemoryBlockCommandLength);
  }

  test::TestHome home_;
  sim::SimDevice device_;
  sim::LineWrites writes_{device_};  // what the program wrote to the instrument's line
  std::unique_ptr<sim::MemoryServer> server_;
  CommControl port_;
  DownloadLink savedLink_;
  QByteArray saved_;

 private:
  int port_number_;
};

}  // namespace zurozi::test
