// The registry of reporting sites and its file.
#include "core/daynumber.h"
#include "core/datalog.h"
#include "radio/cellsites.h"
#include "support/test_home.h"

#include <QFile>
#include <gtest/gtest.h>

namespace zurozi {
namespace {

class CellSitesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RadioState() = RadioLoggingState{};
    CellSites() = CellSiteList{};
    DataLogs().ResetForTests();
  }
  void TearDown() override {
    RadioState() = RadioLoggingState{};
    CellSites() = CellSiteList{};
    DataLogs().ResetForTests();
  }
  void Write(const QByteArray& text) {
    QFile f(path_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  QByteArray Read() {
    QFile f(path_);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  test::TestHome home_;
  QString path_ = home_.file(QStringLiteral("CellSites.cfg"));
  double now_ = toDayNumber(QDate(2021, 6, 1), QTime(9, 15, 0));
};

TEST_F(CellSitesTest, MissingFileGivesDefaultsAndWritesTheEmptyForm) {
  RadioState().TotalErrors = 4;
  const CellSitesLoadResult r = LoadCellSites(path_, now_);
  EXPECT_TRUE(r.defaultsTaken);
  EXPECT_EQ(CellSiteCount(), 0);
  EXPECT_EQ(RadioState().ModemBand, 7);
  EXPECT_EQ(RadioState().SimCount(), 0);
  EXPECT_EQ(RadioState().TotalErrors, 4);
  EXPECT_EQ(RadioState().SiteZero.StartDate, now_);
  ASSERT_EQ(SaveCellSites(path_), 0);
  EXPECT_EQ(Read(),
            "0\r\n\"\"\r\n\"\"\r\n\"\"\r\n4\r\n0\r\n"
            "\"\"\r\n\"\"\r\n\"\"\r\n0\r\n0\r\n#2021-06-01 09:15:00#\r\n0\r\n"
            "0\r\n\"\"\r\n\"\"\r\n7\r\n");
}

TEST_F(CellSitesTest, RoundTrip) {
  RadioLoggingState& st = RadioState();
  st.ComputerPhoneNumber = QStringLiteral("15550001111");
  st.ComputerSimImsi = QStringLiteral("310150123456789");
  st.ReportingPhoneNumber = QStringLiteral("15550002222");
  st.TotalErrors = 70000;
  st.TotalUpdates = 12;
  st.SimTable = {SimRow{}, SimRow{QStringLiteral("310150000000001"), QStringLiteral("15553334444")}};
  st.ModemBand = 2;
  ASSERT_EQ(AddCellSite(QStringLiteral("15551234567"), 0x80, 8, now_), 1);
  CellSite& s = CellSites()[1];
  s.LogFilePath = QStringLiteral("/logs/a.Dat");
  s.SendErrors = 6;
  s.Updates = 9;
  s.IntervalCode = 15;
  s.LogIndex = 3;
  s.HasData = true;
  const CellSite before = s;
  ASSERT_EQ(AddCellSite(QStringLiteral("4477"), 0x80, 8, now_ + 1.5), 2);
  ASSERT_EQ(SaveCellSites(path_), 0);

  RadioState() = RadioLoggingState{};
  CellSites() = CellSiteList{};
  const CellSitesLoadResult r = LoadCellSites(path_, 0);
  EXPECT_FALSE(r.defaultsTaken);
  EXPECT_EQ(r.error, 0);
  ASSERT_EQ(CellSiteCount(), 2);
  const CellSite& back = CellSites()[1];
  EXPECT_EQ(back.Name, before.Name);
  EXPECT_EQ(back.Phone, QStringLiteral("15551234567"));
  EXPECT_EQ(back.LogFilePath, before.LogFilePath);
  EXPECT_EQ(back.SendErrors, 6);
  EXPECT_EQ(back.Updates, 9);
  EXPECT_EQ(back.IntervalCode, 15);
  EXPECT_NEAR(back.StartDate, now_, 0.5 / 86400);  // to the second
  EXPECT_NEAR(CellSites()[2].StartDate, now_ + 1.5, 0.5 / 86400);
  EXPECT_EQ(back.LogIndex, 0);
  EXPECT_FALSE(back.HasData);
  EXPECT_EQ(RadioState().ComputerPhoneNumber, st.ComputerPhoneNumber);
  EXPECT_EQ(RadioState().TotalErrors, 70000);
  ASSERT_EQ(RadioState().SimCount(), 1);
  EXPECT_EQ(RadioState().SimTable[1].Phone, QStringLiteral("15553334444"));
  EXPECT_EQ(RadioState().ModemBand, 2);
}

TEST_F(CellSitesTest, DamagedFiles) {
  const QByteArray head = "1\r\n\"\"\r\n\"IMSI\"\r\n\"\"\r\n3\r\n4\r\n"
                          "\"\"\r\n\"\"\r\n\"\"\r\n0\r\n0\r\n#2021-06-01#\r\n0\r\n";
  const QByteArray site = "\"S\"\r\n\"1\"\r\n\"\"\r\n0\r\n0\r\n#2021-06-01#\r\n5\r\n";
  // Ends after the sites: they stay; the band stays unknown.
  Write(head + site);
  RadioState().ModemBand = -1;
  CellSitesLoadResult r = LoadCellSites(path_, now_);
  EXPECT_FALSE(r.defaultsTaken);
  EXPECT_EQ(CellSiteCount(), 1);
  EXPECT_EQ(RadioState().ModemBand, -1);
  // Fewer entries than the count says: the defaults, the totals kept.
  QByteArray more = head;
  more[0] = '9';
  Write(more + site);
  r = LoadCellSites(path_, now_);
  EXPECT_TRUE(r.defaultsTaken);
  EXPECT_EQ(CellSiteCount(), 0);
  EXPECT_EQ(RadioState().ComputerSimImsi, QStringLiteral("IMSI"));
  EXPECT_EQ(RadioState().TotalUpdates, 4);
  EXPECT_EQ(RadioState().ModemBand, 7);
  // A huge count in a short file sizes nothing beyond the file.
  more = head;
  more.replace(0, 1, "32767");
  Write(more + site);
  EXPECT_TRUE(LoadCellSites(path_, now_).defaultsTaken);
  Write("-3\r\n");
  EXPECT_TRUE(LoadCellSites(path_, now_).defaultsTaken);
}

// A site's start date at and beyond both ends of the years the file carries:
// what is read is written back so that it reads the same; a date beyond
// them does not convert, and the file gives the defaults at once.
TEST_F(CellSitesTest, StartDatesAtAndBeyondTheEndsOfTheRange) {
  const QByteArray head = "1\r\n\"\"\r\n\"IMSI\"\r\n\"\"\r\n3\r\n4\r\n"
                          "\"\"\r\n\"\"\r\n\"\"\r\n0\r\n0\r\n#2021-06-01#\r\n0\r\n";
  struct Case {
    const char* date;
    bool read;
    const char* written;
  } cases[] = {
      {"#9999-12-31 23:59:59#", true, "#9999-12-31 23:59:59#"},
      {"2958465.5", true, "#9999-12-31 12:00:00#"},
      {"#0001-01-01#", true, "#0001-01-01#"},
      {"-693593.5", true, "#0001-01-01 12:00:00#"},
      {"3000000", false, nullptr},
      {"-800000", false, nullptr},
      {"8E75", false, nullptr},
      {"#10000-01-01#", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    Write(head + "\"S\"\r\n\"1\"\r\n\"\"\r\n0\r\n0\r\n" + c.date + "\r\n5\r\n0\r\n\"\"\r\n\"\"\r\n7\r\n");
    const CellSitesLoadResult r = LoadCellSites(path_, now_);
    EXPECT_EQ(r.defaultsTaken, !c.read);
    if (!c.read) {
      EXPECT_EQ(CellSiteCount(), 0);
      continue;
    }
    ASSERT_EQ(CellSiteCount(), 1);
    const double start = CellSites()[1].StartDate;
    ASSERT_EQ(SaveCellSites(path_), 0);
    EXPECT_TRUE(Read().contains(QByteArray("\r\n") + c.written + "\r\n5\r\n")) << Read().toStdString();
    ASSERT_FALSE(LoadCellSites(path_, now_).defaultsTaken);
    ASSERT_EQ(CellSiteCount(), 1);
    EXPECT_EQ(CellSites()[1].StartDate, start);
  }
}

TEST_F(CellSitesTest, LookupNamingAndDeletion) {
  AddCellSite(QStringLiteral("111"), 0x80, 8, now_);
  AddCellSite(QStringLiteral("222"), 0x80, 8, now_);
  AddCellSite(QStringLiteral("111"), 0x80, 8, now_);
  EXPECT_EQ(FindSitesByPhone(QStringLiteral("111")), (std::vector<std::int16_t>{1, 3}));
  EXPECT_TRUE(FindSitesByPhone(QStringLiteral("11")).empty());
  EXPECT_TRUE(FindSitesByPhone(QString()).empty());
  EXPECT_EQ(CellSites()[2].Name, QStringLiteral("QORX (222)"));
  EXPECT_EQ(CellSites()[2].LastReport, now_);

  // Logs of later sites follow them down; the deleted site's log is released.
  for (int i = 0; i < 3; ++i) DataLogs().TakeSlot();
  DataLogs()[1].CellSiteIndex = 1;
  DataLogs()[2].CellSiteIndex = 2;
  DataLogs()[3].CellSiteIndex = 3;
  ASSERT_TRUE(DeleteCellSite(2));
  EXPECT_EQ(CellSiteCount(), 2);
  EXPECT_EQ(CellSites()[2].Phone, QStringLiteral("111"));
  EXPECT_EQ(DataLogs()[1].CellSiteIndex, 1);
  EXPECT_EQ(DataLogs()[2].CellSiteIndex, 0);
  EXPECT_EQ(DataLogs()[3].CellSiteIndex, 2);
  EXPECT_FALSE(DeleteCellSite(3));
  EXPECT_EQ(DigitsOnly(QStringLiteral("+1 (555) 123-4567")), QStringLiteral("15551234567"));
}

TEST_F(CellSitesTest, ASenderMatchesItsSiteAfterSaveAndReload) {
  // The file has no escape for a double quote and keeps text in Windows-1252:
  // the number is kept as the file keeps it, so the next report from the same
  // sender finds its site again instead of making a second one.
  const struct {
    QString sender;
    QByteArray written;
  } cases[] = {
      {QStringLiteral("1555\"0123"), "\"1555'0123\""},
      {QStringLiteral("1555\u03A90123"), "\"1555?0123\""},       // Greek capital omega
      {QStringLiteral("1555\U0001F4DE0123"), "\"1555?0123\""},  // outside the 16-bit plane
      {QStringLiteral("1555\u20AC0123"), "\"1555\x80" "0123\""},  // the euro sign is in the code page
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sender.toStdString());
    CellSites() = CellSiteList{};
    ASSERT_EQ(AddCellSite(c.sender, 0x80, 8, now_), 1);
    EXPECT_EQ(FindSitesByPhone(c.sender), (std::vector<std::int16_t>{1}));
    ASSERT_EQ(SaveCellSites(path_), 0);
    EXPECT_TRUE(Read().contains(c.written)) << Read().toStdString();
    CellSites() = CellSiteList{};
    LoadCellSites(path_, now_);
    ASSERT_EQ(CellSiteCount(), 1);
    EXPECT_EQ(FindSitesByPhone(c.sender), (std::vector<std::int16_t>{1}));
    EXPECT_TRUE(FindSitesByPhone(QStringLiteral("15550123")).empty());
  }
}

}  // namespace
}  // namespace zurozi
