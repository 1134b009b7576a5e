// The two-modem configuration dialog against two simulated cellular modems on
// pseudo-terminals: the PC's modem on port 2 and the instrument's on port 5.
// TORVIK_ZUROZI_PORTS points every other port the searches may try (1 to 15)
// at a device that does not exist, so no real serial port is touched. The
// radio-logging window is loaded first (its modem port is the one the dialog
// drives); waits run on the fixture's clock (radio_fixture.h).
#include "platform/beep.h"
#include "radio/ui/frm_cellconfig.h"
#include "sim/cellmodem.h"
#include "support/during_wait.h"
#include "support/scripted_prompts.h"
#include "radio_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace zurozi {
namespace {

using test::MapPorts;

const QString kPcImsi = QStringLiteral("310150123456789");
const QString kInstImsi = QStringLiteral("310150987654321");
const QString kPcNumber = QStringLiteral("5550001111");
const QString kInstNumber = QStringLiteral("5550002222");

sim::CellModemSetup WithImsi(const QString& imsi) {
  sim::CellModemSetup setup;
  setup.imsi = imsi.toStdString();
  return setup;
}

class CellConfigDialogTest : public test::RadioWindowTest {
 protected:
  void SetUp() override {
    RadioWindowTest::SetUp();
    pc_ = std::make_unique<sim::SimCellModem>(WithImsi(kPcImsi));
    inst_ = std::make_unique<sim::SimCellModem>(WithImsi(kInstImsi));
    watch(pc_->device());
    watch(inst_->device());
    ASSERT_TRUE(pc_->ok() && inst_->ok());
  }
  // Loads the radio-logging window (on the PC's modem) and then knows both SIM cards.
  void Open(bool instrumentAttached = true) {
    MapPorts(pc_->devicePath(), instrumentAttached ? inst_->devicePath() : std::string());
    window_ = new frm_CellLogging;
    window_->Form_Load();
    ASSERT_EQ(RadioState().CellModemPort, 2);
    RadioState().SimTable = {SimRow{}, SimRow{kPcImsi, kPcNumber}, SimRow{kInstImsi, kInstNumber}};
  }
  // The commands the modem took from its last "AT+CPBS" on.
  static std::vector<std::string> WriteCommands(const sim::SimCellModem& modem) {
    const auto all = modem.commands();
    const auto it = std::find(all.rbegin(), all.rend(), "AT+CPBS=\"SM\"");
    return it == all.rend() ? std::vector<std::string>{} : std::vector<std::string>(std::prev(it.base()), all.end());
  }

