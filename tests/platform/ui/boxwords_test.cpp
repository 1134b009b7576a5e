// How a box shows its words: a command's option stays with the word before it
// (its space and hyphen shown in their no-break forms), every other text as
// given; a copy gives the forms back as the plain space and hyphen-minus.
#include "platform/boxwords.h"

#include <gtest/gtest.h>

namespace zurozi {
namespace {

struct WordsCase {
  const char* words;
  const char16_t* shown;
};

const WordsCase kCases[] = {
    {"its file-size limit (ulimit -f) is", u"its file-size limit (ulimit\u00A0\u2011f) is"},
    {"run tool -a -b now", u"run tool\u00A0\u2011a\u00A0\u2011b now"},
    {"-f begins the text", u"-f begins the text"},
    {"-----  No USB Instruments detected  -----", u"-----  No USB Instruments detected  -----"},
    {"Level -0.5 m, from 3 - 4", u"Level -0.5 m, from 3 - 4"},
    {"two spaces  -f, a line\n-f, e-mail", u"two spaces  -f, a line\n-f, e-mail"},
    {"Ports found:\r- None -\r\r<b>x</b> & y", u"Ports found:\r- None -\r\r<b>x</b> & y"},
};

TEST(BoxWords, AnOptionStaysWithItsCommandAndCopiesPlain) {
  for (const WordsCase& c : kCases) {
    const QString words = QString::fromLatin1(c.words);
    SCOPED_TRACE(c.words);
    EXPECT_EQ(BoxShownText(words), QString::fromUtf16(c.shown));
    EXPECT_EQ(BoxCopiedText(BoxShownText(words)), words);
  }
}

}  // namespace
}  // namespace zurozi
