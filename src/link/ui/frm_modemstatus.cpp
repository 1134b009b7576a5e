#include "link/ui/frm_modemstatus.h"

#include "core/errors.h"
#include "core/ui/frm_main.h"
#include "core/ui/gradient.h"
#include "link/ui/comm.h"
#include "logger/ui/loggerinstall.h"
#include "platform/beep.h"
#include "platform/commerrors.h"
#include "platform/formfit.h"
#include "platform/forms.h"
#include "platform/prompts.h"
#include "platform/twips.h"
#include "platform/waitguard.h"

#include <QEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopedValueRollback>
#include <QTimer>
#include <cmath>
#include <optional>

namespace zurozi {
namespace {

QPointer<frm_modemstatus> g_window;

constexpr int kWidthTw = 3645, kHeightTw = 1200;
constexpr int kRightGapTw = 30, kTopTw = 15;  // the place in the main window's work area
constexpr int kDesignIntervalMs = 500;
constexpr int kMinimisedIntervalMs = 3000;

// The modem picture: a box with its lights off (0) or on (1).
QPixmap ModemPicture(int state, QSize size) {
  QPixmap pm(size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF body(size.width() * 0.1, size.height() * 0.4, size.width() * 0.8, size.height() * 0.35);
  p.setBrush(QColor(200, 200, 200));
  p.setPen(Qt::black);
  p.drawRoundedRect(body, 4, 4);
  for (int i = 0; i < 4; ++i) {
    const bool on = state == 1 ? i % 2 == 0 : i % 2 == 1;
    p.setBrush(on ? QColor(0, 255, 0) : QColor(0, 96, 0));
    p.drawEllipse(QPointF(body.left() + body.width() * (0.2 + 0.2 * i), body.center().y()), 3, 3);
  }
  return pm;
}

}  // namespace

int ModemPictureIntervalMs(double r1, double r2, double r3) {
  return int(std::floor(r1 * 900)) + 100 + int(std::floor(r2 * r3 * 1000));
}

frm_modemstatus::frm_modemstatus(Comm* comm, QWidget* parent) : QWidget(parent), comm_(comm) {
  setObjectName(QStringLiteral("frm_modemstatus"));
  setWindowTitle(QStringLiteral("Modem Status"));
  const FormScale scale(this);
  image_ = new QLabel(this);
  image_->setObjectName(QStringLiteral("Image1"));
  image_->setFrameShape(QFrame::Box);
  image_->setGeometry(scale.rect(60, 60, 795, 690));
  label1_ = new QLabel(this);
  label1_->setObjectName(QStringLiteral("Label1"));
  label1_->setGeometry(scale.rect(900, 120, 2655, 495));
  label1_->setWordWrap(true);
  label1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label2_ = new QLabel(this);
  label2_->setObjectName(QStringLiteral("Label2"));
  label2_->setGeometry(scale.rect(900, 780, 2655, 255));
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setObjectName(QStringLiteral("cancel"));
  cancel_->setGeometry(scale.rect(60, 780, 795, 315));
  timer1_ = new QTimer(this);
  timer1_->setObjectName(QStringLiteral("Timer1"));
  timer1_->setInterval(kDesignIntervalMs);
  connect(timer1_, &QTimer::timeout, this, &frm_modemstatus::Timer1_Timer);
  connect(cancel_, &QPushButton::clicked, this, &frm_modemstatus::cancel_Click);
  GrowToText(cancel_);
  FitWindow(this, scale.size(kWidthTw, kHeightTw), true);
  showPicture(0);
  timer1_->start();
}

void frm_modemstatus::Form_Load() {
  placeInCorner();
  if (frm_main* main = MainForm(); main && main->mdiArea())
    main->mdiArea()->viewport()->installEventFilter(this);
  PaintFormGradient(*this, palette().color(QPalette::Window), 0);
}

// The top right corner of the main window's work area: what is placed is the
// child window with its frame, in the work area's own coordinates.
void frm_modemstatus::placeInCorner() {
  QWidget* host = Forms::Host(this);
  frm_main* main = MainForm();
  if (!main || !main->mdiArea() || host == this) return;
  const int inner = main->mdiArea()->viewport()->width();
  placed_ = QPoint(inner - host->width() - TwipsToPixels(kRightGapTw, this), TwipsToPixels(kTopTw, this));
  host->move(placed_);
}

// While the window stands where it was placed, it keeps to the corner as the
// work area changes size (the main window resized or fitted to the desktop);
// once the user has moved it, it stays where the user put it.
bool frm_modemstatus::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::Resize && Forms::Host(this)->pos() == placed_) placeInCorner();
  return QWidget::eventFilter(watched, e);
}

void frm_modemstatus::showPicture(int which) {
  picture_ = which;
  image_->setPixmap(ModemPicture(which, image_->size()));
}

