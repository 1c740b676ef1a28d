#include "platform/platforminit.h"

#include <QApplication>

#include <clocale>
#include <memory>

namespace vrk {

namespace {

// The application object InitPlatform made, held by the thread that made it:
// leaving main destroys it before any object of static storage, Qt's own
// included, so a program that never calls ShutdownPlatform still ends cleanly.
thread_local std::unique_ptr<QApplication> t_app;

// The application object keeps a reference to its argument count, which must
// outlive it; the caller's may be a local of main.
int g_argc = 0;

}  // namespace

void InitPlatform(int& argc, char** argv)
{
  if (!QCoreApplication::instance()) {
    g_argc = argc;
    t_app = std::make_unique<QApplication>(g_argc, argv);
    argc = g_argc;  // without the options the application object took
  }
  // QApplication sets LC_ALL from the environment; numbers must not follow it.
  std::setlocale(LC_NUMERIC, "C");
}

void ShutdownPlatform()
{
  t_app.reset();
}

}  // namespace vrk
