/*
 * Tests the single-line edit and the memo as the user and the program change them. Typing,
 * Backspace, Delete, selection, the clipboard keys, MaxLength and ReadOnly are checked, and
 * OnChange must fire once per actual change. The program's SetText also notifies, resets Modified,
 * puts the caret at 0 and ignores MaxLength. A KeyPress override may filter characters, including
 * the clipboard key codes, before the base class acts on them. For the memo, the tests check that
 * Lines and Text stay in step and how Enter behaves.
 */
#include "platform/stdctrls.h"

#include "platform/clipbrd.h"
#include "stdctrls_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace vrk;
using namespace vrk::testsupport;

namespace {

// An edit that takes digits only, as a numeric input would.
class TDigitEdit : public TCustomEdit {
public:
  using TCustomEdit::TCustomEdit;

protected:
  void KeyPress(char32_t& key) override
  {
    // A printable character outside 0 to 9 is zeroed; control codes below 32 pass through
    // unchanged.
    if (key >= 32 && (key < U'0' || key > U'9'))
      key = 0;
    if (key == 22 && !allowPaste)
      key = 0;
    // The base class gets the possibly zeroed key; a zero key types nothing.
    TCustomEdit::KeyPress(key);
  }

public:
  bool allowPaste = true;
};

}  // namespace

// ---- Edit ---------------------------------------------------------------------------------

TEST(Edit, EveryChangeNotifiesOnce)
{
  struct Case {
    const char* name;
    std::function<void(TEdit&)> act;
    std::string text;
    int changes;
  };
  // Backspace at the start and setting the text the edit already has are not changes. Replacing
  // the selected "ell" in "hello" with X gives "hXo": two changes, one for SetText and one for the
  // typing.
  const std::vector<Case> cases = {
      {"typing", [](TEdit& e) { Type(e, U"12.5"); }, "12.5", 4},
      {"backspace", [](TEdit& e) { Type(e, U"ab\b"); }, "a", 3},
      {"backspace at the start changes nothing", [](TEdit& e) { Type(e, U"\b"); }, "", 0},
      {"program's text", [](TEdit& e) { e.SetText("abc"); }, "abc", 1},
      {"same text again", [](TEdit& e) { e.SetText(""); }, "", 0},
      {"typing replaces the selection", [](TEdit& e) {
         e.SetText("hello");
         e.SetSelStart(1);
         e.SetSelLength(3);
         Type(e, U"X");
       }, "hXo", 2},
      {"delete key", [](TEdit& e) {
         e.SetText("abc");
         // SetText left the caret at 0, so Delete removes the first character.
         Key(e, VK_DELETE);
       }, "bc", 2},
      {"shift+arrows select", [](TEdit& e) {
         e.SetText("abcd");
         Key(e, VK_END);
         Key(e, VK_LEFT, ssShift);
         Key(e, VK_LEFT, ssShift);
         // End, then Shift+Left twice, selects "cd"; Backspace deletes the selection as one
         // change.
         Type(e, U"\b");
       }, "ab", 2},
      {"control characters type nothing", [](TEdit& e) { Type(e, U"\t\x1b\r"); }, "", 0},
      {"characters, not bytes", [](TEdit& e) {
         e.SetText("\xC2\xB5m\xC2\xB2");
         Key(e, VK_END);
         // Backspace removes the whole final two-byte sequence in one step, not a single byte.
         Type(e, U"\b");
       }, "\xC2\xB5m", 2},
  };
  for (const Case& c : cases) {
    TFixture f;
    auto* edit = f.Add<TEdit>();
    int changes = 0;
    edit->OnChange = [&](TObject*) { ++changes; };
    c.act(*edit);
    EXPECT_EQ(edit->Text(), c.text) << c.name;
    EXPECT_EQ(changes, c.changes) << c.name;
  }
}

TEST(Edit, ProgramTextPutsTheCaretAtTheStart)
{
  TFixture f;
  auto* edit = f.Add<TEdit>();
  Type(*edit, U"123");
  // Typing leaves the caret after the text and sets Modified; SetText resets both.
  EXPECT_EQ(edit->SelStart(), 3);
  EXPECT_TRUE(edit->Modified());
  edit->SetText("45");
  EXPECT_EQ(edit->SelStart(), 0);
  EXPECT_EQ(edit->SelLength(), 0);
  EXPECT_FALSE(edit->Modified());
  edit->SetSelStart(10);  // clamped to the end
  // A position past the end is clamped to the text length, 2.
  EXPECT_EQ(edit->SelStart(), 2);
  edit->SetSelStart(0);
  edit->SetSelLength(1);
  EXPECT_EQ(edit->SelText(), "4");
  edit->SetSelText("77");
  // The selected "4" is replaced by "77", giving "775".
  EXPECT_EQ(edit->Text(), "775");
}

TEST(Edit, ReadOnlyAndMaxLengthLimitTheUser)
{
  TFixture f;
  auto* edit = f.Add<TEdit>();
  edit->SetMaxLength(3);
  Type(*edit, U"12345");
  EXPECT_EQ(edit->Text(), "123");
  Clipboard().SetAsText("99");
  // 22 is the key code the tests use for paste; it is refused because MaxLength is already
  // reached.
  char32_t paste = 22;
  edit->HandleKeyPress(paste);
  EXPECT_EQ(edit->Text(), "123");
  edit->SetText("123456");  // the program is not limited
  EXPECT_EQ(edit->Text(), "123456");

  edit->SetReadOnly(true);
  Type(*edit, U"x\b");
  Key(*edit, VK_DELETE);
  EXPECT_EQ(edit->Text(), "123456");
  edit->SelectAll();
  char32_t copy = 3;
  // Copying, key code 3 here, is allowed in a read-only edit.
  edit->HandleKeyPress(copy);  // copying is allowed
  EXPECT_EQ(Clipboard().AsText(), "123456");
}

