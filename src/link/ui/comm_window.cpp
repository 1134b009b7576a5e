// The communication settings window's controls and handlers. The connection
// type, baud and port options, the port box and "Perform Autodial" change
// the link settings at once; the modem strings and the settings text change
// on OK, Connect and Hang up. Cancel restores what the window showed when it
// was activated, except the call state: a call that is up stays up.
#include "link/ui/comm.h"
#include "platform/forms.h"

#include "core/paths.h"
#include "core/settings.h"
#include "core/types.h"
#include "core/ui/frm_main.h"
#include "core/ui/gradient.h"
#include "core/ui/helpviewer.h"
#include "link/commoptions.h"
#include "platform/commerrors.h"
#include "platform/formfit.h"
#include "platform/optiongroup.h"
#include "platform/portmap.h"
#include "platform/prompts.h"
#include "platform/twips.h"
#include "platform/waitguard.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <optional>

namespace zurozi {
namespace {

constexpr int kWidthTw = 9675, kHeightTw = 4215;
constexpr int kOffsetXTw = 700, kOffsetYTw = 500;
constexpr int kHelpContext = 120;

struct ModemBox {
  const char* name;
  const char* caption;
};
constexpr ModemBox kModemBoxes[] = {
    {"txt_attn", "AT Command String"},   {"Txt_dial", "Dial Command String"},
    {"txt_esc", "Escape Code"},          {"txt_guard", "Guard Time (Sec)"},
    {"txt_hang", "Hang up String"},      {"txt_timeout", "Connect Timeout (Sec)"},
};

QRadioButton* Option(const QString& name, const QString& caption, QWidget* parent) {
  auto* b = new QRadioButton(caption, parent);
  b->setObjectName(name);
  return b;
}

QPushButton* Button(const char* name, const char* caption, QWidget* parent) {
  auto* b = new QPushButton(QString::fromLatin1(caption), parent);
  b->setObjectName(QString::fromLatin1(name));
  return b;
}

QWidget* Panel(const char* name, QWidget* parent) {
  auto* w = new QWidget(parent);
  w->setObjectName(QString::fromLatin1(name));
  w->setAutoFillBackground(true);
  return w;
}

QLabel* Heading(const char* name, const char* caption, QWidget* parent) {
  auto* l = new QLabel(QString::fromLatin1(caption), parent);
  l->setObjectName(QString::fromLatin1(name));
  return l;
}

// Colours of a control: background role and text colour.
void Colour(QWidget* w, QPalette::ColorRole background, const QColor& text) {
  QPalette p = w->palette();
  const QPalette app;
  p.setColor(QPalette::Base, app.color(background));
  p.setColor(QPalette::Button, app.color(background));
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::ButtonText, text);
  w->setPalette(p);
}

QColor ButtonText() { return QPalette().color(QPalette::ButtonText); }
QColor GreyText() { return QPalette().color(QPalette::Disabled, QPalette::WindowText); }

// A label for the device of a port number, as wide as the widest device of
// the default table.
QLabel* DeviceLabel(const QString& name, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  const QFontMetrics fm = l->fontMetrics();
  l->setFixedWidth(fm.horizontalAdvance(QStringLiteral("/dev/rfcomm31")) + fm.averageCharWidth());
  return l;
}

// Shows the device of a port number: its path (a longer one shortened in the
// middle, whole in the tooltip), "no device" for a number without one, and
// nothing without a number.
void ShowDevice(QLabel* label, std::optional<int> number) {
  QString text;
  if (number) {
    text = PortMap::DevicePath(*number);
    if (text.isEmpty()) text = QStringLiteral("no device");
  }
  label->setToolTip(text);
  label->setText(label->fontMetrics().elidedText(text, Qt::ElideMiddle, label->maximumWidth()));
}

// Unchecks an option without its group re-checking it.
void Uncheck(QAbstractButton* b) {
  const bool exclusive = b->autoExclusive();
  b->setAutoExclusive(false);
  b->setChecked(false);
  b->setAutoExclusive(exclusive);
}

}  // namespace

