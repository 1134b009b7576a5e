#include "download/ui/frm_dwnstatus.h"

#include "core/daynumber.h"
#include "core/errors.h"
#include "core/paths.h"
#include "core/taskscheduler.h"
#include "core/ui/frm_main.h"
#include "core/ui/gradient.h"
#include "core/waits.h"
#include "download/datadump.h"
#include "download/ui/decodetask_common.h"
#include "download/ui/downloadlink.h"
#include "download/ui/serialretrievalhost.h"
#include "link/ui/comm.h"
#include "link/ui/linkcommands.h"
#include "platform/commcontrol.h"
#include "platform/formfit.h"
#include "platform/forms.h"
#include "platform/prompts.h"
#include "platform/waitguard.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFont>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <utility>

#include <algorithm>

namespace zurozi {

bool frm_dwnStatus::Silent = false;
bool frm_dwnStatus::LogFile = false;
std::function<bool(frm_dwnStatus&, std::int16_t, bool)> frm_dwnStatus::DecoderStep;
std::function<double()> frm_dwnStatus::Now = [] { return toDayNumber(QDateTime::currentDateTime()); };

namespace {

constexpr int Px = TwipsPerPixel;
constexpr std::int32_t InitInterval = 200, TransferInterval = 2, DecoderInterval = 5;
// The count, the bar, the clock and the caption's request count change no
// more often than a person can read them; between refreshes the window
// thread sleeps while the line carries the blocks.
constexpr int ProgressMs = 250;
constexpr std::int64_t TransferSliceMs = 100;
constexpr std::uint16_t CancelBit = 1;
constexpr int NoFreeTask = 7;  // out of memory: no task slot left

std::shared_ptr<const MemoryImage>& LastImage() {
  static std::shared_ptr<const MemoryImage> image;
  return image;
}

// A label at its design place, as large as the longest text it shows.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int xTw, int yTw) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString::fromLatin1(name));
  l->move(FormScale(parent).rect(xTw, yTw, 0, 0).topLeft());
  l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("88:88:88")));
  l->resize(l->sizeHint().expandedTo(l->minimumSize()));
  return l;
}

// The main window's download, link and monitor commands.
void EnableDownloadCommands() {
  frm_main* main = MainForm();
  if (!main) return;
  main->SetDownloadCommandsEnabled(true);
  // A new logger's site the retrieval named: the toolbar's list shows it.
  FollowSiteNames(*main);
}

}  // namespace

std::shared_ptr<const MemoryImage> LastRetrievedImage() { return LastImage(); }

frm_dwnStatus::frm_dwnStatus(const QString& presetLogFile, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("frm_dwnStatus"));
  setWindowTitle(QStringLiteral("Download Status"));
  setAttribute(Qt::WA_DeleteOnClose, false);
  const FormScale scale(this);
  host_ = std::make_unique<SerialRetrievalHost>(*this);
  host_->presetLogFile = presetLogFile;

  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setObjectName(QStringLiteral("cmd_cancel"));
  scale.place(cancel_, 120, 660, 1155, 495);
  QFont bold = cancel_->font();
  bold.setBold(true);
  cancel_->setFont(bold);
  GrowToText(cancel_);
  connect(cancel_, &QPushButton::clicked, this, [this] { cmd_Cancel_Click(); });

  picture1_ = new QFrame(this);
  picture1_->setObjectName(QStringLiteral("Picture1"));
  scale.place(picture1_, 120, 120, 4635, 435);
  picture1_->setAutoFillBackground(true);
  total_ = new QLabel(QStringLiteral("0.0Kb of 0.0Kb"), picture1_);
  total_->setObjectName(QStringLiteral("lbl_total"));
  total_->setAlignment(Qt::AlignCenter);
  total_->setGeometry(0, 0, picture1_->width(), picture1_->height());
  est_ = MakeLabel(this, "lbl_est", QStringLiteral("0:00:00"), 2820, 720);
  QLabel* estimated = MakeLabel(this, "Label1", QStringLiteral("Estimated"), 2820, 900);
  runtime_ = MakeLabel(this, "lbl_runtime", QStringLiteral("0:00:00"), 1740, 720);
  QLabel* elapsed = MakeLabel(this, "Label2", QStringLiteral("Elapsed"), 1740, 900);
  // Each caption below its time, however tall the font.
  for (auto [time, caption] : {std::pair{est_, estimated}, std::pair{runtime_, elapsed}})
    caption->move(caption->x(), std::max(caption->y(), time->geometry().bottom() + 1));
  FitWindow(this, scale.size(4875, 1305), true);

  tmr_simul_ = new QTimer(this);
  tmr_simul_->setInterval(ProgressMs);
  connect(tmr_simul_, &QTimer::timeout, this, [this] { tmr_simul_Timer(); });
  Forms::Load(this);
  Form_Load();
}

