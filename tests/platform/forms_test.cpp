/*
 * Checks how the application object turns message boxes, escaping exceptions, queued work and
 * hints into behaviour, and how the screen maps cursors onto Qt. TBoxRecorder installs a message
 * box hook for its own lifetime, so each test sees every box that would be shown and chooses its
 * answer. Application() is one shared object, so a test that changes its title, OnException or
 * OnHint sets it back before it ends. The unattended answers assume the offscreen Qt platform,
 * where no box can wait for a user.
 */
#include "platform/forms.h"

#include "platform/controls_p.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace vrk;

namespace {

// Records every message box and answers it.
struct TBoxRecorder {
  // Every request that reaches the hook, in the order they arrived, so a test can check both the
  // count and the content.
  std::vector<TMessageBoxRequest> seen;
  // Returned for every box; tests set it to something other than the default so that a passing
  // result proves it came from the hook.
  TModalResult answer = mrOk;
  // Declared last, so it is built after seen and answer and destroyed before them; the hook is
  // removed before the data it writes to goes away.
  TMessageBoxHookScope scope{[this](const TMessageBoxRequest& r) {
    seen.push_back(r);
    return answer;
  }};
};

}  // namespace

// ---- Message boxes -----------------------------------------------------------------

TEST(MessageBoxes, HookSeesWhatWouldBeShownAndAnswers)
{
  // Captions that fall back to the application title read "Probe"; the title is cleared again at
  // the end because the application object is shared.
  Application().SetTitle("Probe");
  struct Case {
    const char* name;
    std::function<TModalResult()> show;
    TMsgDlgType type;
    std::string caption;
    TMsgDlgButtons buttons;
  };
  // ShowMessage and ShowInformation return nothing, so their lambdas return mrYes to match the
  // hook's answer. Typed boxes get fixed captions, mtCustom takes the title, an empty MessageBox
  // caption falls back to the title, and an empty button set becomes OK.
  const std::vector<Case> cases = {
      {"ShowMessage", [] { ShowMessage("hello"); return mrYes; }, mtCustom, "Probe", {mbOK}},
      {"warning", [] { return MessageDlg("hello", mtWarning, {mbOK}); }, mtWarning, "Warning", {mbOK}},
      {"error", [] { return MessageDlg("hello", mtError, mbOKCancel); }, mtError, "Error", mbOKCancel},
      {"information", [] { ShowInformation("hello"); return mrYes; }, mtInformation, "Information", {mbOK}},
      {"confirmation", [] { return MessageDlg("hello", mtConfirmation, mbYesNoCancel); }, mtConfirmation, "Confirm",
       mbYesNoCancel},
      {"custom", [] { return MessageDlg("hello", mtCustom, {mbYes, mbNo}); }, mtCustom, "Probe", {mbYes, mbNo}},
      {"no buttons means OK", [] { return MessageDlg("hello", mtError, {}); }, mtError, "Error", {mbOK}},
      {"MessageBox yes/no, question",
       [] { return Application().MessageBox("hello", "Own", MB_YESNO | MB_ICONQUESTION); }, mtConfirmation, "Own",
       {mbYes, mbNo}},
      {"MessageBox retry/cancel, stop",
       [] { return Application().MessageBox("hello", "", MB_RETRYCANCEL | MB_ICONSTOP); }, mtError, "Probe",
       {mbRetry, mbCancel}},
      {"MessageBox abort/retry/ignore, warning",
       [] { return Application().MessageBox("hello", "Own", MB_ABORTRETRYIGNORE | MB_ICONWARNING); }, mtWarning,
       "Own", mbAbortRetryIgnore},
      {"MessageBox plain", [] { return Application().MessageBox("hello", "Own", MB_OK); }, mtCustom, "Own", {mbOK}},
  };
  for (const Case& c : cases) {
    // A fresh recorder for each case, so exactly one box is expected and an earlier case cannot
    // add to the count.
    TBoxRecorder boxes;
    boxes.answer = mrYes;
    const TModalResult result = c.show();
    ASSERT_EQ(boxes.seen.size(), 1u) << c.name;
    const TMessageBoxRequest& r = boxes.seen[0];
    EXPECT_EQ(r.Text, "hello") << c.name;
    EXPECT_EQ(r.Type, c.type) << c.name;
    EXPECT_EQ(r.Caption, c.caption) << c.name;
    EXPECT_TRUE(r.Buttons == c.buttons) << c.name;
    EXPECT_EQ(result, mrYes) << c.name;
  }
  Application().SetTitle("");
}

// Nested scopes: when the inner recorder is destroyed, the outer hook must come back rather than
// the hook being cleared.
TEST(MessageBoxes, ScopesRestoreTheHookBefore)
{
  TBoxRecorder outer;
  {
    TBoxRecorder inner;
    ShowMessage("inner");
    EXPECT_EQ(inner.seen.size(), 1u);
  }
  // Reaches only the outer recorder, which therefore holds this single box and none of the inner
  // one.
  ShowMessage("outer");
  ASSERT_EQ(outer.seen.size(), 1u);
  EXPECT_EQ(outer.seen[0].Text, "outer");
}