void Comm::buildWindow() {
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  KeepOpenOnWindowManagerClose(this);
  auto* grid = new QGridLayout(this);

  auto* typeLabel = Heading("Label3", "Connection Type", this);
  typeLabel->installEventFilter(this);
  ui_.typePanel = Panel("Picture3", this);
  auto* typeBox = new QVBoxLayout(ui_.typePanel);
  ui_.halveneUsb = Option(QStringLiteral("chk_HalveneUSB"), QString(), ui_.typePanel);
  ui_.halveneUsb->installEventFilter(this);
  ui_.noAdapter = Option(QStringLiteral("chk_NoAdapter"), QStringLiteral("Standard PC serial port"), ui_.typePanel);
  auto* usbRow = new QHBoxLayout;
  ui_.usbAdapter = Option(QStringLiteral("chk_usbAdapter"), QStringLiteral("USB Adapter:"), ui_.typePanel);
  ui_.usbComm = new QLineEdit(QStringLiteral("1"), ui_.typePanel);
  ui_.usbComm->setObjectName(QStringLiteral("txt_USBComm"));
  ui_.usbComm->setAlignment(Qt::AlignCenter);
  ui_.usbComm->setMaxLength(2);
  ui_.usbComm->setFixedWidth(TwipsToPixels(400));
  usbRow->addWidget(ui_.usbAdapter);
  usbRow->addWidget(ui_.usbComm);
  usbRow->addWidget(Heading("lbl_VComm", " com port #", ui_.typePanel));
  ui_.usbCommDevice = DeviceLabel(QStringLiteral("lbl_USBCommDevice"), ui_.typePanel);
  usbRow->addWidget(ui_.usbCommDevice);
  usbRow->addStretch();
  ui_.rs485 = Option(QStringLiteral("chk_485Adaptor"), QStringLiteral("RS232/485 Adapter (485OI9TB)"), ui_.typePanel);
  typeBox->addWidget(ui_.halveneUsb);
  typeBox->addWidget(ui_.noAdapter);
  typeBox->addLayout(usbRow);
  typeBox->addWidget(ui_.rs485);
  ui_.btAdapter = Option(QStringLiteral("chk_BTadapter"), QStringLiteral("Bluetooth Adapter:"), this);
  ui_.btAdapter->setVisible(false);

  ui_.baudPanel = Panel("Picture1", this);
  auto* baudBox = new QVBoxLayout(ui_.baudPanel);
  static constexpr const char* kBaudCaptions[] = {"", "2400", "4800", "9600", "19200", "28800", "38400"};
  for (int i = 6; i >= 1; --i) {
    ui_.baud[std::size_t(i)] =
        Option(QStringLiteral("Opt_baud_%1").arg(i), QString::fromLatin1(kBaudCaptions[i]), ui_.baudPanel);
    baudBox->addWidget(ui_.baud[std::size_t(i)]);
  }
  ui_.portPanel = Panel("Picture2", this);
  auto* portBox = new QVBoxLayout(ui_.portPanel);
  for (int i = 1; i <= 4; ++i) {
    ui_.port[std::size_t(i)] = Option(QStringLiteral("opt_comm_%1").arg(i), QStringLiteral("Com %1").arg(i), ui_.portPanel);
    ui_.portDevice[std::size_t(i)] = DeviceLabel(QStringLiteral("lbl_commDevice_%1").arg(i), ui_.portPanel);
    auto* row = new QHBoxLayout;
    row->addWidget(ui_.port[std::size_t(i)]);
    row->addWidget(ui_.portDevice[std::size_t(i)]);
    portBox->addLayout(row);
  }
  portBox->addWidget(Button("cmd_detect", "Detect", ui_.portPanel));

  ui_.modemPanel = Panel("pct_Modem", this);
  auto* modemGrid = new QGridLayout(ui_.modemPanel);
  QLineEdit** boxes[] = {&ui_.attn, &ui_.dial, &ui_.esc, &ui_.guard, &ui_.hang, &ui_.timeout};
  for (int i = 0; i < 6; ++i) {
    auto* box = new QLineEdit(ui_.modemPanel);
    box->setObjectName(QString::fromLatin1(kModemBoxes[i].name));
    *boxes[i] = box;
    modemGrid->addWidget(new QLabel(QString::fromLatin1(kModemBoxes[i].caption), ui_.modemPanel), i / 2 * 2, i % 2);
    modemGrid->addWidget(box, i / 2 * 2 + 1, i % 2);
  }
  ui_.timeout->setMaxLength(7);
  ui_.timeout->installEventFilter(this);
  modemGrid->addWidget(Button("ssc_default", "Defaults", ui_.modemPanel), 0, 2);
  modemGrid->addWidget(Button("scd_connect", "Connect", ui_.modemPanel), 1, 2);
  modemGrid->addWidget(Button("scd_hangup", "Hang up", ui_.modemPanel), 2, 2);
  modemGrid->addWidget(Button("cmd_PhoneList", "Edit Phone Numbers", ui_.modemPanel), 3, 2);
  ui_.autoDial = new QCheckBox(QStringLiteral("Perform Autodial"), ui_.modemPanel);
  ui_.autoDial->setObjectName(QStringLiteral("chk_AutoDial"));
  modemGrid->addWidget(ui_.autoDial, 4, 2);

  grid->addWidget(typeLabel, 0, 0);
  grid->addWidget(ui_.typePanel, 1, 0);
  grid->addWidget(ui_.btAdapter, 2, 0);
  grid->addWidget(Heading("Label4", "Baud", this), 0, 1);
  grid->addWidget(ui_.baudPanel, 1, 1, 2, 1);
  grid->addWidget(Heading("Label6", "Port", this), 0, 2);
  grid->addWidget(ui_.portPanel, 1, 2, 2, 1);
  grid->addWidget(Heading("lbl_modem", "Modem Settings", this), 3, 0);
  grid->addWidget(ui_.modemPanel, 4, 0, 1, 3);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button("command1", "&OK", this));
  buttons->addWidget(Button("Command2", "&Cancel", this));
  buttons->addWidget(Button("cmd_help", "help", this));
  grid->addLayout(buttons, 5, 0, 1, 3);

  // A fixed size: the design size at this font, or what the groups need.
  FitWindow(this, FormScale(this).size(kWidthTw, kHeightTw), true);
  PaintFormGradient(*this, palette().color(QPalette::Window), 0);
  move(TwipsToPixels(kOffsetXTw), TwipsToPixels(kOffsetYTw));
  CommEvent = 0;
}

