#include "platform/platforminit.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
  // Tests never need a screen: the offscreen platform must be chosen before
  // any Qt object exists.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  testing::InitGoogleTest(&argc, argv);
  vrk::InitPlatform(argc, argv);
  const int result = RUN_ALL_TESTS();
  vrk::ShutdownPlatform();
  return result;
}
