#pragma once
// Where top-level windows open. A dialog or box opens centred over the window
// that asks, as far as the available desktop lets it; every other window
// opens whole inside the desktop, where the program put it.
//
// A window is placed as it is shown: after it has laid itself out (a message
// box settles its size only then) and before the window system maps it. What
// is placed is the frame: a window manager puts a frame exactly where the
// program asks. The frame's size is known only once the window manager has
// framed the window, so it is estimated from the frames already seen and the
// place is set right, if need be, as soon as the window is framed.
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace zurozi {

// The top-left corner for a window frame of `frame` size centred over the
// frame rectangle `owner` and inside `area`: centred as far as the area lets
// it, and at the area's top-left where it is larger than the area.
QPoint CentredOver(QSize frame, const QRect& owner, const QRect& area);

// Each time `window` (a top-level window) is shown from now on, it opens
// centred over the window of `owner`, inside the available desktop of the
// owner's screen; while the owner is not shown, in the middle of the desktop.
// A window the program moves itself before showing it keeps that place.
void OpenOver(QWidget* window, const QWidget* owner);

// Moves a top-level window to sit centred over the window of `owner`, inside
// the available desktop of the owner's screen; without an owner, in the middle
// of the desktop. A window not shown yet is placed so when it is next shown.
void CentreOnOwner(QWidget* window, const QWidget* owner);

// From now on every top-level window the application shows is placed when it
// is shown: a dialog that has a parent window and that the program did not
// place itself opens centred over the parent's window; any other window
// keeps its place when it lies inside the available desktop and is moved
// inside otherwise; a window larger than the desktop is made to fit.
// Maximised, full-screen and minimised windows and pop-ups are left alone.
// Idempotent.
void KeepWindowsOnDesktop();

}  // namespace zurozi
