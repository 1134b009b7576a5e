#include "core/ui/mdiarrange.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <functional>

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
  // Every child one step below and right of the one under it, so each title
  // bar stays in sight; the common size shrinks with the cascade down to two
  // thirds of the workspace.
  const int steps = int(windows.size()) - 1;
  const QSize twoThirds(workspace.width() * 2 / 3, workspace.height() * 2 / 3);
  const QSize common = QSize(workspace.width() - steps * step, workspace.height() - steps * step).expandedTo(twoThirds);
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const int offset = int(i) * step;
    const QSize size = windows[i].resizable ? common.expandedTo(windows[i].minimum) : windows[i].size;
    out.push_back(QRect(QPoint(offset, offset), size));
  }
  return out;
}

namespace {

// The number of lines Tile puts `n` children of the given least sizes into:
// the fewest at which every child gets its least size, else those that come
// nearest to it. `length` runs along a line, `depth` across the lines.
int TileLines(int n, QSize least, int length, int depth, bool across) {
  const int leastAlong = across ? least.width() : least.height();
  const int leastAcross = across ? least.height() : least.width();
  int lines = 1;
  double best = -1;
  for (int k = 1; k <= n; ++k) {
    const int fullest = (n + k - 1) / k;
    const double fit = std::min(double(length) / fullest / leastAlong, double(depth) / k / leastAcross);
    if (fit > best + 1e-9) {
      best = fit;
      lines = k;
    }
    if (fit >= 1) break;
  }
  return lines;
}

}  // namespace

std::vector<QRect> TileLayout(const std::vector<QSize>& minimums, QSize workspace, Qt::Orientation orientation) {
  const int n = int(minimums.size());
  std::vector<QRect> out;
  if (n == 0) return out;
  // Children go in lines along the tile's direction (a row side by side, a
  // column one above the other).
  const bool across = orientation == Qt::Horizontal;
  const auto along = [across](QSize s) { return across ? s.width() : s.height(); };
  const auto thick = [across](QSize s) { return across ? s.height() : s.width(); };
  QSize least(1, 1);
  for (const QSize& m : minimums) least = least.expandedTo(m);
  const int length = along(workspace), depth = thick(workspace);
  const int lines = TileLines(n, least, length, depth, across);
  // The first n % lines lines hold one child more. The children of a line
  // share its whole length, so no cell is left empty; where a line's
  // children need more than the workspace's length, every line runs on to
  // that length.
  const auto inLine = [n, lines](int line) { return n / lines + (line < n % lines ? 1 : 0); };
  int lineLength = length;
  for (int line = 0, first = 0; line < lines; first += inLine(line), ++line)
    for (int i = first; i < first + inLine(line); ++i)
      lineLength = std::max(lineLength, inLine(line) * along(minimums[std::size_t(i)]));
  int first = 0, lineStart = 0;
  for (int line = 0; line < lines; ++line) {
    const int count = inLine(line);
    int leastThick = 1;
    for (int i = first; i < first + count; ++i) leastThick = std::max(leastThick, thick(minimums[std::size_t(i)]));
    const int thickness = std::max(depth * (line + 1) / lines - depth * line / lines, leastThick);
    for (int j = 0; j < count; ++j) {
      const int a0 = lineLength * j / count, a1 = lineLength * (j + 1) / count;
      out.push_back(across ? QRect(a0, lineStart, a1 - a0, thickness) : QRect(lineStart, a0, thickness, a1 - a0));
    }
    first += count;
    lineStart += thickness;
  }
  return out;
}

namespace {

// The places `layout` gives for the room the workspace has: the viewport
// without scroll bars, less the breadth of each bar that the places make the
// workspace show.
std::vector<QRect> PlacesInWorkspace(const QMdiArea& area, const std::function<std::vector<QRect>(QSize)>& layout) {
  const QSize full = area.maximumViewportSize();
  const int bar = area.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &area);
  QSize room = full;
  std::vector<QRect> places = layout(room);
  for (int pass = 0; pass < 3; ++pass) {
    QRect extent;
    for (const QRect& r : places) extent |= r;
    const QSize needed(full.width() - (extent.bottom() >= room.height() ? bar : 0),
                       full.height() - (extent.right() >= room.width() ? bar : 0));
    if (needed == room) break;
    room = needed;
    places = layout(room);
  }
  return places;
}

// Puts the children at their places, measured from the workspace's top-left
// with nothing scrolled, bottom of the stack first.
void PlaceChildren(QMdiArea& area, const QList<QMdiSubWindow*>& subs, const std::vector<QRect>& places) {
  area.horizontalScrollBar()->setValue(0);
  area.verticalScrollBar()->setValue(0);
  for (int i = 0; i < subs.size(); ++i) subs[i]->setGeometry(places[std::size_t(i)]);
}

QSize LeastSize(const QMdiSubWindow& sub) { return sub.minimumSizeHint().expandedTo(sub.minimumSize()); }

// The children that take part, shown at their normal size.
QList<QMdiSubWindow*> ArrangedNormal(const QMdiArea& area) {
  const QList<QMdiSubWindow*> subs = Arranged(area);
  for (QMdiSubWindow* sub : subs)
    if (sub->isMaximized()) sub->showNormal();
  return subs;
}

}  // namespace

void PlaceWhenShown(QMdiArea& area, QMdiSubWindow& sub) { new FirstShowPlacer(area, sub); }

void CascadeChildren(QMdiArea& area) {
  const QList<QMdiSubWindow*> subs = ArrangedNormal(area);
  if (subs.isEmpty()) return;
  std::vector<CascadeSlot> windows;
  for (QMdiSubWindow* sub : subs) windows.push_back({Resizable(*sub), sub->size(), LeastSize(*sub)});
  const int step = CascadeStep(*subs.front());
  const std::vector<QRect> places =
      PlacesInWorkspace(area, [&](QSize room) { return CascadeLayout(windows, room, step); });
  PlaceChildren(area, subs, places);
  for (QMdiSubWindow* sub : subs) sub->raise();
  area.setProperty(NextPlaceProperty, places.back().topLeft() + QPoint(1, 1) * CascadeStep(*subs.back()));
}

void TileChildren(QMdiArea& area, Qt::Orientation orientation) {
  const QList<QMdiSubWindow*> subs = ArrangedNormal(area);
  if (subs.isEmpty()) return;
  std::vector<QSize> minimums;
  for (QMdiSubWindow* sub : subs) minimums.push_back(LeastSize(*sub));
  PlaceChildren(area, subs,
                PlacesInWorkspace(area, [&](QSize room) { return TileLayout(minimums, room, orientation); }));
}

}  // namespace zurozi
