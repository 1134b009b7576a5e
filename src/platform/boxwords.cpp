#include "platform/boxwords.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QObject>
#include <QWidget>

namespace zurozi {
namespace {

constexpr char16_t NoBreakSpace = 0x00A0;
constexpr char16_t NoBreakHyphen = 0x2011;

bool OptionFollows(const QString& words, qsizetype space) {
  return space > 0 && !words[space - 1].isSpace() && space + 2 < words.size() &&
         words[space + 1] == QLatin1Char('-') && words[space + 2].isLetter();
}

bool EndsLine(QChar c) {
  return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator ||
         c == QChar::ParagraphSeparator;
}

// Where the selection of the box's text starts, counted as its label counts
// it: a "\r\n" is one place there, so past one it is the shown text's place
// no longer and a copy is read from wherever it fits.
qsizetype SelectionStart(const QWidget& box) {
  for (const QLabel* label : box.findChildren<QLabel*>())
    if (label->hasSelectedText()) return label->selectionStart();
  return -1;
}

}  // namespace

QString BoxShownText(const QString& words) {
  QString shown = words;
  for (qsizetype i = 0; i < shown.size(); ++i) {
    if (shown[i] != QLatin1Char(' ') || !OptionFollows(shown, i)) continue;
    shown[i] = QChar(NoBreakSpace);
    shown[i + 1] = QChar(NoBreakHyphen);
  }
  return shown;
}

// `copied` read as the shown text from `from` on: a line's end the copy
// gives as '\n' may stand for any line end of the text ("\r\n" too), and a
// plain space for a no-break space.
std::optional<QString> BoxText::CopiedFrom(const QString& copied, qsizetype from) const {
  QString given;
  qsizetype at = from;
  for (const QChar c : copied) {
    if (at < 0 || at >= shown_.size()) return std::nullopt;
    const QChar s = shown_[at];
    if (c == s || (c == QLatin1Char(' ') && s == QChar(NoBreakSpace))) {
      given += words_[at++];
    } else if (c == QLatin1Char('\n') && EndsLine(s)) {
      given += c;
      at += shown_.mid(at, 2) == QStringLiteral("\r\n") ? 2 : 1;
    } else {
      return std::nullopt;
    }
  }
  return given;
}

QString BoxText::Copied(const QString& copied, qsizetype from) const {
  if (const qsizetype whole = copied.indexOf(shown_); whole >= 0 && !shown_.isEmpty())
    return QString(copied).replace(whole, shown_.size(), words_);
  if (const auto given = CopiedFrom(copied, from)) return *given;
  for (qsizetype at = 0; at < shown_.size(); ++at)
    if (const auto given = CopiedFrom(copied, at)) return *given;
  return copied;
}

void KeepCopiesAsGiven(QWidget& box, const BoxText& text) {
  QClipboard* board = QGuiApplication::clipboard();
  // A child of the box: the connection ends with the box. A copy made while
  // the box is the active window is the box's; another program's copy is
  // left alone, and so is what this puts back.
  auto* keeper = new QObject(&box);
  auto put = [board, &box, text, putting = false](QClipboard::Mode mode) mutable {
    if (putting || !box.isActiveWindow()) return;
    const QString copied = board->text(mode);
    const QString given = text.Copied(copied, SelectionStart(box));
    if (given == copied) return;
    putting = true;
    board->setText(given, mode);
    putting = false;
  };
  QObject::connect(board, &QClipboard::changed, keeper, put);
}

}  // namespace zurozi
