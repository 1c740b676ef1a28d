/*
 * Tests TGrep: how expressions compile into tokens, the error codes for malformed expressions,
 * matching with 1-based start and end positions, the search start position, ignoring case, and the
 * text PrintRegExp writes. Tokens turns the compiled token list into readable strings, so a whole
 * compilation can be compared in one expectation.
 */
#include "base/stringl.h"

#include "platform/fileutils.h"
#include "platform/textfile.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace vrk {
namespace {

// The tokens as "<kind>:<count>:<text or members>".
std::vector<std::string> Tokens(const TGrep& g)
{
  // The names are indexed by t.Action, so their order follows the token actions, from normal
  // through opti.
  static const char* const kinds[] = {"normal", "any", "eol", "bol", "set", "mult0", "mult1", "opti"};
  std::vector<std::string> out;
  for (int i = 1; i <= g.NumRegExpTokens(); ++i) {
    const TGrepToken t = g.GetRegExpToken(i);
    std::string text;
    // Sets, and multipliers with a negative Count, hold a 256-entry table in Data with "*" marking
    // member codes. Other tokens with a positive Count hold that many characters starting at
    // Data[1].
    if (t.Action == taSet || (t.Action >= taMult0 && t.Count < 0)) {
      for (int code = 0; code < 256; ++code)
        if (t.Data[code] == '*')
          text += static_cast<char>(code);
    } else if (t.Count > 0) {
      text.assign(t.Data + 1, static_cast<std::size_t>(t.Count));
    }
    out.push_back(std::string(kinds[t.Action]) + ":" + std::to_string(t.Count) + ":" + text);
  }
  return out;
}

TEST(Grep, Compilation)
{
  struct Case {
    const char* expression;
    std::vector<std::string> tokens;
  };
  // A multiplier after a literal takes only its last character, and after a UTF-8 character it
  // takes the whole character. A group without an operator merges into the literal, and "." inside
  // it is literal. A reversed range is accepted, and an unclosed "[" or "(" is not an error.
  const Case cases[] = {
      {"ab*c", {"normal:1:a", "mult0:1:b", "normal:1:c"}},
      {"b+", {"mult1:1:b"}},
      {".?x", {"opti:0:", "normal:1:x"}},
      {"[a-c]+x", {"mult1:-1:abc", "normal:1:x"}},
      {"[c-a]", {"set:0:abc"}},
      {"(ab)+", {"mult1:2:ab"}},
      {"(a.b)", {"normal:3:a.b"}},
      {"(ab)(cd)", {"normal:4:abcd"}},
      {"(ab)-", {"normal:2:ab", "normal:1:-"}},
      {"^a$", {"bol:0:", "normal:1:a", "eol:0:"}},
      {"a\\*b", {"normal:3:a*b"}},
      {"\\#41\\#2e", {"normal:1:A", "any:0:"}},  // a code gives the character as if typed
      {"\\\\#41", {"normal:4:\\#41"}},
      {"[ab", {"set:0:ab"}},
      {"(ab", {"normal:2:ab"}},
      {"x\xC3\xA4*", {"normal:1:x", "mult0:2:\xC3\xA4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    TGrep g(nullptr);
    g.SetRegExp(c.expression);
    EXPECT_EQ(g.ErrorCode(), 0);
    EXPECT_EQ(Tokens(g), c.tokens);
  }
}

TEST(Grep, NegatedSetHoldsEveryOtherCode)
{
  TGrep g(nullptr);
  g.SetRegExp("[^0-9]");
  // Every code outside 0–9 is marked "*", including 0 and 255, and members of the negated range
  // are left as " ".
  const TGrepToken t = g.GetRegExpToken(1);
  EXPECT_EQ(t.Data['5'], ' ');
  EXPECT_EQ(t.Data['a'], '*');
  EXPECT_EQ(t.Data[0], '*');
  EXPECT_EQ(t.Data[255], '*');
}

TEST(Grep, CompilationErrors)
{
  struct Case {
    const char* expression;
    int code;
  };
  // Code 4 is the empty set, as the message tested below shows. Code 3 ("a$b") is the one
  // PrintRegExp reports as a character after end of line.
  const Case cases[] = {
      {"*a", 1}, {"$", 1}, {"a^", 2}, {"(a^)", 2}, {"[a]^", 2}, {"a$b", 3}, {"[]", 4},
      {"[a^]", 5}, {"a]", 6}, {"[a]]", 6}, {"[-a]", 7}, {"[a]-", 7}, {"[^-a]", 7},
      {"a)", 8}, {"^*", 9}, {"a**", 9}, {"()*", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    TGrep g(nullptr);
    g.SetStopOnError(false);
    g.SetRegExp(c.expression);
    EXPECT_EQ(g.ErrorCode(), c.code);
    int pos = 0;
    EXPECT_FALSE(g.MatchString("a$b*[]", pos));  // a failed expression matches nothing
  }
}

// With StopOnError left at its default, SetRegExp throws but still keeps the expression text.
TEST(Grep, SetRegExpRaisesWithStopOnError)
{
  TGrep g(nullptr);
  g.SetName("Finder");
  try {
    g.SetRegExp("[]");
    FAIL() << "no exception";
  } catch (const EVRKStringlError& e) {
    EXPECT_EQ(e.Message(), "Component \"Finder\": error in regular expression - empty set");
  }
  EXPECT_EQ(g.RegExp(), "[]");
  // CompileRegExp returns the code without raising, and SetIgnoreCase recompiles the stored
  // expression without raising either.
  EXPECT_EQ(g.CompileRegExp("a)"), 8);  // no exception
  g.SetIgnoreCase(true);                 // compiles "[]" again without raising
  EXPECT_EQ(g.ErrorCode(), 4);
}

TEST(Grep, TooManyTokensIsAnError)
{
  TGrep g(nullptr);
  g.SetStopOnError(false);
  std::string x;
  for (int i = 0; i < TGrep::kMaxTokens; ++i)
    x += ".";
  g.SetRegExp(x);
  EXPECT_EQ(g.ErrorCode(), 0);
  g.SetRegExp(x + ".");
  EXPECT_EQ(g.ErrorCode(), 10);
  // A group is one token, so 256 characters inside parentheses are too many for it.
  g.SetRegExp("(" + std::string(256, 'g') + ")");
  EXPECT_EQ(g.ErrorCode(), 10);
  // Matching then starts at 2, after the leading "x" in the subject.
  g.SetRegExp(std::string(300, 'l'));  // a long literal runs on in a second token
  EXPECT_EQ(g.ErrorCode(), 0);
  int pos = 0;
  EXPECT_TRUE(g.MatchString("x" + std::string(300, 'l'), pos));
  EXPECT_EQ(pos, 2);
}

TEST(Grep, Matching)
{
  struct Case {
    const char* expression;
    const char* subject;
    bool matches;
    int start, end;
  };
  // start and end are 1-based and inclusive. An empty match has end one less than start, as "^$"
  // on "" gives 1,0. A repeater followed by another token stops at its first chance, so "a.*z"
  // ends at the first "z" (4), while a trailing repeater takes all it can.
  const Case cases[] = {
      {"ab*c", "xacz", true, 2, 3},
      {"ab*c", "abbbc", true, 1, 5},
      {"ab*", "a", true, 1, 1},
      {"ab*", "abbbx", true, 1, 4},
      {"ab+", "xab abbb", true, 2, 3},
      {"ab+", "a", false, 0, 0},
      {"[a-c]+x", "zzbcax", true, 3, 6},
      {"[^0-9]", "12a", true, 3, 3},
      {"a.c", "xabcx", true, 2, 4},
      {"a.c", "ac", false, 0, 0},
      {"a.*z", "aXYz-z", true, 1, 4},
      {"a.*", "abc", true, 1, 3},
      {"colou?r", "my color", true, 4, 8},
      {"colou?r", "my colour", true, 4, 9},
      {"(ab)+c", "xababc", true, 2, 6},
      {"(a.b)", "axb a.b", true, 5, 7},
      {"^ab", "abab", true, 1, 2},
      {"^b", "ab", false, 0, 0},
      {"b$", "abb", true, 3, 3},
      {"b$", "ba", false, 0, 0},
      {"^$", "", true, 1, 0},
      {"x?$", "ab", true, 3, 2},
      {"a*", "", true, 1, 0},
      {"a*", "xyz", true, 1, 0},
      {".*", "xyz", true, 1, 3},
      {"\xC3\xA4+", "x\xC3\xA4\xC3\xA4y", true, 2, 5},
      {"x.y", "x\xC3\xA4y", true, 1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.expression) + " in " + c.subject);
    TGrep g(nullptr);
    g.SetRegExp(c.expression);
    int pos = -1;
    ASSERT_EQ(g.MatchString(c.subject, pos), c.matches);
    if (!c.matches)
      continue;
    EXPECT_EQ(pos, c.start);
    EXPECT_EQ(g.MatchStart(), c.start);
    EXPECT_EQ(g.MatchEnd(), c.end);
  }
}

TEST(Grep, RepeatersThatCannotMatchFailInPolynomialTime)
{
  // Twelve "a*" before a "b" against forty "a"s once tried every way of
  // sharing the "a"s among the repeaters (more than 30 s); each token is now
  // tried once per position. The results are those of the full search.
  struct Case {
    std::string expression;
    std::string subject;
    bool matches;
    int start, end;
  };
  std::string twelve;
  for (int i = 0; i < 12; ++i)
    twelve += "a*";
  const std::string many(40, 'a');
  // In "x" + 40 "a" + "yab", x is at 1, the a's are at 2–41 and y is at 42, so only the final "ab"
  // at 43–44 can precede a "b".
  const Case cases[] = {
      {twelve + "b", many, false, 0, 0},
      {twelve + "b", many + "b", true, 1, 41},
      {twelve + "b", "x" + many + "yab", true, 43, 44},
      {"a+a+a+a+a+a+a+a+a+a+c", many, false, 0, 0},
      {"a?a?a?a?a?a?a?a?a?a?aaaaaaaaaa", std::string(10, 'a'), true, 1, 10},
      {".*.*.*.*.*.*.*.*.*.*x", std::string(200, 'y'), false, 0, 0},
      {".*.*.*.*.*.*.*.*.*.*x", std::string(200, 'y') + "x", true, 1, 201},
      {"(ab)*(ab)*(ab)*(ab)*c", "abababababababababababababababab", false, 0, 0},
      {"[ab]*a*b*[ab]*c", "abababababababababababababababababababab", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    TGrep g(nullptr);
    g.SetRegExp(c.expression);
    int pos = -1;
    ASSERT_EQ(g.MatchString(c.subject, pos), c.matches);
    if (!c.matches)
      continue;
    EXPECT_EQ(pos, c.start);
    EXPECT_EQ(g.MatchEnd(), c.end);
  }
  // The same matcher again, with the start past the end of the text.
  TGrep g(nullptr);
  // A "^" anchored expression with a start past the end must fail without searching.
  g.SetRegExp("^" + twelve + "b");
  g.SetSearchStartPos(1000);
  int pos = -1;
  EXPECT_FALSE(g.MatchString(many, pos));
}

TEST(Grep, SearchStartPositionAndCase)
{
  TGrep g(nullptr);
  int pos = 0;
  g.SetRegExp("ABC");
  EXPECT_FALSE(g.MatchString("xabcx", pos));
  g.SetIgnoreCase(true);
  EXPECT_TRUE(g.MatchString("xabcx", pos));
  EXPECT_EQ(pos, 2);
  EXPECT_TRUE(g.MatchString("xAbCx", pos));
  // The code escape is treated as the typed character, so ignoring case applies to it as well.
  g.SetRegExp("\\#41");  // "A" by its code
  EXPECT_TRUE(g.MatchString("xa", pos));
  EXPECT_EQ(pos, 2);

  g.SetIgnoreCase(false);
  g.SetRegExp("ab");
  // Starting at 2 skips the first "ab", so the match is found at 3; starting at 4 leaves too
  // little text.
  g.SetSearchStartPos(2);
  EXPECT_TRUE(g.MatchString("abab", pos));
  EXPECT_EQ(pos, 3);
  g.SetSearchStartPos(4);
  EXPECT_FALSE(g.MatchString("abab", pos));

  // "^" matches only at position 1, so a later start position can never satisfy it.
  g.SetRegExp("^a");
  g.SetSearchStartPos(2);
  EXPECT_FALSE(g.MatchString("aaa", pos));

  // An empty-capable match still starts no earlier than the start position, and a start beyond the
  // text ("xyaa" has 4 characters) fails.
  g.SetRegExp("a*");
  g.SetSearchStartPos(3);
  EXPECT_TRUE(g.MatchString("xyaa", pos));
  EXPECT_EQ(pos, 3);  // not before the start of the search
  EXPECT_EQ(g.MatchEnd(), 4);
  g.SetSearchStartPos(5);
  EXPECT_FALSE(g.MatchString("xyaa", pos));
  EXPECT_TRUE(g.MatchString("", pos));
}

// With no expression there are no tokens, token 1 reads back with Count 0, and a failed match
// leaves pos unchanged.
TEST(Grep, EmptyExpressionMatchesNothing)
{
  TGrep g(nullptr);
  EXPECT_EQ(g.NumRegExpTokens(), 0);
  EXPECT_EQ(g.GetRegExpToken(1).Count, 0);
  int pos = 7;
  EXPECT_FALSE(g.MatchString("abc", pos));
  EXPECT_EQ(pos, 7);
}

TEST(Grep, PrintRegExp)
{
  TGrep g(nullptr);
  // Each token prints as its action name right-aligned to nine characters; multipliers also show
  // whether they repeat a string, a set or any character. The final line is "no errors" or the
  // error text.
  g.SetRegExp("^a.[xy]b*[0-2]+.?c$");
  // The process id makes the file name unique per process.
  const std::string file = std::string(testing::TempDir()) + "grep" + std::to_string(::getpid());
  g.PrintRegExp(file);
  TextFile f(file);
  f.Reset();
  std::vector<std::string> lines;
  while (!f.Eof())
    lines.push_back(f.ReadLn());
  f.Close();
  DeleteFile(file);
  const std::vector<std::string> expected = {
      "    taBol: ",          " taNormal: a",         "taAnyByte: ",        "    taSet: xy",
      "  taMult0: (string) b", "  taMult1: (set) 012", "   taOpti: (anychar) ", " taNormal: c",
      "    taEol: ",          "no errors"};
  EXPECT_EQ(lines, expected);

  g.SetStopOnError(false);
  // With StopOnError off, the failed expression still prints, and its error text is the last line.
  g.SetRegExp("a$b");
  g.PrintRegExp(file);
  f.Reset();
  std::string lastLine;
  while (!f.Eof())
    lastLine = f.ReadLn();
  f.Close();
  DeleteFile(file);
  EXPECT_EQ(lastLine, "no character allowed after end of line");
}

}  // namespace
}  // namespace vrk
