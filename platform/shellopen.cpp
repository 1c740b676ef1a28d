#include "platform/shellopen.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>

namespace vrk {

namespace {

TShellHook& Hook()
{
  static TShellHook hook;
  return hook;
}

// The executable a program name stands for; errno value when there is none.
int ResolveProgram(const std::string& name, QString& path)
{
  const QString given = QString::fromStdString(name);
  if (given.isEmpty())
    return ENOENT;
  if (!given.contains(QLatin1Char('/'))) {
    path = QStandardPaths::findExecutable(given);
    return path.isEmpty() ? ENOENT : 0;
  }
  const QFileInfo info(given);
  if (!info.exists())
    return ENOENT;
  if (!info.isFile() || !info.isExecutable())
    return EACCES;
  path = info.absoluteFilePath();
  return 0;
}

}  // namespace

TShellHook SetShellHook(TShellHook hook)
{
  return std::exchange(Hook(), std::move(hook));
}

TShellResult ShellOpenUrl(const std::string& url)
{
  if (Hook())
    return Hook()({saOpenUrl, url, {}});
  const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
  if (!address.isValid() || address.scheme().isEmpty())
    return {EINVAL};
  // Offscreen there is no desktop to hand the address to; CI must not start a browser.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr ||
      QGuiApplication::platformName() == QLatin1String("offscreen"))
    return {EIO};
  // The desktop refuses only when it finds no program to hand the address to.
  return {QDesktopServices::openUrl(address) ? 0 : ENOENT};
}

TShellResult ShellStartProgram(const std::string& program, const std::string& parameters)
{
  if (Hook())
    return Hook()({saStartProgram, program, parameters});
  QString path;
  if (const int error = ResolveProgram(program, path); error != 0)
    return {error};
  const QStringList arguments = QProcess::splitCommand(QString::fromStdString(parameters));
  return {QProcess::startDetached(path, arguments) ? 0 : EIO};
}

bool IsProgram(const std::string& name)
{
  QString path;
  return ResolveProgram(name, path) == 0;
}

}  // namespace vrk
