// Reading cellular modem replies.
#include "core/daynumber.h"
#include "radio/atreply.h"

#include <gtest/gtest.h>

namespace zurozi {
namespace {

// Only the number after a CMS or CME error is returned. The error text may be in any case, and
// blanks or a line break may come before the number. Plain ERROR and OK both give 0.
TEST(AtReply, ErrorNumbers) {
  EXPECT_EQ(ModemErrorNumber(QStringLiteral("\r\n+CMS ERROR: 310\r\n")), 310);
  EXPECT_EQ(ModemErrorNumber(QStringLiteral("\r\nERROR\r\n")), 0);
  EXPECT_EQ(ModemErrorNumber(QStringLiteral("\r\n+CME error: \r\n 10\r\n")), 10);
  EXPECT_EQ(ModemErrorNumber(QStringLiteral("\r\nOK\r\n")), 0);
  // The comparison ignores case: "ok" in the reply matches "OK".
  EXPECT_TRUE(AtReplyHas(QStringLiteral("\r\nok\r\n"), QStringLiteral("OK")));
}

// Only the last complete line counts. Codes 321 and 21, or the index text, give InvalidIndex,
// while 3210 is a plain Error, so the whole number must match. A reply whose last line has not
// ended, a header alone, or an empty reply gives None.
TEST(AtReply, OnlyTheLastLineIsTheModemsResult) {
  using R = ModemResult;
  const QString header = QStringLiteral("\r\n+CMGR: \"REC READ\",\"+1555\",,\"20/03/01,00:10:00+00\"\r\n");
  struct Case {
    QString reply;
    R result;
  } cases[] = {
      {QStringLiteral("\r\nOK\r\n"), R::Ok},
      {QStringLiteral("\r\nERROR\r\n"), R::Error},
      {QStringLiteral("\r\n+CMS ERROR: 314\r\n"), R::Error},
      {QStringLiteral("\r\n+cme error: 10\r\n"), R::Error},
      {QStringLiteral("\r\n+CMS ERROR: 321\r\n"), R::InvalidIndex},
      {QStringLiteral("\r\n+CME ERROR: 21\r\n"), R::InvalidIndex},
      {QStringLiteral("\r\n+CMS ERROR: invalid memory index\r\n"), R::InvalidIndex},
      {QStringLiteral("\r\n+CMS ERROR: 3210\r\n"), R::Error},
      // A stored message's text is not the modem's result, whatever it says.
      {header + QStringLiteral("OK\r\nERROR\r\n\r\nOK\r\n"), R::Ok},
      {header + QStringLiteral("+CMS ERROR: 500\r\n\r\nOK\r\n"), R::Ok},
      {header + QStringLiteral("hi\r\n\r\nOK\r\n\r\nERROR\r\n"), R::Error},
      // Not ended yet: the text so far, or a last line still arriving.
      {header + QStringLiteral("OK\r\nERROR\r\n"), R::Error},
      {header + QStringLiteral("A5C0"), R::None},
      {QStringLiteral("\r\nOK"), R::None},
      {header, R::None},
      {QString(), R::None},
  };
  for (const Case& c : cases) EXPECT_EQ(FinalResult(c.reply), c.result) << c.reply.toStdString();
}

// The second number of the first store is the size. A size of 0, or a store with no numbers, gives
// no value.
TEST(AtReply, MessageStoreSize) {
  EXPECT_EQ(MessageStoreSize(QStringLiteral("\r\n+CPMS: \"SM\",3,30,\"SM\",3,30,\"SM\",3,30\r\n\r\nOK\r\n")), 30);
  EXPECT_EQ(MessageStoreSize(QStringLiteral("\r\n+CPMS: 0,20,0,20\r\n\r\nOK\r\n")), 20);
  EXPECT_EQ(MessageStoreSize(QStringLiteral("\r\n+CPMS: \"SM\",0,0\r\nOK\r\n")), std::nullopt);
  EXPECT_EQ(MessageStoreSize(QStringLiteral("\r\n+CPMS: \"SM\"\r\nOK\r\n")), std::nullopt);
  EXPECT_EQ(MessageStoreSize(QStringLiteral("\r\nERROR\r\n")), std::nullopt);
  // Lines ended by a line feed alone.
  EXPECT_EQ(MessageStoreSize(QStringLiteral("\n+CPMS: \"SM\",3,30\nOK\n")), 30);
  EXPECT_EQ(MessageStoreSize(QStringLiteral("\n+CPMS: 3,25\n\nOK\n")), 25);
}

// True only for a reply that is one result line whose line feed has arrived; blank lines after it
// are allowed. A carriage return alone has not ended the line, and an information line before OK
// makes it false.
TEST(AtReply, ABareResultIsAResultLineAloneWhoseLineHasEnded) {
  const QString header = QStringLiteral("\r\n+CMGR: \"REC READ\",\"+1555\",,\"20/03/01,00:10:00+00\"\r\n");
  struct Case {
    QString reply;
    bool bare;
  } cases[] = {
      {QStringLiteral("\r\n+CMS ERROR: 321\r\n"), true},
      {QStringLiteral("\r\nOK\r\n"), true},
      {QStringLiteral("\nERROR\n"), true},
      {QStringLiteral("\r\n+CME ERROR: 10\r\n\r\n"), true},
      {QStringLiteral("\r\n+CMS ERROR: 321\r"), false},  // its line feed still to come
      {QStringLiteral("\r\n+CMS ERROR: 32"), false},
      {QStringLiteral("\r\n+CPMS: 3,25\r\nOK\r\n"), false},
      // A stored message, whole or in part, whatever its text says.
      {header + QStringLiteral("OK\r\n"), false},
      {header + QStringLiteral("A5C0\r\n\r\nOK\r\n"), false},
      {QStringLiteral("\r\n+CMGR: \"REC"), false},
      {QString(), false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsBareResult(c.reply), c.bare) << c.reply.toStdString();
}

// From the cases: strength 17 gives 3 bars when the registration state is 1 or 5, and none when it
// is 2. Strength 5 gives 1 bar and 4 gives none.
TEST(AtReply, SignalAndRegistration) {
  struct Case {
    const char* csq;
    const char* creg;
    int bars;
    bool failed;
  };
  const Case cases[] = {
      {"\r\n+CSQ: 17,99\r\n\r\nOK\r\n", "\r\n+CREG: 0,1\r\n\r\nOK\r\n", 3, false},
      {"\r\n+CSQ: 17,99\r\n\r\nOK\r\n", "\r\n+CREG: 0,5\r\n\r\nOK\r\n", 3, false},
      {"\r\n+CSQ: 17,99\r\n\r\nOK\r\n", "\r\n+CREG: 0,2\r\n\r\nOK\r\n", 0, false},
      {"\r\n+CSQ: 99,99\r\n\r\nOK\r\n", "\r\n+CREG: 0,1\r\n\r\nOK\r\n", 4, false},
      {"\r\n+CSQ: 4,99\r\n\r\nOK\r\n", "\r\n+CREG: 0,1\r\n\r\nOK\r\n", 0, false},
      {"\r\n+CSQ: 5,99\r\n\r\nOK\r\n", "\r\n+CREG: 0,1\r\n\r\nOK\r\n", 1, false},
      {"\r\n+CSQ: 17 99\r\nOK\r\n\r\n", "\r\n+CREG: 0,1\r\n\r\nOK\r\n", 0, false},  // no comma: -1
      {"\r\n+CSQ:x7,99\r\n\r\nOK\r\n", "", 0, true},                                // no blank
      {"\r\n+CSQ: xx,99\r\n\r\nOK\r\n", "", 0, true},                               // no number
  };
  for (const Case& c : cases) {
    const auto value = SignalValue(QString::fromLatin1(c.csq));
    EXPECT_EQ(!value.has_value(), c.failed) << c.csq;
    // A reading that did not parse gives no value, so no bars are computed for it.
    if (!value) continue;
    EXPECT_EQ(SignalBars(*value, RegistrationState(QString::fromLatin1(c.creg))), c.bars) << c.csq << c.creg;
  }
  // Returns the state character after the comma. A reply too short to hold one gives a null
  // character.
  EXPECT_EQ(RegistrationState(QStringLiteral("\r\n+CREG: 0,5")), u'5');
  EXPECT_EQ(RegistrationState(QStringLiteral("short")), QChar());
}

// The position counts from 1. In "\r\n#BND: 3" the digit is the ninth character. A 7 there gives
// 0, as does a reply too short to reach the position.
TEST(AtReply, BandAndImsi) {
  EXPECT_EQ(BandCodeAt(QStringLiteral("\r\n+WMBS: 2,1\r\n"), 10), 2);
  EXPECT_EQ(BandCodeAt(QStringLiteral("\r\n#BND: 3\r\n"), 9), 3);
  EXPECT_EQ(BandCodeAt(QStringLiteral("\r\n#BND: 7\r\n"), 9), 0);
  EXPECT_EQ(BandCodeAt(QStringLiteral("\r\n"), 9), 0);
  // The IMSI is the reply's text line before OK.
  EXPECT_EQ(ImsiOf(QStringLiteral("\r\n310150123456789\r\n\r\nOK\r\n")), QStringLiteral("310150123456789"));
}

// The expected stamp is 08:30 on the date as given, with the "-20" after the time not applied.
// Both a quoted empty name and a missing one parse alike.
TEST(AtReply, StoredMessage) {
  const double expected = toDayNumber(QDate(2009, 3, 14), QTime(8, 30, 0));
  const QString withName = QStringLiteral(
      "\r\n+CMGR: \"REC UNREAD\",\"+15551234567\",\"\",\"09/03/14,08:30:00-20\"\r\nA5C0FFEE5A\r\n\r\nOK\r\n");
  StoredMessage m = ParseStoredMessage(withName);
  EXPECT_TRUE(m.HasMarkers);
  // The leading plus is dropped from the sender.
  EXPECT_EQ(m.Sender, QStringLiteral("15551234567"));
  // The report is the text between the leading A5 and the trailing 5A. The third message, which
  // lacks the trailing 5A, has no markers.
  EXPECT_EQ(m.ReportText, QStringLiteral("C0FFEE"));
  ASSERT_TRUE(m.ReceiptDay);
  EXPECT_DOUBLE_EQ(*m.ReceiptDay, expected);

  m = ParseStoredMessage(QStringLiteral(
      "\r\n+CMGR: \"REC READ\",\"+15551234567\",,\"09/03/14,08:30:00-20\"\r\nA5C0FFEE5A\r\n\r\nOK\r\n"));
  ASSERT_TRUE(m.ReceiptDay);
  EXPECT_DOUBLE_EQ(*m.ReceiptDay, expected);
  EXPECT_EQ(m.Sender, QStringLiteral("15551234567"));

  EXPECT_FALSE(ParseStoredMessage(QStringLiteral(
                   "\r\n+CMGR: \"REC READ\",\"+1555\",,\"09/03/14,08:30:00\"\r\nA5C0FFEE\r\n\r\nOK\r\n"))
                   .HasMarkers);
  // Month 13 gives no value.
  EXPECT_FALSE(ModemTimeStamp(QStringLiteral("09/13/14"), QStringLiteral("08:30:00")));
  // A two-digit year 45 reads as 1945, and an unreadable time still gives the date at midnight.
  EXPECT_DOUBLE_EQ(*ModemTimeStamp(QStringLiteral("45/01/02"), QStringLiteral("xx")),
                   toDayNumber(QDate(1945, 1, 2)));
}

}  // namespace
}  // namespace zurozi