void Comm::connectControls() {
  connect(ui_.noAdapter, &QRadioButton::clicked, this, &Comm::chk_NoAdapter_Click);
  connect(ui_.rs485, &QRadioButton::clicked, this, &Comm::chk_485Adaptor_Click);
  connect(ui_.usbAdapter, &QRadioButton::clicked, this, &Comm::chk_usbAdapter_Click);
  connect(ui_.btAdapter, &QRadioButton::clicked, this, &Comm::chk_BTadapter_Click);
  connect(ui_.autoDial, &QCheckBox::clicked, this, &Comm::chk_AutoDial_Click);
  connect(ui_.usbComm, &QLineEdit::textChanged, this, &Comm::showPortDevices);
  // While the box is in use its number is taken as it is shown, however it
  // got there (typed, pasted, cut), not only on a key's release.
  connect(ui_.usbComm, &QLineEdit::textChanged, this, [this] {
    if (cfg().USBAdaptorInUse || cfg().BTAdaptorInUse) txt_USBComm_KeyUp();
  });
  for (int i = 1; i <= 6; ++i)
    connect(ui_.baud[std::size_t(i)], &QRadioButton::clicked, this, [this, i] { Opt_baud_Click(i); });
  for (int i = 1; i <= 4; ++i)
    connect(ui_.port[std::size_t(i)], &QRadioButton::clicked, this, [this, i] { opt_comm_Click(i); });
  // Each option group is one Tab stop; its arrows choose, top to bottom. The
  // own USB instruments are chosen only by a mouse button's release.
  KeepAsOptionGroup({ui_.halveneUsb, ui_.noAdapter, ui_.usbAdapter, ui_.rs485}, {ui_.halveneUsb});
  KeepAsOptionGroup({ui_.baud[6], ui_.baud[5], ui_.baud[4], ui_.baud[3], ui_.baud[2], ui_.baud[1]});
  KeepAsOptionGroup({ui_.port[1], ui_.port[2], ui_.port[3], ui_.port[4]});
  const std::pair<const char*, void (Comm::*)()> buttons[] = {
      {"cmd_detect", &Comm::cmd_detect_Click},   {"cmd_PhoneList", &Comm::cmd_PhoneList_Click},
      {"scd_connect", &Comm::scd_connect_Click}, {"scd_hangup", &Comm::scd_hangup_Click},
      {"ssc_default", &Comm::ssc_default_Click}, {"command1", &Comm::Command1_Click},
      {"Command2", &Comm::Command2_Click},       {"cmd_help", &Comm::cmd_help_Click},
  };
  for (const auto& [name, handler] : buttons) connect(button(name), &QPushButton::clicked, this, handler);
  // Alt+H anywhere in the window opens the help as the key goes down, like
  // every other shortcut, whichever key is let go first.
  auto* help = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_H), this);
  help->setObjectName(QStringLiteral("helpShortcut"));
  connect(help, &QShortcut::activated, this, &Comm::cmd_help_Click);
}

