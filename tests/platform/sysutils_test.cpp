/*
 * Checks the number conversion, rounding, random, UTF-8, case and trim helpers of sysutils against
 * fixed expected results. StrReal takes a width and a decimal count, and a negative count selects
 * exponent form. FormatFloat takes a picture made of digit, separator and literal characters. The
 * CommaLocale fixture switches both the C library and Qt to German, where the comma is the decimal
 * separator, to show that conversions still read and write a point.
 */
#include "platform/sysutils.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

namespace vrk {
namespace {

struct RealCase {
  const char* name;
  long double x;
  int width;
  int decimals;
  std::string text;
};

TEST(StrReal, FixedAndExponentForms)
{
  // Width pads on the left and never truncates. Exponent form reserves a sign column (blank when
  // positive) and writes a four-digit exponent. Its digit count follows the width: width 12 gives
  // " 1.000E+0002", and width 0 still keeps one decimal. 2.5 with no decimals rounds to the even
  // 2. 1e40 falls back to exponent form even with decimals given. NaN and the infinities keep
  // their width, and infinity carries an explicit sign.
  const RealCase cases[] = {
      {"fixed two decimals", 3.14159L, 0, 2, "3.14"},
      {"fixed right aligned", 3.5L, 6, 1, "   3.5"},
      {"fixed no decimals rounds half even", 2.5L, 0, 0, "2"},
      {"fixed negative", -12.345L, 8, 2, "  -12.35"},
      {"fixed wider than width", 12345.678L, 3, 1, "12345.7"},
      {"exponent form", 100.0L, 12, -1, " 1.000E+0002"},
      {"exponent negative", -0.00125L, 12, -1, "-1.250E-0003"},
      {"exponent at least two digits", 5.0L, 0, -1, " 5.0E+0000"},
      {"huge fixed goes exponent", 1e40L, 12, 2, " 1.000E+0040"},
      {"many decimals", 1267650600228229401496703205376.0L, 0, 100, "1267650600228229401496703205376." + std::string(100, '0')},
      {"nan", std::numeric_limits<long double>::quiet_NaN(), 5, 2, "  Nan"},
      {"plus infinity", std::numeric_limits<long double>::infinity(), 0, 2, "+Inf"},
      {"minus infinity", -std::numeric_limits<long double>::infinity(), 0, -1, "-Inf"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(StrReal(c.x, c.width, c.decimals), c.text) << c.name;
}

TEST(FloatToStr, ShortestRoundTrip)
{
  // The output is the shortest text that reads back to the same double, with a bare E and no plus
  // sign in exponent form. The loop checks the round trip, down to the negated smallest normal
  // double.
  EXPECT_EQ(FloatToStr(0.1), "0.1");
  EXPECT_EQ(FloatToStr(100), "100");
  EXPECT_EQ(FloatToStr(1e20), "1E20");
  EXPECT_EQ(FloatToStr(-1.5e-7), "-1.5E-7");
  for (double x : {0.1, 1.0 / 3.0, 6.02214076e23, -2.2250738585072014e-308})
    EXPECT_EQ(StrToFloat(FloatToStr(x)), x);
}

TEST(StrToInt, AcceptsAndRefuses)
{
  // Surrounding blanks are ignored and a $ prefix reads hexadecimal. The int range is enforced
  // exactly: -2147483648 is accepted, while 2147483648 raises EConvertError, as do decimals and
  // doubled signs.
  EXPECT_EQ(StrToInt(" 42 "), 42);
  EXPECT_EQ(StrToInt("-7"), -7);
  EXPECT_EQ(StrToInt("$FF"), 255);
  EXPECT_EQ(StrToInt("-2147483648"), std::numeric_limits<int>::min());
  for (const char* bad : {"", "abc", "12a", "2147483648", "1.5", "--1"}) {
    EXPECT_THROW(StrToInt(bad), EConvertError) << bad;
  }
  try {
    StrToInt("x1");
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'x1' is not a valid integer value");
  }
}

TEST(StrToFloat, PointIsTheSeparator)
{
  // Only the point is a separator. A leading point after blanks is accepted, but a comma, a bare
  // exponent or a value that overflows a double raises.
  EXPECT_DOUBLE_EQ(StrToFloat("1.5"), 1.5);
  EXPECT_DOUBLE_EQ(StrToFloat("+2e3"), 2000);
  EXPECT_DOUBLE_EQ(StrToFloat(" .5"), 0.5);
  for (const char* bad : {"1,5", "", "e5", "1e999", "+-1"})
    EXPECT_THROW(StrToFloat(bad), EConvertError) << bad;
}

TEST(Rounding, HalvesToEvenAndSaturation)
{
  // Halves go to the even neighbour: 0.5 to 0, 1.5 to 2, -2.5 to -2. The Int variants saturate at
  // the int limits instead of wrapping, and give 0 for NaN.
  EXPECT_EQ(Round(0.5), 0);
  EXPECT_EQ(Round(1.5), 2);
  EXPECT_EQ(Round(-2.5), -2);
  EXPECT_EQ(Trunc(-2.7), -2);
  EXPECT_EQ(RoundInt(1e300), std::numeric_limits<int>::max());
  EXPECT_EQ(RoundInt(-1e300), std::numeric_limits<int>::min());
  EXPECT_EQ(RoundInt(std::nan("")), 0);
  EXPECT_EQ(TruncInt(std::numeric_limits<double>::infinity()), std::numeric_limits<int>::max());
}

TEST(Random, DeterministicAfterSeed)
{
  // The same seed replays the same sequence for both Random() and Random(n). Results stay in [0,1)
  // and [0,n), and Random(0) gives 0.
  SetRandSeed(1234);
  const double a = Random();
  const int b = Random(10);
  SetRandSeed(1234);
  EXPECT_EQ(Random(), a);
  EXPECT_EQ(Random(10), b);
  for (int i = 0; i < 1000; ++i) {
    const double r = Random();
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
    const int k = Random(7);
    ASSERT_GE(k, 0);
    ASSERT_LT(k, 7);
  }
  EXPECT_EQ(Random(0), 0);
}

TEST(Utf8, CountsAndCutsCharacters)
{
  struct Case {
    const char* text;
    int length;
    int index;
    int count;
    const char* copy;
  };
  // Indexes are 1-based character positions. An index below 1 is treated as 1 without shortening
  // the count, so index 0 with count 2 on "a€b" yields "a€". A byte that does not start a
  // complete, accepted sequence counts as one character on its own; in the second malformed case,
  // the first two bytes form one character and the trailing lead byte a second. The last case
  // holds four accepted multi-byte sequences, so it counts 4 and the fourth copies whole.
  const Case cases[] = {
      {"abc", 3, 2, 1, "b"},
      {"Grüße", 5, 3, 2, "üß"},
      {"日本語", 3, 2, 5, "本語"},
      {"a€b", 3, 0, 2, "a€"},     // an index below 1 counts as 1
      {"a€b", 3, 4, 1, ""},       // past the end
      {"a€b", 3, 2, -1, ""},      // negative count
      {"", 0, 1, 1, ""},
      // bytes that begin no whole sequence count one each, so malformed text is cut too
      {"a\x80\x80\x80\x80", 5, 1, 2, "a\x80"},
      {"\xC3\xA4\xC3", 2, 2, 1, "\xC3"},
      {"\xE2\x82x", 3, 1, 1, "\xE2"},
      {"\xFF\xC3\xA4", 2, 2, 1, "\xC3\xA4"},
      // control characters are characters: C0 one byte, C1 two
      {"\x01\x1F\xC2\x85\xC2\x9F", 4, 3, 1, "\xC2\x85"},
      // sequences no decoder takes count by bytes: the leads 0xC0 and 0xC1, overlong
      // forms, surrogates, codes past U+10FFFF
      {"\xC0\x80\xC1\xBF", 4, 2, 2, "\x80\xC1"},
      {"\xE0\x80\x80", 3, 1, 1, "\xE0"},
      {"\xED\xA0\x80", 3, 3, 1, "\x80"},
      {"\xF0\x80\x80\x80", 4, 1, 1, "\xF0"},
      {"\xF4\x90\x80\x80", 4, 1, 1, "\xF4"},
      {"\xF5\x80\x80\x80", 4, 1, 1, "\xF5"},
      {"\xE0\xA0\x80\xED\x9F\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", 4, 4, 1, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8Length(c.text), c.length) << c.text;
    EXPECT_EQ(Utf8Copy(c.text, c.index, c.count), c.copy) << c.text;
  }
}

TEST(CaseAndComparison, AnsiFormsFoldEveryCharacter)
{
  // The Ansi forms fold every character, and ß uppercases to SS. UpperCase and LowerCase touch
  // only ASCII letters. Likewise, SameText treats Ä and ä as different while AnsiSameText does
  // not.
  EXPECT_EQ(AnsiUpperCase("grüße, élan"), "GRÜSSE, ÉLAN");
  EXPECT_EQ(AnsiLowerCase("ÄÖÜ ΣΑ"), "äöü σα");
  EXPECT_EQ(UpperCase("grüße"), "GRüßE");
  EXPECT_EQ(LowerCase("ÄBC"), "Äbc");

  EXPECT_LT(CompareText("abc", "ABD"), 0);
  EXPECT_GT(CompareText("abcd", "ABC"), 0);
  EXPECT_EQ(CompareText("Hello", "hELLO"), 0);
  EXPECT_TRUE(SameText("Hello", "hELLO"));
  EXPECT_FALSE(SameText("Ärger", "ärger"));
  EXPECT_TRUE(AnsiSameText("Ärger", "ärger"));
  EXPECT_FALSE(AnsiSameText("Ärger", "Arger"));
  EXPECT_LT(AnsiCompareText("äpfel", "ÄQ"), 0);
  // Plain ASCII text sorts as folded to lower case, like every other text.
  EXPECT_LT(AnsiCompareText("_x", "a"), 0);
  EXPECT_LT(AnsiCompareText("ab", "ABC"), 0);
  EXPECT_GT(AnsiCompareText("b", "A"), 0);
  EXPECT_EQ(AnsiCompareText("MiXeD", "mixed"), 0);
  EXPECT_LT(AnsiCompareText("z", "ä"), 0);
}

TEST(Trim, BlanksAndControlCharacters)
{
  struct Case {
    const char* text;
    const char* both;
    const char* left;
    const char* right;
  };
  // Trimming removes blanks and every control character, \x01 included, from the chosen side, and
  // leaves multi-byte characters alone.
  const Case cases[] = {
      {"  a b  ", "a b", "a b  ", "  a b"},
      {"\t\r\nx\x01", "x", "x\x01", "\t\r\nx"},
      {"   ", "", "", ""},
      {"", "", "", ""},
      {"ä", "ä", "ä", "ä"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Trim(c.text), c.both) << c.text;
    EXPECT_EQ(TrimLeft(c.text), c.left) << c.text;
    EXPECT_EQ(TrimRight(c.text), c.right) << c.text;
  }
}

TEST(FormatFloat, PatternCharacters)
{
  struct Case {
    const char* format;
    double x;
    const char* text;
  };
  // A picture may have up to three sections separated by ';', for positive, negative and zero
  // values. The negative section prints without a minus, and an empty one falls back to the first
  // with a sign. Rounding can carry into another digit or the exponent, so 9.96 becomes 10.0 and
  // 9.999 becomes 1.00E+01. Quoted text is copied literally, and a '-' between digit placeholders
  // sits between the digits (1234 as 12-34). A value that rounds to zero loses its minus sign.
  const Case cases[] = {
      {"0.00", 1234.567, "1234.57"},
      {"#,##0.00", 1234567.891, "1,234,567.89"},
      {"#,##0", 999, "999"},
      {"#.##", 0.5, ".5"},
      {"0.###", 2.5, "2.5"},
      {"0.###", 2, "2"},
      {"0.0#", 2, "2.0"},
      {"000", 7, "007"},
      {"0", -2.4, "-2"},
      {"0.00", -0.001, "0.00"},               // no minus sign on a zero
      {"0.0", 9.96, "10.0"},
      {".00", 12.5, "12.50"},
      {"0.00;(0.00)", -3.14159, "(3.14)"},
      {"0.00;(0.00)", 3.14159, "3.14"},
      {"0.00;(0.00);'zero'", 0, "zero"},
      {"0.00;;'zero'", -1, "-1.00"},          // an empty section falls back to the first
      {"0.00E+00", 12345.678, "1.23E+04"},
      {"0.00E+00", 9.999, "1.00E+01"},
      {"0.0E-0", 0.00012, "1.2E-4"},
      {"0.0e+000", -5e10, "-5.0e+010"},
      {"0.00E+00", 0, "0.00E+00"},
      {"0.0E+0", 5e-324, "4.9E-324"},
      {"0.0E+0", 1.7976931348623157e308, "1.8E+308"},
      {"0.00 'kg'", 12.5, "12.50 kg"},
      {"\"#\"0", 5, "#5"},
      {"00-00", 1234, "12-34"},
      {"'x'", 5, "x"},
      {"0.00", std::nan(""), "NAN"},
      {"0.00", -std::numeric_limits<double>::infinity(), "-INF"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatFloat(c.format, c.x), c.text) << c.format << " " << c.x;
}

TEST(IntToHex, PadsToDigits)
{
  // The digit count is a minimum: shorter values are zero-padded, and longer ones keep all their
  // digits.
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  EXPECT_EQ(IntToHex(0xABCDE, 2), "ABCDE");
  EXPECT_EQ(IntToHex(0, 0), "0");
}

// Numbers are written and read with a point whatever the user's locale;
// only DecimalSeparator reports the locale's character.
class CommaLocale : public testing::Test {
protected:
  void SetUp() override
  {
    // Without that locale installed the comma cases cannot be shown, so the test is skipped rather
    // than failed.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
      GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  }
  void TearDown() override
  {
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale::c());
    // '\0' clears any override, so the next test sees the locale's own separator again.
    SetDecimalSeparator('\0');
  }
};

TEST_F(CommaLocale, ConversionsKeepThePoint)
{
  EXPECT_EQ(DecimalSeparator(), ',');
  EXPECT_EQ(FloatToStr(1.5), "1.5");
  EXPECT_EQ(FloatToStrF(-2.25, 3), "-2.250");
  EXPECT_EQ(StrReal(3.25L, 0, 2), "3.25");
  EXPECT_EQ(StrReal(100.0L, 12, -1), " 1.000E+0002");
  // The grouping character stays a comma and the decimal a point, independent of the German
  // convention.
  EXPECT_EQ(FormatFloat("#,##0.00", 1234.5), "1,234.50");
  EXPECT_DOUBLE_EQ(StrToFloat("1.5"), 1.5);
  EXPECT_THROW(StrToFloat("1,5"), EConvertError);
  EXPECT_EQ(StrToInt("-12"), -12);
  EXPECT_EQ(AnsiUpperCase("straße"), "STRASSE");
}

TEST_F(CommaLocale, SeparatorCanBeOverridden)
{
  SetDecimalSeparator('.');
  EXPECT_EQ(DecimalSeparator(), '.');
  SetDecimalSeparator('\0');
  EXPECT_EQ(DecimalSeparator(), ',');
}

TEST(DecimalSeparator, PointInTheCLocale)
{
  // With Qt's default locale reset to C, the expected separator is the point.
  QLocale::setDefault(QLocale::c());
  EXPECT_EQ(DecimalSeparator(), '.');
}

}  // namespace
}  // namespace vrk
