#include "platform/platforminit.h"

#include <QApplication>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace vrk {

namespace {

// The application object InitPlatform made. A holder of the thread that made it
// deletes it as main returns, before any object of static storage (Qt's own
// included), so a program that never calls ShutdownPlatform still ends cleanly.
// The pointer itself is a plain global, so that a ShutdownPlatform that runs
// later still (from an atexit handler) finds it empty rather than touching a
// destroyed thread-local object.
QApplication* g_app = nullptr;

struct AppHolder {
  ~AppHolder()
  {
    delete g_app;
    g_app = nullptr;
  }
};
thread_local AppHolder t_appHolder;

// The application object keeps a reference to its argument count, which must
// outlive it; the caller's may be a local of main.
int g_argc = 0;

const char* Environment(const char* name)
{
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The platform plugin Qt will load: the -platform option, else
// QT_QPA_PLATFORM, else the desktop's own (empty).
std::string PlatformName(int argc, char** argv)
{
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
      return argv[i + 1];
  return Environment("QT_QPA_PLATFORM");
}

// Qt aborts with a message about plugins when the desktop's platform finds no
// display; a user should rather learn what is missing and how to go on.
void RequireDisplay(int argc, char** argv)
{
  const std::string platform = PlatformName(argc, argv);
  const bool needsDisplay = platform.empty() || platform.starts_with("xcb") || platform.starts_with("wayland");
  if (!needsDisplay || *Environment("DISPLAY") || *Environment("WAYLAND_DISPLAY"))
    return;
  std::fprintf(stderr,
               "%s: no display (DISPLAY and WAYLAND_DISPLAY are unset); to run without one, set "
               "QT_QPA_PLATFORM=offscreen or start the program under xvfb-run\n",
               argc > 0 && argv[0] ? argv[0] : "vrk");
  std::exit(EXIT_FAILURE);
}

}  // namespace

void InitPlatform(int& argc, char** argv)
{
  if (!QCoreApplication::instance()) {
    RequireDisplay(argc, argv);
    g_argc = argc;
    (void)&t_appHolder;  // constructs the holder, so its destructor runs at thread exit
    g_app = new QApplication(g_argc, argv);
    argc = g_argc;  // without the options the application object took
  }
  // QApplication sets LC_ALL from the environment; numbers must not follow it.
  std::setlocale(LC_NUMERIC, "C");
}

void ShutdownPlatform()
{
  delete g_app;
  g_app = nullptr;
}

}  // namespace vrk
