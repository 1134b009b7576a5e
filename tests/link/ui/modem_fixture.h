#pragma once
// Shared parts of the modem and link window tests.
//
// The carrier: a pseudo-terminal has no carrier line, so each test hands the
// simulated modem's call state to the port layer's test carrier seam
// (CommControl::SetTestCarrier on the modem's device path); CDHolding then
// reads true exactly while the simulator has a call up.
//
// Time: the dialogue's waits (1 s for the modem's answer, 1 s dial cycles,
// guard times, 5 s for the hang-up) run on the monotonic clock, which these
// tests make run four times faster than real time while the lines are quiet
// and stand still while a simulator has a request or a reply in hand, so a
// loaded machine cannot make a reply miss its wait.
#include "core/settings.h"
#include "core/waits.h"
#include "link/ui/comm.h"
#include "platform/commcontrol.h"
#include "platform/portmap.h"
#include "sim/modem.h"
#include "sim/quietclock.h"
#include "support/run_until.h"
#include "support/test_home.h"

#include <QPointer>

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace zurozi::test {

inline constexpr int ModemPort = 5;


class ModemHarness : public ::testing::Test {
 protected:
  void SetUp() override {
    savedPorts_ = qgetenv(PortMap::OverrideVariable);
    setMonotonicClock(&clock_);
    CurrentSettings() = AppSettings{};
    SetDefaultSettings(CurrentSettings());
    LinkSettings& link = CurrentSettings().Comm;
    link.Port = ModemPort;
    link.Timeouts = "3 Sec";
    startModem({});
  }
  void TearDown() override {
    if (comm_) comm_->ClosePort();
    for (const std::string& path : carrierPaths_) CommControl::SetTestCarrier(QString::fromStdString(path), {});
    setMonotonicClock(nullptr);
    qputenv(PortMap::OverrideVariable, savedPorts_);
    CurrentSettings() = AppSettings{};
  }
  void startModem(const sim::ModemSetup& setup) {
    if (comm_) comm_->ClosePort();
    if (modem_) clock_.unwatch(&modem_->device());
    modem_ = std::make_unique<sim::SimModem>(setup);
    clock_.watch(&modem_->device());
    ASSERT_TRUE(modem_->ok());
    sim::SimModem* m = modem_.get();
    carrierPaths_.push_back(m->devicePath());
    CommControl::SetTestCarrier(QString::fromStdString(m->devicePath()), [m] { return m->carrier(); });
    qputenv(PortMap::OverrideVariable, QByteArray::number(ModemPort) + "=" + QByteArray::fromStdString(m->devicePath()));
  }
  // From now on the carrier-detect line stays on whatever becomes of the
  // call: a modem set to hold it on (AT&C0), or a line whose DCD lags. Only
  // the modem's words then tell that the call is gone.
  void holdCarrierOn() {
    CommControl::SetTestCarrier(QString::fromStdString(modem_->devicePath()), [] { return true; });
  }
  // Everything the program wrote to the modem, one string per command.
  std::vector<std::string> written() const {
    std::vector<std::string> out;
    for (const auto& r : modem_->device().requests()) out.emplace_back(r.begin(), r.end());
    return out;
  }
  LinkSettings& link() { return CurrentSettings().Comm; }
  // The clock also stands still while this device's line is busy.
  void watch(sim::SimDevice& device) { clock_.watch(&device); }
  void unwatch(sim::SimDevice& device) { clock_.unwatch(&device); }

  TestHome home_;
  sim::QuietLineClock clock_{4};
  QByteArray savedPorts_;
  std::unique_ptr<sim::SimModem> modem_;
  std::vector<std::string> carrierPaths_;
  QPointer<Comm> comm_;  // the main window's goes with it
};

}  // namespace zurozi::test
