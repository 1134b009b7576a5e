// Chart windows in the main window's workspace: where new ones open, Window >
// Cascade and Tile, a chart squeezed to its title bar, the window icon, and the
// chart printed from the File menu (read back with pdftotext and pdftoppm).
#include <QApplication>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTimer>
#include <gtest/gtest.h>
#include <qcustomplot.h>


#include "../graph_fixtures.h"
#include "core/settings.h"
#include "core/ui/frm_main.h"
#include "core/ui/programicon.h"
#include "graph/ui/dldata.h"
#include "link/ui/comm.h"
#include "platform/chartcontrol.h"
#include "platform/chartlegend.h"
#include "platform/forms.h"
#include "support/main_window.h"
#include "support/scripted_prompts.h"
#include "support/test_home.h"
#include "support/tick_labels.h"

namespace zurozi {
namespace {

using test::TickLabelBoxes;

using test::FillLog;
using test::Minutes;
using test::PaneSpec;

// Collects the toolkit's warnings about painting while a test runs.
class PaintWarnings {
 public:
  PaintWarnings() { previous_ = qInstallMessageHandler(&PaintWarnings::handler); }
  ~PaintWarnings() { qInstallMessageHandler(previous_); }
  static QStringList& seen() {
    static QStringList list;
    return list;
  }

 private:
  static void handler(QtMsgType, const QMessageLogContext&, const QString& text) {
    if (text.contains(QLatin1String("QPainter")) || text.contains(QLatin1String("paint buffer"))) seen().append(text);
  }
  QtMessageHandler previous_ = nullptr;
};

std::vector<float> Wave(int n, float base) {
  std::vector<float> v;
  for (int k = 0; k < n; ++k) v.push_back(base + float(k % 12));
  return v;
}

class ChartWorkspaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frm_main::EndProgram = [] {};
    DataLogs().ResetForTests();
    Main(QString());
    CurrentSettings().HighContrastGraphs = false;
    CurrentSettings().GraphSmoothing = false;
    PaintWarnings::seen().clear();
  }
  void TearDown() override {
    for (QWidget* w : Forms::All())
      if (auto* chart = qobject_cast<DLdata*>(w)) chart->SilentClose = true;
    test::CloseTestMainWindow();
    DataLogs().ResetForTests();
  }

  // A producer's chart window of a three-pane log, built and shown.
  DLdata* Open(const QString& title = QStringLiteral("Site 7")) {
    return Open(title, {PaneSpec{"Level (ft)", 1, 0, {Minutes(Wave(200, 1.0f))}},
                        PaneSpec{"Velocity (ft/s)", 5, 0, {Minutes(Wave(200, 2.0f))}},
                        PaneSpec{"Flow (USGPM)", 4, 0, {Minutes(Wave(200, 30.0f))}}});
  }
  DLdata* Open(const QString& title, const std::vector<PaneSpec>& panes) {
    const std::int16_t slot = DataLogs().TakeSlot().Slot;
    FillLog(DataLogs()[slot], title, panes);
    DLdata* w = NewChartWindow(slot);
    DataLogs().MarkInUse(slot);
    DataLogs()[slot].Window = w;
    w->setWindowTitle(title + QStringLiteral(".Dat"));
    w->tmr_BuildGraph()->start();
    w->tmr_BuildGraph_Timer();
    QApplication::processEvents();
    return w;
  }
  static QMdiSubWindow* Sub(DLdata* w) { return qobject_cast<QMdiSubWindow*>(Forms::Host(w)); }
  static QRect Workspace() { return QRect(QPoint(0, 0), MainForm()->mdiArea()->viewport()->size()); }
  // The chart fills its window above the scroll bar, and its last pane lies
  // inside the chart.
  static void ExpectChartFits(DLdata* w) {
    ChartControl* g = w->dlgraph();
    EXPECT_EQ(g->height(), w->height() - w->HScroll1()->height());
    EXPECT_EQ(g->width(), w->width());
    ASSERT_EQ(g->axisCount(), 3);
    EXPECT_GT(g->paneRect(2).height(), 10);
    EXPECT_LT(g->paneRect(2).bottom(), g->height());
    EXPECT_GT(g->paneRect(0).top(), 0);
  }

  test::TestHome home;
  PaintWarnings warnings;
};

