#include "controls/numio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/sysutils.h"

using namespace vrk;

namespace {

// Sets the user's decimal separator for one test and puts the locale's back.
class DecimalSeparatorScope {
public:
  explicit DecimalSeparatorScope(char c) { SetDecimalSeparator(c); }
  ~DecimalSeparatorScope() { SetDecimalSeparator('\0'); }
};

// ---- Validity checks ------------------------------------------------------------------

TEST(NumberGrammar, DigitChecksOfEachBase)
{
  struct Case {
    const char* text;
    bool binary, octal, hex, integer;
  };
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
  for (const Case& c : cases)
    EXPECT_EQ(IsValidFloat(c.text, c.exponent, c.sep), c.valid) << '"' << c.text << '"';
}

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
    EXPECT_EQ(AcceptedSeparators(dsSystem), 2);
    EXPECT_TRUE(IsValidFixPoint("1,5", dsSystem));
    EXPECT_FALSE(IsValidFixPoint("1.5", dsSystem));
    double v = 0;
    EXPECT_TRUE(ConvertNumString("1,5", itFloat, dsSystem, v));
    EXPECT_DOUBLE_EQ(v, 1.5);
    EXPECT_FALSE(ConvertNumString("1.5", itFloat, dsSystem, v));
  }
  DecimalSeparatorScope point('.');
  EXPECT_EQ(AcceptedSeparators(dsSystem), 1);
  EXPECT_TRUE(IsValidFixPoint("1.5", dsSystem));
  EXPECT_FALSE(IsValidFixPoint("1,5", dsSystem));
}

// ---- Scanners and digit texts ---------------------------------------------------------

TEST(NumberGrammar, ScannersStopOnTheFirstForeignCharacter)
{
  struct Case {
    const char* text;
    int start;
    bool binary;
    int value;
    int endPos;
  };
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
    double v = -99;
    const bool valid = ConvertNumString(c.text, c.format, c.sep, v);
    EXPECT_EQ(valid, c.valid) << '"' << c.text << "\" format " << int(c.format);
    if (c.valid) {
      EXPECT_DOUBLE_EQ(v, c.value) << '"' << c.text << '"';
    }
  }
}

TEST(NumberGrammar, EmptyTextFailsAndKeepsTheValue)
{
  double v = 12.5;
  EXPECT_FALSE(ConvertNumString("", itExp, dsDot, v));
  EXPECT_EQ(v, 12.5);
  EXPECT_FALSE(ConvertNumString("x", itExp, dsDot, v));
  EXPECT_EQ(v, 0);
}

}  // namespace
