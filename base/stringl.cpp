/*
 * String helpers for formatting numbers and times, 1-based searching, trimming and padding, case
 * conversion, splitting into words, fields and tokens, UU coding, XML tag reading, byte
 * scrambling, and a small regular-expression matcher. Text is treated as UTF-8: CharLength and
 * DecodeChar split it into characters, a stray byte counting as a character of its own, and the
 * case maps keep every character's byte length, so lowered copies can be searched in place of the
 * original. The XML readers in detail take their bytes from a TNextByte callback, so any byte
 * source can drive them; ReadNextTagInString feeds them from a string. TGrep compiles its
 * expression into tokens through GrepCompiler whenever the expression or ignoreCase changes, and
 * MatchString then tries each start with a backtracking search that remembers failed token
 * positions in failed_.
 */
#include "base/stringl.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "platform/sysutils.h"

namespace vrk {

namespace {

// ---- UTF-8 and the fixed case tables ------------------------------------------------------

bool IsContinuationByte(unsigned char b) { return (b & 0xC0) == 0x80; }

// Length of the character starting at s[i]; a stray or truncated byte counts
// as a character of its own so that nothing is lost.
std::size_t CharLength(std::string_view s, std::size_t i) {
  // The lead byte gives the length: below 0x80 one byte, 110xxxxx two, 1110xxxx three, 11110xxx
  // four; a continuation byte or 0xF8..0xFF counts as one. For "é" stored as C3 A9, C3 & E0 equals
  // C0, so the length is 2.
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
  // A sequence cut off by the end of s, or one whose following bytes are not all continuation
  // bytes, is reported as a single byte, which DecodeChar then turns into -1.
  if (i + n > s.size()) return 1;
  for (std::size_t k = 1; k < n; ++k)
    if (!IsContinuationByte(static_cast<unsigned char>(s[i + k]))) return 1;
  return n;
}

// Code point of the character at s[i] (of CharLength bytes); -1 for a stray byte.
long DecodeChar(std::string_view s, std::size_t i, std::size_t n) {
  const auto b = static_cast<unsigned char>(s[i]);
  // With n == 1 only an ASCII byte is a character; a lone byte of 0x80 or more is stray and yields
  // -1, which callers check before mapping.
  if (n == 1) return b < 0x80 ? b : -1;
  // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07 for
  // four. C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
  long cp = b & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return cp;
}

// Writes cp as one to four UTF-8 bytes; the caller must pass a non-negative code point, so
// MapChars copies stray bytes instead of calling it. 0xE9 becomes C3 A9.
void AppendCodePoint(std::string& out, long cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Visits each character as (code point or -1, its bytes).
template <typename F>
void ForEachChar(std::string_view s, F f) {
  // Steps by CharLength, so every byte of s lands in exactly one visited piece and stray bytes
  // arrive with code -1.
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = CharLength(s, i);
    f(DecodeChar(s, i, n), s.substr(i, n));
    i += n;
  }
}

// Counts the bytes that are not continuation bytes, that is the lead bytes: "aé" has three bytes
// and two characters. The padding and abbreviation routines measure widths with it.
int CharCount(std::string_view s) {
  int n = 0;
  for (char c : s)
    if (!IsContinuationByte(static_cast<unsigned char>(c))) ++n;
  return n;
}

// The first `count` characters of s.
std::string_view FirstChars(std::string_view s, int count) {
  // Returns the whole of s when it has fewer than count characters, and an empty view when count
  // is 0 or negative. The view points into s, so it lives only as long as s does.
  std::size_t i = 0;
  for (int k = 0; k < count && i < s.size(); ++k) i += CharLength(s, i);
  return s.substr(0, i);
}

// Case of the Windows Latin-1 letters. Every pair is two bytes long in
// UTF-8 on both sides, so case changes keep byte positions.
long UpperOf(long cp) {
  // Moves ASCII a-z and the Latin-1 small letters 0xE0..0xFE, skipping 0xF7, which has no case
  // partner, down by 0x20; the switch covers the four small letters whose capital lies outside
  // Latin-1. Any other code point comes back unchanged.
  if (cp >= 'a' && cp <= 'z') return cp - 32;
  if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) return cp - 0x20;
  switch (cp) {
    case 0xFF: return 0x178;
    case 0x153: return 0x152;
    case 0x161: return 0x160;
    case 0x17E: return 0x17D;
    default: return cp;
  }
}

// The inverse of UpperOf: A-Z and 0xC0..0xDE except 0xD7 move up by 0x20, and the four capitals
// from the switch return to their small forms, so LowerOf(UpperOf(c)) == c for every letter
// UpperOf changes.
long LowerOf(long cp) {
  if (cp >= 'A' && cp <= 'Z') return cp + 32;
  if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 0x20;
  switch (cp) {
    case 0x178: return 0xFF;
    case 0x152: return 0x153;
    case 0x160: return 0x161;
    case 0x17D: return 0x17E;
    default: return cp;
  }
}

// Applies map to each decoded character and re-encodes it; stray bytes (code -1) are copied
// untouched. The reserve is exact for the case maps because they keep byte lengths.
template <typename Map>
std::string MapChars(std::string_view s, Map map) {
  std::string out;
  out.reserve(s.size());
  ForEachChar(s, [&](long cp, std::string_view bytes) {
    if (cp < 0) out += bytes;
    else AppendCodePoint(out, map(cp));
  });
  return out;
}

// Used wherever text is compared or searched ignoring case; because lowering keeps byte lengths,
// offsets found in the copy are valid in the original.
std::string LowerCopy(std::string_view s) { return MapChars(s, LowerOf); }

// Only a-z change; bytes of UTF-8 sequences pass through, so case-blind byte counting folds ASCII
// letters only.
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Value 0..15 of a hex digit in either case, -1 for anything else; ScanHex stops at the first -1
// and IsHexChar tests for it.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A negative n gives an empty string instead of a huge length.
std::string Blanks(int n) { return std::string(static_cast<std::size_t>(std::max(n, 0)), ' '); }

// Pads values below 10 with a zero: 7 gives "07", 123 stays "123".
std::string TwoDigits(std::int64_t v) { return (v < 10 ? "0" : "") + IntToStr(v); }

// Like TwoDigits but pads with a blank: 7 gives " 7".
std::string RightInTwo(std::int64_t v) { return (v < 10 ? " " : "") + IntToStr(v); }

// Leading blanks become zeros and a minus sign moves to the front.
void ZeroPad(std::string& t) {
  // Keeps the field's width: "   -3.5" becomes "000-3.5" in the loop, then the minus turns into a
  // zero and the first character into the minus, giving "-0003.5".
  std::size_t i = 0;
  for (; i < t.size() && t[i] == ' '; ++i) t[i] = '0';
  if (i < t.size() && t[i] == '-') {
    t[i] = '0';
    t[0] = '-';
  }
}

// Exponent form with width + 2 and its four-digit exponent cut to two; a
// longer exponent turns the whole field into stars.
std::string TwoDigitExponentForm(long double x, int width) {
  // After the two leading exponent digits are erased below, the field is back to width characters,
  // e.g. a field ending in "E+0003" ends in "E+03".
  std::string t = StrReal(x, width + 2, -1);
  const std::size_t n = t.size();
  const bool hasExponent = n >= 6 && t[n - 6] == 'E' && (t[n - 5] == '+' || t[n - 5] == '-') &&
                           std::all_of(t.end() - 4, t.end(), [](char c) { return IsDigit(c); });
  if (!hasExponent) return StrReal(x, width, -1);  // "Nan", "+Inf", "-Inf" keep the field's width
  const bool fits = t[n - 4] == '0' && t[n - 3] == '0';
  t.erase(n - 4, 2);
  // An exponent of 100 or more cannot be shown in two digits; the field keeps its length but every
  // character becomes '*'.
  if (!fits) t.assign(t.size(), '*');
  return t;
}

// Far wider fields or more decimals than any display holds would only
// exhaust memory or the conversion's buffer.
constexpr int kMaxWidth = 1024;
constexpr int kMaxDecimals = 60;

// forward maps each byte to its scrambled byte and inverse undoes it; entry 0 stays 0 in both, so
// zero bytes pass through Scramble and DeScramble unchanged.
struct ScrambleTables {
  std::array<std::uint8_t, 256> forward{};
  std::array<std::uint8_t, 256> inverse{};
};

void BuildScrambleTables(ScrambleTables& t, int seed) {
  SetRandSeed(static_cast<std::uint32_t>(seed));
  t.forward.fill(0);
  t.inverse.fill(0);
  // Gives each code 1..255 a distinct value drawn as 1 + Random(255), redrawing while the value is
  // already taken; inverse[v] == 0 can mean unused because every code assigned is at least 1.
  for (int code = 1; code < 256; ++code) {
    int v;
    do v = 1 + Random(255);
    while (t.inverse[v] != 0);
    t.forward[code] = static_cast<std::uint8_t>(v);
    t.inverse[v] = static_cast<std::uint8_t>(code);
  }
}

// Built with a fixed seed on first use, whatever the order in which units
// start; building them must not disturb the process-wide generator that the
// application may already have seeded.
ScrambleTables& Scrambler() {
  // The lambda runs once, on the first call, under the language's rule for function-local statics;
  // it saves the generator's seed and restores it after the build. InitScramble rebuilds the same
  // tables in place with its own seed and does not restore the seed.
  static ScrambleTables tables = [] {
    ScrambleTables t;
    const std::uint32_t saved = RandSeed();
    BuildScrambleTables(t, 0x5CA3B1E);
    SetRandSeed(saved);
    return t;
  }();
  return tables;
}

}  // namespace

