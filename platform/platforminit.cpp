#include "platform/platforminit.h"

#include <QApplication>

#include <clocale>
#include <memory>

namespace vrk {

namespace {
std::unique_ptr<QApplication> g_app;
}

void InitPlatform(int& argc, char** argv)
{
  if (!QCoreApplication::instance())
    g_app = std::make_unique<QApplication>(argc, argv);
  // QApplication sets LC_ALL from the environment; numbers must not follow it.
  std::setlocale(LC_NUMERIC, "C");
}

void ShutdownPlatform()
{
  g_app.reset();
}

}  // namespace vrk
