#pragma once
// The words of a message box as the box shows them and as a copy out of it
// gives them back. A command that a box names ("ulimit -f") stays whole on
// one line wherever the box wraps, and what the user copies out of the box
// holds the words as they were given, the command as a shell takes it.
#include <QString>

#include <optional>

class QWidget;

namespace zurozi {

// The text a box shows for `words`, plain as given, except that a command's
// option (a word of a hyphen-minus and a letter after a space, as the "-f"
// of "ulimit -f") stays with the word before it: that space shows as a
// no-break space (U+00A0) and the hyphen as a non-breaking hyphen (U+2011).
// A plain hyphen, even behind a no-break space, lets a line end after it.
QString BoxShownText(const QString& words);

// The words a box was given and the text it shows for them: of one length,
// told apart only where the box joined an option to its command.
class BoxText {
 public:
  explicit BoxText(const QString& words) : words_(words), shown_(BoxShownText(words)) {}

  const QString& shown() const { return shown_; }
  bool joins() const { return shown_ != words_; }

  // Text copied out of the box, as the words gave it: where it is the shown
  // text, or a part of it (read from `from` first, where that is known), each
  // joined space and hyphen is the space (0x20) and hyphen-minus (0x2D) of the
  // words, and a no-break space of the words, given by the copy as a plain
  // space, is a no-break space again. Anything else is left as copied.
  QString Copied(const QString& copied, qsizetype from = -1) const;

 private:
  std::optional<QString> CopiedFrom(const QString& copied, qsizetype from) const;

  QString words_;
  QString shown_;
};

// While `box`, showing `text`, lives, text that goes on the clipboard or the
// selection while the box is the active window (a copy out of the box: Ctrl+C
// on its selected text, a mouse selection, the box's own copy where the
// platform's boxes have one) is put back as text.Copied gives it.
void KeepCopiesAsGiven(QWidget& box, const BoxText& text);

}  // namespace zurozi
