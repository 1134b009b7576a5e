/*
 * Hosts one log's chart in a window. The constructor builds the chart control, a bottom scroll
 * bar, an 11 ms build timer and three button panels pinned over the chart's top right corner, and
 * wires their signals to the window's handlers. Form_Resize lays them out on every resize, and
 * eventFilter routes the chart's keys to Form_KeyDown and Form_KeyPress. Closing runs
 * Form_QueryUnload, which may ask to save, before Form_Unload stops the timer and, for a positive
 * Myidx, frees the log's slot. NewChartWindow creates a window and binds it to a slot through
 * Myidx and Zoom.
 */
#include "graph/ui/dldata.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

#include "core/datalog.h"
#include "core/filestamp.h"
#include "core/ui/filecommands.h"
#include "core/ui/frm_main.h"
#include "platform/chartcontrol.h"
#include "platform/formfit.h"
#include "platform/forms.h"
#include "platform/prompts.h"
#include "platform/ribbonbutton.h"
#include "platform/runningwork.h"
#include "platform/twips.h"

namespace zurozi {
namespace {

// The button panels are stacked this far apart at the chart's right edge,
// each as tall, so that they touch without covering each other.
constexpr int kPanelStepTwips = 360;

RibbonButton* panelButton(QFrame* panel, const char* name, const QString& text, const QString& tip, int xTwips) {
  auto* b = new RibbonButton(panel);
  b->setObjectName(QLatin1String(name));
  b->setTwoState(false);
  b->setText(text);
  b->setToolTip(tip);
  b->setGeometry(FormScale(panel).rect(xTwips, 0, 420, kPanelStepTwips));
  return b;
}

QFrame* panel(QWidget* parent, const char* name, int widthTwips, int topTwips) {
  auto* p = new QFrame(parent);
  p->setObjectName(QLatin1String(name));
  p->setFrameShape(QFrame::Panel);
  p->setFrameShadow(QFrame::Raised);
  p->setAutoFillBackground(true);
  p->setGeometry(FormScale(parent).rect(0, topTwips, widthTwips, kPanelStepTwips));
  return p;
}

}  // namespace

// A replaceable static; Form_QueryUnload calls it only when set and treats a non-zero result as a
// failed save.
std::function<std::int16_t(std::int16_t, std::int16_t)> DLdata::SaveLog = [](std::int16_t idx, std::int16_t op) {
  return std::int16_t(::zurozi::SaveLog(idx, op));
};

DLdata::DLdata(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("DLdata"));
  setWindowTitle(QLatin1String(DesignCaption));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  createControls();
  // Load: lay out once (no initial size yet), clear the table link, panels on top.
  FirstView = false;
  // FirstView is false during this first layout, so the host is not yet sized to the screen; it is
  // set true at the end for the first later resize.
  Form_Resize();
  TableUp = false;
  Picture1_->raise();
  Picture2_->raise();
  Picture3_->raise();
  IsGraph = true;
  SilentClose = false;
  FirstView = true;
}

DLdata::~DLdata() {
  // Runs the unload only when closing has not already done it.
  if (!unloaded_) Form_Unload();
}

