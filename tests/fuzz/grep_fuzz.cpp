// The regular-expression matcher (TGrep): the first line is the expression,
// the rest the text; the first byte's low bits choose case and start.
#include "fuzz.h"

#include "base/stringl.h"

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
  grep.SetSearchStartPos(options >> 4);
  grep.SetRegExp(pattern);
  int at = 0;
  if (grep.MatchString(text, at)) {
    vrk::fuzz::Require(at == grep.MatchStart() && at >= 1);
    vrk::fuzz::Require(grep.MatchEnd() >= at - 1 && grep.MatchEnd() <= static_cast<int>(text.size()));
  }
  return 0;
}

void VrkFuzzWriteSeeds(const std::string& dir)
{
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
