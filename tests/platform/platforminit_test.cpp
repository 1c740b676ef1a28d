#include "platform/graphics.h"
#include "platform/platforminit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace vrk {
namespace {

constexpr const char* kChildVariable = "VRK_PLATFORM_EXIT_CHILD";

// Runs this test program again, only the given test, as a child process with
// kChildVariable set; returns its wait status.
int RunChild(const std::string& test)
{
  std::string filter = "--gtest_filter=" + test;
  char* args[] = {const_cast<char*>("/proc/self/exe"), filter.data(), nullptr};
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    env.emplace_back(*e);
  env.push_back(std::string(kChildVariable) + "=1");
  std::vector<char*> envp;
  for (std::string& e : env)
    envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, args, envp.data()) != 0)
    return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

// What a program does that sets the platform up, draws, and leaves main
// without ShutdownPlatform: exit runs the same teardown as returning from main.
TEST(PlatformInit, ProgramLeavingWithoutShutdownEndsCleanly)
{
  if (std::getenv(kChildVariable)) {
    ShutdownPlatform();  // the test program's own application object
    static int argc = 1;
    static char name[] = "child";
    static char* argv[] = {name, nullptr};
    InitPlatform(argc, argv);
    TBitmap bitmap(60, 20);
    bitmap.Canvas()->TextOut(2, 2, "exit");
    std::exit(0);
  }
  const int status = RunChild("PlatformInit.ProgramLeavingWithoutShutdownEndsCleanly");
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace vrk