void frm_modemstatus::activationChanged(bool active) {
  if (active) timer1_->start();
  else timer1_->stop();
}

void frm_modemstatus::Timer1_Timer() {
  if (Forms::Host(this)->isMinimized()) {
    timer1_->stop();
    timer1_->setInterval(kMinimisedIntervalMs);
    return;
  }
  showPicture(picture_ == 1 ? 0 : 1);
  QRandomGenerator& rng = *QRandomGenerator::global();
  const double r1 = rng.generateDouble(), r2 = rng.generateDouble(), r3 = rng.generateDouble();
  timer1_->setInterval(ModemPictureIntervalMs(r1, r2, r3));
}

// Cancel and Hang Up act on the dial or call under way: during the dial they
// break into its waits, as the dial's own command. Otherwise the hang-up is
// an exchange of its own on the port: refused while anything else uses it,
// and claiming it meanwhile. An operation holding the port over the call (a
// retrieval, the monitor) is named, with how to end it first: a muted
// machine plays no beep. A scan, another hang-up or a second click while the
// button's hang-up runs beeps.
void frm_modemstatus::cancel_Click() {
  Comm* comm = comm_ ? comm_.data() : (MainForm() ? MainForm()->comm() : nullptr);
  if (!comm) return;
  std::optional<PortClaim> claim;
  if (!comm->Dialling()) claim.emplace(&comm->Comctrl());
  if (!cancelling_ && claim && !*claim && PortHeldByOperation(&comm->Comctrl())) {
    const bool monitor = PortHolder(&comm->Comctrl()) == MonitorPortHolder();
    prompts().MsgBox(monitor ? QStringLiteral("The Real Time Monitor is using the call. Press Close in the "
                                              "monitor's window to end it first, then hang up.")
                             : QStringLiteral("A retrieval is using the call. Press Cancel in the retrieval's "
                                              "window to end it first, then hang up."),
                     mb::OkOnly | mb::Exclamation, QStringLiteral("Call In Use"));
    return;
  }
  if (cancelling_ || (claim && !*claim)) {
    Beep();
    return;
  }
  // The hang-up waits; the window closes during it (the dialogue closes it),
  // and the program may end.
  const WaitGuard alive({this, comm});
  const QScopedValueRollback<bool> cancelling(cancelling_, true);
  int error = 0;
  if (comm->Comctrl().CDHolding()) {
    comm->Hanger(0);
  } else {
    const std::int16_t r = comm->Quickhangup();
    if (r > 0) error = r;
  }
  if (IsClosing(comm)) return;
  if (error == 0 && comm->Comctrl().PortOpen()) error = comm->Comctrl().setPortOpen(false);
  if (error != 0)
    prompts().MsgBox(QStringLiteral("Error: ") + QString::number(error) + QStringLiteral(" (") +
                         commErrorText(error) +
                         QStringLiteral(") Occurred while trying to cancel the current connection"),
                     mb::OkOnly | mb::Critical, QStringLiteral("Cancel Error"));
}

void ShowModemStatus(const QString& text1, const QString& text2, const QString& buttonCaption,
                     std::int16_t mode, Comm* comm) {
  // A window being unloaded (Close All, the exit's) goes; a new one shows
  // what follows.
  if (g_window && IsClosing(g_window)) g_window = nullptr;
  if (!g_window && mode == statusmode::Close) return;  // nothing to close
  if (!g_window) {
    g_window = new frm_modemstatus(comm);
    if (frm_main* main = MainForm()) {
      QMdiSubWindow* sub = main->AddChild(g_window);
      sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowMinimizeButtonHint);
      sub->setFixedSize(sub->sizeHint());
      g_window->Form_Load();
      QPointer<frm_modemstatus> w = g_window;
      QObject::connect(main->mdiArea(), &QMdiArea::subWindowActivated, g_window,
                       [w, sub](QMdiSubWindow* active) {
                         if (w) w->activationChanged(active == sub);
                       });
    } else {
      Forms::Load(g_window);
      g_window->setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
      KeepOpenOnWindowManagerClose(g_window);
      g_window->Form_Load();
    }
  }
  frm_modemstatus* w = g_window;
  w->Label1()->setText(text1);
  w->Label2()->setText(text2);
  w->cancel()->setText(buttonCaption);
  if (mode == statusmode::Show) {
    QWidget* host = Forms::Host(w);
    host->show();
    w->show();
  } else if (mode == statusmode::Close) {
    // The button's own click may be what closes the window: it goes once the
    // click has returned.
    QWidget* host = Forms::Host(w);
    host->hide();
    g_window = nullptr;
    host->deleteLater();
  }
}

frm_modemstatus* ModemStatusWindow() { return g_window; }

}  // namespace zurozi