void DLdata::createControls() {
  dlgraph_ = new ChartControl(this);
  dlgraph_->setObjectName(QStringLiteral("dlgraph"));
  // Lets the window see the chart's key presses first.
  dlgraph_->installEventFilter(this);

  HScroll1_ = new QScrollBar(Qt::Horizontal, this);
  HScroll1_->setObjectName(QStringLiteral("HScroll1"));
  HScroll1_->setRange(0, 30000);
  HScroll1_->setSingleStep(30);
  HScroll1_->setPageStep(3000);
  HScroll1_->setEnabled(false);

  tmr_BuildGraph_ = new QTimer(this);
  tmr_BuildGraph_->setObjectName(QStringLiteral("tmr_BuildGraph"));
  tmr_BuildGraph_->setInterval(11);
  connect(tmr_BuildGraph_, &QTimer::timeout, this, &DLdata::tmr_BuildGraph_Timer);

  Picture1_ = panel(this, "Picture1", 1275, 0);
  srb_zoomundo_ = panelButton(Picture1_, "srb_zoomundo", QStringLiteral("<<"), QStringLiteral("Full Zoom Out"), 0);
  srb_zoomout_ = panelButton(Picture1_, "srb_zoomout", QStringLiteral("-"), QStringLiteral("Zoom Out"), 420);
  srb_zoomin_ = panelButton(Picture1_, "srb_zoomin", QStringLiteral("+"), QStringLiteral("Zoom In"), 840);
  Picture2_ = panel(this, "Picture2", 855, 360);
  srb_max_ = panelButton(Picture2_, "srb_max", QStringLiteral("[ ]"), QStringLiteral("Full Screen View"), 0);
  srb_centreMe_ = panelButton(Picture2_, "srb_centreMe", QStringLiteral("o"),
                              QStringLiteral("Centre Graph to Selected Table Point"), 420);
  Picture3_ = panel(this, "Picture3", 435, 735);
  SSRibbon2_ = panelButton(Picture3_, "SSRibbon2", QStringLiteral("+"), QStringLiteral("Zoom In"), 0);
  Picture3_->setVisible(false);
  // The chart keeps Picture1's width free at its top right for the button panels.
  dlgraph_->setCornerReserve(Picture1_->width());
  dlgraph_->setKeepPanesReadable(true);

  connect(HScroll1_, &QScrollBar::valueChanged, this, [this](int) { HScroll1_Change(); });
  connect(dlgraph_, &ChartControl::ZoomIn, this, &DLdata::dlgraph_ZoomIn);
  connect(dlgraph_, &ChartControl::ZoomOut, this, &DLdata::dlgraph_ZoomOut);
  connect(dlgraph_, &ChartControl::CursorMoved, this, &DLdata::dlgraph_CursorMoved);
  connect(dlgraph_, &ChartControl::MouseMove, this, &DLdata::dlgraph_MouseMove);
  connect(dlgraph_, &ChartControl::MouseUp, this, &DLdata::dlgraph_MouseUp);
  connect(dlgraph_, &ChartControl::DataHotSpot, this, &DLdata::dlgraph_DataHotSpot);
  connect(dlgraph_, &ChartControl::SubsetHotSpot, this, &DLdata::dlgraph_SubsetHotSpot);
  connect(srb_centreMe_, &RibbonButton::Click, this, [this](bool) { srb_centreMe_Click(); });
  connect(srb_max_, &RibbonButton::MouseUp, this, [this](int, int, int, int) {
    srb_max_->setValue(false);
    dlgraph_->setPEactions(LAUNCH_MAXIMIZE);
  });
  connect(srb_zoomin_, &RibbonButton::MouseUp, this, [this](int, int, int, int) {
    srb_zoomin_->setValue(false);
    ZoomIn();
  });
  connect(srb_zoomout_, &RibbonButton::MouseUp, this, [this](int, int, int, int) {
    srb_zoomout_->setValue(false);
    ZoomOut();
  });
  connect(srb_zoomundo_, &RibbonButton::MouseUp, this, [this](int, int, int, int) {
    srb_zoomundo_->setValue(false);
    // Zoom 1 followed by ZoomOut: the same steps as the Escape key.
    Zoom = 1;
    ZoomOut();
  });
}

double DLdata::ViewTotal(int p, int s) const {
  // Out-of-range indexes read as a zero total.
  if (p < 0 || s < 0 || p >= ChartTableSize || s >= ChartTableSize) return 0.0;
  return viewTotal_[std::size_t(p)][std::size_t(s)];
}

// ---- layout ------------------------------------------------------------------

void DLdata::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  Form_Resize();
}

void DLdata::Form_Resize() {
  QWidget* host = Forms::Host(this);
  // The screen-based size applies only when the host is neither minimized nor maximized.
  const bool normal = !(host->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized));
  if (normal && FirstView) {
    FirstView = false;
    if (QScreen* screen = host->screen() ? host->screen() : QGuiApplication::primaryScreen()) {
      const QRect s = screen->geometry();
      // Example: a 1920 by 1080 screen gives a host of 1645 by 720.
      host->resize(int(s.width() / 7.0 * 6.0), int(s.height() / 3.0 * 2.0));
    }
  }
  const int w = width(), h = height();
  const int barHeight = HScroll1_->sizeHint().height();
  // The scroll bar takes the bottom row and the chart the rest; max(0) keeps sizes non-negative in
  // a tiny window.
  HScroll1_->setGeometry(0, std::max(0, h - barHeight), std::max(0, w), barHeight);
  dlgraph_->setGeometry(0, 0, std::max(0, w), std::max(0, h - barHeight));
  // Panels stay pinned to the right edge at their own heights.
  for (QFrame* p : {Picture1_, Picture2_, Picture3_}) p->move(std::max(0, w - p->width()), p->y());
}

// The window never gets smaller than its chart needs to keep every pane,
// title and axis readable (Tile and a user's resize stop there), with the
// titles and the legend clear of the zoom buttons over the top right corner.
void DLdata::KeepChartReadable() {
  // Width: the larger of the header's and the time axis's needs; height: the chart's content plus
  // the scroll bar.
  setMinimumSize(std::max(dlgraph_->minimumHeaderWidth(), dlgraph_->minimumTimeAxisWidth()),
                 dlgraph_->minimumContentHeight() + HScroll1_->sizeHint().height());
  // The workspace window takes its least size when it is placed; a size
  // worked out later must be set on it too, or a drag of its frame would
  // still squeeze the chart.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(Forms::Host(this))) {
    const QMargins frame = sub->contentsMargins();
    // The subwindow's frame margins are added so its client area still meets the window's minimum.
    sub->setMinimumSize(minimumSize() + QSize(frame.left() + frame.right(), frame.top() + frame.bottom()));
  }
}

// ---- mouse and keys ----------------------------------------------------------

void DLdata::mouseReleaseEvent(QMouseEvent* e) {
  QWidget::mouseReleaseEvent(e);
  Form_Click();
}

