#pragma once
// Option buttons that belong together answer the keyboard as the option
// groups of the Windows dialogs did:
// - the group is one Tab stop: the chosen option, or the first enabled one
//   when none is chosen; Tab and Shift+Tab from it leave the group;
// - an arrow key chooses the next (Down, Right) or the previous (Up, Left)
//   enabled option, wrapping at the ends, as a click on it does, and gives it
//   the focus.
#include <QList>

class QAbstractButton;

namespace zurozi {

// Makes the buttons, listed in their order on screen, one option group. The
// group's keys live as long as its first button. The options of mouseOnly
// are chosen only by the mouse: the arrows pass over them, and Tab lands on
// one only while it is the chosen option.
void KeepAsOptionGroup(const QList<QAbstractButton*>& buttons, const QList<QAbstractButton*>& mouseOnly = {});

}  // namespace zurozi
