// The words that say the file-size limit keeps every port from opening name
// the command to look at ("ulimit -f"). The words hold it as a shell takes it
// (a plain space and hyphen-minus). The real box of the Prompts service shows
// them: wherever its text wraps, at the desktop's font and at half as large
// again (12 points on a screen of 144 dots an inch), the command stays on one
// line; and what the user copies out of the box is the command a shell takes.
#include "core/errors.h"
#include "link/linktexts.h"
#include "platform/prompts.h"
#include "support/shown_box.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace zurozi {
namespace {

const QString Command = QStringLiteral("ulimit -f");

QString LockFileMessage() {
  return ChosenUsbUnreachedMessage(QStringLiteral("Quillfin SN 66770"), UsbReach::LockFileTooLarge, true);
}

// Shows `words` in the real box, titled as the test's own box.
void WithShownBox(const QString& words, const std::function<void(QMessageBox&, QLabel&)>& look) {
  test::WithShownBox(words, QString::fromLatin1(ChosenUsbUnopenedTitle), look);
}

// The lines the label's own document breaks its text into at `width`
// pixels, as [start, end) of each line.
std::vector<std::pair<int, int>> LabelLines(QTextDocument& doc, int width) {
  doc.setTextWidth(width);
  doc.documentLayout()->documentSize();
  std::vector<std::pair<int, int>> lines;
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    const QTextLayout* layout = block.layout();
    for (int i = 0; i < layout->lineCount(); ++i) {
      const QTextLine line = layout->lineAt(i);
      const int start = block.position() + line.textStart();
      lines.emplace_back(start, start + line.textLength());
    }
  }
  return lines;
}

// Where the command of the words breaks in the box's text: an empty string
// when it stays on one line at every width of a box's text.
std::string CommandSplit(QLabel& label) {
  auto* doc = label.findChild<QTextDocument*>();
  if (!doc) return "the box's text has no document";
  const QString text = doc->toRawText();
  const int from = text.indexOf(QStringLiteral("ulimit"));
  if (from < 0) return "no command in the box";
  const int to = from + int(Command.size());
  for (int width = 40; width <= 1200; ++width) {
    for (const auto& [start, end] : LabelLines(*doc, width)) {
      if (start <= from && from < end && to > end)
        return "at " + std::to_string(width) + " px: \"" + text.mid(start, end - start).toStdString() + "\"";
    }
  }
  return {};
}

class FontScope {
 public:
  explicit FontScope(double scale) : kept_(QApplication::font()) {
    QFont font = kept_;
    if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() * scale);
    else font.setPixelSize(int(font.pixelSize() * scale));
    QApplication::setFont(font);
  }
  ~FontScope() { QApplication::setFont(kept_); }

 private:
  QFont kept_;
};

TEST(LockFileWords, TheWordsHoldTheCommandAsAShellTakesIt) {
  for (const QString& text : {PortLockFileText(), PortInitErrorText(err::FileTooLarge, errorText(err::FileTooLarge), false),
                              LockFileMessage()}) {
    EXPECT_TRUE(text.contains(QStringLiteral("(ulimit -f)"))) << text.toStdString();
    for (const QChar c : text) EXPECT_LT(c.unicode(), 0x80) << text.toStdString();
  }
}

TEST(LockFileWords, TheBoxKeepsTheCommandOnOneLineWhereverItsTextWraps) {
  const QString messages[] = {
      PortInitErrorText(err::FileTooLarge, errorText(err::FileTooLarge), false),
      LockFileMessage(),
  };
  for (const double scale : {1.0, 1.5}) {
    const FontScope font(scale);
    for (const QString& words : messages) {
      SCOPED_TRACE(words.toStdString() + " at a font of " + QApplication::font().toString().toStdString());
      WithShownBox(words, [&](QMessageBox&, QLabel& label) {
        EXPECT_EQ(label.font(), QApplication::font());
        EXPECT_EQ(CommandSplit(label), "");
      });
    }
  }
}

TEST(LockFileWords, ACopyOutOfTheBoxHoldsTheCommandAShellTakes) {
  const QString words = LockFileMessage();
  WithShownBox(words, [&](QMessageBox& box, QLabel& label) {
    // The user works in the box: it is the active window.
    box.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    QClipboard* board = QApplication::clipboard();
    const QString shown = label.text();
    // The command selected in the box's text, then Ctrl+C.
    label.setSelection(int(shown.indexOf(QStringLiteral("ulimit"))), int(Command.size()));
    ASSERT_EQ(label.selectedText().size(), Command.size());
    board->setText(QStringLiteral("nothing copied"));
    QTest::keyClick(&label, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(board->text().toUtf8(), Command.toUtf8());
    // All of the box's text.
    label.setSelection(0, int(shown.size()));
    QTest::keyClick(&label, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(board->text(), words);
    // The box's own copy of all it says, where the platform's boxes have one.
    label.setSelection(0, 0);
    board->setText(QStringLiteral("nothing copied"));
    QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
    if (board->text() != QStringLiteral("nothing copied")) {
      EXPECT_TRUE(board->text().contains(words));
    }
  });
}

}  // namespace
}  // namespace zurozi