QRadioButton* Comm::Opt_baud(int index) const {
  return index >= 1 && index <= 6 ? ui_.baud[std::size_t(index)] : nullptr;
}
QRadioButton* Comm::opt_comm(int index) const {
  return index >= 1 && index <= 4 ? ui_.port[std::size_t(index)] : nullptr;
}
QPushButton* Comm::button(const char* name) const { return findChild<QPushButton*>(QString::fromLatin1(name)); }

// Enables a panel and its controls (button-face colours) or disables them
// (greyed); clearChecks unselects its options and check boxes.
void Comm::clearPanel(QWidget* panel, bool enabled, bool clearChecks) {
  panel->setEnabled(enabled);
  for (QWidget* w : panel->findChildren<QWidget*>()) {
    w->setEnabled(enabled);
    const bool box = qobject_cast<QLineEdit*>(w) != nullptr;
    Colour(w, box && enabled ? QPalette::Base : QPalette::Button, enabled ? ButtonText() : GreyText());
    if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isCheckable() && clearChecks) Uncheck(b);
  }
}

void Comm::ResetAllControls() {
  clearPanel(ui_.baudPanel, true, true);
  clearPanel(ui_.portPanel, true, true);
  clearPanel(ui_.modemPanel, true, true);
  Colour(ui_.autoDial, QPalette::Button, ButtonText());
  LinkSettings& link = cfg();
  link.AutoDialOn = false;
  link.HalveneUSBOn = link.USBAdaptorInUse = link.BTAdaptorInUse = link.RS485AdaptorInUse = false;
  Colour(ui_.usbComm, QPalette::Button, GreyText());
}

// The enabling and greying of a connection type; no setting changes.
void Comm::applyTypeLook(TypeLook look) {
  const bool usbBox = look == TypeLook::UsbAdapter || look == TypeLook::Bluetooth;
  switch (look) {
    case TypeLook::Standard:
      for (QWidget* p : {ui_.baudPanel, ui_.portPanel, ui_.modemPanel}) clearPanel(p, true, false);
      break;
    case TypeLook::Rs485:
      clearPanel(ui_.baudPanel, true, false);
      clearPanel(ui_.portPanel, true, false);
      clearPanel(ui_.modemPanel, false, false);
      break;
    case TypeLook::UsbAdapter:
    case TypeLook::Bluetooth:
      clearPanel(ui_.portPanel, false, true);
      clearPanel(ui_.baudPanel, true, false);
      clearPanel(ui_.modemPanel, true, false);
      if (QRadioButton* b = Opt_baud(cfg().baud)) b->setChecked(true);
      break;
    case TypeLook::OwnUsb:
      for (QWidget* p : {ui_.baudPanel, ui_.portPanel, ui_.modemPanel}) clearPanel(p, false, true);
      break;
  }
  ui_.usbComm->setEnabled(usbBox);
  ui_.usbCommDevice->setEnabled(usbBox);
  Colour(ui_.usbComm, usbBox ? QPalette::Base : QPalette::Button,
         usbBox ? QPalette().color(QPalette::Text) : GreyText());
}

void Comm::chk_NoAdapter_Click() {
  ResetAllControls();
  LinkSettings& link = cfg();
  const int port = link.Port >= 1 && link.Port <= 4 ? link.Port : 1;
  opt_comm(port)->setChecked(true);
  opt_comm_Click(port);
  if (QRadioButton* b = Opt_baud(link.baud)) {
    b->setChecked(true);
    Opt_baud_Click(link.baud);
  }
}

void Comm::chk_485Adaptor_Click() {
  if (!cfg().RS485AdaptorInUse) ResetAllControls();
  cfg().RS485AdaptorInUse = true;
  applyTypeLook(TypeLook::Rs485);
}