  std::unique_ptr<sim::SimCellModem> pc_, inst_;
};

TEST_F(CellConfigDialogTest, DetectsBothModemsSwitchesRolesAndWritesTheInstrumentModem) {
  test::ScriptedPrompts prompts;
  Open();
  RadioState().ReportingPhoneNumber = QStringLiteral("5559998888");
  RadioState().ModemBand = 2;
  QPointer<frm_CellConfig> dlg = ShowCellConfig();
  ASSERT_TRUE(dlg);
  EXPECT_TRUE(dlg->txt_WriteNum(1)->text().isEmpty());
  EXPECT_FALSE(dlg->cmd_Write->isEnabled());
  EXPECT_EQ(dlg->txt_WriteNum(2)->text(), QStringLiteral("5559998888"));
  EXPECT_TRUE(dlg->txt_WriteNum(2)->isHidden());

  dlg->cmd_Scan_Click();
  const RadioLoggingState& st = RadioState();
  EXPECT_EQ(dlg->txt_WriteNum(1)->text(), kPcNumber);
  EXPECT_EQ(st.ComputerPhoneNumber, kPcNumber);
  EXPECT_EQ(dlg->lbl_InstNum->text(), kInstNumber);
  EXPECT_EQ(st.CellModemPort, 2);
  EXPECT_EQ(st.InstrumentModemPort, 5);
  EXPECT_EQ(st.InstrumentSimImsi, kInstImsi);
  EXPECT_TRUE(dlg->cmd_Write->isEnabled());
  EXPECT_TRUE(window_->Comm_Cell().PortOpen());
  EXPECT_EQ(window_->Comm_Cell().CommPort(), 5);  // left on the last modem identified

  // "Switch " exchanges every part of the two roles; twice is where it began.
  dlg->Command1_Click();
  EXPECT_EQ(dlg->txt_WriteNum(1)->text(), kInstNumber);
  EXPECT_EQ(dlg->lbl_InstNum->text(), kPcNumber);
  EXPECT_EQ(st.ComputerPhoneNumber, kInstNumber);
  EXPECT_EQ(st.InstrumentPhoneNumber, kPcNumber);
  EXPECT_EQ(st.CellModemPort, 5);
  EXPECT_EQ(st.InstrumentModemPort, 2);
  EXPECT_EQ(st.ComputerSimImsi, kInstImsi);
  dlg->Command1_Click();
  EXPECT_EQ(dlg->txt_WriteNum(1)->text(), kPcNumber);
  EXPECT_EQ(st.InstrumentModemPort, 5);

  prompts.answer(mb::Ok, QStringLiteral("Modem \"5550002222\" configuration OK."));
  dlg->cmd_Write_Click();
  const std::vector<std::string> expected{"AT+CPBS=\"SM\"",
                                          "AT+CPBW=1,\"5550001111\",129,\"VX1\"",
                                          "AT+CPBW=2,\"5559998888\",129,\"VX2\"",
                                          "AT E0 &D0 &K0 &S0 &Y0",
                                          "AT+IFC=0,0",
                                          "AT#BND=2",
                                          "AT&W"};
  EXPECT_EQ(WriteCommands(*inst_), expected);
  EXPECT_TRUE(pc_->phoneBook().empty());
  EXPECT_EQ(window_->Comm_Cell().CommPort(), 5);
  EXPECT_TRUE(window_->tmr_checkTexts()->isActive());  // polling goes on after the write

  dlg->cmd_Close_Click();
  EXPECT_EQ(st.ComputerPhoneNumber, kPcNumber);
  EXPECT_EQ(st.InstrumentPhoneNumber, kInstNumber);
  EXPECT_EQ(st.ReportingPhoneNumber, QStringLiteral("5559998888"));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(dlg);
}

TEST_F(CellConfigDialogTest, OneModemWhoseNumberIsTheComputersIsConfirmedOrRefused) {
  for (const int answer : {mb::Yes, mb::No}) {
    SCOPED_TRACE(answer == mb::Yes ? "Yes" : "No");
    test::ScriptedPrompts prompts;
    Open(false);
    RadioState().ComputerPhoneNumber = kPcNumber;
    auto* dlg = new frm_CellConfig(*window_);
    dlg->show();
    EXPECT_TRUE(dlg->cmd_Write->isEnabled());
    prompts.answer(answer, QStringLiteral("The modem \"5550001111\" has been detected. Is this the modem to be used"));
    if (answer == mb::No) prompts.answer(mb::Ok, QStringLiteral("Instrument Modem not Found"));
    dlg->cmd_Scan_Click();
    EXPECT_FALSE(dlg->cmd_Write->isEnabled());
    EXPECT_FALSE(window_->Comm_Cell().PortOpen());  // the second search found nothing
    if (answer == mb::No) {
      EXPECT_EQ(dlg->lbl_InstNum->text(), QStringLiteral("---"));
      EXPECT_EQ(dlg->txt_WriteNum(1)->text(), kPcNumber);
    } else {
      EXPECT_TRUE(dlg->txt_WriteNum(1)->text().isEmpty());
      EXPECT_EQ(dlg->lbl_InstNum->text(), kPcNumber);
      EXPECT_EQ(RadioState().InstrumentModemPort, 2);
      EXPECT_TRUE(RadioState().InstrumentSimImsi.isEmpty());
      // Typing a computer number: only digits go in, each other key beeps;
      // writing comes back with the second digit.
      const int beeps = BeepCount();
      QTest::keyClicks(dlg->txt_WriteNum(1), QStringLiteral("5+a"));
      EXPECT_EQ(dlg->txt_WriteNum(1)->text(), QStringLiteral("5"));
      EXPECT_EQ(BeepCount() - beeps, 2);
      EXPECT_FALSE(dlg->cmd_Write->isEnabled());
      QTest::keyClicks(dlg->txt_WriteNum(1), QStringLiteral("(5"));
      EXPECT_EQ(dlg->txt_WriteNum(1)->text(), QStringLiteral("55"));
      EXPECT_TRUE(dlg->cmd_Write->isEnabled());
    }
    Forms::Unload(window_);
    window_ = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    RadioState() = RadioLoggingState{};
  }
}

TEST_F(CellConfigDialogTest, WriteRefusalsAFailedPortAndARefusedCommand) {
  test::ScriptedPrompts prompts;
  Open();
  auto* dlg = new frm_CellConfig(*window_);
  RadioLoggingState& st = RadioState();

  prompts.answer(mb::Ok, QStringLiteral("No Computer Number entered"));
  dlg->cmd_Write_Click();
  dlg->txt_WriteNum(1)->setText(kPcNumber);
  EXPECT_TRUE(dlg->cmd_Write->isEnabled());
  prompts.answer(mb::Ok, QStringLiteral("No Instrument Modem Found"));
  dlg->cmd_Write_Click();
  EXPECT_FALSE(dlg->cmd_Write->isEnabled());

  // A port that cannot be opened is reported as such, not as a good write.
  st.InstrumentModemPort = 7;
  prompts.answer(mb::Ok, QStringLiteral("The modem port 7 (/nonexistent/cell7) could not be opened"));
  dlg->cmd_Write_Click();
  EXPECT_TRUE(WriteCommands(*inst_).empty());

  // A refused option marks the run failed; the rest is still sent. A number
  // pasted with a quote and a line end writes its digits and no other command.
  st.InstrumentModemPort = 5;
  dlg->lbl_InstNum->setText(kInstNumber);
  dlg->txt_WriteNum(1)->setText(QStringLiteral("555\"\r\nAT+CMGD=1,4"));
  sim::CellModemSetup refusing = WithImsi(kInstImsi);
  refusing.errorOn = "AT+IFC";
  inst_->setSetup(refusing);
  prompts.answer(mb::Ok, QStringLiteral("An error occured writing to the \"5550002222\" Modem."));
  dlg->cmd_Write_Click();
  const auto sent = WriteCommands(*inst_);
  ASSERT_EQ(sent.size(), 6u);  // no reporting number: entry 1 only
  EXPECT_EQ(sent[1], "AT+CPBW=1,\"55514\",129,\"VX1\"");
  EXPECT_EQ(sent[5], "AT&W");
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "AT+CMGD=1,4"), 0);
}

