#pragma once
// A main window whose instrument port 5 reaches a simulated Quillfin logger
// on a pseudo-terminal (TORVIK_ZUROZI_PORTS), with the monitor command
// installed.
#include "core/sensorregistry.h"
#include "core/settings.h"
#include "core/ui/frm_main.h"
#include "core/waits.h"
#include "link/ui/comm.h"
#include "logger/loggerheader.h"
#include "logger/loggerstatus.h"
#include "logger/ui/frm_datapackrt.h"
#include "logger/ui/frm_realtime.h"
#include "logger/ui/frm_setupdp.h"
#include "logger/ui/loggerinstall.h"
#include "platform/forms.h"
#include "platform/portmap.h"
#include "sim/loggersim.h"
#include "sim/quietclock.h"
#include "support/main_window.h"
#include "support/scripted_prompts.h"
#include "support/test_home.h"

#include <QCoreApplication>
#include <QPointer>
#include <gtest/gtest.h>
#include <memory>

namespace zurozi::test {

inline sim::LoggerSimState LoggerAt(std::uint16_t model = 60) {
  sim::LoggerSimState s;
  s.model = model;
  s.header = sim::SampleLoggerHeader();
  return s;
}

class MonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim_->ok());
    savedPorts_ = qgetenv(PortMap::OverrideVariable);
    qputenv(PortMap::OverrideVariable, QByteArray("5=") + QByteArray::fromStdString(sim_->devicePath()));
    frm_main::EndProgram = [] {};
    CurrentSensorRegistry() = DefaultSensorRegistry();
    CurrentSettings().ShowSetupOnOpen = false;
    CurrentSettings().HighContrastGraphs = false;
    CalBlock.fill(0);
    CalBlockValid = false;
    LoggerStateByte = 0;
    main = Main(QString());
    mainAlive_ = main;
    main->comm()->cfg().Port = 5;
    main->comm()->cfg().Settings = "28800,n,8,1";
  }
  void TearDown() override {
    setMonotonicClock(nullptr);
    // The port first, while the communication form that owns it is there;
    // then every other window, and the main window last.
    // A test may have ended the program (the main window is gone then).
    if (mainAlive_) {
      main->comm()->ClosePort();
      DeleteWindowsAndMain(main);
    }
    frm_main::EndProgram = [] { QCoreApplication::quit(); };
    qputenv(PortMap::OverrideVariable, savedPorts_);
  }
  void useLogger(const sim::LoggerSimState& s) { sim_->setState(s); }
  frm_DataPackRT* start() {
    mnu_Drtmonitor_Click(*main);
    return qobject_cast<frm_DataPackRT*>(main->RealTimeWindow.data());
  }
  static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
  // Waits run four times faster than real time while the logger's line is
  // quiet and stand still while the logger has a request in hand: exchanges
  // that get no reply run through their tries quickly, yet every request
  // reaches the logger before the next try empties the line.
  void fastClock() {
    clock_.watch(&sim_->device());
    setMonotonicClock(&clock_);
  }

  TestHome home_;
  std::unique_ptr<sim::SimLogger> sim_ = std::make_unique<sim::SimLogger>(LoggerAt());
  QByteArray savedPorts_;
  sim::QuietLineClock clock_{4};
  frm_main* main = nullptr;
  QPointer<frm_main> mainAlive_;
};

// The monitor started on the simulated logger, with its setup panel.
class MonitorPanelTest : public MonitorTest {
 protected:
  void SetUp() override {
    MonitorTest::SetUp();
    if (HasFatalFailure()) return;
    window = start();
    ASSERT_TRUE(window);
    panel = window->RTCalib;
    ASSERT_TRUE(panel);
  }
  void TearDown() override {
    if (window) window->cmd_Close_Click();
    MonitorTest::TearDown();
  }
  frm_DataPackRT* window = nullptr;
  frm_setupDP* panel = nullptr;
};

}  // namespace zurozi::test