void Comm::chk_usbAdapter_Click() {
  if (!cfg().USBAdaptorInUse) ResetAllControls();
  cfg().USBAdaptorInUse = true;
  applyTypeLook(TypeLook::UsbAdapter);
  takePortBox();
}

void Comm::chk_BTadapter_Click() {
  if (!cfg().BTAdaptorInUse) ResetAllControls();
  cfg().BTAdaptorInUse = true;
  applyTypeLook(TypeLook::Bluetooth);
  takePortBox();
}

// The port box, now in use, keeps the number it shows (typed earlier, and
// perhaps cancelled since) as the port; a box without a number shows the port.
void Comm::takePortBox() {
  if (PortBoxNumber(ui_.usbComm->text())) txt_USBComm_KeyUp();
  else ui_.usbComm->setText(QString::number(cfg().Port));
}

void Comm::chk_HalveneUSB_MouseUp() {
  // The option rescans on the instrument port: while an exchange on it runs
  // or an operation holds it, a beep and the settings stay as they were.
  const PortClaim claim(&comctrl_);
  if (!claim.GrantedOrBeep()) return;
  if (!cfg().HalveneUSBOn) ResetAllControls();
  ui_.halveneUsb->setChecked(true);
  applyTypeLook(TypeLook::OwnUsb);
  const WaitGuard alive(this);
  // The scan keeps the instrument chosen while the own USB instruments were
  // already the connection; otherwise it takes the last used one.
  const std::int16_t found = ScanForUSBs(cfg().LastUSBSerial);
  if (alive.Gone()) return;
  cfg().HalveneUSBOn = true;
  // The toolbar's entries stand for the instruments just found.
  refreshMainUsbList();
  if (found == 0)
    prompts().MsgBox(NoOwnUsbDevicesMessage(), mb::OkOnly | mb::Critical, QString::fromLatin1(NoOwnUsbDevicesTitle));
  else
    TellChosenUSBDevice(false);
}

void Comm::chk_AutoDial_Click() { cfg().AutoDialOn = ui_.autoDial->isChecked(); }

void Comm::Opt_baud_Click(int index) {
  cfg().baud = std::int16_t(index);
  ui_.attn->setText(AdjustAttnForBaud(ui_.attn->text(), std::int16_t(index)));
}

void Comm::opt_comm_Click(int index) { cfg().Port = std::int16_t(index); }

void Comm::txt_USBComm_KeyUp() {
  if (auto n = PortBoxNumber(ui_.usbComm->text())) cfg().Port = *n;
}

void Comm::txt_timeout_LostFocus() { ui_.timeout->setText(TimeoutBoxText(ui_.timeout->text())); }

void Comm::ssc_default_Click() {
  ui_.attn->setText(QStringLiteral("AT &F"));
  ui_.dial->setText(QStringLiteral("ATDT"));
  ui_.esc->setText(QStringLiteral("+++"));
  ui_.hang->setText(QStringLiteral("ATH"));
  ui_.guard->setText(QStringLiteral("1 Sec"));
  ui_.timeout->setText(QStringLiteral("60 Sec"));
  ui_.autoDial->setChecked(false);
  cfg().AutoDialOn = false;
}

void Comm::copyModemBoxes() {
  LinkSettings& link = cfg();
  link.Attn = ui_.attn->text();
  link.Dial = ui_.dial->text();
  link.Guard = ui_.guard->text();
  link.Escape = ui_.esc->text();
  link.Hangup = ui_.hang->text();
  link.Timeouts = ui_.timeout->text();
}

void Comm::cmd_PhoneList_Click() {
  QString text;
  std::int16_t index = 0;
  ListEditor(text, index, cfg().Numdials, std::span<QString>(CurrentSettings().PhoneList),
             QStringLiteral("Click on a field to edit a phone number"), QStringLiteral("Phone Number"), true);
}

void Comm::scd_connect_Click() {
  const PortClaim claim(&comctrl_);
  if (!claim.GrantedOrBeep()) return;
  const WaitGuard alive(this);
  LinkSettings& link = cfg();
  if (link.baud >= 1 && link.baud <= 4) link.Settings = BaudSettingsText(link.baud);
  copyModemBoxes();
  Connect(-1);
  if (!alive.Gone()) takeKeysBack();
}