// ---- Number formatting ---------------------------------------------------------------------

std::string strff(long double x, int width, int decimals) {
  // -0.0 compares equal to 0, so this assignment replaces a negative zero by a positive one before
  // formatting.
  if (x == 0) x = 0;  // no "-0"
  // A negative width asks for zero padding; its magnitude is the field width, limited to
  // kMaxWidth.
  width = std::clamp(width, -kMaxWidth, kMaxWidth);
  const int w = std::abs(width);
  // decimals == -2 selects the exponent form with a two-digit exponent; any other value goes to
  // StrReal, capped at kMaxDecimals.
  std::string t = decimals == -2 ? TwoDigitExponentForm(x, w)
                                 : StrReal(x, w, std::min(decimals, kMaxDecimals));
  if (width < 0 && std::isfinite(x)) ZeroPad(t);  // no "-0000Inf"
  return t;
}

// Puts the '+' into the last leading blank so the width stays: " 3.50" becomes "+3.50". A
// zero-padded field loses its first zero ("003.5" to "+03.5"); otherwise the sign is inserted and
// the text grows by one, as "3.5" to "+3.5".
std::string strffForcePlus(long double x, int width, int decimals) {
  std::string t = strff(x, width, decimals);
  if (!(x >= 0) || std::isinf(x)) return t;  // NaN, negatives, and "+Inf" which has its sign
  // blanks holds the index of the first non-blank, which equals the number of leading blanks.
  const std::size_t blanks = t.find_first_not_of(' ');
  if (blanks != std::string::npos && blanks > 0) {
    t[blanks - 1] = '+';
  } else if (t.size() > 1 && t[0] == '0' && t[1] != '.') {
    t[0] = '+';
  } else {
    t.insert(0, 1, '+');
  }
  return t;
}

// Uses fixed notation only when the value fits eight significant digits at the requested decimals
// (nine with none) and is not smaller than one unit of the last decimal, zero excepted. With 3
// decimals 12345.678 stays fixed, while 0.0004 at 2 decimals falls below 0.01 and goes to the
// exponent form, six characters wider.
std::string FormatData(double x, int width, int decimals) {
  // Largest magnitudes shown with d decimals: eight significant digits, nine without decimals.
  static constexpr double kLargest[9] = {999999999.0, 9999999.9,  999999.99, 99999.999, 9999.9999,
                                         999.99999,   99.999999, 9.9999999, 0.99999999};
  static constexpr double kSmallest[9] = {1, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8};
  // Decimals outside 0..8 skip the fixed form altogether.
  if (decimals >= 0 && decimals <= 8) {
    const double a = std::fabs(x);
    if (a <= kLargest[decimals] && (a >= kSmallest[decimals] || x == 0))
      return strff(x, width, decimals);
  }
  return strff(x, width + 6, -2);
}

// Zero shows sigDigits - 1 decimals, and infinities or NaN show no decimals, since the logarithm
// below is undefined for them.
std::string SigDigStr(double x, int width, int sigDigits) {
  if (x == 0) return strff(x, width, std::max(sigDigits - 1, 0));
  if (!std::isfinite(x)) return strff(x, width, 0);
  // k is the number of digits before the point: 123.4 gives floor(2.09 + 1) = 3, and 0.05 gives
  // floor(-1.30 + 1) = -1. The decimals shown are sigDigits - k, so with 4 significant digits
  // 123.4 gets 1 decimal and 0.05 gets 5.
  const int k = static_cast<int>(std::floor(std::log10(std::fabs(x)) + 1));
  const int w = std::max(width, sigDigits + 6);
  // More integer digits than significant ones: the number is shown without decimals if its k
  // digits plus a sign fit the width, else in exponent form at least sigDigits + 6 wide. With
  // sigDigits 3, 12345 stays fixed at width 8 but goes to exponent form at width 5.
  if (k > sigDigits) return k > width - 1 ? strff(x, w, -2) : strff(x, width, 0);
  // Too small to show sigDigits digits in the width: with width 8 and 4 digits any k below -1,
  // such as 0.005 (k = -2), takes the exponent form.
  if (k < sigDigits - width + 3) return strff(x, w, -2);
  return strff(x, width, sigDigits - k);
}

// digits is limited to 1..8 and the value read as unsigned 32 bits, so Hex(-1, 4) gives "FFFF";
// digits above the requested count are dropped, so Hex(0x12345, 4) gives "2345".
std::string Hex(int value, int digits) {
  digits = std::clamp(digits, 1, 8);
  const auto v = static_cast<std::uint32_t>(value);
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string t(static_cast<std::size_t>(digits), '0');
  for (int i = 0; i < digits; ++i) t[static_cast<std::size_t>(digits - 1 - i)] = kDigits[(v >> (4 * i)) & 0xF];
  return t;
}

// pos is 1-based; below 1 it starts at 1, and on return it points at the first character that is
// not a hex digit. "  1F" from 1 skips the blanks and returns 31 with pos 5; a '$' is accepted
// only as the very first character.
int ScanHex(std::string_view s, int& pos) {
  const int len = static_cast<int>(s.size());
  if (pos < 1) pos = 1;
  if (pos > len) return 0;
  while (pos < len && s[pos - 1] == ' ') ++pos;
  if (pos == 1 && s[0] == '$') ++pos;
  std::uint32_t value = 0;  // wraps like the 32-bit register it stands for
  for (int d; pos <= len && (d = HexDigit(s[pos - 1])) >= 0; ++pos) value = value * 16 + static_cast<std::uint32_t>(d);
  // Without any digit the result is 0 and pos stays on the character that stopped the scan.
  return static_cast<int>(value);
}

// Modes 1..5 pick the short, dotted, 1/0, -1/0 and FF/00 spellings; any other mode gives TRUE or
// FALSE.
std::string BoolToStr(bool b, int mode) {
  switch (mode) {
    case 1: return b ? "T" : "F";
    case 2: return b ? ".T." : ".F.";
    case 3: return b ? "1" : "0";
    case 4: return b ? "-1" : "0";
    case 5: return b ? "FF" : "00";
    default: return b ? "TRUE" : "FALSE";
  }
}

std::string TimeString(double secs, std::uint8_t mode) {
  // Negative values and NaN, for which secs > 0 is false, count as zero.
  if (!(secs > 0)) secs = 0;
  // Rounded once to hundredths and then split, so 0.29 s shows ".29" and
  // 59.999 s carries into the minute.
  const std::int64_t total = Round(secs * 100);
  // Hours are not wrapped at 24: 3725.5 s gives total 372550, hence h 1, m 2, s 5, c 50 and
  // "01:02:05.50" in mode 0; 100 hours show as "100".
  const std::int64_t h = total / 360000;
  const std::int64_t m = total / 6000 % 60;
  const std::int64_t s = total / 100 % 60;
  const std::int64_t c = total % 100;
  switch (mode) {
    case 0: return TwoDigits(h) + ":" + TwoDigits(m) + ":" + TwoDigits(s) + "." + TwoDigits(c);
    case 1: return TwoDigits(h) + ":" + TwoDigits(m) + ":" + TwoDigits(s);
    case 2: return RightInTwo(h) + "h" + TwoDigits(m);
    case 3: return RightInTwo(h) + "h" + TwoDigits(m) + "'" + TwoDigits(s) + "\"";
    case 4: return TwoDigits(h) + ":" + TwoDigits(m);
    // A 12-hour clock: hour 0 shows as 12 with "a", 12 as 12 with "p", and 13 as " 1" with "p".
    // Unknown modes give an empty string.
    case 5: {
      const std::int64_t shown = h == 0 ? 12 : h > 12 ? h - 12 : h;
      return RightInTwo(shown) + ":" + TwoDigits(m) + (h < 12 ? "a" : "p");
    }
    default: return {};
  }
}

