#pragma once

#include "platform/classes.h"
#include "platform/controls.h"

#include <exception>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>

namespace vrk {

// ---- Modal results and message boxes -------------------------------------------
using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrAll = 8;
constexpr TModalResult mrNoToAll = 9;
constexpr TModalResult mrYesToAll = 10;

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };

// A set of message-box buttons: MessageDlg(text, mtError, {mbOK}, 0).
class TMsgDlgButtons {
public:
  constexpr TMsgDlgButtons() = default;
  constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons)
  {
    for (TMsgDlgBtn b : buttons)
      bits_ |= 1u << b;
  }
  constexpr bool Contains(TMsgDlgBtn button) const { return (bits_ & (1u << button)) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  friend constexpr bool operator==(TMsgDlgButtons, TMsgDlgButtons) = default;

private:
  unsigned bits_ = 0;
};

constexpr TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
constexpr TMsgDlgButtons mbYesAllNoAllCancel{mbYes, mbYesToAll, mbNo, mbNoToAll, mbCancel};
constexpr TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
constexpr TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};
constexpr TMsgDlgButtons mbAbortIgnore{mbAbort, mbIgnore};

// The modal result each button gives.
TModalResult ModalResultOf(TMsgDlgBtn button);

// Flags of TApplication::MessageBox; the result is the modal result of the
// button (IDOK = mrOk, IDYES = mrYes, ...).
constexpr unsigned MB_OK = 0x00;
constexpr unsigned MB_OKCANCEL = 0x01;
constexpr unsigned MB_ABORTRETRYIGNORE = 0x02;
constexpr unsigned MB_YESNOCANCEL = 0x03;
constexpr unsigned MB_YESNO = 0x04;
constexpr unsigned MB_RETRYCANCEL = 0x05;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONHAND = MB_ICONERROR;
constexpr unsigned MB_ICONSTOP = MB_ICONERROR;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONEXCLAMATION = MB_ICONWARNING;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr unsigned MB_ICONASTERISK = MB_ICONINFORMATION;
constexpr TModalResult IDOK = mrOk;
constexpr TModalResult IDCANCEL = mrCancel;
constexpr TModalResult IDABORT = mrAbort;
constexpr TModalResult IDRETRY = mrRetry;
constexpr TModalResult IDIGNORE = mrIgnore;
constexpr TModalResult IDYES = mrYes;
constexpr TModalResult IDNO = mrNo;

// What a message box would show; the hook answers it instead of a window.
struct TMessageBoxRequest {
  TMsgDlgType Type = mtInformation;
  std::string Caption;
  std::string Text;
  TMsgDlgButtons Buttons;
};
using TMessageBoxHook = std::function<TModalResult(const TMessageBoxRequest& request)>;

// Every message box of the suite goes to the hook while one is set; returns
// the hook that was set before. Without a hook a box is shown, except on the
// offscreen platform, where the text goes to the standard error and the first
// button's result is taken, so that nothing waits for a click.
TMessageBoxHook SetMessageBoxHook(TMessageBoxHook hook);

// Sets a hook for the lifetime of a scope and restores the previous one.
class TMessageBoxHookScope {
public:
  explicit TMessageBoxHookScope(TMessageBoxHook hook) : previous_(SetMessageBoxHook(std::move(hook))) {}
  ~TMessageBoxHookScope() { SetMessageBoxHook(std::move(previous_)); }
  TMessageBoxHookScope(const TMessageBoxHookScope&) = delete;
  TMessageBoxHookScope& operator=(const TMessageBoxHookScope&) = delete;

private:
  TMessageBoxHook previous_;
};

// The application's title as caption, an OK button.
void ShowMessage(const std::string& text);
// Caption "Warning", "Error", "Information", "Confirm" by type (none for mtCustom).
TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext = 0);
// An information box with an OK button.
void ShowInformation(const std::string& text);

// The system's alert sound (the platform's MessageBeep; the type is accepted
// and not told apart).
void MessageBeep(unsigned type);

// ---- TApplication --------------------------------------------------------------
using TExceptionEvent = std::function<void(TObject* sender, const std::exception& e)>;

// The program's message processing and its default error report.
class TApplication : public TComponent {
public:
  TApplication();
  std::string ClassName() const override { return "TApplication"; }

  // The program's name until a title is set.
  std::string Title() const;
  void SetTitle(const std::string& title) { title_ = title; }

  // Runs the event loop until Terminate.
  void Run();
  // Handles the events waiting now and returns.
  void ProcessMessages();
  // Waits for the next event and handles it.
  void HandleMessage();
  // Handles events until done() is true or the program terminates; the loop
  // of a modal window.
  void ModalLoop(const std::function<bool()>& done);
  void Terminate();
  bool Terminated() const { return terminated_; }

  // Reports the exception being handled (call it inside a catch block):
  // OnException when set, else ShowException. The program goes on.
  void HandleException(TObject* sender);
  // The default report: a message box with the exception's message and an
  // OK button.
  void ShowException(const std::exception& e);
  TExceptionEvent OnException;

  // A message box with the given caption (the title when empty) and MB_ flags.
  TModalResult MessageBox(const std::string& text, const std::string& caption, unsigned flags);

  // The hint text of the control under the mouse; OnHint fires on a change.
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint);
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool showHint) { showHint_ = showHint; }
  TNotifyEvent OnHint;

private:
  std::string title_;
  std::string hint_;
  bool showHint_ = true;
  bool terminated_ = false;
};

TApplication& Application();

// ---- TScreen -------------------------------------------------------------------
class TScreen : public TComponent {
public:
  TScreen();
  std::string ClassName() const override { return "TScreen"; }

  // The application's cursor: anything but crDefault overrides every
  // control's own cursor until it is set back to crDefault.
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor cursor);
  // Cursor slots that controls name by their positive TCursor values.
  HCURSOR Cursors(TCursor index) const;
  void SetCursors(TCursor index, HCURSOR cursor);

  int PixelsPerInch() const { return 96; }
  // Size of the primary screen in pixels.
  int Width() const;
  int Height() const;

private:
  TCursor cursor_ = crDefault;
  bool overriding_ = false;
  std::map<TCursor, HCURSOR> cursors_;
};

TScreen& Screen();

}  // namespace vrk
