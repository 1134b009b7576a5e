// The Window menu lists the monitor's windows by name, so a keyboard user
// finds the status window, whose Close ends the monitor.
#include "logger/ui/monitor_fixture.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>

namespace zurozi::test {
namespace {

// The window items of the Window menu as it opens, without their "&n " keys.
QStringList WindowItems(frm_main& main) {
  QMenu* menu = main.findChild<QMenu*>(QStringLiteral("mnu_window"));
  if (!menu) return {};
  emit menu->aboutToShow();
  QStringList names;
  const QRegularExpression item(QStringLiteral("^&?(\\d+) (.*)$"));
  for (QAction* a : menu->actions())
    if (const auto m = item.match(a->text()); a->isCheckable() && m.hasMatch()) names << m.captured(2);
  return names;
}

TEST_F(MonitorTest, TheWindowMenuNamesTheMonitorsWindows) {
  const struct {
    std::uint16_t model;
    QStringList shown;
  } cases[] = {
      {60, {"Real Time Monitor", "Quillfin Setup", "Real Time Level", "Real Time Velocity", "Real Time Temperature"}},
      {61, {"Real Time Monitor", "Quillfin Setup", "Real Time Velocity"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    useLogger(LoggerAt(c.model));
    frm_DataPackRT* w = start();
    ASSERT_TRUE(w);
    QStringList items = WindowItems(*main);
    items.sort();
    QStringList shown = c.shown;
    shown.sort();
    EXPECT_EQ(items, shown);

    // Chosen from the menu, the status window comes to the front.
    QMenu* menu = main->findChild<QMenu*>(QStringLiteral("mnu_window"));
    for (QAction* a : menu->actions())
      if (a->text().endsWith(QStringLiteral(" Real Time Monitor"))) a->trigger();
    EXPECT_EQ(main->mdiArea()->activeSubWindow(), Forms::Host(w));
    w->cmd_close()->click();
    flushDeletes();
  }
}

}  // namespace
}  // namespace zurozi::test
