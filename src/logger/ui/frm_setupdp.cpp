#include "logger/ui/frm_setupdp.h"

#include "core/daynumber.h"
#include "core/sensorregistry.h"
#include "core/ui/frm_main.h"
#include "core/ui/gradient.h"
#include "core/waits.h"
#include "link/ui/comm.h"
#include "logger/loggerheader.h"
#include "logger/loggermonitor.h"
#include "logger/loggerservice.h"
#include "logger/loggerstatus.h"
#include "logger/ui/frm_datapackrt.h"
#include "logger/ui/loggerinstall.h"
#include "logger/ui/loggerservicelink.h"
#include "platform/beep.h"
#include "platform/formfit.h"
#include "platform/palette.h"
#include "platform/prompts.h"
#include "platform/twips.h"
#include "platform/waitguard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QTimer>
#include <algorithm>

namespace zurozi {
namespace {

constexpr int kPicture1Width = 7035, kPicture1Height = 2115;
constexpr float kWeakestProfileBattery = 229.5f;
constexpr int kPollPauseMs = 500;
constexpr std::uint8_t kFifteenMinutesCode = 90;

QLabel* BorderedLabel(QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setFrameShape(QFrame::Box);
  l->setAutoFillBackground(true);
  return l;
}

Comm* PortOwner() { return MainForm() ? MainForm()->comm() : nullptr; }

// Over the modem call the monitor runs over, once it is gone, nothing reaches
// the logger: the panel says that the telephone connection was lost, as the
// retrieval and the monitor do, whatever else failed. True when it said so.
bool TellCallLost() {
  Comm* comm = PortOwner();
  if (!comm || !comm->CallEnded()) return false;
  prompts().MsgBox(CallLostText(), mb::OkOnly | mb::Critical, QStringLiteral("Call Lost"));
  return true;
}

// The words where a Write's frame reached the logger whole over a call that
// was lost before its answer came.
QString SetupMayHaveBeenTakenText() {
  return QStringLiteral("The telephone connection to the instrument was lost: the modem no longer has a carrier (the "
                        "far end hung up or the line dropped) after the whole new setup had gone to the Quillfin, "
                        "before its answer came. The Quillfin may have taken the new setup and erased its log, or it "
                        "may still hold its old setup and log. Dial the site again and read the Quillfin's setup to see which.");
}

// The question before a Write names the logger whose log it erases: the site
// and serial number the logger on the port reported to the monitor.
QString EraseQuestion(const SensorSite* site) {
  QString text = QStringLiteral("Writing a new Setup to the Quillfin will erase the current log and start a new one. "
                                "Do you wish to continue?\n\n");
  if (!site) return text + QStringLiteral("The Quillfin has not reported its site and serial number yet.");
  return text + QStringLiteral("Site: ") + site->Name + QStringLiteral("\nSerial number: ") +
         QString::number(site->Serial);
}

}  // namespace

QString LongDateTimeText(const QDateTime& t, int blanks) {
  const QLocale locale;
  return locale.toString(t.date(), QLocale::LongFormat) + QString(blanks, QLatin1Char(' ')) +
         locale.toString(t.time(), QLocale::LongFormat);
}

std::vector<IntervalItem> SetupIntervalItems(float version, bool middleBand) {
  std::vector<IntervalItem> items = IntervalItems(version);
  // Firmware up to 1.19 logs every 30 and 60 minutes but not every 15.
  if (middleBand && double(version) > 1.08 && double(version) <= 1.19)
    std::erase_if(items, [](const IntervalItem& i) { return i.code == kFifteenMinutesCode; });
  return items;
}

std::vector<std::uint8_t> TextEepromBanks(const QByteArray& reply) {
  if (reply.size() < 3) return {};
  const auto count = std::size_t(std::uint8_t(reply[2]));
  const std::size_t n = std::min(count, std::size_t(reply.size() - 3));
  std::vector<std::uint8_t> banks;
  for (std::size_t k = 0; k < n; ++k) banks.push_back(std::uint8_t(reply[qsizetype(3 + k)]));
  return banks;
}

// The wide form takes an answer beginning "OK"; the tall one reads the answer
// as text and takes only "OK" itself. Both send the same bytes: the line
// carries 8-bit characters, so a frame sent as text of the same character
// codes is the binary frame.
bool frm_setupDP::acknowledged(const ServiceResult& r) const {
  return form_.exactTextAck ? r.reply == "OK" : r.acknowledged;
}

frm_setupDP::frm_setupDP(QWidget* parent) : frm_setupDP(WideSetupPanel, parent) {}

frm_setupDP::frm_setupDP(const SetupPanelForm& form, QWidget* parent) : QWidget(parent), form_(form) {
  setObjectName(QStringLiteral("frm_setupDP"));
  // The frame shows no caption; the Window menu lists the panel by it.
  setWindowTitle(QStringLiteral("Quillfin Setup"));
  buildControls();
  if (!form_.tall) layOutWide();
}

void frm_setupDP::buildControls() {
  picture1_ = new QWidget(this);
  frame1_ = new QGroupBox(QStringLiteral("Settings"), picture1_);
  label1_ = new QLabel(QStringLiteral("Logging Interval"), frame1_);
  interval_ = new QComboBox(frame1_);
  profile_ = new QCheckBox(QStringLiteral("Renew Battery Profile"), frame1_);
  wrapping_ = new QCheckBox(QStringLiteral("Memory Wrap Around"), frame1_);
  label3_ = new QLabel(QStringLiteral("Logging Status"), picture1_);
  status_ = BorderedLabel(picture1_);
  status_->setAlignment(Qt::AlignCenter);
  lblStart_ = new QLabel(QStringLiteral("Logging Start Time"), picture1_);
  start_ = BorderedLabel(picture1_);
  estimate_ = new QLabel(QStringLiteral("Estimated Ending Time"), picture1_);
  end_ = BorderedLabel(picture1_);
  read_ = new QPushButton(QStringLiteral("&Read"), picture1_);
  write_ = new QPushButton(QStringLiteral("&Write"), picture1_);
  sensorId_ = new QPushButton(picture1_);
  sensorId_->setEnabled(false);
  testEep_ = new QPushButton(QStringLiteral("Test"), picture1_);
  testEep_->setEnabled(false);
  testEep_->hide();
  if (!form_.tall) {
    serials_ = new QPushButton(QStringLiteral("List #'s"), picture1_);
    serials_->setEnabled(false);
    serials_->hide();
    list_ = new QListWidget(this);
    QFont bold = list_->font();
    bold.setBold(true);
    bold.setPointSizeF(9.75);
    list_->setFont(bold);
    list_->hide();
    connect(serials_, &QPushButton::clicked, this, &frm_setupDP::cmd_ShowSerials_Click);
  }
  picture2_ = new QWidget(picture1_);
  startNew_ = new QRadioButton(QStringLiteral("Start New Log"), picture2_);
  auto* stop = new QRadioButton(QStringLiteral("Stop Logging"), picture2_);
  stop->setEnabled(false);
  stop->hide();
  picture2_->setEnabled(false);
  picture2_->hide();

  connect(read_, &QPushButton::clicked, this, &frm_setupDP::cmd_ReadDPSetup_Click);
  connect(write_, &QPushButton::clicked, this, &frm_setupDP::cmd_WriteDPsetup_Click);
  connect(sensorId_, &QPushButton::clicked, this, &frm_setupDP::cmd_Close_Click);
  connect(testEep_, &QPushButton::clicked, this, &frm_setupDP::cmd_TestEEP_Click);
  connect(interval_, &QComboBox::currentIndexChanged, this, &frm_setupDP::RefreshTimes);
  connect(startNew_, &QRadioButton::clicked, this, &frm_setupDP::RefreshTimes);
  connect(profile_, &QCheckBox::clicked, this, &frm_setupDP::chk_BatProfile_Click);
  connect(wrapping_, &QCheckBox::toggled, this, &frm_setupDP::chk_Wrapping_Click);
}

// The settings on the left, the status, start and end beside them with Read
// and Write below, the sensor-ID button tall at the right edge.
void frm_setupDP::layOutWide() {
  auto* fg = new QGridLayout(frame1_);
  fg->addWidget(label1_, 0, 0);
  fg->addWidget(interval_, 0, 1);
  fg->addWidget(profile_, 1, 0, 1, 2);
  fg->addWidget(wrapping_, 2, 0, 1, 2);
  reserveTextRoom();
  Arrange(SetupArrangement::Design);
}

// The design: the settings left of the status, start and end captions and
// their boxes. Narrower: the captions above their boxes, then the settings
// above them too; the order and the grouping stay.
void frm_setupDP::Arrange(SetupArrangement how) {
  if (form_.tall) return;
  arrangement_ = how;
  delete picture1_->layout();
  auto* g = new QGridLayout(picture1_);
  g->setContentsMargins(2, 2, 2, 2);
  const std::pair<QLabel*, QLabel*> rows[3] = {{label3_, status_}, {lblStart_, start_}, {estimate_, end_}};
  const bool captionsAbove = how != SetupArrangement::Design;
  const int firstRow = how == SetupArrangement::SettingsAbove ? 1 : 0;
  const int column = how == SetupArrangement::SettingsAbove ? 0 : 1;
  const int buttonRow = firstRow + (captionsAbove ? 6 : 3);
  if (how == SetupArrangement::SettingsAbove)
    g->addWidget(frame1_, 0, 0, 1, 2);
  else
    g->addWidget(frame1_, 0, 0, buttonRow + 1, 1);
  for (int r = 0; r < 3; ++r) {
    if (captionsAbove) {
      g->addWidget(rows[r].first, firstRow + 2 * r, column, 1, 2);
      g->addWidget(rows[r].second, firstRow + 2 * r + 1, column, 1, 2);
    } else {
      g->addWidget(rows[r].first, r, 1);
      g->addWidget(rows[r].second, r, 2, 1, 2);
    }
  }
  const int buttonColumn = captionsAbove ? column : 2;
  g->addWidget(read_, buttonRow, buttonColumn);
  g->addWidget(write_, buttonRow, buttonColumn + 1);
  g->addWidget(sensorId_, 0, buttonColumn + 2, buttonRow + 1, 1);
  // The design size in the design arrangement; a narrower one is only as
  // large as what it holds.
  const QSize design = FormScale(this).size(kPicture1Width, kPicture1Height);
  const QSize need = g->sizeHint();
  picture1_->setFixedSize(how == SetupArrangement::Design ? design.expandedTo(need) : need);
  picture1_->move(std::max((width() - picture1_->width()) / 2, 0), std::max((height() - picture1_->height()) / 2, 0));
}

// The status, start and end boxes hold the longest texts they show: the
// longest status line and a date and time in the locale's long form.
void frm_setupDP::reserveTextRoom() {
  const QFontMetrics fm = fontMetrics();
  // The interval list as wide as the longest interval any firmware offers.
  {
    const QSignalBlocker quiet(interval_);
    for (const IntervalItem& i : IntervalItems(99.0f)) interval_->addItem(i.caption);
    WidenToEntries(interval_);
    interval_->clear();
  }
  const QString longestDate = LongDateTimeText(QDateTime(QDate(2026, 9, 30), QTime(12, 59, 59)), 5);
  const int longestStatus = std::max(fm.horizontalAdvance(QStringLiteral("Check Serial Connection/Connection Setup")),
                                     fm.horizontalAdvance(QStringLiteral("Logging OK. Battery Profile not avaliable")));
  // The end's caption as wide as its longer form: ticking wrap-around moves
  // nothing.
  estimate_->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("Estimated Wrapping Time")) + fm.averageCharWidth());
  for (QLabel* box : {start_, end_, status_}) {
    const int text = box == status_ ? longestStatus : fm.horizontalAdvance(longestDate);
    box->setMinimumSize(text + 2 * fm.averageCharWidth() + 2 * box->frameWidth(),
                        fm.lineSpacing() + 4 + 2 * box->frameWidth());
  }
}

