// The Window menu's list of chart windows and the frame's keys for its
// child windows, typed into the main window as a keyboard user types them.
#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "../graph_fixtures.h"
#include "core/settings.h"
#include "core/ui/frm_main.h"
#include "graph/ui/dldata.h"
#include "platform/forms.h"
#include "support/main_window.h"
#include "support/scripted_prompts.h"
#include "support/test_home.h"

namespace zurozi {
namespace {

using test::FillLog;
using test::Minutes;
using test::PaneSpec;

class WindowMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main_ = test::StartTestMainWindow();
    area_ = main_->mdiArea();
    main_->activateWindow();
    QApplication::setActiveWindow(main_);
  }
  void TearDown() override {
    for (QWidget* w : Forms::All())
      if (auto* chart = qobject_cast<DLdata*>(w)) chart->SilentClose = true;
    test::CloseTestMainWindow();
    DataLogs().ResetForTests();
  }

  // A chart window titled `title`, built and shown; `modified` as after an edit.
  QMdiSubWindow* Open(const QString& title, bool modified = false) {
    const std::int16_t slot = DataLogs().TakeSlot().Slot;
    FillLog(DataLogs()[slot], title, {PaneSpec{"Level (ft)", 1, 0, {Minutes({1, 2, 3})}}});
    DLdata* w = NewChartWindow(slot);
    DataLogs().MarkInUse(slot);
    DataLogs()[slot].Window = w;
    DataLogs()[slot].Modified = modified ? VbTrue : VbFalse;
    w->setWindowTitle(title);
    w->tmr_BuildGraph()->start();
    w->tmr_BuildGraph_Timer();
    return qobject_cast<QMdiSubWindow*>(Forms::Host(w));
  }

  // Alt+W, then `key` in the menu that opened.
  void ChooseFromWindowMenu(int key) {
    QApplication::setActiveWindow(main_);  // the offscreen platform forgets it as a menu closes
    QTest::keyClick(main_, Qt::Key_W, Qt::AltModifier);
    QWidget* menu = QApplication::activePopupWidget();
    ASSERT_NE(menu, nullptr) << "Alt+W opened no menu";
    QTest::keyClick(menu, Qt::Key(key));
    QApplication::processEvents();
    if (QWidget* left = QApplication::activePopupWidget()) {
      left->close();
      FAIL() << "the menu is still open after the key " << key;
    }
  }

  QString ActiveTitle() const {
    QMdiSubWindow* sub = area_->activeSubWindow();
    return sub ? sub->windowTitle() : QString();
  }

  test::TestHome home_;
  frm_main* main_ = nullptr;
  QMdiArea* area_ = nullptr;
};

TEST(WindowListCaptionTest, OnlyTheFirstNineItemsCarryTheirDigitAsKey) {
  struct Case {
    int number;
    const char* title;
    const char* caption;
  };
  const Case cases[] = {{1, "Site7.Dat", "&1 Site7.Dat"},
                        {9, "Site7.Dat", "&9 Site7.Dat"},
                        {10, "Site7.Dat", "10 Site7.Dat"},
                        {11, "Site7.Dat", "11 Site7.Dat"},
                        {2, "R&D Flow.Dat", "&2 R&&D Flow.Dat"},
                        {12, "R&D Flow.Dat", "12 R&&D Flow.Dat"}};
  for (const Case& c : cases)
    EXPECT_EQ(WindowListCaption(c.number, QString::fromUtf8(c.title)), QString::fromUtf8(c.caption)) << c.number;
}

// With eleven windows each digit 1 to 9 picks its own window at once.
TEST_F(WindowMenuTest, AltWAndADigitPicksThatWindowWithElevenOpen) {
  QStringList titles;
  for (int k = 1; k <= 11; ++k) {
    titles << QStringLiteral("Log%1.Dat").arg(k);
    Open(titles.back());
  }
  ASSERT_EQ(area_->subWindowList().size(), 11);
  for (int digit = 9; digit >= 1; --digit) {
    ChooseFromWindowMenu(Qt::Key_0 + digit);
    EXPECT_EQ(ActiveTitle(), titles[digit - 1]) << "digit " << digit;
  }
  // Items 10 and 11 are there by their titles, without a key of their own.
  QMenu* menu = main_->findChild<QMenu*>(QStringLiteral("mnu_window"));
  ASSERT_NE(menu, nullptr);
  emit menu->aboutToShow();
  QStringList texts;
  for (QAction* a : menu->actions()) texts << a->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("10 Log10.Dat"))) << texts.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(texts.contains(QStringLiteral("11 Log11.Dat"))) << texts.join(QLatin1Char('|')).toStdString();
}

// After Minimize All, the window chosen in the menu is restored and in front;
// the others stay icons.
TEST_F(WindowMenuTest, AWindowChosenAfterMinimizeAllIsRestoredAndInFront) {
  QMdiSubWindow* subs[] = {Open(QStringLiteral("A.Dat")), Open(QStringLiteral("B.Dat")),
                           Open(QStringLiteral("C.Dat"))};
  main_->mnu_wsmin_Click();
  for (QMdiSubWindow* sub : subs) ASSERT_TRUE(sub->isMinimized());
  ChooseFromWindowMenu(Qt::Key_2);
  EXPECT_FALSE(subs[1]->isMinimized());
  EXPECT_EQ(area_->activeSubWindow(), subs[1]);
  EXPECT_EQ(area_->subWindowList(QMdiArea::StackingOrder).last(), subs[1]) << "in front";
  EXPECT_TRUE(subs[0]->isMinimized());
  EXPECT_TRUE(subs[2]->isMinimized());
}

// Ctrl+F6 goes round the windows; Ctrl+F4 closes the active one, a changed
// chart only after its save question (Cancel keeps it).
TEST_F(WindowMenuTest, CtrlF6MovesToTheNextWindowAndCtrlF4ClosesTheActiveOne) {
  QMdiSubWindow* plain = Open(QStringLiteral("Plain.Dat"));
  QMdiSubWindow* changed = Open(QStringLiteral("Changed.Dat"), true);
  area_->setActiveSubWindow(plain);
  QTest::keyClick(main_, Qt::Key_F6, Qt::ControlModifier);
  EXPECT_EQ(area_->activeSubWindow(), changed);
  QTest::keyClick(main_, Qt::Key_F6, Qt::ControlModifier);
  EXPECT_EQ(area_->activeSubWindow(), plain);
  QTest::keyClick(main_, Qt::Key_F6, Qt::ControlModifier);
  ASSERT_EQ(area_->activeSubWindow(), changed);

  const QPointer<QMdiSubWindow> kept(changed);
  {
    test::ScriptedPrompts prompts;
    prompts.answer(mb::Cancel, QStringLiteral("Do you want to save changes made to Changed.Dat?"));
    QTest::keyClick(main_, Qt::Key_F4, Qt::ControlModifier);
    QApplication::processEvents();
  }
  ASSERT_FALSE(kept.isNull()) << "Cancel keeps the chart";
  EXPECT_EQ(area_->subWindowList().size(), 2);
  {
    test::ScriptedPrompts prompts;
    prompts.answer(mb::No, QStringLiteral("Do you want to save changes made to Changed.Dat?"));
    QTest::keyClick(main_, Qt::Key_F4, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EXPECT_TRUE(kept.isNull());
  ASSERT_EQ(area_->subWindowList().size(), 1);
  area_->setActiveSubWindow(plain);
  QTest::keyClick(main_, Qt::Key_F4, Qt::ControlModifier);  // unchanged: no question
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(area_->subWindowList().isEmpty());
}

}  // namespace
}  // namespace zurozi