// ---- Lookups and positions --------------------------------------------------------------------

int StringIx(std::string_view s, TStringViewList values) {
  for (std::size_t i = 0; i < values.size(); ++i)
    if (values[i] == s) return static_cast<int>(i) + 1;
  return 0;
}

// The view spans the initializer list's array, which lives until this call returns.
int StringIx(std::string_view s, std::initializer_list<std::string_view> values) {
  return StringIx(s, TStringViewList(values.begin(), values.size()));
}

int StringIx(std::string_view s, const std::vector<std::string>& values) {
  for (std::size_t i = 0; i < values.size(); ++i)
    if (values[i] == s) return static_cast<int>(i) + 1;
  return 0;
}

// 1-based position of the num-th occurrence of sub at or after startAt (values below 1 mean 1); 0
// when there are fewer or sub is empty. Matches do not overlap: "aa" in "aaaa" with num 2 is found
// at 3.
int NumberedPos(std::string_view sub, std::string_view s, int startAt, int num, bool ignoreCase) {
  if (sub.empty() || num < 1) return 0;
  std::string lowSub, lowS;
  // Lowered copies keep byte positions, so a position found in them holds for the original s.
  if (ignoreCase) {
    lowSub = LowerCopy(sub);
    lowS = LowerCopy(s);
    sub = lowSub;
    s = lowS;
  }
  std::size_t from = static_cast<std::size_t>(std::max(startAt, 1) - 1);
  for (int i = 1;; ++i) {
    const std::size_t at = s.find(sub, from);
    if (at == std::string_view::npos) return 0;
    if (i == num) return static_cast<int>(at) + 1;
    from = at + sub.size();
  }
}

// 1-based start of the last occurrence of sub, 0 when it is absent or empty.
int PosLast(std::string_view sub, std::string_view s) {
  if (sub.empty()) return 0;
  const std::size_t at = s.rfind(sub);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

// 1-based position of the first character other than ' '; 0 for an empty or all-blank string. Tabs
// count as non-blank.
int FindFirstNonBlank(std::string_view s) {
  const std::size_t at = s.find_first_not_of(' ');
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

// Case folding here covers ASCII letters only; other bytes must match exactly.
int CountCharInString(char c, std::string_view s, bool caseSensitive) {
  if (!caseSensitive) c = AsciiUpper(c);
  return static_cast<int>(std::count_if(s.begin(), s.end(), [&](char x) {
    return (caseSensitive ? x : AsciiUpper(x)) == c;
  }));
}

// An empty string is never all c.
bool TestAllChar(std::string_view s, char c) {
  return !s.empty() && s.find_first_not_of(c) == std::string_view::npos;
}

// Equal when both lowered copies match; only ASCII letters and the Latin-1 letters of LowerOf are
// folded.
bool EqualAnsiStrings(std::string_view a, std::string_view b) { return LowerCopy(a) == LowerCopy(b); }

// ---- Trimming, padding and cutting --------------------------------------------------------------

std::string StripLTBlanks(std::string_view s) {
  // Only ' ' is stripped; tabs and other whitespace stay. An all-blank string gives an empty
  // result.
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(s.substr(first, s.find_last_not_of(' ') - first + 1));
}

std::string StripLeadingBlanks(std::string_view s) {
  if (s.empty()) return {};
  // When s is all blanks, find_first_not_of gives npos and the min keeps the last blank: "   "
  // becomes " ".
  const std::size_t first = std::min(s.find_first_not_of(' '), s.size() - 1);
  return std::string(s.substr(first));
}

std::string StripTrailingBlanks(std::string_view s) { return StripTrailingChars(' ', s); }

// A string made only of c becomes empty here, unlike in StripTrailingChars.
std::string StripLeadingChars(char c, std::string_view s) {
  const std::size_t first = s.find_first_not_of(c);
  return first == std::string_view::npos ? std::string() : std::string(s.substr(first));
}

std::string StripTrailingChars(char c, std::string_view s) {
  if (s.empty()) return {};
  const std::size_t last = s.find_last_not_of(c);
  // When every character is c the first one is kept: "xxx" with 'x' becomes "x", and "   " with '
  // ' becomes " ".
  return std::string(s.substr(0, last == std::string_view::npos ? 1 : last + 1));
}

// Width counts characters, not bytes, and is at most 255 by its type; longer text is cut to width
// characters, shorter text gets blanks after it.
std::string LeftString(std::string_view s, std::uint8_t width) {
  const int n = CharCount(s);
  if (n >= width) return std::string(FirstChars(s, width));
  return std::string(s) + Blanks(width - n);
}

// As LeftString, but the blanks go before the text.
std::string RightString(std::string_view s, std::uint8_t width) {
  const int n = CharCount(s);
  if (n >= width) return std::string(FirstChars(s, width));
  return Blanks(width - n) + std::string(s);
}

// An odd number of spare columns puts the extra blank on the right: "ab" in 5 columns is " ab  ".
std::string CenterString(std::string_view s, std::uint8_t width) {
  const int n = CharCount(s);
  if (n >= width) return std::string(FirstChars(s, width));
  const int before = (width - n) / 2;
  return Blanks(before) + std::string(s) + Blanks(width - n - before);
}

// n is limited to 1..255, so 0 or a negative count still gives one character.
std::string MultiChar(char c, int n) { return std::string(static_cast<std::size_t>(std::clamp(n, 1, 255)), c); }

// The result holds maxLen characters including the two dots: "abcdefg" with 5 gives "abc..". With
// maxLen below 2 any text that is too long becomes just "..".
std::string AbbrevString(std::string_view s, int maxLen) {
  if (CharCount(s) <= maxLen) return std::string(s);
  return std::string(FirstChars(s, std::max(maxLen - 2, 0))) + "..";
}

std::string EnsureTrailingBkSlash(std::string_view s) { return EnsureTrailingChar('\\', s); }

// An empty string stays empty; otherwise c is appended only when it is not already last.
std::string EnsureTrailingChar(char c, std::string_view s) {
  std::string t(s);
  if (!t.empty() && t.back() != c) t += c;
  return t;
}

// ---- Replacing and filtering ----------------------------------------------------------------------

std::string ReplaceCharInString(std::string_view s, char oldChar, char newChar) {
  std::string t(s);
  std::replace(t.begin(), t.end(), oldChar, newChar);
  return t;
}

std::string ReplaceStringInString(std::string_view s, std::string_view oldText,
                                  std::string_view newText, bool ignoreCase) {
  // An empty oldText would match everywhere, so s is returned unchanged.
  if (oldText.empty()) return std::string(s);
  // Lower-casing keeps byte positions, so matches in the copy are matches in s.
  const std::string lowS = ignoreCase ? LowerCopy(s) : std::string();
  const std::string lowOld = ignoreCase ? LowerCopy(oldText) : std::string();
  const std::string_view hay = ignoreCase ? std::string_view(lowS) : s;
  const std::string_view needle = ignoreCase ? std::string_view(lowOld) : oldText;
  std::string out;
  std::size_t from = 0;
  // Scans left to right with non-overlapping matches and never rescans inserted text: "aaa" with
  // "aa" replaced by "b" gives "ba".
  for (std::size_t at; (at = hay.find(needle, from)) != std::string_view::npos; from = at + needle.size()) {
    out += s.substr(from, at - from);
    out += newText;
  }
  out += s.substr(from);
  return out;
}

std::string RemoveCharInString(std::string_view s, char c) {
  std::string t(s);
  t.erase(std::remove(t.begin(), t.end(), c), t.end());
  return t;
}

std::string RemoveControlChars(std::string_view s) {
  std::string t(s);
  // Bytes below 32, tab and line ends included, are removed; the cast keeps bytes of 128 and
  // above, such as UTF-8 sequences, which a signed char would see as negative.
  t.erase(std::remove_if(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) < 32; }), t.end());
  return t;
}

// Works per character: an ASCII letter or digit is kept and anything else, a multi-byte character
// included, becomes one '_', so "é1" gives "_1".
std::string ReduceStringToAZ09(std::string_view s) {
  std::string out;
  ForEachChar(s, [&](long cp, std::string_view) {
    out += cp >= 0 && cp < 128 && IsDigitLetter(static_cast<char>(cp)) ? static_cast<char>(cp) : '_';
  });
  return out;
}

