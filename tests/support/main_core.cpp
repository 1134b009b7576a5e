#include <QCoreApplication>
#include <gtest/gtest.h>

#include "core/filesizelimit.h"

int main(int argc, char** argv) {
  // The process as the program's start sets it up.
  zurozi::WritesPastTheFileSizeLimitFail();
  ::testing::InitGoogleTest(&argc, argv);
  QCoreApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
