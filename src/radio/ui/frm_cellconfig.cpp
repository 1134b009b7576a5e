/*
 * A dialog of the radio-logging window for pairing the computer's and the instrument's cellular
 * modems. Detect Modems finds up to two modems and their SIM numbers, and Switch swaps the two
 * roles. Write programs the instrument modem's SIM phone book and settings through a
 * ModemConfigWrite run, which notes whether any reply lacked OK. Each of the four buttons first
 * claims the modem port through ClaimPort; Detect, Switch and Write also pause the owner's polling
 * timer with PollingPause, and Detect and Write hold a WaitGuard so they stop after any wait once
 * the dialog or its owner is gone. Numbers live both in the fields and in RadioState: Detect and
 * Switch write RadioState as they go, and Close writes the non-empty fields back.
 */
#include "radio/ui/frm_cellconfig.h"

#include "core/ui/frm_main.h"
#include "core/waits.h"
#include "link/linktexts.h"
#include "platform/beep.h"
#include "platform/commcontrol.h"
#include "platform/commerrors.h"
#include "platform/formfit.h"
#include "platform/forms.h"
#include "platform/prompts.h"
#include "platform/twips.h"
#include "radio/atreply.h"
#include "radio/cellsites.h"
#include "radio/radioglobals.h"
#include "radio/ui/cellmodem.h"
#include "radio/ui/frm_celllogging.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include <utility>

namespace zurozi {

namespace {

// The dialog's size in twips, used by FitWindow and by Place.
constexpr int kWidth = 4755, kHeight = 2640;  // twips
const QColor kBackColour(0xA4, 0xA4, 0xA4);
const QString kQuote = QStringLiteral("\"");

QString NoModemText() {
  return QStringLiteral("No cellular modems has been found. Please connect the modem you wish the instrument to use to "
                        "the Computer now");
}

// The radio-logging window polls the modem on its timer; while the dialog
// uses the port (message boxes included) that polling waits.
class PollingPause {
 public:
  // Stops only a running timer and restarts only what it stopped. The QPointer means a timer
  // destroyed in the meantime is left alone.
  explicit PollingPause(frm_CellLogging* owner) : timer_(owner ? owner->tmr_checkTexts() : nullptr) {
    if (timer_ && timer_->isActive()) {
      timer_->stop();
      restart_ = true;
    }
  }
  ~PollingPause() {
    if (timer_ && restart_) timer_->start();
  }
  PollingPause(const PollingPause&) = delete;
  PollingPause& operator=(const PollingPause&) = delete;