void frm_setupDP::Form_Load() {
  if (MyRTMaster) {
    QWidget* host = parentWidget() ? parentWidget() : this;
    QWidget* masterHost = MyRTMaster->parentWidget() ? MyRTMaster->parentWidget() : MyRTMaster.data();
    if (form_.tall)
      host->move(masterHost->x(), masterHost->y() + masterHost->height());
    else
      host->move(masterHost->x() + masterHost->width(), masterHost->y());
  }
  for (QPushButton* b : {sensorId_, testEep_, serials_})
    if (b && !b->isEnabled()) b->setText({});
  const float version = MyRTMaster ? MyRTMaster->Version : 0.0f;
  const std::vector<IntervalItem> items = SetupIntervalItems(version, form_.intervalMiddleBand);
  {
    const QSignalBlocker block(interval_);
    interval_->clear();
    for (const IntervalItem& i : items) interval_->addItem(i.caption, int(i.code));
  }
  held_ = CalBlock;
  heldKnown_ = MyRTMaster ? MyRTMaster->HasSetup() : CalBlockValid;
  showHeldSetup();
  if (!background_.isValid()) background_ = palette().color(QPalette::Window);
  PaintFormGradient(*this, background_, form_.gradientOrientation);
  UpdateLoggingStatus();
}