frm_dwnStatus::~frm_dwnStatus() {
  if (!closed_) {
    closed_ = true;
    Form_Unload();
  }
}

void frm_dwnStatus::Form_Load() {
  startMs_ = monotonicMs();
  placeOverWorkspace();
  const DownloadLink& link = CurrentDownloadLink();
  const int baud = link.baud ? link.baud() : 6;
  retrieval_ = std::make_unique<Retrieval>(*host_, Silent, LogFile, baud);
  InitTaskId = CreateTask(this, 0, taskmode::Repeating, InitInterval);
  if (InitTaskId == -1) {
    loadFailed(NoFreeTask);
    return;
  }
  StartTask(InitTaskId);
  tmr_simul_->start();
  // The window's own colour, before the bands replace its background.
  backColour_ = palette().color(QPalette::Window);
  PaintFormGradient(*this, backColour_, 0);
}

// 700 and 500 twips into the main window's workspace (below its menu bar and
// toolbar), kept on the screen.
void frm_dwnStatus::placeOverWorkspace() {
  frm_main* main = MainForm();
  if (!main) return;
  QWidget* workspace = main->mdiArea() ? main->mdiArea()->viewport() : static_cast<QWidget*>(main);
  QPoint at = workspace->mapToGlobal(QPoint(700 / Px, 500 / Px));
  if (const QScreen* screen = workspace->screen()) {
    const QRect room = screen->availableGeometry();
    const QSize frame = frameGeometry().size().expandedTo(size());
    at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - frame.width())));
    at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - frame.height())));
  }
  move(at);
}

QWidget* RetrievalBoxOwner(QWidget* downloadWindow) {
  if (frm_main* m = MainForm()) return m;
  return downloadWindow;
}

void frm_dwnStatus::loadFailed(int error) {
  if (MainForm()) MainForm()->DownloadError = QStringLiteral("Download Start Error: %1").arg(error);
  if (!Silent) {
    const PromptOwner asker(RetrievalBoxOwner(this));
    prompts().MsgBox(QStringLiteral("Error %1 Occurred (%2)").arg(error).arg(errorText(error)),
                     mb::Critical, QStringLiteral("Error"));
  }
  closeWindow();
}

bool frm_dwnStatus::takeCancel(std::int16_t id) {
  const std::int32_t bits = TaskTakeMessages(id);
  return bits > 0 && (bits & CancelBit);
}

void frm_dwnStatus::startNext(std::int16_t& id, std::int16_t index, std::int32_t interval) {
  id = CreateTask(this, index, taskmode::Repeating, interval);
  if (id == -1) {
    loadFailed(NoFreeTask);
    return;
  }
  StartTask(id);
}

void frm_dwnStatus::Task_LinkNotify(qint16 index) {
  if (inStep_ || closed_ || !retrieval_) return;  // never re-enter a running step
  // A step waits on the port and in dialogs; the program may end meanwhile.
  // The window (and the retrieval it owns) stays until the step is off the
  // stack, and nothing more is done once it is closing.
  const WaitGuard alive({this, MainForm(), MainForm() ? MainForm()->comm() : nullptr});
  // A retrieval from the instrument holds the port from its first step to
  // its end, so no other command opens or closes it between two ticks.
  // While another command's exchange runs, this tick leaves the port alone
  // and the retrieval starts at a later tick.
  const DownloadLink& link = CurrentDownloadLink();
  if (CommControl* port = link.Comctrl ? link.Comctrl() : nullptr; port && !portHold_ && !retrieval_->LogFile()) {
    auto hold = std::make_unique<PortHold>(port, this);
    if (!*hold) return;
    portHold_ = std::move(hold);
  }
  inStep_ = true;
  // The boxes and dialogs a step asks (a decoder's, the log file's).
  const PromptOwner asker(RetrievalBoxOwner(this));
  switch (index) {
    case 0: stepInit(); break;
    case 1: stepTransfer(); break;
    case 2: case 3: case 4: case 5: case 6: case 7: case 8: stepDecoder(index); break;
    default: break;
  }
  inStep_ = false;
  if (alive.Gone()) {  // the program ends: so does the retrieval
    closeWindow();
    return;
  }
  if (closePending_) closeWindow();
}

