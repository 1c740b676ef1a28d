/*
 * Implements message boxes, the application and screen singletons, and top-level forms over Qt.
 * Every box goes through ShowBox: a hook set by SetMessageBoxHook answers first; without a
 * QApplication, or on the offscreen platform, the text goes to the standard error and
 * CautiousAnswer picks the result; otherwise a QMessageBox asks. TApplication wraps the
 * QCoreApplication event loop, and ShowModal turns through its ModalLoop. Exceptions from window
 * events are caught by Guarded and reported through HandleException. A TForm gets its Qt window
 * lazily, on first show, and TFormWindowFilter turns that window's close and activation events
 * into Close and WindowActivated. TKeyboardReturn records the active window and focus widget when
 * built and restores them when destroyed; ShowBox, ShowModal and non-modal shows rely on that.
 */
#include "platform/forms.h"

#include "platform/controlhost.h"
#include "platform/controls_p.h"
#include "platform/grids.h"
#include "platform/stdctrls.h"
#include "platform/stdctrls_p.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cctype>
#include <iostream>
#include <optional>
#include <utility>
#include <vector>

namespace vrk {

// ---- Message boxes -----------------------------------------------------------------

namespace {

}  // namespace

// True only with a QApplication (a bare QCoreApplication or QGuiApplication has no widgets) on a
// platform other than "offscreen"; ShowBox uses it to decide whether anyone can be asked.
bool CanShowWindows()
{
  return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr &&
         QGuiApplication::platformName() != QLatin1String("offscreen");
}

namespace {

// Function-local static, built on first use and shared by SetMessageBoxHook and ShowBox; an empty
// std::function means no hook is set.
TMessageBoxHook& Hook()
{
  static TMessageBoxHook hook;
  return hook;
}

// The order in which buttons are added to a box and in which CautiousAnswer searches, with Save
// and Discard first.
constexpr TMsgDlgBtn kAllButtons[] = {mbSave, mbDiscard, mbYes,      mbNo,       mbOK,  mbCancel, mbAbort,
                                      mbRetry, mbIgnore,  mbAll, mbNoToAll, mbYesToAll, mbHelp};

// Without anyone to ask, the answer that changes the least.
TModalResult CautiousAnswer(TMsgDlgButtons buttons)
{
  // Cancel wins, then No, then the first button in kAllButtons order. Example: {mbYes, mbYesToAll}
  // has neither Cancel nor No, and mbYes comes first in the list, so the answer is mrYes. An empty
  // set gives mrOk.
  if (buttons.Contains(mbCancel))
    return mrCancel;
  if (buttons.Contains(mbNo))
    return mrNo;
  for (TMsgDlgBtn b : kAllButtons)
    if (buttons.Contains(b))
      return ModalResultOf(b);
  return mrOk;
}

// '&' marks Qt's mnemonic letter; a value outside the enum falls through to "".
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
  case mbSave:
    return "&Save";
  case mbDiscard:
    return "&Discard";
  }
  return "";
}

// The role decides where QMessageBox places the button in the platform's layout; Retry and Ignore
// reach the default and get ActionRole.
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
  case mbSave:
    return QMessageBox::AcceptRole;
  case mbDiscard:
    return QMessageBox::DestructiveRole;
  default:
    return QMessageBox::ActionRole;
  }
}

// Each button is added in kAllButtons order and paired with its modal result; after exec the
// clicked button is looked up in that list, and no match gives mrCancel.
TModalResult ShowBoxWindow(const TMessageBoxRequest& request)
{
  QMessageBox box;
  box.setWindowTitle(QString::fromStdString(request.Caption));
  box.setText(QString::fromStdString(request.Text));
  // What a message names (a file, an address) can be copied from it.
  box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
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
  // An empty set would give a box with no button to close it, so OK stands in.
  const TMsgDlgButtons buttons = request.Buttons.Empty() ? TMsgDlgButtons{mbOK} : request.Buttons;
  std::vector<std::pair<QAbstractButton*, TModalResult>> results;
  for (TMsgDlgBtn b : kAllButtons)
    if (buttons.Contains(b))
      results.emplace_back(box.addButton(QString::fromUtf8(ButtonText(b)), ButtonRole(b)), ModalResultOf(b));
  // exec runs a nested event loop until the box is closed.
  box.exec();
  for (const auto& [button, result] : results)
    if (box.clickedButton() == button)
      return result;
  return mrCancel;
}

