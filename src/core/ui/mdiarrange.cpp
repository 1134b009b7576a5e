#include "core/ui/mdiarrange.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStyle>

#include <algorithm>

namespace zurozi {
namespace {

// Where the next new child goes, kept on the workspace.
constexpr const char* NextPlaceProperty = "zuroziNextChildPlace";

bool Resizable(const QMdiSubWindow& sub) { return sub.minimumSize() != sub.maximumSize(); }

// One title bar with its frame.
int CascadeStep(const QMdiSubWindow& sub) {
  const QStyle* style = sub.style();
  return style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &sub) +
         style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &sub);
}

QSize Workspace(const QMdiArea& area) { return area.viewport()->size(); }

// The children that take part in Cascade and Tile, bottom of the stack first.
QList<QMdiSubWindow*> Arranged(const QMdiArea& area) {
  QList<QMdiSubWindow*> out;
  for (QMdiSubWindow* sub : area.subWindowList(QMdiArea::StackingOrder))
    if (sub->isVisible() && !sub->isMinimized()) out.append(sub);
  return out;
}

bool OtherChildShown(const QMdiArea& area, const QMdiSubWindow& sub) {
  const QList<QMdiSubWindow*> subs = area.subWindowList();
  return std::any_of(subs.begin(), subs.end(), [&](const QMdiSubWindow* s) { return s != &sub && s->isVisible(); });
}

// Gives a new child its place on its first showing.
class FirstShowPlacer : public QObject {
 public:
  FirstShowPlacer(QMdiArea& area, QMdiSubWindow& sub) : QObject(&sub), area_(&area), added_(sub.pos()) {
    sub.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::Show) return false;
    auto* sub = static_cast<QMdiSubWindow*>(watched);
    sub->removeEventFilter(this);
    if (area_ && !sub->isMinimized() && !sub->isMaximized()) place(*area_, *sub);
    deleteLater();
    return false;
  }

 private:
  void place(QMdiArea& area, QMdiSubWindow& sub) const {
    const QSize ws = Workspace(area);
    if (ws.isEmpty()) return;
    const bool resizable = Resizable(sub);
    QRect g = InsideWorkspace(sub.geometry(), ws, resizable);
    if (sub.pos() == added_) {  // not placed by its creator
      const QPoint next = OtherChildShown(area, sub) ? area.property(NextPlaceProperty).toPoint() : QPoint();
      g = NewChildPlace(next, g.size(), ws);
      const int step = CascadeStep(sub);
      area.setProperty(NextPlaceProperty, g.topLeft() + QPoint(step, step));
    }
    if (g != sub.geometry()) sub.setGeometry(g);
  }

  QPointer<QMdiArea> area_;
  QPoint added_;
};

}  // namespace

QRect InsideWorkspace(QRect window, QSize workspace, bool resizable) {
  if (resizable) window.setSize(window.size().boundedTo(workspace));
  window.moveLeft(std::clamp(window.left(), 0, std::max(0, workspace.width() - window.width())));
  window.moveTop(std::clamp(window.top(), 0, std::max(0, workspace.height() - window.height())));
  return window;
}

QRect NewChildPlace(QPoint next, QSize size, QSize workspace) {
  const QRect there(next, size);
  return QRect(QPoint(0, 0), workspace).contains(there) ? there : QRect(QPoint(0, 0), size);
}

std::vector<QRect> CascadeLayout(const std::vector<CascadeSlot>& windows, QSize workspace, int step) {
  std::vector<QRect> out;
  if (windows.empty() || step <= 0) return out;
  // Steps down the cascade while every window keeps two thirds of the workspace.
  const int room = std::min(workspace.width(), workspace.height()) / 3 / step;
  const int steps = std::clamp(int(windows.size()) - 1, 0, std::max(0, room));
  const QSize common(workspace.width() - steps * step, workspace.height() - steps * step);
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const int offset = int(i % std::size_t(steps + 1)) * step;
    const QSize size = windows[i].resizable ? common : windows[i].size;
    out.push_back(InsideWorkspace(QRect(QPoint(offset, offset), size), workspace, windows[i].resizable));
  }
  return out;
}

void PlaceWhenShown(QMdiArea& area, QMdiSubWindow& sub) { new FirstShowPlacer(area, sub); }

void CascadeChildren(QMdiArea& area) {
  const QList<QMdiSubWindow*> subs = Arranged(area);
  if (subs.isEmpty()) return;
  std::vector<CascadeSlot> windows;
  for (QMdiSubWindow* sub : subs) {
    if (sub->isMaximized()) sub->showNormal();
    windows.push_back({Resizable(*sub), sub->size()});
  }
  const std::vector<QRect> places = CascadeLayout(windows, Workspace(area), CascadeStep(*subs.front()));
  for (int i = 0; i < subs.size(); ++i) {
    subs[i]->setGeometry(places[std::size_t(i)]);
    subs[i]->raise();
  }
  area.setProperty(NextPlaceProperty, places.back().topLeft() + QPoint(1, 1) * CascadeStep(*subs.back()));
}

std::vector<QRect> TileLayout(const std::vector<QSize>& minimums, QSize workspace, Qt::Orientation orientation) {
  const int n = int(minimums.size());
  std::vector<QRect> out;
  if (n == 0) return out;
  QSize least(1, 1);
  for (const QSize& m : minimums) least = least.expandedTo(m);
  // Children go in lines along the tile's direction (a row side by side, a
  // column one above the other); the fewest lines at which every child gets
  // its least size, else the lines that come nearest to it.
  const bool across = orientation == Qt::Horizontal;
  int lines = 1;
  double best = -1;
  for (int k = 1; k <= n; ++k) {
    const int perLine = (n + k - 1) / k;
    const int columns = across ? perLine : k, rows = across ? k : perLine;
    const double fit = std::min(double(workspace.width()) / columns / least.width(),
                                double(workspace.height()) / rows / least.height());
    if (fit > best + 1e-9) {
      best = fit;
      lines = k;
    }
    if (fit >= 1) break;
  }
  const int perLine = (n + lines - 1) / lines;
  const int columns = across ? perLine : lines, rows = across ? lines : perLine;
  for (int i = 0; i < n; ++i) {
    const int along = i % perLine, line = i / perLine;
    const int c = across ? along : line, r = across ? line : along;
    const int x0 = workspace.width() * c / columns, x1 = workspace.width() * (c + 1) / columns;
    const int y0 = workspace.height() * r / rows, y1 = workspace.height() * (r + 1) / rows;
    // Where even the nearest lines leave a child less than its least size, it
    // keeps that size and overlaps its neighbours, moved back inside the
    // workspace as far as it goes.
    const QSize size = QSize(x1 - x0, y1 - y0).expandedTo(minimums[std::size_t(i)]);
    out.push_back(QRect(std::max(0, std::min(x0, workspace.width() - size.width())),
                        std::max(0, std::min(y0, workspace.height() - size.height())), size.width(), size.height()));
  }
  return out;
}

void TileChildren(QMdiArea& area, Qt::Orientation orientation) {
  const QList<QMdiSubWindow*> subs = Arranged(area);
  if (subs.isEmpty()) return;
  std::vector<QSize> minimums;
  for (QMdiSubWindow* sub : subs) minimums.push_back(sub->minimumSizeHint().expandedTo(sub->minimumSize()));
  const std::vector<QRect> places = TileLayout(minimums, Workspace(area), orientation);
  for (int i = 0; i < int(subs.size()); ++i) {
    if (subs[i]->isMaximized()) subs[i]->showNormal();
    subs[i]->setGeometry(places[std::size_t(i)]);
  }
}

}  // namespace zurozi
