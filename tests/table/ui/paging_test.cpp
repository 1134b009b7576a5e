// What the table shows after it pages, centres and refills, and which rows
// Enter takes once the user has marked some: driven through the grid's own
// mouse and key events, judged by the rows the grid's viewport shows.
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "platform/chartcontrol.h"
#include "platform/ribbonbutton.h"
#include "support/scripted_prompts.h"
#include "table/tablecells.h"
#include "table/ui/dltable.h"
#include "table/ui/tablegrid.h"
#include "table_window_fixture.h"

namespace zurozi {
namespace {

using namespace test;

QString D(int minute) { return DateCellText(kDay0 + minute * kMinute); }

// The data rows wholly in view, as the table counts rows (1 = first data row).
struct Shown {
  int first = -1, last = -1;
  bool Holds(int row) const { return row >= first && row <= last; }
};

Shown ShownRows(const TableGrid* g) {
  Shown s;
  for (int r = 1; r < g->Rows(); ++r)
    if (g->RowIsVisible(r)) {
      if (s.first < 0) s.first = r;
      s.last = r;
    }
  return s;
}

// The grid row whose date cell shows minute `m`; -1 when none does.
int RowOf(const TableGrid* g, int m) {
  for (int r = 1; r < g->Rows(); ++r)
    if (g->TextMatrix(r, 0) == D(m)) return r;
  return -1;
}

class PagingTest : public TableWindowTest {
 protected:
  dltable* OpenLong(int points, int cursorMinute) {
    chart_ = OpenSingle(Minutes(std::vector<float>(std::size_t(points), 1.0f)));
    CursorTo(chart_, 0, kDay0 + cursorMinute * kMinute);
    dltable* t = OpenTable(chart_);
    QApplication::processEvents();
    return t;
  }