 private:
  QPointer<QTimer> timer_;
  bool restart_ = false;
};

// Rows outside the table, negative ones included, give a shared empty row, so callers can read
// Phone and Imsi for any row number.
const SimRow& SimRowAt(std::int16_t row) {
  const RadioLoggingState& st = RadioState();
  static const SimRow none;
  return row >= 0 && std::size_t(row) < st.SimTable.size() ? st.SimTable[std::size_t(row)] : none;
}

}  // namespace

// ---- The configuration run -------------------------------------------------

ModemConfigWrite::ModemConfigWrite(CellModem& modem) : modem_(modem), live_(&modem.Port()) {}

// Closes whatever the modem port had open and reopens it on `port`. On failure, the message names
// the port, its device path, the error number and text, plus any advice PortOpenAdvice gives, and
// the call returns false.
bool ModemConfigWrite::Open(int port) {
  if (Gone()) return false;
  CommControl& comm = modem_.Port();
  if (comm.PortOpen()) comm.setPortOpen(false);
  int error = comm.setCommPort(port);
  if (error == 0) error = comm.setPortOpen(true);
  if (error == 0) return true;
  QString text = QStringLiteral("The modem port %1 (%2) could not be opened. Error %3: %4")
                     .arg(port)
                     .arg(comm.DevicePath())
                     .arg(error)
                     .arg(commErrorText(error));
  if (const QString advice = PortOpenAdvice(error, false); !advice.isEmpty()) text += QStringLiteral(". ") + advice;
  prompts().MsgBox(text, mb::Critical | mb::OkOnly, QStringLiteral("Error Writing to Modem"));
  return false;
}

void ModemConfigWrite::SelectSimPhoneBook() {
  if (!Gone()) modem_.Send(QStringLiteral("AT+CPBS=\"SM\""), 6, 400);
}

// A reply is judged only when more than 5 characters arrived: it fails the run when it lacks "OK".
// A short or missing reply fails nothing.
void ModemConfigWrite::Command(const QString& command, int ms) {
  if (Gone()) return;
  modem_.Send(command, 6, ms);
  if (Gone()) return;
  if (modem_.Port().InBufferCount() > 5 && !AtReplyHas(modem_.ReadAll(), QStringLiteral("OK"))) failed_ = true;
}

void ModemConfigWrite::PhoneBookEntry(int index, const QString& number, const QString& name) {
  // index fills %1, and the two-argument arg fills %2 and %3 in one pass, so text already inserted
  // is not scanned for placeholders again.
  Command(QStringLiteral("AT+CPBW=%1,\"%2\",129,\"%3\"").arg(index).arg(DigitsOnly(number), name), 1200);
}

void ModemConfigWrite::Options(const QString& bandCommand) {
  Command(QStringLiteral("AT E0 &D0 &K0 &S0 &Y0"), 400);
  Command(QStringLiteral("AT+IFC=0,0"), 400);
  Command(bandCommand, 400);
  Command(QStringLiteral("AT&W"), 600);
}

// ---- The dialog --------------------------------------------------------------

frm_CellConfig::frm_CellConfig(frm_CellLogging& owner)
    : QDialog(&owner), owner_(&owner), modem_(owner.Modem()) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kBackColour);
  setPalette(pal);
  setAutoFillBackground(true);
  BuildControls();
  Form_Load();
}

// Places the controls in twips through FormScale. The second number box, the reporting number, is
// hidden but is still filled by Form_Load and written by Write when not empty. Both boxes pass
// their keys through eventFilter, and their change signals call txt_WriteNum_Change with index 1
// or 2.
void frm_CellConfig::BuildControls() {
  const FormScale scale(this);
  auto place = [&](QWidget* w, int l, int t, int width, int height) { scale.place(w, l, t, width, height); };
  auto label = [&](const QString& text, int l, int t, int width, int height) {
    auto* lbl = new QLabel(text, this);
    place(lbl, l, t, width, height);
    return lbl;
  };
  Label4 = label(QStringLiteral("Please verify that the proper phone numbers have been indentified for the Computer and "
                                "the Instrument"),
                 120, 60, 4515, 435);
  Label4->setWordWrap(true);
  // Icons are square, using the smaller of 480 twips scaled across and scaled down.
  const int icon = std::min(scale.x(480), scale.y(480));
  pct_Computer = label({}, 120, 660, 480, 480);
  pct_Computer->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(icon, icon));
  pct_Instrument = label({}, 120, 1380, 480, 480);
  pct_Instrument->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(icon, icon));

  numberLabels_[0] = label(QStringLiteral("Computer Phone number"), 720, 600, 1935, 240);
  Label2 = label(QStringLiteral("Instrument Phone number"), 720, 1320, 1935, 240);
  lbl_InstNum = label(QStringLiteral("---"), 720, 1560, 1935, 315);
  lbl_InstNum->setFrameStyle(QFrame::Box | QFrame::Plain);
  numberLabels_[1] = label(QStringLiteral("Reporting Cellphone number"), 720, 1980, 1935, 240);
  numberLabels_[1]->hide();
  for (int i = 0; i < 2; ++i) {
    auto* box = new QLineEdit(this);
    place(box, 720, i == 0 ? 840 : 2220, 1935, 315);
    box->installEventFilter(this);
    connect(box, &QLineEdit::textChanged, this, [this, i] { txt_WriteNum_Change(i + 1); });
    numbers_[std::size_t(i)] = box;
  }
  numbers_[1]->hide();

  auto button = [&](const QString& caption, int t, void (frm_CellConfig::*handler)()) {
    auto* b = new QPushButton(caption, this);
    place(b, 2820, t, 1815, 375);
    GrowToText(b);
    connect(b, &QPushButton::clicked, this, handler);
    return b;
  };
  cmd_Scan = button(QStringLiteral("Detect Modems"), 600, &frm_CellConfig::cmd_Scan_Click);
  Command1 = button(QStringLiteral("Switch "), 1080, &frm_CellConfig::Command1_Click);
  cmd_Write = button(QStringLiteral("Write to Instrument Modem"), 1560, &frm_CellConfig::cmd_Write_Click);
  cmd_Close = button(QStringLiteral("Close"), 2100, &frm_CellConfig::cmd_Close_Click);
  // The buttons share the widest caption's width.
  int buttonWidth = 0;
  for (QPushButton* b : {cmd_Scan, Command1, cmd_Write, cmd_Close}) buttonWidth = std::max(buttonWidth, b->width());
  for (QPushButton* b : {cmd_Scan, Command1, cmd_Write, cmd_Close}) b->resize(buttonWidth, b->height());
  FitWindow(this, scale.size(kWidth, kHeight), true);
}

