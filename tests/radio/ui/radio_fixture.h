// Shared set-up of the radio-logging windows' tests: clean settings, radio
// state, site list and logs; waits on a clock five times faster than real
// time; and TORVIK_ZUROZI_PORTS pointing every port a modem search may try
// (1 to 15) at a device that does not exist unless a simulated modem is
// placed there, so no real serial port of the machine is touched.
#pragma once

#include "core/datalog.h"
#include "core/settings.h"
#include "core/waits.h"
#include "platform/forms.h"
#include "platform/portmap.h"
#include "radio/cellsites.h"
#include "radio/radioglobals.h"
#include "radio/ui/frm_celllogging.h"
#include "support/test_home.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <gtest/gtest.h>

#include <string>

namespace zurozi::test {

class ScaledClock final : public MonotonicClock {
 public:
  ScaledClock() { timer_.start(); }
  std::int64_t nowMs() override { return timer_.elapsed() * 5; }

 private:
  QElapsedTimer timer_;
};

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

  test::TestHome home_;
  ScaledClock clock_;
  QByteArray savedPorts_;
  frm_CellLogging* window_ = nullptr;
};

}  // namespace zurozi::test
