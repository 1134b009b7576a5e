// How a box shows its words: a command's option stays with the word before it
// (its space and hyphen shown in their no-break forms), every other text as
// given; a copy out of the box gives the words back as they were given, the
// joined space and hyphen plain and the words' own no-break forms kept.
#include "platform/boxwords.h"
#include "platform/prompts.h"
#include "support/shown_box.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace zurozi {
namespace {

// A failure shows the texts as UTF-8.
std::string Utf8(const QString& text) { return text.toStdString(); }

struct WordsCase {
  const char16_t* words;
  const char16_t* shown;
};

const WordsCase kCases[] = {
    {u"its file-size limit (ulimit -f) is", u"its file-size limit (ulimit\u00A0\u2011f) is"},
    {u"run tool -a -b now", u"run tool\u00A0\u2011a\u00A0\u2011b now"},
    {u"-f begins the text", u"-f begins the text"},
    {u"-----  No USB Instruments detected  -----", u"-----  No USB Instruments detected  -----"},
    {u"Level -0.5 m, from 3 - 4", u"Level -0.5 m, from 3 - 4"},
    {u"two spaces  -f, a line\n-f, e-mail", u"two spaces  -f, a line\n-f, e-mail"},
    {u"Ports found:\r- None -\r\r<b>x</b> & y", u"Ports found:\r- None -\r\r<b>x</b> & y"},
    // No-break forms of the words' own, next to a command the box joins.
    {u"Creek\u2011North.Dat, 12\u00A0000 records (ulimit -f)",
     u"Creek\u2011North.Dat, 12\u00A0000 records (ulimit\u00A0\u2011f)"},
    {u"tool\u00A0\u2011f, tool\u00A0-f, tool -f\r\n12\u00A0000",
     u"tool\u00A0\u2011f, tool\u00A0-f, tool\u00A0\u2011f\r\n12\u00A0000"},
};

TEST(BoxWords, AnOptionStaysWithItsCommandAndCopiesAsGiven) {
  for (const WordsCase& c : kCases) {
    const QString words = QString::fromUtf16(c.words);
    SCOPED_TRACE(words.toStdString());
    const BoxText text(words);
    EXPECT_EQ(Utf8(text.shown()), Utf8(QString::fromUtf16(c.shown)));
    EXPECT_EQ(BoxShownText(words), text.shown());
    EXPECT_EQ(Utf8(text.Copied(text.shown())), Utf8(words));
  }
}

// Words whose file name and number hold no-break forms of their own, with a
// command the box joins between them and the same forms of the words after.
const QString kWords =
    QString::fromUtf16(u"Creek\u2011North.Dat holds 12\u00A0000 records; ulimit -f stops it.\r\nNot tool\u00A0\u2011f.");

struct CopyCase {
  const char16_t* copied;  // as the box's text gives it, a no-break space as a plain one
  const char16_t* from;    // the shown text from where the selection starts; null when not known
  const char16_t* given;
};

const CopyCase kCopies[] = {
    // All of it.
    {u"Creek\u2011North.Dat holds 12 000 records; ulimit \u2011f stops it.\nNot tool \u2011f.", u"Creek",
     u"Creek\u2011North.Dat holds 12\u00A0000 records; ulimit -f stops it.\nNot tool\u00A0\u2011f."},
    // Starting inside the joined command, ending inside it, only the file
    // name, only the number.
    {u"\u2011f stops it.", u"\u2011f stops", u"-f stops it."},
    {u"f stops it.\nNot tool \u2011f.", nullptr, u"f stops it.\nNot tool\u00A0\u2011f."},
    {u"12 000 records; ulimit ", u"12", u"12\u00A0000 records; ulimit "},
    {u"records; ulimit \u2011", nullptr, u"records; ulimit -"},
    {u"Creek\u2011North.Dat", u"Creek", u"Creek\u2011North.Dat"},
    {u"12 000", nullptr, u"12\u00A0000"},
    // The same characters at the joined command and at the words' own: the
    // selection tells them apart.
    {u" \u2011f", u"\u00A0\u2011f stops", u" -f"},
    {u" \u2011f", u"\u00A0\u2011f.", u"\u00A0\u2011f"},
    // Text that is not the box's is left as it is.
    {u"ulimit \u2011f elsewhere", nullptr, u"ulimit \u2011f elsewhere"},
};

TEST(BoxWords, APartCopiedGivesBackTheWordsOfThatPart) {
  const BoxText text(kWords);
  for (const CopyCase& c : kCopies) {
    const QString copied = QString::fromUtf16(c.copied);
    SCOPED_TRACE(copied.toStdString());
    const qsizetype from = c.from ? text.shown().indexOf(QString::fromUtf16(c.from)) : -1;
    if (c.from) {
      ASSERT_GE(from, 0);
    }
    EXPECT_EQ(Utf8(text.Copied(copied, from)), Utf8(QString::fromUtf16(c.given)));
  }
  // The box's own copy of all it says, its title and buttons around the text.
  const QString around = QStringLiteral("---\nA title\n---\n%1\n---\nOK\n---\n");
  EXPECT_EQ(Utf8(text.Copied(around.arg(text.shown()))), Utf8(around.arg(kWords)));
}

// Shows `words` in the real box, titled as the test's own box.
void WithShownBox(const QString& words, const std::function<void(QMessageBox&, QLabel&)>& look) {
  test::WithShownBox(words, QStringLiteral("Port"), look);
}

TEST(BoxWords, ACopyOutOfARealBoxGivesTheWordsBack) {
  const QString words =
      QString::fromUtf16(u"Creek\u2011North.Dat holds 12\u00A0000 records; ulimit -f stops it. Not tool\u00A0\u2011f.");
  WithShownBox(words, [&](QMessageBox& box, QLabel& label) {
    box.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    QClipboard* board = QApplication::clipboard();
    const QString shown = label.text();
    // Selects `part` of the shown text (its `nth` appearance) and copies it
    // with Ctrl+C; what the clipboard then holds.
    const auto copy = [&](const QString& part, int nth = 0) {
      qsizetype at = -1;
      for (int i = 0; i <= nth; ++i) at = shown.indexOf(part, at + 1);
      label.setSelection(int(at), int(part.size()));
      board->setText(QStringLiteral("nothing copied"));
      QTest::keyClick(&label, Qt::Key_C, Qt::ControlModifier);
      return Utf8(board->text());
    };
    EXPECT_EQ(copy(shown), Utf8(words));
    EXPECT_EQ(copy(QStringLiteral("ulimit\u00A0\u2011f")), Utf8(QStringLiteral("ulimit -f")));
    EXPECT_EQ(copy(QStringLiteral("\u2011f stops")), Utf8(QStringLiteral("-f stops")));
    EXPECT_EQ(copy(QStringLiteral("000 records; ulimit\u00A0")), Utf8(QStringLiteral("000 records; ulimit ")));
    EXPECT_EQ(copy(QStringLiteral("Creek\u2011North.Dat")), Utf8(QStringLiteral("Creek\u2011North.Dat")));
    EXPECT_EQ(copy(QStringLiteral("12\u00A0000")), Utf8(QStringLiteral("12\u00A0000")));
    EXPECT_EQ(copy(QStringLiteral("\u00A0\u2011f"), 1), Utf8(QStringLiteral("\u00A0\u2011f")));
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
