// The record of commands that run over several yields: which log use is
// refused beside which, and a close that waits for them (with a question for
// those that can stop) and is made again once they have ended.
#include "platform/runningwork.h"

#include "platform/prompts.h"
#include "support/scripted_prompts.h"

#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <optional>

namespace zurozi {
namespace {

TEST(RunningWork, ReadersShareALogThatNoneMayChangeMeanwhile) {
  {
    const RunningWork print(QStringLiteral("printed"), 3, LogUse::Read);
    const RunningWork transfer(QStringLiteral("transferred"), 3, LogUse::Read);
    EXPECT_TRUE(print.Granted() && transfer.Granted());
    EXPECT_FALSE(RunningWork(QStringLiteral("converted"), 3, LogUse::Change).Granted());
    EXPECT_TRUE(RunningWork(QStringLiteral("converted"), 4, LogUse::Change).Granted());  // another log
    EXPECT_TRUE(LogInUse(3));
    test::ScriptedPrompts script;
    script.answer(mb::Ok, QStringLiteral("The log is being printed. Please try again when it has finished."));
    EXPECT_FALSE(RunningWork(QStringLiteral("converted"), 3, LogUse::Change).GrantedOrSay());
  }
  EXPECT_FALSE(LogInUse(3));
  const RunningWork conversion(QStringLiteral("converted"), 3, LogUse::Change);
  EXPECT_TRUE(conversion.Granted());
  EXPECT_FALSE(RunningWork(QStringLiteral("printed"), 3, LogUse::Read).Granted());
  EXPECT_TRUE(RunningWork(QString(), 0, LogUse::Read).Granted());  // no log
}

// A close waits for the commands that work for the window: those that can
// stop are asked to after a Yes, the others are waited for silently; the
// close is made again, once, when the last of them has ended.
TEST(RunningWork, ACloseWaitsForTheCommandsOfItsWindowAndIsMadeAgain) {
  QWidget main, chart(&main), other(&main);
  int stops = 0, closes = 0;
  const auto closeAgain = [&closes] { ++closes; };
  EXPECT_TRUE(CloseWhenIdle(&chart, 2, closeAgain));  // nothing runs
  std::optional<RunningWork> print;
  print.emplace(QStringLiteral("printed"), 2, LogUse::Read, nullptr, [&stops] { ++stops; });
  std::optional<RunningWork> conversion;
  conversion.emplace(QStringLiteral("converted"), 5, LogUse::Change, &chart);
  EXPECT_TRUE(CloseWhenIdle(&other, 7, closeAgain));  // works for neither
  {
    test::ScriptedPrompts script;
    script.answer(mb::No, QStringLiteral("The log is being printed.\n\nDo you wish to stop it and close the window?"));
    EXPECT_FALSE(CloseWhenIdle(&chart, 2, closeAgain));
    EXPECT_EQ(stops, 0);
    script.answer(mb::Yes, QStringLiteral("Do you wish to stop it and close the window?"));
    EXPECT_FALSE(CloseWhenIdle(&chart, 2, closeAgain));
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(CloseWhenIdle(&chart, 2, closeAgain));  // already waiting: no second question
  }
  print.reset();
  QTest::qWait(20);
  EXPECT_EQ(closes, 0);  // the conversion works in the chart window: still waited for
  conversion.reset();
  QTRY_COMPARE(closes, 1);
  QTest::qWait(20);
  EXPECT_EQ(closes, 1);
  {
    // The main window's close waits for every command; one that cannot stop
    // is waited for without a question.
    test::ScriptedPrompts script;
    const RunningWork flow(QStringLiteral("used"), 0, LogUse::Read);
    EXPECT_FALSE(CloseWhenIdle(&main, EveryLog, closeAgain));
  }
  QTRY_COMPARE(closes, 2);
}

}  // namespace
}  // namespace zurozi