// As ReduceStringToAZ09, with the punctuation of kAllowed also kept.
std::string ReduceStringToFN83CompliantChars(std::string_view s) {
  static constexpr std::string_view kAllowed = "'@`!#$%&()-.^_{}~";
  std::string out;
  ForEachChar(s, [&](long cp, std::string_view) {
    const bool ok = cp >= 0 && cp < 128 &&
                    (IsDigitLetter(static_cast<char>(cp)) || kAllowed.find(static_cast<char>(cp)) != std::string_view::npos);
    out += ok ? static_cast<char>(cp) : '_';
  });
  return out;
}

// Reverses characters rather than bytes, keeping the bytes of each UTF-8 sequence in order: 61 C3
// A9 ("aé") becomes C3 A9 61.
std::string ReverseString(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t end = s.size(); end > 0;) {
    // start walks back over at most three continuation bytes to the lead byte of the character
    // that ends at end.
    std::size_t start = end - 1;
    while (start > 0 && IsContinuationByte(static_cast<unsigned char>(s[start])) && end - start < 4) --start;
    if (CharLength(s, start) != end - start) start = end - 1;  // a stray byte stands alone
    out += s.substr(start, end - start);
    end = start;
  }
  return out;
}

// Replaces German umlauts and sharp s by two ASCII letters and the micro sign by 'u'. A capital
// umlaut gets a lower-case 'e' only when a lower-case ASCII letter follows: "Ärger" gives "Aerger"
// but "ÄRA" gives "AERA".
std::string ExpandDiphthongs(std::string_view s) {
  std::string out;
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t n = CharLength(s, i);
    const long cp = DecodeChar(s, i, n);
    i += n;
    const bool nextIsLower = i < s.size() && s[i] >= 'a' && s[i] <= 'z';
    const char e = nextIsLower ? 'e' : 'E';
    switch (cp) {
      case 0xB5: out += 'u'; break;
      case 0xC4: out += 'A'; out += e; break;
      case 0xD6: out += 'O'; out += e; break;
      case 0xDC: out += 'U'; out += e; break;
      case 0xDF: out += "ss"; break;
      case 0xE4: out += "ae"; break;
      case 0xF6: out += "oe"; break;
      case 0xFC: out += "ue"; break;
      default: out += s.substr(i - n, n);
    }
  }
  return out;
}

// Turns "\\" into one backslash and "\#hh" into the Latin-1 character of code hh written as UTF-8,
// so "\#E9" gives C3 A9; any other backslash, and a backslash at the very end, is copied as it is.
std::string ProcessHexChars(std::string_view s) {
  std::string out;
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] != '\\' || i + 1 >= s.size()) {
      out += s[i++];
      continue;
    }
    if (s[i + 1] == '\\') {
      out += '\\';
      i += 2;
    } else if (s[i + 1] == '#') {
      const std::string_view digits = s.substr(i + 2, 2);
      int pos = 1;
      AppendCodePoint(out, ScanHex(digits, pos) & 0xFF);  // a Latin-1 code
      // Skips the backslash, the '#' and the characters read as digits, at most two.
      i += 2 + digits.size();
    } else {
      out += s[i++];
    }
  }
  return out;
}

namespace {
// Code page 850, codes 128..255, as Unicode.
constexpr std::uint16_t kOem850[128] = {
    199,  252,  233,  226,  228,  224,  229,  231,  234,  235,  232,  239,  238,  236,  196,  197,
    201,  230,  198,  244,  246,  242,  251,  249,  255,  214,  220,  248,  163,  216,  215,  402,
    225,  237,  243,  250,  241,  209,  170,  186,  191,  174,  172,  189,  188,  161,  171,  187,
    9617, 9618, 9619, 9474, 9508, 193,  194,  192,  169,  9571, 9553, 9559, 9565, 162,  165,  9488,
    9492, 9524, 9516, 9500, 9472, 9532, 227,  195,  9562, 9556, 9577, 9574, 9568, 9552, 9580, 164,
    240,  208,  202,  203,  200,  305,  205,  206,  207,  9496, 9484, 9608, 9604, 166,  204,  9600,
    211,  223,  212,  210,  245,  213,  181,  254,  222,  218,  219,  217,  253,  221,  175,  180,
    173,  177,  8215, 190,  182,  167,  247,  184,  176,  168,  183,  185,  179,  178,  9632, 160};
}  // namespace

// Reads each byte as code page 850: ASCII stays, and bytes 128..255 are looked up in kOem850 and
// written as UTF-8.
std::string WinAnsiString(std::string_view s) {
  std::string out;
  for (char c : s) {
    const auto b = static_cast<unsigned char>(c);
    AppendCodePoint(out, b < 128 ? b : kOem850[b - 128]);
  }
  return out;
}

// The inverse of WinAnsiString: each character is looked up in kOem850 by linear search and
// written as its byte; characters the code page lacks, and stray bytes, become '?'.
std::string OEMString(std::string_view s) {
  std::string out;
  ForEachChar(s, [&](long cp, std::string_view) {
    if (cp >= 0 && cp < 128) {
      out += static_cast<char>(cp);
      return;
    }
    const auto* hit = std::find(std::begin(kOem850), std::end(kOem850), cp);
    out += hit == std::end(kOem850) ? '?' : static_cast<char>(128 + (hit - std::begin(kOem850)));
  });
  return out;
}

// ---- Case ------------------------------------------------------------------------------------------

std::string ChangeCase(std::string_view s) {
  // Letters that have an upper form go up and all others go through LowerOf, so each letter swaps
  // case: "aB" gives "Ab".
  return MapChars(s, [](long cp) { return UpperOf(cp) == cp ? LowerOf(cp) : UpperOf(cp); });
}

// Upper-cases the first letter of each word, ASCII only; a word starts after any byte that is
// neither letter, digit nor 128 or above. "hello world-x" gives "Hello World-X", while "3rd" stays
// as it is and a word beginning with an accented letter is left unchanged.
std::string CapitalizeString(std::string_view s) {
  std::string t(s);
  bool atWordStart = true;
  for (char& c : t) {
    const auto b = static_cast<unsigned char>(c);
    if (IsLetter(c) || b >= 128) {
      if (atWordStart) c = AsciiUpper(c);
      atWordStart = false;
    } else if (IsDigit(c)) {
      atWordStart = false;
    } else {
      atWordStart = true;
    }
  }
  return t;
}

// True when the longest run of ASCII capitals has at least two letters and outnumbers all
// lower-case ASCII letters and digits in s. "NASA" and "USAir" qualify (runs 4 and 3 against 0 and
// 2); "IBMer42" does not (3 against 4).
bool IsAbbreviation(std::string_view s) {
  int longestRun = 0, run = 0, lowerAndDigits = 0;
  for (char c : s) {
    run = c >= 'A' && c <= 'Z' ? run + 1 : 0;
    longestRun = std::max(longestRun, run);
    if ((c >= 'a' && c <= 'z') || IsDigit(c)) ++lowerAndDigits;
  }
  return longestRun >= 2 && lowerAndDigits < longestRun;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigitLetter(char c) { return IsDigit(c) || IsLetter(c); }
bool IsHexChar(char c) { return HexDigit(c) >= 0; }

// ---- Words, fields and tokens ---------------------------------------------------------------------

int CountWords(std::string_view s) {
  int words = 0, length = 0;
  for (char c : s) {
    if (WordSeps.Contains(c)) {
      if (length >= 2) ++words;
      length = 0;
    } else if (!IsContinuationByte(static_cast<unsigned char>(c))) {
      ++length;
    }
  }
  return words;  // a word running to the end is not counted
}

std::string ExtractWordFromString(std::string_view s, int pos) {
  int startPos = 0, endPos = 0;
  return ExtractWordFromString(s, pos, startPos, endPos);
}

// pos is 1-based; out of range gives an empty result and both bounds 0. On a separator the
// separator alone comes back; otherwise the word is widened both ways to the nearest separators
// and startPos and endPos receive its first and last 1-based positions.
std::string ExtractWordFromString(std::string_view s, int pos, int& startPos, int& endPos) {
  const int len = static_cast<int>(s.size());
  if (pos < 1 || pos > len) {
    startPos = endPos = 0;
    return {};
  }
  startPos = endPos = pos;
  if (WordSeps.Contains(s[pos - 1])) return std::string(1, s[pos - 1]);
  while (startPos > 1 && !WordSeps.Contains(s[startPos - 2])) --startPos;
  while (endPos < len && !WordSeps.Contains(s[endPos])) ++endPos;
  return std::string(s.substr(startPos - 1, endPos - startPos + 1));
}

// index is 0-based and fields are cut at delim; an empty field, a negative index or a missing
// field give an empty string. "a;b;c" with index 1 and ";" gives "b", while "a;;c" gives "" for
// index 1.
std::string ExtractSubString(std::string_view s, int index, std::string_view delim) {
  if (index < 0) return {};
  if (delim.empty()) return index == 0 ? std::string(s) : std::string();
  if (index == 0 && s.starts_with(delim)) return {};
  std::size_t field = 0;
  for (int i = 0; i < index; ++i) {
    const std::size_t at = s.find(delim, field);
    if (at == std::string_view::npos) return {};
    field = at + delim.size();
    // A delimiter at the very end leaves no field after it.
    if (field >= s.size()) return {};
  }
  // The field starts with the delimiter itself, so it is empty.
  if (EqualAnsiStrings(s.substr(field, delim.size()), delim)) return {};
  // Searching from field + 1 is enough because the check above showed no delimiter starts at
  // field.
  const std::size_t end = s.find(delim, field + 1);
  return std::string(s.substr(field, end == std::string_view::npos ? std::string_view::npos : end - field));
}

// Splits s at each delim and keeps empty pieces: "a,,b" with "," gives three tokens. The hundredth
// token takes the rest of s unsplit, each token is cut to 255 characters, an empty delim gives s
// as one token and an empty s gives none.
int Tokenize(std::string_view s, std::string_view delim, TOpenStringArray& tokens) {
  constexpr int kMaxTokens = 100;
  constexpr int kMaxTokenLength = 255;
  tokens.clear();
  if (s.empty()) return 0;
  std::size_t from = 0;
  while (true) {
    const std::size_t at = delim.empty() || static_cast<int>(tokens.size()) == kMaxTokens - 1
                               ? std::string_view::npos
                               : s.find(delim, from);
    const std::string_view token = s.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from);
    tokens.emplace_back(FirstChars(token, kMaxTokenLength));
    if (at == std::string_view::npos) break;
    from = at + delim.size();
  }
  return static_cast<int>(tokens.size());
}

