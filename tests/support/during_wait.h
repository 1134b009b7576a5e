#pragma once
// Runs an action once from inside a wait of the code under test: a timer
// looks at a condition at every pass of the message loop (which only runs
// inside the waits of a handler the test calls) and, once it holds, runs the
// action there, as a click or a close of the user's would.
#include <QObject>
#include <QTimer>

#include <functional>

namespace zurozi::test {

class DuringWait {
 public:
  DuringWait(std::function<bool()> when, std::function<void()> action)
      : when_(std::move(when)), action_(std::move(action)) {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (done_ || !when_()) return;
      done_ = true;
      timer_.stop();
      action_();
    });
    timer_.start();
  }
  DuringWait(const DuringWait&) = delete;
  DuringWait& operator=(const DuringWait&) = delete;

  bool done() const { return done_; }

 private:
  std::function<bool()> when_;
  std::function<void()> action_;
  QTimer timer_;
  bool done_ = false;
};

}  // namespace zurozi::test
