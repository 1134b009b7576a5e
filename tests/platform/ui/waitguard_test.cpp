// The guard of handlers that wait: deletion held back while it lives, the
// closing mark, and the claim of a port.
#include "platform/waitguard.h"

#include "core/waits.h"
#include "platform/forms.h"
#include "support/during_wait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace zurozi {
namespace {

void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

TEST(WaitGuard, AWindowClosedDuringAWaitGoesOnlyOnceTheGuardEnds) {
  auto* frame = new QWidget;
  auto* window = new QWidget(frame);
  auto* other = new QWidget;
  frame->setAttribute(Qt::WA_DeleteOnClose);
  other->setAttribute(Qt::WA_DeleteOnClose);
  frame->show();
  other->show();
  const QPointer<QWidget> f(frame), w(window), o(other);
  {
    const WaitGuard alive(window);
    EXPECT_FALSE(alive.Gone());
    // During the handler's wait the user closes the window's frame, and
    // another window.
    test::DuringWait close([] { return true; }, [&] {
      frame->close();
      other->close();
    });
    YieldPause(10);
    ASSERT_TRUE(close.done());
    FlushDeletes();
    EXPECT_TRUE(f && w);
    EXPECT_FALSE(o);  // not watched: gone at once
    EXPECT_TRUE(alive.Gone());  // closing with its frame
  }
  FlushDeletes();
  EXPECT_FALSE(f);
  EXPECT_FALSE(w);
  delete f.data();
}

// A handler of the window, run from the message loop, waits under a guard
// and the user closes the window; when the guard ends the window still has
// events of its own pending. It is deleted once, after the handler has
// returned to the loop, and never while the handler runs.
TEST(WaitGuard, AWindowClosedDuringAWaitWithEventsPendingGoesOnceBackInTheLoop) {
  auto* window = new QWidget;
  window->show();
  const QPointer<QWidget> w(window);
  int deletions = 0;
  bool aliveAfterTheGuard = false;
  QEventLoop loop;
  QObject::connect(window, &QObject::destroyed, &loop, [&] {
    ++deletions;
    loop.quit();
  });
  QTimer::singleShot(0, window, [&] {
    {
      const WaitGuard alive(window);
      test::DuringWait close([] { return true; }, [&] { EXPECT_TRUE(Forms::Unload(window)); });
      YieldPause(10);
      ASSERT_TRUE(close.done());
      EXPECT_TRUE(alive.Gone());
      QCoreApplication::postEvent(window, new QEvent(QEvent::User));
    }
    aliveAfterTheGuard = !w.isNull();
  });
  QTimer::singleShot(2000, &loop, &QEventLoop::quit);  // bounds a failing run
  loop.exec();
  EXPECT_TRUE(aliveAfterTheGuard);
  EXPECT_FALSE(w);
  EXPECT_EQ(deletions, 1);
  delete w.data();
}

TEST(WaitGuard, AHeldDeletionWaitsForAGuardTakenBeforeItRuns) {
  auto* window = new QWidget;
  const QPointer<QWidget> w(window);
  {
    const WaitGuard first(window);
    window->deleteLater();
    QCoreApplication::postEvent(window, new QEvent(QEvent::User));
    FlushDeletes();
    ASSERT_TRUE(w);
  }
  {
    const WaitGuard second(window);  // another wait starts before the loop runs
    FlushDeletes();
    EXPECT_TRUE(w);
  }
  FlushDeletes();
  EXPECT_FALSE(w);
  delete w.data();
}

TEST(WaitGuard, ClosingMarksAndDirectDeletion) {
  auto* parent = new QWidget;
  auto* child = new QWidget(parent);
  const WaitGuard alive({child, nullptr});
  EXPECT_FALSE(alive.Gone());
  MarkClosing(parent);
  EXPECT_TRUE(IsClosing(child));
  EXPECT_TRUE(alive.Gone());
  delete parent;  // deleted outright: gone as well
  EXPECT_TRUE(alive.Gone());
}

TEST(PortClaim, OneHandlerAtATimePerPort) {
  QObject portA, portB;
  {
    const PortClaim first(&portA);
    EXPECT_TRUE(first);
    EXPECT_TRUE(PortInUse(&portA));
    EXPECT_FALSE(PortClaim(&portA));  // a command started during a wait
    EXPECT_TRUE(PortClaim(&portB));
    EXPECT_TRUE(PortClaim(nullptr));  // no port: nothing to share
  }
  EXPECT_FALSE(PortInUse(&portA));
  EXPECT_TRUE(PortClaim(&portA));
}

}  // namespace
}  // namespace zurozi