// Fed one character at a time; returns true when a name has ended, with state back at vsStart.
// Leading blanks and control bytes are skipped, quoteChar opens a part that may hold blanks, and a
// blank or control byte outside quotes ends the name. For "my file" followed by a blank, the
// quoted text goes into name and the blank returns true with name "my file". name is only appended
// to, so the caller clears it between names.
bool ParseQuotedName(char c, char quoteChar, std::string& name, TQuotedStrState& state) {
  const bool control = static_cast<unsigned char>(c) < 32;
  const bool blank = c == ' ';
  const bool quote = c == quoteChar && !control && !blank;
  auto end = [&] {
    state = vsStart;
    return true;
  };
  switch (state) {
    case vsStart:
      if (control || blank) return false;
      if (quote) {
        state = vs1stQuote;
        return false;
      }
      name += c;
      state = vsNormal;
      return false;
    case vs1stQuote:
      if (control) return end();
      name += c;
      state = blank ? vsQuote : quote ? vsNormal : vsQuote;
      return false;
    case vsQuote:
      if (quote) state = vsNormal;
      else name += c;
      return false;
    case vsNormal:
      if (control || blank) return end();
      if (quote) state = vs1stQuote;
      else name += c;
      return false;
    case vsEnd:
      break;
  }
  state = vsStart;  // a finished name starts over
  return ParseQuotedName(c, quoteChar, name, state);
}

// pos is 1-based and moves past the line end; every byte below 32 is dropped, tab included, and
// EndsLine decides which of them ends the line. With mode 4, "ab\r\ncd" gives "ab" and leaves pos
// on 'c'. When the text runs out endOfString is set and the rest is returned.
std::string ReadLnString(std::string_view s, int& pos, bool& endOfString, int lineEndMode) {
  if (pos < 1) pos = 1;
  std::string line;
  char previous = 0;
  endOfString = false;
  while (true) {
    if (pos > static_cast<int>(s.size())) {
      endOfString = true;
      return line;
    }
    const char c = s[pos - 1];
    ++pos;
    if (static_cast<unsigned char>(c) >= 32) {
      line += c;
    } else {
      if (detail::EndsLine(c, previous, lineEndMode)) return line;
    }
    // previous also records the dropped control bytes, which is what modes 3 and 4 test.
    previous = c;
  }
}

// ---- Routines kept for their interface -----------------------------------------------------------------

std::string ExtractParam(std::string_view s, int index, char c1, char c2, std::string_view defaultValue) {
  std::size_t from = 0;
  for (int i = 1; i <= index; ++i) {
    const std::size_t open = s.find(c1, from);
    if (open == std::string_view::npos) break;
    const std::size_t close = s.find(c2, open + 1);
    if (close == std::string_view::npos) break;
    if (i == index) return std::string(s.substr(open + 1, close - open - 1));
    from = close + 1;
  }
  return std::string(defaultValue);
}

namespace {
// UUChar maps 0..63 to printable bytes, writing 0 as '`' rather than a blank; UUValue undoes it,
// and '`' (96) gives (96 - 32) & 63 = 0.
char UUChar(unsigned v) { return v == 0 ? '`' : static_cast<char>(32 + (v & 63)); }
unsigned UUValue(char c) { return (static_cast<unsigned char>(c) - 32u) & 63u; }
}  // namespace

// Lines of at most 45 bytes, each led by its byte count, joined by CR LF.
std::string UUEncodeStr(std::string_view s) {
  std::string out;
  for (std::size_t line = 0; line < s.size(); line += 45) {
    const std::string_view chunk = s.substr(line, 45);
    if (line > 0) out += "\r\n";
    out += UUChar(static_cast<unsigned>(chunk.size()));
    // Each group of three bytes becomes four characters; a short last group is filled with zero
    // bytes, and the count character at the line start tells the decoder how many to keep. A full
    // line of 45 bytes starts with 'M' (32 + 45).
    for (std::size_t i = 0; i < chunk.size(); i += 3) {
      unsigned b[3] = {0, 0, 0};
      for (std::size_t k = 0; k < 3 && i + k < chunk.size(); ++k) b[k] = static_cast<unsigned char>(chunk[i + k]);
      out += UUChar(b[0] >> 2);
      out += UUChar(((b[0] << 4) | (b[1] >> 4)) & 63);
      out += UUChar(((b[1] << 2) | (b[2] >> 6)) & 63);
      out += UUChar(b[2] & 63);
    }
  }
  return out;
}

std::string UUDecodeStr(std::string_view s) {
  std::string out;
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] == '\r' || s[i] == '\n') {
      ++i;
      continue;
    }
    const std::size_t end = std::min(s.find_first_of("\r\n", i), s.size());
    const std::string_view line = s.substr(i, end - i);
    i = end;
    // The first character of each line gives its byte count; groups are decoded until that many
    // bytes are out, so the padding of the last group is discarded. CR and LF bytes between lines
    // are skipped.
    std::size_t count = UUValue(line[0]);
    // k + 3 < size makes sure all four characters of a group are present.
    for (std::size_t k = 1; k + 3 < line.size() && count > 0; k += 4) {
      const unsigned v[4] = {UUValue(line[k]), UUValue(line[k + 1]), UUValue(line[k + 2]), UUValue(line[k + 3])};
      const char bytes[3] = {static_cast<char>((v[0] << 2) | (v[1] >> 4)),
                             static_cast<char>((v[1] << 4) | (v[2] >> 2)),
                             static_cast<char>((v[2] << 6) | v[3])};
      const std::size_t take = std::min<std::size_t>(count, 3);
      out.append(bytes, take);
      count -= take;
    }
  }
  return out;
}