void DLdata::Form_Click() {
  if (Myidx == -1) return;
  const DataLog* log = DataLogs().Find(Myidx);
  // A log with a non-zero CellSiteIndex does not raise or activate the window on a click.
  if (log && log->CellSiteIndex != 0) return;
  QWidget* host = Forms::Host(this);
  host->raise();
  if (auto* sub = qobject_cast<QMdiSubWindow*>(host); sub && sub->mdiArea()) sub->mdiArea()->setActiveSubWindow(sub);
}

void DLdata::Form_KeyDown(int keyCode, int shift) {
  // Code 67 with shift 2 is what eventFilter passes for Ctrl+C; it sets the chart's
  // COPY_BMP_TO_CLIPBOARD action.
  if (keyCode == 67 && shift == 2) dlgraph_->setPEactions(COPY_BMP_TO_CLIPBOARD);
}

void DLdata::Form_KeyPress(int keyAscii) {
  switch (keyAscii) {
    case '+': ZoomIn(); break;
    case '-': ZoomOut(); break;
    case 13: dlgraph_->setPEactions(LAUNCH_MAXIMIZE); break;
    case 27:
      Zoom = 1;
      ZoomOut();
      break;
    default: break;
  }
}

// The window sees its keys before the chart does.
bool DLdata::eventFilter(QObject* watched, QEvent* e) {
  if (watched == dlgraph_ && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    // Only Shift, Ctrl and Alt count, so other modifiers such as the keypad flag do not spoil the
    // match.
    const Qt::KeyboardModifiers mods = k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (k->key() == Qt::Key_C && mods == Qt::ControlModifier) {
      Form_KeyDown(67, 2);
      return true;
    }
    int ascii = 0;
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) ascii = 13;
    else if (k->key() == Qt::Key_Escape) ascii = 27;
    else if (k->text() == QLatin1String("+") || k->text() == QLatin1String("-")) ascii = k->text().at(0).unicode();
    if (ascii) {
      Form_KeyPress(ascii);
      // Handled keys stop here; all others go on to the chart.
      return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

// ---- closing -------------------------------------------------------------------

void DLdata::closeEvent(QCloseEvent* e) {
  RunCloseQuery(e, unloaded_, [this](bool& cancel) { Form_QueryUnload(cancel); }, [this] { Form_Unload(); });
}

void DLdata::Form_QueryUnload(bool& cancel) {
  // A command reading or changing the log ends first; the window then closes.
  const QPointer<DLdata> self(this);
  // A false return cancels this close; the QPointer lets the callback skip the unload when the
  // window is gone by the time it runs.
  if (!CloseWhenIdle(this, Myidx > 0 ? Myidx : 0, [self] {
        if (self) Forms::Unload(self);
      })) {
    cancel = true;
    return;
  }
  // A window still bearing the design caption, or with Myidx -1, closes without a question.
  if (windowTitle() == QLatin1String(DesignCaption) || Myidx == -1) return;
  const DataLog* log = DataLogs().Find(Myidx);
  if (!log || log->InUse == VbFalse) return;
  // A log whose file no longer holds it asks too, though nothing was changed
  // in this window.
  if (log->Modified == VbFalse && !ChangedSince(log->DiskStamp, log->FilePath)) return;
  // One question: what saving onto the log's own file would otherwise ask
  // about is said here, and Yes answers it.
  QString question = QStringLiteral("Do you want to save changes made to ") + windowTitle() + QLatin1Char('?');
  if (const QString note = OwnFileSaveNote(Myidx); !note.isEmpty()) question += QLatin1Char('\n') + note;
  // With SilentClose the answer is No: the window closes without saving.
  const int answer = SilentClose ? mb::No
                                 : prompts().MsgBox(question, mb::YesNoCancel + mb::Question,
                                                    QStringLiteral("Save Changes?"));
  // Cancel, or a save that failed, keeps the window open and marks the main form's save as
  // cancelled.
  bool keep = answer == mb::Cancel;
  if (answer == mb::Yes) {
    // `asked` lives only for the SaveLog call.
    const OwnFileQuestionAnswered asked(Myidx);
    keep = !(SaveLog && SaveLog(Myidx, 0) != 0);
  }
  if (keep) {
    cancel = true;
    if (frm_main* m = MainForm()) m->SaveCancelled = true;
  }
}

void DLdata::Form_Unload() {
  unloaded_ = true;
  // Stopped first, so no build tick runs on an unloaded window.
  tmr_BuildGraph_->stop();
  if (Myidx == -1) return;
  // Only a positive slot is freed; slot 0 is left alone.
  if (Myidx > 0) DataLogs().FreeSlot(Myidx);
  if (TableUp && TableOBJ) Forms::Unload(TableOBJ);
}

// ---- creation ------------------------------------------------------------------

DLdata* NewChartWindow(std::int16_t slot) {
  auto* w = new DLdata;
  if (frm_main* m = MainForm()) {
    // Under the main form the window becomes a hidden workspace child; without one it is loaded on
    // its own.
    QMdiSubWindow* sub = m->AddChild(w);
    sub->hide();
  } else {
    Forms::Load(w);
  }
  // Set after construction, so the constructor's first layout ran with the default Myidx.
  w->Myidx = slot;
  w->Zoom = 0;
  return w;
}

}  // namespace zurozi
