// A toolbar button acts on the release of a press made on it, and only while
// that press still stands: a box that blocks its window, or the window
// hidden, between the press and its release ends the press, so a release
// that comes later starts nothing.
#include "platform/ribbonbutton.h"

#include <QDialog>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace zurozi {
namespace {

TEST(RibbonButtonTest, APressEndsWhenItsWindowIsBlockedOrHidden) {
  struct Case {
    const char* name;
    std::function<void(QWidget& window)> between;  // from the press to the release
    int clicks;
  };
  const std::vector<Case> cases = {
      {"nothing in between", [](QWidget&) {}, 1},
      {"a box blocks the window",
       [](QWidget& window) {
         QDialog box(&window);
         box.setModal(true);
         box.show();
         ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
         box.hide();
       },
       0},
      {"the window is hidden and shown again",
       [](QWidget& window) {
         window.hide();
         window.show();
         ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool twoState : {false, true}) {
      QWidget window;
      auto* layout = new QVBoxLayout(&window);
      auto* button = new RibbonButton(&window);
      button->setTwoState(twoState);
      layout->addWidget(button);
      window.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
      int clicks = 0;
      QObject::connect(button, &RibbonButton::Click, [&clicks] { ++clicks; });

      QTest::mousePress(button, Qt::LeftButton);
      c.between(window);
      QTest::mouseRelease(button, Qt::LeftButton);
      EXPECT_EQ(clicks, c.clicks) << "two-state " << twoState;
      EXPECT_EQ(button->Value(), c.clicks > 0);
      EXPECT_FALSE(button->isDown());
    }
  }
}

}  // namespace
}  // namespace zurozi
