/*
 * Tests the string library: number, hex, boolean and time formatting, hex scanning, lookups and
 * searches, trimming and padding, replacing and filtering, case changes, words and fields,
 * tokenizing, quoted-name parsing, line reading, line and column lookup, UU coding, tag reading in
 * strings and scrambling. Most tests pass tables of got and want pairs to ExpectAll, which names a
 * failing pair by its index. Positions are 1-based, and the cases show them counting bytes while
 * widths and columns count characters of the UTF-8 literals.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/stringl.h"

namespace vrk {
namespace {

struct TextCase {
  std::string got;
  std::string want;
};

void ExpectAll(const std::vector<TextCase>& cases) {
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A positive width pads with blanks and a negative one with zeros after the sign; decimals -1
// selects an exponent form with four exponent digits and -2 one with two, stars filling the width
// when three digits are needed. The fixed form falls back to the -1 layout when the value is too
// large for it, as 1e36 shows, and NaN and infinities are right-aligned with blanks even for a
// negative width.
TEST(Formatting, Strff) {
  // The 1e30 case prints the exact value of the nearest double, not a rounded decimal.
  ExpectAll({
      {strff(100, 10, 2), "    100.00"},
      {strff(100, -10, 2), "0000100.00"},
      {strff(-2.5, -8, 2), "-0002.50"},
      {strff(-1.5, -6, 1), "-001.5"},
      {strff(12345, 2, 0), "12345"},  // wider than the field
      {strff(-0.0, 4, 1), " 0.0"},
      {strff(1e36, 12, 2), " 1.000E+0036"},  // too large for the fixed form
      {strff(100, 12, -1), " 1.000E+0002"},
      {strff(12345.678, 10, -2), " 1.235E+04"},
      {strff(-0.000125, 10, -2), "-1.250E-04"},
      {strff(0, 10, -2), " 0.000E+00"},
      {strff(100, 3, -2), " 1.0E+02"},  // never narrower than 8
      {strff(100, -10, -2), "01.000E+02"},
      {strff(1e200, 10, -2), "**********"},  // three-digit exponent
      {strff(1.5e-150, 12, -2), "************"},
      {strff(kNaN, 6, 2), "   Nan"},
      {strff(kNaN, 8, -2), "     Nan"},
      {strff(-kInf, -8, -2), "    -Inf"},
      {strff(1e30, 0, 100).substr(0, 34), "1000000000000000019884624838656.00"},
      {strff(kInf, 6, 1), "  +Inf"},
      {strff(-kInf, 6, 1), "  -Inf"},
      // Every digit of a 64-bit mantissa counts.
      {strff(18446744073709551615.0L, 0, 0), "18446744073709551615"},
  });
}

// The plus sign goes before the zero padding, zero counts as positive, NaN gets no sign, and a
// result wider than the field simply grows.
TEST(Formatting, StrffForcePlus) {
  ExpectAll({
      {strffForcePlus(5, 4, 0), "  +5"},
      {strffForcePlus(0.5, 3, 1), "+0.5"},
      {strffForcePlus(5, -3, 0), "+05"},
      {strffForcePlus(0, 1, 0), "+0"},
      {strffForcePlus(-5, 4, 0), "  -5"},
      {strffForcePlus(kInf, 4, 0), "+Inf"},
      {strffForcePlus(kNaN, 4, 0), " Nan"},
  });
}

// Whenever the fixed form cannot show the value, as 0.5 with no decimals or 0.09 with one, the
// result is strff with width + 6 and decimals -2, so 8 becomes 14, 10 becomes 16 and 6 becomes 12.
// Zero stays fixed, nine decimals keep nine mantissa decimals, and negative decimals always give
// the exponent form.
TEST(Formatting, FormatDataSwitchesToTheExponentForm) {
  ExpectAll({
      {FormatData(0.5, 8, 0), strff(0.5, 14, -2)},
      {FormatData(0.5, 8, 0), " 5.0000000E-01"},
      {FormatData(0, 8, 0), "       0"},
      {FormatData(999999999, 10, 0), " 999999999"},
      {FormatData(1e9, 10, 0), strff(1e9, 16, -2)},
      {FormatData(-9999999.9, 10, 1), "-9999999.9"},
      {FormatData(10000000, 10, 1), strff(1e7, 16, -2)},
      {FormatData(0.1, 6, 1), "   0.1"},
      {FormatData(0.09, 6, 1), strff(0.09, 12, -2)},
      {FormatData(0.99999999, 10, 8), "0.99999999"},
      {FormatData(1234.5, 10, 9), " 1.234500000E+03"},
      {FormatData(1234.5, 10, -1), strff(1234.5, 16, -2)},
  });
}

// The third argument counts significant digits, so 123.456 with 4 gives 123.5 and zero gets two
// decimals with 3. A whole number that fits is not rounded, while values too large or too small
// switch to an exponent form that may exceed the width, nine characters for width 8.
TEST(Formatting, SigDigStr) {
  ExpectAll({
      {SigDigStr(0, 8, 3), "    0.00"},
      {SigDigStr(123.456, 8, 4), "   123.5"},
      {SigDigStr(123456, 8, 3), "  123456"},
      {SigDigStr(123456789, 8, 3), " 1.23E+08"},
      {SigDigStr(0.0012345, 8, 3), " 0.00123"},
      {SigDigStr(0.00012345, 8, 3), " 1.23E-04"},
      {SigDigStr(kNaN, 5, 3), "  Nan"},
  });
}

// Hex keeps the lowest digits when the width is too small, uses as many as needed for width 0 and
// never more than eight for -1; BoolToStr styles above 5 fall back to style 0's words.
TEST(Formatting, HexAndBoolToStr) {
  ExpectAll({
      {Hex(255, 2), "FF"},
      {Hex(255, 1), "F"},  // higher digits dropped
      {Hex(0x12345, 4), "2345"},
      {Hex(10, 0), "A"},
      {Hex(-1, 8), "FFFFFFFF"},
      {Hex(-1, 12), "FFFFFFFF"},
      {BoolToStr(true, 0), "TRUE"},
      {BoolToStr(false, 1), "F"},
      {BoolToStr(true, 2), ".T."},
      {BoolToStr(false, 3), "0"},
      {BoolToStr(true, 4), "-1"},
      {BoolToStr(true, 5), "FF"},
      {BoolToStr(false, 99), "FALSE"},
  });
}

// 3725.5 seconds is 1 h 2 min 5.5 s. Mode 1 rounds to whole seconds so 59.999 carries into a
// minute, negatives and NaN give zero, hours widen past two digits (360000 s is 100 h), mode 5 is
// a 12-hour clock where hour 0 is 12a and hour 12 is 12p, and mode 6 gives an empty string.
TEST(Formatting, TimeString) {
  ExpectAll({
      {TimeString(3725.5, 0), "01:02:05.50"},
      {TimeString(0.29, 0), "00:00:00.29"},  // hundredths rounded, not cut
      {TimeString(59.999, 1), "00:01:00"},
      {TimeString(-5, 1), "00:00:00"},
      {TimeString(kNaN, 0), "00:00:00.00"},
      {TimeString(3725.5, 2), " 1h02"},
      {TimeString(3725.5, 3), " 1h02'05\""},
      {TimeString(3725.5, 4), "01:02"},
      {TimeString(360000, 1), "100:00:00"},
      {TimeString(13 * 3600, 5), " 1:00p"},
      {TimeString(0, 5), "12:00a"},
      {TimeString(12 * 3600 + 60, 5), "12:01p"},
      {TimeString(3725.5, 6), ""},
  });
}

// A start below 1 acts as 1, so "12" from 0 gives 0x12 = 18 and ends at 3. Values wrap to 32 bits:
// eight F digits are -1 and the ninth leading digit is shifted out. A failed scan keeps the
// skipped blanks, ending at 2 for " $1F".
TEST(Scanning, ScanHex) {
  struct Case {
    std::string s;
    int pos, want, wantPos;
  } cases[] = {
      {"$1F", 1, 31, 4},
      {"  ff zz", 1, 255, 5},
      {" $1F", 1, 0, 2},  // "$" counts only as the very first character
      {"a$1F", 2, 0, 2},
      {"xyz", 1, 0, 1},
      {"abc", 5, 0, 5},
      {"   ", 1, 0, 3},  // blanks are skipped up to the last character only
      {"12", 0, 18, 3},
      {"FFFFFFFF", 1, -1, 9},
      {"1FFFFFFFF", 1, -1, 10},
  };
  for (const auto& c : cases) {
    int pos = c.pos;
    EXPECT_EQ(ScanHex(c.s, pos), c.want) << c.s;
    EXPECT_EQ(pos, c.wantPos) << c.s;
  }
}

TEST(StringRoutines, Lookups) {
  // StringIx returns the 1-based index of an exact, case-sensitive match or 0, so xmlVarKind's
  // entry for Bool is found at Bool + 1.
  EXPECT_EQ(StringIx("b", {"a", "b"}), 2);
  EXPECT_EQ(StringIx("B", {"a", "b"}), 0);
  EXPECT_EQ(StringIx("bool", xmlVarKind), Bool + 1);
  EXPECT_EQ(StringIx("Bool", xmlVarKind), 0);
  EXPECT_EQ(StringIx("y", std::vector<std::string>{"x", "y"}), 2);

  struct Case {
    std::string sub, s;
    int startAt, num;
    bool ignoreCase;
    int want;
  } cases[] = {
      {"b", "abcabc", 1, 2, false, 5},
      {"b", "abcabc", 3, 2, false, 0},
      {"B", "abcabc", 1, 2, true, 5},
      {"B", "abcabc", 1, 1, false, 0},
      {"aa", "aaaa", 1, 2, false, 3},  // no overlap
      {"aa", "aaaa", -4, 1, false, 1},
      {"b", "abc", 1, 0, false, 0},
      {"", "abc", 1, 1, false, 0},
      {"Ä", "xäyÄ", 1, 2, true, 5},
  };
  // NumberedPos gives the byte position of the num-th non-overlapping match counted from startAt;
  // a start below 1 acts as 1, and num 0 or an empty pattern gives 0. In "xäyÄ" the 'ä' takes
  // bytes 2 and 3, so 'Ä' is at 5.
  for (const auto& c : cases)
    EXPECT_EQ(NumberedPos(c.sub, c.s, c.startAt, c.num, c.ignoreCase), c.want) << c.sub << " in " << c.s;

  EXPECT_EQ(PosLast("/", "a/b/c"), 4);
  EXPECT_EQ(PosLast("x", "abc"), 0);
  EXPECT_EQ(FindFirstNonBlank("  a"), 3);
  EXPECT_EQ(FindFirstNonBlank("   "), 0);
  EXPECT_EQ(FindFirstNonBlank(""), 0);
  // With true the count is case-sensitive and finds two 'a', with false it also counts the 'A'.
  EXPECT_EQ(CountCharInString('a', "AaBa", true), 2);
  EXPECT_EQ(CountCharInString('a', "AaBa", false), 3);
  // An empty string holds no character at all, so TestAllChar is false for it.
  EXPECT_FALSE(TestAllChar("", 'x'));
  EXPECT_TRUE(TestAllChar("xxx", 'x'));
  EXPECT_FALSE(TestAllChar("xxy", 'x'));
  EXPECT_TRUE(EqualAnsiStrings("Äpfel", "äPFEL"));
  EXPECT_FALSE(EqualAnsiStrings("abc", "abd"));
}

TEST(StringRoutines, TrimmingPaddingCutting) {
  // Only StripLTBlanks empties an all-blank string. MultiChar clamps its count to 1..255,
  // AbbrevString keeps width minus two characters and adds "..", CenterString puts the odd blank
  // on the right and cuts a long string from its right end, and StripTrailingChars leaves one
  // character of an all-'0' string.
  ExpectAll({
      {StripLTBlanks("  a b  "), "a b"},
      {StripLTBlanks("   "), ""},
      {StripLeadingBlanks("  ab "), "ab "},
      {StripLeadingBlanks("   "), " "},  // the last character stays
      {StripLeadingBlanks(""), ""},
      {StripTrailingBlanks(" a  "), " a"},
      {StripTrailingBlanks("   "), " "},  // the first character stays
      {StripLeadingChars('0', "0012"), "12"},
      {StripLeadingChars('0', "000"), ""},
      {StripTrailingChars('0', "1.500"), "1.5"},
      {StripTrailingChars('0', "000"), "0"},
      {LeftString("ab", 4), "ab  "},
      {LeftString("abcdef", 3), "abc"},
      {LeftString("äöü", 2), "äö"},  // counted in characters
      {RightString("ab", 4), "  ab"},
      {RightString("abcdef", 3), "abc"},
      {CenterString("ab", 5), " ab  "},
      {CenterString("ä", 3), " ä "},
      {CenterString("abcd", 2), "ab"},
      {MultiChar('x', 3), "xxx"},
      {MultiChar('x', 0), "x"},
      {MultiChar('x', 300), std::string(255, 'x')},
      {AbbrevString("abcdef", 4), "ab.."},
      {AbbrevString("abc", 3), "abc"},
      {AbbrevString("äöüß", 3), "ä.."},
      {EnsureTrailingBkSlash(""), ""},
      {EnsureTrailingBkSlash("a"), "a\\"},
      {EnsureTrailingBkSlash("a\\"), "a\\"},
      {EnsureTrailingChar('/', "a"), "a/"},
  });
}

TEST(StringRoutines, ReplacingAndFiltering) {
  // With true ReplaceStringInString ignores case, umlauts included. ReduceStringToAZ09 turns each
  // other character, not each byte, into '_'. ProcessHexChars reads two characters after "\#" as
  // hex, a non-hex one ending the value, so "\#4G" gives byte 4 and "\#G4" byte 0.
  // ExpandDiphthongs writes "Ae" before a lowercase letter and "AE" otherwise, and OEMString turns
  // an unmappable character into '?'.
  ExpectAll({
      {ReplaceCharInString("a.b.c", '.', ','), "a,b,c"},
      {ReplaceStringInString("aXbxc", "x", "yy", true), "ayybyyc"},
      {ReplaceStringInString("aXbxc", "x", "yy", false), "aXbyyc"},
      {ReplaceStringInString("aaa", "a", "aa", false), "aaaaaa"},  // the new text is not searched again
      {ReplaceStringInString("abc", "", "z", false), "abc"},
      {ReplaceStringInString("ÄBä", "ä", "e", true), "eBe"},
      {RemoveCharInString("a-b-c", '-'), "abc"},
      {RemoveControlChars("a\tb\r\nc"), "abc"},
      {ReduceStringToAZ09("a b-ä9"), "a_b__9"},
      {ReduceStringToFN83CompliantChars("my file(1)~.txt"), "my_file(1)~.txt"},
      {ReduceStringToFN83CompliantChars("a*b?ä'@`!#$%&^{}"), "a_b__'@`!#$%&^{}"},
      {ReverseString("abc"), "cba"},
      {ReverseString("aäb"), "bäa"},
      {ExpandDiphthongs("Äpfel"), "Aepfel"},
      {ExpandDiphthongs("ÄRGER"), "AERGER"},
      {ExpandDiphthongs("Ä"), "AE"},
      {ExpandDiphthongs("Öl Über"), "Oel Ueber"},
      {ExpandDiphthongs("Straße grün böse ähnlich"), "Strasse gruen boese aehnlich"},
      {ExpandDiphthongs("5µm"), "5um"},
      {ProcessHexChars("\\#41"), "A"},
      {ProcessHexChars("\\#4G"), "\x04"},
      {ProcessHexChars("\\#G4"), std::string(1, '\0')},
      {ProcessHexChars("\\#C4x"), "Äx"},
      {ProcessHexChars("a\\\\b"), "a\\b"},
      {ProcessHexChars("\\\\#41"), "\\#41"},  // the escaped backslash is not read again
      {ProcessHexChars("\\n"), "\\n"},
      {ProcessHexChars("x\\"), "x\\"},
      {ProcessHexChars("\\#4"), "\x04"},
      {WinAnsiString("\x8E\x81 ok"), "Äü ok"},
      {OEMString("Äü ok"), "\x8E\x81 ok"},
      {OEMString("€"), "?"},
  });
}

TEST(StringRoutines, Case) {
  // ChangeCase swaps the case of every letter, umlauts included, and leaves ß and digits.
  // CapitalizeString raises a letter after a blank, apostrophe or hyphen, but not one after a
  // digit, and leaves a non-ASCII first letter as it is.
  ExpectAll({
      {ChangeCase("aBc Äö ß1"), "AbC äÖ ß1"},
      {CapitalizeString("hello world"), "Hello World"},
      {CapitalizeString("o'neil x-ray"), "O'Neil X-Ray"},
      {CapitalizeString("3rd place"), "3rd Place"},
      {CapitalizeString("élan vital"), "élan Vital"},
  });
  struct Case {
    std::string s;
    bool want;
  } abbreviations[] = {
      {"NASA", true}, {"ABc", true}, {"ABcd", false}, {"A", false},
      {"Hello", false}, {"USA2", true}, {"", false},
  };
  for (const auto& c : abbreviations) EXPECT_EQ(IsAbbreviation(c.s), c.want) << c.s;
  EXPECT_TRUE(IsHexChar('f'));
  EXPECT_FALSE(IsHexChar('g'));
  EXPECT_FALSE(IsDigitLetter('_'));
  EXPECT_TRUE(IsLetter('Z'));
  EXPECT_FALSE(IsDigit('a'));
}

TEST(StringRoutines, Words) {
  // The explicit length of 26 keeps the leading NUL byte in the string.
  for (char c : std::string("\0\n\r \"',#%()*+-./:;<=>[\\]{}", 26)) EXPECT_TRUE(WordSeps.Contains(c)) << int(c);
  for (char c : std::string("aZ09_\t!?&|~@$^`\x80")) EXPECT_FALSE(WordSeps.Contains(c)) << int(c);

  struct Case {
    std::string s;
    int want;
  } counts[] = {{"ab cd", 1}, {"ab cd ", 2}, {"a b ", 0}, {"", 0}, {"über alles.", 2}};
  // Only words of two or more characters followed by a separator count: "ab cd" gives 1 because
  // "cd" ends the text, and "a b " gives 0.
  for (const auto& c : counts) EXPECT_EQ(CountWords(c.s), c.want) << c.s;

  struct WordCase {
    std::string s;
    int pos;
    std::string want;
    int start, end;
  } words[] = {
      {"hello, world", 9, "world", 8, 12},
      {"hello, world", 1, "hello", 1, 5},
      {"hello, world", 6, ",", 6, 6},
      {"hello, world", 0, "", 0, 0},
      {"hello, world", 13, "", 0, 0},
  };
  // On a separator the word is that character alone, and a position outside the text gives "" with
  // both bounds 0; the two-argument overload must return the same word.
  for (const auto& c : words) {
    int start = -1, end = -1;
    EXPECT_EQ(ExtractWordFromString(c.s, c.pos, start, end), c.want) << c.pos;
    EXPECT_EQ(start, c.start) << c.pos;
    EXPECT_EQ(end, c.end) << c.pos;
    EXPECT_EQ(ExtractWordFromString(c.s, c.pos), c.want);
  }
}

TEST(StringRoutines, Fields) {
  // ExtractSubString counts fields from 0, accepts a delimiter of several characters, gives "" for
  // empty or missing fields and returns the whole text for an empty delimiter. ExtractParam counts
  // bracket pairs from 1 and returns the default when the pair is missing or unclosed.
  ExpectAll({
      {ExtractSubString("a;b;c", 0, ";"), "a"},
      {ExtractSubString("a;b;c", 1, ";"), "b"},
      {ExtractSubString("a;b;c", 2, ";"), "c"},
      {ExtractSubString("a;b;c", 3, ";"), ""},
      {ExtractSubString("a;b;c", -1, ";"), ""},
      {ExtractSubString(";a", 0, ";"), ""},
      {ExtractSubString("a;;c", 1, ";"), ""},
      {ExtractSubString("a;", 1, ";"), ""},
      {ExtractSubString("a::bc::d", 1, "::"), "bc"},
      {ExtractSubString("abc", 0, ""), "abc"},
      {ExtractParam("f(a)(bc)", 2, '(', ')', "d"), "bc"},
      {ExtractParam("f(a)(bc)", 3, '(', ')', "d"), "d"},
      {ExtractParam("f(a", 1, '(', ')', "d"), "d"},
  });
}

// Tokenize replaces the list's contents, yields no tokens for empty input and one token for an
// empty delimiter.
TEST(StringRoutines, Tokenize) {
  TOpenStringArray tokens;
  EXPECT_EQ(Tokenize("a;b;;c", ";", tokens), 4);
  EXPECT_EQ(tokens, (TOpenStringArray{"a", "b", "", "c"}));
  EXPECT_EQ(Tokenize("", ";", tokens), 0);
  EXPECT_TRUE(tokens.empty());
  EXPECT_EQ(Tokenize("a;b", "", tokens), 1);

  std::string many;
  for (int i = 0; i < 150; ++i) many += "x;";
  // 150 fields are capped at 100 tokens, the last holding everything left.
  EXPECT_EQ(Tokenize(many, ";", tokens), 100);
  EXPECT_EQ(tokens[98], "x");
  EXPECT_EQ(tokens[99], many.substr(99 * 2));  // the remainder, delimiters included

  EXPECT_EQ(Tokenize(std::string(300, 'y') + ";z", ";", tokens), 2);
  // A 300-character field is cut to 255.
  EXPECT_EQ(tokens[0].size(), 255u);
}

// The state carries over between calls, one character at a time; the appended CR ends the last
// name, and the name is cleared after each one is taken.
std::vector<std::string> ParseNames(const std::string& line, char quote = '"') {
  std::vector<std::string> names;
  std::string name;
  TQuotedStrState state = vsStart;
  for (char c : line + "\r") {
    if (ParseQuotedName(c, quote, name, state)) {
      names.push_back(name);
      name.clear();
    }
  }
  return names;
}

// Runs of blanks give no empty names, a lone quote gives one empty name, and the quote character
// is a parameter.
TEST(StringRoutines, ParseQuotedName) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(ParseNames("abc  def"), (Names{"abc", "def"}));
  EXPECT_EQ(ParseNames("\"a b\" c"), (Names{"a b", "c"}));
  EXPECT_EQ(ParseNames("  x"), (Names{"x"}));
  EXPECT_EQ(ParseNames("\"\"x"), (Names{"\"x"}));
  EXPECT_EQ(ParseNames("'it is' x", '\''), (Names{"it is", "x"}));
  EXPECT_EQ(ParseNames("\""), (Names{""}));
  EXPECT_EQ(ParseNames("\"open"), (Names{}));  // an open quote takes the line end in
}

// Same loop as ReadStreamLines but over a string with a 1-based position.
std::vector<std::string> ReadLines(const std::string& s, int mode) {
  std::vector<std::string> lines;
  int pos = 1;
  bool eos = false;
  while (!eos) lines.push_back(ReadLnString(s, pos, eos, mode));
  return lines;
}

TEST(StringRoutines, ReadLnStringLineEndModes) {
  using Lines = std::vector<std::string>;
  struct Case {
    std::string s;
    int mode;
    Lines want;
  } cases[] = {
      {"a\r\nb", 4, {"a", "b"}},
      {"a\r\nb", 0, {"a", "b"}},
      {"a\r\nb", 2, {"a", "", "b"}},
      {"a\nb\rc", 1, {"ab", "c"}},
      {"a\n\rb\r\nc", 3, {"a", "bc"}},
      {"a\tb", 0, {"ab"}},  // control characters never enter the line
      {"a\n", 0, {"a", ""}},
      {"", 0, {""}},
  };
  // Unlike ReadLnStream, a tab is dropped too.
  for (const auto& c : cases) EXPECT_EQ(ReadLines(c.s, c.mode), c.want) << "mode " << c.mode;

  int pos = -3;
  bool eos = false;
  // A start below 1 acts as 1, and the position ends one past the last character.
  EXPECT_EQ(ReadLnString("xy", pos, eos, 0), "xy");
  EXPECT_TRUE(eos);
  EXPECT_EQ(pos, 3);
}

TEST(StringRoutines, TextLineCoordsAndUUCoding) {
  struct Case {
    std::string text;
    int pos, line, column;
  } cases[] = {{"ab\ncd", 4, 2, 1}, {"ab\ncd", 5, 2, 2}, {"ab\ncd", 1, 1, 1}, {"ä\nx", 3, 1, 2}};
  for (const auto& c : cases) {
    int line = 0, column = 0;
    TextLineCoords(c.text, c.pos, line, column);
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(column, c.column);
  }

  EXPECT_EQ(UUEncodeStr("Cat"), "#0V%T");
  std::string binary;
  for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
  // The empty, one- and two-byte inputs leave partial groups, and the 256-byte input covers every
  // byte value.
  for (const std::string& s : {std::string(), std::string("a"), std::string("ab"), binary})
    EXPECT_EQ(UUDecodeStr(UUEncodeStr(s)), s);
}

TEST(StringRoutines, TagsInStrings) {
  static constexpr std::string_view tags[] = {"cell", "visible", "/root", "dummy"};
  std::string s = "<root id=\"x\"><cell ix=1 iy=2>multi\r\nline</CELL><visible val=1 /></root>";
  std::string attributes, contents;
  int pos = 1;
  // root is not in the list, so 3 is returned, yet its attributes and its whole contents, listed
  // tags included, are still read.
  EXPECT_EQ(ReadNextTagInString(s, pos, tags, attributes, contents), 3);  // root is unknown here
  EXPECT_EQ(attributes, "id=\"x\"");
  EXPECT_EQ(contents, "<cell ix=1 iy=2>multi\r\nline</CELL><visible val=1 />");

  // 14 is the first byte after the 13-byte root start tag; each call then advances pos past the
  // element it read.
  pos = 14;
  EXPECT_EQ(ReadNextTagInString(s, pos, tags, attributes, contents), 0);
  EXPECT_EQ(attributes, "ix=1 iy=2");
  EXPECT_EQ(contents, "multi\r\nline");
  EXPECT_EQ(ReadNextTagInString(s, pos, tags, attributes, contents), 1);
  EXPECT_EQ(attributes, "val=1");
  EXPECT_EQ(ReadNextTagInString(s, pos, tags, attributes, contents), 2);
  EXPECT_EQ(ReadNextTagInString(s, pos, tags, attributes, contents), 3);  // end of input

  int pos1 = 1, pos2 = 0;
  bool isEnd = true;
  // The tag is found without reading its contents: pos1 ends on '<' at 3 and pos2 on '>' at 12,
  // the name matches ignoring case, and isEnd is false for a start tag and true for a closing one.
  EXPECT_EQ(DetectNextTagInString("x <Cell a=1>y", pos1, pos2, tags, attributes, isEnd), 0);
  EXPECT_EQ(pos1, 3);
  EXPECT_EQ(pos2, 12);
  EXPECT_EQ(attributes, "a=1");
  EXPECT_FALSE(isEnd);
  pos1 = 1;
  EXPECT_EQ(DetectNextTagInString("</cell>", pos1, pos2, tags, attributes, isEnd), 0);
  EXPECT_TRUE(isEnd);
  pos1 = 1;
  // An unterminated tag gives the last index and zeroes both positions.
  EXPECT_EQ(DetectNextTagInString("<cell", pos1, pos2, tags, attributes, isEnd), 3);
  EXPECT_EQ(pos1, 0);
  EXPECT_EQ(pos2, 0);
}

TEST(StringRoutines, ScrambleRoundTrip) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  // Runs with whatever tables are in effect when the test starts; byte 0 stays 0 and DeScramble
  // inverts the result.
  const std::string scrambled = Scramble(all);
  EXPECT_NE(scrambled, all);
  EXPECT_EQ(scrambled[0], '\0');
  EXPECT_EQ(DeScramble(scrambled), all);

  // The seed fixes the tables, so each InitScramble call is needed before the comparison that
  // follows it.
  InitScramble(12345);
  const std::string first = Scramble(all);
  InitScramble(12345);
  EXPECT_EQ(Scramble(all), first);  // the seed fixes the tables
  EXPECT_EQ(DeScramble(first), all);
  InitScramble(54321);
  EXPECT_NE(Scramble(all), first);
}

}  // namespace
}  // namespace vrk
