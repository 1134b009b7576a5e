// The table window: controls, layout, keys, mouse and its unload.
#include "table/ui/dltable.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>

#include "core/datalog.h"
#include "core/ui/frm_main.h"
#include "graph/ui/dldata.h"
#include "platform/beep.h"
#include "platform/chartcontrol.h"
#include "platform/formfit.h"
#include "platform/forms.h"
#include "platform/ribbonbutton.h"
#include "platform/runningwork.h"
#include "platform/twips.h"
#include "table/rowmodel.h"
#include "table/ui/reportpage.h"
#include "table/ui/tablegrid.h"

namespace zurozi {
namespace {

constexpr int kScrollMax = 32767;

QFrame* buttonPanel(QWidget* parent, const char* name) {
  auto* p = new QFrame(parent);
  p->setObjectName(QLatin1String(name));
  p->setFrameShape(QFrame::Panel);
  p->setFrameShadow(QFrame::Raised);
  p->setAutoFillBackground(true);
  p->resize(FormScale(parent).size(420, 375));
  return p;
}

RibbonButton* panelButton(QFrame* panel, const char* name, const QString& text, const QString& tip, bool twoState) {
  auto* b = new RibbonButton(panel);
  b->setObjectName(QLatin1String(name));
  b->setTwoState(twoState);
  b->setText(text);
  b->setToolTip(tip);
  b->setGeometry(panel->rect());
  return b;
}

// Shift state of a key or mouse event: 1 Shift, 2 Ctrl, 4 Alt.
int shiftState(Qt::KeyboardModifiers m) {
  return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

int buttonState(Qt::MouseButtons b) {
  return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
}

}  // namespace

dltable::dltable(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("dltable"));
  setWindowTitle(QStringLiteral("dltable"));
  createControls();
  // Load.
  FirstFill_ = true;
  Form_Resize();
  IsGraph = false;
  SelectTop_ = true;
}

dltable::~dltable() {
  if (!unloaded_) Form_Unload();
}

void dltable::createControls() {
  grid_ = new TableGrid(this);
  grid_->installEventFilter(this);
  grid_->viewport()->installEventFilter(this);
  grid_->viewport()->setMouseTracking(true);
  scroll_ = new QScrollBar(Qt::Vertical, this);
  scroll_->setObjectName(QStringLiteral("VScroll1"));
  scroll_->setRange(0, kScrollMax);
  scroll_->resize(std::max(TwipsToPixels(255, this), scroll_->sizeHint().width()), scroll_->height());
  scroll_->installEventFilter(this);

  picture1_ = buttonPanel(this, "Picture1");
  centre_ = panelButton(picture1_, "scd_Centre", QStringLiteral("o"),
                        QStringLiteral("Centre Table to Selected Graph Point"), false);
  pctExcel_ = buttonPanel(this, "pct_ExcelButton");
  excel_ = panelButton(pctExcel_, "ssr_ExcelDump", QStringLiteral("X"), QStringLiteral("Start Transfer to Excel"),
                       true);
  pctCopy_ = buttonPanel(this, "pct_CopyClip");
  copy_ = panelButton(pctCopy_, "ssr_copyClip", QStringLiteral("C"), QStringLiteral("Copy table to clipboard"),
                      true);

  // A click that extends the selection (Shift) marks rows, and the release
  // that ends a double-click belongs to it: neither is a row click.
  connect(grid_, &QTableWidget::cellClicked, this, [this](int, int) {
    if (!grid_->Extending() && !grid_->EndingDoubleClick()) grd_table_Click();
  });
  connect(grid_, &TableGrid::RowsMarked, this, &dltable::takeMarkedRows);
  connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int, int) { grd_table_DblClick(); });
  connect(scroll_, &QScrollBar::valueChanged, this, [this](int) { VScroll1_Change(); });
  connect(centre_, &RibbonButton::MouseUp, this,
          [this](int b, int s, int x, int y) { scd_Centre_MouseUp(b, s, x, y); });
  connect(copy_, &RibbonButton::Click, this, [this](bool) { ssr_copyClip_Click(); });
  connect(excel_, &RibbonButton::Click, this, [this](bool) { ssr_ExcelDump_Click(); });
}