// The interval, the wrap-around and the times of the held setup; the wrap
// box follows the header both ways, so that a Write keeps what the logger
// does unless the user changes it. Without a setup read from the logger no
// interval is chosen, the box is unticked and the times are blank.
void frm_setupDP::showHeldSetup() {
  {
    const QSignalBlocker block(interval_);
    interval_->setCurrentIndex(heldKnown_ ? std::max(interval_->findData(int(held_[hdr::Interval] & 0x7F)), 0) : -1);
  }
  wrapping_->setChecked(heldKnown_ && held_[hdr::Wrap] != 0);
  RefreshTimes();
}

void frm_setupDP::RefreshTimes() {
  // A setup is written only with an interval chosen.
  write_->setEnabled(interval_->currentIndex() >= 0);
  double start = 0.0;
  if (startNew_->isChecked()) {
    start = toDayNumber(QDateTime::currentDateTime());
  } else if (const auto day = heldKnown_ ? HeaderStartDay(held_) : std::nullopt) {
    start = *day;
  } else {
    if (!heldKnown_) {
      start_->clear();
      end_->clear();
    }
    return;
  }
  start_->setText(LongDateTimeText(fromDayNumber(start), 5));
  if (interval_->currentIndex() < 0) {
    end_->clear();
    return;
  }
  const std::uint8_t code = std::uint8_t(interval_->currentData().toInt());
  const std::int16_t skin = MyRTMaster ? MyRTMaster->skin : 60;
  end_->setText(LongDateTimeText(fromDayNumber(EstimatedEndDay(start, held_, skin, code)), 5));
}