// The hook comes first, so a test answers even on the offscreen platform; the fallback to the
// standard error only applies without a hook.
TModalResult ShowBox(TMessageBoxRequest request)
{
  if (request.Buttons.Empty())
    request.Buttons = TMsgDlgButtons{mbOK};
  // Records the active window and focus now; its destructor restores them when ShowBox returns,
  // whichever branch answered.
  const TKeyboardReturn keyboard;
  if (Hook())
    return Hook()(request);
  if (!CanShowWindows()) {
    std::cerr << request.Caption << ": " << request.Text << '\n';
    return CautiousAnswer(request.Buttons);
  }
  return ShowBoxWindow(request);
}

// The user knows the file and the action, not the name a component has in the
// code: the component prefix of the suite's messages stays with the exception
// (for the developer, who catches it by its type) and is not shown.
std::string UserMessage(std::string text)
{
  // Example: `Component "Edit1": cannot open file` becomes `Cannot open file`. Text without the
  // prefix is returned unchanged.
  static constexpr std::string_view kPrefix = "Component \"";
  if (text.rfind(kPrefix, 0) != 0)
    return text;
  const std::size_t end = text.find("\": ", kPrefix.size());
  // A newline before the closing `": ` means the quote does not end a component name on the first
  // line, so the text is kept whole.
  if (end == std::string::npos || text.find('\n') < end)
    return text;
  // Removes the prefix, the name and the three characters `": `.
  text.erase(0, end + 3);
  // Only an ASCII lowercase letter is capitalised.
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

// The low nibble selects the buttons. Example: MB_YESNO | MB_ICONQUESTION is 0x24, 0x24 & 0x0F is
// 0x04, which gives Yes and No. MB_OK (0) and unknown values give OK.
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

// The second nibble selects the icon: 0x24 & 0xF0 is 0x20, which is mtConfirmation, and
// MB_ICONSTOP (0x10) gives mtError.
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

// Save answers as mrYes and Discard as mrNo; Help gives mrNone, which closes nothing in a modal
// loop.
TModalResult ModalResultOf(TMsgDlgBtn button)
{
  switch (button) {
  case mbYes:
  case mbSave:
    return mrYes;
  case mbNo:
  case mbDiscard:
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
  // std::exchange hands back the previous hook for scopes to restore; passing an empty function
  // removes the hook.
  return std::exchange(Hook(), std::move(hook));
}

void ShowMessage(const std::string& text)
{
  ShowBox({mtCustom, Application().Title(), text, TMsgDlgButtons{mbOK}});
}

TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int)
{
  static const char* const captions[] = {"Warning", "Error", "Information", "Confirm"};
  // The captions array is indexed by the enum value; mtCustom (4) lies past its end, so it takes
  // the title instead. The help context is ignored.
  const std::string caption = type == mtCustom ? Application().Title() : captions[type];
  return ShowBox({type, caption, text, buttons});
}

void ShowInformation(const std::string& text)
{
  MessageDlg(text, mtInformation, TMsgDlgButtons{mbOK});
}

void MessageBeep(unsigned)
{
  // Without a QApplication this is silent.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()))
    QApplication::beep();
}

// ---- TApplication --------------------------------------------------------------------

TApplication::TApplication() : TComponent(nullptr) {}

TApplication& Application()
{
  // Function-local static, built on the first call.
  static TApplication application;
  return application;
}

std::string TApplication::Title() const
{
  // A set title wins; otherwise Qt's application name is used; with neither, the result is empty.
  if (!title_.empty() || !QCoreApplication::instance())
    return title_;
  return QCoreApplication::applicationName().toStdString();
}

void TApplication::Run()
{
  // After Terminate, or without a QCoreApplication, Run returns at once.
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
  // WaitForMoreEvents blocks while nothing is pending, so the callers' loops do not spin.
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
  // The flag is set first so that ModalLoop and HandleMessage stop; it stays set, so a later Run
  // returns at once. exit(0) ends a running exec.
  terminated_ = true;
  if (QCoreApplication::instance())
    QCoreApplication::exit(0);
}

void TApplication::HandleException(TObject* sender)
{
  // Called outside a catch block there is no current exception, and nothing is reported.
  std::exception_ptr current = std::current_exception();
  if (!current)
    return;
  try {
    // The exception is rethrown to recover its type: std exceptions go to OnException or
    // ShowException, and anything else is shown as "Unknown exception".
    std::rethrow_exception(current);
  } catch (const std::exception& e) {
    if (!OnException) {
      ShowException(e);
      return;
    }
    // An exception thrown by the OnException handler itself is reported here instead of escaping
    // into the event loop.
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
  // For the suite's own Exception, Message() is shown rather than what().
  if (const auto* own = dynamic_cast<const Exception*>(&e))
    text = own->Message();
  text = UserMessage(text);
  // A sentence gets its full stop; a text ending in other punctuation is left alone, and so
  // is a last line of one word (an address or a file name shown to be copied as it stands).
  const std::string lastLine = text.substr(text.find_last_of('\n') + 1);
  const bool ownLine = text.find('\n') != std::string::npos && lastLine.find(' ') == std::string::npos;
  // Example: "Disk full" becomes "Disk full.", while "Cannot open\n/tmp/a.txt" stays as it is,
  // because its last line has no space and the text has a newline.
  if (!text.empty() && std::isalnum(static_cast<unsigned char>(text.back())) && !ownLine)
    text += '.';
  // MB_ICONSTOP maps to mtError with a single OK button.
  MessageBox(text, Title(), MB_OK | MB_ICONSTOP);
}

TModalResult TApplication::MessageBox(const std::string& text, const std::string& caption, unsigned flags)
{
  return ShowBox({TypeOfFlags(flags), caption.empty() ? Title() : caption, text, ButtonsOfFlags(flags)});
}

void TApplication::SetHint(const std::string& hint)
{
  // OnHint fires only on a real change.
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
  // Qt's override cursors form a stack; overriding_ records whether this object pushed one, so it
  // pushes once, changes that entry in place, and pops once on crDefault, keeping the stack
  // balanced. cursor_ is stored even without a GUI.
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
  // An unset slot gives nullptr.
  return it == cursors_.end() ? nullptr : it->second;
}

void TScreen::SetCursors(TCursor index, HCURSOR cursor)
{
  // A null cursor removes the slot, so Cursors reports nullptr for it again.
  if (cursor)
    cursors_[index] = cursor;
  else
    cursors_.erase(index);
}

namespace {
// Without a QGuiApplication or a primary screen this is a default QSize, whose width and height
// are -1; PlaceWindow clamps the centred position to 0.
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

// ---- TForm -------------------------------------------------------------------------------

namespace vrk {

QWidget* ControlWidget(TControl* control)
{
  // nullptr for a null control or for a host link that is not a QWidget.
  return control ? dynamic_cast<QWidget*>(control->HostLink()) : nullptr;
}

TKeyboardReturn::TKeyboardReturn() : window_(QApplication::activeWindow()), widget_(QApplication::focusWidget()) {}

TKeyboardReturn::~TKeyboardReturn()
{
  // A window closed or hidden meanwhile has nothing to take back.
  if (!window_ || !window_->isVisible())
    return;
  // Set before the window is active, the focus lands when it becomes active.
  if (widget_ && widget_->window() == window_ && widget_->isVisible() && widget_->isEnabled())
    widget_->setFocus(Qt::ActiveWindowFocusReason);
  // The window is activated only when another one is active now.
  if (QApplication::activeWindow() != window_)
    window_->activateWindow();
}

namespace {

TShowModalHook& ModalHook()
{
  // Function-local static like Hook; an empty function means modal forms run their own loop.
  static TShowModalHook hook;
  return hook;
}

// Runs a call from a Qt event into the form; an exception goes to the
// application's report.
template <class F>
void Guarded(TObject* sender, F&& call)
{
  // No exception may escape into Qt's event dispatch; the catch block supplies the current
  // exception that HandleException needs.
  try {
    call();
  } catch (...) {
    Application().HandleException(sender);
  }
}

// Installed on the form's window by EnsureWindow and removed in ~TForm, since it is owned by the
// form's data and dies with it.
class TFormWindowFilter final : public QObject {
public:
  explicit TFormWindowFilter(TForm* form) : form_(form) {}

protected:
  bool eventFilter(QObject* watched, QEvent* event) override
  {
    switch (event->type()) {
    case QEvent::Close:
      // The form decides; it hides its window itself when it closes.
      event->ignore();
      Guarded(form_, [this] { form_->Close(); });
      return true;
    case QEvent::WindowActivate:
      Guarded(form_, [this] { form_->WindowActivated(true); });
      // Activation events pass on to the window after the form has been told.
      break;
    case QEvent::WindowDeactivate:
      Guarded(form_, [this] { form_->WindowActivated(false); });
      break;
    default:
      break;
    }
    return QObject::eventFilter(watched, event);
  }

private:
  TForm* form_;
};

}  // namespace

// window is a QPointer, so it reads as null once the widget is destroyed elsewhere;
// appliedBorderStyle starts at -1 so the first ApplyWindowSettings always sets the window flags.
struct TFormData {
  QPointer<QWidget> window;
  std::unique_ptr<TFormWindowFilter> filter;
  int appliedBorderStyle = -1;
  // While a form shown without ShowModal is visible.
  std::optional<TKeyboardReturn> keyboard;
};

TShowModalHook SetShowModalHook(TShowModalHook hook)
{
  return std::exchange(ModalHook(), std::move(hook));
}

TForm* GetParentForm(const TControl* control)
{
  if (!control)
    return nullptr;
  // Only the topmost parent is tested, so a form nested inside another control tree gives nullptr
  // unless that top is a form.
  while (control->Parent())
    control = control->Parent();
  return dynamic_cast<TForm*>(const_cast<TControl*>(control));
}

TForm::TForm(TComponent* owner) : TCustomControl(owner), d_(std::make_unique<TFormData>())
{
  d_->filter = std::make_unique<TFormWindowFilter>(this);
  // The base SetVisible is used, so construction runs none of the show or hide logic; the form
  // starts hidden at 320 by 240.
  TCustomControl::SetVisible(false);
  SetColor(clBtnFace);
  SetBounds(0, 0, 320, 240);
}

TForm::~TForm()
{
  // Clears MainForm so the application does not keep a pointer to the destroyed form.
  if (Application().MainForm() == this)
    Application().SetMainForm(nullptr);
  if (d_->window)
    d_->window->removeEventFilter(d_->filter.get());
  if (d_->keyboard)
    d_->keyboard->Forget();
}

void TForm::SetCaption(const std::string& caption)
{
  caption_ = caption;
  // Without a window the caption is only stored; EnsureWindow applies it later.
  if (d_->window)
    d_->window->setWindowTitle(QString::fromStdString(caption));
}

void TForm::SetBorderStyle(TFormBorderStyle style)
{
  borderStyle_ = style;
  ApplyWindowSettings();
}

void TForm::SetConstraints(const TSizeConstraints& constraints)
{
  constraints_ = constraints;
  // Re-applying the current bounds makes the present size obey the new limits.
  SetBounds(Left(), Top(), Width(), Height());
  ApplyWindowSettings();
}

void TForm::SetBounds(int left, int top, int width, int height)
{
  // Minimums are applied before maximums, so a maximum below the minimum wins. Example: MinWidth
  // 200, MaxWidth 150, width 100 gives 200, then 150.
  if (constraints_.MinWidth > 0)
    width = std::max(width, constraints_.MinWidth);
  if (constraints_.MinHeight > 0)
    height = std::max(height, constraints_.MinHeight);
  if (constraints_.MaxWidth > 0)
    width = std::min(width, constraints_.MaxWidth);
  if (constraints_.MaxHeight > 0)
    height = std::min(height, constraints_.MaxHeight);
  TCustomControl::SetBounds(left, top, width, height);
  if (!d_ || !d_->window)
    return;
  // Only the position is set here; ApplyWindowSettings refreshes a fixed size or the size limits.
  d_->window->move(Left(), Top());
  ApplyWindowSettings();
}

void TForm::EnsureWindow()
{
  // The window is created once, and only with a QApplication; without one the form stays a plain
  // control tree.
  if (d_->window || !qobject_cast<QApplication*>(QCoreApplication::instance()))
    return;
  d_->window = CreateHostWidget(this, nullptr);
  d_->window->installEventFilter(d_->filter.get());
  d_->window->setWindowTitle(QString::fromStdString(caption_));
  ApplyWindowSettings();
}

void TForm::ApplyWindowSettings()
{
  QWidget* w = d_ ? d_->window.data() : nullptr;
  if (!w)
    return;
  Qt::WindowFlags flags = Qt::Window;
  switch (borderStyle_) {
  case bsNone:
    flags = Qt::Window | Qt::FramelessWindowHint;
    break;
  case bsDialog:
    flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint;
    break;
  case bsToolWindow:
  case bsSizeToolWin:
    flags = Qt::Tool;
    break;
  default:
    break;
  }
  // Flags are reset only when the border style changed, because setWindowFlags hides a visible
  // window; it is shown again if it was showing.
  if (d_->appliedBorderStyle != borderStyle_) {
    d_->appliedBorderStyle = borderStyle_;
    const bool shown = w->isVisible();
    w->setWindowFlags(flags);
    if (shown)
      w->show();
  }
  // bsSingle keeps ordinary window flags but still gets a fixed size; for the other styles, a
  // maximum of 0 becomes QWIDGETSIZE_MAX.
  const bool fixed = borderStyle_ == bsDialog || borderStyle_ == bsSingle || borderStyle_ == bsToolWindow;
  if (fixed) {
    w->setFixedSize(Width(), Height());
    return;
  }
  w->setMinimumSize(constraints_.MinWidth, constraints_.MinHeight);
  w->setMaximumSize(constraints_.MaxWidth > 0 ? constraints_.MaxWidth : QWIDGETSIZE_MAX,
                    constraints_.MaxHeight > 0 ? constraints_.MaxHeight : QWIDGETSIZE_MAX);
}

void TForm::PlaceWindow()
{
  // Both centre styles centre on the primary screen. Example: a 1920 by 1080 screen and a 320 by
  // 240 form give (800, 420). Other positions keep Left and Top.
  if (position_ == poScreenCenter || position_ == poDesktopCenter)
    SetBounds(std::max((Screen().Width() - Width()) / 2, 0), std::max((Screen().Height() - Height()) / 2, 0),
              Width(), Height());
  if (d_->window)
    d_->window->move(Left(), Top());
}

void TForm::SetVisible(bool visible)
{
  if (visible == Visible())
    return;
  if (!visible) {
    // A form that no longer holds the keyboard leaves it where it went.
    const bool held = d_->window && d_->window->isActiveWindow();
    // Shown again, the form starts at its first field.
    ForgetFocusWithin(this);
    TCustomControl::SetVisible(false);
    WindowActivated(false);
    // When the form did not hold the keyboard, Forget comes before reset, so the destructor does
    // not pull focus back from wherever it went.
    if (d_->keyboard && !held)
      d_->keyboard->Forget();
    d_->keyboard.reset();
    DoHide();
    return;
  }
  // OnShow runs before the window is created and placed, so it can still change the caption,
  // bounds or position.
  DoShow();
  EnsureWindow();
  PlaceWindow();
  // A modal window gives the keyboard back in ShowModal.
  if (!modal_)
    d_->keyboard.emplace();
  TCustomControl::SetVisible(true);
  if (d_->window) {
    d_->window->show();
    d_->window->raise();
    d_->window->activateWindow();
  }
  // A form opens ready for typing into its first field.
  if (!FocusedControl())
    SelectFirst(true);
  // Runs after the form is visible, since WindowActivated ignores activation of a hidden form.
  WindowActivated(true);
}

void TForm::WindowActivated(bool active)
{
  // Both the window filter and SetVisible report activation; this guard keeps OnActivate and
  // OnDeactivate from firing twice.
  if (active == active_ || (active && !Visible()))
    return;
  active_ = active;
  if (active && OnActivate)
    OnActivate(this);
  if (!active && OnDeactivate)
    OnDeactivate(this);
}

bool TForm::CloseQuery()
{
  bool canClose = true;
  if (OnCloseQuery)
    OnCloseQuery(this, canClose);
  return canClose;
}

void TForm::Close()
{
  // A modal form only records mrCancel; CloseModal then asks OnCloseQuery from inside ShowModal's
  // loop.
  if (modal_) {
    modalResult_ = mrCancel;
    return;
  }
  if (!CloseQuery())
    return;
  // Any action other than caNone, including caMinimize, hides the form.
  TCloseAction action = caHide;
  DoClose(action);
  if (action == caNone)
    return;
  Hide();
  if (action == caFree)
    // Later, as the caller may still be inside one of this form's handlers;
    // the filter goes with the form, and so does the pending call.
    QTimer::singleShot(0, d_->filter.get(), [this] { delete this; });
  // Hiding the main form ends the program, unless OnCloseQuery or caNone kept it open.
  if (Application().MainForm() == this)
    Application().Terminate();
}

// A veto from OnCloseQuery, or caNone from OnClose, resets the result to mrNone so the modal loop
// goes on; no other action, caFree included, deletes anything here.
void TForm::CloseModal()
{
  TCloseAction action = caNone;
  if (CloseQuery()) {
    action = caHide;
    DoClose(action);
  }
  if (action == caNone)
    modalResult_ = mrNone;
}

TModalResult TForm::ShowModal()
{
  if (Visible())
    throw EInvalidOperation("Cannot make a visible window modal");
  // Clears the result left by an earlier run.
  modalResult_ = mrNone;
  modal_ = true;
  // Destroyed last, once this form is hidden.
  const TKeyboardReturn keyboard;
  // Its destructor runs on every exit, exceptions included: it clears modal_, hides the form and
  // resets the modality. It is declared after keyboard, so the form is hidden before focus goes
  // back.
  struct TModalEnd {
    TForm* form;
    ~TModalEnd()
    {
      form->modal_ = false;
      form->Hide();
      if (form->d_->window)
        form->d_->window->setWindowModality(Qt::NonModal);
    }
  } end{this};
  EnsureWindow();
  if (d_->window)
    d_->window->setWindowModality(Qt::ApplicationModal);
  // With modal_ set, SetVisible makes no keyboard return of its own.
  Show();
  if (ModalHook() && modalResult_ == mrNone) {
    const TModalResult answer = ModalHook()(*this);
    // A result set by the hook's own clicks takes precedence over the value it returns.
    if (modalResult_ == mrNone)
      modalResult_ = answer;
  }
  // The loop ends when the form is hidden or the program terminates; otherwise CloseModal may
  // veto. Example: OK sets mrOk, OnCloseQuery refuses, the result goes back to mrNone, and the
  // loop runs again.
  for (;;) {
    Application().ModalLoop([this] { return modalResult_ != mrNone || !Visible(); });
    if (modalResult_ == mrNone || !Visible())
      break;
    CloseModal();
    if (modalResult_ != mrNone)
      break;
  }
  // Hidden from outside or the program ending: the dialog was cancelled.
  if (modalResult_ == mrNone)
    modalResult_ = mrCancel;
  return modalResult_;
}

bool TForm::PreviewKeyDown(std::uint16_t& key, TShiftState shift)
{
  // A key already at 0 has been consumed and is not offered; the result is true only when the
  // form's KeyDown zeroed it.
  if (!keyPreview_ || key == 0)
    return false;
  KeyDown(key, shift);
  return key == 0;
}

bool TForm::PreviewKeyPress(char32_t& key)
{
  if (!keyPreview_ || key == 0)
    return false;
  KeyPress(key);
  return key == 0;
}

namespace {

// The first push button below control, showing and enabled, that has the flag.
TButton* FindButton(TControl* control, bool (TButton::*flag)() const)
{
  // Depth-first in control order, checking the control itself before its children; the first match
  // wins, and CanFocus stands for showing and enabled.
  auto* button = dynamic_cast<TButton*>(control);
  if (button && (button->*flag)() && button->CanFocus())
    return button;
  if (auto* win = dynamic_cast<TWinControl*>(control))
    for (int i = 0; i < win->ControlCount(); ++i)
      if (TButton* found = FindButton(win->Controls(i), flag))
        return found;
  return nullptr;
}

}  // namespace

void TForm::UnhandledKeyDown(std::uint16_t& key, TShiftState shift)
{
  // Ctrl and Alt combinations are left alone.
  if (shift & (ssCtrl | ssAlt))
    return;
  if (key == VK_RETURN) {
    // A memo that breaks lines and a grid's cell editor keep their Enter.
    auto* memo = dynamic_cast<TMemo*>(FocusedControl());
    if ((memo && memo->WantReturns()) || dynamic_cast<TInplaceEdit*>(FocusedControl()))
      return;
    // A focused push button takes Enter even when it is not the Default one; the key is zeroed
    // only when some button is clicked.
    auto* button = dynamic_cast<TButton*>(FocusedControl());
    if (!button)
      button = FindButton(this, &TButton::Default);
    if (button) {
      key = 0;
      button->Click();
    }
  } else if (key == VK_ESCAPE) {
    if (TButton* button = FindButton(this, &TButton::Cancel)) {
      key = 0;
      button->Click();
    } else if (modal_) {
      key = 0;
      modalResult_ = mrCancel;
    }
  }
}

bool TForm::PreviewKeyUp(std::uint16_t& key, TShiftState shift)
{
  if (!keyPreview_ || key == 0)
    return false;
  KeyUp(key, shift);
  return key == 0;
}

void TForm::Loaded()
{
  TCustomControl::Loaded();
  // The form's parts have had their Loaded by now, so OnCreate sees them ready.
  DoCreate();
}

void TForm::DoCreate()
{
  if (OnCreate)
    OnCreate(this);
}

void TForm::DoShow()
{
  if (OnShow)
    OnShow(this);
}

void TForm::DoHide()
{
  if (OnHide)
    OnHide(this);
}

void TForm::DoClose(TCloseAction& action)
{
  if (OnClose)
    OnClose(this, action);
}

void TForm::Paint()
{
  if (OnPaint)
    OnPaint(this);
}

}  // namespace vrk
