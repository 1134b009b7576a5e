// The Window menu's arrangements of chart windows in the maximised main
// window, on an X display with openbox (run_under_openbox.sh starts both):
// with 2 to 6 charts of different least sizes open (a test for each count),
// Tile puts each window
// (frame and title bar included) in a cell of its own, none over another,
// the cells filling the workspace; Cascade keeps every window in the
// workspace with every title bar in sight. Where the least sizes leave no
// room, the workspace scrolls.
#include "core/ui/filecommands.h"
#include "core/ui/frm_main.h"
#include "platform/windowplace.h"
#include "support/main_window.h"
#include "wm/xwindows.h"

#include <QAction>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zurozi {
namespace {

using test::SettledWindow;

// Logs whose charts differ in panes and series, so in least size.
const char* const Logs[] = {
    ZUROZI_FIXTURES "/../../resources/samples/Formatted WNB.Dat",
    ZUROZI_FIXTURES "/dat/triple.Dat",
    ZUROZI_FIXTURES "/dat/one-pane.Dat",
    ZUROZI_FIXTURES "/../../resources/samples/Quillfin log of Tessarn River.Dat",
    ZUROZI_FIXTURES "/../../resources/samples/Formatted WNB.Dat",
    ZUROZI_FIXTURES "/dat/triple.Dat",
};

// The children as the workspace holds them, measured from its top-left with
// nothing scrolled, bottom of the stack first; and the whole scrollable
// workspace.
struct Arrangement {
  std::vector<QRect> windows;
  std::vector<int> titleBars;  // each window's title bar with its frame, in height
  QRect viewport, workspace;
  bool operator==(const Arrangement&) const = default;
};

Arrangement Measure(const QMdiArea& area) {
  Arrangement out;
  const QScrollBar* h = area.horizontalScrollBar();
  const QScrollBar* v = area.verticalScrollBar();
  const QPoint scrolled(h->value(), v->value());
  for (const QMdiSubWindow* sub : area.subWindowList(QMdiArea::StackingOrder)) {
    out.windows.push_back(sub->geometry().translated(scrolled));
    out.titleBars.push_back(sub->contentsMargins().top());
  }
  out.viewport = QRect(QPoint(0, 0), area.viewport()->size());
  out.workspace = QRect(QPoint(h->minimum(), v->minimum()),
                        area.viewport()->size() + QSize(h->maximum() - h->minimum(), v->maximum() - v->minimum()));
  return out;
}

std::string Show(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height());
}

class MdiArrangementUnderWm : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      GTEST_SKIP() << "needs an X display with a window manager (run_under_openbox.sh)";
    ASSERT_TRUE(test::XWorkArea().isValid()) << "no window manager on the display";
    KeepWindowsOnDesktop();  // as the program's start does
    main_ = test::StartTestMainWindow();
    ASSERT_NE(main_, nullptr);
    area_ = main_->findChild<QMdiArea*>(QStringLiteral("MDIClient"));
    ASSERT_NE(area_, nullptr);
    SettledWindow maximised([this]() -> QWidget* { return main_; }, [](QWidget*, QRect) {});
    maximised.wait();
  }
  void TearDown() override {
    if (main_) test::CloseTestMainWindow();
  }

  // Opens the first `count` logs, each once the chart of the one before is
  // built. A build runs on its window's timer however slowly a busy machine
  // gets to it: the test's time limit is the only bound.
  static void OpenCharts(int count) {
    for (int k = 1; k <= count; ++k) {
      LoadLog(loadmode::CommandLine, 0, QString::fromUtf8(Logs[k - 1]));
      while (test::BuiltCharts() < k) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
  }

  // The arrangement once it has stayed the same for several looks in a row,
  // each after the program has handled what was pending; empty when it kept
  // changing, look after look, as no arrangement the program makes should.
  std::optional<Arrangement> Settled() const {
    constexpr int StillLooks = 4, MostChanges = 40;
    Arrangement last = Measure(*area_);
    for (int still = 0, changes = 0; still < StillLooks;) {
      QCoreApplication::sendPostedEvents();
      QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
      const Arrangement now = Measure(*area_);
      if (now == last) {
        ++still;
        continue;
      }
      if (++changes > MostChanges) return std::nullopt;
      still = 0;
      last = now;
    }
    return last;
  }

  frm_main* main_ = nullptr;
  QMdiArea* area_ = nullptr;
};

void ExpectTiled(const Arrangement& a) {
  QRect bounds;
  qint64 covered = 0;
  for (std::size_t i = 0; i < a.windows.size(); ++i) {
    const QRect& w = a.windows[i];
    EXPECT_TRUE(a.workspace.contains(w)) << "window " << i << " at " << Show(w) << " leaves " << Show(a.workspace);
    for (std::size_t j = i + 1; j < a.windows.size(); ++j)
      EXPECT_FALSE(w.intersects(a.windows[j])) << "window " << i << " at " << Show(w) << " and " << j << " at "
                                               << Show(a.windows[j]) << " overlap";
    bounds |= w;
    covered += qint64(w.width()) * w.height();
  }
  // The cells fill the workspace: no cell is left empty.
  EXPECT_TRUE(bounds.contains(a.viewport)) << Show(bounds) << " does not cover " << Show(a.viewport);
  EXPECT_EQ(covered, qint64(bounds.width()) * bounds.height()) << "a gap among the windows in " << Show(bounds);
}

// Each window lies inside the workspace, and none covers the title bar of a
// window under it.
void ExpectCascaded(const Arrangement& a) {
  for (std::size_t i = 0; i < a.windows.size(); ++i) {
    const QRect& w = a.windows[i];
    EXPECT_TRUE(a.workspace.contains(w)) << "window " << i << " at " << Show(w) << " leaves " << Show(a.workspace);
    const QRect titleBar(w.topLeft(), QSize(w.width(), a.titleBars[i]));
    for (std::size_t j = i + 1; j < a.windows.size(); ++j)
      EXPECT_FALSE(a.windows[j].intersects(titleBar))
          << "window " << j << " at " << Show(a.windows[j]) << " covers the title bar of " << i << " at " << Show(w);
  }
}

// Each count of charts is a test of its own: the windows an arrangement
// resizes redraw their charts, which on a busy machine takes long.
TEST_P(MdiArrangementUnderWm, EveryArrangementKeepsEachWindowInItsPlace) {
  const struct {
    const char* item;
    bool tiled;
  } arrangements[] = {
      {"mnu_wtvertical", true},
      {"mnu_wthorizontal", true},
      {"mnu_wcascade", false},
  };
  const int charts = GetParam();
  OpenCharts(charts);
  for (const auto& arrangement : arrangements) {
    SCOPED_TRACE(std::to_string(charts) + " charts, " + arrangement.item);
    QAction* item = main_->menuItem(QString::fromLatin1(arrangement.item));
    ASSERT_NE(item, nullptr);
    item->trigger();
    const std::optional<Arrangement> a = Settled();
    ASSERT_TRUE(a) << "the windows kept moving";
    ASSERT_EQ(a->windows.size(), std::size_t(charts));
    if (arrangement.tiled) ExpectTiled(*a);
    else ExpectCascaded(*a);
  }
}

INSTANTIATE_TEST_SUITE_P(Charts, MdiArrangementUnderWm, ::testing::Range(2, 7),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

}  // namespace
}  // namespace zurozi