QWidget* dltable::chartWindow() const {
  const DataLog* l = log();
  if (l && l->Window) return qobject_cast<QWidget*>(l->Window.data());
  return GraphOBJ ? GraphOBJ->parentWidget() : nullptr;
}

const DataLog* dltable::log() const { return DataLogs().Find(Myidx); }

// ---- layout ----------------------------------------------------------------

void dltable::Form_Resize() {
  const QList<QWidget*> parts = {scroll_, grid_, picture1_, pctExcel_, pctCopy_};
  for (QWidget* w : parts) w->hide();
  // The scroll bar at the right edge, the three buttons in a column beside
  // it from below the header row down, the grid filling the rest: the
  // buttons never cover a cell.
  const int w = width(), h = height();
  const int buttons = picture1_->width();
  scroll_->setGeometry(w - scroll_->width(), 0, scroll_->width(), std::max(0, h));
  grid_->setGeometry(0, 0, std::max(0, w - scroll_->width() - buttons), std::max(0, h));
  picture1_->move(w - scroll_->width() - buttons, grid_->HeaderRowHeight());
  pctExcel_->move(picture1_->x(), picture1_->y() + picture1_->height());
  pctCopy_->move(pctExcel_->x(), pctExcel_->y() + pctExcel_->height());
  fitColumns();
  for (QWidget* part : parts) part->show();
  picture1_->raise();
  pctExcel_->raise();
  pctCopy_->raise();
}

void dltable::fitColumns() {
  const int cols = grid_->Cols();
  if (cols <= 0) return;
  std::vector<double> need(std::size_t(cols), 0.0);
  for (std::size_t c = 0; c < need.size() && c < columnNeed_.size(); ++c) need[c] = columnNeed_[c];
  // The grid's room inside its frame; where the columns need more, they keep
  // their need and the grid scrolls sideways.
  const int room = std::max(0, grid_->width() - 2 * grid_->frameWidth());
  std::vector<double> widths = FitColumnWidths(need, room);
  if (widths.empty()) widths = need;
  for (int c = 0; c < cols; ++c) grid_->setColumnWidth(c, std::max(0, int(std::floor(widths[std::size_t(c)]))));
}

void dltable::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  Form_Resize();
}

// Losing the focus: a table dragged above its chart window's top + 450 twips
// moves back down to it.
void dltable::Form_Deactivate() {
  QWidget* chart = chartWindow();
  if (!chart) return;
  QWidget* host = Forms::Host(this);
  const int limit = Forms::Host(chart)->y() + TwipsToPixels(450, this);
  if (host->y() < limit) host->move(host->x(), limit);
}

// ---- keys and mouse ---------------------------------------------------------

void dltable::Form_KeyDown(int keyCode, int shift) {
  if (keyCode == 67 && shift == 2) copySelectedCells();
}

void dltable::copySelectedCells() {
  // Rows that rely on an empty first pane are not there to copy: said as the
  // copy button says it, and the clipboard keeps what it held.
  if (const DataLog* l = log(); l && RowModel(*l, PaneIdx_, ChanIdx_, SeriesIdx_).lacksFirstPaneReadings()) {
    SayNoFirstPaneReadings(QStringLiteral("copy"));
    return;
  }
  const int left = grid_->SelLeft(), right = grid_->SelRight();
  if (left == -1 || right == -1) {
    Beep();
    return;
  }
  TableBusy_ = true;
  auto line = [&](int row) {
    QString text;
    for (int c = left; c <= right; ++c) text += grid_->TextMatrix(row, c) + QLatin1Char('\t');
    text.chop(1);
    return text + QLatin1Char('\r');
  };
  QString text = line(0);
  for (int r = grid_->SelTop(); r <= grid_->SelBottom(); ++r) text += line(r);
  text.chop(1);
  QApplication::clipboard()->setText(text);
  TableBusy_ = false;
}