void frm_dwnStatus::stepInit() {
  if (!retrieval_->InitStep(takeCancel(InitTaskId))) return;
  DeleteTask(InitTaskId);
  if (!retrieval_->Proceed()) {
    closeWindow();
    return;
  }
  if (retrieval_->LogFile()) {
    LogFileType = retrieval_->LogFileType();
    startNext(DecoderTaskId, retrieval_->LogFileDecoderIndex(), DecoderInterval);
  } else {
    startNext(TransferTaskId, 1, TransferInterval);
  }
}

void frm_dwnStatus::stepTransfer() {
  // Requests follow each other within one tick for a short slice, so the line
  // does not wait for the next tick between blocks; each exchange lets the
  // message loop run while it waits, and Cancel is looked at before each. The
  // task's own ticks pause meanwhile (they would only wake the waits to find
  // the step still running), and the next slice follows at the next turn of
  // the message loop rather than at the next tick.
  StopTask(TransferTaskId);
  const std::int64_t t0 = monotonicMs();
  bool done = false;
  while (!(done = retrieval_->TransferStep(takeCancel(TransferTaskId))) && !closePending_ &&
         !IsClosing(this) && monotonicMs() - t0 < TransferSliceMs) {}
  if (!done) {
    if (IsClosing(this)) return;
    StartTask(TransferTaskId);
    QTimer::singleShot(0, this, [this, id = TransferTaskId] {
      const int k = FindTaskSlot(id);
      if (k >= 0 && TaskSlotAt(k).Running) Task_LinkNotify(1);
    });
    return;
  }
  tmr_simul_Timer();
  DeleteTask(TransferTaskId);
  if (!retrieval_->Proceed()) {
    closeWindow();
    return;
  }
  DataDump(ProgramFolder(), retrieval_->Image(), true);  // a failed dump does not stop decoding
  LastImage() = std::make_shared<const MemoryImage>(retrieval_->Image());
  decodedBefore_ = DecoderOutputShown();
  startNext(DecoderTaskId, retrieval_->DecoderIndex(), DecoderInterval);
}

void frm_dwnStatus::stepDecoder(std::int16_t index) {
  const bool cancel = takeCancel(DecoderTaskId);
  const bool finished = DecoderStep ? DecoderStep(*this, index, cancel) : true;
  if (!finished) return;
  tmr_simul_Timer();
  DeleteTask(DecoderTaskId);
  // A transfer cut short says what its part gave, once decoded; a cancelled
  // decoding, or the program ending, needs no word.
  if (!cancel && !IsClosing(this)) {
    const DecoderOutput& now = DecoderOutputShown();
    std::optional<LoggerStopGuess> guess;
    if (now.LogsWithStopGuess > decodedBefore_.LogsWithStopGuess) guess = now.LastStopGuess;
    retrieval_->TellWhatTheCutGave(now.Logs - decodedBefore_.Logs,
                                   now.LogsCountedOverMissing - decodedBefore_.LogsCountedOverMissing, guess);
  }
  closeWindow();
}

void frm_dwnStatus::cmd_Cancel_Click() {
  if (closed_) return;
  if (inStep_) {
    // The running step waits in an exchange or a dialog; it takes the bit as
    // soon as it has returned.
    for (auto id : {InitTaskId, TransferTaskId, DecoderTaskId}) PostTaskMessage(id, CancelBit, false);
    return;
  }
  // The steps running at the click: a transfer that takes the cancel while
  // the posts wait goes on to decode what came, and that is not cancelled.
  const std::int16_t transfer = TransferTaskId, decoder = DecoderTaskId;
  QPointer<frm_dwnStatus> self(this);
  const int r0 = PostTaskMessage(InitTaskId, CancelBit);
  if (!self || closed_) return;
  const int r1 = PostTaskMessage(transfer, CancelBit);
  if (!self || closed_) return;
  const int r2 = PostTaskMessage(decoder, CancelBit);
  if (!self || closed_) return;
  if (r0 * r1 * r2 != 0) closeWindow();
}

bool frm_dwnStatus::WaitsGivenUp() const {
  if (closed_ || closePending_ || IsClosing(this)) return true;
  for (const std::int16_t id : {InitTaskId, TransferTaskId}) {
    const int k = FindTaskSlot(id);
    if (k > 0 && (TaskSlotAt(k).Messages & CancelBit)) return true;
  }
  return false;
}