void Comm::scd_hangup_Click() {
  const PortClaim claim(&comctrl_);
  if (!claim.GrantedOrBeep()) return;
  const WaitGuard alive(this);
  LinkSettings& link = cfg();
  if (link.baud >= 1 && link.baud <= 4) link.Settings = BaudSettingsText(link.baud);
  copyModemBoxes();
  Hanger(0);
  if (alive.Gone()) return;
  takeKeysBack();
  if (comctrl_.PortOpen() && !link.Connected) {
    if (int e = comctrl_.setPortOpen(false))
      prompts().MsgBox(QStringLiteral("Error: ") + QString::number(e) + QStringLiteral(" (") + commErrorText(e) +
                           QStringLiteral(") Occurred while trying to hang up local modem"),
                       mb::OkOnly | mb::Critical, QStringLiteral("Hang Up Error"));
  }
}

void Comm::takeKeysBack() {
  if (isVisible() && !isMinimized()) activateWindow();
}

void Comm::cmd_help_Click() { ShowHelpContext(kHelpContext); }

void Comm::refreshMainUsbList() {
  if (frm_main* main = MainForm(); main && main->RefreshUSBList) main->RefreshUSBList();
}

void Comm::Command1_Click() {
  // OK may close the port (a Bluetooth link): not while an exchange on it runs.
  const PortClaim claim(&comctrl_);
  if (!claim.GrantedOrBeep()) return;
  LinkSettings& link = cfg();
  if (!link.USBAdaptorInUse && !link.BTAdaptorInUse && !link.HalveneUSBOn && (link.Port <= 0 || link.Port > 4)) {
    prompts().MsgBox(
        QStringLiteral("A proper port number has not been selected. Please select a com port before continuing"),
        mb::OkOnly | mb::Critical, QStringLiteral("No Com Selected"));
    return;
  }
  if (const QString s = BaudSettingsText(link.baud); !s.isEmpty()) link.Settings = s;
  copyModemBoxes();
  if (link.HalveneUSBOn) refreshMainUsbList();
  SaveSettings(SettingsFilePath);
  if (link.BTAdaptorInUse && (link.Settings != snapshot_.link.Settings || link.Port != snapshot_.link.Port)) {
    const int answer = prompts().MsgBox(
        QStringLiteral("Changing the baud rate or port will disconnect the Bluetooth. Do you wish to continue?"),
        mb::YesNo | mb::Question | mb::DefaultButton2, QStringLiteral("Disconnet Bluetooth?"));
    if (answer != mb::Yes) {
      Command2_Click();
      return;
    }
    // A modem call on the port stays up: only Hang Up ends it.
    if (comctrl_.PortOpen() && !CallUp()) comctrl_.setPortOpen(false);
  }
  // The user has said what is on the port now: a call lost there no longer
  // stands in the way, and whatever is on the line is read at once.
  lastCallLost_ = false;
  hide();
}

void Comm::Command2_Click() {
  // The call state is the line's, not a setting: a call dialled from this
  // window stays up, and one hung up stays down.
  const bool connected = cfg().Connected;
  cfg() = snapshot_.link;
  cfg().Connected = connected;
  CurrentSettings().PhoneList = snapshot_.phoneList;
  hide();
}

void Comm::showStoredSettings() {
  const LinkSettings& link = cfg();
  ui_.halveneUsb->setText(QString::fromLatin1(BrandWord) + QStringLiteral("USB enabled Instruments"));
  TypeLook look = TypeLook::Standard;
  QRadioButton* type = ui_.noAdapter;
  if (link.HalveneUSBOn) look = TypeLook::OwnUsb, type = ui_.halveneUsb;
  else if (link.RS485AdaptorInUse) look = TypeLook::Rs485, type = ui_.rs485;
  else if (link.USBAdaptorInUse) look = TypeLook::UsbAdapter, type = ui_.usbAdapter;
  else if (link.BTAdaptorInUse) look = TypeLook::Bluetooth, type = ui_.btAdapter;
  for (QRadioButton* b : {ui_.halveneUsb, ui_.noAdapter, ui_.usbAdapter, ui_.rs485, ui_.btAdapter}) Uncheck(b);
  type->setChecked(true);
  applyTypeLook(look);
  if (look == TypeLook::UsbAdapter || look == TypeLook::Bluetooth) ui_.usbComm->setText(QString::number(link.Port));
  for (int i = 1; i <= 6; ++i) Uncheck(ui_.baud[std::size_t(i)]);
  if (QRadioButton* b = Opt_baud(link.baud)) b->setChecked(true);
  for (int i = 1; i <= 4; ++i) Uncheck(ui_.port[std::size_t(i)]);
  if (look == TypeLook::Standard || look == TypeLook::Rs485)
    if (QRadioButton* b = opt_comm(link.Port)) b->setChecked(true);
  ui_.autoDial->setChecked(link.AutoDialOn);
  ui_.attn->setText(link.Attn);
  ui_.dial->setText(link.Dial);
  ui_.guard->setText(link.Guard);
  ui_.esc->setText(link.Escape);
  ui_.hang->setText(link.Hangup);
  ui_.timeout->setText(link.Timeouts);
  showPortDevices();
}

