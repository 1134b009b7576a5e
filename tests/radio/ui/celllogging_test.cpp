// The radio-logging window against a simulated cellular modem on a
// pseudo-terminal: the modem search, a stored report read, decoded, filed
// under its site's log and saved, and the store emptied.
//
// Ports: TORVIK_ZUROZI_PORTS points port 2 at the simulator and every other
// port the search may try (1, 3 to 15) at a device that does not exist, so no
// real serial port of the machine is touched. The waits run on a clock five
// times faster than real time; the simulator answers within milliseconds.
#include "core/daynumber.h"
#include "radio/ui/picturestrip.h"
#include "sim/cellmodem.h"
#include "support/scripted_prompts.h"
#include "../report_fixture.h"
#include "radio_fixture.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace zurozi {
namespace {

std::string Framed(const QString& reportText) { return ("A5" + reportText + "5A").toStdString(); }

class CellLoggingTest : public test::RadioWindowTest {
 protected:
  void SetUp() override {
    RadioWindowTest::SetUp();
    frm_CellLogging::Now = [] { return toDayNumber(QDate(2020, 3, 1), QTime(0, 12)); };
    modem_ = std::make_unique<sim::SimCellModem>();
    ASSERT_TRUE(modem_->ok());
    test::MapPorts(modem_->devicePath(), {});
  }
  void Open() {
    window_ = new frm_CellLogging;
    window_->Form_Load();
  }
  bool Took(const std::string& command) const {
    const auto c = modem_->commands();
    return std::find(c.begin(), c.end(), command) != c.end();
  }

