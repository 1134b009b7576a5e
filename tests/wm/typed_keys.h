// Keys typed as a user types them (xdotool, through the X server to the
// window that has the focus) and a script of steps that waits for each
// condition while the program runs its own event loops (a modal window's).
#pragma once

#include "wm/xwindows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zurozi::test {

// The window the window manager has made active.
inline WId ActiveXWindow() {
  const QString text =
      RunXTool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
  const int at = text.indexOf(QLatin1Char('#'));
  return at < 0 ? 0 : WId(text.mid(at + 1).trimmed().toULongLong(nullptr, 16));
}

// The window has the keys: the window manager made it active and the program
// has it as its active window.
inline bool HasTheKeys(QWidget* w) {
  return w && w->isVisible() && QApplication::activeWindow() == w && ActiveXWindow() == w->winId();
}

inline QString Describe(const QWidget* w) {
  return w ? QStringLiteral("\"%1\"").arg(w->windowTitle()) : QStringLiteral("no window");
}

// Keys typed into whatever window has the X focus.
inline void Type(const char* keys) {
  RunXTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(keys)});
}

// Steps run one after the other from a timer, so that they go on while the
// program runs a modal window's event loop: each waits for its condition,
// then acts. A step whose condition does not come within its time fails the
// test with what was waited for.
class Script : public QObject {
 public:
  struct Step {
    std::string what;
    std::function<bool()> ready;
    std::function<void()> act = [] {};
  };

  explicit Script(std::vector<Step> steps) : steps_(std::move(steps)) {
    timer_.setInterval(50);
    connect(&timer_, &QTimer::timeout, this, [this] { look(); });
  }

  // Runs the steps; false when one timed out.
  bool run() {
    clock_.start();
    timer_.start();
    while (!done_) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    return !failed_;
  }

 private:
  static constexpr qint64 StepMs = 20000;

  void look() {
    if (busy_ || done_) return;
    busy_ = true;  // an action may open a modal window, whose loop runs this timer again
    Step& s = steps_[next_];
    if (s.ready()) {
      ++next_;
      clock_.restart();
      s.act();
    } else if (clock_.elapsed() > StepMs) {
      ADD_FAILURE() << "waited in vain: " << s.what << "; the keys are with "
                    << Describe(QApplication::activeWindow()).toStdString();
      failed_ = true;
      // A box still up would hold run() in its event loop for good.
      for (int i = 0; i < 8 && QApplication::activeModalWidget(); ++i) QApplication::activeModalWidget()->close();
    }
    busy_ = false;
    if (failed_ || next_ == steps_.size()) {
      done_ = true;
      timer_.stop();
    }
  }

  std::vector<Step> steps_;
  std::size_t next_ = 0;
  QTimer timer_;
  QElapsedTimer clock_;
  bool busy_ = false, done_ = false, failed_ = false;
};

}  // namespace zurozi::test
