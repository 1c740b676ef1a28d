#include "platform/forms.h"

#include "platform/controls_p.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <cctype>
#include <iostream>
#include <utility>
#include <vector>

namespace vrk {

// ---- Message boxes -----------------------------------------------------------------

namespace {

TMessageBoxHook& Hook()
{
  static TMessageBoxHook hook;
  return hook;
}

constexpr TMsgDlgBtn kAllButtons[] = {mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry,
                                      mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp};

// Without anyone to ask, the answer that changes the least.
TModalResult CautiousAnswer(TMsgDlgButtons buttons)
{
  if (buttons.Contains(mbCancel))
    return mrCancel;
  if (buttons.Contains(mbNo))
    return mrNo;
  for (TMsgDlgBtn b : kAllButtons)
    if (buttons.Contains(b))
      return ModalResultOf(b);
  return mrOk;
}

bool CanShowWindows()
{
  return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr &&
         QGuiApplication::platformName() != QLatin1String("offscreen");
}

const char* ButtonText(TMsgDlgBtn button)
{
  switch (button) {
  case mbYes:
    return "&Yes";
  case mbNo:
    return "&No";
  case mbOK:
    return "OK";
  case mbCancel:
    return "Cancel";
  case mbAbort:
    return "&Abort";
  case mbRetry:
    return "&Retry";
  case mbIgnore:
    return "&Ignore";
  case mbAll:
    return "&All";
  case mbNoToAll:
    return "N&o to All";
  case mbYesToAll:
    return "Yes to &All";
  case mbHelp:
    return "&Help";
  }
  return "";
}

QMessageBox::ButtonRole ButtonRole(TMsgDlgBtn button)
{
  switch (button) {
  case mbYes:
  case mbYesToAll:
  case mbAll:
    return QMessageBox::YesRole;
  case mbNo:
  case mbNoToAll:
    return QMessageBox::NoRole;
  case mbOK:
    return QMessageBox::AcceptRole;
  case mbCancel:
  case mbAbort:
    return QMessageBox::RejectRole;
  case mbHelp:
    return QMessageBox::HelpRole;
  default:
    return QMessageBox::ActionRole;
  }
}

TModalResult ShowBoxWindow(const TMessageBoxRequest& request)
{
  QMessageBox box;
  box.setWindowTitle(QString::fromStdString(request.Caption));
  box.setText(QString::fromStdString(request.Text));
  switch (request.Type) {
  case mtWarning:
    box.setIcon(QMessageBox::Warning);
    break;
  case mtError:
    box.setIcon(QMessageBox::Critical);
    break;
  case mtInformation:
    box.setIcon(QMessageBox::Information);
    break;
  case mtConfirmation:
    box.setIcon(QMessageBox::Question);
    break;
  case mtCustom:
    break;
  }
  const TMsgDlgButtons buttons = request.Buttons.Empty() ? TMsgDlgButtons{mbOK} : request.Buttons;
  std::vector<std::pair<QAbstractButton*, TModalResult>> results;
  for (TMsgDlgBtn b : kAllButtons)
    if (buttons.Contains(b))
      results.emplace_back(box.addButton(QString::fromUtf8(ButtonText(b)), ButtonRole(b)), ModalResultOf(b));
  box.exec();
  for (const auto& [button, result] : results)
    if (box.clickedButton() == button)
      return result;
  return mrCancel;
}

TModalResult ShowBox(TMessageBoxRequest request)
{
  if (request.Buttons.Empty())
    request.Buttons = TMsgDlgButtons{mbOK};
  if (Hook())
    return Hook()(request);
  if (!CanShowWindows()) {
    std::cerr << request.Caption << ": " << request.Text << '\n';
    return CautiousAnswer(request.Buttons);
  }
  return ShowBoxWindow(request);
}

TMsgDlgButtons ButtonsOfFlags(unsigned flags)
{
  switch (flags & 0x0F) {
  case MB_OKCANCEL:
    return mbOKCancel;
  case MB_ABORTRETRYIGNORE:
    return mbAbortRetryIgnore;
  case MB_YESNOCANCEL:
    return mbYesNoCancel;
  case MB_YESNO:
    return TMsgDlgButtons{mbYes, mbNo};
  case MB_RETRYCANCEL:
    return TMsgDlgButtons{mbRetry, mbCancel};
  default:
    return TMsgDlgButtons{mbOK};
  }
}

TMsgDlgType TypeOfFlags(unsigned flags)
{
  switch (flags & 0xF0) {
  case MB_ICONERROR:
    return mtError;
  case MB_ICONQUESTION:
    return mtConfirmation;
  case MB_ICONWARNING:
    return mtWarning;
  case MB_ICONINFORMATION:
    return mtInformation;
  default:
    return mtCustom;
  }
}

}  // namespace

TModalResult ModalResultOf(TMsgDlgBtn button)
{
  switch (button) {
  case mbYes:
    return mrYes;
  case mbNo:
    return mrNo;
  case mbOK:
    return mrOk;
  case mbCancel:
    return mrCancel;
  case mbAbort:
    return mrAbort;
  case mbRetry:
    return mrRetry;
  case mbIgnore:
    return mrIgnore;
  case mbAll:
    return mrAll;
  case mbNoToAll:
    return mrNoToAll;
  case mbYesToAll:
    return mrYesToAll;
  case mbHelp:
    return mrNone;
  }
  return mrNone;
}

TMessageBoxHook SetMessageBoxHook(TMessageBoxHook hook)
{
  return std::exchange(Hook(), std::move(hook));
}

void ShowMessage(const std::string& text)
{
  ShowBox({mtCustom, Application().Title(), text, TMsgDlgButtons{mbOK}});
}

TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int)
{
  static const char* const captions[] = {"Warning", "Error", "Information", "Confirm"};
  const std::string caption = type == mtCustom ? Application().Title() : captions[type];
  return ShowBox({type, caption, text, buttons});
}

