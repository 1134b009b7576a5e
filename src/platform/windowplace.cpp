#include "platform/windowplace.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMargins>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <optional>

#include "platform/formfit.h"

namespace zurozi {
namespace {

// A window manager's frame before any has been seen: a border and a title bar.
constexpr QMargins kUsualFrame(8, 32, 8, 8);

// The frame of the last window the window manager framed in its normal state:
// the best guess for the frame of one it has not framed yet.
std::optional<QMargins>& seenFrame() {
  static std::optional<QMargins> margins;
  return margins;
}

bool Decorated(const QWidget* w) { return !(w->windowFlags() & Qt::FramelessWindowHint); }

bool InNormalState(const QWidget* w) {
  return !(w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

// The frame around a window as the window system reports it; none before a
// window manager has framed the window. While the window manager puts its
// frame around a window the frame can be read half made (a frame window
// smaller than the window): that is no frame yet either.
QMargins ReportedFrame(const QWidget* w) {
  const QWindow* h = w->windowHandle();
  const QMargins m = h ? h->frameMargins() : QMargins();
  return m.left() >= 0 && m.top() >= 0 && m.right() >= 0 && m.bottom() >= 0 ? m : QMargins();
}

// True when the window's frame is known: it has been framed, or it has none.
bool FrameKnown(const QWidget* w) { return !Decorated(w) || !ReportedFrame(w).isNull(); }

// The frame a window has or is about to get.
QMargins FrameOf(const QWidget* w) {
  if (!Decorated(w)) return {};
  if (const QMargins m = ReportedFrame(w); !m.isNull()) return m;
  if (seenFrame()) return *seenFrame();
  for (const QWidget* other : QApplication::topLevelWidgets())
    if (other != w && other->isVisible() && InNormalState(other) && Decorated(other))
      if (const QMargins m = ReportedFrame(other); !m.isNull()) return m;
  return kUsualFrame;
}

// The frame rectangle of a top-level window, framed or about to be.
QRect FrameRectOf(const QWidget* w) {
  const QWindow* h = w->windowHandle();
  const QRect client = h && w->isVisible() ? h->geometry() : w->geometry();
  return client.marginsAdded(FrameOf(w));
}

QPoint FramePositionOf(const QWidget* w) { return FrameRectOf(w).topLeft(); }

// A window larger than the area (with its frame) is made to fit.
void FitInto(QWidget* w, const QRect& area) {
  const QSize room = area.size().shrunkBy(FrameOf(w));
  if (w->width() <= room.width() && w->height() <= room.height()) return;
  w->resize(w->size().boundedTo(room).expandedTo(w->minimumSize()));
}

// Sizes the same but for rounding: a size goes to the screen's pixels and
// back, which at a fractional scale can take a pixel off or add one.
bool SameSize(QSize a, QSize b) {
  return std::abs(a.width() - b.width()) <= 1 && std::abs(a.height() - b.height()) <= 1;
}

bool Placeable(const QWidget* w) {
  if (!w->isWindow()) return false;
  const Qt::WindowType type = w->windowType();
  return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen && type != Qt::Desktop;
}

bool IsDialog(const QWidget* w) {
  return w->windowType() == Qt::Dialog || w->windowType() == Qt::Sheet || qobject_cast<const QDialog*>(w);
}

// Places one top-level window each time it is shown, and sets the place right
// once the window manager has framed it.
class Placer : public QObject {
 public:
  static Placer* of(QWidget* window) {
    for (QObject* o : window->children())
      if (auto* p = dynamic_cast<Placer*>(o)) return p;
    return new Placer(window);
  }

  // Every showing from now on: centred over `owner`'s window.
  void setOwner(const QWidget* owner) {
    owner_ = owner;
    hasOwner_ = true;
  }

  // Centred over `owner`'s window now, or at the next showing when hidden.
  void centreOnce(const QWidget* owner) {
    if (window_->isVisible() && window_->windowHandle()) {
      hook();
      centre(owner);
      return;
    }
    onceOwner_ = owner;
    once_ = true;
  }

  // Called as the window is shown, before it lays itself out.
  void showing() {
    // A window the program moved before showing it keeps its place; a dialog
    // forgets a place it was given automatically as it is shown.
    placedByProgram_ = window_->testAttribute(Qt::WA_Moved);
    hook();
  }

 protected:
  // The window's moves and resizes are taken from the widget, which gets
  // them after the native window: only then do both have the reported place.
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (watched == window_) {
      if (type == QEvent::Show) showing();
      else if (type == QEvent::Hide) looksLeft_ = 0;  // a hidden window is placed again when shown
      else if ((type == QEvent::Move || type == QEvent::Resize) && looksLeft_ > 0) settle();
    } else if (watched == handle_ && handle_) {
      if (type == QEvent::Show) mapping();
      else if (type == QEvent::Expose && looksLeft_ > 0) settle();
    }
    return false;
  }

 private:
  explicit Placer(QWidget* window) : QObject(window), window_(window) { window->installEventFilter(this); }

  // Watches the native window, which exists once the window is being shown.
  void hook() {
    QWindow* h = window_->windowHandle();
    if (h == handle_) return;
    if (handle_) handle_->removeEventFilter(this);
    handle_ = h;
    if (h) h->installEventFilter(this);
  }

  enum class Rule { Centre, Inside };

  // The window is laid out and about to be mapped.
  void mapping() {
    if (!Placeable(window_) || !InNormalState(window_)) return;
    if (once_) {
      once_ = false;
      rule_ = Rule::Centre;
      target_ = onceOwner_;
    } else if (placedByProgram_) {
      rule_ = Rule::Inside;
      target_ = nullptr;
    } else if (hasOwner_) {
      rule_ = Rule::Centre;
      target_ = owner_;
    } else if (IsDialog(window_) && window_->parentWidget()) {
      rule_ = Rule::Centre;
      target_ = window_->parentWidget()->window();
    } else {
      rule_ = Rule::Inside;
      target_ = nullptr;
    }
    apply();
  }

  void apply() {
    if (rule_ == Rule::Centre) centre(target_);
    else keepInside();
  }

  void centre(const QWidget* owner) {
    rule_ = Rule::Centre;
    target_ = owner;
    const QWidget* top = owner ? owner->window() : nullptr;
    if (top && (top == window_ || !top->isVisible())) top = nullptr;
    const QRect area = AvailableDesktop(top ? top : window_.data());
    FitInto(window_, area);
    const QRect over = top ? FrameRectOf(top) : area;
    laidOut_ = window_->size();
    moveFrameTo(CentredOver(window_->size().grownBy(FrameOf(window_)), over, area));
    looksLeft_ = kLooks;
  }

  void keepInside() {
    rule_ = Rule::Inside;
    const QRect area = AvailableDesktop(window_);
    FitInto(window_, area);
    laidOut_ = window_->size();
    const QRect at(FramePositionOf(window_), window_->size().grownBy(FrameOf(window_)));
    if (!area.contains(at)) moveFrameTo(CentredOver(at.size(), at, area));
    looksLeft_ = kLooks;
  }

  // Once the window manager has framed the window, its frame is known: the
  // place is set right with it. The next report shows whether the window went
  // there; a few looks, so as not to fight a window manager that keeps a
  // window elsewhere.
  void settle() {
    if (settling_ || !reportCurrent() || !FrameKnown(window_)) return;
    settling_ = true;
    settleNow();
    settling_ = false;
  }

  void settleNow() {
    if (Decorated(window_) && InNormalState(window_)) seenFrame() = ReportedFrame(window_);
    if (!InNormalState(window_)) {
      looksLeft_ = 0;
      return;
    }
    const int left = looksLeft_ - 1;
    const int asks = asks_;
    apply();
    looksLeft_ = asks_ != asks ? left : 0;
  }

  // The window system reports, and late, each geometry the window went
  // through while it was made: it is created at a default size, then moved
  // and laid out before it is mapped. A report that comes in after the window
  // manager has framed the window but still has an earlier size gives a frame
  // measured against the wrong size, and a move asked with it would give the
  // window that size again. Only a report of the size the window was placed
  // with is current; a window resized since is no longer placed.
  bool reportCurrent() const {
    const QWindow* h = window_->windowHandle();
    return h && SameSize(window_->size(), laidOut_) && SameSize(h->geometry().size(), laidOut_);
  }

  // Puts the window's frame at `frameTopLeft`. Before the window is framed the
  // position is handed to the window manager as that of the frame. A move
  // asked earlier may not have been carried out yet when the window is
  // reported at the new place already: the window is sent there again, or the
  // earlier move would land last.
  void moveFrameTo(QPoint frameTopLeft) {
    QWindow* h = window_->windowHandle();
    if (!h) {
      window_->move(frameTopLeft);  // a window not created yet takes its frame's position
      return;
    }
    if (FrameKnown(window_) && h->framePosition() == frameTopLeft && asked_ == frameTopLeft) return;
    h->setFramePosition(frameTopLeft);
    asked_ = frameTopLeft;
    ++asks_;
  }

  static constexpr int kLooks = 3;

  QPointer<QWidget> window_;
  QPointer<QWindow> handle_;
  QPointer<const QWidget> owner_, onceOwner_, target_;
  bool hasOwner_ = false, once_ = false, placedByProgram_ = false;
  int looksLeft_ = 0;  // looks at the place once the window is framed
  QSize laidOut_;      // the size the window was placed with
  std::optional<QPoint> asked_;  // the frame position last asked for
  int asks_ = 0;
  bool settling_ = false;  // a move or resize asked while settling is no report
  Rule rule_ = Rule::Inside;
};

class DesktopKeeper : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
      auto* w = static_cast<QWidget*>(watched);
      if (Placeable(w)) Placer::of(w)->showing();
    }
    return false;
  }
};

}  // namespace

QPoint CentredOver(QSize frame, const QRect& owner, const QRect& area) {
  const QPoint centre = owner.center();
  int x = centre.x() - frame.width() / 2;
  int y = centre.y() - frame.height() / 2;
  x = std::max(std::min(x, area.right() + 1 - frame.width()), area.left());
  y = std::max(std::min(y, area.bottom() + 1 - frame.height()), area.top());
  return {x, y};
}

void OpenOver(QWidget* window, const QWidget* owner) {
  if (window) Placer::of(window)->setOwner(owner);
}

void CentreOnOwner(QWidget* window, const QWidget* owner) {
  if (window) Placer::of(window)->centreOnce(owner);
}

void KeepWindowsOnDesktop() {
  static QPointer<DesktopKeeper> keeper;
  if (keeper || !qApp) return;
  keeper = new DesktopKeeper(qApp);
  qApp->installEventFilter(keeper);
}

}  // namespace zurozi