void frm_setupDP::UpdateLoggingStatus() {
  // No answer, a bad answer or a port error: the link is lost and the
  // logging state unknown; so it is where a setup that may have erased the
  // log went unanswered.
  if (MyRTMaster && (MyRTMaster->RTUpdateStatus < 0 || MyRTMaster->WriteUnanswered())) {
    status_->setText(QStringLiteral("Unknown"));
    status_->setPalette(QPalette());
    return;
  }
  const ColouredText t = SetupStatusLine(LoggerStateByte, testEep_->isEnabled(), CalBlock, status_->text());
  status_->setText(t.text);
  QPalette p = status_->palette();
  p.setColor(QPalette::Window, PaletteColor(t.back));
  p.setColor(QPalette::WindowText, PaletteColor(t.fore));
  status_->setPalette(p);
}

void frm_setupDP::chk_Wrapping_Click() {
  estimate_->setText(wrapping_->isChecked() ? QStringLiteral("Estimated Wrapping Time")
                                            : QStringLiteral("Estimated Ending Time"));
}

void frm_setupDP::chk_BatProfile_Click() {
  if (!profile_->isChecked() || !MyRTMaster || MyRTMaster->BatteryA >= kWeakestProfileBattery) return;
  prompts().MsgBox(QStringLiteral("The main battery set is too weak to be used in a Battery Profile. Please replace "
                                  "the batteries."),
                   mb::OkOnly | mb::Critical, QStringLiteral("Cannot Profile Batteries"));
  profile_->setChecked(false);
}

// The poll stays off for the whole command; a poll under way is given time
// to finish first.
void frm_setupDP::pausePoll() {
  if (!MyRTMaster) return;
  MyRTMaster->tmr_RTDataPack()->stop();
  if (MyRTMaster->RTUpdating) {
    const WaitGuard alive({this, MyRTMaster.data()});
    SafeYield();
    if (alive.Gone()) return;
    const std::int64_t deadline = monotonicMs() + kPollPauseMs;
    while (monotonicMs() <= deadline) QThread::msleep(10);
    SafeYield();
  }
}

void frm_setupDP::resumePoll() {
  if (MyRTMaster) MyRTMaster->tmr_RTDataPack()->start();
}

// The exchanges let the message loop run: the panel's commands stay off
// meanwhile so that none starts inside another.
void frm_setupDP::setBusy(bool busy) {
  busy_ = busy;
  picture1_->setEnabled(!busy);
}