  // Mouse events as the window system delivers them to the grid's viewport.
  static void Mouse(TableGrid* g, QEvent::Type type, int row, Qt::MouseButtons held,
                    Qt::KeyboardModifiers mods = Qt::NoModifier) {
    const QPoint at = g->visualRect(g->model()->index(row - 1, 0)).center() + QPoint(0, 1);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, g->viewport()->mapToGlobal(at), button, held, mods);
    QApplication::sendEvent(g->viewport(), &e);
  }
  static void Click(TableGrid* g, int row, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Mouse(g, QEvent::MouseButtonPress, row, Qt::LeftButton, mods);
    Mouse(g, QEvent::MouseButtonRelease, row, Qt::NoButton, mods);
  }
  static void DoubleClick(TableGrid* g, int row) {
    Click(g, row);
    Mouse(g, QEvent::MouseButtonPress, row, Qt::LeftButton);
    Mouse(g, QEvent::MouseButtonDblClick, row, Qt::LeftButton);
    Mouse(g, QEvent::MouseButtonRelease, row, Qt::NoButton);
  }
  static void Drag(TableGrid* g, int from, int to) {
    Mouse(g, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int r = from + 1; r <= to; ++r) Mouse(g, QEvent::MouseMove, r, Qt::LeftButton);
    Mouse(g, QEvent::MouseButtonRelease, to, Qt::NoButton);
  }
  // A move with no button down that changes both coordinates.
  static void Wander(TableGrid* g) {
    const QPoint at(g->viewport()->width() / 3 + 7, g->viewport()->height() / 2 + 5);
    QMouseEvent e(QEvent::MouseMove, at, g->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(g->viewport(), &e);
  }

  // A turn of the mouse wheel over `to` (the grid's viewport or the scroll
  // bar) as the window system delivers it: `steps` steps, away from the user
  // (up the table) when positive.
  static void Wheel(QWidget* to, int steps) {
    const QPointF at(to->width() / 2.0, to->height() / 2.0);
    QWheelEvent e(at, to->mapToGlobal(at), QPoint(), QPoint(0, 120 * steps), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(to, &e);
  }

  std::vector<std::int16_t> InUse() const {
    std::vector<std::int16_t> out;
    for (std::int16_t k = 1; k <= DataLogCount(); ++k)
      if (DataLogs()[k].InUse) out.push_back(k);
    return out;
  }

  // Closes every window but the main one.
  static void CloseAll() {
    for (QWidget* w : Forms::All())
      if (auto* chart = qobject_cast<DLdata*>(w)) chart->SilentClose = true;
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : Forms::All()) windows << w;
    for (const QPointer<QWidget>& w : windows)
      if (w && w != MainForm()) delete Forms::Host(w);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  DLdata* chart_ = nullptr;
};

TEST_F(PagingTest, EveryFillShowsItsWindowFromTheFirstRow) {
  enum Move { Start, Middle, End, PageInTrack, Centre };
  const struct {
    int points;
    Move move;
  } cases[] = {{1000, Start},  {1000, Middle}, {1000, End},   {1000, PageInTrack},
               {1000, Centre}, {60, Start},    {60, Middle},  {60, End}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.points << " points, move " << c.move);
    dltable* t = OpenLong(c.points, 20);
    ASSERT_NE(t, nullptr);
    TableGrid* g = t->grd_table();
    QScrollBar* bar = t->VScroll1();
    int wanted = 0;  // the point the fill was asked to show
    switch (c.move) {
      case Start: bar->setValue(0); break;
      case Middle: bar->setValue(16384); break;
      case End: bar->setValue(32767); break;
      case PageInTrack:
        bar->setValue(0);
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        break;
      case Centre:
        bar->setValue(32767);
        CursorTo(chart_, 0, kDay0 + 700 * kMinute);
        chart_->dlgraph_DataHotSpot(1, 0, 0);
        break;
    }
    wanted = c.move == Centre ? 700 : int(std::floor(double(bar->value()) / 32767 * c.points));
    const Shown shown = ShownRows(g);
    EXPECT_EQ(shown.first, 1);
    EXPECT_GE(shown.last, 11);
    if (wanted >= 11) {
      EXPECT_EQ(t->TopPoint, wanted - 10);
      EXPECT_EQ(g->TextMatrix(11, 0), D(wanted));
    } else {
      EXPECT_EQ(t->TopPoint, 1);
      EXPECT_TRUE(shown.Holds(RowOf(g, std::max(wanted, 1))));
    }
    if (c.move == End) {
      EXPECT_TRUE(shown.Holds(RowOf(g, c.points)));  // the last reading
    }
    CloseAll();
  }
}

TEST_F(PagingTest, MarkingARangeBeyondTheWindowOrRefillingLeavesTheViewOnTheWantedPoint) {
  dltable* t = OpenLong(1000, 500);
  ASSERT_NE(t, nullptr);
  TableGrid* g = t->grd_table();
  // A range from inside the window to far below it.
  t->TopSelectionPoint = 495;
  t->BottomSelectionPoint = 900;
  t->VScroll1()->setValue(16000);
  ASSERT_LT(t->TopPoint, 495);
  EXPECT_EQ(ShownRows(g).first, 1);
  EXPECT_EQ(g->SelTop(), 495 - t->TopPoint + 1);
  EXPECT_EQ(g->SelBottom(), g->Rows() - 1);
  // From far above to the window's first point: row 1 is marked.
  t->TopSelectionPoint = 300;
  t->BottomSelectionPoint = t->TopPoint + 1;
  t->VScroll1()->setValue(16001);
  EXPECT_EQ(ShownRows(g).first, 1);
  EXPECT_EQ(g->SelTop(), 1);
  EXPECT_EQ(g->SelBottom(), 1);

  // The user scrolls the grid down with the keys; a double-click refill
  // shows the window from its first row again.
  t->TopSelectionPoint = t->BottomSelectionPoint = 0;
  g->setFocus();
  g->Select(ShownRows(g).last, 0, ShownRows(g).last, 0);
  for (int k = 0; k < 40; ++k) QTest::keyClick(g, Qt::Key_Down);
  ASSERT_GT(ShownRows(g).first, 1);
  const int row = ShownRows(g).first + 1;
  DoubleClick(g, row);
  EXPECT_EQ(ShownRows(g).first, 1);
  EXPECT_NE(t->TopSelectionPoint, 0);
}

// The ways a user marks rows 5 to 8 (or one row), then Enter.
TEST_F(PagingTest, EnterSnapshotsTheMarkedRowsHoweverTheyWereMarked) {
  enum Way { DoubleClickPair, ReversedPair, DragOver, ClickShiftDown, OneRow, Nothing, ClickAndMoveAway };
  const struct {
    Way way;
    int top, bottom;  // grid rows marked; 0 = none
  } cases[] = {{DoubleClickPair, 5, 8}, {ReversedPair, 5, 8}, {DragOver, 5, 8},      {ClickShiftDown, 5, 8},
               {OneRow, 6, 6},          {Nothing, 0, 0},      {ClickAndMoveAway, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "way " << c.way);
    dltable* t = OpenLong(300, 100);
    ASSERT_NE(t, nullptr);
    TableGrid* g = t->grd_table();
    switch (c.way) {
      case DoubleClickPair:
        DoubleClick(g, 5);
        Wander(g);
        DoubleClick(g, 8);
        break;
      case ReversedPair:
        DoubleClick(g, 8);
        Wander(g);
        DoubleClick(g, 5);
        break;
      case DragOver: Drag(g, 5, 8); break;
      case ClickShiftDown:
        Click(g, 5);
        Wander(g);
        for (int k = 0; k < 3; ++k) QTest::keyClick(g, Qt::Key_Down, Qt::ShiftModifier);
        break;
      case OneRow: DoubleClick(g, 6); break;
      case Nothing: break;
      case ClickAndMoveAway:
        Click(g, 7);
        Wander(g);
        break;
    }
    if (c.top) {
      EXPECT_EQ(g->SelTop(), c.top);
      EXPECT_EQ(g->SelBottom(), c.bottom);
    }
    const int firstMinute = t->TopPoint + c.top - 1;  // sample k lies at minute k
    const int lastMinute = t->TopPoint + c.bottom - 1;
    const std::vector<std::int16_t> before = InUse();
    QTest::keyClick(g, Qt::Key_Return);
    const std::vector<std::int16_t> after = InUse();
    if (!c.top) {
      EXPECT_EQ(after, before);
      EXPECT_EQ(chart_->Zoom, 0);
    } else {
      ASSERT_EQ(after.size(), before.size() + 1);
      const DataLog& snap = DataLogs()[after.back()];
      EXPECT_TRUE(snap.LogTitle.startsWith(QStringLiteral("Snapshot of ")));
      const LogSeries& s = snap.Panes[1].Channels[1].Series[1];
      // The marked rows and one point more at the end.
      ASSERT_EQ(s.PointCount(), c.bottom - c.top + 2);
      EXPECT_EQ(DateCellText(s.PointList[1].Time), D(firstMinute));
      EXPECT_EQ(DateCellText(s.PointList[s.PointCount()].Time), D(lastMinute + 1));
      EXPECT_EQ(chart_->Zoom, 1);
      EXPECT_EQ(DateCellText(chart_->ZoomLow(1)), D(firstMinute));
      EXPECT_EQ(DateCellText(chart_->ZoomHigh(1)), D(lastMinute));
      // The copy of the table takes the same rows.
      if (c.way != OneRow) {
        t->ssr_copyClip()->setValue(true);
        const QStringList lines = QApplication::clipboard()->text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        ASSERT_GE(lines.size(), 2);
        EXPECT_TRUE(lines[lines.size() - (c.bottom - c.top + 1)].startsWith(D(firstMinute)));
        EXPECT_TRUE(lines.back().startsWith(D(lastMinute)));
      }
    }
    CloseAll();
  }
}

// A range marked with Shift+Down (or a double-click pair across pages), then
// paged by the scroll bar: the rows of it in view show marked, and Enter
// takes the range only while some of it shows; otherwise Enter first brings
// it back into view, marked.
TEST_F(PagingTest, AMarkedRangeShowsWhereverTheTablePagesAndEnterTakesItOnlyWhenShown) {
  enum Way { PageAwayThenEnter, PageAwayAndBack, PageIntoItsMiddle, DoubleClickPairAcrossPages };
  const struct {
    Way way;
    int firstMinute, lastMinute;  // the range's first and last rows
    bool enterShowsFirst;         // the first Enter only brings the range into view
  } cases[] = {{PageAwayThenEnter, 94, 97, true},
               {PageAwayAndBack, 94, 97, false},
               {PageIntoItsMiddle, 94, 97, false},
               {DoubleClickPairAcrossPages, 94, 607, false}};
  // The rows of minutes first..last that show marked in the grid's view.
  auto markedInView = [](const TableGrid* g, int first, int last) {
    std::vector<int> rows;
    if (!g->HighLight()) return rows;
    for (int r = std::max(1, g->SelTop()); r >= 1 && r <= g->SelBottom(); ++r) {
      const std::optional<double> d = ParseDateCell(g->TextMatrix(r, 0));
      if (g->RowIsVisible(r) && d && *d >= kDay0 + (first - 0.5) * kMinute && *d <= kDay0 + (last + 0.5) * kMinute)
        rows.push_back(r);
    }
    return rows;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "way " << c.way);
    dltable* t = OpenLong(1000, 100);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->TopPoint, 90);
    TableGrid* g = t->grd_table();
    QScrollBar* bar = t->VScroll1();
    const int home = bar->value();
    if (c.way == DoubleClickPairAcrossPages) {
      DoubleClick(g, 5);
      Wander(g);
      bar->setValue(20000);
      ASSERT_EQ(t->TopPoint, 600);
      EXPECT_TRUE(markedInView(g, c.firstMinute, c.firstMinute).empty());
      DoubleClick(g, 8);
      // From the window's first row to the clicked one.
      EXPECT_EQ(markedInView(g, c.firstMinute, c.lastMinute), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    } else {
      Click(g, 5);
      Wander(g);
      for (int k = 0; k < 3; ++k) QTest::keyClick(g, Qt::Key_Down, Qt::ShiftModifier);
      ASSERT_EQ(markedInView(g, 94, 97), (std::vector<int>{5, 6, 7, 8}));
      bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
      ASSERT_GT(t->TopPoint, 97);
      EXPECT_TRUE(markedInView(g, 94, 97).empty());
      if (c.way == PageAwayAndBack) {
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        EXPECT_EQ(bar->value(), home);
        EXPECT_EQ(markedInView(g, 94, 97), (std::vector<int>{5, 6, 7, 8}));
      } else if (c.way == PageIntoItsMiddle) {
        bar->setValue(int(std::ceil(106 * 32767.0 / 1000)));
        ASSERT_EQ(t->TopPoint, 96);
        EXPECT_EQ(markedInView(g, 94, 97), (std::vector<int>{1, 2}));
      }
    }
    const std::vector<std::int16_t> before = InUse();
    if (c.enterShowsFirst) {
      QTest::keyClick(g, Qt::Key_Return);
      EXPECT_EQ(InUse(), before);
      EXPECT_EQ(chart_->Zoom, 0);
      const std::vector<int> rows = markedInView(g, c.firstMinute, c.lastMinute);
      EXPECT_EQ(rows.size(), std::size_t(c.lastMinute - c.firstMinute + 1));
      EXPECT_EQ(g->TextMatrix(rows.empty() ? 0 : rows.front(), 0), D(c.firstMinute));
      // Paging goes on from the range.
      EXPECT_NEAR(double(bar->value()) / 32767 * 1000, t->StartPoint(), 1.0);
    }
    QTest::keyClick(g, Qt::Key_Return);
    const std::vector<std::int16_t> after = InUse();
    ASSERT_EQ(after.size(), before.size() + 1);
    const LogSeries& s = DataLogs()[after.back()].Panes[1].Channels[1].Series[1];
    // The range's rows and one point more at the end.
    ASSERT_EQ(s.PointCount(), c.lastMinute - c.firstMinute + 2);
    EXPECT_EQ(DateCellText(s.PointList[1].Time), D(c.firstMinute));
    EXPECT_EQ(DateCellText(s.PointList[s.PointCount()].Time), D(c.lastMinute + 1));
    EXPECT_EQ(DateCellText(chart_->ZoomLow(1)), D(c.firstMinute));
    EXPECT_EQ(DateCellText(chart_->ZoomHigh(1)), D(c.lastMinute));
    CloseAll();
  }
}

// The minute of the reading in the first row in view (sample k lies at
// minute k); -1 when that row holds none.
int FirstShownMinute(const TableGrid* g) {
  const std::optional<double> d = ParseDateCell(g->TextMatrix(ShownRows(g).first, 0));
  return d ? int(std::lround((*d - kDay0) / kMinute)) : -1;
}

// In the table of a 96,128-row log the wheel (over the rows or the scroll
// bar), PageUp/PageDown and Ctrl+Home/Ctrl+End move through the whole log:
// through the table's scroll bar, whose fill shows the rows from the first
// row on. The chart's cursor and the marked range stay where they are.
TEST_F(PagingTest, TheWheelAndThePagingKeysMoveThroughTheWholeLog) {
  constexpr int N = 96128;
  dltable* t = OpenLong(N, 20);
  ASSERT_NE(t, nullptr);
  TableGrid* g = t->grd_table();
  QScrollBar* bar = t->VScroll1();
  ChartControl* chart = chart_->dlgraph();
  const int lines = QApplication::wheelScrollLines();
  QTest::keyClick(g, Qt::Key_Home, Qt::ControlModifier);
  ASSERT_EQ(g->TextMatrix(1, 0), D(1));
  // A row clicked (the chart's cursor on it), then rows 5 to 8 marked.
  Click(g, 5);
  Wander(g);
  for (int k = 0; k < 3; ++k) QTest::keyClick(g, Qt::Key_Down, Qt::ShiftModifier);
  const int top = t->TopSelectionPoint, bottom = t->BottomSelectionPoint;
  ASSERT_EQ(top, 5);
  ASSERT_EQ(bottom, 9);
  const int cursorSubset = chart->cursorSubset(), cursorPoint = chart->cursorPoint();
  const auto expectFilledByTheBar = [&](const char* after) {
    SCOPED_TRACE(after);
    EXPECT_EQ(ShownRows(g).first, 1);
    EXPECT_EQ(t->StartPoint(), int(std::floor(double(bar->value()) / 32767 * N)));
    EXPECT_EQ(t->TopSelectionPoint, top);
    EXPECT_EQ(t->BottomSelectionPoint, bottom);
    EXPECT_EQ(chart->cursorSubset(), cursorSubset);
    EXPECT_EQ(chart->cursorPoint(), cursorPoint);
  };
  // The scroll bar stops every 32767th of the log: the view lands on the
  // wanted row or up to one stop (2.93 rows) short of it, never past it (a
  // page would skip rows), and it always moves.
  const auto expectMovedBy = [&](int from, int rows, const char* after) {
    const int now = FirstShownMinute(g);
    if (rows > 0) {
      EXPECT_LE(now - from, rows) << after;
      EXPECT_GE(now - from, std::max(1, rows - 2)) << after;
    } else {
      EXPECT_GE(now - from, rows) << after;
      EXPECT_LE(now - from, std::min(-1, rows + 2)) << after;
    }
  };
  int from = FirstShownMinute(g);
  ASSERT_EQ(from, t->TopPoint);
  Wheel(g->viewport(), -1);
  expectMovedBy(from, lines, "one step of the wheel down");
  expectFilledByTheBar("one step of the wheel down");
  from = FirstShownMinute(g);
  Wheel(g->viewport(), -100);
  expectMovedBy(from, 100 * lines, "a hundred steps down");
  from = FirstShownMinute(g);
  Wheel(bar, 50);
  expectMovedBy(from, -50 * lines, "fifty steps up, over the scroll bar");
  expectFilledByTheBar("the wheel over the scroll bar");

  // A page: the last row in view becomes the first, and back.
  g->setFocus();
  from = FirstShownMinute(g);
  const int lastShown = from + ShownRows(g).last - ShownRows(g).first;
  ASSERT_GT(lastShown - from, 10);
  QTest::keyClick(g, Qt::Key_PageDown);
  expectMovedBy(from, lastShown - from, "PageDown");
  expectFilledByTheBar("PageDown");
  QTest::keyClick(g, Qt::Key_PageUp);
  EXPECT_NEAR(FirstShownMinute(g), from, 2) << "PageUp";

  // The end: the last reading in view; neither the wheel nor PageDown goes further.
  QTest::keyClick(g, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(bar->value(), 32767);
  EXPECT_TRUE(ShownRows(g).Holds(RowOf(g, N)));
  expectFilledByTheBar("Ctrl+End");
  const int endTop = t->TopPoint;
  Wheel(g->viewport(), -3);
  QTest::keyClick(g, Qt::Key_PageDown);
  EXPECT_EQ(t->TopPoint, endTop);
  EXPECT_EQ(bar->value(), 32767);
  Wheel(g->viewport(), 2);
  EXPECT_LT(t->TopPoint, endTop);

  // The start: the first reading in row 1, and the marked rows shown marked.
  QTest::keyClick(g, Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(bar->value(), 0);
  EXPECT_EQ(g->TextMatrix(1, 0), D(1));
  expectFilledByTheBar("Ctrl+Home");
  EXPECT_TRUE(g->HighLight());
  EXPECT_EQ(g->SelTop(), top);
  EXPECT_EQ(g->SelBottom(), bottom - 1);
  EXPECT_TRUE(ShownRows(g).Holds(bottom - 1));
  Wheel(g->viewport(), 1);
  EXPECT_EQ(g->TextMatrix(1, 0), D(1));
}

// A fill that meets an event box starts before it (two rows a box): the
// wheel and PageDown still go on, step by step, down to the end and back up.
TEST_F(PagingTest, TheWheelGoesOnPastEventBoxes) {
  std::vector<Sample> samples;
  for (int m = 1; m <= 990; ++m) {
    samples.push_back({kDay0 + m * kMinute, float(m % 50)});
    if (m % 40 == 0) AppendBox(samples, m, m + 1, float(m % 50), 3.91f, 0.0f, 1.0f), ++m;
  }
  chart_ = OpenSingle(samples);
  CursorTo(chart_, 0, kDay0 + kMinute);
  dltable* t = OpenTable(chart_);
  ASSERT_NE(t, nullptr);
  QApplication::processEvents();
  TableGrid* g = t->grd_table();
  QScrollBar* bar = t->VScroll1();
  QTest::keyClick(g, Qt::Key_Home, Qt::ControlModifier);
  ASSERT_EQ(t->TopPoint, 1);
  for (const int step : {-1, 1}) {
    SCOPED_TRACE(step < 0 ? "down" : "up");
    const int end = step < 0 ? 32767 : 0;
    int moves = 0;
    while (bar->value() != end && moves < 5000) {
      const int before = t->TopPoint;
      Wheel(g->viewport(), step);
      ++moves;
      if (step < 0) ASSERT_GT(t->TopPoint, before) << "at point " << before;
      else ASSERT_LT(t->TopPoint, before) << "at point " << before;
    }
    EXPECT_LT(moves, 5000);
    if (step < 0) EXPECT_TRUE(ShownRows(g).Holds(RowOf(g, 990)));  // the last reading
  }
  EXPECT_EQ(t->TopPoint, 1);
  // PageDown from the top to the end, never standing still.
  int pages = 0;
  while (bar->value() != 32767 && pages < 1000) {
    const int before = t->TopPoint;
    QTest::keyClick(g, Qt::Key_PageDown);
    ++pages;
    ASSERT_GT(t->TopPoint, before);
  }
  EXPECT_LT(pages, 1000);
}

// The print offers the table's selection only while a range is marked; a
// range paged out of view is brought into view before the dialog opens, and
// the rows printed are the rows shown marked.
TEST_F(PagingTest, PrintOffersTheSelectionOnlyForAMarkedRangeAndShowsItFirst) {
  dltable* t = OpenLong(1000, 100);
  ASSERT_NE(t, nullptr);
  TableGrid* g = t->grd_table();
  auto printed = [&](const QString& name, QPrinter::PrintRange range, const std::function<void()>& whileShown) {
    const QString pdf = home.file(name);
    ScriptedPrompts script;
    script.printToPdf(pdf, range).whileShown(whileShown);
    Activate(t);
    main_->mnu_fprint_Click();
    EXPECT_EQ(script.shown().size(), 1u);
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return std::make_pair(!script.shown().empty() && script.shown()[0].selectionOffered,
                          QString::fromUtf8(p.readAllStandardOutput()));
  };
  // Only the clicked row highlighted: no range, no selection to offer.
  Click(g, 5);
  EXPECT_FALSE(printed(QStringLiteral("cursor.pdf"), QPrinter::AllPages, [] {}).first);

  // Rows 5 to 8 (minutes 94 to 97) marked, then paged out of view.
  Wander(g);
  for (int k = 0; k < 3; ++k) QTest::keyClick(g, Qt::Key_Down, Qt::ShiftModifier);
  ASSERT_EQ(t->TopSelectionPoint, 94);
  t->VScroll1()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  ASSERT_GT(t->TopPoint, 97);
  bool shownWhileAsked = false;
  const auto [offered, text] = printed(QStringLiteral("range.pdf"), QPrinter::Selection, [&] {
    const int first = RowOf(g, 94), last = RowOf(g, 97);
    shownWhileAsked = first > 0 && last > 0 && g->HighLight() && g->SelTop() == first && g->SelBottom() == last &&
                      ShownRows(g).Holds(first) && ShownRows(g).Holds(last);
  });
  EXPECT_TRUE(offered);
  EXPECT_TRUE(shownWhileAsked);
  for (int m = 94; m <= 97; ++m) EXPECT_TRUE(text.contains(D(m))) << m;
  EXPECT_FALSE(text.contains(D(93)) || text.contains(D(98))) << text.toStdString();
}

}  // namespace
}  // namespace zurozi