// Left edge two thirds of the way into the spare width of the main window's
// inner area, top edge a tenth of its height down.
void frm_CellConfig::Place() {
  frm_main* main = MainForm();
  if (!main || !main->mdiArea()) return;
  const QWidget* inner = main->mdiArea()->viewport();
  const QPoint origin = inner->mapToGlobal(QPoint(0, 0));
  // An inner area 9000 twips wide and 6000 high puts the left edge at (9000 − 4755) / 1.5 = 2830
  // and the top at 600, both measured from the area's top-left corner on screen.
  const double left = (PixelsToTwips(inner->width(), this) - kWidth) / 1.5;
  const double top = PixelsToTwips(inner->height(), this) / 10.0;
  move(origin.x() + TwipsToPixels(int(left), this), origin.y() + TwipsToPixels(int(top), this));
}

// The computer field is filled only when the stored computer and instrument numbers differ. With
// that field empty, Write starts disabled.
void frm_CellConfig::Form_Load() {
  Place();
  const RadioLoggingState& st = RadioState();
  if (st.ComputerPhoneNumber != st.InstrumentPhoneNumber) txt_WriteNum(1)->setText(st.ComputerPhoneNumber);
  lbl_InstNum->setText(st.InstrumentPhoneNumber);
  txt_WriteNum(2)->setText(st.ReportingPhoneNumber);
  if (txt_WriteNum(1)->text().isEmpty()) cmd_Write->setEnabled(false);
}

bool frm_CellConfig::ClaimPort(std::optional<PortClaim>& claim) {
  // A click delivered while an exchange waits (the waits yield to the message
  // loop) would break into that exchange on the same port.
  if (!InYield()) claim.emplace(&modem_.Port());
  // A claim that could not be taken, or one not tried during a yield, beeps and refuses. A taken
  // claim stays in the caller's optional for the whole handler.
  if (claim && *claim) return true;
  Beep();
  return false;
}

QString frm_CellConfig::InstrumentNumberShown() const { return lbl_InstNum->text(); }

