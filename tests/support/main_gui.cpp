#include <QApplication>
#include <gtest/gtest.h>

#include "core/filesizelimit.h"
#include "support/scripted_prompts.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The process as the program's start sets it up.
  zurozi::WritesPastTheFileSizeLimitFail();
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  // Outside a test's own script every box fails the test at once instead of
  // waiting for an answer that never comes.
  zurozi::test::ScriptedPrompts noBoxes;
  return RUN_ALL_TESTS();
}
