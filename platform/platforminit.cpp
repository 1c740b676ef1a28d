#include "platform/platforminit.h"

#include <QApplication>

#include <clocale>
#include <memory>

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

}  // namespace

void InitPlatform(int& argc, char** argv)
{
  if (!QCoreApplication::instance()) {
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