TEST(MessageBoxes, WithoutHookOffscreenTheCautiousAnswerIsTaken)
{
  // The expected answers hold only where nothing can be shown; on a real display the box would
  // wait for input.
  ASSERT_EQ(QGuiApplication::platformName(), QLatin1String("offscreen"));
  struct Case {
    TMsgDlgButtons buttons;
    TModalResult expected;
  };
  // With no hook, the most cautious button wins: Cancel when present, otherwise No, otherwise
  // Abort, otherwise the only button, e.g. mbYesNo gives mrNo and a lone Retry gives mrRetry.
  const std::vector<Case> cases = {
      {{mbOK}, mrOk},          {mbOKCancel, mrCancel}, {{mbYes, mbNo}, mrNo},
      {mbYesNoCancel, mrCancel}, {mbAbortRetryIgnore, mrAbort}, {{mbRetry}, mrRetry},
      {mbSaveDiscardCancel, mrCancel},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MessageDlg("unattended", mtConfirmation, c.buttons), c.expected);
}

TEST(MessageBoxes, ButtonsGiveTheirModalResults)
{
  // Save and Discard map to mrYes and mrNo, so save/discard/cancel boxes read like yes/no/cancel;
  // Help closes nothing and gives mrNone.
  const std::vector<std::pair<TMsgDlgBtn, TModalResult>> cases = {
      {mbYes, mrYes},       {mbNo, mrNo},         {mbOK, mrOk},           {mbCancel, mrCancel},
      {mbAbort, mrAbort},   {mbRetry, mrRetry},   {mbIgnore, mrIgnore},   {mbAll, mrAll},
      {mbNoToAll, mrNoToAll}, {mbYesToAll, mrYesToAll}, {mbHelp, mrNone},
      {mbSave, mrYes},      {mbDiscard, mrNo},
  };
  for (const auto& [button, result] : cases)
    EXPECT_EQ(ModalResultOf(button), result) << button;
}

// ---- Exceptions that escape handlers -------------------------------------------

TEST(ApplicationErrors, DefaultReportIsAnErrorBoxAndTheProgramGoesOn)
{
  struct Case {
    std::function<void()> raise;
    std::string expected;
  };
  // The report adds a full stop unless the text already ends in one or in a question mark, or its
  // last line is a web address. std exceptions use what(), other thrown values give "Unknown
  // exception.", and a leading Component "name": prefix is dropped with the next letter
  // capitalised.
  const std::vector<Case> cases = {
      {[] { throw EConvertError("'x' is not a valid integer value"); }, "'x' is not a valid integer value."},
      {[] { throw Exception("Done."); }, "Done."},
      {[] { throw Exception("Really?"); }, "Really?"},
      {[] { throw std::runtime_error("plain"); }, "plain."},
      {[] { throw Exception("The address is:\nhttps://example.org/box"); },
       "The address is:\nhttps://example.org/box"},
      {[] { throw Exception("First line\nand a last sentence"); }, "First line\nand a last sentence."},
      {[] { throw 42; }, "Unknown exception."},
      // The component's name in the code means nothing to the user.
      {[] { throw Exception("Component \"UrlLab1\": No program is set up to open web addresses"); },
       "No program is set up to open web addresses."},
      {[] { throw Exception("Component \"\": maximum of 38000000 pixels exceeded"); },
       "Maximum of 38000000 pixels exceeded."},
      {[] { throw Exception("Component \"x\" is not a prefix"); }, "Component \"x\" is not a prefix."},
  };
  for (const Case& c : cases) {
    TBoxRecorder boxes;
    try {
      c.raise();
    } catch (...) {
      // Called inside the catch block so that it can find the exception in flight; a null sender
      // is allowed.
      Application().HandleException(nullptr);
    }
    ASSERT_EQ(boxes.seen.size(), 1u) << c.expected;
    EXPECT_EQ(boxes.seen[0].Text, c.expected);
    EXPECT_EQ(boxes.seen[0].Type, mtError);
    EXPECT_TRUE(boxes.seen[0].Buttons == TMsgDlgButtons{mbOK});
  }
}

TEST(ApplicationErrors, OnExceptionTakesOverTheReport)
{
  TBoxRecorder boxes;
  TObject sender;
  std::vector<std::string> heard;
  // Replaces the default box; the sender passed to HandleException must reach it unchanged.
  Application().OnException = [&](TObject* s, const std::exception& e) {
    EXPECT_EQ(s, &sender);
    heard.push_back(e.what());
    // The second call fails on purpose, to check that a failing handler is still reported.
    if (heard.size() == 2)
      throw Exception("handler failed");
  };
  for (const char* text : {"first", "second"}) {
    try {
      throw Exception(text);
    } catch (...) {
      Application().HandleException(&sender);
    }
  }
  // Cleared before the checks, so that a failed expectation cannot leave the shared application
  // with a handler pointing at this test's locals.
  Application().OnException = nullptr;
  EXPECT_EQ(heard, (std::vector<std::string>{"first", "second"}));
  // The handler's own failure still reaches the user.
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].Text, "handler failed.");

  Application().HandleException(nullptr);  // outside a catch: nothing to report
  EXPECT_EQ(boxes.seen.size(), 1u);
}