void frm_dwnStatus::EndOnScreen() {
  tmr_simul_->stop();
  cancel_->setEnabled(false);
  hide();
}

void frm_dwnStatus::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    if (cancel_->isEnabled() && cancel_->isVisible()) cancel_->click();
    e->accept();
    return;
  }
  QWidget::keyPressEvent(e);
}

void frm_dwnStatus::RestartClock() {
  decoding_ = true;
  pendingCaption_.clear();  // the decoder's caption stands
  startMs_ = monotonicMs();
  runtime_->setText(FormatElapsed(0));
}

void frm_dwnStatus::SetStepCaption(const QString& caption) {
  const std::int64_t now = monotonicMs();
  if (now - captionMs_ < ProgressMs) {
    pendingCaption_ = caption;  // shown at the next refresh
    return;
  }
  pendingCaption_.clear();
  captionMs_ = now;
  setWindowTitle(caption);
}

namespace {

// A label's text, set only when it changes (a change repaints it).
void SetLabelText(QLabel* label, const QString& text) {
  if (label->text() != text) label->setText(text);
}

}  // namespace

void frm_dwnStatus::tmr_simul_Timer() {
  if (!retrieval_) return;
  if (!pendingCaption_.isEmpty()) {
    setWindowTitle(pendingCaption_);
    pendingCaption_.clear();
    captionMs_ = monotonicMs();
  }
  SetLabelText(runtime_, FormatElapsed((monotonicMs() - startMs_) / 1000));
  // A decoder counts its own bytes through the image's addresses.
  const ProgressBytes p = decoding_ ? AddressProgress(retrieval_->Image()) : retrieval_->TransferProgress();
  const std::int32_t done = p.done, total = p.total;
  SetLabelText(total_, QStringLiteral("%1KB of %2KB")
                           .arg(done / 1024.0, 0, 'f', 1)
                           .arg(total / 1024.0, 0, 'f', 1));
  const int scaleTw = picture1_->width() * Px;
  const int width = std::min(int(double(done) / (double(total) + 1) * (scaleTw - 60)) + 1, scaleTw);
  if (width == barWidth_ && barPainted_) return;
  barWidth_ = width;
  barPainted_ = true;
  PaintControlGradient(*picture1_, backColour_, 0, barWidth_);
}

void frm_dwnStatus::closeWindow() {
  if (inStep_) {
    closePending_ = true;
    return;
  }
  if (closed_) return;
  closed_ = true;
  Form_Unload();
  hide();
  emit retrievalEnded();
  deleteLater();
}

void frm_dwnStatus::Form_Unload() {
  tmr_simul_->stop();
  EnableDownloadCommands();
  for (auto id : {InitTaskId, TransferTaskId, DecoderTaskId}) DeleteTask(id);
  // The window closes only a port it holds: a log file's decoding never
  // takes it, nor does a retrieval that another command's exchange kept from
  // it until the end; the port then stays as that command left it.
  const DownloadLink& link = CurrentDownloadLink();
  if (portHold_ && link.shutdown) link.shutdown();
  portHold_.reset();
}

// ---- Opening -------------------------------------------------------------------

namespace {

QPointer<frm_dwnStatus>& OpenWindow() {
  static QPointer<frm_dwnStatus> window;
  return window;
}

}  // namespace

namespace {

void Open(bool silent, bool logFileRoad, const QString& logFile) {
  if (OpenWindow() && !OpenWindow()->closed()) {  // one retrieval at a time
    OpenWindow()->raise();
    return;
  }
  frm_dwnStatus::Silent = silent;
  frm_dwnStatus::LogFile = logFileRoad;
  auto* w = new frm_dwnStatus(logFile, MainForm());
  OpenWindow() = w;
  if (!w->closed()) w->show();
}

}  // namespace

void OpenDownloadWindow(bool silent, const QString& logFile) {
  Open(silent, !logFile.isEmpty(), logFile);
}

void OpenInstrumentLogWindow() { Open(false, true, {}); }

void RunDownloadWindowModal(bool silent, const QString& logFile) {
  OpenDownloadWindow(silent, logFile);
  QPointer<frm_dwnStatus> w = OpenWindow();
  if (!w || w->closed()) return;
  QEventLoop loop;
  QObject::connect(w, &frm_dwnStatus::retrievalEnded, &loop, &QEventLoop::quit);
  loop.exec();
}

void InstallDownloadWindow() {
  ShowDownloadWindow = [](bool silent, QString logFile) { OpenDownloadWindow(silent, logFile); };
}

}  // namespace zurozi