void dltable::keyPressEvent(QKeyEvent* e) {
  if (pageByKey(e)) return;
  Form_KeyDown(e->key() == Qt::Key_C ? 67 : e->key(), shiftState(e->modifiers()));
  e->accept();
}

// Enter: the chart zooms to the selected range and the Snapshot tool makes a
// new log of it; with no range there is nothing to take. A range that the
// grid does not show marked (paged away, or another row clicked since) is
// shown first: the next Enter takes it.
void dltable::grd_table_KeyDown(int keyCode, int) {
  if (keyCode != 13) return;
  if (!hasSelectedRange()) {
    Beep();
    return;
  }
  if (bringSelectedRangeIntoView()) return;
  if (QWidget* chart = chartWindow())
    QMetaObject::invokeMethod(chart, "extZoomIn", Q_ARG(double, TopSelectionDate), Q_ARG(double, BottomSelectionDate));
  // The main window's Snapshot tool makes a new log of the zoomed range.
  if (frm_main* m = MainForm(); m && m->metaObject()->indexOfMethod("mnu_TSnapshot_Click()") >= 0)
    QMetaObject::invokeMethod(m, "mnu_TSnapshot_Click");
}

void dltable::VScroll1_KeyDown(int keyCode, int) {
  if (keyCode == 88) scroll_->setVisible(!scroll_->isVisible());
}

void dltable::grd_table_MouseMove(int button, int, double x, double y) {
  if (ClickPending_ && button == 0 && x != LastMouseX_ && y != LastMouseY_) {
    TopSelectionPoint = 0;
    BottomSelectionPoint = 0;
    SelectTop_ = true;
  }
  LastMouseX_ = x;
  LastMouseY_ = y;
}

bool dltable::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::Wheel && (watched == grid_->viewport() || watched == scroll_)) {
    if (pageByWheel(static_cast<QWheelEvent*>(e))) return true;
  } else if (e->type() == QEvent::KeyPress && (watched == grid_ || watched == scroll_)) {
    auto* k = static_cast<QKeyEvent*>(e);
    const int shift = shiftState(k->modifiers());
    if (pageByKey(k)) return true;
    // The window sees every key first.
    if (k->key() == Qt::Key_C && shift == 2) {
      Form_KeyDown(67, 2);
      return true;
    }
    if (watched == grid_ && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
      grd_table_KeyDown(13, shift);
      return true;
    }
    if (watched == scroll_ && k->key() == Qt::Key_X) {
      VScroll1_KeyDown(88, shift);
      return true;
    }
  } else if (e->type() == QEvent::MouseMove && watched == grid_->viewport()) {
    auto* m = static_cast<QMouseEvent*>(e);
    grd_table_MouseMove(buttonState(m->buttons()), shiftState(m->modifiers()), m->position().x(),
                        m->position().y());
  }
  return QWidget::eventFilter(watched, e);
}

// ---- unload ------------------------------------------------------------------

void dltable::closeEvent(QCloseEvent* e) {
  // The transfer reads the log while it yields: it ends first, and the
  // window closes once it has finished.
  const QPointer<dltable> self(this);
  if (!CloseWhenIdle(this, 0, [self] {
        if (self) Forms::Unload(self);
      })) {
    e->ignore();
    return;
  }
  Form_Unload();
  e->accept();
}

void dltable::Form_Unload() {
  if (unloaded_) return;
  unloaded_ = true;
  auto* chart = qobject_cast<DLdata*>(chartWindow());
  if (!chart && GraphOBJ) chart = qobject_cast<DLdata*>(GraphOBJ->parentWidget());
  if (chart && chart->TableOBJ == this) {
    chart->TableUp = false;
    chart->TableOBJ = nullptr;
    if (chart->srb_centreMe()) chart->srb_centreMe()->setEnabled(false);
  }
}

}  // namespace zurozi