TEST_F(CellConfigDialogTest, ThePcsOwnSimCardLeavesTheComputerNumberOnRecordAndClicksWaitForTheSearch) {
  test::ScriptedPrompts prompts;
  Open();
  RadioState().ComputerSimImsi = kPcImsi;  // no row: IdentifySimCard gives 0
  RadioState().ComputerPhoneNumber = kPcNumber;
  auto* dlg = new frm_CellConfig(*window_);
  Forms::Load(dlg);
  // A click that comes while the search waits on the port only beeps.
  const int beeps = BeepCount();
  QTimer::singleShot(0, dlg, [dlg] { dlg->cmd_Close_Click(); });
  dlg->cmd_Scan_Click();
  EXPECT_EQ(BeepCount() - beeps, 1);
  EXPECT_TRUE(Forms::IsLoaded(dlg));
  EXPECT_EQ(dlg->lbl_InstNum->text(), kInstNumber);
  EXPECT_EQ(RadioState().InstrumentModemPort, 5);
  EXPECT_EQ(RadioState().ComputerPhoneNumber, kPcNumber);
  dlg->cmd_Close_Click();
  EXPECT_EQ(RadioState().ComputerPhoneNumber, kPcNumber);
}

TEST_F(CellConfigDialogTest, ConfigureModemReportsAPortThatCannotBeReopened) {
  EXPECT_EQ(ShowCellConfig(), nullptr);  // radio logging off: no modem port to drive
  test::ScriptedPrompts prompts;
  Open(false);
  // The modem goes away while the number is asked for.
  prompts.input(QStringLiteral("5551234567"), QStringLiteral("phone number of the modem"))
      .whileShown([] { MapPorts({}, {}); });
  prompts.answer(mb::Ok, QStringLiteral("The modem port 2 (/nonexistent/cell2) could not be opened"));
  window_->cmd_ConfigModem_Click();
  EXPECT_TRUE(pc_->phoneBook().empty());
}

