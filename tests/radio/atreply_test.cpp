// Reading cellular modem replies.
#include "core/daynumber.h"
#include "radio/atreply.h"

#include <gtest/gtest.h>

namespace zurozi {
namespace {

TEST(AtReply, ErrorNumbers) {
  EXPECT_EQ(ModemErrorNumber(QStringLiteral("\r\n+CMS ERROR: 310\r\n")), 310);
  EXPECT_EQ(ModemErrorNumber(QStringLiteral("\r\nERROR\r\n")), 0);
  EXPECT_EQ(ModemErrorNumber(QStringLiteral("\r\n+CME error: \r\n 10\r\n")), 10);
  EXPECT_EQ(ModemErrorNumber(QStringLiteral("\r\nOK\r\n")), 0);
  EXPECT_TRUE(AtReplyHas(QStringLiteral("\r\nok\r\n"), QStringLiteral("OK")));
}

TEST(AtReply, TheModemsOwnErrorIsToldFromAMessageSayingError) {
  struct Case {
    const char* reply;
    bool error;
  } cases[] = {
      {"\r\nERROR\r\n", true},
      {"\r\n+CMS ERROR: 321\r\n", true},
      {"\r\n+cme error: 10\r\n", true},
      {"\r\nOK\r\n", false},
      // A stored message is a message whatever its text says.
      {"\r\n+CMGR: \"REC READ\",\"+1555\",,\"20/03/01,00:10:00+00\"\r\nERROR in line 3\r\n\r\nOK\r\n", false},
      {"\r\n+CMGR: \"REC READ\",\"+1555\",,\"20/03/01,00:10:00+00\"\r\nERROR\r\n\r\nOK\r\n", false},
      {"\r\n+CMGR: \"REC READ\",\"+1555\",,\"x\"\r\nhi\r\n\r\nOK\r\n\r\nERROR\r\n", true},
      {"\r\nSpam: no errors here\r\n", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsModemErrorReply(QString::fromLatin1(c.reply)), c.error) << c.reply;
}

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
    if (!value) continue;
    EXPECT_EQ(SignalBars(*value, RegistrationState(QString::fromLatin1(c.creg))), c.bars) << c.csq << c.creg;
  }
  EXPECT_EQ(RegistrationState(QStringLiteral("\r\n+CREG: 0,5")), u'5');
  EXPECT_EQ(RegistrationState(QStringLiteral("short")), QChar());
}

TEST(AtReply, BandAndImsi) {
  EXPECT_EQ(BandCodeAt(QStringLiteral("\r\n+WMBS: 2,1\r\n"), 10), 2);
  EXPECT_EQ(BandCodeAt(QStringLiteral("\r\n#BND: 3\r\n"), 9), 3);
  EXPECT_EQ(BandCodeAt(QStringLiteral("\r\n#BND: 7\r\n"), 9), 0);
  EXPECT_EQ(BandCodeAt(QStringLiteral("\r\n"), 9), 0);
  EXPECT_EQ(ImsiOf(QStringLiteral("\r\n310150123456789\r\n\r\nOK\r\n")), QStringLiteral("310150123456789"));
}

TEST(AtReply, StoredMessage) {
  const double expected = toDayNumber(QDate(2009, 3, 14), QTime(8, 30, 0));
  const QString withName = QStringLiteral(
      "\r\n+CMGR: \"REC UNREAD\",\"+15551234567\",\"\",\"09/03/14,08:30:00-20\"\r\nA5C0FFEE5A\r\n\r\nOK\r\n");
  StoredMessage m = ParseStoredMessage(withName);
  EXPECT_TRUE(m.HasMarkers);
  EXPECT_EQ(m.Sender, QStringLiteral("15551234567"));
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
  EXPECT_FALSE(ModemTimeStamp(QStringLiteral("09/13/14"), QStringLiteral("08:30:00")));
  EXPECT_DOUBLE_EQ(*ModemTimeStamp(QStringLiteral("45/01/02"), QStringLiteral("xx")),
                   toDayNumber(QDate(1945, 1, 2)));
}

}  // namespace
}  // namespace zurozi