// ---- Message processing ----------------------------------------------------------

TEST(ApplicationLoop, ProcessMessagesRunsWhatIsWaiting)
{
  int ran = 0;
  // A zero-delay timer is only queued; it runs when events are processed.
  QTimer::singleShot(0, [&] { ++ran; });
  Application().ProcessMessages();
  EXPECT_EQ(ran, 1);
}

TEST(ApplicationLoop, ModalLoopRunsUntilDone)
{
  bool done = false;
  QTimer::singleShot(5, [&] { done = true; });
  // Events are pumped until the predicate holds; the 5 ms timer is what eventually makes it true.
  Application().ModalLoop([&] { return done; });
  EXPECT_TRUE(done);
  Application().ModalLoop([] { return true; });  // already done: returns at once
}

TEST(ApplicationLoop, TerminateEndsRunAndModalLoops)
{
  // An application object of its own, so the shared one stays usable.
  TApplication app;
  // Queued so that Terminate is called from inside the running loop; Run then returns once it is
  // set.
  QTimer::singleShot(0, [&] { app.Terminate(); });
  app.Run();
  EXPECT_TRUE(app.Terminated());
  app.ModalLoop([] { return false; });  // returns: the program is ending
  // A second Run also returns, because Terminated stays set; if it did not, the test would hang.
  app.Run();
}

TEST(ApplicationLoop, HintChangesAreAnnounced)
{
  int heard = 0;
  // Fires only when the hint actually changes. Here that is two times out of three calls: setting
  // it to "over the chart" and clearing it, while the repeat is ignored.
  Application().OnHint = [&](TObject*) { ++heard; };
  Application().SetHint("over the chart");
  Application().SetHint("over the chart");
  Application().SetHint("");
  Application().OnHint = nullptr;
  EXPECT_EQ(heard, 2);
  EXPECT_EQ(Application().Hint(), "");
}

// ---- Screen ------------------------------------------------------------------------

TEST(ScreenTest, MetricsAndApplicationCursor)
{
  // Offscreen metrics: the fixed resolution is checked exactly, and the size only as non-empty.
  EXPECT_EQ(Screen().PixelsPerInch(), 96);
  EXPECT_GT(Screen().Width(), 0);
  EXPECT_GT(Screen().Height(), 0);

  // A cursor other than crDefault installs a Qt override cursor.
  Screen().SetCursor(crHourGlass);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  Screen().SetCursor(crCross);  // replaces, does not stack
  // Qt override cursors stack, but because crCross replaced rather than pushed, this one call
  // removes the override completely.
  Screen().SetCursor(crDefault);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(Screen().Cursor(), crDefault);
}

// The suite's cursors are known by name without asking the resources: each
// name so known must still come with its picture.
TEST(ScreenTest, EveryOwnCursorHasItsPicture)
{
  for (const char* name :
       {"ARROW", "CROSS", "HANDPOINT", "HOURGLASS", "CURHAND", "CURZOOMW", "CURZOOMD", "CURZOOMP", "CURZOOM"}) {
    // Loaded by name; each of these names must resolve, and its QCursor must carry a non-null
    // pixmap.
    const HCURSOR cursor = LoadCursorResource(name);
    ASSERT_NE(cursor, nullptr) << name;
    EXPECT_FALSE(ToQCursor(cursor).pixmap().isNull()) << name;
  }
}

TEST(ScreenTest, CursorSlotsHoldLoadedCursors)
{
  HCURSOR hand = LoadCursorResource("CURHAND");
  ASSERT_NE(hand, nullptr);
  // Slot 1 holds a loaded cursor, so TCursor(1) converts to a bitmap cursor; once the slot is
  // emptied, it falls back to the arrow.
  Screen().SetCursors(1, hand);
  EXPECT_EQ(Screen().Cursors(1), hand);
  EXPECT_EQ(ToQCursor(TCursor(1)).shape(), Qt::BitmapCursor);
  Screen().SetCursors(1, nullptr);
  EXPECT_EQ(Screen().Cursors(1), nullptr);
  EXPECT_EQ(ToQCursor(TCursor(1)).shape(), Qt::ArrowCursor);  // an empty slot is the arrow

  struct Case {
    TCursor cursor;
    Qt::CursorShape shape;
  };
  // The program's own cursors, crDefault included, are drawn from bitmaps, while the rest map onto
  // Qt's built-in shapes.
  const std::vector<Case> cases = {
      {crCross, Qt::BitmapCursor},  {crHandPoint, Qt::BitmapCursor}, {crHourGlass, Qt::BitmapCursor},
      {crDefault, Qt::BitmapCursor}, {crIBeam, Qt::IBeamCursor},      {crSizeWE, Qt::SizeHorCursor},
      {crNone, Qt::BlankCursor},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ToQCursor(c.cursor).shape(), c.shape) << c.cursor;
  const QCursor cross = ToQCursor(crCross);
  // The cross's hot spot is its centre pixel, 15,15.
  EXPECT_EQ(cross.hotSpot(), QPoint(15, 15));
}