TEST_F(CellConfigDialogTest, ClosingDuringTheSearchOrTheWriteStopsItAndOtherCommandsBeep) {
  enum class Handler { Scan, Write };
  const struct {
    Handler handler;
    bool closeTheRadioWindow;  // else the dialog itself
  } cases[] = {{Handler::Scan, false}, {Handler::Scan, true}, {Handler::Write, false}, {Handler::Write, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.handler == Handler::Scan ? "Scan" : "Write") +
                 (c.closeTheRadioWindow ? ", the radio-logging window unloaded" : ", the dialog closed"));
    RadioState() = RadioLoggingState{};
    test::ScriptedPrompts prompts;  // no box
    Open();
    auto* dlg = new frm_CellConfig(*window_);
    Forms::Load(dlg);
    const QPointer<frm_CellConfig> dialog(dlg);
    const QPointer<frm_CellLogging> radio(window_);
    // The handler waits on a modem's reply once that modem took a command.
    sim::SimCellModem& modem = c.handler == Handler::Scan ? *pc_ : *inst_;
    const std::size_t before = modem.commands().size();
    const std::size_t instBefore = inst_->commands().size();
    if (c.handler == Handler::Write) {
      sim::CellModemSetup late = WithImsi(kInstImsi);
      late.silent = true;  // each command waits its whole time for a reply
      inst_->setSetup(late);
      RadioState().InstrumentModemPort = 5;
      dlg->txt_WriteNum(1)->setText(kPcNumber);
    }
    const int beeps = BeepCount();
    test::DuringWait close([&] { return modem.commands().size() > before; },
                           [&] {
                             dlg->cmd_Scan_Click();
                             dlg->cmd_Write_Click();
                             dlg->Command1_Click();
                             dlg->cmd_Close_Click();
                             EXPECT_EQ(BeepCount(), beeps + 4);
                             Forms::Unload(c.closeTheRadioWindow ? static_cast<QWidget*>(window_) : dlg);
                           });
    if (c.handler == Handler::Scan)
      dlg->cmd_Scan_Click();
    else
      dlg->cmd_Write_Click();
    ASSERT_TRUE(close.done());
    // It stopped: the search identifies no SIM card (the modem search itself
    // may finish setting up the modem it found), the write sends nothing more.
    if (c.handler == Handler::Scan) {
      const auto taken = pc_->commands();
      EXPECT_EQ(std::count(taken.begin() + std::ptrdiff_t(before), taken.end(), "AT+CIMI"), 0);
      EXPECT_EQ(inst_->commands().size(), instBefore);
    } else {
      EXPECT_EQ(inst_->commands().size(), before + 1);
    }
    EXPECT_EQ(RadioState().InstrumentModemPort, c.handler == Handler::Scan ? 0 : 5);
    EXPECT_TRUE(inst_->phoneBook().empty());
    // Unloaded once the handler was off the stack.
    EXPECT_TRUE(c.closeTheRadioWindow ? bool(radio) : bool(dialog));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(c.closeTheRadioWindow ? bool(radio) : bool(dialog));
    if (dialog) Forms::Unload(dialog);
    if (radio) Forms::Unload(radio);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window_ = nullptr;
  }
}

}  // namespace
}  // namespace zurozi
