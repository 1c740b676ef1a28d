#pragma once

#include "platform/classes.h"
#include "platform/controls.h"

#include <exception>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>

namespace vrk {

// ---- Modal results and message boxes -------------------------------------------
// How a modal form or a message box was closed.
using TModalResult = int;
// The results: none, and one per kind of button.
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

// Kinds of message box, each with its icon.
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
// Buttons of a message box; Save answers as Yes and Discard as No (the
// question before work is lost).
enum TMsgDlgBtn {
  mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp, mbSave, mbDiscard
};

// A set of message-box buttons: MessageDlg(text, mtError, {mbOK}, 0).
class TMsgDlgButtons {
public:
  constexpr TMsgDlgButtons() = default;
  // The set of the buttons listed.
  constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons)
  {
    for (TMsgDlgBtn b : buttons)
      bits_ |= 1u << b;
  }
  // Whether button is in the set.
  constexpr bool Contains(TMsgDlgBtn button) const { return (bits_ & (1u << button)) != 0; }
  // Whether the set is empty.
  constexpr bool Empty() const { return bits_ == 0; }
  // Equal sets.
  friend constexpr bool operator==(TMsgDlgButtons, TMsgDlgButtons) = default;

private:
  unsigned bits_ = 0;
};

// Common button sets.
constexpr TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
constexpr TMsgDlgButtons mbYesAllNoAllCancel{mbYes, mbYesToAll, mbNo, mbNoToAll, mbCancel};
constexpr TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
constexpr TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};
constexpr TMsgDlgButtons mbAbortIgnore{mbAbort, mbIgnore};
constexpr TMsgDlgButtons mbSaveDiscardCancel{mbSave, mbDiscard, mbCancel};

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
// The results of MessageBox, as TModalResult values.
constexpr TModalResult IDOK = mrOk;
constexpr TModalResult IDCANCEL = mrCancel;
constexpr TModalResult IDABORT = mrAbort;
constexpr TModalResult IDRETRY = mrRetry;
constexpr TModalResult IDIGNORE = mrIgnore;
constexpr TModalResult IDYES = mrYes;
constexpr TModalResult IDNO = mrNo;

// What a message box would show; the hook answers it instead of a window.
struct TMessageBoxRequest {
  // Kind, caption, text and buttons of the message box.
  TMsgDlgType Type = mtInformation;
  std::string Caption;
  std::string Text;
  TMsgDlgButtons Buttons;
};
// Answers a message box for the program (a test, a batch run) instead of showing it.
using TMessageBoxHook = std::function<TModalResult(const TMessageBoxRequest& request)>;

// Every message box of the suite goes to the hook while one is set; returns
// the hook that was set before. Without a hook a box is shown, except on the
// offscreen platform, where the text goes to the standard error and the first
// button's result is taken, so that nothing waits for a click.
TMessageBoxHook SetMessageBoxHook(TMessageBoxHook hook);

// Sets a hook for the lifetime of a scope and restores the previous one.
class TMessageBoxHookScope {
public:
  // Puts hook in force until the scope ends.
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
// Reports an exception that reached the event loop.
using TExceptionEvent = std::function<void(TObject* sender, const std::exception& e)>;

// The program's message processing and its default error report.
class TForm;

// The application object: the program's title, hints, message boxes and the report of
// exceptions from event handlers.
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
  // Ends the event loop.
  void Terminate();
  // Whether Terminate was called.
  bool Terminated() const { return terminated_; }

  // Reports the exception being handled (call it inside a catch block):
  // OnException when set, else ShowException. The program goes on.
  void HandleException(TObject* sender);
  // The default report: a message box with the exception's message and an
  // OK button.
  void ShowException(const std::exception& e);
  // Fired with an exception that reached the event loop.
  TExceptionEvent OnException;

  // A message box with the given caption (the title when empty) and MB_ flags.
  TModalResult MessageBox(const std::string& text, const std::string& caption, unsigned flags);

  // The hint text of the control under the mouse; OnHint fires on a change.
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint);
  // Whether tooltips are shown.
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool showHint) { showHint_ = showHint; }
  // Fired when Hint changes.
  TNotifyEvent OnHint;

  // Closing the main form ends the program.
  TForm* MainForm() const { return mainForm_; }
  void SetMainForm(TForm* form) { mainForm_ = form; }

private:
  TForm* mainForm_ = nullptr;
  std::string title_;
  std::string hint_;
  bool showHint_ = true;
  bool terminated_ = false;
};

// The program's one TApplication.
TApplication& Application();

// ---- TScreen -------------------------------------------------------------------
// The screen the program runs on: its size and the cursor every control shows.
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

  // Pixels per inch of the screen: always 96, so that layouts come out the same everywhere.
  int PixelsPerInch() const { return 96; }
  // Size of the primary screen in pixels.
  int Width() const;
  // Height of the primary screen in pixels.
  int Height() const;

private:
  TCursor cursor_ = crDefault;
  bool overriding_ = false;
  std::map<TCursor, HCURSOR> cursors_;
};

// The program's one TScreen.
TScreen& Screen();

// ---- TForm ---------------------------------------------------------------------
// Border and title bar of a form: none, fixed, sizeable, dialog, tool window.
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderStyle = TFormBorderStyle;  // controls take bsNone or bsSingle

// Where a form first appears.
enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter };

// What closing a form does: nothing, hide it, free it, or minimise it.
enum TCloseAction { caNone, caHide, caFree, caMinimize };
// Fired as a form closes; action may be changed.
using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;
// Asked before a form closes; clear canClose to keep it open.
using TCloseQueryEvent = std::function<void(TObject* sender, bool& canClose)>;

// Size limits of a form; 0 means no limit.
struct TSizeConstraints {
  // Least and greatest width and height of a form in pixels; 0 for no limit.
  int MinWidth = 0;
  int MinHeight = 0;
  int MaxWidth = 0;
  int MaxHeight = 0;
};

struct TFormData;

// A top-level window built in code. Its bounds are those of the client area;
// the window frame is the window system's. Shown, it gets a window of its own
// (where the application can show widgets); without one it works as any
// control tree. Between BeginLoading and EndLoading the owned components are
// built; Loaded gives them their Loaded and then fires OnCreate.
class TForm : public TCustomControl {
public:
  // A hidden form owned by owner, which deletes it.
  explicit TForm(TComponent* owner);
  ~TForm() override;
  std::string ClassName() const override { return "TForm"; }
  std::string CaptionForAccessibility() const override { return Caption(); }
  // A click on the form's background leaves the focus where it is.
  bool FocusesOnClick() const override { return false; }

  // Title of the form.
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  // Size of the client area.
  void SetClientWidth(int width) { SetWidth(width); }
  void SetClientHeight(int height) { SetHeight(height); }
  // Where the form first appears.
  TPosition Position() const { return position_; }
  void SetPosition(TPosition position) { position_ = position; }
  // Border and title bar.
  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle style);
  // Limits of the form's size.
  const TSizeConstraints& Constraints() const { return constraints_; }
  void SetConstraints(const TSizeConstraints& constraints);
  // With KeyPreview the form sees the keys of its controls first (KeyDown,
  // KeyPress, KeyUp and their events); a key it sets to 0 goes no further.
  bool KeyPreview() const { return keyPreview_; }
  void SetKeyPreview(bool keyPreview) { keyPreview_ = keyPreview; }
  // Whether the form is the active window.
  bool Active() const { return active_; }

  void SetBounds(int left, int top, int width, int height) override;
  void SetVisible(bool visible) override;
  // Asks OnCloseQuery, then OnClose with caHide (caNone keeps the form,
  // caFree deletes it later); a hidden main form ends the program.
  void Close();
  bool CloseQuery();
  // Shows the form, handles events until ModalResult is set (or the form is
  // hidden) and returns it; EInvalidOperation for a form already showing.
  TModalResult ShowModal();
  // The result that ends ShowModal; mrNone keeps the form open.
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult result) { modalResult_ = result; }

  // Offers a key of one of the form's controls to the form first; true when
  // the form took it (set it to 0). Without KeyPreview nothing happens.
  bool PreviewKeyDown(std::uint16_t& key, TShiftState shift) override;
  bool PreviewKeyPress(char32_t& key) override;
  bool PreviewKeyUp(std::uint16_t& key, TShiftState shift) override;
  // Enter works the focused push button, else the Default one; Escape the
  // Cancel button, else it cancels a modal form.
  void UnhandledKeyDown(std::uint16_t& key, TShiftState shift) override;

  // Fired as the form is created, shown, hidden, closed (and asked before), activated, deactivated and painted.
  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TNotifyEvent OnPaint;

  // For the window's event filter.
  void WindowActivated(bool active);

protected:
  void Loaded() override;
  // Fire OnCreate, OnShow, OnHide and OnClose.
  virtual void DoCreate();
  // Fire OnShow, OnHide and OnClose.
  virtual void DoShow();
  // Fires OnHide.
  virtual void DoHide();
  // Fires OnClose with the action closing will take.
  virtual void DoClose(TCloseAction& action);
  void Paint() override;

private:
  void EnsureWindow();
  void ApplyWindowSettings();
  void PlaceWindow();
  void CloseModal();

  std::string caption_;
  TPosition position_ = poDesigned;
  TFormBorderStyle borderStyle_ = bsSizeable;
  TSizeConstraints constraints_;
  bool keyPreview_ = false;
  bool active_ = false;
  bool modal_ = false;
  TModalResult modalResult_ = mrNone;
  std::unique_ptr<TFormData> d_;
};

// The form a control sits on (nullptr when its top parent is no form).
TForm* GetParentForm(const TControl* control);

// Answers ShowModal in place of the event loop: the hook gets the form after
// OnShow, may work its controls, and returns the modal result (mrNone lets
// the loop run as usual).
using TShowModalHook = std::function<TModalResult(TForm& form)>;
// Answers every modal form (tests) instead of showing it; returns the previous hook.
TShowModalHook SetShowModalHook(TShowModalHook hook);

// Answers modal forms automatically while it lives (for tests).
class TShowModalHookScope {
public:
  // Puts hook in force until the scope ends.
  explicit TShowModalHookScope(TShowModalHook hook) : previous_(SetShowModalHook(std::move(hook))) {}
  ~TShowModalHookScope() { SetShowModalHook(std::move(previous_)); }
  TShowModalHookScope(const TShowModalHookScope&) = delete;
  TShowModalHookScope& operator=(const TShowModalHookScope&) = delete;

private:
  TShowModalHook previous_;
};

}  // namespace vrk