TEST_F(ChartWorkspaceTest, NewChartsOpenInsideTheWorkspaceCascadingFromTheTopLeft) {
  std::vector<QPoint> places;
  for (int i = 0; i < 7; ++i) {
    QMdiSubWindow* sub = Sub(Open(QStringLiteral("Site %1").arg(i)));
    EXPECT_TRUE(Workspace().contains(sub->geometry())) << i;
    places.push_back(sub->pos());
  }
  EXPECT_EQ(places[0], QPoint(0, 0));
  const QPoint step = places[1] - places[0];
  EXPECT_GT(step.x(), 0);
  EXPECT_EQ(step.x(), step.y());
  int restarts = 0;
  for (std::size_t i = 1; i < places.size(); ++i) {
    if (places[i] == QPoint(0, 0))
      ++restarts;
    else
      EXPECT_EQ(places[i], places[i - 1] + step) << i;
  }
  EXPECT_GT(restarts, 0);  // seven charts of 6/7 of the screen's width do not fit in one run
  EXPECT_TRUE(PaintWarnings::seen().isEmpty()) << PaintWarnings::seen().join('\n').toStdString();
}

TEST_F(ChartWorkspaceTest, CascadeAndTileKeepEveryChartUsableAndLaidOut) {
  std::vector<DLdata*> charts;
  for (int i = 0; i < 3; ++i) charts.push_back(Open(QStringLiteral("Site %1").arg(i)));
  MainForm()->mnu_wcascade_Click();
  std::vector<QPoint> places;
  for (DLdata* w : charts) {
    const QRect g = Sub(w)->geometry();
    EXPECT_TRUE(Workspace().contains(g));
    EXPECT_GE(g.width(), Workspace().width() * 2 / 3);
    EXPECT_GE(g.height(), Workspace().height() * 2 / 3);
    places.push_back(g.topLeft());
    ExpectChartFits(w);
  }
  EXPECT_EQ(places[0], QPoint(0, 0));
  EXPECT_LT(places[0].y(), places[1].y());
  EXPECT_LT(places[1].y(), places[2].y());

  // Room for the three charts at their least sizes in two lines, not in one.
  const int least = Sub(charts[0])->minimumHeight();
  MainForm()->resize(1400, MainForm()->height() - Workspace().height() + least * 5 / 2);
  QApplication::processEvents();
  ASSERT_LT(Workspace().height(), 3 * Sub(charts[0])->minimumHeight());
  for (auto tile : {&frm_main::mnu_wthorizontal_Click, &frm_main::mnu_wtvertical_Click}) {
    (MainForm()->*tile)();
    // The charts share the workspace without overlapping, each at least as
    // large as its chart needs (in one line, or in more when one line would
    // squeeze them), the chart whole inside its window's frame.
    int area = 0;
    for (DLdata* w : charts) {
      const QRect g = Sub(w)->geometry();
      EXPECT_TRUE(Workspace().contains(g));
      EXPECT_GE(w->height(), w->minimumHeight());
      EXPECT_GE(w->width(), w->minimumWidth());
      EXPECT_TRUE(Sub(w)->contentsRect().contains(w->geometry()));
      area += g.width() * g.height();
      for (DLdata* other : charts) {
        if (other != w) {
          EXPECT_FALSE(g.intersects(Sub(other)->geometry()));
        }
      }
      ExpectChartFits(w);  // no click or event needed
    }
    EXPECT_GE(area, Workspace().width() * Workspace().height() * 2 / 3);
  }
  EXPECT_TRUE(PaintWarnings::seen().isEmpty()) << PaintWarnings::seen().join('\n').toStdString();
}

TEST_F(ChartWorkspaceTest, MinimiseAndRestoreAllLeaveHiddenWindowsAlone) {
  DLdata* w = Open();
  QWidget* comm = MainForm()->comm();
  ASSERT_NE(comm, nullptr);
  ASSERT_FALSE(comm->isVisible());
  const Qt::WindowStates before = comm->windowState();
  MainForm()->mnu_wsmin_Click();
  EXPECT_TRUE(Sub(w)->isMinimized());
  MainForm()->mnu_wsnorm_Click();
  EXPECT_FALSE(Sub(w)->isMinimized());
  EXPECT_TRUE(Workspace().contains(Sub(w)->geometry()));
  ExpectChartFits(w);
  EXPECT_FALSE(comm->isVisible());
  EXPECT_EQ(comm->windowState(), before);
  EXPECT_TRUE(PaintWarnings::seen().isEmpty()) << PaintWarnings::seen().join('\n').toStdString();
}

