// The words that say the file-size limit keeps every port from opening name
// the command to look at ("ulimit -f"). A message box wraps its text at word
// ends; wherever it wraps, at the desktop's font and at half as large again
// (12 points on a screen of 144 dots an inch), the command stays on one line.
#include "core/errors.h"
#include "link/linktexts.h"

#include <QApplication>
#include <QFont>
#include <QTextLayout>
#include <QTextOption>
#include <gtest/gtest.h>

namespace zurozi {
namespace {

// The lines a word-wrapped text of `width` pixels breaks `text` into, as
// [start, end) of each line.
std::vector<std::pair<int, int>> WrappedLines(const QString& text, const QFont& font, int width) {
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  std::vector<std::pair<int, int>> lines;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    lines.emplace_back(line.textStart(), line.textStart() + line.textLength());
  }
  layout.endLayout();
  return lines;
}

TEST(LockFileWords, TheCommandStaysOnOneLineWhereverABoxWraps) {
  const QString messages[] = {
      PortInitErrorText(err::FileTooLarge, errorText(err::FileTooLarge), false),
      ChosenUsbUnreachedMessage(QStringLiteral("Quillfin SN 66770"), UsbReach::LockFileTooLarge, true),
  };
  QFont large = QApplication::font();
  if (large.pointSizeF() > 0) large.setPointSizeF(large.pointSizeF() * 1.5);
  else large.setPixelSize(large.pixelSize() * 3 / 2);
  for (const QString& text : messages) {
    SCOPED_TRACE(text.toStdString());
    // The command: from "ulimit" to the closing parenthesis.
    const int from = text.indexOf(QStringLiteral("ulimit"));
    ASSERT_GE(from, 0);
    const int to = text.indexOf(QLatin1Char(')'), from);
    ASSERT_GT(to, from);
    // Read as the plain space and hyphen they stand for.
    EXPECT_EQ(text.mid(from, to - from).replace(QChar(0x00A0), QLatin1Char(' ')).replace(QChar(0x2011), QLatin1Char('-')),
              QStringLiteral("ulimit -f"));
    for (const QFont& font : {QApplication::font(), large}) {
      for (int width = 40; width <= 1200; ++width) {
        for (const auto& [start, end] : WrappedLines(text, font, width)) {
          if (start <= from && from < end) {
            ASSERT_LE(to, end) << "at " << width << " px, font " << font.toString().toStdString() << ": \""
                               << text.mid(start, end - start).toStdString() << "\"";
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace zurozi
