// The Hayes modem dialogue of the communication settings window: every
// command ends in CR except the escape code; replies are read as text and
// searched without regard to case; every wait yields to the message loop, so
// the status window's button works while the dialogue waits.
#include "link/ui/comm.h"

#include "core/errors.h"
#include "core/settings.h"
#include "core/ui/dlg_multiinputbox.h"
#include "core/waits.h"
#include "link/linktexts.h"
#include "link/ui/frm_modemstatus.h"
#include "platform/commerrors.h"
#include "platform/exchange.h"
#include "platform/prompts.h"
#include "platform/ribbonbutton.h"
#include "core/ui/frm_main.h"
#include "platform/waitguard.h"

#include <QElapsedTimer>
#include <QScopedValueRollback>
#include <QTimer>

#include <limits>
#include <optional>

namespace zurozi {
namespace {

const QString CR = QStringLiteral("\r");
constexpr std::int64_t kAttnWaitMs = 1000;
constexpr std::int64_t kCycleMs = 1000;
constexpr std::int64_t kHangupWaitMs = 5000;
constexpr std::int64_t kQuickHangupWaitMs = 2000;
// A modem raises its carrier-detect line as it says CONNECT; one whose line
// has not followed by then never will.
constexpr std::int64_t kCarrierFollowMs = 3000;
// A modem's reply to one command is a few short lines: the echo of the
// command and a result code or two.
constexpr int kLongestModemReply = 512;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

Comm::ListEditorFn Comm::ListEditor = [](QString& text, std::int16_t& index, std::int16_t& count,
                                         std::span<QString> items, const QString& prompt, const QString& title,
                                         bool editable) {
  ShowMultiInputBox(text, index, count, items, prompt, title, editable);
};

bool Comm::waitYielding(std::int64_t ms) {
  const std::int64_t deadline = monotonicMs() + ms;
  while (monotonicMs() <= deadline) {
    // Sleeps until the modem's bytes, an event or the deadline; only a look
    // at the message loop once the program is ending.
    WaitOnPort(comctrl_, YieldKind::Safe, IsClosing(this) ? 0 : deadline - monotonicMs() + 1);
    if (IsClosing(this)) return false;  // the program ends
    boundModemReply();
  }
  return true;
}

void Comm::boundModemReply() {
  if (comctrl_.BytesHeld() <= kLongestModemReply) return;
  comctrl_.setInBufferCount(0);
  modemReplyOverran_ = true;
}

QString Comm::readReply(int* error) {
  QString text = comctrl_.InputText(error);
  if (modemReplyOverran_ || text.size() > kLongestModemReply) text.clear();
  modemReplyOverran_ = false;
  return text;
}

void Comm::sendLine(const QString& text) {
  comctrl_.setInBufferCount(0);
  modemReplyOverran_ = false;
  comctrl_.Output(text);
}

void Comm::showMessage(const ModemMessage& m) { prompts().MsgBox(m.text, mb::OkOnly | m.icon, m.title); }

void Comm::endModemUse(bool closePort) {
  if (closePort && comctrl_.PortOpen()) comctrl_.setPortOpen(false);
  comctrl_.setInputMode(InputModes::Binary);
}

// Puts the port on the modem's line: port number, settings, text input.
int Comm::openForModem() {
  const LinkSettings& link = cfg();
  comctrl_.setInputMode(InputModes::Text);
  // A port a carrier kept open after an exchange is used only while it is
  // the port the link names: the modem's commands never go down another line.
  if (LeftOpenWithoutCall() && !OpenPortIsNamed())
    if (int e = comctrl_.setPortOpen(false)) return e;
  if (comctrl_.PortOpen()) return 0;
  if (int e = comctrl_.setSettings(link.Settings)) return e;
  if (int e = comctrl_.setCommPort(link.Port)) return e;
  return comctrl_.setPortOpen(true);
}

std::int16_t Comm::connectWayOut(std::int16_t result, bool interactive) {
  ShowModemStatus(QStringLiteral("Error..."), QString(), QStringLiteral("Cancel"), statusmode::Close, this);
  endModemUse(!cfg().Connected);
  if (interactive)
    if (auto m = ConnectMessage(result)) showMessage(*m);
  return result;
}

int Comm::connectErrorBranch(int error, bool interactive) {
  if (error == commerr::DeviceNotOpen || error == commerr::PortNotOpen)
    return connectWayOut(connectresult::Cancelled, interactive);
  cfg().Connected = false;
  comctrl_.setInputMode(InputModes::Binary);
  if (interactive)
    if (auto m = ConnectMessage(std::int16_t(error), commErrorText(error), comctrl_.HeldElsewhere())) showMessage(*m);
  return error;
}

bool Comm::LeftOpenWithoutCall() const {
  return comctrl_.PortOpen() && !cfg().Connected && !cfg().BTAdaptorInUse && !dialling_;
}

int Comm::Connect(int AutoIDX) {
  // The dialogue waits; the form stays until it has returned, and it stops
  // at the first wait after the program began to end.
  const WaitGuard alive({this, MainForm()});
  const bool interactive = AutoIDX == -1;
  LinkSettings& link = cfg();
  if (comctrl_.PortOpen() && !LeftOpenWithoutCall()) return connectWayOut(connectresult::PortOpen, interactive);
  // A port that a carrier kept open after an exchange carries no call: it is
  // closed, and the dial goes on on the port the link names.
  if (comctrl_.PortOpen())
    if (int e = comctrl_.setPortOpen(false)) return connectErrorBranch(e, interactive);
  if (link.HalveneUSBOn) return connectWayOut(connectresult::OwnUsbType, interactive);

  comctrl_.setInputMode(InputModes::Text);
  if (int e = comctrl_.setSettings(link.Settings)) return connectErrorBranch(e, interactive);
  if (int e = comctrl_.setCommPort(link.Port)) return connectErrorBranch(e, interactive);
  if (int e = comctrl_.setPortOpen(true)) return connectErrorBranch(e, interactive);
  const double rate = LeadingNumber(link.Settings);
  if (rate > std::numeric_limits<std::int32_t>::max()) return connectErrorBranch(err::Overflow, interactive);
  if (int e = SetPortBaudRate(comctrl_, std::int32_t(rate))) return connectErrorBranch(e, interactive);
  if (carrierIsCall()) {
    link.Connected = true;
    startCallWatch();
    return connectWayOut(connectresult::AlreadyConnected, interactive);
  }
  // A modem that said its call was gone and holds its carrier-detect line on
  // anyway is hung up first; whatever it answers, the dial goes on (a deaf
  // modem fails the initialisation string).
  if (comctrl_.CDHolding() && !hangUpSequence(alive, true)) return connectresult::Cancelled;

  auto& phoneList = CurrentSettings().PhoneList;
  QString number;
  std::int16_t entry = 0;
  if (!interactive) {
    if (AutoIDX < 0 || AutoIDX >= PhoneListSize) return connectErrorBranch(err::SubscriptOutOfRange, false);
    entry = std::int16_t(AutoIDX);
    number = phoneList[std::size_t(entry)];
  } else {
    ListEditor(number, entry, link.Numdials, std::span<QString>(phoneList),
               QStringLiteral("Please enter or select the phone number of the remote modem you wish to connect to"),
               QStringLiteral("Phone Number"), true);
  }
  if (number.isEmpty()) {
    link.Connected = false;
    return connectWayOut(connectresult::NoNumber, interactive);
  }
  number = DialNumber(number);

  sendLine(link.Attn + CR);
  if (!waitYielding(kAttnWaitMs) || alive.Gone()) return connectresult::Cancelled;
  const QString reply = readReply();
  if (ReplyHas(reply, QStringLiteral("ERROR")) || !ReplyHas(reply, QStringLiteral("OK"))) {
    link.Connected = false;
    return connectWayOut(ReplyHas(reply, QStringLiteral("ERROR")) ? connectresult::AttnError : connectresult::NotOk,
                         interactive);
  }
  return dialCycles(number, entry, interactive);
}

std::int16_t Comm::dialCycles(const QString& number, std::int16_t entry, bool interactive) {
  const WaitGuard alive({this, MainForm()});
  const QScopedValueRollback<bool> inDial(dialling_, true);
  const QScopedValueRollback<bool> connectSeen(connectSeen_, false);
  LinkSettings& link = cfg();
  const QString dialling = QStringLiteral("Dialing: ") + number;
  ShowModemStatus(dialling, QStringLiteral("Timeout: ") + link.Timeouts, QStringLiteral("Cancel"), statusmode::Show,
                  this);
  sendLine(link.Dial + QLatin1Char(' ') + number + CR);
  const std::int64_t deadline = monotonicMs() + TimeoutMs(link.Timeouts);
  std::int64_t carrierDue = std::numeric_limits<std::int64_t>::max();  // once CONNECT came
  QString sinceDial;  // all the modem said since the dial command
  // On a port whose last call was lost the carrier-detect line stands for
  // the new call once it has been seen off during the dial: it follows the
  // modem's calls. A line held on throughout says nothing; CONNECT tells.
  bool carrierSeenOff = !comctrl_.CDHolding();
  const auto callUp = [&] {
    const bool carrier = comctrl_.CDHolding();
    carrierSeenOff = carrierSeenOff || !carrier;
    return carrier && (carrierIsCall() || carrierSeenOff);
  };
  bool up = false;
  for (;;) {
    const std::int64_t cycleEnd = monotonicMs() + kCycleMs;
    while (monotonicMs() <= cycleEnd) {
      const bool ending = alive.Gone() || !comctrl_.PortOpen();
      WaitOnPort(comctrl_, YieldKind::Safe, ending ? 0 : cycleEnd - monotonicMs() + 1);
      if (alive.Gone()) return connectresult::Cancelled;
      if (!comctrl_.PortOpen()) return connectWayOut(connectresult::Cancelled, interactive);
      boundModemReply();
    }
    const std::int64_t seconds = FloorDiv(deadline - cycleEnd, 1000);
    ShowModemStatus(dialling, QStringLiteral("Timeout: ") + SecondsText(seconds) + QStringLiteral(" Sec"),
                    QStringLiteral("Cancel"), 0, this);
    int error = 0;
    sinceDial = (sinceDial + readReply(&error)).right(kLongestModemReply);
    if (error != 0) return std::int16_t(connectErrorBranch(error, interactive));
    if (const std::int16_t r = DialFailure(sinceDial)) {
      link.Connected = false;
      return connectWayOut(r, interactive);
    }
    if (!connectSeen_ && DialConnect(sinceDial)) {
      connectSeen_ = true;
      lastCallLost_ = false;  // a call again: its carrier stands for it
      carrierDue = monotonicMs() + kCarrierFollowMs;
    }
    // Once the modem said CONNECT the time-out is over: its carrier is due.
    up = callUp();
    if (up || monotonicMs() > (connectSeen_ ? carrierDue : deadline)) break;
  }
  if (up) {
    lastCallLost_ = false;  // a new call on the port
    const auto& phoneList = CurrentSettings().PhoneList;
    const QString shown = entry >= 0 && entry < PhoneListSize ? phoneList[std::size_t(entry)] : number;
    ShowModemStatus(QStringLiteral("Connected to ") + shown, QString(), QStringLiteral("Hang Up"), 2, this);
    link.Connected = true;
    // The dial is over: from CONNECT on the call is watched, while its box
    // is open too. A call lost meanwhile is over when the box closes.
    dialling_ = false;
    startCallWatch();
    comctrl_.setInputMode(InputModes::Binary);
    if (interactive)
      if (auto m = ConnectMessage(connectresult::Connected)) {
        const QScopedValueRollback<bool> box(connectBox_, true);
        showMessage(*m);
      }
    return connectresult::Connected;
  }
  link.Connected = false;
  // A modem that said CONNECT is on line, and so may be one that holds its
  // carrier-detect line on where nothing it said could be read: a hang-up
  // command alone would go to the far end as data.
  if (!connectSeen_ && !comctrl_.CDHolding()) {
    sendLine(link.Hangup + CR);
    return connectWayOut(connectresult::Timeout, interactive);
  }
  // The status window's button no longer breaks in: this is the dial's own
  // hang-up.
  dialling_ = false;
  ShowModemStatus(QStringLiteral("Hanging up modem"), QString(), QStringLiteral("Cancel"), 0, this);
  bool answered = false;
  if (!escapeToCommand(alive, answered)) return connectresult::Cancelled;
  sendLine(link.Hangup + CR);
  if (!waitYielding(kQuickHangupWaitMs) || alive.Gone()) return connectresult::Cancelled;
  return connectWayOut(connectSeen_ ? connectresult::NoCarrierDetect : connectresult::Timeout, interactive);
}

bool Comm::escapeToCommand(const WaitGuard& alive, bool& answered) {
  const std::int64_t guard = GuardWaitMs(cfg().Guard);
  if (!waitYielding(guard) || alive.Gone()) return false;
  sendLine(cfg().Escape);
  if (!waitYielding(guard) || alive.Gone()) return false;
  answered = ReplyHas(readReply(), QStringLiteral("OK"));
  return true;
}

int Comm::Hanger(int Style) {
  const WaitGuard alive({this, MainForm()});
  const QScopedValueRollback<bool> hanging(hangingUp_, true);
  // A call the modem said was gone has nothing to hang up, whatever its
  // carrier-detect line shows: nothing is sent.
  LinkSettings& link = cfg();
  const bool lost = CallLost();
  const bool silent = Style == -1;
  std::int16_t result = 0;
  if (int e = openForModem()) {
    result = std::int16_t(e);
  } else if (lost || !comctrl_.CDHolding()) {
    link.Connected = false;
    result = hangresult::NotConnected;
  } else {
    const std::optional<std::int16_t> hungUp = hangUpSequence(alive, silent);
    if (!hungUp) return hangresult::HangupFailed;
    result = *hungUp;
  }
  endModemUse(true);
  if (!silent)
    if (auto m = HangerMessage(result, result > 0 ? commErrorText(result) : QString(), comctrl_.HeldElsewhere()))
      showMessage(*m);
  return result;
}

std::optional<std::int16_t> Comm::hangUpSequence(const WaitGuard& alive, bool silent) {
  const QScopedValueRollback<bool> hanging(hangingUp_, true);
  ShowModemStatus(QStringLiteral("Hanging up modem"), QString(), QStringLiteral("Hang Up"), statusmode::Show, this);
  bool escaped = false;
  if (!escapeToCommand(alive, escaped)) return std::nullopt;
  if (!escaped && !silent) showMessage(EscapeFailedMessage());
  if (alive.Gone()) return std::nullopt;
  sendLine(cfg().Hangup + CR);
  if (!waitYielding(kHangupWaitMs) || alive.Gone()) return std::nullopt;
  if (ReplyHas(readReply(), QStringLiteral("OK"))) {
    cfg().Connected = false;
    ShowModemStatus(QString(), QString(), QStringLiteral("Cancel"), statusmode::Close, this);
    return hangresult::Disconnected;
  }
  ShowModemStatus(QStringLiteral("Failed Hang up"), QStringLiteral("Unknown Status"), QStringLiteral("Hang Up"),
                  statusmode::Show, this);
  return escaped ? hangresult::HangupFailed : hangresult::EscapeAndHangupFailed;
}

std::int16_t Comm::Quickhangup() { return quickHangup(true); }

std::int16_t Comm::quickHangup(bool tell) {
  const WaitGuard alive({this, MainForm()});
  const QScopedValueRollback<bool> hanging(hangingUp_, true);
  if (int e = openForModem()) {
    endModemUse(true);
    return std::int16_t(e);
  }
  bool escaped = false;
  if (connectSeen_ && !escapeToCommand(alive, escaped)) return quickresult::NotConfirmed;
  sendLine(cfg().Hangup + CR);
  if (!waitYielding(kQuickHangupWaitMs) || alive.Gone()) return quickresult::NotConfirmed;
  const QString reply = readReply();
  std::int16_t result = quickresult::NotConfirmed;
  if (ReplyHas(reply, QStringLiteral("OK")) || ReplyHas(reply, QStringLiteral("NO CARRIER"))) {
    if (tell)
      prompts().MsgBox(QStringLiteral("Connection Canceled"), mb::OkOnly | mb::Exclamation,
                       QStringLiteral("Canceled"));
    cfg().Connected = false;
    ShowModemStatus(QString(), QString(), QString(), statusmode::Close, this);
    result = quickresult::Cancelled;
  } else if (tell) {
    prompts().MsgBox(QStringLiteral("Could not cancel. Modem did not respond OK from the Hang Up string"),
                     mb::OkOnly | mb::Critical, QStringLiteral("Cancel Failed"));
  }
  endModemUse(true);
  return result;
}

std::int16_t Comm::EndCallForExit() {
  if (dialling_ && comctrl_.PortOpen()) {
    ShowModemStatus(QStringLiteral("Hanging up modem"), QString(), QStringLiteral("Cancel"), statusmode::Show, this);
    return quickHangup(false) == quickresult::Cancelled ? hangresult::Disconnected : hangresult::HangupFailed;
  }
  if (!CallUp()) return hangresult::Disconnected;
  return std::int16_t(Hanger(-1));
}

namespace {

// The connection type a link names, as one number.
int LinkTypeOf(const LinkSettings& link) {
  return (link.HalveneUSBOn ? 1 : 0) | (link.USBAdaptorInUse ? 2 : 0) | (link.RS485AdaptorInUse ? 4 : 0) |
         (link.BTAdaptorInUse ? 8 : 0);
}

// The modem's result code as it says it (verbose form).
const QByteArray kNoCarrierLine = QByteArrayLiteral("\r\nNO CARRIER\r\n");
// How long the line stays silent after the modem's words before they are
// taken as its own: far longer than any pause inside a reply of the far end
// (a few character times, an adapter's latency), far shorter than a reply's
// time-out.
constexpr std::int64_t kModemWordsQuietMs = 250;
// The last bytes written into the call whose echo may follow the modem's
// words: more than any request of an exchange.
constexpr qsizetype kEchoedBytes = 64;

// Once the far end has hung up the modem is in command mode: it says its
// words, then echoes every byte it is sent: the rest of a request whose
// first bytes went to the far end as it hung up, or a whole request written
// before the words had come. An instrument never echoes. So what came ends
// with the modem's words when it ends with them, or with them followed by
// an end of the bytes last written (their echo).

// What follows the last of the modem's words in `tail`; none when the words
// are not in it.
std::optional<QByteArrayView> AfterTheWords(const QByteArray& tail) {
  const qsizetype at = tail.lastIndexOf(kNoCarrierLine);
  if (at < 0) return std::nullopt;
  return QByteArrayView(tail).sliced(at + kNoCarrierLine.size());
}

bool EndsWithTheWords(const QByteArray& tail, const QByteArray& sent) {
  const std::optional<QByteArrayView> after = AfterTheWords(tail);
  return after && (after->isEmpty() || QByteArrayView(sent).endsWith(*after));
}

// The fewest bytes more after which what came could end with the words:
// those the words lack after the longest start of them that ends `tail`, or
// those an echo of the end of `sent` lacks after them.
int BytesToEndWithTheWords(const QByteArray& tail, const QByteArray& sent) {
  const qsizetype words = kNoCarrierLine.size();
  qsizetype fewest = words;
  for (qsizetype k = std::min(tail.size(), words - 1); k > 0; --k)
    if (tail.endsWith(QByteArrayView(kNoCarrierLine).first(k))) {
      fewest = words - k;
      break;
    }
  if (const std::optional<QByteArrayView> after = AfterTheWords(tail); after && !sent.isEmpty()) {
    // The echo ends where `sent` ends: the fewest bytes more are those after
    // the last place in `sent` that what followed the words could stand.
    const qsizetype at = after->isEmpty() ? sent.size() - 1 : QByteArrayView(sent).lastIndexOf(*after);
    if (at >= 0) fewest = std::min(fewest, std::max<qsizetype>(sent.size() - at - after->size(), 1));
  }
  return int(fewest);
}

}  // namespace

bool Comm::CallLost() const {
  return lastCallLost_ && cfg().Port == lostCallPort_ && LinkTypeOf(cfg()) == lostCallType_;
}

bool Comm::carrierIsCall() const { return comctrl_.CDHolding() && !CallLost(); }

void Comm::startCallWatch() {
  heardTail_.clear();
  sentTail_.clear();
  sentIntoCall_ = 0;
  lostCallToFarEnd_ = 0;  // a call that ends other than by loseCall reaches nothing counted
  lastHeardMs_ = monotonicMs();
  comctrl_.setHeard([this](const QByteArray& bytes) { return hearModem(bytes); });
  // Nothing goes into a call that is over: the modem in command mode would
  // take it. What goes is noted: the modem echoes it after its words.
  comctrl_.setBeforeSend([this](const QByteArray& bytes) {
    noticeCallEnd(true);
    noteSent(bytes);
  });
  callWatch_->start();
}

void Comm::stopCallWatch() {
  callWatch_->stop();
  comctrl_.setHeard({});
  comctrl_.setBeforeSend({});
  heardTail_.clear();
  sentTail_.clear();
}

// The words, and their echo after them, may come split between reads.
int Comm::hearModem(const QByteArray& bytes) {
  if (!cfg().Connected || dialling_ || hangingUp_) {  // their own replies
    heardTail_.clear();
  } else {
    const qsizetype keep = kNoCarrierLine.size() + kEchoedBytes;
    heardTail_ = bytes.size() >= keep ? bytes.last(keep) : (heardTail_ + bytes).right(keep);
    lastHeardMs_ = monotonicMs();
  }
  return BytesToEndWithTheWords(heardTail_, sentTail_);
}

void Comm::noteSent(const QByteArray& bytes) {
  if (!comctrl_.PortOpen() || !CallUp() || dialling_ || hangingUp_) return;
  sentTail_ = (sentTail_ + bytes).right(kEchoedBytes);
  sentIntoCall_ += bytes.size();
}

bool Comm::modemSaidNoCarrier(bool wait) {
  QElapsedTimer waited;
  waited.start();
  for (;;) {
    comctrl_.Poll();  // what came meanwhile is heard first
    if (!comctrl_.PortOpen()) return false;
    const bool said = EndsWithTheWords(heardTail_, sentTail_);
    // What came ends with a start of the words, or of their echo: their rest
    // may be on its way (a reply's awaited count can end inside them). A
    // look that waits takes it before it decides, so nothing is sent into a
    // call that is over.
    const bool begun = BytesToEndWithTheWords(heardTail_, sentTail_) < kNoCarrierLine.size();
    if (!said && !(wait && begun)) return false;
    const std::int64_t silent = monotonicMs() - lastHeardMs_;
    if (silent >= kModemWordsQuietMs) return said;
    // Undecided after twice the silence (a clock that stands still): the
    // next look decides.
    if (!wait || waited.elapsed() > 2 * kModemWordsQuietMs) return false;
    comctrl_.Poll(int(monotonicClock().realSleepMs(kModemWordsQuietMs - silent)) + 1);
  }
}

bool Comm::CallEnded() {
  if (!openedOnCall_) return false;
  // A carrier that dropped a moment ago counts before the next look of the
  // watch, and the modem's words that came since the last read are heard
  // first (modemSaidNoCarrier).
  noticeCallEnd(true);
  return !CallUp();
}

void Comm::noticeCallEnd(bool deferClose, bool waitForSilence) {
  if (!CallUp() || dialling_ || hangingUp_) return;
  if (!comctrl_.CDHolding() || modemSaidNoCarrier(waitForSilence)) loseCall(deferClose);
}

void Comm::watchCall() {
  if (!CallUp()) {
    stopCallWatch();
    return;
  }
  if (dialling_ || hangingUp_) return;
  const bool inUse = PortInUse(&comctrl_) || PortInUse(this);
  // The modem's words among the bytes nobody reads are heard as they are
  // thrown away.
  if (!inUse) boundModemReply();
  noticeCallEnd(inUse, false);  // words that came a moment ago: the next look
}

// The call ended without a hang-up of the program's: the call state, the
// status window, the dial button and the port follow, and the next command
// says so unless the command that ran over the call did. The port closes
// also under an operation holding it (as on a lost line): nothing more goes
// into the dead line, whatever its carrier-detect line shows.
void Comm::loseCall(bool deferClose) {
  if (!cfg().Connected) return;
  const std::optional<QByteArrayView> after = AfterTheWords(heardTail_);
  const bool echoed = after && QByteArrayView(sentTail_).endsWith(*after);
  lostCallToFarEnd_ = sentIntoCall_ - (echoed ? after->size() : 0);
  cfg().Connected = false;
  lastCallLost_ = true;
  lostCallPort_ = cfg().Port;
  lostCallType_ = LinkTypeOf(cfg());
  callWatch_->stop();
  ShowModemStatus(QString(), QString(), QString(), statusmode::Close, this);
  // The main window's dial button shows the call: it is let up, without
  // its click (a hang-up) following.
  if (frm_main* m = MainForm(); m && m->srb_dial()) {
    const QScopedValueRollback quiet(m->IgnoreDialClick, true);
    m->srb_dial()->setValue(false);
  }
  if (deferClose) comctrl_.CloseSoon();
  else endModemUse(true);
}

}  // namespace zurozi