// A command of the panel runs on the instrument port, which its poll and the
// other commands share: while one runs, another is refused. The panel, its
// monitor or the program may close during any of the command's waits; the
// command then stops without touching either. A site name typed in the
// status window is taken first.
class frm_setupDP::Command {
 public:
  explicit Command(frm_setupDP& panel)
      : claim_(PortOwner() ? &PortOwner()->Comctrl() : nullptr, MonitorPortHolder()),
        alive_({&panel, panel.MyRTMaster.data(), PortOwner(), MainForm()}),
        panel_(panel),
        refused_(panel.busy_ || !claim_) {
    if (panel.MyRTMaster) panel.MyRTMaster->TakeSiteName();
    if (!refused_) panel_.setBusy(true);
  }
  ~Command() {
    if (refused_ || alive_.Gone()) return;
    panel_.resumePoll();
    panel_.setBusy(false);
  }
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  // Pauses the poll for the command; false when the click only beeps
  // (another command or the poll has the port), when the modem call the
  // monitor runs over is gone (said), or the panel went meanwhile.
  bool Begin() {
    if (refused_) {
      Beep();
      return false;
    }
    if (TellCallLost()) return false;
    panel_.pausePoll();
    return !alive_.Gone();
  }
  bool Gone() const { return alive_.Gone(); }

 private:
  PortClaim claim_;
  WaitGuard alive_;
  frm_setupDP& panel_;
  bool refused_;
};

void frm_setupDP::cmd_ReadDPSetup_Click() {
  Command run(*this);
  if (!run.Begin()) return;
  const bool read = MyRTMaster && MyRTMaster->GetDataPackCalBlock();
  if (run.Gone()) return;
  if (read) {
    Form_Load();
  } else if (!TellCallLost()) {
    prompts().MsgBox(QStringLiteral("Could not retrieve the current logging setup from the Quillfin. The Quillfin may "
                                    "have a poor connection, or the batteries may be low"),
                     mb::OkOnly | mb::Critical, QStringLiteral("Setup Not Received"));
  }
}

void frm_setupDP::cmd_WriteDPsetup_Click() {
  // The question names the site as typed in the status window.
  if (MyRTMaster) MyRTMaster->TakeSiteName();
  if (busy_) {
    Beep();
    return;
  }
  // Nothing is asked about a log that nothing can reach.
  if (TellCallLost()) return;
  const WaitGuard asked(this);
  if (prompts().MsgBox(EraseQuestion(MyRTMaster ? MyRTMaster->ReportedSite() : nullptr),
                       mb::YesNo | mb::Critical | mb::DefaultButton2, QStringLiteral("Log Will Be Erased")) != mb::Yes ||
      asked.Gone())
    return;
  Command run(*this);
  if (!run.Begin()) return;
  Comm* comm = PortOwner();
  const bool wrap = wrapping_->isChecked();
  const bool renew = profile_->isChecked();
  const std::uint8_t code = std::uint8_t(interval_->currentData().toInt());
  ServiceResult r;
  // Where each frame built ends among the bytes written into a modem call.
  std::vector<std::int64_t> frameEnds;
  if (comm) {
    // The frame is built afresh at every try, after a wait: the start time
    // shown is set only while the panel is there.
    const QPointer<QLabel> start(start_);
    r = RunServiceExchange(
        *comm,
        [&] {
          const QDateTime now = QDateTime::currentDateTime();
          if (start) start->setText(LongDateTimeText(now, 2));
          QByteArray frame = WriteSetupCommand(now, wrap, code, renew);
          frameEnds.push_back(comm->BytesSentIntoCall() + frame.size());
          return frame;
        },
        form_.setupWrite);
  }
  if (run.Gone()) return;
  if (!acknowledged(r)) {
    if (comm && comm->CallEnded()) {
      // A frame that reached the logger whole may have been taken, its
      // answer lost with the call: the log may be erased.
      const std::int64_t reached = comm->LostCallBytesToFarEnd();
      if (std::any_of(frameEnds.begin(), frameEnds.end(), [&](std::int64_t end) { return end <= reached; })) {
        if (MyRTMaster) MyRTMaster->SetupWriteUnanswered();
        heldKnown_ = false;
        showHeldSetup();
        UpdateLoggingStatus();
        prompts().MsgBox(SetupMayHaveBeenTakenText(), mb::OkOnly | mb::Critical, QStringLiteral("Call Lost"));
        return;
      }
    }
    // Nothing was written: the panel goes back to what the logger holds.
    showHeldSetup();
    if (!TellCallLost())
      prompts().MsgBox(QStringLiteral("Quillfin did not receive the new Data logging setup. Quillfin may have a "
                                      "poor connection, or the batteries may be low"),
                       mb::OkOnly | mb::Critical, QStringLiteral("Setup Not Acknowledged"));
  } else {
    prompts().MsgBox(QStringLiteral("Quillfin has accepted the new Data logging setup"), mb::OkOnly | mb::Information,
                     QStringLiteral("Setup Acknowledged"));
    if (run.Gone()) return;
    if (MyRTMaster) MyRTMaster->GetDataPackCalBlock();
    if (run.Gone()) return;
    Form_Load();
  }
}

