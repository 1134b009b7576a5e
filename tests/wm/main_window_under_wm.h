#pragma once
// The program's main window under a real window manager
// (run_under_openbox.sh), with the real message boxes. Every serial port a
// scan tries (1 to 16, 33 to 96) leads to no device and no USB-serial driver
// is there, so a scan ends at once.
#include "core/ui/frm_main.h"
#include "platform/portmap.h"
#include "platform/prompts.h"
#include "platform/windowplace.h"
#include "support/main_window.h"
#include "support/test_home.h"
#include "wm/xwindows.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace zurozi::test {

class MainWindowUnderWm : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      GTEST_SKIP() << "needs an X display with a window manager (run_under_openbox.sh)";
    ASSERT_TRUE(XWorkArea().isValid()) << "no window manager on the display";
    savedPorts_ = qgetenv(PortMap::OverrideVariable);
    savedSysfs_ = qgetenv("TORVIK_ZUROZI_SYSFS");
    QByteArray ports;
    for (int p = 1; p <= 96; ++p)
      if (p <= 16 || p >= 33)
        ports += (p > 1 ? "," : "") + QByteArray::number(p) + "=/dev/no-such-port" + QByteArray::number(p);
    qputenv(PortMap::OverrideVariable, ports);
    qputenv("TORVIK_ZUROZI_SYSFS", noUsb_.path().toUtf8());
    KeepWindowsOnDesktop();  // as the program's start does
    startLayers();
    before_ = &prompts();
    setPrompts(&real_);
    main_ = StartTestMainWindow();
    ASSERT_NE(main_, nullptr);
  }
  void TearDown() override {
    if (main_) CloseTestMainWindow();
    if (before_) setPrompts(before_);
    if (before_ || main_) {
      qputenv(PortMap::OverrideVariable, savedPorts_);
      qputenv("TORVIK_ZUROZI_SYSFS", savedSysfs_);
    }
  }
  // Further layers the program's start switches on, before the main window.
  virtual void startLayers() {}

  TestHome home_;
  QTemporaryDir noUsb_;
  QByteArray savedPorts_, savedSysfs_;
  QtPrompts real_;
  Prompts* before_ = nullptr;
  frm_main* main_ = nullptr;
};

}  // namespace zurozi::test