void TextLineCoords(std::string_view text, int pos, int& line, int& column) {
  const auto upTo = static_cast<std::size_t>(std::clamp(pos, 1, static_cast<int>(text.size()) + 1) - 1);
  line = 1;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < upTo; ++i)
    if (text[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  column = CharCount(text.substr(lineStart, upTo - lineStart)) + 1;
}

namespace detail {

namespace {
// Lowers ASCII only; tag names and end tags are compared with it.
std::string AsciiLower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

// Splits the text between "<" and ">" (the ">" excluded) into name and attributes.
void SplitTag(std::string_view tag, std::string& name, std::string& attributes, bool& selfClosing) {
  // A trailing '/' marks a self-closing tag; the name runs up to the first blank and the rest,
  // trimmed of blanks, is the attribute text. "item a="1"/" gives name "item", attributes "a="1""
  // and selfClosing true; only ' ' separates the name.
  selfClosing = tag.ends_with("/");
  if (selfClosing) tag.remove_suffix(1);
  const std::size_t blank = tag.find(' ');
  name = std::string(tag.substr(0, blank));
  attributes = blank == std::string_view::npos ? std::string() : StripLTBlanks(tag.substr(blank + 1));
}
}  // namespace

// tagList must hold lower-case names; unknown names get the last index, the sentinel.
int LookUpTag(const std::string& name, TStringViewList tagList) {
  const std::string low = AsciiLower(name);
  for (std::size_t i = 0; i < tagList.size(); ++i)
    if (tagList[i] == low) return static_cast<int>(i);
  return static_cast<int>(tagList.size()) - 1;
}

// next returns a byte, or a negative value at the end. Everything before the next '<' is skipped,
// text between tags included; false when the input ends before a '<' or before the closing '>'.
bool ReadTag(const TNextByte& next, std::string& name, std::string& attributes, bool& selfClosing) {
  name.clear();
  attributes.clear();
  selfClosing = false;
  int c;
  do c = next();
  while (c >= 0 && c != '<');
  if (c < 0) return false;
  std::string tag;
  while ((c = next()) >= 0 && c != '>') tag += static_cast<char>(c);
  if (c < 0) return false;  // unterminated tag
  SplitTag(tag, name, attributes, selfClosing);
  return true;
}

// Collects bytes until the first "</name>", compared ignoring ASCII case, and strips that end tag;
// false when the input ends first, with contents holding what was read.
bool ReadContents(const TNextByte& next, const std::string& name, std::string& contents) {
  contents.clear();
  const std::string endTag = "</" + AsciiLower(name) + ">";
  while (true) {
    const int c = next();
    if (c < 0) return false;
    contents += static_cast<char>(c);
    // Checking only on '>' avoids comparing the tail after every byte.
    if (c == '>' && contents.size() >= endTag.size() &&
        AsciiLower(contents.substr(contents.size() - endTag.size())) == endTag) {
      contents.resize(contents.size() - endTag.size());
      return true;
    }
  }
}

// Mode 3 ends a line at a CR right after LF and mode 4 at LF right after CR; unknown modes never
// end a line.
bool EndsLine(int c, int previous, int lineEndMode) {
  switch (lineEndMode) {
    case 0: return c == '\n';
    case 1: return c == '\r';
    case 2: return c == '\n' || c == '\r';
    case 3: return c == '\r' && previous == '\n';
    case 4: return c == '\n' && previous == '\r';
    default: return false;
  }
}

// Reads one tag and, for a start tag that is not self-closing, also its contents up to its end
// tag. End tags (names beginning with '/') and self-closing tags leave contents empty; an end tag
// is looked up with its slash.
int ReadNextTag(const TNextByte& next, TStringViewList tagList, std::string& attributes,
                std::string& contents) {
  contents.clear();
  const int sentinel = static_cast<int>(tagList.size()) - 1;
  std::string name;
  bool selfClosing = false;
  if (!ReadTag(next, name, attributes, selfClosing)) return sentinel;
  // An element whose end tag never comes is as broken as the end of the input.
  if (!selfClosing && !name.empty() && name[0] != '/' && !ReadContents(next, name, contents))
    return sentinel;
  return LookUpTag(name, tagList);
}

}  // namespace detail

// pos is 1-based and advances past everything consumed, the element's end tag included, so
// repeated calls walk the string element by element.
int ReadNextTagInString(std::string_view s, int& pos, TStringViewList tagList, std::string& attributes,
                        std::string& contents) {
  if (pos < 1) pos = 1;
  auto next = [&]() -> int {
    if (pos > static_cast<int>(s.size())) return -1;
    return static_cast<unsigned char>(s[pos++ - 1]);
  };
  return detail::ReadNextTag(next, tagList, attributes, contents);
}

// Locates the next tag at or after pos1 without reading contents: pos1 and pos2 receive the
// 1-based positions of its '<' and '>', both 0 with the sentinel when no complete tag remains.
// "x<b a=1>" from 1 gives pos1 2, pos2 8 and attributes "a=1"; isEndTag is set for "</...>" and
// the slash is removed before lookup.
int DetectNextTagInString(std::string_view s, int& pos1, int& pos2, TStringViewList tagList,
                          std::string& attributes, bool& isEndTag) {
  attributes.clear();
  isEndTag = false;
  const std::size_t open = s.find('<', static_cast<std::size_t>(std::max(pos1, 1) - 1));
  const std::size_t close = open == std::string_view::npos ? open : s.find('>', open + 1);
  if (close == std::string_view::npos) {
    pos1 = pos2 = 0;
    return static_cast<int>(tagList.size()) - 1;
  }
  pos1 = static_cast<int>(open) + 1;
  pos2 = static_cast<int>(close) + 1;
  std::string name;
  bool selfClosing = false;
  detail::SplitTag(s.substr(open + 1, close - open - 1), name, attributes, selfClosing);
  isEndTag = name.starts_with("/");
  if (isEndTag) name.erase(0, 1);
  return detail::LookUpTag(name, tagList);
}

// ---- Scrambling ----------------------------------------------------------------------------------------

void InitScramble(int seed) { BuildScrambleTables(Scrambler(), seed); }

// Substitutes each byte through the forward table, keeping the length; text must be descrambled
// with the same tables, so a call to InitScramble in between changes the result of DeScramble.
std::string Scramble(std::string_view s) {
  const auto& table = Scrambler().forward;
  std::string t(s);
  for (char& c : t) c = static_cast<char>(table[static_cast<unsigned char>(c)]);
  return t;
}

std::string DeScramble(std::string_view s) {
  const auto& table = Scrambler().inverse;
  std::string t(s);
  for (char& c : t) c = static_cast<char>(table[static_cast<unsigned char>(c)]);
  return t;
}

}  // namespace vrk

// ---- Regular-expression matcher ---------------------------------------------------------------

namespace vrk {

namespace {

// Compiler states: after a literal, set or group, at the first character of a set, inside a set or
// group, and after '$', where nothing may follow.
enum GrepState { gsStart, gsAfterLiteral, gsAfterSet, gsAfterGroup, gsSetStart, gsInSet, gsInGroup, gsEnd };

// Error codes index kGrepErrors; 0 means no error.
constexpr int kGrepTooLong = 10;
constexpr std::string_view kGrepErrors[] = {
    "no errors",
    "reg.exp. must not start with $, *, ?, or +",
    "circumflex not allowed here",
    "no character allowed after end of line",
    "empty set",
    "circumflex has to be quoted in set",
    "mismatch of set brackets",
    "minus not allowed here",
    "mismatch of group brackets",
    "*, ?, + have to be applied to groups or sets only",
    "reg.exp. too long (more than 64 tokens or a text of more than 255 characters)",
};

// "\#hh" becomes the character of code hh, unless the backslash is itself quoted.
std::string SubstituteHexCodes(std::string_view x) {
  // Needs two characters after "\#" and skips a backslash that directly follows another one;
  // "\#41" becomes the Latin-1 character 0x41, "A".
  std::string out;
  for (std::size_t i = 0; i < x.size();) {
    const bool escape = x[i] == '\\' && i + 3 < x.size() && x[i + 1] == '#' && (i == 0 || x[i - 1] != '\\');
    if (!escape) {
      out += x[i++];
      continue;
    }
    int pos = 1;
    AppendCodePoint(out, ScanHex(x.substr(i + 2, 2), pos) & 0xFF);
    i += 4;
  }
  return out;
}

// '*' means zero or more, '+' one or more and '?' zero or one.
TGrepTokenAct RepeaterFor(char c) { return c == '*' ? taMult0 : c == '+' ? taMult1 : taOpti; }
bool IsRepeater(char c) { return c == '*' || c == '+' || c == '?'; }

// Compiles in one pass into tokens_: literal text gathers in taNormal tokens at Data[1..Count], a
// set marks member bytes with '*' in Data indexed by byte, and a group is literal text that a
// following repeater applies to as a whole. Each Step returns an error code that stops Run.
class GrepCompiler {
public:
  GrepCompiler(std::vector<TGrepToken>& tokens, std::string_view x) : tokens_(tokens), x_(x) {}

