#pragma once
// The words of a message box as the box shows them and as a copy out of it
// gives them back. A command that a box names ("ulimit -f") stays whole on
// one line wherever the box wraps, and what the user copies out of the box
// holds it as a shell takes it.
#include <QString>

class QWidget;

namespace zurozi {

// The text a box shows for `words`, plain as given, except that a command's
// option (a word of a hyphen-minus and a letter after a space, as the "-f"
// of "ulimit -f") stays with the word before it: that space shows as a
// no-break space (U+00A0) and the hyphen as a non-breaking hyphen (U+2011).
// A plain hyphen, even behind a no-break space, lets a line end after it.
QString BoxShownText(const QString& words);

// Text copied out of a box, with those no-break forms back as the space
// (0x20) and hyphen-minus (0x2D) they stand for.
QString BoxCopiedText(const QString& shown);

// While `box` lives, text in the no-break forms that goes on the clipboard
// or the selection while the box is the active window (a copy out of the box:
// Ctrl+C on its selected text, a mouse selection, the box's own copy where the
// platform's boxes have one) is put back as BoxCopiedText.
void KeepCopiesPlain(QWidget& box);

}  // namespace zurozi