TEST(Edit, KeyPressOverrideFiltersTypingAndClipboardKeys)
{
  TFixture f;
  auto* edit = new TDigitEdit(&f.form);
  edit->SetParent(&f.form);
  int changes = 0;
  edit->OnChange = [&](TObject*) { ++changes; };
  Type(*edit, U"1a2");
  EXPECT_EQ(edit->Text(), "12");
  // The 'a' is dropped by the override, so two characters give two changes.
  EXPECT_EQ(changes, 2);

  // Cut, paste and copy are keys like any other and change the text like typing.
  edit->SelectAll();
  char32_t cut = 24;
  edit->HandleKeyPress(cut);
  EXPECT_EQ(edit->Text(), "");
  EXPECT_EQ(Clipboard().AsText(), "12");
  EXPECT_EQ(changes, 3);
  Clipboard().SetAsText("34\r\nsecond line");
  char32_t paste = 22;
  edit->HandleKeyPress(paste);
  // Only the first line of the clipboard text is pasted.
  EXPECT_EQ(edit->Text(), "34");  // one line only
  EXPECT_EQ(changes, 4);
  edit->allowPaste = false;
  // The key is reset because the previous HandleKeyPress may have changed it.
  paste = 22;
  edit->HandleKeyPress(paste);
  EXPECT_EQ(edit->Text(), "34");
  EXPECT_EQ(changes, 4);
}

TEST(Edit, ChangeHandlerMayRewriteTheText)
{
  // As a validating edit does: a refused text is put back from the handler.
  TFixture f;
  auto* edit = f.Add<TEdit>();
  std::string accepted;
  // Typing "x" gives "12x"; the handler calls SetText("12"), which re-enters OnChange with text
  // free of x, so accepted stays "12".
  edit->OnChange = [&](TObject*) {
    if (edit->Text().find('x') != std::string::npos)
      edit->SetText(accepted);
    else
      accepted = edit->Text();
  };
  Type(*edit, U"12x");
  EXPECT_EQ(edit->Text(), "12");
  EXPECT_EQ(edit->SelStart(), 0);  // where the program's write leaves the caret
}

TEST(Edit, FocusSelectsAllAndMouseSetsTheCaret)
{
  TFixture f;
  auto* first = f.Add<TEdit>();
  auto* edit = f.Add<TEdit>(10, 50);
  edit->SetText("abcdef");
  f.form.Show();
  first->SetFocus();
  edit->SetFocus();
  // Focusing selects all six characters.
  EXPECT_EQ(edit->SelLength(), 6);
  // x 2 lies left of the first character, so the caret goes to 0 and the selection is cleared.
  edit->HandleMouseDown(mbLeft, ssLeft, 2, 10);  // left of the first character
  edit->HandleMouseUp(mbLeft, 0, 2, 10);
  EXPECT_EQ(edit->SelStart(), 0);
  EXPECT_EQ(edit->SelLength(), 0);
  edit->HandleMouseDown(mbLeft, ssLeft, 2, 10);
  // Dragging to x 110, past the end, selects all six characters.
  edit->HandleMouseMove(ssLeft, 110, 10);  // drag past the end
  edit->HandleMouseUp(mbLeft, 0, 110, 10);
  EXPECT_EQ(edit->SelLength(), 6);
  edit->SetAutoSelect(false);
  first->SetFocus();
  edit->SetFocus();
  // With AutoSelect off, focusing no longer selects, so the drag's selection is left as it was.
  EXPECT_EQ(edit->SelLength(), 6);  // the selection stays as it was
}

TEST(Memo, LinesMirrorTheTextAndEnterBreaksTheLine)
{
  TFixture f;
  auto* memo = f.Add<TMemo>();
  int changes = 0;
  memo->OnChange = [&](TObject*) { ++changes; };
  Type(*memo, U"ab\rc");
  EXPECT_EQ(memo->Text(), "ab\r\nc");
  ASSERT_EQ(memo->Lines()->Count(), 2);
  EXPECT_EQ(memo->Lines()->Strings(1), "c");
  // Enter types "\r\n" as one change: a, b, Enter and c make four.
  EXPECT_EQ(changes, 4);
  Key(*memo, VK_UP);
  Type(*memo, U"X");
  // Up from column 1 of the second line lands after the 'a', so X goes there.
  EXPECT_EQ(memo->Text(), "aXb\r\nc");
  Key(*memo, VK_DOWN);
  Key(*memo, VK_HOME);
  // Down and Home put the caret at the start of line two, so Backspace joins the lines.
  Type(*memo, U"\b");  // joins the lines
  EXPECT_EQ(memo->Text(), "aXbc");

  memo->Lines()->Add("next");
  // Adding to Lines updates Text at once.
  EXPECT_EQ(memo->Text(), "aXbc\r\nnext");

  memo->SetWantReturns(false);
  int enters = 0;
  memo->OnKeyPress = [&](TObject*, char32_t& key) { enters += key == 13; };
  Type(*memo, U"\r");
  EXPECT_EQ(enters, 1);
  // With WantReturns off, Enter still reaches OnKeyPress but adds no line.
  EXPECT_EQ(memo->Lines()->Count(), 2);
}