// Finds the first modem from port 1 and a second one after it, reading each card's number from the
// SIM table. With only one modem, the instrument number is that modem's number and the instrument
// port is the same port. If the computer field already holds the instrument number, the user is
// asked: No clears the instrument label and disables Write, and Yes empties the computer field.
// Otherwise the first modem becomes the computer's. The instrument's label, port and card IMSI are
// stored at the end.
void frm_CellConfig::cmd_Scan_Click() {
  std::optional<PortClaim> claim;
  if (!ClaimPort(claim)) return;
  const PollingPause pause(owner_);
  // The dialog goes with the radio-logging window, which may close during
  // any wait: then nothing of either is touched.
  const WaitGuard alive({this, owner_.data()});
  RadioLoggingState& st = RadioState();
  const std::int16_t p1 = modem_.FindCellModem(1);
  if (alive.Gone()) return;
  if (p1 == 0) {
    prompts().MsgBox(modem_.NoModemMessage(NoModemText()), mb::Critical | mb::OkOnly,
                     QStringLiteral("No Modem Detected"));
    cmd_Write->setEnabled(false);
    return;
  }
  const std::int16_t s1 = modem_.IdentifySimCard(p1);
  if (alive.Gone()) return;
  const QString num1 = SimRowAt(s1).Phone;
  std::int16_t p2 = modem_.FindCellModem(p1 + 1);
  if (alive.Gone()) return;
  std::int16_t s2 = 0;
  QString instrument = num1;
  if (p2 == 0) {
    p2 = p1;  // one modem only
  } else {
    s2 = modem_.IdentifySimCard(p2);
    if (alive.Gone()) return;
    instrument = SimRowAt(s2).Phone;
  }
  if (txt_WriteNum(1)->text() == instrument) {
    const int answer = prompts().MsgBox(QStringLiteral("The modem ") + kQuote + instrument + kQuote +
                                            QStringLiteral(" has been detected. Is this the modem to be used with the "
                                                           "Instrument?"),
                                        mb::YesNo | mb::Question, QStringLiteral("Modem Found"));
    if (alive.Gone()) return;
    if (answer == mb::No) {
      prompts().MsgBox(QStringLiteral("Please connect the modem to be used with the instrument before proceeding."),
                       mb::Information | mb::OkOnly, QStringLiteral("Instrument Modem not Found"));
      lbl_InstNum->setText(QStringLiteral("---"));
      cmd_Write->setEnabled(false);
      return;
    }
    txt_WriteNum(1)->clear();
    cmd_Write->setEnabled(false);
  } else {
    txt_WriteNum(1)->setText(num1);
    // The PC's own SIM card (or a card left without a number) has no number
    // in the table: the PC's number on record is kept, not erased.
    if (!num1.isEmpty()) st.ComputerPhoneNumber = num1;
    st.CellModemPort = p1;
    cmd_Write->setEnabled(true);
  }
  lbl_InstNum->setText(instrument);
  st.InstrumentModemPort = p2;
  st.InstrumentSimImsi = SimRowAt(s2).Imsi;
}

// Swaps the computer and instrument roles in the dialog and in RadioState, ports and card IMSIs
// included: computer 111 and instrument 222 become computer 222 and instrument 111. Write is
// enabled only when the new computer number is not empty.
void frm_CellConfig::Command1_Click() {
  std::optional<PortClaim> claim;
  if (!ClaimPort(claim)) return;
  const PollingPause pause(owner_);
  RadioLoggingState& st = RadioState();
  const QString computer = txt_WriteNum(1)->text();
  const QString instrument = lbl_InstNum->text();
  txt_WriteNum(1)->setText(instrument);
  lbl_InstNum->setText(computer);
  st.ComputerPhoneNumber = instrument;
  st.InstrumentPhoneNumber = computer;
  std::swap(st.CellModemPort, st.InstrumentModemPort);
  std::swap(st.ComputerSimImsi, st.InstrumentSimImsi);
  if (!st.ComputerPhoneNumber.isEmpty()) {
    cmd_Write->setEnabled(true);
    return;
  }
  cmd_Write->setEnabled(false);
  prompts().MsgBox(QStringLiteral("Cannot configure the Instrument modem without the Computer's Cellular phone number"),
                   mb::Critical | mb::OkOnly, QStringLiteral("No Computer Phone Number"));
}

