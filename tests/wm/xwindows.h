// Where windows really are on an X display with a window manager, read with
// the X tools (xwininfo, xprop) rather than through the toolkit, and a wait
// for a window to come up and settle there.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QMargins>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace zurozi::test {

// The output of an X tool; empty when it failed.
inline QString RunXTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(10000)) {
    p.kill();
    p.waitForFinished();
    return {};
  }
  return p.exitCode() == 0 ? QString::fromLocal8Bit(p.readAllStandardOutput()) : QString();
}

// The numbers after `label` in a tool's output.
inline QList<int> NumbersAfter(const QString& text, const QString& label) {
  const QRegularExpression re(QRegularExpression::escape(label) + QStringLiteral("\\s*([-0-9, ]+)"));
  const QRegularExpressionMatch m = re.match(text);
  QList<int> out;
  if (!m.hasMatch()) return out;
  for (const QString& n : m.captured(1).split(QLatin1Char(','), Qt::SkipEmptyParts)) out << n.trimmed().toInt();
  return out;
}

// A top-level window as the X server and the window manager have it.
struct XPlace {
  bool viewable = false;
  bool framed = false;  // the window manager has said what frame it put around it
  QRect client;
  QMargins frame;
  QRect frameRect() const { return client.marginsAdded(frame); }
};

inline XPlace QueryX(WId id) {
  XPlace out;
  const QString wid = QString::number(id);
  const QString info = RunXTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), wid});
  const QList<int> x = NumbersAfter(info, QStringLiteral("Absolute upper-left X:"));
  const QList<int> y = NumbersAfter(info, QStringLiteral("Absolute upper-left Y:"));
  const QList<int> w = NumbersAfter(info, QStringLiteral("Width:"));
  const QList<int> h = NumbersAfter(info, QStringLiteral("Height:"));
  if (x.isEmpty() || y.isEmpty() || w.isEmpty() || h.isEmpty()) return out;
  out.client = QRect(x[0], y[0], w[0], h[0]);
  out.viewable = info.contains(QStringLiteral("Map State: IsViewable"));
  // _NET_FRAME_EXTENTS: left, right, top, bottom.
  const QList<int> e = NumbersAfter(
      RunXTool(QStringLiteral("xprop"), {QStringLiteral("-id"), wid, QStringLiteral("_NET_FRAME_EXTENTS")}),
      QStringLiteral("="));
  if (e.size() == 4) {
    out.frame = QMargins(e[0], e[2], e[1], e[3]);
    out.framed = true;
  }
  return out;
}

// The part of the desktop windows may cover, as the window manager says.
inline QRect XWorkArea() {
  const QList<int> a = NumbersAfter(
      RunXTool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")}),
      QStringLiteral("="));
  return a.size() >= 4 ? QRect(a[0], a[1], a[2], a[3]) : QRect();
}

// Waits, while the program runs its own event loops (a modal dialog's), for
// the window `find` picks to be shown, framed and still at one place for
// several looks in a row; then hands it and its frame to `then` (a null
// window and an empty frame when that did not happen before the deadline).
class SettledWindow : public QObject {
 public:
  using Find = std::function<QWidget*()>;
  using Then = std::function<void(QWidget*, QRect)>;

  SettledWindow(Find find, Then then) : find_(std::move(find)), then_(std::move(then)) {
    timer_.setInterval(50);
    connect(&timer_, &QTimer::timeout, this, [this] { look(); });
    clock_.start();
    timer_.start();
  }

  bool done() const { return done_; }

  // Runs the event loop (sleeping between events) until the window has been
  // handed on or the deadline has passed.
  void wait() {
    while (!done_) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  }

 private:
  static constexpr int StillLooks = 4;
  static constexpr qint64 DeadlineMs = 30000;

  void look() {
    QWidget* w = find_();
    if (w && w->isVisible()) {
      const XPlace p = QueryX(w->winId());
      if (p.viewable && p.framed) {
        still_ = p.frameRect() == last_ ? still_ + 1 : 0;
        last_ = p.frameRect();
      }
    }
    const bool settled = still_ >= StillLooks;
    if (!settled && clock_.elapsed() < DeadlineMs) return;
    timer_.stop();
    done_ = true;
    then_(settled ? w : nullptr, settled ? last_ : QRect());
  }

  Find find_;
  Then then_;
  QTimer timer_;
  QElapsedTimer clock_;
  QRect last_;
  int still_ = 0;
  bool done_ = false;
};

// The box lies inside the area and is centred on the owner along each axis
// where there is room for that; elsewhere it keeps to the nearer edge.
inline void ExpectPlacedOver(const QRect& box, const QRect& owner, const QRect& area, const std::string& what) {
  SCOPED_TRACE(what);
  ASSERT_TRUE(box.isValid()) << "the window did not come up and settle";
  ASSERT_TRUE(owner.isValid());
  EXPECT_TRUE(area.contains(box)) << "frame " << box.x() << "," << box.y() << " " << box.width() << "x"
                                  << box.height();
  const auto axis = [](const char* name, int start, int length, int ownerCentre, int areaStart, int areaEnd) {
    const int centred = ownerCentre - length / 2;
    if (centred >= areaStart && centred + length <= areaEnd)
      EXPECT_LE(std::abs(start + length / 2 - ownerCentre), 3) << name << ": frame from " << start << ", length "
                                                                << length << ", owner's centre " << ownerCentre;
    else if (centred < areaStart)
      EXPECT_EQ(start, areaStart) << name;
    else
      EXPECT_EQ(start + length, areaEnd) << name;
  };
  axis("x", box.x(), box.width(), owner.center().x(), area.left(), area.right() + 1);
  axis("y", box.y(), box.height(), owner.center().y(), area.top(), area.bottom() + 1);
}

// The modal window on top when it has this title.
inline SettledWindow::Find ModalTitled(const QString& title) {
  return [title]() -> QWidget* {
    QWidget* w = QApplication::activeModalWidget();
    return w && w->windowTitle() == title ? w : nullptr;
  };
}

}  // namespace zurozi::test