TEST_F(ChartWorkspaceTest, AChartSqueezedToItsTitleBarPaintsNothingUntilItGrowsAgain) {
  DLdata* w = Open();
  QMdiSubWindow* sub = Sub(w);
  sub->resize(120, 20);
  QApplication::processEvents();
  w->dlgraph()->setCursorPoint(5);  // the cursor moves while there is no room
  sub->grab();
  QApplication::processEvents();
  EXPECT_TRUE(PaintWarnings::seen().isEmpty()) << PaintWarnings::seen().join('\n').toStdString();
  sub->resize(700, 450);
  QApplication::processEvents();
  ExpectChartFits(w);
  EXPECT_TRUE(w->dlgraph()->plot()->isVisible());
}

// A drag of a chart window's frame sets its geometry, which stops at the
// window's own least size: that must cover the chart's, worked out once the
// chart is built, or the chart runs on outside the frame. At that size the
// legend (a flow triple with its long "Total" entry) keeps clear of the zoom
// buttons.
TEST_F(ChartWorkspaceTest, AChartWindowDraggedSmallKeepsItsChartWholeAndItsLegendClearOfTheButtons) {
  DLdata* w = Open(QStringLiteral("Flow"),
                   {PaneSpec{"Flow (USGPM)", 4, 0,
                             {Minutes(Wave(200, 30.0f)), Minutes(Wave(200, 31.0f)), Minutes(Wave(200, 32.0f))},
                             {QStringLiteral("Minimum Flow"), QStringLiteral("Average Flow"), QStringLiteral("Maximum Flow")}}});
  QMdiSubWindow* sub = Sub(w);
  sub->setGeometry(QRect(20, 20, 160, 120));
  QApplication::processEvents();

  EXPECT_GT(sub->width(), 160);
  EXPECT_GT(sub->height(), 120);
  EXPECT_TRUE(sub->contentsRect().contains(w->geometry()));
  EXPECT_EQ(w->size(), w->minimumSize());
  ChartControl* g = w->dlgraph();
  EXPECT_EQ(g->width(), w->width());
  const QCPLegend* legend = g->plot()->legend;
  ASSERT_GE(legend->itemCount(), 4);
  const QCPAbstractLegendItem* total = legend->item(legend->itemCount() - 1);
  EXPECT_TRUE(static_cast<const ChartLegendItem*>(total)->text().startsWith(QLatin1String("Total: ")));
  const QRect buttons = w->Picture1()->geometry().united(w->Picture2()->geometry());
  for (int i = 0; i < legend->itemCount(); ++i) {
    const QRect entry = legend->item(i)->outerRect();
    EXPECT_FALSE(entry.intersects(buttons)) << i;
    EXPECT_LE(entry.right(), g->width()) << i;
  }
  EXPECT_LT(total->outerRect().right(), buttons.left());
}

// Dragged to its least size, a chart of one to six panes keeps a plot of at
// least 100 pixels in every pane, each with at least two value labels and
// the time axis with at least two dates, no two labels overlapping.
TEST_F(ChartWorkspaceTest, AChartAtItsLeastSizeKeepsEveryPaneReadable) {
  for (int panes : {1, 3, 6}) {
    std::vector<PaneSpec> layout;
    for (int p = 0; p < panes; ++p)
      layout.push_back(PaneSpec{QStringLiteral("Pane %1 (ft)").arg(p + 1), 1, 0,
                                {Minutes(Wave(2000, 1.0f + float(p) * 100.0f))}});
    DLdata* w = Open(QStringLiteral("Least %1").arg(panes), layout);
    QMdiSubWindow* sub = Sub(w);
    sub->setGeometry(QRect(0, 0, 160, 120));
    QApplication::processEvents();
    ASSERT_EQ(w->size(), w->minimumSize()) << panes;
    ChartControl* g = w->dlgraph();
    ASSERT_EQ(g->axisCount(), panes);
    for (int a = 0; a < panes; ++a) {
      const std::string where = std::to_string(panes) + " panes, pane " + std::to_string(a + 1);
      EXPECT_GE(g->paneRect(a).height(), 100) << where;
      EXPECT_LE(g->paneRect(a).bottom(), g->height()) << where;
      const std::vector<QRectF> y = TickLabelBoxes(g->plot()->axisRects()[a]->axis(QCPAxis::atLeft));
      EXPECT_GE(y.size(), 2u) << where;
      for (std::size_t i = 1; i < y.size(); ++i) EXPECT_FALSE(y[i].intersects(y[i - 1])) << where << " value label " << i;
    }
    const std::vector<QRectF> x = TickLabelBoxes(g->plot()->axisRects()[panes - 1]->axis(QCPAxis::atBottom));
    EXPECT_GE(x.size(), 2u) << panes;
    for (std::size_t i = 1; i < x.size(); ++i) EXPECT_FALSE(x[i].intersects(x[i - 1])) << panes << " date label " << i;
    w->SilentClose = true;
    delete sub;
  }
}