void ShowInformation(const std::string& text)
{
  MessageDlg(text, mtInformation, TMsgDlgButtons{mbOK});
}

void MessageBeep(unsigned)
{
  if (qobject_cast<QApplication*>(QCoreApplication::instance()))
    QApplication::beep();
}

// ---- TApplication --------------------------------------------------------------------

TApplication::TApplication() : TComponent(nullptr) {}

TApplication& Application()
{
  static TApplication application;
  return application;
}

std::string TApplication::Title() const
{
  if (!title_.empty() || !QCoreApplication::instance())
    return title_;
  return QCoreApplication::applicationName().toStdString();
}

void TApplication::Run()
{
  if (!terminated_ && QCoreApplication::instance())
    QCoreApplication::exec();
}

void TApplication::ProcessMessages()
{
  if (QCoreApplication::instance())
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::HandleMessage()
{
  if (QCoreApplication::instance() && !terminated_)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void TApplication::ModalLoop(const std::function<bool()>& done)
{
  // Without an event loop nothing could ever make done() true.
  while (QCoreApplication::instance() && !terminated_ && !done())
    HandleMessage();
}

void TApplication::Terminate()
{
  terminated_ = true;
  if (QCoreApplication::instance())
    QCoreApplication::exit(0);
}

void TApplication::HandleException(TObject* sender)
{
  std::exception_ptr current = std::current_exception();
  if (!current)
    return;
  try {
    std::rethrow_exception(current);
  } catch (const std::exception& e) {
    if (!OnException) {
      ShowException(e);
      return;
    }
    try {
      OnException(sender, e);
    } catch (const std::exception& inner) {
      ShowException(inner);
    } catch (...) {
      ShowException(Exception("Unknown exception"));
    }
  } catch (...) {
    ShowException(Exception("Unknown exception"));
  }
}

void TApplication::ShowException(const std::exception& e)
{
  std::string text = e.what();
  if (const auto* own = dynamic_cast<const Exception*>(&e))
    text = own->Message();
  // A sentence gets its full stop; a text ending in other punctuation is left alone.
  if (!text.empty() && std::isalnum(static_cast<unsigned char>(text.back())))
    text += '.';
  MessageBox(text, Title(), MB_OK | MB_ICONSTOP);
}

TModalResult TApplication::MessageBox(const std::string& text, const std::string& caption, unsigned flags)
{
  return ShowBox({TypeOfFlags(flags), caption.empty() ? Title() : caption, text, ButtonsOfFlags(flags)});
}

void TApplication::SetHint(const std::string& hint)
{
  if (hint == hint_)
    return;
  hint_ = hint;
  if (OnHint)
    OnHint(this);
}

// ---- TScreen ---------------------------------------------------------------------------

TScreen::TScreen() : TComponent(nullptr) {}

TScreen& Screen()
{
  static TScreen screen;
  return screen;
}

void TScreen::SetCursor(TCursor cursor)
{
  cursor_ = cursor;
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    return;
  if (cursor == crDefault) {
    if (std::exchange(overriding_, false))
      QGuiApplication::restoreOverrideCursor();
    return;
  }
  if (overriding_) {
    QGuiApplication::changeOverrideCursor(ToQCursor(cursor));
    return;
  }
  QGuiApplication::setOverrideCursor(ToQCursor(cursor));
  overriding_ = true;
}

HCURSOR TScreen::Cursors(TCursor index) const
{
  auto it = cursors_.find(index);
  return it == cursors_.end() ? nullptr : it->second;
}

void TScreen::SetCursors(TCursor index, HCURSOR cursor)
{
  if (cursor)
    cursors_[index] = cursor;
  else
    cursors_.erase(index);
}

namespace {
QSize PrimaryScreenSize()
{
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    return {};
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().size() : QSize();
}
}  // namespace

int TScreen::Width() const
{
  return PrimaryScreenSize().width();
}

int TScreen::Height() const
{
  return PrimaryScreenSize().height();
}

}  // namespace vrk
