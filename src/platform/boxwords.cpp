#include "platform/boxwords.h"

#include <QClipboard>
#include <QGuiApplication>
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

QString BoxCopiedText(const QString& shown) {
  QString plain = shown;
  plain.replace(QChar(NoBreakSpace), QLatin1Char(' '));
  plain.replace(QChar(NoBreakHyphen), QLatin1Char('-'));
  return plain;
}

void KeepCopiesPlain(QWidget& box) {
  QClipboard* board = QGuiApplication::clipboard();
  // A child of the box: the connection ends with the box. A copy made while
  // the box is the active window is the box's; another program's copy is
  // left alone.
  auto* keeper = new QObject(&box);
  QObject::connect(board, &QClipboard::changed, keeper, [board, &box](QClipboard::Mode mode) {
    if (!box.isActiveWindow()) return;
    const QString text = board->text(mode);
    if (const QString plain = BoxCopiedText(text); plain != text) board->setText(plain, mode);
  });
}

}  // namespace zurozi
