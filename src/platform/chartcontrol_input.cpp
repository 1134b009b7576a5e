// Mouse and keyboard on a ChartControl: the data cursor, the dragged range,
// hot spots on points and legend entries.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRubberBand>
#include <qcustomplot.h>

#include <cmath>

#include "core/daynumber.h"
#include "platform/chartcontrol.h"
#include "platform/chartlegend.h"

namespace zurozi {
namespace {

// A press turns into a drag only after the pointer moves more than this Manhattan distance from
// the press point, so a slightly shaky click still counts as a click.
constexpr int kDragThreshold = 4;   // pixels before a press becomes a drag
// nearestPoint compares squared pixel distances with the square of this, so a stop hits within a
// 12-pixel circle; panes are also widened by it before testing.
constexpr double kHitRadius = 12.0;  // pixels from a point that still hit it

// Bit code of one button for the emitted mouse signals: left 1, right 2, middle 4, any other
// button 0.
int buttonOf(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
  }
}

// The same codes ORed together for every held button, so left plus middle gives 5.
int buttonsOf(Qt::MouseButtons b) {
  return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
}

// Modifier bits for the signals: Shift 1, Control 2, Alt 4; any other modifier is dropped.
int shiftOf(Qt::KeyboardModifiers m) {
  return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

}  // namespace

// Focus taken on the press lets the arrow keys move the cursor afterwards. pressPos_ and
// pressButton_ are read by the move and release handlers, and dragging_ is reset so a new press
// never inherits an earlier drag.
void ChartControl::onMousePress(QMouseEvent* e) {
  setFocus(Qt::MouseFocusReason);
  const QPoint pos = e->position().toPoint();
  pressPos_ = pos;
  pressButton_ = buttonOf(e->button());
  dragging_ = false;
  emit MouseDown(pressButton_, shiftOf(e->modifiers()), pos.x(), pos.y());
}

void ChartControl::onMouseMove(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  // Drag tracking needs a left-button press with the left button still held, zooming allowed, and
  // at least one pane.
  if (pressButton_ == 1 && (e->buttons() & Qt::LeftButton) && s_.allowZooming != AZ_NONE && !rects_.empty()) {
    // Past the threshold the drag starts only if the press point lies in a pane; since that
    // depends only on pressPos_, a press outside every pane never becomes a drag.
    if (!dragging_ && (pos - pressPos_).manhattanLength() > kDragThreshold) {
      bool inPane = false;
      for (QCPAxisRect* r : rects_) inPane = inPane || r->rect().contains(pressPos_);
      dragging_ = inPane;
    }
    if (dragging_) {
      // Created on the first drag as a child of the plot widget and reused for later drags.
      if (!band_) band_ = new QRubberBand(QRubberBand::Rectangle, plot_);
      // The band is confined to the bounding box of the first and last panes.
      const QRect all = rects_.front()->rect().united(rects_.back()->rect());
      QRect box = QRect(pressPos_, pos).normalized();
      // Horizontal-only zooming stretches the band to the full height, vertical-only to the full
      // width; with AZ_BOTH the box stays as dragged, and the intersection clips it in every case.
      if (s_.allowZooming == AZ_HORIZONTAL) box = QRect(box.left(), all.top(), box.width(), all.height());
      if (s_.allowZooming == AZ_VERTICAL) box = QRect(all.left(), box.top(), all.width(), box.height());
      band_->setGeometry(box.intersected(all));
      band_->show();
    }
  }
  // Raised on every move, whether or not a drag is in progress, with the buttons held now rather
  // than the one pressed.
  emit MouseMove(buttonsOf(e->buttons()), shiftOf(e->modifiers()), pos.x(), pos.y());
}

void ChartControl::onMouseRelease(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  const int button = buttonOf(e->button());
  const int shift = shiftOf(e->modifiers());
  // Drag state is cleared and the band hidden before any signal is raised, so handlers see a
  // finished gesture; only a left-button release finishes a drag as a zoom.
  const bool wasDrag = dragging_ && button == 1;
  dragging_ = false;
  pressButton_ = 0;
  if (band_) band_->hide();
  if (wasDrag) {
    finishDrag(pos);
  } else if (button == 1) {
    // A click on a subset's legend entry takes precedence over a nearby data point; annotation
    // entries give -1 and fall through to the point search.
    const int legendSubset = legendSubsetAt(pos);
    int s = 0, p = 0;
    if (legendSubset >= 0) {
      emit SubsetHotSpot(0, legendSubset);
    } else if (nearestPoint(pos, &s, &p)) {
      // The cursor follows the click only when mouse cursor control is on and a cursor is shown;
      // the hot spot is raised independently. First argument 0 marks a single click, 1 a double
      // click.
      if (s_.mouseCursorControl && s_.cursorMode != CM_NOCURSOR) moveCursorTo(s, p);
      if (s_.allowDataHotSpots) emit DataHotSpot(0, s, p);
    }
  }
  emit MouseUp(button, shift, pos.x(), pos.y());
}

// DblClick is raised for any button before the left-button check; unlike a single click, a double
// click never moves the cursor.
void ChartControl::onMouseDoubleClick(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  emit DblClick();
  if (e->button() != Qt::LeftButton) return;
  const int legendSubset = legendSubsetAt(pos);
  int s = 0, p = 0;
  if (legendSubset >= 0)
    emit SubsetHotSpot(1, legendSubset);
  else if (s_.allowDataHotSpots && nearestPoint(pos, &s, &p))
    emit DataHotSpot(1, s, p);
}

// The dragged range is reported in ZoomMinX/ZoomMaxX (and Y); the axes
// change only when the chart is told to zoom by itself.
void ChartControl::finishDrag(const QPoint& end) {
  // Uses the pane containing the press point (the last such pane if they overlap), or the first
  // pane when none contains it.
  QCPAxisRect* r = rects_.front();
  for (QCPAxisRect* c : rects_)
    if (c->rect().contains(pressPos_)) r = c;
  QCPAxis* x = r->axis(QCPAxis::atBottom);
  QCPAxis* y = r->axis(QCPAxis::atLeft);
  // Both corners are converted with that pane's axes, so a release outside the pane still gives
  // values extrapolated along its axes.
  const double x1 = x->pixelToCoord(pressPos_.x()), x2 = x->pixelToCoord(end.x());
  const double y1 = y->pixelToCoord(pressPos_.y()), y2 = y->pixelToCoord(end.y());
  const bool horz = s_.allowZooming == AZ_HORIZONTAL || s_.allowZooming == AZ_BOTH;
  const bool vert = s_.allowZooming == AZ_VERTICAL || s_.allowZooming == AZ_BOTH;
  // min and max make the result independent of drag direction: corners converting to 40 and 10
  // give zoomMinX 10 and zoomMaxX 40.
  if (horz) {
    s_.zoomMinX = std::min(x1, x2);
    s_.zoomMaxX = std::max(x1, x2);
  }
  if (vert) {
    s_.zoomMinY = std::min(y1, y2);
    s_.zoomMaxY = std::max(y1, y2);
  }
  // With zoomInterfaceOnly set only the Zoom fields change, leaving the response to the ZoomIn
  // handler; otherwise manual scales are set and the chart is rebuilt from s_.
  if (!s_.zoomInterfaceOnly) {
    if (horz) {
      s_.scaleControlX = MSC_MINMAX;
      s_.manualMinX = s_.zoomMinX;
      s_.manualMaxX = s_.zoomMaxX;
    }
    if (vert) {
      // Axis settings share their index with rects_, so only the dragged pane's axis receives the
      // Y range.
      for (std::size_t a = 0; a < rects_.size() && a < s_.axes.size(); ++a) {
        if (rects_[a] != r) continue;
        s_.axes[a].scaleControl = MSC_MINMAX;
        s_.axes[a].manualMin = s_.zoomMinY;
        s_.axes[a].manualMax = s_.zoomMaxY;
      }
    }
    reinitialize();
  }
  emit ZoomIn();
}

int ChartControl::legendSubsetAt(const QPoint& pos) const {
  // -1 when the legend has not been laid out or the point lies outside it.
  if (!legend_->layout() || !legend_->outerRect().contains(pos)) return -1;
  for (int i = 0; i < legend_->itemCount(); ++i) {
    auto* item = qobject_cast<ChartLegendItem*>(legend_->item(i));
    if (item && item->subset() >= 0 && item->outerRect().contains(pos)) return item->subset();
  }
  return -1;
}

// Finds the cursor stop closest to pos within kHitRadius; bestS and bestP are written only on
// success, so callers keep their defaults otherwise.
bool ChartControl::nearestPoint(const QPoint& pos, int* bestS, int* bestP) const {
  double best = kHitRadius * kHitRadius;
  bool found = false;
  // Bounded by both subsets() and axisOfSubset_, so a subset without a pane mapping is skipped.
  for (int s = 0; s < subsets() && std::size_t(s) < axisOfSubset_.size(); ++s) {
    const QCPAxisRect* r = rects_[std::size_t(axisOfSubset_[std::size_t(s)])];
    // A pane whose widened rectangle excludes pos is skipped before any of its points are
    // converted to pixels.
    if (!r->rect().adjusted(-int(kHitRadius), -int(kHitRadius), int(kHitRadius), int(kHitRadius)).contains(pos)) continue;
    const QCPAxis* x = r->axis(QCPAxis::atBottom);
    const QCPAxis* y = r->axis(QCPAxis::atLeft);
    const ChartSubset& sub = s_.subsets[std::size_t(s)];
    for (int p = 0; p < sub.count; ++p) {
      // Only cursor stops can be hit, and the position tested is the stop's sample, which need not
      // be the raw point.
      if (!isCursorStop(s, p)) continue;
      const double dx = x->coordToPixel(stopXData(s, p)) - pos.x();
      // If the horizontal distance alone is no better, the vertical conversion is skipped.
      if (dx * dx >= best) continue;
      const double dy = y->coordToPixel(stopYData(s, p)) - pos.y();
      // Strict less-than keeps the earlier subset and point on ties.
      if (dx * dx + dy * dy < best) {
        best = dx * dx + dy * dy;
        *bestS = s;
        *bestP = p;
        found = true;
      }
    }
  }
  return found;
}

// The stop of subset `to` nearest the x of point p of subset `from` (the
// earlier of two as near): subsets need not share their x values, so the
// cursor keeps its place along the axis rather than its point number. The
// point number, within `to`, when `to` has no stop.
int ChartControl::pointAtSameX(int from, int p, int to) const {
  const double x = stopXData(from, p);
  int best = -1;
  double bestDistance = 0.0;
  // Starting from -1 yields the first stop of `to`; the walk ends when nextCursorStop returns a
  // negative index.
  for (int q = nextCursorStop(to, -1, +1); q >= 0; q = nextCursorStop(to, q, +1)) {
    const double d = std::abs(stopXData(to, q) - x);
    if (best < 0 || d < bestDistance) {
      best = q;
      bestDistance = d;
    }
  }
  // Clamped fallback: p 7 in a subset of 5 points gives 4; a subset with no points gives 0.
  return best >= 0 ? best : std::min(p, std::max(0, subsetPoints(to) - 1));
}

// Next stop of the cursor's subset from `from` in direction `step`; `from`
// itself when there is none.
int ChartControl::stepCursor(int from, int step) const {
  // A negative result from nextCursorStop means no stop in that direction.
  const int p = nextCursorStop(s_.cursorSubset, from, step);
  return p < 0 ? from : p;
}

void ChartControl::keyPressEvent(QKeyEvent* e) {
  // Backspace only asks for a zoom out, and only when zooming is allowed; the axes are not changed
  // here.
  if (e->key() == Qt::Key_Backspace && s_.allowZooming != AZ_NONE) {
    emit ZoomOut();
    return;
  }
  // Control or Alt combinations, and any key on a chart without a cursor, go to the base class so
  // shortcuts keep working.
  if (s_.cursorMode == CM_NOCURSOR || e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
    QWidget::keyPressEvent(e);
    return;
  }
  const int s = s_.cursorSubset, p = s_.cursorPoint;
  switch (e->key()) {
    case Qt::Key_Left: moveCursorTo(s, stepCursor(p, -1)); break;
    case Qt::Key_Right: moveCursorTo(s, stepCursor(p, +1)); break;
    // Home scans forward from before index 0 and End backward from past the last point; if no stop
    // exists the cursor stays at p.
    case Qt::Key_Home: moveCursorTo(s, stepCursor(-1, +1) == -1 ? p : stepCursor(-1, +1)); break;
    case Qt::Key_End: moveCursorTo(s, stepCursor(subsetPoints(s), -1) == subsetPoints(s) ? p : stepCursor(subsetPoints(s), -1)); break;
    // Up and Down change subset while keeping the position along X; at the first or last subset
    // nothing moves, but the key is still accepted.
    case Qt::Key_Up: if (s > 0) moveCursorTo(s - 1, pointAtSameX(s, p, s - 1)); break;
    case Qt::Key_Down: if (s + 1 < subsets()) moveCursorTo(s + 1, pointAtSameX(s, p, s + 1)); break;
    default: QWidget::keyPressEvent(e); return;
  }
  e->accept();
}

// Moves the cursor to the stop at or next to (s, p) and raises CursorMoved
// before returning when it moved.
bool ChartControl::moveCursorTo(int s, int p) {
  // The target is snapped to a stop before comparing, so asking for the current stop returns false
  // without redrawing or signalling.
  p = stopAtOrNear(s, p);
  if (s == s_.cursorSubset && p == s_.cursorPoint) return false;
  s_.cursorSubset = s;
  s_.cursorPoint = p;
  updateCursorItems();
  // Only the cursor layer is replotted, and only when it exists and hasRoom() holds.
  if (cursorLayer_ && hasRoom()) cursorLayer_->replot();
  emit CursorMoved();
  return true;
}

void ChartControl::updateCursorItems() {
  // Does nothing until both cursor items exist.
  if (!cursorMark_ || !cursorPrompt_) return;
  const int s = s_.cursorSubset, p = s_.cursorPoint;
  const ChartSubset* sub = subset(s);
  const bool valid =
      s_.cursorMode != CM_NOCURSOR && sub && std::size_t(s) < axisOfSubset_.size() && isCursorStop(s, p);
  cursorMark_->setVisible(valid);
  // Prompt style 0 hides the prompt while the mark stays visible.
  cursorPrompt_->setVisible(valid && s_.cursorPromptStyle != 0);
  if (!valid) return;
  QCPAxisRect* r = rects_[std::size_t(axisOfSubset_[std::size_t(s)])];
  const double x = stopXData(s, p), y = stopYData(s, p);
  for (QCPAbstractItem* item : {static_cast<QCPAbstractItem*>(cursorMark_), static_cast<QCPAbstractItem*>(cursorPrompt_)}) {
    item->setClipAxisRect(r);
    // The mark is clipped to its pane; the prompt is attached to the same pane but not clipped, so
    // its text may extend past the pane edge.
    item->setClipToAxisRect(item == cursorMark_);
  }
  cursorMark_->position->setAxes(r->axis(QCPAxis::atBottom), r->axis(QCPAxis::atLeft));
  cursorMark_->position->setCoords(x, y);
  cursorMark_->setPen(QPen(s_.graphForeColor, 1.0));
  cursorPrompt_->position->setAxes(r->axis(QCPAxis::atBottom), r->axis(QCPAxis::atLeft));
  cursorPrompt_->position->setCoords(x, y);
  // In date-time mode X is shown as a date and time from its day number; otherwise up to 7
  // significant digits, so 1234.56789 reads 1234.568.
  const QString xs = s_.dateTimeMode == 1 ? fromDayNumber(x).toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"))
                                          : QString::number(x, 'g', 7);
  const QString ys = QString::number(y, 'g', 7);
  // Style 1 shows Y only, 2 shows X only, and any other non-zero style shows "x, y".
  cursorPrompt_->setText(s_.cursorPromptStyle == 1 ? ys : s_.cursorPromptStyle == 2 ? xs : xs + QStringLiteral(", ") + ys);
  cursorPrompt_->setColor(s_.textColor);
  cursorPrompt_->setBrush(QBrush(QColor(255, 255, 225)));
  cursorPrompt_->setPen(QPen(QColor(0, 0, 0)));
  cursorPrompt_->setColor(QColor(0, 0, 0));
  // Keep the prompt inside the plot: flip it to the left/below near the edges.
  const QPointF at = cursorMark_->position->pixelPosition();
  Qt::Alignment al = Qt::AlignLeft | Qt::AlignBottom;
  // In the right 40% of the pane the prompt is anchored by its right edge and extends left; within
  // 24 pixels of the top it is anchored by its top and extends below.
  if (at.x() > r->left() + r->width() * 0.6) al = (al & ~Qt::AlignLeft) | Qt::AlignRight;
  if (at.y() < r->top() + 24) al = (al & ~Qt::AlignBottom) | Qt::AlignTop;
  cursorPrompt_->setPositionAlignment(al);
}

QString ChartControl::cursorPromptText() const {
  // Empty when the prompt is missing or hidden, so callers never read stale text.
  return cursorPrompt_ && cursorPrompt_->visible() ? cursorPrompt_->text() : QString();
}

}  // namespace zurozi
