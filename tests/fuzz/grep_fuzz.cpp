// The regular-expression matcher (TGrep): the first line is the expression,
// the rest the text; the first byte's low bits choose case and start.
#include "fuzz.h"

#include "base/stringl.h"
#include "platform/sysutils.h"

#include <algorithm>
#include <vector>

namespace {

// The matcher as it was before it remembered failures: the full backtracking
// search, exponential but exact. Small inputs compare the two.
struct Reference {
  // tokens holds TGrep's compiled tokens in order. s is the text, lowercased when case is ignored.
  // end is the 1-based position of the last matched character, set by Try when it succeeds.
  std::vector<vrk::TGrepToken> tokens;
  std::string s;
  int end = 0;

  // A repeater with a negative Count holds a set and one with Count 0 holds any byte; otherwise a
  // repeater repeats the literal in Data.
  bool IsSet(const vrk::TGrepToken& t) const { return t.Action == vrk::taSet || (t.Action >= vrk::taMult0 && t.Count < 0); }
  bool IsAny(const vrk::TGrepToken& t) const { return t.Action == vrk::taAnyByte || (t.Action >= vrk::taMult0 && t.Count == 0); }
  // Returns how many characters token t's item matches at 1-based position p, or 0 for no match.
  // Any-byte gives 1, and a set gives 1 when the table entry for the character is '*'. A literal
  // compares Count bytes from Data + 1: with Count 2 and "ab", s = "xab" and p = 2 gives 2.
  int Item(const vrk::TGrepToken& t, int p) const
  {
    const int len = static_cast<int>(s.size());
    if (p < 1 || p > len) return 0;
    if (IsAny(t)) return 1;  // ASCII texts only
    if (IsSet(t)) return t.Data[static_cast<unsigned char>(s[p - 1])] == '*' ? 1 : 0;
    if (t.Count <= 0 || p - 1 + t.Count > len) return 0;
    return s.compare(p - 1, t.Count, t.Data + 1, t.Count) == 0 ? t.Count : 0;
  }
  // Returns whether tokens k onward match from position p. It tries each choice in turn and goes
  // back on failure, so the time can be exponential in the number of repeaters. It records the end
  // of the first full match it reaches.
  bool Try(std::size_t k, int p)
  {
    const vrk::TGrepToken& t = tokens[k];
    const bool last = k + 1 == tokens.size();
    const int len = static_cast<int>(s.size());
    switch (t.Action) {
      case vrk::taNormal: case vrk::taAnyByte: case vrk::taSet: {
        const int length = t.Action == vrk::taNormal ? t.Count : Item(t, p);
        // A normal token with Count 0 always succeeds and consumes nothing.
        if (t.Action == vrk::taNormal ? t.Count > 0 && Item(t, p) == 0 : length == 0) return false;
        if (!last) return Try(k + 1, p + length);
        end = p + length - 1;
        return true;
      }
      case vrk::taEol:
        // End of line matches only past the text (p = len + 1) and only as the last token; for
        // example, "a$" on "ba" ends at 2.
        if (p <= len || !last) return false;
        end = len;
        return true;
      case vrk::taBol:
        if (p != 1) return false;
        if (!last) return Try(k + 1, 1);
        // A lone "^" ends its match at 1, as the check near the end of the target expects.
        end = 1;
        return true;
      case vrk::taMult0: case vrk::taMult1: {
        int q = p;
        if (t.Action == vrk::taMult1) {
          if (Item(t, p) == 0) return false;
          q += Item(t, p);
        }
        // A repeater in last position takes as many items as it can and ends after the last one.
        if (last) {
          for (int l; (l = Item(t, q)) > 0;) q += l;
          end = q - 1;
          return true;
        }
        // A repeater in any other position first tries the rest of the pattern at q, then takes
        // one more item and tries again. It fails when no further item matches.
        while (true) {
          if (Try(k + 1, q)) return true;
          const int l = Item(t, q);
          if (l == 0) return false;
          q += l;
        }
      }
      case vrk::taOpti: {
        const int l = Item(t, p);
        if (last) {
          end = p + l - 1;
          return true;
        }
        // An optional item is first skipped, and then taken.
        return Try(k + 1, p) || (l > 0 && Try(k + 1, p + l));
      }
    }
    return false;
  }
};

// Any byte of 0x80 or above excludes the input from the reference comparison, because Item counts
// any-byte as exactly one byte.
bool Ascii(std::string_view s)
{
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  if (size < 1)
    return 0;
  const std::uint8_t options = data[0];
  const std::string_view rest = vrk::fuzz::Text(data + 1, size - 1);
  const std::size_t end = rest.find('\n');
  const std::string pattern(rest.substr(0, end));
  const std::string text(end == std::string_view::npos ? std::string_view() : rest.substr(end + 1));
  vrk::TGrep grep(nullptr);
  grep.SetStopOnError(false);
  grep.SetIgnoreCase((options & 1) != 0);
  // The low bit of the option byte turns on ignoring case, and the high four bits give the start
  // position 0 to 15; for example, 0x21 ignores case and starts at 2.
  grep.SetSearchStartPos(options >> 4);
  grep.SetRegExp(pattern);
  int at = 0;
  const bool matched = grep.MatchString(text, at);
  // Leaves single repeaters and failed compilations, handled before the search.
  if (grep.ErrorCode() == 0 && grep.NumRegExpTokens() > 1 && pattern.size() <= 8 && text.size() <= 12 &&
      Ascii(text) && Ascii(pattern)) {
    // The size limits keep the exponential reference fast. Its tokens are copied from the compiled
    // matcher, so only the search is compared, not the compilation.
    Reference ref;
    for (int i = 1; i <= grep.NumRegExpTokens(); ++i)
      ref.tokens.push_back(grep.GetRegExpToken(i));
    ref.s = grep.IgnoreCase() ? vrk::LowerCase(text) : text;
    const int len = static_cast<int>(text.size());
    // Start positions below 1 count as 1. A pattern beginning with "^" is tried from that one
    // start only; any other pattern is tried up to len + 1, so an empty match at the end is found.
    // The first start that matches is the reference's answer.
    const int from = std::max(grep.SearchStartPos(), 1);
    const int to = ref.tokens[0].Action == vrk::taBol ? from : len + 1;
    int start = 0;
    for (int p = from; p <= to && start == 0; ++p)
      if (ref.Try(0, p))
        start = p;
    vrk::fuzz::Require(matched == (start != 0));
    if (matched)
      vrk::fuzz::Require(at == start && grep.MatchEnd() == ref.end);
  }
  if (matched) {
    // A lone "^" ends its match at 1, even in an empty text.
    const int length = static_cast<int>(text.size());
    vrk::fuzz::Require(at == grep.MatchStart() && at >= 1 && at <= length + 1);
    // An empty match ends one before its start: "a*" on "b" matches at 1 and ends at 0.
    vrk::fuzz::Require(grep.MatchEnd() >= at - 1 && grep.MatchEnd() <= std::max(length, 1));
  }
  return 0;
}

void VrkFuzzWriteSeeds(const std::string& dir)
{
  // The first byte of each seed is the option byte. The last seed pairs many repeaters with a long
  // text, so the size limits exclude it from the reference comparison.
  const char* const seeds[] = {"\x01" "ab*c\nxacz abbbc", "\x00" "[a-c]+x\nzzbcax", "\x00" "[^0-9]\n12a",
                               "\x21" "^a\nbab", "\x01" "ABC\nxabcx", "\x00" "a*\n", "\x00" "(ab)+c?$\nxxababc",
                               "\x00" "\\#41.\\*\nzA!*", "\x00" "a*a*a*a*a*a*a*a*a*a*a*a*b\naaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"};
  int i = 0;
  for (const char* s : seeds) {
    // The option byte may be 0: the seed's length is that of its text after it.
    const std::string seed = std::string(1, s[0]) + (s + 1);
    vrk::fuzz::WriteSeed(dir, "grep-" + std::to_string(++i), seed);
  }
}
