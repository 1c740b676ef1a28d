/*
 * Tests a clickable label that either hands an address to the desktop or starts a program when
 * clicked. A ShellRecorder installs a hook that records every request the label makes and answers
 * it with a chosen error number, so no browser or program runs unless a test leaves the hook out.
 * The Label helper gives the control a fixed name, counts OnClick events, clicks it with a mouse
 * press and release, and counts painted pixels of a colour. ErrorOfClick turns a thrown
 * EVRKURLLabError into its text. The font tests call HandleMouseEnter and HandleMouseLeave to
 * check which font shows while hovering and which comes back afterwards.
 */
#include "controls/urllab.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/forms.h"
#include "platform/shellopen.h"

using namespace vrk;

namespace {

// Records what the label asked the desktop for and answers with `answer`.
struct ShellRecorder {
  // One entry per request that reached the hook, in the order made; a refused target adds none.
  std::vector<TShellRequest> requests;
  // Error number the hook returns; 0 is success, and EIO makes the label report "Cannot open URL
  // (errnum=5)".
  int answer = 0;
  // Cursor on screen at the moment of the request, so a test can see what showed while the address
  // was opening.
  TCursor cursorSeen = crDefault;
  // The lambda captures this, so the answer it returns and the lists it fills belong to this
  // recorder; the hook applies for as long as the scope lives, so each loop pass gets a fresh one.
  TShellHookScope scope{[this](const TShellRequest& r) {
    requests.push_back(r);
    cursorSeen = Screen().Cursor();
    return TShellResult{answer};
  }};
};

struct Label : TUrlLab {
  Label() : TUrlLab(nullptr)
  {
    // This name starts every error message, as in "Component \"UrlLab1\": ...".
    SetName("UrlLab1");
    SetCaption("background information");
    // Counting clicks lets a test tell whether a refused or failed target still fired OnClick.
    OnClick = [this](TObject*) { ++clicks; };
  }
  void ClickWithMouse()
  {
    // Press and release at (2, 2), inside the label, make one left click.
    HandleMouseDown(mbLeft, 0, 2, 2);
    HandleMouseUp(mbLeft, 0, 2, 2);
  }
  // Pixels of the label's picture in the given colour.
  int Ink(TColor colour)
  {
    // Paints first, so the count reflects the font in use now and not an older picture.
    PaintIfStale();
    int n = 0;
    for (int x = 0; x < Width(); ++x)
      for (int y = 0; y < Height(); ++y)
        n += ControlBitmap()->Canvas()->Pixels(x, y) == colour;
    return n;
  }
  int clicks = 0;
};

// Returns the message of the label's own error type, or an empty string when the click throws
// nothing; any other exception reaches the test.
std::string ErrorOfClick(Label& label)
{
  try {
    label.ClickWithMouse();
  } catch (const EVRKURLLabError& e) {
    return e.what();
  }
  return "";
}

TEST(UrlLab, NewLabelHasNoTargetShowsAmpersandsAndHoversInACopyOfItsFont)
{
  TUrlLab label(nullptr);
  // A new label has no address and no parameters, and its hover font starts as a copy of its
  // normal font.
  EXPECT_EQ(label.URL(), "");
  EXPECT_EQ(label.TaskParams(), "");
  EXPECT_FALSE(label.ShowAccelChar());
  EXPECT_EQ(label.FontActive()->Name(), label.Font()->Name());
  EXPECT_EQ(label.FontActive()->Height(), label.Font()->Height());
  EXPECT_EQ(label.FontActive()->Color(), label.Font()->Color());
}

TEST(UrlLab, TargetAndParametersAreStoredWithoutSurroundingBlanks)
{
  TUrlLab label(nullptr);
  // Blanks inside the address are kept; only leading and trailing ones go.
  label.SetURL("   http://example.org/box plots.html  ");
  label.SetTaskParams("  -v  \"a b\" ");
  EXPECT_EQ(label.URL(), "http://example.org/box plots.html");
  // The double blank between the parameters stays, since only the ends are trimmed.
  EXPECT_EQ(label.TaskParams(), "-v  \"a b\"");
}

TEST(UrlLab, AClickOpensAddressesWithTheDesktopAndStartsPrograms)
{
  struct Case {
    const char* url;
    std::optional<TShellAction> action;  // none: refused or nothing to do
    const char* error;
  };
  // http, https and file addresses go to the desktop in any letter case; a path or bare name of a
  // program starts it; other text is refused as invalid; an empty address neither asks the shell
  // nor throws.
  const Case cases[] = {
      {"http://example.org/boxplots", saOpenUrl, ""},
      {"HTTP://EXAMPLE.ORG", saOpenUrl, ""},
      {"https://example.org/secure", saOpenUrl, ""},
      {"file:///tmp/readme.txt", saOpenUrl, ""},
      {"/bin/sh", saStartProgram, ""},
      {"sh", saStartProgram, ""},
      {"Setup.EXE", saStartProgram, ""},
      {"readme.txt", std::nullopt, "Component \"UrlLab1\": URL of URLLab is invalid"},
      {"/no/such/folder/notes.txt", std::nullopt, "Component \"UrlLab1\": URL of URLLab is invalid"},
      {"www.example.org", std::nullopt, "Component \"UrlLab1\": URL of URLLab is invalid"},
      {"", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    ShellRecorder shell;
    Label label;
    label.SetURL(c.url);
    label.SetTaskParams("-c 'exit 0'");
    EXPECT_EQ(ErrorOfClick(label), c.error) << c.url;
    // A refused target fires no click event.
    EXPECT_EQ(label.clicks, *c.error ? 0 : 1) << c.url;
    // ASSERT ends the test on a wrong count, so requests[0] below always exists.
    ASSERT_EQ(shell.requests.size(), c.action ? 1u : 0u) << c.url;
    if (!c.action)
      continue;
    EXPECT_EQ(shell.requests[0].Action, *c.action) << c.url;
    EXPECT_EQ(shell.requests[0].Target, c.url);
    // Parameters go only with a program; an address is sent with none.
    EXPECT_EQ(shell.requests[0].Parameters, *c.action == saStartProgram ? "-c 'exit 0'" : "") << c.url;
  }
}

TEST(UrlLab, AFailureToOpenIsReportedWithTheErrorNumberAndFiresNoClick)
{
  struct Case {
    const char* url;
    int error;
    const char* message;
  };
  // The errnum in each message is the hook's answer: EIO 5, ENOENT 2, EACCES 13. ENOENT on a web
  // address gets its own message that repeats the address.
  const Case cases[] = {
      {"https://example.org", EIO, "Component \"UrlLab1\": Cannot open URL (errnum=5)"},
      {"missing.exe", ENOENT, "Component \"UrlLab1\": Cannot start executable (errnum=2)"},
      {"/bin/sh", EACCES, "Component \"UrlLab1\": Cannot start executable (errnum=13)"},
      // No program for web addresses: said so, with the address to copy.
      {"https://example.org/box", ENOENT,
       "Component \"UrlLab1\": No program is set up to open web addresses. The address is:\nhttps://example.org/box"},
  };
  for (const Case& c : cases) {
    ShellRecorder shell;
    shell.answer = c.error;
    Label label;
    label.SetURL(c.url);
    EXPECT_EQ(ErrorOfClick(label), c.message);
    EXPECT_EQ(label.clicks, 0);
    // A failed open leaves the stored address unchanged.
    EXPECT_EQ(label.URL(), c.url);
  }
}

TEST(UrlLab, TheApplicationStartingCursorShowsWhileAnAddressOpensAndGoesAfterwards)
{
  // A known cursor before the clicks lets the check after each one show that it was restored.
  Screen().SetCursor(crDefault);
  // Both a success (0) and a failure (EIO) must leave the app-starting cursor behind them.
  for (int answer : {0, EIO}) {
    ShellRecorder shell;
    shell.answer = answer;
    Label label;
    label.SetURL("http://example.org");
    ErrorOfClick(label);
    EXPECT_EQ(shell.cursorSeen, crAppStart) << answer;
    EXPECT_EQ(Screen().Cursor(), crDefault) << answer;
  }
}

TEST(UrlLab, WithoutAHookOffscreenNoBrowserStartsAndTheFailureIsReported)
{
  // No ShellRecorder here, so the click reaches the real shell functions, which report EIO for the
  // address.
  Label label;
  label.SetURL("https://example.org");
  EXPECT_EQ(ErrorOfClick(label), "Component \"UrlLab1\": Cannot open URL (errnum=5)");
  // Text that is no address is rejected with EINVAL before anything starts.
  EXPECT_EQ(ShellOpenUrl("not an address").ErrorNumber, EINVAL);
}

// The program really starts, detached, with its parameters split as a shell
// splits them.
TEST(UrlLab, AProgramStartsAsAProcessOfItsOwnWithItsParameters)
{
  // The process id keeps the folder apart from other runs of this test.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("urllab_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The blank in the script's name checks that a path with blanks is started as one program.
  const std::filesystem::path script = dir / "record args.sh";
  const std::filesystem::path out = dir / "args.txt";
  {
    std::ofstream s(script);
    // The script writes into a .tmp file and then renames it, so args.txt appears only once
    // complete and the wait below never reads half a file.
    s << "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > \"" << out.string() << ".tmp\"\n"
      << "mv \"" << out.string() << ".tmp\" \"" << out.string() << "\"\n";
  }
  // owner_all includes the execute bit the program needs to start.
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);

  Label label;
  label.SetURL(script.string());
  label.SetTaskParams("one \"two words\" x&y");
  ErrorOfClick(label);
  EXPECT_EQ(label.clicks, 1);
  // The program runs detached, so the test waits up to 100 × 50 ms = 5 s for its output.
  for (int i = 0; i < 100 && !std::filesystem::exists(out); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  // Quotes keep "two words" together, and & reaches the program as a plain character.
  EXPECT_EQ(text.str(), "[one]\n[two words]\n[x&y]\n");

  // Not executable: refused before anything runs.
  std::filesystem::permissions(script, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // Without the execute bit the start fails with EACCES, and a click on the same target is then
  // refused as invalid.
  EXPECT_EQ(ShellStartProgram(script.string(), "").ErrorNumber, EACCES);
  EXPECT_EQ(ErrorOfClick(label), "Component \"UrlLab1\": URL of URLLab is invalid");
  // A missing program fails with ENOENT.
  EXPECT_EQ(ShellStartProgram((dir / "none.exe").string(), "").ErrorNumber, ENOENT);
  std::filesystem::remove_all(dir);
}

TEST(UrlLab, HoveringShowsTheActiveFontAndLeavingTheFontTheProgramSet)
{
  Label label;
  TFont set;
  set.SetColor(clMaroon);
  set.SetHeight(-13);
  // A font set in code, outside form loading, becomes the normal font the label returns to.
  label.SetFont(&set);  // made in code: no form loading captures it
  TFont active;
  active.SetColor(clBlue);
  active.SetStyle(fsUnderline);
  label.SetFontActive(&active);
  EXPECT_EQ(label.Font()->Color(), clMaroon);

  label.HandleMouseEnter();
  EXPECT_EQ(label.Font()->Color(), clBlue);
  EXPECT_EQ(label.Font()->Style(), fsUnderline);
  // Blue ink shows that the hover font was actually painted, not just assigned.
  EXPECT_GT(label.Ink(clBlue), 0);
  label.HandleMouseLeave();
  EXPECT_EQ(label.Font()->Color(), clMaroon);
  EXPECT_EQ(label.Font()->Height(), -13);
  // Style 0 is no underline: leaving drops every part of the hover font.
  EXPECT_EQ(label.Font()->Style(), 0u);
  EXPECT_EQ(label.Ink(clBlue), 0);
  EXPECT_GT(label.Ink(clMaroon), 0);

  // A font set while the pointer is over the label is the one it returns to.
  label.HandleMouseEnter();
  // While hovering, a new normal font is stored and shows once the pointer leaves.
  set.SetColor(clGreen);
  label.SetFont(&set);
  label.HandleMouseLeave();
  EXPECT_EQ(label.Font()->Color(), clGreen);

  // Changing FontActive under the pointer shows at once.
  label.HandleMouseEnter();
  active.SetColor(clPurple);
  // Under the pointer the new hover font shows at once, without a new enter.
  label.SetFontActive(&active);
  EXPECT_EQ(label.Font()->Color(), clPurple);
  label.HandleMouseLeave();
  EXPECT_EQ(label.Font()->Color(), clGreen);
}

TEST(UrlLab, ADisabledLabelKeepsItsFontAndDisablingUnderThePointerRestoresIt)
{
  Label label;
  TFont active;
  active.SetColor(clBlue);
  label.SetFontActive(&active);
  const TColor normal = label.Font()->Color();

  label.SetEnabled(false);
  // A disabled label ignores the enter and keeps its normal font.
  label.HandleMouseEnter();
  EXPECT_EQ(label.Font()->Color(), normal);
  label.SetEnabled(true);

  label.HandleMouseEnter();
  EXPECT_EQ(label.Font()->Color(), clBlue);
  // Disabling under the pointer restores the normal font at once.
  label.SetEnabled(false);  // no leave will come while disabled
  EXPECT_EQ(label.Font()->Color(), normal);
  label.HandleMouseLeave();
  label.SetEnabled(true);
  // The later leave and the re-enabling keep the normal font.
  EXPECT_EQ(label.Font()->Color(), normal);
}

TEST(UrlLab, AfterHoveringTheLabelStillFollowsItsParentsFont)
{
  TForm form(nullptr);
  auto* label = new TUrlLab(&form);
  label->SetParent(&form);
  TFont active;
  active.SetColor(clBlue);
  label->SetFontActive(&active);
  label->HandleMouseEnter();
  label->HandleMouseLeave();
  // Hovering must not break ParentFont, so the form's later font still reaches the label.
  EXPECT_TRUE(label->ParentFont());
  TFont parent;
  parent.SetColor(clTeal);
  form.SetFont(&parent);
  EXPECT_EQ(label->Font()->Color(), clTeal);
  label->HandleMouseEnter();
  label->HandleMouseLeave();
  EXPECT_EQ(label->Font()->Color(), clTeal);
}

TEST(UrlLab, LoadedFromAFormTheLoadedFontIsTheNormalOne)
{
  TForm form(nullptr);
  // A font set between BeginLoading and EndLoading is taken as the normal font that leaving
  // restores.
  form.BeginLoading();
  auto* label = new TUrlLab(&form);
  label->SetParent(&form);
  TFont loaded;
  loaded.SetColor(clNavy);
  label->SetFont(&loaded);
  form.EndLoading();
  label->HandleMouseEnter();
  label->HandleMouseLeave();
  EXPECT_EQ(label->Font()->Color(), clNavy);
}

}  // namespace
