// Shared set-up of the radio-logging windows' tests: clean settings, radio
// state, site list and logs; waits on a clock that keeps real time while the
// simulated modems' lines are quiet and stands still while one of them has a
// request or a reply in hand; and TORVIK_ZUROZI_PORTS pointing every port a modem search may try
// (1 to 15) at a device that does not exist unless a simulated modem is
// placed there, so no real serial port of the machine is touched.
#pragma once

#include "core/datalog.h"
#include "core/daynumber.h"
#include "core/settings.h"
#include "core/waits.h"
#include "platform/forms.h"
#include "platform/portmap.h"
#include "radio/cellsites.h"
#include "radio/radioglobals.h"
#include "radio/ui/frm_celllogging.h"
#include "sim/cellmodem.h"
#include "sim/quietclock.h"
#include "support/test_home.h"

#include <QCoreApplication>
#include <QEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace zurozi::test {

// Points port 2 at the PC's modem and port 5 at the instrument's (an empty
// path: no modem there), every other port from 1 to 15 at nothing.
inline void MapPorts(const std::string& pc, const std::string& instrument) {
  QByteArray map;
  for (int p = 1; p <= 15; ++p) {
    QByteArray device = "/nonexistent/cell" + QByteArray::number(p);
    if (p == 2 && !pc.empty()) device = QByteArray::fromStdString(pc);
    if (p == 5 && !instrument.empty()) device = QByteArray::fromStdString(instrument);
    map += QByteArray::number(p) + "=" + device + (p < 15 ? "," : "");
  }
  qputenv(PortMap::OverrideVariable, map);
}

class RadioWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedPorts_ = qgetenv(PortMap::OverrideVariable);
    setMonotonicClock(&clock_);
    CurrentSettings() = AppSettings{};
    CurrentSettings().LogFolder = home_.path();
    RadioState() = RadioLoggingState{};
    CellSites() = CellSiteList{};
    DataLogs().ResetForTests();
  }
  void TearDown() override {
    if (window_) Forms::Unload(window_);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    setMonotonicClock(nullptr);
    qputenv(PortMap::OverrideVariable, savedPorts_);
    RadioState() = RadioLoggingState{};
    CellSites() = CellSiteList{};
    DataLogs().ResetForTests();
    CurrentSettings() = AppSettings{};
  }

  // The clock also stands still while this device's line is busy.
  void watch(sim::SimDevice& device) { clock_.watch(&device); }

  test::TestHome home_;
  sim::QuietLineClock clock_{1};
  QByteArray savedPorts_;
  frm_CellLogging* window_ = nullptr;
};

// One simulated modem on port 2, the clock of the window at 2020-03-01 00:12.
class ModemWindowTest : public RadioWindowTest {
 protected:
  void SetUp() override {
    RadioWindowTest::SetUp();
    frm_CellLogging::Now = [] { return toDayNumber(QDate(2020, 3, 1), QTime(0, 12)); };
    modem_ = std::make_unique<sim::SimCellModem>();
    ASSERT_TRUE(modem_->ok());
    MapPorts(modem_->devicePath(), {});
  }
  // How often the modem received the command.
  int Count(const std::string& command) const {
    const auto c = modem_->commands();
    return int(std::count(c.begin(), c.end(), command));
  }
  bool Took(const std::string& command) const { return Count(command) > 0; }

  std::unique_ptr<sim::SimCellModem> modem_;
};

}  // namespace zurozi::test
