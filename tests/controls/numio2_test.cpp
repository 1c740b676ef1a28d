/*
 * Unit tests for TNumIO2, a numeric input with side texts, a text box and optional spin buttons.
 * The tests call the control's handlers (HandleKeyDown/KeyPress/KeyUp, HandleMouseDown/Move/Up,
 * CaretTimerEvent) directly instead of going through platform messages. They then check Text,
 * Value, the caret and selection, the OnChange count and painted pixels. TestNumIO2 counts change
 * events and refusal beeps, and Press and Type build key sequences in the order the platform sends
 * them. Timer tests run the real event loop through RunEventsUntil, and the clipboard tests share
 * the process-wide clipboard.
 */
#include "controls/numio.h"

#include <gtest/gtest.h>

#include "common/control_pixel.h"

#include <chrono>
#include <string>
#include <thread>

#include "platform/clipbrd.h"
#include "platform/forms.h"

using namespace vrk;

namespace {

// An empty input of the format that counts its changes and, instead of
// making them, its refusal sounds.
class TestNumIO2 : public TNumIO2 {
public:
  // The format is set before the text is emptied, so the key tests below start from an empty box
  // in the chosen format.
  explicit TestNumIO2(TInFormat format = itFloat) : TNumIO2(nullptr)
  {
    SetInputFormat(format);
    // Clears whatever text the format change left, so expected texts in the key tests are exactly
    // the characters that were accepted.
    SetText("");
    // OnChange is hooked last, so the setup calls above add nothing to changes and every count
    // starts at zero.
    OnChange = [this](TObject*) { ++changes; };
  }
  int beeps = 0;
  int changes = 0;

protected:
  // Counts a refusal only when Beep() is on and does not call the base, so tests make no sound;
  // the refusal test relies on beeps staying 0 until SetBeep(true).
  void RefusalBeep() override
  {
    if (Beep())
      ++beeps;
  }
};

// A key as the platform delivers it: the key code, then the character it types.
void Press(TNumIO2& io, std::uint16_t key, TShiftState shift = 0, char32_t typed = 0)
{
  // Every key goes down and then up; KeyPress is sent only for keys that produce a character, so
  // moves like VK_LEFT or VK_DELETE are handled in KeyDown alone.
  io.HandleKeyDown(key, shift);
  if (typed != 0)
    io.HandleKeyPress(typed);
  io.HandleKeyUp(key, shift);
}

// Types plain characters; letters and digits with their own key codes.
void Type(TNumIO2& io, const std::string& text)
{
  for (char ch : text) {
    // Letter key codes equal the uppercase ASCII codes, so 'f' is sent as key 'F' with typed
    // character 'f'; digits already equal their key codes.
    const char upper = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch;
    std::uint16_t key = static_cast<std::uint16_t>(upper);
    switch (ch) {
      // Punctuation has OEM key codes that differ from its ASCII value, so these four are mapped
      // explicitly.
      case '.': key = VK_OEM_PERIOD; break;
      case ',': key = VK_OEM_COMMA; break;
      case '-': key = VK_OEM_MINUS; break;
      case '+': key = VK_OEM_PLUS; break;
      default: break;
    }
    // Going through unsigned char keeps bytes above 127 from sign-extending into a huge char32_t.
    Press(io, key, 0, static_cast<char32_t>(static_cast<unsigned char>(ch)));
  }
}

using testsupport::Pixel;

// Runs the event loop until done() or the time is up.
template <typename F>
bool RunEventsUntil(F&& done, int milliseconds)
{
  // A steady-clock deadline is not affected by wall-clock changes during the wait.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < until) {
    Application().ProcessMessages();
    if (done())
      return true;
    // A short sleep between polls keeps the loop from spinning while timers are pending.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // One last check after the deadline, so a condition reached on the final pass still counts as
  // success.
  return done();
}

// ---- Defaults, properties -----------------------------------------------------------------

TEST(NumIO2, NewInputHasItsDefaults)
{
  TNumIO2 io(nullptr);
  EXPECT_EQ(io.Width(), 160);
  EXPECT_EQ(io.Height(), 28);
  EXPECT_EQ(io.LeftSpace(), 35);
  EXPECT_EQ(io.TextBoxWidth(), 80);
  EXPECT_EQ(io.FixPointDecPlaces(), 2);
  EXPECT_EQ(io.ButWidth(), 18);
  EXPECT_EQ(io.ButSpace(), 3);
  EXPECT_EQ(io.ButIncrem(), 1.0);
  EXPECT_FALSE(io.ButVisible());
  EXPECT_TRUE(io.But3D());
  EXPECT_EQ(io.FrameStyle(), fsLowered);
  EXPECT_EQ(io.Alignment(), taCenter);
  EXPECT_EQ(io.LeftTextAlignment(), taRightJustify);
  EXPECT_EQ(io.RightTextAlignment(), taLeftJustify);
  EXPECT_EQ(io.ColorWarnBG(), static_cast<TColor>(0x6088FFF0));
  EXPECT_EQ(io.ColorWarnText(), clRed);
  EXPECT_EQ(io.DecPlaceSep(), dsBoth);
  EXPECT_EQ(io.InputFormat(), itFloat);
  EXPECT_TRUE(io.HideSelection());
  // The default range spans almost the whole double range, so no ordinary value is flagged as out
  // of range.
  EXPECT_EQ(io.RangeHigh(), 1.7e308);
  EXPECT_EQ(io.RangeLow(), -1.7e308);
  EXPECT_FALSE(io.Beep() || io.ReadOnly() || io.AutoSize());
  EXPECT_EQ(io.Text(), "");
  EXPECT_TRUE(io.CaretShown());
}

// ButWidth is limited to 8..50 and ButSpace to 0..50. Decimals above the limit become 15, while 0
// is ignored and leaves the 15 in place. A negative LeftSpace is ignored and keeps 35, and 500 is
// capped at the control width of 160.
TEST(NumIO2, WritersClampOrIgnoreValuesOutsideTheirLimits)
{
  TNumIO2 io(nullptr);
  io.SetButWidth(100);
  EXPECT_EQ(io.ButWidth(), 50);
  io.SetButWidth(3);
  EXPECT_EQ(io.ButWidth(), 8);
  io.SetButSpace(-5);
  EXPECT_EQ(io.ButSpace(), 0);
  io.SetButSpace(70);
  EXPECT_EQ(io.ButSpace(), 50);
  io.SetFixPointDecPlaces(20);
  EXPECT_EQ(io.FixPointDecPlaces(), 15);
  io.SetFixPointDecPlaces(0);
  EXPECT_EQ(io.FixPointDecPlaces(), 15);
  io.SetLeftSpace(-1);
  EXPECT_EQ(io.LeftSpace(), 35);
  io.SetLeftSpace(500);
  EXPECT_EQ(io.LeftSpace(), 160);
}

// Raising the low end above the high end drags the high end up to meet it (10 becomes 20).
// Lowering the high end below the low end drags the low end down (20 becomes 5).
TEST(NumIO2, EachRangeEndPushesTheOtherAlong)
{
  TNumIO2 io(nullptr);
  io.SetRangeHigh(10);
  io.SetRangeLow(20);
  EXPECT_EQ(io.RangeLow(), 20);
  EXPECT_EQ(io.RangeHigh(), 20);
  io.SetRangeHigh(5);
  EXPECT_EQ(io.RangeLow(), 5);
  EXPECT_EQ(io.RangeHigh(), 5);
}

// The value stays 2.5; only its shown form changes from 2 to 4 decimals.
TEST(NumIO2, DecimalsReformatTheShownValue)
{
  TNumIO2 io(nullptr);
  io.SetValue(2.5);
  EXPECT_EQ(io.Text(), "2.50");
  io.SetFixPointDecPlaces(4);
  EXPECT_EQ(io.Text(), "2.5000");
}

// ---- Grammar, value ----------------------------------------------------------------------

TEST(NumIO2, CheckValidityFollowsTheInputFormat)
{
  struct Case {
    TInFormat format;
    const char* text;
    bool valid;
  };
  // Partial texts like "-" and "1.5e-" pass so a number can be typed one key at a time. itDynamic
  // takes $ for hex, % for binary and & for octal, so "&19" fails on the 9; a prefix alone or an
  // empty text fails. itFixPoint needs exactly the set number of decimals (2 here).
  const Case cases[] = {
      {itExp, "1.5e3", true},      {itExp, "-.5E-2", true},    {itExp, "e3", false},
      {itExp, "-", true},          {itExp, "1.5e-", true},     {itExp, "12ab", false},
      {itFloat, "1.5", true},      {itFloat, "1.", true},      {itFloat, "1.5e3", false},
      {itFixPoint, "1.50", true},  {itFixPoint, "1.5", false}, {itFixPoint, "1.500", false},
      {itFixPoint, "-.25", true},  {itInt, "-12", true},       {itInt, "-", true},
      {itInt, "1.5", false},       {itHex, "0aFf", true},      {itHex, "$ff", false},
      {itOct, "777", true},        {itOct, "8", false},        {itBin, "0110", true},
      {itBin, "2", false},         {itDynamic, "$1f", true},   {itDynamic, "%101", true},
      {itDynamic, "&17", true},    {itDynamic, "&19", false},  {itDynamic, "$", false},
      {itDynamic, "-42", true},    {itDynamic, "1.5", false},  {itDynamic, "", false},
  };
  // One control is reused, and only its format changes between cases.
  TNumIO2 io(nullptr);
  for (const Case& c : cases) {
    io.SetInputFormat(c.format);
    EXPECT_EQ(io.CheckValidity(c.text), c.valid) << int(c.format) << " " << c.text;
  }
}

TEST(NumIO2, ValueIsWrittenAndReadInTheInputFormat)
{
  struct Case {
    TInFormat format;
    double x;
    const char* text;
    double readBack;
  };
  // itExp writes a leading space and a signed two-digit exponent. itFixPoint shows -0.125 as
  // "-0.12", and Value reads the shown text back, so the dropped digit is lost. Integer formats
  // round 2.5 to 2 and -3.7 to -4. Hex, octal and binary are padded to 8, 11 and 32 digits, and
  // 1e12 in itInt is capped at 2147483647.
  const Case cases[] = {
      {itExp, 1500, " 1.500E+03", 1500},
      {itFloat, 1.5, "1.50", 1.5},
      {itFixPoint, -0.125, "-0.12", -0.12},
      {itInt, 2.5, "2", 2},
      {itDynamic, -3.7, "-4", -4},
      {itHex, 255, "000000FF", 255},
      {itOct, 8, "00000000010", 8},
      {itBin, 5, "00000000000000000000000000000101", 5},
      {itInt, 1e12, "2147483647", 2147483647.0},
  };
  for (const Case& c : cases) {
    // A fresh control for each case, so no value carries over from the previous format.
    TNumIO2 io(nullptr);
    io.SetInputFormat(c.format);
    io.SetValue(c.x);
    EXPECT_EQ(io.Text(), c.text) << int(c.format);
    EXPECT_DOUBLE_EQ(io.Value(), c.readBack) << int(c.format);
  }
}

TEST(NumIO2, DynamicAndIntegerTextsRead)
{
  struct Case {
    TInFormat format;
    const char* text;
    double value;
  };
  // A bare sign or an empty text reads as 0, and an unfinished exponent is dropped, so "1.5e-"
  // reads as 1.5.
  const Case cases[] = {
      {itDynamic, "$ff", 255}, {itDynamic, "%101", 5}, {itDynamic, "&17", 15}, {itDynamic, "-12", -12},
      {itInt, "-", 0},         {itInt, "", 0},         {itDynamic, "+", 0},    {itFloat, "", 0},
      {itExp, "1.5e-", 1.5},   {itExp, "-2E2", -200},
  };
  TNumIO2 io(nullptr);
  for (const Case& c : cases) {
    io.SetInputFormat(c.format);
    io.SetText(c.text);
    // ASSERT, because if the text were refused, Value would be reading the previous case's text.
    ASSERT_EQ(io.Text(), c.text);
    EXPECT_EQ(io.Value(), c.value) << c.text;
  }
}

// The refused "abc" leaves "12.5" and the caret untouched. The accepted "7" moves the caret from 4
// back to 0.
TEST(NumIO2, SetTextIgnoresARefusedTextAndPutsTheCaretFirst)
{
  TNumIO2 io(nullptr);
  io.SetText("12.5");
  Press(io, VK_END);
  EXPECT_EQ(io.CaretPos(), 4);
  io.SetText("abc");
  EXPECT_EQ(io.Text(), "12.5");
  io.SetText("7");
  EXPECT_EQ(io.Text(), "7");
  EXPECT_EQ(io.CaretPos(), 0);
}

TEST(NumIO2, ChangingTheFormatKeepsTheValue)
{
  TNumIO2 io(nullptr);
  io.SetValue(255);
  io.SetInputFormat(itHex);
  EXPECT_EQ(io.Text(), "000000FF");
  io.SetInputFormat(itFloat);
  EXPECT_EQ(io.Text(), "255.00");
}

// The separator the text is written with follows DecPlaceSep, so that the
// shown value stays editable in comma mode.
TEST(NumIO2, SeparatorModeConvertsTheTextAndKeepsItEditable)
{
  // Each mode switch rewrites the separator already in the text, so a comma-mode box never shows a
  // dot it would then refuse.
  TestNumIO2 io;
  io.SetValue(1.5);
  io.SetDecPlaceSep(dsComma);
  EXPECT_EQ(io.Text(), "1,50");
  io.SetDecPlaceSep(dsDot);
  EXPECT_EQ(io.Text(), "1.50");
  // In dsBoth the comma text is taken as typed. Switching to dsDot swaps only the separator and
  // does not reformat, so "1.5" stays without the second decimal.
  io.SetDecPlaceSep(dsBoth);
  io.SetText("1,5");
  io.SetDecPlaceSep(dsDot);
  EXPECT_EQ(io.Text(), "1.5");

  io.SetDecPlaceSep(dsComma);
  io.SetInputFormat(itFixPoint);
  io.SetValue(2.25);
  EXPECT_EQ(io.Text(), "2,25");
  // Home and two Rights select the first decimal, so the 7 replaces the 2 instead of being
  // inserted. Value then reads the comma as the separator.
  Press(io, VK_HOME);
  Press(io, VK_RIGHT);
  Press(io, VK_RIGHT);
  Type(io, "7");
  EXPECT_EQ(io.Text(), "2,75");
  EXPECT_DOUBLE_EQ(io.Value(), 2.75);
}

// ---- Keys -----------------------------------------------------------------------------------

TEST(NumIO2, TypedKeysAreCheckedAgainstTheFormat)
{
  struct Case {
    TInFormat format;
    const char* keys;
    const char* text;
  };
  // A refused key is dropped and typing goes on with the next one, so in "1.2.3" only the second
  // dot is lost. itFloat rejects 'e', and a lone '%' or '&' is refused because a prefix alone is
  // invalid. In itExp, a minus after digits is refused.
  const Case cases[] = {
      {itFloat, "-12.5", "-12.5"}, {itFloat, "1.2.3", "1.23"},  {itFloat, "1e5", "15"},
      {itExp, "1.5e-3", "1.5e-3"}, {itInt, "+42x", "+42"},       {itHex, "c0ffee", "c0ffee"},
      {itHex, "fg", "f"},          {itOct, "1289", "12"},        {itBin, "10201", "1001"},
      {itDynamic, "12a", "12"},    {itDynamic, "%10", "10"},     {itDynamic, "&78", "78"},
      {itExp, "-1e+5", "-1e+5"},   {itExp, "12ab", "12"},        {itExp, "1.5-", "1.5"},
  };
  for (const Case& c : cases) {
    TestNumIO2 io(c.format);
    Type(io, c.keys);
    EXPECT_EQ(io.Text(), c.text) << c.keys;
  }
}

// The key pad's digit keys have codes 96..105; the typed character, not the
// key code, decides what is inserted.
TEST(NumIO2, KeyPadDigitsInsertDigits)
{
  // Each keypad digit inserts its typed character and fires one change. The trailing minus is
  // refused because a '-' after digits is invalid, so the count stays at 10.
  TestNumIO2 io(itInt);
  for (int d = 0; d <= 9; ++d)
    Press(io, static_cast<std::uint16_t>(VK_NUMPAD0 + d), 0, static_cast<char32_t>('0' + d));
  Press(io, VK_SUBTRACT, 0, U'-');
  EXPECT_EQ(io.Text(), "0123456789");
  EXPECT_EQ(io.changes, 10);

  // The same holds for the default float format, including the keypad decimal key.
  TestNumIO2 f;
  Press(f, VK_NUMPAD0 + 1, 0, U'1');
  Press(f, VK_DECIMAL, 0, U'.');
  Press(f, VK_NUMPAD0 + 5, 0, U'5');
  EXPECT_EQ(f.Text(), "1.5");
}

// Shift+4 types '$'. It is refused on an empty box but accepted in front of "1", and "$1f" then
// reads as 31.
TEST(NumIO2, ShiftedDigitsTypeTheBasePrefixes)
{
  TestNumIO2 io(itDynamic);
  Press(io, '4', ssShift, U'$');
  EXPECT_EQ(io.Text(), "");  // "$" alone has no digits
  Type(io, "1");
  Press(io, VK_HOME);
  Press(io, '4', ssShift, U'$');
  EXPECT_EQ(io.Text(), "$1");
  Press(io, VK_END);
  Type(io, "f");
  EXPECT_EQ(io.Text(), "$1f");
  EXPECT_EQ(io.Value(), 31);
}

// Up moves the caret left like Left, and Down moves it right like Right. Edits at the text edges
// do nothing and fire no change, so the 7 changes are the five typed keys, one backspace and one
// delete.
TEST(NumIO2, EditingKeysMoveTheCaretAndDelete)
{
  TestNumIO2 io(itInt);
  Type(io, "12345");
  EXPECT_EQ(io.CaretPos(), 5);
  Press(io, VK_LEFT);
  Press(io, VK_UP);
  EXPECT_EQ(io.CaretPos(), 3);
  Press(io, VK_BACK);
  EXPECT_EQ(io.Text(), "1245");
  EXPECT_EQ(io.CaretPos(), 2);
  Press(io, VK_DELETE);
  EXPECT_EQ(io.Text(), "125");
  Press(io, VK_HOME);
  Press(io, VK_BACK);  // nothing before the caret
  Press(io, VK_LEFT);
  EXPECT_EQ(io.CaretPos(), 0);
  Press(io, VK_END);
  Press(io, VK_DELETE);  // nothing behind it
  Press(io, VK_RIGHT);
  Press(io, VK_DOWN);
  EXPECT_EQ(io.CaretPos(), 3);
  EXPECT_EQ(io.Text(), "125");
  EXPECT_EQ(io.changes, 7);
}

// "x" at the start is refused silently while Beep is off. With Beep on, "5" makes "512", but "."
// would make "5.12", so it is refused with one beep and the caret stays after the 5. An unhandled
// key (F5) and an unhandled Ctrl combination also beep. Refusals fire no change, so only "1", "2"
// and "5" count.
TEST(NumIO2, RefusedEditRestoresTextAndCaretAndBeepsOnlyWhenAsked)
{
  TestNumIO2 io(itInt);
  Type(io, "12");
  Press(io, VK_HOME);
  Type(io, "x");
  EXPECT_EQ(io.beeps, 0);
  io.SetBeep(true);
  Type(io, "5.");  // "512" passes, "5.12" does not
  EXPECT_EQ(io.Text(), "512");
  EXPECT_EQ(io.CaretPos(), 1);
  EXPECT_EQ(io.beeps, 1);
  Press(io, VK_F5);
  EXPECT_EQ(io.beeps, 2);
  Press(io, 'Q', ssCtrl);
  EXPECT_EQ(io.beeps, 3);
  EXPECT_EQ(io.changes, 3);
}

// Deleting a selection that covers the whole text leaves the zero in the current format rather
// than an empty box, and fires exactly one change.
TEST(NumIO2, DeletingTheWholeSelectionLeavesTheFormattedZero)
{
  struct Case {
    TInFormat format;
    std::uint16_t key;
    const char* zero;
  };
  const Case cases[] = {{itFloat, VK_DELETE, "0.00"}, {itFloat, VK_BACK, "0.00"}, {itHex, VK_DELETE, "00000000"}};
  for (const Case& c : cases) {
    TestNumIO2 io(c.format);
    io.SetValue(12);
    io.SetSelBegin(0);
    io.SetSelEnd(static_cast<int>(io.Text().size()));
    Press(io, c.key);
    EXPECT_EQ(io.Text(), c.zero);
    EXPECT_EQ(io.changes, 1);
  }
}

// "234" is replaced by the 9, and the caret ends just after the inserted character, at 2.
TEST(NumIO2, TypingReplacesTheSelection)
{
  TestNumIO2 io(itInt);
  io.SetText("123456");
  io.SetSelBegin(1);
  io.SetSelEnd(4);
  Type(io, "9");
  EXPECT_EQ(io.Text(), "1956");
  EXPECT_EQ(io.CaretPos(), 2);
}

// With the caret on a decimal, one character is selected and typing overwrites it. After "73"
// there is no decimal left to overwrite, so the 9 is refused. In front of the separator, typing
// inserts, so "2" gives 21.73.
TEST(NumIO2, FixedPointTypingOverwritesTheDecimals)
{
  TestNumIO2 io(itFixPoint);
  io.SetValue(1.5);
  ASSERT_EQ(io.Text(), "1.50");
  Press(io, VK_HOME);
  Press(io, VK_RIGHT);
  Press(io, VK_RIGHT);
  EXPECT_EQ(io.SelBegin(), 2);
  EXPECT_EQ(io.SelEnd(), 3);
  Type(io, "73");
  EXPECT_EQ(io.Text(), "1.73");
  Type(io, "9");  // a third decimal is refused
  EXPECT_EQ(io.Text(), "1.73");
  Press(io, VK_HOME);
  Type(io, "2");
  EXPECT_EQ(io.Text(), "21.73");
  EXPECT_DOUBLE_EQ(io.Value(), 21.73);
}

// Copy puts "23" on the clipboard and fires no change. Cut removes it and leaves the caret at 1,
// and pasting at the end puts it back, so the count is 2. Pasting "7a" would make an invalid text,
// so nothing of it is inserted.
TEST(NumIO2, ClipboardKeysCopyCutAndPaste)
{
  TestNumIO2 io(itInt);
  io.SetText("12345");
  io.SetSelBegin(1);
  io.SetSelEnd(3);
  Press(io, 'C', ssCtrl, U'\x03');
  EXPECT_EQ(Clipboard().AsText(), "23");
  io.SetSelBegin(1);
  io.SetSelEnd(3);
  Press(io, 'X', ssCtrl, U'\x18');
  EXPECT_EQ(io.Text(), "145");
  EXPECT_EQ(io.CaretPos(), 1);
  Press(io, VK_END);
  Press(io, 'V', ssCtrl, U'\x16');
  EXPECT_EQ(io.Text(), "14523");
  Clipboard().SetAsText("7a");
  Press(io, 'V', ssCtrl);
  EXPECT_EQ(io.Text(), "14523");
  EXPECT_EQ(io.changes, 2);
}

// Read-only hides the caret and refuses every edit, including cut and paste, but copying still
// works.
TEST(NumIO2, ReadOnlyTakesNoEditsButStillCopies)
{
  TestNumIO2 io(itInt);
  io.SetText("123");
  io.SetReadOnly(true);
  EXPECT_FALSE(io.CaretShown());
  io.SetSelBegin(0);
  io.SetSelEnd(2);
  // The clipboard is shared across tests, so it is cleared first; otherwise an earlier test's
  // contents could satisfy the check.
  Clipboard().SetAsText("");
  Press(io, 'C', ssCtrl);
  EXPECT_EQ(Clipboard().AsText(), "12");
  Type(io, "4");
  Press(io, VK_BACK);
  Press(io, VK_DELETE);
  Press(io, 'X', ssCtrl);
  Clipboard().SetAsText("9");
  Press(io, 'V', ssCtrl);
  EXPECT_EQ(io.Text(), "123");
  EXPECT_EQ(io.changes, 0);
  // Leaving read-only shows the caret again.
  io.SetReadOnly(false);
  EXPECT_TRUE(io.CaretShown());
}

// Tab moves focus to the next sibling under the same parent, and no tab character is inserted into
// the text.
TEST(NumIO2, TabMovesTheFocusOn)
{
  TWinControl parent(nullptr);
  auto* first = new TestNumIO2;
  auto* second = new TestNumIO2;
  first->SetParent(&parent);
  second->SetParent(&parent);
  first->SetFocus();
  Press(*first, VK_TAB, 0, U'\t');
  EXPECT_TRUE(second->Focused());
  EXPECT_EQ(first->Text(), "");
}

// OnKeyPress runs before the control processes the key, and setting the key to 0 swallows it, so
// both 7s are lost.
TEST(NumIO2, KeyEventsComeFirstAndMayTakeTheKey)
{
  TestNumIO2 io(itInt);
  io.OnKeyPress = [](TObject*, char32_t& key) {
    if (key == U'7')
      key = 0;
  };
  Type(io, "171");
  EXPECT_EQ(io.Text(), "11");
}

// ---- Mouse ------------------------------------------------------------------------------------

TEST(NumIO2, PositionsAndCoordinatesAgreeInEveryAlignment)
{
  // For each alignment, converting any position 0..5 to x and back returns the same position; x
  // values outside the text clamp to the first or last position.
  for (TAlignment a : {taLeftJustify, taRightJustify, taCenter}) {
    TNumIO2 io(nullptr);
    io.SetAlignment(a);
    io.SetText("12345");
    for (int n = 0; n <= 5; ++n)
      EXPECT_EQ(io.XCoordsToCharPos(io.CharPosToXCoords(n)), n) << int(a) << " " << n;
    EXPECT_EQ(io.XCoordsToCharPos(-100), 0);
    EXPECT_EQ(io.XCoordsToCharPos(1000), 5);
  }
}

// The press puts the caret at 2, and moving with the left button held selects 2..5. Typing
// replaces "345", giving "1206", and a move with no button held clears the selection.
TEST(NumIO2, PressPlacesTheCaretAndDragSelects)
{
  TestNumIO2 io(itInt);
  io.SetText("123456");
  const int x2 = io.CharPosToXCoords(2);
  const int x5 = io.CharPosToXCoords(5);
  io.HandleMouseDown(mbLeft, ssLeft, x2, 10);
  EXPECT_EQ(io.CaretPos(), 2);
  io.HandleMouseMove(ssLeft, x5, 10);
  EXPECT_EQ(io.SelBegin(), 2);
  EXPECT_EQ(io.SelEnd(), 5);
  io.HandleMouseUp(mbLeft, 0, x5, 10);
  EXPECT_TRUE(io.Focused());
  Type(io, "0");
  EXPECT_EQ(io.Text(), "1206");
  io.HandleMouseMove(0, x2, 10);  // no button: no selection
  EXPECT_EQ(io.SelBegin(), io.SelEnd());
}

// A font so small that the text is narrower than one pixel per character.
TEST(NumIO2, ZeroMeanCharacterWidthStillFindsAPosition)
{
  TNumIO2 io(nullptr);
  io.Font()->SetHeight(1);
  io.SetText("-.1");
  // Probes every 7 pixels across the whole control; each result must be a valid position in the
  // three-character text.
  for (int x = 0; x < io.Width(); x += 7) {
    const int n = io.XCoordsToCharPos(x);
    EXPECT_GE(n, 0);
    EXPECT_LE(n, 3);
  }
  io.HandleMouseDown(mbLeft, ssLeft, 80, 10);
  EXPECT_LE(io.CaretPos(), 3);
}

// ---- Spin buttons --------------------------------------------------------------------------

class SpinTest : public ::testing::Test {
protected:
  SpinTest()
  {
    io.SetButVisible(true);
    io.SetValue(10);
  }
  // The horizontal middle of the button column to the right of the text box. A y in the upper half
  // of the control steps up and one in the lower half steps down.
  int ButtonX() const { return io.LeftSpace() + io.TextBoxWidth() + io.ButSpace() + io.ButWidth() / 2; }
  TestNumIO2 io;
};

TEST_F(SpinTest, EachStepChangesTheValueAndFiresOnChangeOnce)
{
  // With a step of 0.5, one upper press gives 10.50. Two lower presses at y 20 of 28 give 9.50,
  // and each press fires exactly one change.
  io.SetButIncrem(0.5);
  io.HandleMouseDown(mbLeft, ssLeft, ButtonX(), 5);
  io.HandleMouseUp(mbLeft, 0, ButtonX(), 5);
  EXPECT_EQ(io.Text(), "10.50");
  EXPECT_EQ(io.changes, 1);
  io.HandleMouseDown(mbLeft, ssLeft, ButtonX(), 20);
  io.HandleMouseUp(mbLeft, 0, ButtonX(), 20);
  io.HandleMouseDown(mbLeft, ssLeft, ButtonX(), 20);
  io.HandleMouseUp(mbLeft, 0, ButtonX(), 20);
  EXPECT_EQ(io.Text(), "9.50");
  EXPECT_EQ(io.changes, 3);
}

TEST_F(SpinTest, NoStepOutsideTheButtonsOrWhenReadOnlyOrHidden)
{
  // Both edge columns of the button, and the top row at y 0, are outside the stepping area.
  // Read-only and hidden buttons also ignore presses.
  const int bx = io.LeftSpace() + io.TextBoxWidth() + io.ButSpace();
  for (int x : {bx, bx + io.ButWidth()})
    io.HandleMouseDown(mbLeft, ssLeft, x, 5);
  io.HandleMouseDown(mbLeft, ssLeft, ButtonX(), 0);
  io.SetReadOnly(true);
  io.HandleMouseDown(mbLeft, ssLeft, ButtonX(), 5);
  io.SetReadOnly(false);
  io.SetButVisible(false);
  io.HandleMouseDown(mbLeft, ssLeft, ButtonX(), 5);
  EXPECT_EQ(io.Text(), "10.00");
  EXPECT_EQ(io.changes, 0);
}

TEST_F(SpinTest, AHeldButtonStepsOnceAPress)
{
  // The button is held for 600 ms with the event loop running, so any pending timer gets to fire;
  // the value still rises by only one step.
  io.HandleMouseDown(mbLeft, ssLeft, ButtonX(), 5);
  RunEventsUntil([] { return false; }, 600);
  io.HandleMouseUp(mbLeft, 0, ButtonX(), 5);
  EXPECT_EQ(io.Value(), 11);
  EXPECT_EQ(io.changes, 1);
}

// ---- Caret timer -----------------------------------------------------------------------------

TEST(NumIO2, CaretBlinksWhileFocusedAndStopsWithoutFocus)
{
  TNumIO2 io(nullptr);
  io.SetAlignment(taLeftJustify);
  io.SetColorBoxBG(clWhite);
  // With left alignment and an empty text, the caret is drawn just inside the box at LeftSpace +
  // 3.
  const int x = io.LeftSpace() + 3;  // caret before the first character of an empty text
  EXPECT_EQ(Pixel(io, x, 10), clBlack);
  // Without focus, a timer tick hides the caret, and later ticks keep it hidden rather than
  // toggling it.
  io.CaretTimerEvent();  // not focused: the caret goes
  EXPECT_FALSE(io.CaretShown());
  EXPECT_EQ(Pixel(io, x, 10), clWhite);
  io.CaretTimerEvent();
  EXPECT_FALSE(io.CaretShown());

  // Focus shows the caret, and from then on each tick toggles it and repaints.
  io.SetFocus();
  EXPECT_TRUE(io.CaretShown());
  io.CaretTimerEvent();
  EXPECT_FALSE(io.CaretShown());
  io.CaretTimerEvent();
  EXPECT_TRUE(io.CaretShown());
  EXPECT_EQ(Pixel(io, x, 10), clBlack);
}

TEST(NumIO2, PlatformTimerBlinksTheCaret)
{
  TNumIO2 io(nullptr);
  io.SetFocus();
  ASSERT_TRUE(io.CaretShown());
  // The platform timer has to hide and then show the caret again, each within 3 s.
  EXPECT_TRUE(RunEventsUntil([&] { return !io.CaretShown(); }, 3000));
  EXPECT_TRUE(RunEventsUntil([&] { return io.CaretShown(); }, 3000));
}

TEST(NumIO2, ReadOnlyFocusShowsNoCaret)
{
  TNumIO2 io(nullptr);
  io.SetReadOnly(true);
  io.SetFocus();
  EXPECT_FALSE(io.CaretShown());
  // Clicking into a focused read-only box still shows no caret.
  io.HandleMouseDown(mbLeft, ssLeft, 60, 10);
  EXPECT_FALSE(io.CaretShown());
}

// ---- Painting ---------------------------------------------------------------------------------

TEST(NumIO2, OutOfRangeValuePaintsTheWarningColours)
{
  // In range (0..10) the box background is white. At 11 it switches to the warning background, and
  // some pixel in the box is the red warning text. The text keeps "11.00", so an out-of-range
  // value is shown, not clamped. Disabling the control paints the box silver.
  TNumIO2 io(nullptr);
  io.SetRangeLow(0);
  io.SetRangeHigh(10);
  io.SetValue(5);
  const int bx = io.LeftSpace() + 3;
  EXPECT_EQ(Pixel(io, bx, 4), clWhite);
  io.SetValue(11);
  EXPECT_EQ(Pixel(io, bx, 4), 0x88FFF0);
  EXPECT_EQ(io.Text(), "11.00");
  bool red = false;
  for (int x = io.LeftSpace(); x < io.LeftSpace() + io.TextBoxWidth(); ++x)
    for (int y = 0; y < io.Height(); ++y)
      red = red || Pixel(io, x, y) == clRed;
  EXPECT_TRUE(red);
  io.SetEnabled(false);
  EXPECT_EQ(Pixel(io, bx, 4), clSilver);
}

TEST(NumIO2, BoxFrameFollowsTheFrameStyle)
{
  struct Case {
    TFrameStyle style;
    TColor outer, innerTopLeft, innerBottomRight;
  };
  // Pixels are taken from the outer frame column, the column just inside it, and the bottom row
  // inside the box.
  const Case cases[] = {
      {fsLowered, clGray, clBlack, clWhite},
      {fsRaised, clGray, clWhite, clBlack},
      {fsEmbossed, clWhite, clGray, clGray},
      {fsEngraved, clGray, clWhite, clWhite},
  };
  for (const Case& c : cases) {
    TNumIO2 io(nullptr);
    io.SetFrameStyle(c.style);
    const int ls = io.LeftSpace();
    const int h = io.Height();
    EXPECT_EQ(Pixel(io, ls, 10), c.outer) << int(c.style);
    EXPECT_EQ(Pixel(io, ls + 1, 10), c.innerTopLeft) << int(c.style);
    EXPECT_EQ(Pixel(io, ls + 20, h - 1), c.innerBottomRight) << int(c.style);
  }
}

TEST(NumIO2, SpinButtonsShowTwoArrows)
{
  TNumIO2 io(nullptr);
  io.SetButVisible(true);
  const int bx = io.LeftSpace() + io.TextBoxWidth() + io.ButSpace();
  const int cx = bx + io.ButWidth() / 2;
  // With the default height 28, h2 is 14. The up arrow's tip is at y 6 with its base at y 8, and
  // the down arrow's tip is at y 22 with its base at y 20.
  const int h2 = io.Height() / 2;
  EXPECT_EQ(Pixel(io, cx, h2 / 2 - 1), clBlack);       // tip of the up arrow
  EXPECT_EQ(Pixel(io, cx + 3, h2 / 2 + 1), clBlack);   // its base
  EXPECT_EQ(Pixel(io, cx, h2 + h2 / 2 + 1), clBlack);  // tip of the down arrow
  EXPECT_EQ(Pixel(io, cx + 3, h2 + h2 / 2 - 1), clBlack);
  EXPECT_EQ(Pixel(io, bx + 1, 1), clWhite);  // 3-D highlight
  EXPECT_EQ(Pixel(io, cx, h2 - 1), clGray);  // the divide
  EXPECT_EQ(Pixel(io, bx + 3, 3), clSilver);
}

// Unfocused with HideSelection on, the selection is not shown and the box stays white. Turning
// HideSelection off, or giving focus, paints it inverted to black.
TEST(NumIO2, SelectionIsInvertedWhenFocusedOrNotHidden)
{
  TNumIO2 io(nullptr);
  io.SetText("888888");
  io.SetSelBegin(0);
  io.SetSelEnd(6);
  const int x = io.CharPosToXCoords(0) + 1;
  const int y = 4;
  EXPECT_EQ(Pixel(io, x, y), clWhite);
  io.SetHideSelection(false);
  EXPECT_EQ(Pixel(io, x, y), clBlack);
  io.SetHideSelection(true);
  io.SetFocus();
  EXPECT_EQ(Pixel(io, x, y), clBlack);
}

// AutoSize sets the height from the font (the text height of "E0" plus 6), ignores SetHeight, and
// grows when the font grows.
TEST(NumIO2, AutoSizeFollowsTheFont)
{
  TNumIO2 io(nullptr);
  io.SetAutoSize(true);
  const int h = io.Height();
  EXPECT_EQ(h, io.ControlBitmap()->Canvas()->TextHeight("E0") + 6);
  io.SetHeight(60);
  EXPECT_EQ(io.Height(), h);
  io.Font()->SetSize(20);
  EXPECT_GT(io.Height(), h);
}

// ---- Assign ---------------------------------------------------------------------------------

TEST(NumIO2, AssignCopiesTheInputButNotTheSpinButtonsOrOnChange)
{
  TestNumIO2 a;
  a.SetLeftText("f");
  a.SetRightText("Hz");
  a.SetInputFormat(itInt);
  a.SetText("42");
  // High is set before low, so the -5 is below the high end and neither end gets pushed.
  a.SetRangeHigh(100);
  a.SetRangeLow(-5);
  a.SetDecPlaceSep(dsDot);
  a.SetButVisible(true);
  a.SetButIncrem(5);
  a.SetReadOnly(true);
  TestNumIO2 b;
  // Assign copies the side texts, format, text, range, separator and ReadOnly, but not the
  // spin-button settings, and neither setup nor Assign fires OnChange.
  b.Assign(&a);
  EXPECT_EQ(b.LeftText(), "f");
  EXPECT_EQ(b.RightText(), "Hz");
  EXPECT_EQ(b.InputFormat(), itInt);
  EXPECT_EQ(b.Text(), "42");
  EXPECT_EQ(b.RangeLow(), -5);
  EXPECT_EQ(b.RangeHigh(), 100);
  EXPECT_EQ(b.DecPlaceSep(), dsDot);
  EXPECT_TRUE(b.ReadOnly());
  EXPECT_FALSE(b.ButVisible());
  EXPECT_EQ(b.ButIncrem(), 1.0);
  EXPECT_EQ(a.changes + b.changes, 0);
  // a is made editable again so the typed key is accepted; b's counter stays 0 because the handler
  // that counts b's changes is not triggered by a.
  a.SetReadOnly(false);
  Type(a, "1");
  EXPECT_EQ(b.changes, 0);
}

}  // namespace
