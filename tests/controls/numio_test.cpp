/*
 * Tests the numeric-text grammar and the TNumIO edit control that applies it key by key. The
 * grammar functions are the validity checks for each base, the float and fix-point checks, the
 * binary and octal scanners, the digit-string writers and ConvertNumString. Grammar tests are
 * tables: each Case row pairs an input with its expected verdict, and a loop checks every row and
 * streams the text into the failure message. TNumIO tests work through the Edit helper, which
 * fixes format, dot separator and range and counts OnChange calls, then feeds characters to
 * HandleKeyPress. DecimalSeparatorScope changes the process-wide separator, so anything using
 * dsSystem belongs inside one.
 */
#include "controls/numio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/clipbrd.h"
#include "platform/sysutils.h"

using namespace vrk;

namespace {

// Sets the user's decimal separator for one test and puts the locale's back.
class DecimalSeparatorScope {
public:
  // The character given here is the one that dsSystem follows until the destructor runs.
  explicit DecimalSeparatorScope(char c) { SetDecimalSeparator(c); }
  // Because this runs in the destructor, the separator is put back even when an expectation in the
  // scope fails.
  ~DecimalSeparatorScope() { SetDecimalSeparator('\0'); }
};

// ---- Validity checks ------------------------------------------------------------------

TEST(NumberGrammar, DigitChecksOfEachBase)
{
  struct Case {
    const char* text;
    bool binary, octal, hex, integer;
  };
  // The empty text fails every check. IsValidInteger takes a lone sign ("+") but not a sign after
  // digits ("1-2"), a leading blank or a "$" prefix. "0121" fails binary only because of its 2.
  const Case cases[] = {
      {"", false, false, false, false},
      {"0101", true, true, true, true},
      {"0121", false, true, true, true},
      {"789", false, false, true, true},
      {"aBcF", false, false, true, false},
      {"12g", false, false, false, false},
      {"-12", false, false, false, true},
      {"+", false, false, false, true},
      {"1-2", false, false, false, false},
      {" 1", false, false, false, false},
      {"$ff", false, false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidBinary(c.text), c.binary) << c.text;
    EXPECT_EQ(IsValidOctal(c.text), c.octal) << c.text;
    EXPECT_EQ(IsValidHex(c.text), c.hex) << c.text;
    EXPECT_EQ(IsValidInteger(c.text), c.integer) << c.text;
  }
}

// IsValidFloat accepts a valid prefix, so "12AB", "1 2" and "1,5" under dsDot pass by stopping at
// the first character that cannot continue. A lone "." passes but a lone "-" does not, and an
// exponent needs a digit after its letter or sign. The limit is 4200 in magnitude, and leading
// zeros do not count towards it.
TEST(NumberGrammar, FloatCheckFollowsTheStateMachine)
{
  struct Case {
    const char* text;
    bool exponent;
    TDecPSep sep;
    bool valid;
  };
  const Case cases[] = {
      {"", true, dsDot, false},
      {"   ", true, dsDot, false},
      {"1", true, dsDot, true},
      {"  -1.5", true, dsDot, true},
      {"+.5", true, dsDot, true},
      {"1.", true, dsDot, true},
      {".", true, dsDot, true},
      {"-", true, dsDot, false},
      {"- 1", true, dsDot, false},
      {"1..2", true, dsDot, false},
      {"1.5.", true, dsDot, false},
      {"1.5,", true, dsBoth, true},
      {"1,5", true, dsDot, true},  // ends at the comma
      {",5", true, dsDot, false},
      {"1,5", true, dsComma, true},
      {"1.5e3", true, dsDot, true},
      {"1.5E-3", true, dsDot, true},
      {"1e", true, dsDot, false},
      {"1e+", true, dsDot, false},
      {"1e4200", true, dsDot, true},
      {"1e4201", true, dsDot, false},
      {"1e0004200", true, dsDot, true},
      {"1.5e3", false, dsDot, true},  // ends at the letter
      {"e3", true, dsDot, false},
      {"12AB", true, dsDot, true},
      {"1 2", true, dsDot, true},
  };
  // The quotes make the blank-only rows readable in a failure message.
  for (const Case& c : cases)
    EXPECT_EQ(IsValidFloat(c.text, c.exponent, c.sep), c.valid) << '"' << c.text << '"';
}

// Unlike IsValidFloat, the whole text must match: "12AB", "1 " and "1e3" fail, while a lone "-" or
// "." passes. dsBoth takes either separator, and dsComma refuses the point.
TEST(NumberGrammar, FixPointCheckCoversTheWholeText)
{
  struct Case {
    const char* text;
    TDecPSep sep;
    bool valid;
  };
  const Case cases[] = {
      {"", dsDot, false},       {"12.34", dsDot, true},  {"-12.", dsDot, true},  {"-", dsDot, true},
      {".", dsDot, true},       {".5", dsDot, true},     {"12AB", dsDot, false}, {"1.2.3", dsDot, false},
      {"+-1", dsDot, false},    {"1-", dsDot, false},    {"1e3", dsDot, false},  {"1 ", dsDot, false},
      {"1,5", dsDot, false},    {"1,5", dsComma, true},  {"1.5", dsComma, false}, {"1,5", dsBoth, true},
      {"1.5", dsBoth, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsValidFixPoint(c.text, c.sep), c.valid) << '"' << c.text << '"';
}

TEST(NumberGrammar, SystemSeparatorFollowsTheUser)
{
  {
    DecimalSeparatorScope comma(',');
    // Under a comma, dsSystem reports 2 and accepts only the comma.
    EXPECT_EQ(AcceptedSeparators(dsSystem), 2);
    EXPECT_TRUE(IsValidFixPoint("1,5", dsSystem));
    EXPECT_FALSE(IsValidFixPoint("1.5", dsSystem));
    double v = 0;
    // ConvertNumString returns the verdict and writes the number into v, so the same v is reused
    // for the next call.
    EXPECT_TRUE(ConvertNumString("1,5", itFloat, dsSystem, v));
    EXPECT_DOUBLE_EQ(v, 1.5);
    EXPECT_FALSE(ConvertNumString("1.5", itFloat, dsSystem, v));
  }
  // The inner block has closed, so the comma scope has already restored the locale before this
  // scope sets a point.
  DecimalSeparatorScope point('.');
  EXPECT_EQ(AcceptedSeparators(dsSystem), 1);
  EXPECT_TRUE(IsValidFixPoint("1.5", dsSystem));
  EXPECT_FALSE(IsValidFixPoint("1,5", dsSystem));
}

// ---- Scanners and digit texts ---------------------------------------------------------

TEST(NumberGrammar, ScannersStopOnTheFirstForeignCharacter)
{
  // start and endPos are 1-based positions; the scanner reads from start and leaves pos on the
  // first character it did not take.
  struct Case {
    const char* text;
    int start;
    bool binary;
    int value;
    int endPos;
  };
  // Example: "  101x" from 1 skips two blanks, reads binary 101 = 5 and stops at 6, the x. " 778"
  // reads octal 77 = 63 and stops on the 8 at 4. Thirty-two ones give -1, so the value wraps at 32
  // bits. "9" read as octal takes nothing, so it returns 0 and pos stays at 1.
  const Case cases[] = {
      {"101", 1, true, 5, 4},
      {"  101x", 1, true, 5, 6},
      {"1012", 1, true, 5, 4},
      {"x101", 2, true, 5, 5},
      {"   ", 1, true, 0, 3},  // blanks are skipped up to the last character only
      {"", 1, true, 0, 1},
      {"11111111111111111111111111111111", 1, true, -1, 33},
      {"17", 1, false, 15, 3},
      {" 778", 1, false, 63, 4},
      {"37777777777", 1, false, -1, 12},
      {"9", 1, false, 0, 1},
  };
  for (const Case& c : cases) {
    // pos is passed by reference and moved by the scanner, so it needs a fresh copy of start for
    // each row.
    int pos = c.start;
    const int v = c.binary ? ScanBinary(c.text, pos) : ScanOctal(c.text, pos);
    EXPECT_EQ(v, c.value) << '"' << c.text << '"';
    EXPECT_EQ(pos, c.endPos) << '"' << c.text << '"';
  }
}

TEST(NumberGrammar, OctalAndBinaryTextsHaveExactlyTheirDigits)
{
  struct Case {
    std::int64_t value;
    int digits;
    bool octal;
    const char* text;
  };
  // Rows show zero padding to the requested count and a 32-bit value, so -1 and 4294967295 give
  // the same octal text. The count caps at 11 octal or 32 binary digits (20 gives 11, 40 gives
  // 32). A count below what the value needs keeps only the low digits: 8 in one octal digit gives
  // "0". A count of 0 still yields one digit.
  const Case cases[] = {
      {8, 3, true, "010"},
      {255, 8, true, "00000377"},
      {-1, 11, true, "37777777777"},
      {-1, 20, true, "37777777777"},
      {8, 1, true, "0"},
      {0, 0, true, "0"},
      {4294967295LL, 11, true, "37777777777"},
      {5, 0, false, "1"},
      {5, 4, false, "0101"},
      {255, 8, false, "11111111"},
      {256, 32, false, "00000000000000000000000100000000"},
      {-1, 40, false, "11111111111111111111111111111111"},
      {-2147483648LL, 32, false, "10000000000000000000000000000000"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.octal ? OctStr(c.value, c.digits) : BinStr(c.value, c.digits), c.text)
        << c.value << " in " << c.digits;
}

// ---- Whole-text conversion ------------------------------------------------------------

TEST(NumberGrammar, ConvertReadsEachFormat)
{
  struct Case {
    const char* text;
    TInFormat format;
    TDecPSep sep;
    bool valid;
    double value;
  };
  // itDynamic reads "$" as hexadecimal, "%" as binary and "&" as octal, and anything else in
  // exponent form. A doubled "$" passes but a doubled "&" fails. A lone prefix, sign or point
  // reads as 0. An exponent letter with nothing, or only a sign, after it is ignored, so "1.5e-"
  // gives 1.5. Overflow clamps to plus or minus 1.7e308. itInt holds 32-bit signed values, and
  // leading zeros do not count. Hexadecimal, octal and binary take up to 32 bits, with the top bit
  // making the value negative ("FFFFFFFF" gives -1).
  const Case cases[] = {
      // itDynamic chooses by the first character
      {"$ff", itDynamic, dsDot, true, 255},
      {"$$ff", itDynamic, dsDot, true, 255},
      {"%101", itDynamic, dsDot, true, 5},
      {"&17", itDynamic, dsDot, true, 15},
      {"1.5e3", itDynamic, dsDot, true, 1500},
      {"$", itDynamic, dsDot, true, 0},
      {"%102", itDynamic, dsDot, false, 0},
      {"&&17", itDynamic, dsDot, false, 0},
      // exponent form
      {"1.5E3", itExp, dsDot, true, 1500},
      {"-2.5e-2", itExp, dsDot, true, -0.025},
      {"1.5e", itExp, dsDot, true, 1.5},
      {"1.5e-", itExp, dsDot, true, 1.5},
      {"1.5e+", itExp, dsDot, true, 1.5},
      {"1.5e-3-", itExp, dsDot, false, 0},
      {"1.5ee", itExp, dsDot, false, 0},
      {"1e5000", itExp, dsDot, true, 1.7e308},
      {"-1e5000", itExp, dsDot, true, -1.7e308},
      {"-", itExp, dsDot, true, 0},
      {"+", itExp, dsDot, true, 0},
      {".", itExp, dsDot, true, 0},
      {"1.2.3", itExp, dsDot, false, 0},
      {"12a", itExp, dsDot, false, 0},
      {"1,5", itExp, dsComma, true, 1.5},
      {"1,5", itExp, dsDot, false, 0},
      {"1.5", itExp, dsComma, false, 0},
      {"1,5", itExp, dsBoth, true, 1.5},
      {"1.5", itExp, dsBoth, true, 1.5},
      // blanks
      {"   12", itExp, dsDot, true, 12},
      {"   ", itExp, dsDot, true, 0},
      {"12 ", itExp, dsDot, false, 0},
      {"1 2", itExp, dsDot, false, 0},
      {"- 1", itExp, dsDot, false, 0},
      // no exponent
      {"1.25", itFloat, dsDot, true, 1.25},
      {"1e3", itFloat, dsDot, false, 0},
      {"-0.5", itFixPoint, dsDot, true, -0.5},
      {"1e3", itFixPoint, dsDot, false, 0},
      // integers
      {"-42", itInt, dsDot, true, -42},
      {"+7", itInt, dsDot, true, 7},
      {"-", itInt, dsDot, true, 0},
      {"1.5", itInt, dsDot, false, 0},
      {"2147483647", itInt, dsDot, true, 2147483647},
      {"-2147483648", itInt, dsDot, true, -2147483648.0},
      {"2147483648", itInt, dsDot, false, 0},
      {"4294967297", itInt, dsDot, false, 0},
      {"99999999999999999999999", itInt, dsDot, false, 0},
      {"0000000000000000000042", itInt, dsDot, true, 42},
      // unsigned bases
      {"FF", itHex, dsDot, true, 255},
      {"$ff", itHex, dsDot, true, 255},
      {"$$ff", itHex, dsDot, true, 255},
      {"$$$ff", itHex, dsDot, false, 0},
      {"fg", itHex, dsDot, false, 0},
      {"-1", itHex, dsDot, false, 0},
      {"FFFFFFFF", itHex, dsDot, true, -1},
      {"100000001", itHex, dsDot, false, 0},
      {"00000000000ff", itHex, dsDot, true, 255},
      {"377", itOct, dsDot, true, 255},
      {"&377", itOct, dsDot, true, 255},
      {"8", itOct, dsDot, false, 0},
      {"37777777777", itOct, dsDot, true, -1},
      {"40000000001", itOct, dsDot, false, 0},
      {"%1111", itBin, dsDot, true, 15},
      {"2", itBin, dsDot, false, 0},
      {"100000000000000000000000000000001", itBin, dsDot, false, 0},
  };
  for (const Case& c : cases) {
    // v starts at -99 so a passing row must have written its value. Failing rows check only the
    // verdict, since a failure may still write v.
    double v = -99;
    const bool valid = ConvertNumString(c.text, c.format, c.sep, v);
    // The format enum is printed as its number.
    EXPECT_EQ(valid, c.valid) << '"' << c.text << "\" format " << int(c.format);
    if (c.valid) {
      EXPECT_DOUBLE_EQ(v, c.value) << '"' << c.text << '"';
    }
  }
}

TEST(NumberGrammar, EmptyTextFailsAndKeepsTheValue)
{
  // An empty text fails without touching v, but "x" fails and sets v to 0, so a failed call does
  // not always keep the caller's value.
  double v = 12.5;
  EXPECT_FALSE(ConvertNumString("", itExp, dsDot, v));
  EXPECT_EQ(v, 12.5);
  EXPECT_FALSE(ConvertNumString("x", itExp, dsDot, v));
  EXPECT_EQ(v, 0);
}

// ---- TNumIO ------------------------------------------------------------------------------

// An edit with a wide range that counts its OnChange calls.
struct Edit {
  // No owner, so this is a run-time control whose default range is 0 to 0.
  TNumIO io{nullptr};
  int changes = 0;
  explicit Edit(TInFormat format = itDynamic, double low = -1e9, double high = 1e9)
  {
    io.SetInputFormat(format);
    // A fixed dot keeps the rows independent of the user's separator.
    io.SetDecPSep(dsDot);
    // High must be set before low. With the default range 0 to 0, setting low 1 first would swap
    // it into high, giving 0 to 1, and then high 10 would leave 0 to 10 instead of 1 to 10.
    io.SetRangeHigh(high);
    io.SetRangeLow(low);
    // The handler keeps this, so an Edit must stay where it was built.
    io.OnChange = [this](TObject*) { ++changes; };
  }
  void Type(const std::string& keys)
  {
    for (char c : keys) {
      // A fresh variable per key, since HandleKeyPress and OnKeyPress may change the key. The
      // unsigned char cast keeps bytes above 127 from turning into huge char32_t values.
      char32_t key = static_cast<unsigned char>(c);
      io.HandleKeyPress(key);
    }
  }
};

TEST(NumIO, StartsEmptyWithItsDefaults)
{
  // A control with no owner starts with a 0 to 0 range. One owned by a designing component gets
  // the widest range.
  TNumIO io(nullptr);
  EXPECT_EQ(io.Text(), "");
  EXPECT_EQ(io.InputFormat(), itDynamic);
  EXPECT_EQ(io.FixPointDecPlaces(), 2);
  EXPECT_FALSE(io.Beep());
  EXPECT_EQ(io.DecPlaceSep(), dsSystem);
  EXPECT_EQ(io.RangeLow(), 0);
  EXPECT_EQ(io.RangeHigh(), 0);

  TComponent form(nullptr);
  form.SetDesigning(true);
  TNumIO* designed = new TNumIO(&form);
  EXPECT_DOUBLE_EQ(designed->RangeLow(), -1.7e308);
  EXPECT_DOUBLE_EQ(designed->RangeHigh(), 1.7e308);
}

TEST(NumIO, TypedKeysAreCheckedOneByOne)
{
  struct Case {
    const char* name;
    TInFormat format;
    double low, high;
    const char* keys;
    const char* text;
    int changes;
  };
  // Each key is kept only if the text it produces passes, and changes counts the kept keys.
  // "%1012" refuses the 2, giving 4 changes. In itInt the tenth 9 would make 9999999999, past 32
  // bits. With range 1 to 10, the second 1 makes 11 and is refused. "1 2" is refused here even
  // though IsValidFloat accepts it.
  const Case cases[] = {
      {"hexadecimal prefix", itDynamic, -1e9, 1e9, "$ff", "$ff", 3},
      {"binary prefix", itDynamic, -1e9, 1e9, "%1012", "%101", 4},
      {"exponent being typed", itExp, -1e9, 1e9, "1.5e-3", "1.5e-3", 6},
      {"second exponent letter", itExp, -1e9, 1e9, "1e2e", "1e2", 3},
      {"integer refuses the point", itInt, -1e9, 1e9, "-1.5", "-15", 3},
      {"integer beyond 32 bits", itInt, -1e12, 1e12, "99999999999", "999999999", 9},
      {"hexadecimal refuses g", itHex, -1e9, 1e9, "fg0", "f0", 2},
      {"octal refuses 8", itOct, -1e9, 1e9, "781", "71", 2},
      {"blank inside", itFloat, -1e9, 1e9, "1 2", "12", 2},
      {"out of range", itInt, 1, 10, "11", "1", 1},
      {"zero always passes", itInt, 1, 10, "0", "0", 1},
      {"comma refused by the point", itFloat, -1e9, 1e9, "1,5", "15", 2},
  };
  for (const Case& c : cases) {
    Edit e(c.format, c.low, c.high);
    e.Type(c.keys);
    EXPECT_EQ(e.io.Text(), c.text) << c.name;
    EXPECT_EQ(e.changes, c.changes) << c.name;
  }
}

TEST(NumIO, RefusedEditRestoresTheTextMovesTheCaretBackAndBeeps)
{
  Edit e(itInt);
  e.io.SetBeep(true);
  e.Type("123");
  // The caret goes after the first digit, where the x would land.
  e.io.SetSelStart(1);
  e.Type("x");
  EXPECT_EQ(e.io.Text(), "123");
  // The refused key puts the caret back where it was, and changes still counts only the three
  // typed digits.
  EXPECT_EQ(e.io.SelStart(), 1);
  EXPECT_EQ(e.changes, 3);

  e.io.SelectAll();
  char32_t backspace = 8;
  // Backspace over the whole selection would leave an empty text, which ConvertNumString refuses.
  e.io.HandleKeyPress(backspace);  // an empty text is no number
  EXPECT_EQ(e.io.Text(), "123");
  EXPECT_EQ(e.changes, 3);

  // Program text from SetText is checked too, passes as 0 and fires OnChange, unlike SetEditText
  // below.
  e.io.SetText("   ");  // blanks only read as 0
  EXPECT_EQ(e.io.Text(), "   ");
  EXPECT_EQ(e.changes, 4);
}

TEST(NumIO, PasteAndCutGoThroughTheSameCheck)
{
  Edit e(itFloat);
  e.Type("12");
  Clipboard().SetAsText("3abc");
  char32_t paste = 22, cut = 24;
  // Paste would make "123abc", which fails the float check, so the text stays "12".
  e.io.HandleKeyPress(paste);
  EXPECT_EQ(e.io.Text(), "12");
  Clipboard().SetAsText(".75");
  e.io.HandleKeyPress(paste);
  EXPECT_EQ(e.io.Text(), "12.75");
  EXPECT_DOUBLE_EQ(e.io.GetLabValue(), 12.75);
  e.io.SelectAll();
  // The cut would empty the text and is refused. The clipboard still receives the selection, as
  // the next check shows.
  e.io.HandleKeyPress(cut);
  EXPECT_EQ(e.io.Text(), "12.75");
  EXPECT_EQ(Clipboard().AsText(), "12.75");

  // A key that a handler drops never reaches the text.
  e.io.OnKeyPress = [](TObject*, char32_t& key) {
    if (key == '9')
      key = 0;
  };
  // The caret goes at the end of "12.75", so the typed digit is appended.
  e.io.SetSelStart(5);
  e.Type("19");
  EXPECT_EQ(e.io.Text(), "12.751");
}

TEST(NumIO, FixPointKeepsOneSeparatorAndCutsSurplusDecimals)
{
  Edit e(itFixPoint);
  e.Type("1");
  // Typing into an empty fix-point field fills out FixPointDecPlaces decimals (2 by default) after
  // the separator.
  EXPECT_EQ(e.io.Text(), "1.00");
  e.Type("2");
  EXPECT_EQ(e.io.Text(), "12.00");
  // A second separator is refused, so the text keeps only one.
  e.Type(".");
  EXPECT_EQ(e.io.Text(), "12.00");  // a second point
  e.io.SetSelStart(3);
  // Caret 3 is just after the point. Inserting 5 gives "12.500", and the surplus third decimal is
  // cut.
  e.Type("5");
  EXPECT_EQ(e.io.Text(), "12.50");
  // Each digit is inserted at the caret and the text is then cut back to two decimals: "12.570"
  // becomes "12.57", then "12.579" becomes "12.57" again.
  e.Type("79");
  EXPECT_EQ(e.io.Text(), "12.57");  // cut, not rounded
  EXPECT_DOUBLE_EQ(e.io.GetLabValue(), 12.57);

  // The writer clamps the decimal count to 1 through 8.
  e.io.SetFixPDecPl(20);
  EXPECT_EQ(e.io.FixPointDecPlaces(), 8);
  e.io.SetFixPDecPl(0);
  EXPECT_EQ(e.io.FixPointDecPlaces(), 1);
}

TEST(NumIO, FixPointUnderACommaShowsWhatItAccepts)
{
  Edit e(itFixPoint);
  e.io.SetDecPSep(dsComma);
  e.Type("3");
  // The fill uses the comma that the separator setting accepts, not a point.
  EXPECT_EQ(e.io.Text(), "3,00");
  e.io.SetSelStart(2);
  e.Type("25");
  EXPECT_EQ(e.io.Text(), "3,25");
  EXPECT_DOUBLE_EQ(e.io.GetLabValue(), 3.25);
}

TEST(NumIO, ValuesSetByTheProgramReadBackAndCanBeEdited)
{
  struct Case {
    TInFormat format;
    TDecPSep sep;
    double value;
    const char* text;  // nullptr: not checked
    double readBack;
  };
  // itFloat writes eight decimals, and itInt clamps 1e10 to 2147483647. itHex writes eight digits
  // and binary writes only the digits the value needs.
  const Case cases[] = {
      {itExp, dsDot, 1234.5, nullptr, 1234.5},
      {itExp, dsDot, -2.5e-7, nullptr, -2.5e-7},
      {itExp, dsDot, 1e200, nullptr, 1e200},
      {itExp, dsComma, 1234.5, nullptr, 1234.5},
      {itFloat, dsDot, 3.14159265, "3.14159265", 3.14159265},
      {itFloat, dsComma, 1.5, "1,50000000", 1.5},
      {itFixPoint, dsDot, 2.5, "2.50", 2.5},
      {itFixPoint, dsComma, 2.5, "2,50", 2.5},
      {itInt, dsDot, 42.5, "42", 42},
      {itInt, dsDot, 1e10, "2147483647", 2147483647.0},
      {itHex, dsDot, 255, "000000FF", 255},
      {itHex, dsDot, -1, "FFFFFFFF", -1},
      {itHex, dsDot, 1e10, "FFFFFFFF", -1},
      // At least eight digits, more where the value needs them.
      {itOct, dsDot, 255, "00000377", 255},
      {itOct, dsDot, 0, "00000000", 0},
      {itOct, dsDot, 16777215, "77777777", 16777215},
      {itOct, dsDot, 16777216, "100000000", 16777216},
      {itOct, dsDot, 4294967295.0, "37777777777", -1},
      {itBin, dsDot, 255, "11111111", 255},
      {itBin, dsDot, 256, "100000000", 256},
      {itBin, dsDot, -1, "11111111111111111111111111111111", -1},
      {itDynamic, dsDot, 0.5, nullptr, 0.5},
  };
  for (const Case& c : cases) {
    // A range of plus or minus 1e300 lets every row's value fit.
    Edit e(c.format, -1e300, 1e300);
    e.io.SetDecPSep(c.sep);
    e.io.SetLabValue(c.value);
    if (c.text) {
      EXPECT_EQ(e.io.Text(), c.text) << c.value;
    }
    // The tolerance is relative, so the zero row must read back exactly.
    EXPECT_NEAR(e.io.GetLabValue(), c.readBack, std::fabs(c.readBack) * 1e-4) << e.io.Text();
    double v = 0;
    // The two-argument member uses the control's own format and separator, so the text the control
    // wrote must pass its own conversion.
    EXPECT_TRUE(e.io.ConvertNumString(e.io.Text(), v)) << e.io.Text();
    EXPECT_EQ(e.changes, 0) << "no OnChange for the program's value";

    // The user's edit is checked, and a refused one brings the program's text back.
    const std::string shown = e.io.Text();
    e.io.SetSelStart(0);
    e.Type("x");
    // The refused x brings back the text written by SetLabValue.
    EXPECT_EQ(e.io.Text(), shown);
  }
}

TEST(NumIO, ProgramTextIsNeitherCheckedNorReported)
{
  Edit e(itInt);
  // SetEditText neither checks the text against itInt nor fires OnChange.
  e.io.SetEditText("abc");
  EXPECT_EQ(e.io.Text(), "abc");
  EXPECT_EQ(e.io.GetLabValue(), 0);
  EXPECT_EQ(e.changes, 0);

  // Writing the text it already has must not swallow the user's next edit.
  e.io.SetEditText("5");
  e.io.SetEditText("5");
  e.io.SetSelStart(1);
  e.Type("x");
  // The refused x leaves an empty text rather than "5": a refused edit does not bring back text
  // written by SetEditText.
  EXPECT_EQ(e.io.Text(), "");
  e.Type("7");
  EXPECT_EQ(e.io.Text(), "7");
  EXPECT_EQ(e.changes, 1);
}

TEST(NumIO, RangeWritersSwapAndRecheckTheText)
{
  struct Case {
    double low0, high0;
    bool lowFirst;
    double set;
    double low, high;
  };
  // A low set above high moves the old high down to low: with 0 to 10, low 20 gives 10 to 20. A
  // high set below low moves the old low up: high -5 gives -5 to 0.
  const Case cases[] = {
      {0, 10, true, 5, 5, 10},
      {0, 10, true, 20, 10, 20},
      {0, 10, true, 10, 10, 10},
      {0, 10, false, 5, 0, 5},
      {0, 10, false, -5, -5, 0},
      {0, 10, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    TNumIO io(nullptr);
    io.SetRangeHigh(c.high0);
    io.SetRangeLow(c.low0);
    if (c.lowFirst)
      io.SetRangeLow(c.set);
    else
      io.SetRangeHigh(c.set);
    EXPECT_EQ(io.RangeLow(), c.low) << c.set;
    EXPECT_EQ(io.RangeHigh(), c.high) << c.set;
  }

  Edit e(itFloat, 0, 100);
  e.Type("50");
  // Narrowing the range rechecks the text, and "50" is cleared.
  e.io.SetRangeHigh(40);  // 50 no longer fits
  EXPECT_EQ(e.io.Text(), "");
  e.Type("1.5");
  // Changing the format rechecks too, so "1.5" fails as an integer.
  e.io.SetInputFormat(itInt);
  EXPECT_EQ(e.io.Text(), "");
  e.Type("7");
  e.io.SetInputFormat(itHex);  // "7" reads in hexadecimal too
  EXPECT_EQ(e.io.Text(), "7");
}

TEST(NumIO, RunTimeControlWithoutRangeTakesOnlyZero)
{
  TNumIO io(nullptr);
  for (char c : std::string("0.5")) {
    char32_t key = static_cast<unsigned char>(c);
    io.HandleKeyPress(key);
  }
  // With the default 0 to 0 range, "0." still reads as 0, but the 5 would make 0.5 and is refused.
  EXPECT_EQ(io.Text(), "0.");
}

TEST(NumIO, AssignCopiesFormatRangeSeparatorAndBeep)
{
  TNumIO a(nullptr), b(nullptr);
  a.SetInputFormat(itFixPoint);
  a.SetFixPDecPl(5);
  a.SetRangeHigh(10);
  a.SetRangeLow(1);
  a.SetBeep(true);
  a.SetDecPSep(dsComma);
  a.SetEditText("2,5");
  b.Assign(&a);
  EXPECT_EQ(b.InputFormat(), itFixPoint);
  EXPECT_EQ(b.RangeLow(), 1);
  EXPECT_EQ(b.RangeHigh(), 10);
  EXPECT_TRUE(b.Beep());
  EXPECT_EQ(b.DecPlaceSep(), dsComma);
  // The five decimals are not copied, so b keeps its default of 2, and the text is not copied
  // either.
  EXPECT_EQ(b.FixPointDecPlaces(), 2);
  EXPECT_EQ(b.Text(), "");
}

TEST(NumIO, NothingIsCheckedAtDesignTime)
{
  TComponent form(nullptr);
  form.SetDesigning(true);
  TNumIO* io = new TNumIO(&form);
  io->SetDesigning(true);
  io->SetInputFormat(itInt);
  // While designing, even a non-number into an itInt control is kept.
  io->SetText("abc");
  EXPECT_EQ(io->Text(), "abc");
}

}  // namespace