  std::unique_ptr<sim::SimCellModem> modem_;
};

TEST_F(CellLoggingTest, FindsTheModemReadsAReportFilesAndSavesItAndEmptiesTheStore) {
  // Received 1 March 2020 00:10; the first reading at minute 43170 of the
  // month before: 29 February 23:30.
  const test::ReportBytes report = test::MakeReport(43170, 65535);
  modem_->store(1, sim::StoredSms{"+15551234567", "20/03/01,00:10:00+00", Framed(test::ReportText(report))});
  test::ScriptedPrompts prompts;
  Open();

  EXPECT_EQ(RadioState().CellModemPort, 2);
  EXPECT_TRUE(window_->Comm_Cell().PortOpen());
  for (const char* c : {"AT+CMGF=1", "AT+WMBS=7,1", "AT+CNMI=2,0,0,0,0", "AT E0", "AT+CSQ", "AT+CREG?", "AT+CMGR=1",
                        "AT+CMGR=11", "AT+CMGD=1"})
    EXPECT_TRUE(Took(c)) << c;
  EXPECT_FALSE(Took("AT+CMGD=1,4"));  // only the slot read and filed is deleted
  EXPECT_FALSE(Took("AT+CMGR=12"));  // the error for slot 11 ends the reading
  EXPECT_EQ(modem_->storedCount(), 0);
  EXPECT_EQ(RadioState().LocalSignalBars, 3);

  ASSERT_EQ(CellSiteCount(), 1);
  const CellSite& site = CellSites()[1];
  EXPECT_EQ(site.Name, QStringLiteral("QORX (15551234567)"));
  EXPECT_EQ(site.Phone, QStringLiteral("15551234567"));
  const QString file = home_.path() + QStringLiteral("/QORX (15551234567).Dat");
  EXPECT_EQ(site.LogFilePath, file);
  EXPECT_TRUE(QFile::exists(file));
  ASSERT_GT(site.LogIndex, 0);
  const DataLog& log = DataLogs()[site.LogIndex];
  EXPECT_EQ(log.CellSiteIndex, 1);
  EXPECT_EQ(log.Modified, VbFalse);
  const LogSeries& series = *log.FindSeries(1, 1, 1);
  ASSERT_EQ(series.PointCount(), 25);
  EXPECT_NEAR(series.PointList[1].Time, toDayNumber(QDate(2020, 2, 29), QTime(23, 30)), 1e-9);
  EXPECT_FLOAT_EQ(series.PointList[1].Value, 10.0f);
  EXPECT_EQ(RadioState().TotalUpdates, 1);
  EXPECT_EQ(window_->label(QStringLiteral("lbl_TxtsRcvd(1)"))->text(), QStringLiteral("1"));
  // The new site was selected (it carried the mark) and its panel filled.
  EXPECT_EQ(window_->SelectedSite, 1);
  EXPECT_EQ(window_->lst_Instruments()->item(0)->text(), site.Name);
  EXPECT_EQ(window_->label(QStringLiteral("lbl_Maximum(0)"))->text(), QStringLiteral("10.00in"));
  EXPECT_EQ(window_->label(QStringLiteral("lbl_LogInterval(0)"))->text(), QStringLiteral("1 Minute"));
  EXPECT_EQ(window_->label(QStringLiteral("lbl_EchoConf(0)"))->text(), QStringLiteral("70%"));
  EXPECT_EQ(window_->label(QStringLiteral("lbl_filname"))->text(), QStringLiteral("QORX (15551234567).Dat"));

  // Closing writes the registry and releases every log from its site.
  ASSERT_TRUE(Forms::Unload(window_));
  window_ = nullptr;
  EXPECT_EQ(log.CellSiteIndex, 0);
  const double now = frm_CellLogging::Now();
  CellSites() = CellSiteList{};
  LoadCellSites(CellSitesFilePath(), now);
  ASSERT_EQ(CellSiteCount(), 1);
  EXPECT_EQ(CellSites()[1].LogFilePath, file);
}

TEST_F(CellLoggingTest, BadChecksumsAndMissingMarkersCountAsErrorsAndAreDeleted) {
  test::ReportBytes report = test::MakeReport(43170);
  QString text = test::ReportText(report);
  text.replace(text.size() - 4, 2, QStringLiteral("00"));  // wrong checksum
  modem_->store(1, sim::StoredSms{"+15551234567", "20/03/01,00:10:00+00", Framed(text)});
  modem_->store(2, sim::StoredSms{"+15551234567", "20/03/01,00:10:00+00", "A5C0FFEE"});
  test::ScriptedPrompts prompts;
  Open();
  EXPECT_EQ(RadioState().TotalErrors, 2);
  EXPECT_EQ(CellSiteCount(), 0);
  EXPECT_EQ(modem_->deletedSlots(), (std::vector<int>{1, 2}));
  EXPECT_EQ(modem_->storedCount(), 0);
}

TEST_F(CellLoggingTest, NoModemBringsItsMessageAndAModemErrorIsReported) {
  sim::CellModemSetup setup;
  setup.errorOn = "CMGF";
  setup.errorReply = "\r\n+CMS ERROR: 310\r\n";
  modem_->setSetup(setup);
  test::ScriptedPrompts prompts;
  prompts.answer(mb::Ok, QStringLiteral("Error 310 was reported from the modem"))
      .answer(mb::Ok, QStringLiteral("Radio logging requires a Cellular modem"));
  Open();
  EXPECT_EQ(RadioState().CellModemPort, 0);
  EXPECT_FALSE(window_->Comm_Cell().PortOpen());
  EXPECT_EQ(window_->pct_Signal(1)->isVisible(), true);
}

TEST_F(CellLoggingTest, SimCardIdentificationAndConfigureModem) {
  test::ScriptedPrompts prompts;
  Open();
  ASSERT_EQ(RadioState().CellModemPort, 2);
  // An unknown SIM card: its number is asked for and kept as digits only.
  prompts.input(QStringLiteral("+1 (555) 999-0000"), QStringLiteral("A new SIM card (310150123456789)"));
  EXPECT_EQ(window_->Modem().IdentifySimCard(2), 1);
  EXPECT_EQ(RadioState().SimTable[1].Phone, QStringLiteral("15559990000"));
  EXPECT_TRUE(window_->Comm_Cell().PortOpen());
  EXPECT_EQ(window_->Comm_Cell().CommPort(), 2);
  // The PC's own card is no row and asks nothing.
  RadioState().ComputerSimImsi = QStringLiteral("310150123456789");
  EXPECT_EQ(window_->Modem().IdentifySimCard(2), 0);

  // Configure Modem: the only modem gets the PC's number under "VX-" + band.
  prompts.input(QStringLiteral("555-123 4567"), QStringLiteral("phone number of the modem"))
      .answer(mb::Ok, QStringLiteral("Modem configuration OK."));
  window_->cmd_ConfigModem_Click();
  EXPECT_EQ(RadioState().ComputerPhoneNumber, QStringLiteral("5551234567"));
  const auto book = modem_->phoneBook();
  ASSERT_EQ(book.count(1), 1u);
  EXPECT_EQ(book.at(1).first, "5551234567");
  EXPECT_EQ(book.at(1).second, "VX-7");
  EXPECT_TRUE(Took("AT&W"));
}

}  // namespace
}  // namespace zurozi
