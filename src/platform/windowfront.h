#pragma once
// Bringing the program to the front as its user left it: the main window is
// raised out of the minimised state, and every window of the program that
// stood in front of it (a settings window, a dialog, a box) stays in front of
// it, the one that had the keys last getting them back.

class QWidget;

namespace zurozi {

// From now on the program keeps the order in which its windows came to the
// front (shown or made active). Idempotent.
void KeepWindowOrder();

// Raises the program's shown windows in that order, `main` among them (out of
// the minimised state first), and makes active the one in front: a modal box
// when one is open, else the window that had the keys last.
void BringProgramToFront(QWidget* main);

}  // namespace zurozi