  // A backslash quotes the next character so it loses its special meaning; a backslash at the end
  // of the expression is taken as an ordinary character.
  int Run() {
    while (i_ < x_.size()) {
      char c = x_[i_++];
      bool quoted = false;
      if (c == '\\' && i_ < x_.size()) {
        c = x_[i_++];
        quoted = true;
      }
      if (const int error = Step(c, quoted)) return error;
    }
    return 0;
  }

private:
  int Step(char c, bool quoted) {
    switch (state_) {
      case gsStart:
        // An expression may not open with '$' or a repeater (error 1); a leading '^' becomes a
        // taBol token.
        if (!quoted && (c == '$' || IsRepeater(c))) return 1;
        if (!quoted && c == '^') return NewToken(taBol, gsAfterLiteral);
        return Outside(c, quoted);
      case gsAfterLiteral:
      case gsAfterSet:
      case gsAfterGroup:
        if (!quoted && c == '^') return 2;
        // '$' closes the expression: the taEol token moves to gsEnd, where any further character
        // is error 3.
        if (!quoted && c == '$') return NewToken(taEol, gsEnd);
        if (!quoted && IsRepeater(c)) return Repeat(c);
        if (!quoted && c == '-' && state_ == gsAfterSet) return 7;
        // A '(' right after ')' continues the same group token, so "(ab)(cd)" is the single
        // literal "abcd".
        if (!quoted && c == '(' && state_ == gsAfterGroup) {
          state_ = gsInGroup;  // the group's text goes on
          return 0;
        }
        // A plain character after a literal extends that token while it holds fewer than 255
        // bytes; after a set, group, '.', '^' or repeater it starts a new token.
        if (state_ == gsAfterLiteral && (quoted || !IsSpecial(c)) && tokens_.back().Action == taNormal &&
            tokens_.back().Count < 255)
          return Append(tokens_.back(), c);
        return Outside(c, quoted);
      case gsSetStart:
        // A set may not open with '-' (error 7) or be empty (error 4); a leading '^' negates it.
        if (!quoted && c == '-') return 7;
        if (!quoted && c == ']') return 4;
        state_ = gsInSet;
        if (!quoted && c == '^') {
          negated_ = true;
          return 0;
        }
        AddMember(c);
        return 0;
      case gsInSet:
        if (!quoted && c == '^') return 5;
        if (!quoted && c == ']') {
          // A negated set is inverted when it closes, after all members are marked.
          if (negated_)
            for (char& entry : tokens_.back().Data) entry = entry == '*' ? ' ' : '*';
          state_ = gsAfterSet;
          return 0;
        }
        // An unquoted '-' spans from the last member to the next character.
        if (!quoted && c == '-') return AddRange();
        AddMember(c);
        return 0;
      case gsInGroup:
        if (!quoted && c == ')') {
          state_ = gsAfterGroup;
          return 0;
        }
        if (!quoted && c == '^') return 2;
        // Group text is limited to 255 bytes like a literal; more is error 10.
        return tokens_.back().Count < 255 ? Append(tokens_.back(), c) : kGrepTooLong;
      case gsEnd: return 3;
    }
    return 0;
  }

  static bool IsSpecial(char c) { return c == '(' || c == ')' || c == ']' || c == '.' || c == '['; }

  // A character outside sets and groups that does not continue a literal.
  int Outside(char c, bool quoted) {
    // An unquoted ')' outside a group is error 8 and ']' outside a set error 6; '(' opens a group
    // token and '.' a taAnyByte token.
    if (!quoted) switch (c) {
        case '(': return NewToken(taNormal, gsInGroup);
        case ')': return 8;
        case ']': return 6;
        case '.': return NewToken(taAnyByte, gsAfterLiteral);
        case '[':
          negated_ = false;
          lastMember_ = -1;
          if (const int error = NewToken(taSet, gsSetStart)) return error;
          // Data of a set token is indexed by byte value; all 256 entries start blank and members
          // are marked '*'.
          std::fill(std::begin(tokens_.back().Data), std::end(tokens_.back().Data), ' ');
          return 0;
        default: break;
      }
    if (const int error = NewToken(taNormal, gsAfterLiteral)) return error;
    return Append(tokens_.back(), c);
  }

  // Refuses a token beyond TGrep::kMaxTokens with error 10; otherwise appends a token of the given
  // action and moves to next.
  int NewToken(TGrepTokenAct action, GrepState next) {
    if (tokens_.size() >= static_cast<std::size_t>(TGrep::kMaxTokens)) return kGrepTooLong;
    tokens_.emplace_back();
    tokens_.back().Action = action;
    state_ = next;
    return 0;
  }

  // Literal bytes are stored from Data[1] on, leaving Data[0] unused.
  static int Append(TGrepToken& t, char c) {
    t.Data[++t.Count] = c;
    return 0;
  }

  void AddMember(char c) {
    tokens_.back().Data[static_cast<unsigned char>(c)] = '*';
    lastMember_ = static_cast<unsigned char>(c);
  }

  // A range needs a member before the '-', else error 7 (as in "[^-a]"). Either order works, so
  // "[z-a]" marks the same bytes as "[a-z]", and the range end may be quoted. If the expression
  // ends right after the '-', nothing is added.
  int AddRange() {
    if (lastMember_ < 0) return 7;
    if (i_ >= x_.size()) return 0;  // the expression ends inside the set
    char c = x_[i_++];
    if (c == '\\' && i_ < x_.size()) c = x_[i_++];
    const int to = static_cast<unsigned char>(c);
    for (int code = std::min(lastMember_, to); code <= std::max(lastMember_, to); ++code)
      tokens_.back().Data[code] = '*';
    lastMember_ = to;
    return 0;
  }

  // A repeater after a set turns the set token itself into the repeater with Count -1, after '.'
  // into one with Count 0, and after a group into a repeater of the whole group text; an empty
  // group or any other token is error 9. After a literal only its last character repeats.
  int Repeat(char c) {
    TGrepToken& t = tokens_.back();
    const TGrepTokenAct repeater = RepeaterFor(c);
    const GrepState from = state_;
    state_ = gsAfterLiteral;
    if (from == gsAfterSet) {
      t.Action = repeater;
      t.Count = -1;
      return 0;
    }
    if (from == gsAfterGroup) {
      if (t.Action != taNormal || t.Count == 0) return 9;
      t.Action = repeater;
      return 0;
    }
    if (t.Action == taAnyByte) {
      t.Action = repeater;
      t.Count = 0;
      return 0;
    }
    if (t.Action != taNormal || t.Count == 0) return 9;
    // The repeater takes the last character, all bytes of it.
    int first = t.Count;
    // Walks back over up to three continuation bytes so a multi-byte character moves as a whole:
    // "aé*" repeats both bytes of "é".
    while (first > 1 && t.Count - first < 3 && IsContinuationByte(static_cast<unsigned char>(t.Data[first])))
      --first;
    const int length = t.Count - first + 1;
    // The literal is just that character, so the token itself becomes the repeater; otherwise
    // "abc*" is split into the literal "ab" and a taMult0 token holding "c".
    if (length == t.Count) {
      t.Action = repeater;
      return 0;
    }
    // The copy is taken before NewToken because emplace_back may reallocate tokens_ and leave t
    // dangling.
    const TGrepToken literal = t;
    tokens_.back().Count -= length;
    if (const int error = NewToken(repeater, gsAfterLiteral)) return error;
    std::copy(literal.Data + first, literal.Data + first + length, tokens_.back().Data + 1);
    tokens_.back().Count = length;
    return 0;
  }

