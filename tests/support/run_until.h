#pragma once
// Runs the message loop until a condition holds, with a bound far beyond any
// delay of a loaded machine.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace zurozi::test {

// Runs the events until `done` holds or `ms` have passed; false on time-out.
inline bool RunUntil(const std::function<bool()>& done, qint64 ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

}  // namespace zurozi::test
