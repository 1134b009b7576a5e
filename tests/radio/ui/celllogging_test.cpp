// The radio-logging window against a simulated cellular modem on a
// pseudo-terminal: the modem search, a stored report read, decoded, filed
// under its site's log and saved, and the store emptied.
//
// Ports: TORVIK_ZUROZI_PORTS points port 2 at the simulator and every other
// port the search may try (1, 3 to 15) at a device that does not exist, so no
// real serial port of the machine is touched. The waits run on the fixture's
// clock (radio_fixture.h).
#include "core/daynumber.h"
#include "link/linktexts.h"
#include "radio/ui/picturestrip.h"
#include "sim/cellmodem.h"
#include "support/file_size_limit.h"
#include "support/scripted_prompts.h"
#include "../report_fixture.h"
#include "radio_fixture.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace zurozi {
namespace {

std::string Framed(const QString& reportText) { return ("A5" + reportText + "5A").toStdString(); }

class CellLoggingTest : public test::ModemWindowTest {
 protected:
  void SetUp() override {
    ModemWindowTest::SetUp();
    watch(modem_->device());
  }
  void Open() {
    window_ = new frm_CellLogging;
    window_->Form_Load();
  }
  // Reports from n sites, phones +1555000000k, stored in slots 1 to n.
  void StoreSites(int n) {
    for (int k = 1; k <= n; ++k)
      modem_->store(k, sim::StoredSms{"+155500000" + std::to_string(k), "20/03/01,00:10:00+00",
                                      Framed(test::ReportText(test::MakeReport(43170, 65535)))});
  }
  // Opens the window and stops its timer: a test steps the ticks itself.
  void OpenStill() {
    Open();
    window_->tmr_checkTexts()->stop();
  }
  // Selects site s in the list, as a click does.
  void Select(int s) {
    QListWidget* list = window_->lst_Instruments();
    for (int row = 0; row < list->count(); ++row)
      if (list->item(row)->data(Qt::UserRole).toInt() == s) {
        list->setCurrentRow(row);
        list->item(row)->setSelected(true);
        window_->lst_Instruments_Click();
        return;
      }
    ADD_FAILURE() << "site " << s << " is not listed";
  }
  QString Text(const char* label) const { return window_->label(QString::fromLatin1(label))->text(); }
  int CsqChecks() const { return Count("AT+CSQ"); }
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
  for (const char* c : {"AT+CMGF=1", "AT+WMBS=7,1", "AT+CNMI=2,0,0,0,0", "AT E0", "AT+CSQ", "AT+CREG?", "AT+CPMS?",
                        "AT+CMGR=1", "AT+CMGR=10", "AT+CMGD=1"})
    EXPECT_TRUE(Took(c)) << c;
  EXPECT_FALSE(Took("AT+CMGD=1,4"));  // only the slot read and filed is deleted
  EXPECT_FALSE(Took("AT+CMGR=11"));  // the store holds 10 slots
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

// Under a file-size limit too small for a port's lock file (ulimit -f 0) the
// search opens no port: the box says why, not that no modem is attached.
TEST_F(CellLoggingTest, AModemSearchUnderAFileSizeLimitSaysWhyNoPortOpens) {
  test::ScriptedPrompts prompts;
  prompts.answer(mb::Ok, QStringLiteral("file-size limit"));
  ASSERT_TRUE(test::WithinFileSizeLimit(0, [&] { Open(); }));
  ASSERT_EQ(prompts.shown().size(), 1u);
  EXPECT_EQ(prompts.shown()[0].text, "The cellular modem could not be looked for. " + PortLockFileText() + ".");
  EXPECT_EQ(prompts.shown()[0].title, "No Modem detected");
  EXPECT_EQ(RadioState().CellModemPort, 0);
  EXPECT_TRUE(modem_->commands().empty());
}

TEST_F(CellLoggingTest, SimCardIdentificationAndConfigureModem) {
  test::ScriptedPrompts prompts;
  // The identification closes and reopens the port: the program pauses the
  // window's polling around it (Configure Modem does), and so does the test.
  OpenStill();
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

TEST_F(CellLoggingTest, DeleteSiteClosesItsGraphRenumbersTheRestAndSelectsTheSiteAbove) {
  test::ScriptedPrompts prompts;
  StoreSites(3);
  OpenStill();
  ASSERT_EQ(CellSiteCount(), 3);
  const QString third = CellSites()[3].Name;
  const std::int16_t secondSlot = CellSites()[2].LogIndex, thirdSlot = CellSites()[3].LogIndex;
  ASSERT_GT(secondSlot, 0);
  ASSERT_GT(thirdSlot, 0);
  Select(2);
  EXPECT_EQ(window_->ShownGraph, secondSlot);
  const int row = window_->SelectedItem;

  window_->cmd_deletesite_Click();
  ASSERT_EQ(CellSiteCount(), 2);
  EXPECT_EQ(CellSites()[2].Name, third);
  EXPECT_EQ(CellSites()[2].LogIndex, thirdSlot);
  EXPECT_EQ(DataLogs()[thirdSlot].CellSiteIndex, 2);
  EXPECT_TRUE(DataLogs().IsFree(secondSlot));
  QListWidget* list = window_->lst_Instruments();
  ASSERT_EQ(list->count(), 2);
  for (int r = 0; r < list->count(); ++r) {
    const int s = list->item(r)->data(Qt::UserRole).toInt();
    ASSERT_TRUE(s == 1 || s == 2) << s;
    EXPECT_TRUE(list->item(r)->text().endsWith(CellSites()[std::int16_t(s)].Name)) << r;
  }
  EXPECT_EQ(window_->SelectedItem, std::max(0, row - 1));
  EXPECT_EQ(window_->SelectedSite, list->item(window_->SelectedItem)->data(Qt::UserRole).toInt());
  EXPECT_EQ(window_->ShownGraph, CellSites()[window_->SelectedSite].LogIndex);

  window_->cmd_deletesite_Click();
  window_->cmd_deletesite_Click();
  EXPECT_EQ(CellSiteCount(), 0);
  EXPECT_EQ(list->count(), 0);
  EXPECT_EQ(window_->SelectedSite, 0);
  EXPECT_EQ(window_->ShownGraph, 0);
  for (const char* l : {"lbl_Maximum(0)", "lbl_Average(0)", "lbl_Minimum(0)", "lbl_nextup(0)", "lbl_LogInterval(0)",
                        "lbl_LogUsed(0)", "lbl_BadTexts(0)", "lbl_TxtsRcvd(0)"})
    EXPECT_EQ(Text(l), QStringLiteral("--")) << l;
  EXPECT_EQ(Text("lbl_startDate(0)"), QStringLiteral("--/--/----"));
  EXPECT_EQ(Text("lbl_InstPhone(0)"), QStringLiteral("phone #"));
  for (std::int16_t slot = 1; slot <= DataLogCount(); ++slot) EXPECT_TRUE(DataLogs().IsFree(slot)) << slot;
}

TEST_F(CellLoggingTest, SiteButtonsWithoutASelectedSiteOnlySaySo) {
  test::ScriptedPrompts prompts;
  StoreSites(1);
  OpenStill();
  window_->lst_Instruments()->clearSelection();
  window_->SelectedSite = 0;
  prompts.answer(mb::Ok, QStringLiteral("before deleting a Site"))
      .answer(mb::Ok, QStringLiteral("before beginning a new graph"))
      .answer(mb::Ok, QStringLiteral("before saving the graphed data"));
  window_->cmd_deletesite_Click();
  window_->cmd_NewGraph_Click();
  window_->cmd_SaveGraph_Click();
  EXPECT_EQ(prompts.shown().at(0).title, QStringLiteral("No Instrument selected"));
  EXPECT_EQ(prompts.shown().at(1).title, QStringLiteral("No insturment selected"));
  EXPECT_EQ(CellSiteCount(), 1);
  EXPECT_GT(CellSites()[1].LogIndex, 0);
  EXPECT_FALSE(CellSites()[1].LogFilePath.isEmpty());
}

TEST_F(CellLoggingTest, SaveAsMovesTheSitesLogAndNewGraphStartsAFreshOne) {
  test::ScriptedPrompts prompts;
  StoreSites(1);
  OpenStill();
  Select(1);
  const std::int16_t slot = window_->ShownGraph;
  ASSERT_GT(slot, 0);
  const QString saved = home_.path() + QStringLiteral("/Weir renamed.Dat");
  prompts.save(saved);
  window_->cmd_SaveGraph_Click();
  EXPECT_EQ(CellSites()[1].LogFilePath, saved);
  EXPECT_TRUE(QFile::exists(saved));
  EXPECT_EQ(Text("lbl_filname"), QStringLiteral("Weir renamed.Dat"));

  window_->cmd_NewGraph_Click();
  EXPECT_TRUE(DataLogs().IsFree(slot));
  EXPECT_TRUE(CellSites()[1].LogFilePath.isEmpty());
  EXPECT_EQ(CellSites()[1].LogIndex, 0);
  EXPECT_EQ(CellSites()[1].StartDate, frm_CellLogging::Now());
  EXPECT_EQ(Text("lbl_filname"), QStringLiteral("--"));
  EXPECT_EQ(window_->ShownGraph, 0);
  EXPECT_TRUE(QFile::exists(saved));  // the saved file stays

  window_->cmd_NewGraph_Click();  // no graph shown: nothing happens
  prompts.answer(mb::Ok, QStringLiteral("No data has been collected"));
  window_->cmd_SaveGraph_Click();
  EXPECT_EQ(prompts.shown().back().title, QStringLiteral("No data received"));
}

TEST_F(CellLoggingTest, ResetButtonsClearTheirOwnCounters) {
  test::ScriptedPrompts prompts;
  StoreSites(2);
  OpenStill();
  ASSERT_EQ(CellSiteCount(), 2);
  for (std::int16_t s = 1; s <= 2; ++s) {
    CellSites()[s].SendErrors = 4;
    CellSites()[s].SendErrorsLast = 3;
  }
  RadioState().TotalErrors = 5;
  ASSERT_EQ(RadioState().TotalUpdates, 2);
  Select(1);
  EXPECT_EQ(Text("lbl_BadTexts(0)"), QStringLiteral("4"));

  window_->cmd_RestCounters_Click(0);  // the selected site's
  EXPECT_EQ(CellSites()[1].SendErrors, 0);
  EXPECT_EQ(CellSites()[1].SendErrorsLast, 0);
  EXPECT_EQ(CellSites()[1].Updates, 0);
  EXPECT_EQ(CellSites()[2].SendErrors, 4);
  EXPECT_EQ(CellSites()[2].Updates, 1);
  EXPECT_EQ(RadioState().TotalErrors, 5);
  EXPECT_EQ(Text("lbl_BadTexts(0)"), QStringLiteral("0"));
  EXPECT_EQ(Text("lbl_TxtsRcvd(0)"), QStringLiteral("0"));

  window_->cmd_RestCounters_Click(1);  // the local panel's
  EXPECT_EQ(RadioState().TotalErrors, 0);
  EXPECT_EQ(RadioState().TotalUpdates, 0);
  EXPECT_EQ(CellSites()[2].SendErrors, 4);
  EXPECT_EQ(Text("lbl_BadTexts(1)"), QStringLiteral("0"));
  EXPECT_EQ(Text("lbl_TxtsRcvd(1)"), QStringLiteral("0"));

  RadioState().TotalErrors = 7;
  RadioState().TotalUpdates = 9;
  window_->cmd_RestAllCounters_Click();
  for (std::int16_t s = 1; s <= 2; ++s) {
    EXPECT_EQ(CellSites()[s].SendErrors, 0) << s;
    EXPECT_EQ(CellSites()[s].SendErrorsLast, 0) << s;
    EXPECT_EQ(CellSites()[s].Updates, 0) << s;
  }
  EXPECT_EQ(RadioState().TotalErrors, 0);
  EXPECT_EQ(RadioState().TotalUpdates, 0);
  for (const char* l : {"lbl_BadTexts(0)", "lbl_TxtsRcvd(0)", "lbl_BadTexts(1)", "lbl_TxtsRcvd(1)"})
    EXPECT_EQ(Text(l), QStringLiteral("0")) << l;
}

TEST_F(CellLoggingTest, IdleTicksCheckTheSignalAtGrowingIntervalsUntilAClickStartsAgain) {
  // After the load: 11 idle ticks to the first check, then SignalCheckTicks +
  // 1 ticks, growing by 2 with every check (10, 12, 14, ...).
  test::ScriptedPrompts prompts;
  OpenStill();
  ASSERT_EQ(RadioState().CellModemPort, 2);
  ASSERT_NE(RadioState().ModemBand, -1);
  std::vector<int> checkedAt;
  auto tick = [&](int n) {
    // Ticks come 500 ms apart: the line has long been quiet at every one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !modem_->device().lineBusy(); }, 20000));
    const int before = CsqChecks();
    window_->tmr_checkTexts_Timer();
    if (CsqChecks() != before) checkedAt.push_back(n);
  };
  for (int n = 1; n <= 50; ++n) tick(n);
  EXPECT_EQ(checkedAt, (std::vector<int>{11, 22, 35, 50}));
  EXPECT_EQ(SignalCheckTicks, 18);

  window_->pct_Signal_Click();
  EXPECT_EQ(SignalCheckTicks, 10);
  EXPECT_EQ(window_->SignalCountdown, 10);
  checkedAt.clear();
  for (int n = 1; n <= 22; ++n) tick(n);
  EXPECT_EQ(checkedAt, (std::vector<int>{11, 22}));
}

}  // namespace
}  // namespace zurozi