// Beside each port number the window offers, typed or chosen, the device it
// opens; the override variable is read again each time.
void Comm::showPortDevices() {
  for (int i = 1; i <= 4; ++i) ShowDevice(ui_.portDevice[std::size_t(i)], i);
  const auto typed = PortBoxNumber(ui_.usbComm->text());
  ShowDevice(ui_.usbCommDevice, typed ? std::optional<int>(*typed) : std::nullopt);
}

void Comm::Form_Activate() {
  showStoredSettings();
  placeFrame();
  snapshot_.link = cfg();
  snapshot_.phoneList = CurrentSettings().PhoneList;
}

// The window's frame stands 700 twips right of and 500 twips below the main
// window's frame corner, inside the desktop. A window manager frames the
// window only after it is mapped, and may put it elsewhere meanwhile (its
// own placement, or the frame added below the place asked): once framed,
// the frame is moved back to its place, a few times at most.
void Comm::placeFrame() {
  const frm_main* main = MainForm();
  const QPoint corner = main ? main->frameGeometry().topLeft() : QPoint();
  QPoint place = corner + QPoint(TwipsToPixels(kOffsetXTw, this), TwipsToPixels(kOffsetYTw, this));
  const QRect area = AvailableDesktop(main ? static_cast<const QWidget*>(main) : this);
  const QWindow* h = windowHandle();
  const QMargins frame = h && !h->frameMargins().isNull() ? h->frameMargins() : QMargins(8, 32, 8, 8);
  const QSize frameSize = size().grownBy(frame);
  place.setX(std::max(std::min(place.x(), area.right() + 1 - frameSize.width()), area.left()));
  place.setY(std::max(std::min(place.y(), area.bottom() + 1 - frameSize.height()), area.top()));
  framePlace_ = place;
  placeLooks_ = kPlaceLooks;
  moveFrameTo(place);
}

void Comm::moveFrameTo(QPoint place) {
  if (QWindow* h = windowHandle()) h->setFramePosition(place);
  else move(place);
}

void Comm::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  const QWindow* h = windowHandle();
  if (placeLooks_ <= 0 || !h || !isVisible() || h->frameMargins().isNull()) return;
  if (h->framePosition() == framePlace_) {
    placeLooks_ = 0;
    return;
  }
  --placeLooks_;
  moveFrameTo(framePlace_);
}

void Comm::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  Form_Activate();
}

void Comm::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  refreshMainUsbList();
}

void Comm::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible()) refreshMainUsbList();
}

// Escape leaves the window as Cancel does.
void Comm::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    Command2_Click();
    return;
  }
  QWidget::keyPressEvent(e);
}

bool Comm::eventFilter(QObject* watched, QEvent* e) {
  if (watched == ui_.halveneUsb && e->type() == QEvent::MouseButtonRelease) {
    auto* me = static_cast<QMouseEvent*>(e);
    if (ui_.halveneUsb->rect().contains(me->position().toPoint())) {
      chk_HalveneUSB_MouseUp();
      return true;
    }
  } else if (watched == ui_.timeout && e->type() == QEvent::FocusOut) {
    txt_timeout_LostFocus();
  } else if (watched->objectName() == QLatin1String("Label3") && e->type() == QEvent::MouseButtonRelease) {
    cmd_help_Click();
  }
  return QWidget::eventFilter(watched, e);
}

}  // namespace zurozi
