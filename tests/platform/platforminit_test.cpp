#include "platform/graphics.h"
#include "platform/platforminit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <unistd.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace vrk {
namespace {

constexpr const char* kChildVariable = "VRK_PLATFORM_EXIT_CHILD";

// Runs this test program again, only the given test, as a child process with
// kChildVariable set; returns its wait status, and its error output in
// errors when given.
int RunChild(const std::string& test, std::string* errors = nullptr)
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
  char errorFile[] = "/tmp/vrk_child_errXXXXXX";
  const int errorFd = ::mkstemp(errorFile);
  if (errorFd < 0)
    return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, errorFd, 2);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, args, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  int status = -1;
  if (spawned == 0)
    ::waitpid(pid, &status, 0);
  ::close(errorFd);
  if (errors) {
    std::ifstream in(errorFile);
    errors->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::remove(errorFile);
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

// A program started where there is no display ends with one line saying so
// and how to run headless, not with Qt's abort.
TEST(PlatformInit, NoDisplaySaysHowToRunHeadless)
{
  if (std::getenv(kChildVariable)) {
    ShutdownPlatform();
    // The test program chose the offscreen platform for itself.
    for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
      unsetenv(variable);
    static int argc = 1;
    static char name[] = "nodisplay";
    static char* argv[] = {name, nullptr};
    InitPlatform(argc, argv);
    std::exit(0);
  }
  std::string errors;
  const int status = RunChild("PlatformInit.NoDisplaySaysHowToRunHeadless", &errors);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), EXIT_FAILURE);
  ASSERT_NE(errors.find("nodisplay: "), std::string::npos) << errors;
  const std::string message = errors.substr(errors.find("nodisplay: "));
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
  EXPECT_NE(message.find("no display"), std::string::npos) << message;
  EXPECT_NE(message.find("QT_QPA_PLATFORM=offscreen"), std::string::npos) << message;
  EXPECT_NE(message.find("xvfb-run"), std::string::npos) << message;
}

}  // namespace
}  // namespace vrk