// Needs a computer number and an instrument modem port. It then writes phone-book entry 1, "VX1",
// with the computer number, and entry 2, "VX2", with the reporting number when there is one. Next
// come the options and the band, for example "AT#BND=3" for ModemBand 3. A failed command does not
// stop the ones after it; the outcome is reported once at the end.
void frm_CellConfig::cmd_Write_Click() {
  std::optional<PortClaim> claim;
  if (!ClaimPort(claim)) return;
  const PollingPause pause(owner_);
  const WaitGuard alive({this, owner_.data()});
  const RadioLoggingState& st = RadioState();
  if (txt_WriteNum(1)->text().isEmpty()) {
    prompts().MsgBox(QStringLiteral("Please enter the phone number of the modem to be used by the computer."),
                     mb::Critical | mb::OkOnly, QStringLiteral("No Computer Number entered"));
    cmd_Write->setEnabled(false);
    return;
  }
  if (st.InstrumentModemPort == 0) {
    prompts().MsgBox(QStringLiteral("Please connect the modem to be used by the instrument before proceeding."),
                     mb::Critical | mb::OkOnly, QStringLiteral("No Instrument Modem Found"));
    cmd_Write->setEnabled(false);
    return;
  }
  ModemConfigWrite run(modem_);
  const bool opened = run.Open(st.InstrumentModemPort);
  if (alive.Gone() || !opened) return;
  run.SelectSimPhoneBook();
  // The guard is checked before each entry, since every entry waits on the modem.
  for (int i = 1; i <= 2 && !alive.Gone(); ++i) {
    const QString number = txt_WriteNum(i)->text();
    if (i == 2 && number.isEmpty()) break;
    run.PhoneBookEntry(i, number, QStringLiteral("VX%1").arg(i));
  }
  if (alive.Gone()) return;
  run.Options(QStringLiteral("AT#BND=%1").arg(st.ModemBand));
  if (alive.Gone()) return;
  // The messages name the instrument modem just written, as the dialog shows it.
  const QString named = kQuote + InstrumentNumberShown() + kQuote;
  if (run.Failed()) {
    prompts().MsgBox(QStringLiteral("An error occured writing to the ") + named +
                         QStringLiteral(" Modem. Please make sure the phone numbers are correctly entered"),
                     mb::Critical | mb::OkOnly, QStringLiteral("Error Writing to Modem"));
  } else {
    prompts().MsgBox(QStringLiteral("Modem ") + named + QStringLiteral(" configuration OK."),
                     mb::Information | mb::OkOnly, QStringLiteral("Modem Write Sucessful"));
  }
}

// Only non-empty fields are written back, so emptying a field keeps the stored number. The claim
// makes a click during an exchange beep instead of closing the dialog.
void frm_CellConfig::cmd_Close_Click() {
  std::optional<PortClaim> claim;
  if (!ClaimPort(claim)) return;
  RadioLoggingState& st = RadioState();
  if (!txt_WriteNum(1)->text().isEmpty()) st.ComputerPhoneNumber = txt_WriteNum(1)->text();
  if (!lbl_InstNum->text().isEmpty()) st.InstrumentPhoneNumber = lbl_InstNum->text();
  if (!txt_WriteNum(2)->text().isEmpty()) st.ReportingPhoneNumber = txt_WriteNum(2)->text();
  Forms::Unload(this);
}

// Enables Write once the computer field has two or more characters; it never disables Write.
void frm_CellConfig::txt_WriteNum_Change(int /*index*/) {
  if (txt_WriteNum(1)->text().size() > 1) cmd_Write->setEnabled(true);
}

// Lets backspace (8) and digits through. Any other key beeps and is set to 0, which eventFilter
// turns into dropping the key.
void frm_CellConfig::txt_WriteNum_KeyPress(int /*index*/, int& keyAscii) {
  if (keyAscii != 8 && (keyAscii < '0' || keyAscii > '9')) {
    Beep();
    keyAscii = 0;
  }
}

// Feeds the first character of each key pressed in either number box through
// txt_WriteNum_KeyPress, and returning true drops the key. Key presses on other widgets go on to
// QDialog.
bool frm_CellConfig::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    for (int i = 1; i <= 2; ++i) {
      if (watched != txt_WriteNum(i)) continue;
      const QString text = static_cast<QKeyEvent*>(event)->text();
      if (text.isEmpty()) return false;  // keys without a character (arrows, Delete)
      int keyAscii = text.at(0).unicode();
      txt_WriteNum_KeyPress(i, keyAscii);
      return keyAscii == 0;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Beeps and returns nullptr when there is no radio-logging window; otherwise the dialog is created
// as that window's child and shown.
frm_CellConfig* ShowCellConfig() {
  frm_CellLogging* owner = CellLoggingWindow();
  if (!owner) {
    Beep();
    return nullptr;
  }
  auto* dialog = new frm_CellConfig(*owner);
  Forms::Load(dialog);
  dialog->show();
  return dialog;
}

}  // namespace zurozi