  // The caller's token list, filled in place.
  std::vector<TGrepToken>& tokens_;
  std::string_view x_;
  // Index into x_ of the next character; AddRange also advances it.
  std::size_t i_ = 0;
  GrepState state_ = gsStart;
  // Whether the set being read began with '^'.
  bool negated_ = false;
  // Byte code of the last set member, -1 before the first; AddRange starts its range there.
  int lastMember_ = -1;
};

// A set or a repeated set (Count -1, as Repeat leaves it); IsAnyItem likewise recognises '.' and a
// repeated '.' by Count 0.
bool IsSetItem(const TGrepToken& t) { return t.Action == taSet || (t.Action >= taMult0 && t.Count < 0); }
bool IsAnyItem(const TGrepToken& t) { return t.Action == taAnyByte || (t.Action >= taMult0 && t.Count == 0); }

// Member bytes in ascending order, for printing.
std::string SetMembers(const TGrepToken& t) {
  std::string members;
  for (int code = 0; code < 256; ++code)
    if (t.Data[code] == '*') members += static_cast<char>(code);
  return members;
}

}  // namespace

TGrep::TGrep(TComponent* owner) : TComponent(owner) {}

// The text is kept even when it fails to compile; without stopOnError_ the error only shows in
// errorCode_, and MatchString then finds nothing.
void TGrep::SetRegExp(const std::string& s) {
  regExp_ = s;
  const int code = CompileRegExp(s);
  if (code != 0 && stopOnError_)
    throw EVRKStringlError("Component \"" + Name() + "\": error in regular expression - " + ErrorText(code));
}

// Recompiles because the tokens hold lowered text when ignoring case.
void TGrep::SetIgnoreCase(bool b) {
  ignoreCase_ = b;
  CompileRegExp(regExp_);
}

int TGrep::CompileRegExp(const std::string& s) {
  tokens_.clear();
  // Lower-cased after the substitution, so that "\#41" also finds "a".
  std::string x = SubstituteHexCodes(s);
  if (ignoreCase_) x = LowerCase(x);
  errorCode_ = GrepCompiler(tokens_, x).Run();
  return errorCode_;
}

// Codes outside 0..10 give "unknown error".
std::string TGrep::ErrorText(int code) {
  if (code < 0 || code >= static_cast<int>(std::size(kGrepErrors))) return "unknown error";
  return std::string(kGrepErrors[code]);
}

// i is 1-based and clamped into 1..NumRegExpTokens(); with no tokens a default token comes back.
TGrepToken TGrep::GetRegExpToken(int i) const {
  if (tokens_.empty()) return {};
  return tokens_[static_cast<std::size_t>(std::clamp(i, 1, NumRegExpTokens()) - 1)];
}

// Bytes one repetition of t takes at 1-based position p, 0 for no match or p out of range: '.'
// takes one whole UTF-8 character, a set tests a single byte, and a literal must match all Count
// bytes.
int TGrep::ItemLength(const TGrepToken& t, int p) const {
  const int len = static_cast<int>(subject_.size());
  if (p < 1 || p > len) return 0;
  if (IsAnyItem(t)) return static_cast<int>(CharLength(subject_, static_cast<std::size_t>(p - 1)));
  if (IsSetItem(t)) return t.Data[static_cast<unsigned char>(subject_[p - 1])] == '*' ? 1 : 0;
  if (t.Count <= 0 || p - 1 + t.Count > len) return 0;
  return subject_.compare(static_cast<std::size_t>(p - 1), static_cast<std::size_t>(t.Count), t.Data + 1,
                          static_cast<std::size_t>(t.Count)) == 0
             ? t.Count
             : 0;
}

// Repeats t greedily from p and returns the last position covered, p - 1 when nothing matches;
// literal "ab" on "ababx" from 1 gives 4.
int TGrep::RunEnd(const TGrepToken& t, int p) const {
  for (int length; (length = ItemLength(t, p)) > 0;) p += length;
  return p - 1;
}

bool TGrep::TryToken(std::size_t k, int p) {
  // A failed try has no effect that a later successful one does not
  // overwrite, so a known failure need not be tried again.
  const std::uint64_t bit = std::uint64_t{1} << k;
  // failed_ holds for each position a 64-bit mask with bit k set once token k is known to fail
  // there; MatchString clears it for each subject.
  if (failed_[static_cast<std::size_t>(p)] & bit) return false;
  if (TryTokenAt(k, p)) return true;
  failed_[static_cast<std::size_t>(p)] |= bit;
  return false;
}

// Matches token k at p and, unless it is the last, the rest from where it ends; MatchPos records
// where each token matched on the path that succeeds, and the last token sets matchEnd_.
bool TGrep::TryTokenAt(std::size_t k, int p) {
  TGrepToken& t = tokens_[k];
  const bool last = k + 1 == tokens_.size();
  const int len = static_cast<int>(subject_.size());
  switch (t.Action) {
    case taNormal:
    case taAnyByte:
    case taSet: {
      const int length = t.Action == taNormal ? t.Count : ItemLength(t, p);
      // A literal must match all its bytes; '.' and sets fail on length 0. A literal with Count 0,
      // from an empty group, matches the empty text.
      if (t.Action == taNormal ? t.Count > 0 && ItemLength(t, p) == 0 : length == 0) return false;
      t.MatchPos = p;
      if (!last) return TryToken(k + 1, p + length);
      matchEnd_ = p + length - 1;
      return true;
    }
    case taEol:
      // '$' matches only past the last byte (p = len + 1) and only as the final token.
      if (p <= len || !last) return false;
      t.MatchPos = p;
      matchEnd_ = len;
      return true;
    case taBol:
      // '^' matches only at position 1 and consumes nothing.
      if (p != 1) return false;
      t.MatchPos = p;
      if (!last) return TryToken(k + 1, 1);
      matchEnd_ = 1;
      return true;
    case taMult0:
    case taMult1: {
      int q = p;
      // One-or-more must match once before the rest is tried.
      if (t.Action == taMult1) {
        const int first = ItemLength(t, p);
        if (first == 0) return false;
        q += first;
      }
      t.MatchPos = p;
      if (last) {
        // As the final token the run is taken greedily.
        matchEnd_ = RunEnd(t, q);
        return true;
      }
      // As few repetitions as let the rest match. When none does, the same
      // token fails at every later position of this run too: from there it
      // would try the rest of the same chain.
      for (const int start = q;; ) {
        if (TryToken(k + 1, q)) return true;
        const int length = ItemLength(t, q);
        if (length == 0) {
          // r steps through the run by the same item lengths the loop used, marking each start it
          // tried.
          for (int r = start; r < q; r += ItemLength(t, r)) failed_[static_cast<std::size_t>(r)] |= std::uint64_t{1} << k;
          return false;
        }
        q += length;
      }
    }
    // The rest is tried first without the item, then after one occurrence; as the final token it
    // takes the item when present, e.g. "ab?" on "ab" ends at 2.
    case taOpti: {
      t.MatchPos = p;
      const int length = ItemLength(t, p);
      if (last) {
        matchEnd_ = p + length - 1;
        return true;
      }
      return TryToken(k + 1, p) || (length > 0 && TryToken(k + 1, p + length));
    }
  }
  return false;
}

// Returns in matchPos the 1-based start of the first match at or after searchStartPos_; the
// subject is lowered when ignoring case, like the compiled tokens. failed_ gets one entry per
// start position up to len + 1, so the memo never carries over between subjects.
bool TGrep::MatchString(const std::string& s, int& matchPos) {
  if (errorCode_ != 0 || tokens_.empty()) return false;
  subject_ = ignoreCase_ ? LowerCase(s) : s;
  const int len = static_cast<int>(subject_.size());
  const int from = std::max(searchStartPos_, 1);
  failed_.assign(static_cast<std::size_t>(std::max(len + 1, from)) + 1, 0);
  // A lone "x*" matches the empty text, so it succeeds at the starting position, taking the
  // longest run there, and fails only when that start lies beyond a non-empty subject.
  if (tokens_.size() == 1 && tokens_[0].Action == taMult0) {
    if (len > 0 && len < searchStartPos_) return false;
    // Matched where the search starts, never before it.
    matchStart_ = len == 0 ? 1 : from;
    tokens_[0].MatchPos = matchStart_;
    matchEnd_ = RunEnd(tokens_[0], matchStart_);
    matchPos = matchStart_;
    return true;
  }
  // An expression opening with '^' is tried at one start only, and since taBol needs position 1 a
  // searchStartPos_ above 1 finds nothing; others are tried up to len + 1 so that '$' and
  // empty-matching expressions can match at the end.
  const int to = tokens_[0].Action == taBol ? from : len + 1;
  for (int p = from; p <= to; ++p) {
    if (!TryToken(0, p)) continue;
    matchStart_ = tokens_[0].MatchPos;
    matchPos = matchStart_;
    return true;
  }
  return false;
}

// Rewrites fileName with one line per token, naming its action and its text, set members or the
// item a repeater applies to, then the text of the current error code.
void TGrep::PrintRegExp(const std::string& fileName) const {
  TextFile f(fileName);
  f.Rewrite();
  for (const TGrepToken& t : tokens_) {
    std::string item;
    if (IsSetItem(t))
      item = "(set) " + SetMembers(t);
    else if (IsAnyItem(t))
      item = "(anychar) ";
    else
      item = "(string) " + std::string(t.Data + 1, static_cast<std::size_t>(std::max(t.Count, 0)));
    switch (t.Action) {
      case taNormal: f.WriteLn(" taNormal: " + std::string(t.Data + 1, static_cast<std::size_t>(t.Count))); break;
      case taAnyByte: f.WriteLn("taAnyByte: "); break;
      case taEol: f.WriteLn("    taEol: "); break;
      case taBol: f.WriteLn("    taBol: "); break;
      case taSet: f.WriteLn("    taSet: " + SetMembers(t)); break;
      case taMult0: f.WriteLn("  taMult0: " + item); break;
      case taMult1: f.WriteLn("  taMult1: " + item); break;
      case taOpti: f.WriteLn("   taOpti: " + item); break;
    }
  }
  f.WriteLn(ErrorText(errorCode_));
  f.Close();
}

}  // namespace vrk