TEST_F(ChartWorkspaceTest, WindowsCarryTheProgramsIcon) {
  const QIcon icon = ProgramIcon();
  ASSERT_FALSE(icon.isNull());
  EXPECT_FALSE(icon.pixmap(32, 32).isNull());
  EXPECT_EQ(MainForm()->windowIcon().cacheKey(), icon.cacheKey());
  EXPECT_EQ(Sub(Open())->windowIcon().cacheKey(), icon.cacheKey());
}

// ---- the printed chart -----------------------------------------------------------

QString Output(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(30000)) return {};
  return QString::fromUtf8(p.readAllStandardOutput());
}

// The box of the page's marks (anything not white) in a picture of the page.
QRect MarkedBox(const QImage& page) {
  QRect box;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      if (page.pixelColor(x, y) != QColor(Qt::white)) box |= QRect(x, y, 1, 1);
  return box;
}

TEST_F(ChartWorkspaceTest, PrintedChartFillsThePageWithTextInProportionAndNoCursorLabel) {
  DLdata* w = Open(QStringLiteral("Creamery Outfall"));
  w->dlgraph()->setCursorPoint(40);  // the cursor and its label are on screen
  const QString pdf = home.file(QStringLiteral("chart.pdf"));
  {
    test::ScriptedPrompts script;
    script.printToPdf(pdf);
    MainForm()->mnu_fprint_Click();
  }
  const QString text = Output(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
  ASSERT_FALSE(text.isEmpty());
  for (const char* once : {"Creamery Outfall", "Level (ft)", "Velocity (ft/s)", "Flow (USGPM)", "Date & Time"})
    EXPECT_EQ(text.count(QLatin1String(once)), 1) << once << "\n" << text.toStdString();
  EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("\\d\\d/\\d\\d/\\d{4}"))))  // the cursor label
      << text.toStdString();

  // The title's words stand a line of text high, not a tenth of the page.
  const QString boxes = Output(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
  const QRegularExpression page(QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\""));
  const QRegularExpression word(
      QStringLiteral("yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" yMax=\"([\\d.]+)\">Creamery</word>"));
  const auto pm = page.match(boxes), wm = word.match(boxes);
  ASSERT_TRUE(pm.hasMatch() && wm.hasMatch()) << boxes.toStdString();
  const double pageW = pm.captured(1).toDouble(), pageH = pm.captured(2).toDouble();
  EXPECT_GT(pageW, pageH);  // landscape
  const double titleH = wm.captured(2).toDouble() - wm.captured(1).toDouble();
  EXPECT_GT(titleH, 8.0);
  EXPECT_LT(titleH, pageH * 0.05);

  // The chart covers the page inside its margins.
  const QString png = home.file(QStringLiteral("page"));
  Output(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("20"), QStringLiteral("-png"),
                                   QStringLiteral("-singlefile"), pdf, png});
  const QImage picture(png + QStringLiteral(".png"));
  ASSERT_FALSE(picture.isNull());
  const QRect marked = MarkedBox(picture);
  EXPECT_GT(marked.width(), picture.width() * 0.85);
  EXPECT_GT(marked.height(), picture.height() * 0.8);
  EXPECT_TRUE(picture.rect().adjusted(1, 1, -1, -1).contains(marked.center()));
}

}  // namespace
}  // namespace zurozi
