#pragma once
// The keys of the program's windows as the Windows dialogs had them:
// - When a window, dialog or box closes while it has the keys, the window
//   that was active when it opened (its opener) becomes active again and
//   takes the keys; where the opener has gone, hidden or been minimised, the
//   window that opened the opener, and so on.
// - Enter on a focused push button presses it, as Space does (on release, so
//   that the key does not reach a window the button opens); where no button
//   has the focus, a dialog's Enter presses its default button, if any.
// - An access key (Alt and a letter) that the active child window of the
//   main window and the main window's menu bar both hold is the child's:
//   its button is pressed, or its label's field takes the focus; where the
//   child holds it more than once, the holders take the focus in turn.

namespace zurozi {

// From now on every window the application shows and every push button
// follows these rules. Idempotent.
void KeepKeysWithWindows();

}  // namespace zurozi
