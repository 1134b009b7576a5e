// The communication settings window under a real window manager
// (run_under_openbox.sh): it opens at one place beside the main window's
// corner, the first time after a start as every time after, and it stays in
// front of the maximised main window, opened from the menu, then through
// Detect's question, the scan and its report. The scan's ports (1 to 16,
// 33 to 96) lead to no device and no USB-serial driver is there, so it ends
// at once. The order of the windows is the window manager's own
// (_NET_CLIENT_LIST_STACKING, bottom to top). A later start of the program
// on the same folder brings this copy forward with the settings window
// still in front.
#include "core/ui/frm_main.h"
#include "core/ui/onecopy.h"
#include "link/ui/comm.h"
#include "platform/portmap.h"
#include "platform/prompts.h"
#include "platform/twips.h"
#include "platform/windowfront.h"
#include "platform/windowplace.h"
#include "support/main_window.h"
#include "support/test_home.h"
#include "wm/main_window_under_wm.h"
#include "wm/xwindows.h"

#include <QAction>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdlib>

namespace zurozi {
namespace {

using test::ModalTitled;
using test::SettledWindow;

// The managed windows from the bottom up, as the window manager stacks them.
QList<WId> Stacking() {
  const QString text = test::RunXTool(QStringLiteral("xprop"),
                                      {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
  QList<WId> ids;
  const int at = text.indexOf(QLatin1Char('#'));
  if (at < 0) return ids;
  for (const QString& id : text.mid(at + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
    ids << WId(id.trimmed().toULongLong(nullptr, 16));
  return ids;
}

// The window the window manager has made active.
WId ActiveXWindow() {
  const QString text =
      test::RunXTool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
  const int at = text.indexOf(QLatin1Char('#'));
  return at < 0 ? 0 : WId(text.mid(at + 1).trimmed().toULongLong(nullptr, 16));
}

// Runs the event loop until the window manager has made `id` active (or
// ten seconds have passed); gives back the active window then.
WId ActiveXWindowOnceItIs(WId id) {
  QElapsedTimer t;
  t.start();
  WId active = ActiveXWindow();
  while (active != id && t.elapsed() < 10000) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(50);
    active = ActiveXWindow();
  }
  return active;
}

// Runs the event loop until the stacking has stayed the same for several
// looks; gives it back.
QList<WId> SettledStacking() {
  QList<WId> last = Stacking();
  int still = 0;
  QElapsedTimer t;
  t.start();
  while (still < 6 && t.elapsed() < 10000) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(50);
    const QList<WId> now = Stacking();
    still = now == last ? still + 1 : 0;
    last = now;
  }
  return last;
}

class CommWindowUnderWm : public test::MainWindowUnderWm {
 protected:
  // This copy holds the program folder and keeps the order of its windows,
  // as the program's start does.
  void startLayers() override {
    ASSERT_EQ(copy_.Start(home_.path(), {}, 0), CopyRole::First);
    KeepWindowOrder();
  }

  void SetUp() override {
    MainWindowUnderWm::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    SettledWindow maximised([this]() -> QWidget* { return main_; }, [](QWidget*, QRect) {});
    maximised.wait();
  }

  // Whether the window manager stacks the communication settings window
  // above the main window.
  ::testing::AssertionResult CommInFront(const char* when) {
    const QList<WId> order = SettledStacking();
    const qsizetype comm = order.indexOf(main_->comm()->winId());
    const qsizetype main = order.indexOf(main_->winId());
    if (comm >= 0 && main >= 0 && comm > main) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << when << ": settings window at " << comm << ", main window at " << main
                                         << " from the bottom";
  }

  RunningCopy copy_;

};

// Its frame stands 700 twips right of and 500 twips below the main window's
// frame corner each time it opens: the first opening after several fresh
// starts, and the openings after it.
TEST_F(CommWindowUnderWm, OpensAtOnePlaceBesideTheMainWindowEveryTime) {
  constexpr int kStarts = 4, kOpenings = 3;
  for (int start = 1; start <= kStarts; ++start) {
    if (start > 1) {
      test::CloseTestMainWindow();
      main_ = test::StartTestMainWindow();
      ASSERT_NE(main_, nullptr);
    }
    QRect mainFrame;
    SettledWindow maximised([this]() -> QWidget* { return main_; }, [&](QWidget*, QRect f) { mainFrame = f; });
    maximised.wait();
    ASSERT_TRUE(mainFrame.isValid()) << "start " << start;
    Comm* comm = main_->comm();
    // The X server counts device pixels; a fractional scale rounds the
    // program's place to one of two neighbouring pixels.
    const qreal scale = comm->devicePixelRatioF();
    const QPoint place = mainFrame.topLeft() + QPoint(qRound(TwipsToPixels(700, comm) * scale),
                                                      qRound(TwipsToPixels(500, comm) * scale));
    for (int opening = 1; opening <= kOpenings; ++opening) {
      QRect frame;
      SettledWindow shown([comm]() -> QWidget* { return comm; }, [&](QWidget*, QRect f) { frame = f; });
      main_->menuItem(QStringLiteral("mnu_csetup"))->trigger();
      shown.wait();
      ASSERT_TRUE(frame.isValid()) << "start " << start << ", opening " << opening << ": it did not settle";
      const QPoint off = frame.topLeft() - place;
      EXPECT_TRUE(std::abs(off.x()) <= 1 && std::abs(off.y()) <= 1)
          << "start " << start << ", opening " << opening << ": frame at " << frame.x() << "," << frame.y()
          << ", not at " << place.x() << "," << place.y() << "; main window's frame at " << mainFrame.x() << ","
          << mainFrame.y();
      comm->button("Command2")->click();
      QElapsedTimer t;
      t.start();
      while (test::QueryX(comm->winId()).viewable && t.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
  }
}

TEST_F(CommWindowUnderWm, StaysInFrontOfTheMainWindowThroughDetect) {
  Comm* comm = main_->comm();
  main_->menuItem(QStringLiteral("mnu_csetup"))->trigger();
  SettledWindow shown([comm]() -> QWidget* { return comm; }, [](QWidget*, QRect) {});
  shown.wait();
  EXPECT_TRUE(CommInFront("opened"));
  EXPECT_EQ(ActiveXWindowOnceItIs(comm->winId()), comm->winId()) << "opened: its keys (Escape) go to it";

  // Detect asks, scans and reports; each box is answered once it has settled.
  const auto answer = [](QMessageBox::StandardButton button) {
    return [button](QWidget* w, QRect) {
      if (auto* box = qobject_cast<QMessageBox*>(w))
        if (QAbstractButton* b = box->button(button)) b->click();
    };
  };
  bool reported = false;
  SettledWindow question(ModalTitled(QStringLiteral("COM Port scan")), answer(QMessageBox::Yes));
  SettledWindow report(ModalTitled(QStringLiteral("Communication Scan")), [&](QWidget* w, QRect r) {
    reported = w != nullptr;
    answer(QMessageBox::Ok)(w, r);
  });
  comm->button("cmd_detect")->click();
  question.wait();
  report.wait();
  ASSERT_TRUE(reported) << "the scan's report did not come up";
  EXPECT_TRUE(comm->isVisible());
  EXPECT_TRUE(CommInFront("after Detect"));
  EXPECT_EQ(ActiveXWindowOnceItIs(comm->winId()), comm->winId()) << "the keys go back to the settings window";
}

// A later start on the folder (the program itself, on the same display)
// hands over and ends; this copy comes forward with the settings window
// still in front of the main window and the keys still in it.
TEST_F(CommWindowUnderWm, StaysInFrontWhenALaterStartBringsTheProgramForward) {
  Comm* comm = main_->comm();
  main_->menuItem(QStringLiteral("mnu_csetup"))->trigger();
  SettledWindow shown([comm]() -> QWidget* { return comm; }, [](QWidget*, QRect) {});
  shown.wait();
  ASSERT_TRUE(CommInFront("opened"));
  ASSERT_EQ(ActiveXWindowOnceItIs(comm->winId()), comm->winId());

  QProcess later;
  later.setProgram(QStringLiteral(ZUROZI_PROGRAM));
  later.setProcessChannelMode(QProcess::ForwardedChannels);
  later.start();
  QElapsedTimer t;
  t.start();
  while (later.state() != QProcess::NotRunning && t.elapsed() < 240000)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  if (later.state() != QProcess::NotRunning) {
    later.kill();
    later.waitForFinished();
    FAIL() << "the later start did not end";
  }
  EXPECT_EQ(later.exitCode(), 0);
  EXPECT_TRUE(CommInFront("after a later start"));
  EXPECT_EQ(ActiveXWindowOnceItIs(comm->winId()), comm->winId()) << "the keys stay in the settings window";
}

}  // namespace
}  // namespace zurozi