void frm_setupDP::cmd_Close_Click() {
  Command run(*this);
  if (!run.Begin()) return;
  const auto text = prompts().InputBox(QString::fromLatin1(form_.sensorIdPrompt), QStringLiteral("New Quillfin"),
                                       QString());
  if (run.Gone() || !text || text->isEmpty()) return;
  const auto id = ParseSensorId(*text);
  Comm* comm = PortOwner();
  if (!id) {
    prompts().MsgBox(QStringLiteral("Sensor ID Range must be between 1 and 65535"), mb::OkOnly | mb::Critical,
                     QStringLiteral("Invalid ID"));
    return;
  }
  const ServiceResult r =
      comm ? RunServiceExchange(*comm, [&] { return ChangeSensorIdCommand(*id); }, form_.sensorId) : ServiceResult{};
  if (run.Gone()) return;
  if (comm && acknowledged(r)) {
    prompts().MsgBox(QStringLiteral("Sensor has received the new Site ID. Confirm the Site ID on the Real Time "
                                    "display"),
                     mb::OkOnly | mb::Information, QStringLiteral("Site ID Acknowledged"));
  } else if (!TellCallLost()) {
    prompts().MsgBox(QStringLiteral("Sensor did not receive the new Site ID"), mb::OkOnly | mb::Critical,
                     QStringLiteral("Site ID Not Acknowledged"));
  }
}

void frm_setupDP::cmd_TestEEP_Click() {
  Command run(*this);
  if (!run.Begin()) return;
  Comm* comm = PortOwner();
  const ServiceResult r =
      comm ? RunServiceExchange(*comm, [] { return EepromTestCommand(); }, form_.eepromTest) : ServiceResult{};
  if (run.Gone()) return;
  const bool answered = form_.exactTextAck ? r.reply.contains("OK") : r.acknowledged;
  if (!answered) {
    if (!TellCallLost())
      prompts().MsgBox(QStringLiteral("Quillfin did not reply to the Test EEP command"), mb::OkOnly | mb::Critical,
                       QStringLiteral("No EEP Test Results"));
  } else {
    const auto bytes = std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(r.reply.constData()),
                                                     std::size_t(r.reply.size()));
    const std::vector<std::uint8_t> banks = form_.exactTextAck ? TextEepromBanks(r.reply) : EepromBanks(bytes);
    prompts().MsgBox(EepromReport(banks), mb::OkOnly | mb::Information,
                     QStringLiteral("EEP Test Results"));
  }
}

void frm_setupDP::cmd_ShowSerials_Click() {
  if (!list_) return;
  if (list_->isHidden()) {
    const auto& sites = CurrentSensorRegistry().sites;
    for (auto it = sites.rbegin(); it != sites.rend(); ++it) list_->addItem(QString::number(it->Serial));
    serials_->setText(QStringLiteral("Hide #'s"));
    const int right = picture1_->x() + picture1_->width();
    list_->setGeometry(right + TwipsToPixels(30, this), picture1_->y(),
                       std::max(width() - right - TwipsToPixels(60, this), 1), picture1_->height());
    list_->show();
  } else {
    list_->hide();
    list_->clear();
    serials_->setText(QStringLiteral("List #'s"));
  }
}

void frm_setupDP::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  picture1_->move(std::max((width() - picture1_->width()) / 2, 0), std::max((height() - picture1_->height()) / 2, 0));
  if (background_.isValid()) PaintFormGradient(*this, background_, form_.gradientOrientation);
}

void frm_setupDP::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && isActiveWindow() && MyRTMaster && !MyRTMaster->BringAllBlocked)
    MyRTMaster->BringAllToFront();
}

}  // namespace zurozi
