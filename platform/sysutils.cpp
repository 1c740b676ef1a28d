/*
 * Number and text helpers: rounding with saturating casts, real and integer conversion to and from
 * text, a seeded pseudo-random generator, UTF-8 length, copy, case and comparison functions,
 * pattern-based float formatting, a settable decimal separator and a huge-page hint for large
 * blocks. Most functions stand alone. The pattern formatter splits a format into sections, parses
 * one section into a FloatPattern, then fills integer, fraction and exponent digits into it. The
 * random functions share g_randSeed, and the decimal separator is an atomic override of the
 * locale.
 */
#include "platform/sysutils.h"

#include <QLocale>
#include <QString>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include <sys/mman.h>

namespace vrk {

// ---- Rounding --------------------------------------------------------------

double RoundHalfEven(double x)
{
  // Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
  return std::nearbyint(x);  // the default rounding mode rounds halves to even
}

namespace {

// NaN becomes 0, and values at or beyond the type's range become its minimum or maximum. For int64
// the maximum converts to 2^63 as a double, so anything from 2^63 up yields the maximum instead of
// an out-of-range cast.
template <typename Int>
Int SaturatingCast(double x)
{
  if (std::isnan(x))
    return 0;
  constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
  constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
  if (x <= lo)
    return std::numeric_limits<Int>::min();
  if (x >= hi)
    return std::numeric_limits<Int>::max();
  return static_cast<Int>(x);
}

// Only spaces and tabs are removed, unlike Trim, which drops every byte up to the blank.
std::string_view TrimBlanks(std::string_view s)
{
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  return s;
}

// Pads with blanks on the left up to width; longer text is never cut.
std::string PadLeft(std::string s, int width)
{
  if (width > 0 && static_cast<int>(s.size()) < width)
    s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
  return s;
}

}  // namespace

std::int64_t Round(double x) { return SaturatingCast<std::int64_t>(RoundHalfEven(x)); }
std::int64_t Trunc(double x) { return SaturatingCast<std::int64_t>(std::trunc(x)); }
int RoundInt(double x) { return SaturatingCast<int>(RoundHalfEven(x)); }
int TruncInt(double x) { return SaturatingCast<int>(std::trunc(x)); }

int ClampToInt(std::int64_t v)
{
  return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

// ---- Real to text ----------------------------------------------------------

namespace {

std::string ExponentForm(long double x, int width)
{
  // The layout is a sign or blank, then the mantissa with digits - 1 decimals, 'E', the exponent
  // sign and a four-digit exponent, then padding to width. With width 0 and x = 1234, to_chars
  // gives "1.2e+03" and the result is " 1.2E+0003".
  const int digits = std::clamp(width - 8, 2, 18);
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific,
                           digits - 1);
  std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
  const auto e = text.find('e');
  std::string out(1, std::signbit(x) ? '-' : ' ');
  out += text.substr(0, e);
  out += 'E';
  out += text[e + 1];
  std::string exponent(text.substr(e + 2));
  if (exponent.size() < 4)
    exponent.insert(0, 4 - exponent.size(), '0');
  out += exponent;
  return PadLeft(std::move(out), width);
}

}  // namespace

std::string StrReal(long double x, int width, int decimals)
{
  // NaN and infinities become words, and negative decimals or magnitudes from 1e36 up use the
  // exponent form; anything else is fixed notation with exactly decimals decimals.
  if (std::isnan(x))
    return PadLeft("Nan", width);
  if (std::isinf(x))
    return PadLeft(x > 0 ? "+Inf" : "-Inf", width);
  if (decimals < 0 || std::fabs(x) >= 1e36L)
    return ExponentForm(x, width);
  // Below 1e36 the integer part has at most 37 digits; the rest is sign, point and decimals.
  std::string buf(static_cast<std::size_t>(decimals) + 48, '\0');
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::fixed, decimals);
  buf.resize(static_cast<std::size_t>(res.ptr - buf.data()));
  return PadLeft(std::move(buf), width);
}

std::string FloatToStr(double x)
{
  // Takes the shortest round-trip text and rewrites an exponent: 'E', no '+', leading zeros
  // stripped but one digit kept, so 1e-07 becomes "1E-7" and 1e+20 "1E20".
  if (std::isnan(x))
    return "NAN";
  if (std::isinf(x))
    return x > 0 ? "INF" : "-INF";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, x);
  std::string text(buf, res.ptr);
  const auto e = text.find('e');
  if (e == std::string::npos)
    return text;
  std::string mantissa = text.substr(0, e);
  std::string exponent = text.substr(e + 1);
  const bool negative = exponent[0] == '-';
  exponent.erase(0, 1);
  exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
  return mantissa + "E" + (negative ? "-" : "") + exponent;
}

std::string FloatToStrF(double x, int decimals)
{
  // Negative decimals count as 0, so below 1e36 the result is always fixed notation.
  return StrReal(x, 0, std::max(decimals, 0));
}

std::string IntToStr(std::int64_t v)
{
  return std::to_string(v);
}

std::string IntToHex(std::int64_t v, int digits)
{
  char buf[32];
  // Negative values show their 64-bit two's complement as 16 hex digits; the result is padded with
  // zeros to digits, but never cut.
  auto res = std::to_chars(buf, buf + sizeof buf, static_cast<std::uint64_t>(v), 16);
  std::string text(buf, res.ptr);
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return c >= 'a' && c <= 'f' ? static_cast<char>(c - 32) : c; });
  if (static_cast<int>(text.size()) < digits)
    text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
  return text;
}

// ---- Text to number --------------------------------------------------------

bool TryStrToInt64(std::string_view s, std::int64_t& value)
{
  // Allows blanks or tabs around the number, one sign, then decimal digits or hex after '$' or
  // "0x"; "0x" alone is not a prefix and fails as decimal.
  s = TrimBlanks(s);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (!s.empty() && s.front() == '$') {
    base = 16;
    s.remove_prefix(1);
  } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty())
    return false;
  std::uint64_t magnitude = 0;
  auto res = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
  if (res.ec != std::errc() || res.ptr != s.data() + s.size())
    return false;
  constexpr auto maxPositive = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // A negative magnitude may reach 2^63, so the int64 minimum is accepted; 0 - magnitude in
  // unsigned arithmetic then converts to it.
  if (magnitude > maxPositive + (negative ? 1 : 0))
    return false;
  value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return true;
}

bool TryStrToInt(std::string_view s, int& value)
{
  std::int64_t v = 0;
  // Values outside int fail instead of being cut.
  if (!TryStrToInt64(s, v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
    return false;
  value = static_cast<int>(v);
  return true;
}

int StrToInt(std::string_view s)
{
  int v = 0;
  if (!TryStrToInt(s, v))
    throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
  return v;
}

std::int64_t StrToInt64(std::string_view s)
{
  std::int64_t v = 0;
  if (!TryStrToInt64(s, v))
    throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
  return v;
}

int StrToIntDef(std::string_view s, int defaultValue)
{
  int v = 0;
  return TryStrToInt(s, v) ? v : defaultValue;
}

bool TryStrToFloat(std::string_view s, double& value)
{
  s = TrimBlanks(s);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // from_chars would take a '-' of its own, so a second sign such as "+-1" is refused here.
  if (s.empty() || s.front() == '+' || s.front() == '-')
    return false;
  double v = 0;
  auto res = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  // Trailing characters fail. "1e-400" is out of range with a negative exponent and becomes 0,
  // while "1e400" fails.
  if (res.ptr != s.data() + s.size())
    return false;
  if (res.ec == std::errc::result_out_of_range) {
    // Underflow (a negative exponent) reads as zero; overflow is not a number we can hold.
    const auto e = s.find_first_of("eE");
    if (e == std::string_view::npos || e + 1 >= s.size() || s[e + 1] != '-')
      return false;
    v = 0;
  } else if (res.ec != std::errc()) {
    return false;
  }
  value = negative ? -v : v;
  return true;
}

double StrToFloat(std::string_view s)
{
  double v = 0;
  if (!TryStrToFloat(s, v))
    throw EConvertError("'" + std::string(s) + "' is not a valid floating point value");
  return v;
}

double StrToFloatDef(std::string_view s, double defaultValue)
{
  double v = 0;
  return TryStrToFloat(s, v) ? v : defaultValue;
}

// ---- Random numbers --------------------------------------------------------

namespace {
// Starts at 0, so the sequence is the same on every run until Randomize or SetRandSeed.
std::uint32_t g_randSeed = 0;

std::uint32_t NextRandom()
{
  // Multiply and add modulo 2^32; the new seed is also the result.
  g_randSeed = g_randSeed * 0x08088405u + 1u;
  return g_randSeed;
}
}  // namespace

double Random()
{
  // Dividing by 2^32 maps the seed into [0, 1).
  return static_cast<double>(NextRandom()) / 4294967296.0;
}

int Random(int range)
{
  // The seed advances even when range is 0 or negative. The high 32 bits of seed times range lie
  // in 0..range-1: a seed of 2^31 with range 10 gives 5.
  const std::uint32_t r = NextRandom();
  if (range <= 0)
    return 0;
  return static_cast<int>((static_cast<std::uint64_t>(r) * static_cast<std::uint32_t>(range)) >> 32);
}

std::uint32_t RandSeed() { return g_randSeed; }
void SetRandSeed(std::uint32_t seed) { g_randSeed = seed; }

void Randomize()
{
  const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  // Folds the high half of the clock count into the low 32 bits.
  g_randSeed = static_cast<std::uint32_t>(ticks ^ (ticks >> 32));
}

}  // namespace vrk

// ---- UTF-8 text ------------------------------------------------------------

namespace vrk {

namespace {

bool IsContinuationByte(char c)
{
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

QString ToQ(std::string_view s)
{
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

std::string FromQ(const QString& s)
{
  const QByteArray bytes = s.toUtf8();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Bytes of the character at s[at]: a byte that begins no whole, well-formed
// UTF-8 sequence (a stray continuation byte, a cut sequence, the leads 0xC0,
// 0xC1 and 0xF5 to 0xFF, an overlong form, a surrogate, a code past U+10FFFF)
// is a character of its own, as a UTF-8 decoder counts it, so that malformed
// text is counted and cut by bytes and never takes more than four bytes a
// character.
std::size_t Utf8CharBytes(std::string_view s, std::size_t at)
{
  const auto lead = static_cast<unsigned char>(s[at]);
  if (lead < 0xC2 || lead > 0xF4)
    return 1;
  // The second byte's range is narrower after some leads.
  unsigned char low = 0x80, high = 0xBF;
  std::size_t length = 2;
  if (lead >= 0xF0) {
    length = 4;
    low = lead == 0xF0 ? 0x90 : low;
    high = lead == 0xF4 ? 0x8F : high;
  } else if (lead >= 0xE0) {
    length = 3;
    low = lead == 0xE0 ? 0xA0 : low;
    high = lead == 0xED ? 0x9F : high;
  }
  if (s.size() - at < length)
    return 1;
  // E0 80 80 is one byte, since after E0 the second byte must be at least A0; F0 9F at the text's
  // end is too short and is also one byte.
  const auto second = static_cast<unsigned char>(s[at + 1]);
  if (second < low || second > high)
    return 1;
  for (std::size_t k = 2; k < length; ++k)
    if (!IsContinuationByte(s[at + k]))
      return 1;
  return length;
}

// Byte offset of the character with zero-based number n (s.size() when past the end).
std::size_t Utf8Offset(std::string_view s, int n)
{
  std::size_t i = 0;
  for (; i < s.size() && n > 0; --n)
    i += Utf8CharBytes(s, i);
  return i;
}

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool IsBlankOrControl(char c)
{
  return static_cast<unsigned char>(c) <= ' ';
}

}  // namespace

int Utf8Length(std::string_view s)
{
  int n = 0;
  for (std::size_t i = 0; i < s.size(); i += Utf8CharBytes(s, i))
    ++n;
  return n;
}

std::string Utf8Copy(std::string_view s, int index1, int count)
{
  if (count <= 0)
    return {};
  // index1 counts from 1, and values below 1 start at the first character. Utf8Copy("aßc", 2, 1)
  // starts at byte 1 and takes the 2-byte "ß".
  const std::size_t from = Utf8Offset(s, std::max(index1, 1) - 1);
  const std::size_t to = from + Utf8Offset(s.substr(from), count);
  return std::string(s.substr(from, to - from));
}

// Unicode case mapping through Qt, while UpperCase and LowerCase change ASCII letters only and
// leave every other byte as it is.
std::string AnsiUpperCase(std::string_view s) { return FromQ(ToQ(s).toUpper()); }
std::string AnsiLowerCase(std::string_view s) { return FromQ(ToQ(s).toLower()); }

std::string UpperCase(std::string_view s)
{
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), AsciiUpper);
  return out;
}

std::string LowerCase(std::string_view s)
{
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), AsciiLower);
  return out;
}

int CompareText(std::string_view a, std::string_view b)
{
  // Compares bytes after upper-casing ASCII letters and returns -1, 0 or 1; when one string is a
  // prefix of the other, the shorter sorts first.
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(AsciiUpper(a[i]));
    const auto cb = static_cast<unsigned char>(AsciiUpper(b[i]));
    if (ca != cb)
      return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size())
    return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool SameText(std::string_view a, std::string_view b)
{
  return a.size() == b.size() && CompareText(a, b) == 0;
}

int AnsiCompareText(std::string_view a, std::string_view b)
{
  auto isAscii = [](std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 128; });
  };
  // All-ASCII pairs compare bytes with letters lower-cased; other pairs use Qt's case-insensitive
  // compare, cut to -1, 0 or 1.
  if (isAscii(a) && isAscii(b)) {  // the same order as folding, without the conversion
    const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
    if (ia == a.end() || ib == b.end())
      return ia == a.end() ? (ib == b.end() ? 0 : -1) : 1;
    return AsciiLower(*ia) < AsciiLower(*ib) ? -1 : 1;
  }
  const int r = ToQ(a).compare(ToQ(b), Qt::CaseInsensitive);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

bool AnsiSameText(std::string_view a, std::string_view b)
{
  return AnsiCompareText(a, b) == 0;
}

std::string TrimLeft(std::string_view s)
{
  std::size_t i = 0;
  // Every byte up to the blank is trimmed, control characters included; UTF-8 sequence bytes are
  // all 0x80 or above and are never trimmed.
  while (i < s.size() && IsBlankOrControl(s[i]))
    ++i;
  return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s)
{
  std::size_t n = s.size();
  while (n > 0 && IsBlankOrControl(s[n - 1]))
    --n;
  return std::string(s.substr(0, n));
}

std::string Trim(std::string_view s)
{
  return TrimRight(TrimLeft(s));
}

// ---- Pattern formatting ----------------------------------------------------

namespace {

// One section of a pattern, split into the parts that the number fills.
struct FloatPattern {
  std::string prefix;             // literals before the first placeholder
  std::string integerPart;        // placeholders and literals of the integer digits
  std::string fractionPart;       // placeholders and literals after the point
  std::string suffix;             // literals after the last placeholder
  bool hasPoint = false;
  bool thousands = false;
  bool hasPlaceholder = false;
  bool exponent = false;
  char exponentLetter = 'E';
  bool exponentAlwaysSigned = false;
  int exponentDigits = 0;
};

bool IsPlaceholder(char c) { return c == '0' || c == '#'; }

// Splits at ';' outside quotes.
std::vector<std::string> SplitSections(std::string_view format)
{
  // There is always at least one section. Quote characters stay in the section text for
  // ParsePattern, and a ';' inside quotes does not split.
  std::vector<std::string> sections(1);
  char quote = 0;
  for (char c : format) {
    if (quote) {
      if (c == quote)
        quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      sections.emplace_back();
      continue;
    }
    sections.back() += c;
  }
  return sections;
}

// Literal text is kept with a marker byte in front of each character so that
// a quoted '0' or '.' is never taken for a placeholder.
constexpr char kLiteral = '\x01';

FloatPattern ParsePattern(std::string_view section)
{
  FloatPattern p;
  // target is the part that placeholders now go to. Literals wait in pendingLiterals and join the
  // current target only when another placeholder, point or exponent follows. Literals between
  // placeholders stay inside that part; those before the first placeholder go to prefix, and those
  // after the last one end in suffix.
  std::string* target = &p.prefix;
  std::string pendingLiterals;  // literals seen after the last placeholder
  auto flushPending = [&] {
    *target += pendingLiterals;
    pendingLiterals.clear();
  };
  for (std::size_t i = 0; i < section.size(); ++i) {
    const char c = section[i];
    if (c == '"' || c == '\'') {
      const std::size_t end = section.find(c, i + 1);
      const std::string_view text =
          section.substr(i + 1, (end == std::string_view::npos ? section.size() : end) - i - 1);
      for (char t : text) {
        pendingLiterals += kLiteral;
        pendingLiterals += t;
      }
      i = end == std::string_view::npos ? section.size() : end;
      continue;
    }
    // An 'E' or 'e' after a placeholder, followed by a sign and at least one '0', starts the
    // exponent, and the count of zeros is its minimum digit count; without a zero it is a literal.
    if (p.hasPlaceholder && !p.exponent && (c == 'E' || c == 'e') && i + 1 < section.size() &&
        (section[i + 1] == '+' || section[i + 1] == '-')) {
      std::size_t j = i + 2;
      while (j < section.size() && section[j] == '0')
        ++j;
      if (j > i + 2) {
        flushPending();
        p.exponent = true;
        p.exponentLetter = c;
        p.exponentAlwaysSigned = section[i + 1] == '+';
        p.exponentDigits = static_cast<int>(j - i - 2);
        target = &p.suffix;
        i = j - 1;
        continue;
      }
    }
    if (p.exponent) {
      pendingLiterals += kLiteral;
      pendingLiterals += c;
      continue;
    }
    if (IsPlaceholder(c)) {
      if (!p.hasPlaceholder) {
        p.prefix += pendingLiterals;
        pendingLiterals.clear();
        target = p.hasPoint ? &p.fractionPart : &p.integerPart;
      }
      flushPending();
      p.hasPlaceholder = true;
      *target += c;
      continue;
    }
    // Only the first point counts. A point before any placeholder leaves prefix as target, and the
    // first placeholder then goes to the fraction, so ".00" has an empty integer part and formats
    // 0.5 as ".50".
    if (c == '.' && !p.hasPoint) {
      flushPending();
      p.hasPoint = true;
      if (target == &p.integerPart || p.hasPlaceholder)
        target = &p.fractionPart;
      continue;
    }
    // A comma anywhere before the point turns on grouping and is not kept.
    if (c == ',' && !p.hasPoint) {
      p.thousands = true;
      continue;
    }
    pendingLiterals += kLiteral;
    pendingLiterals += c;
  }
  p.suffix += pendingLiterals;
  // With no placeholder the whole section is literal text, which FormatSection returns unchanged.
  if (!p.hasPlaceholder) {
    p.prefix += p.suffix;
    p.suffix.clear();
  }
  return p;
}

std::string Unmark(const std::string& s)
{
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == kLiteral && i + 1 < s.size())
      out += s[++i];
    else
      out += s[i];
  }
  return out;
}

int CountPlaceholders(const std::string& part, char which = 0)
{
  int n = 0;
  for (std::size_t i = 0; i < part.size(); ++i) {
    if (part[i] == kLiteral) {
      ++i;
      continue;
    }
    if (which ? part[i] == which : IsPlaceholder(part[i]))
      ++n;
  }
  return n;
}

// Placeholders from the leftmost '0' on must all be filled.
int MinIntegerDigits(const std::string& part)
{
  int n = 0;
  bool seenZero = false;
  for (std::size_t i = 0; i < part.size(); ++i) {
    if (part[i] == kLiteral) {
      ++i;
      continue;
    }
    seenZero = seenZero || part[i] == '0';
    if (seenZero)
      ++n;
  }
  return n;
}

// Fraction placeholders up to the last '0' must all be filled.
int MinFractionDigits(const std::string& part)
{
  int n = 0, count = 0;
  for (std::size_t i = 0; i < part.size(); ++i) {
    if (part[i] == kLiteral) {
      ++i;
      continue;
    }
    ++count;
    if (part[i] == '0')
      n = count;
  }
  return n;
}

std::string GroupThousands(const std::string& digits)
{
  std::string out;
  const std::size_t n = digits.size();
  for (std::size_t i = 0; i < n; ++i) {
    // A comma goes before each group of three counted from the right: "1234567" gives "1,234,567".
    if (i > 0 && (n - i) % 3 == 0)
      out += ',';
    out += digits[i];
  }
  return out;
}

// Integer digits go right to left into the placeholders; the leftmost one takes
// whatever is left. Literals between placeholders stay where they are.
std::string PlaceIntegerDigits(const FloatPattern& p, std::string digits)
{
  // An integer part "00-00" with a literal '-' and digits "12345" fills 5 and 4 from the right,
  // keeps the '-', fills 3, and the leftmost placeholder takes the rest, "12", giving "123-45".
  const int placeholderCount = CountPlaceholders(p.integerPart);
  // With grouping or no placeholders, integer-part literals are moved after the digits.
  if (p.thousands || placeholderCount == 0) {
    std::string literals;
    for (std::size_t i = 0; i < p.integerPart.size(); ++i)
      if (p.integerPart[i] == kLiteral)
        literals += p.integerPart[++i];
    return (p.thousands ? GroupThousands(digits) : digits) + literals;
  }
  std::string out;
  int slot = 0;
  for (std::size_t i = p.integerPart.size(); i-- > 0;) {
    const char c = p.integerPart[i];
    if (i > 0 && p.integerPart[i - 1] == kLiteral) {
      out.insert(out.begin(), c);
      --i;
      continue;
    }
    ++slot;
    if (slot == placeholderCount) {
      out.insert(0, digits);
      digits.clear();
    } else if (!digits.empty()) {
      out.insert(out.begin(), digits.back());
      digits.pop_back();
    }
  }
  return out;
}

std::string PlaceFractionDigits(const FloatPattern& p, const std::string& digits)
{
  std::string out;
  std::size_t next = 0;
  // Digits fill the fraction placeholders left to right; placeholders beyond the digits stay
  // empty, while literals are always copied.
  for (std::size_t i = 0; i < p.fractionPart.size(); ++i) {
    if (p.fractionPart[i] == kLiteral) {
      out += p.fractionPart[++i];
      continue;
    }
    if (next < digits.size())
      out += digits[next++];
  }
  return out;
}

// Fixed text of |x| with `decimals` decimals, split at the point.
void FixedDigits(double x, int decimals, std::string& integerDigits, std::string& fractionDigits)
{
  char buf[512];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::fixed, decimals);
  std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
  const auto point = text.find('.');
  integerDigits = std::string(text.substr(0, point));
  fractionDigits = point == std::string_view::npos ? std::string() : std::string(text.substr(point + 1));
}

std::string TrimFraction(std::string fraction, int minDigits)
{
  while (static_cast<int>(fraction.size()) > minDigits && fraction.back() == '0')
    fraction.pop_back();
  return fraction;
}

bool AllZero(const std::string& digits)
{
  return digits.find_first_not_of('0') == std::string::npos;
}

// Formats |x| into the section; showMinus puts a '-' in front unless the digits are all zero.
std::string FormatSection(const FloatPattern& p, double x, bool showMinus)
{
  // Digits are rounded to the fraction placeholder count. Leading integer zeros are dropped and
  // padded back up to the '0' placeholders, and trailing fraction zeros are dropped down to the
  // last '0'. The point appears only when fraction digits remain. "#,##0.00" with 1234567.891
  // gives "1,234,567.89", and "0.00E+00" with 12345 gives "1.23E+04".
  if (!p.hasPlaceholder)
    return Unmark(p.prefix);
  const int maxDecimals = CountPlaceholders(p.fractionPart);
  const int minDecimals = MinFractionDigits(p.fractionPart);
  std::string integerDigits, fractionDigits, exponentText;
  if (p.exponent) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific, maxDecimals);
    const std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
    const auto e = text.find('e');
    const auto point = text.find('.');
    integerDigits = std::string(text.substr(0, std::min(point, e)));
    if (point != std::string_view::npos)
      fractionDigits = std::string(text.substr(point + 1, e - point - 1));
    int exponent = 0;
    // Skips a '+' before the exponent, which from_chars for integers does not accept.
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
    std::string digits = std::to_string(std::abs(exponent));
    if (static_cast<int>(digits.size()) < p.exponentDigits)
      digits.insert(0, static_cast<std::size_t>(p.exponentDigits) - digits.size(), '0');
    exponentText = std::string(1, p.exponentLetter) +
                   (exponent < 0 ? "-" : (p.exponentAlwaysSigned ? "+" : "")) + digits;
  } else {
    FixedDigits(x, maxDecimals, integerDigits, fractionDigits);
  }
  // A value whose digits are all zero loses its minus sign: -0.001 with "0.00" gives "0.00".
  if (AllZero(integerDigits) && AllZero(fractionDigits))
    showMinus = false;
  const int minInteger = MinIntegerDigits(p.integerPart);
  integerDigits.erase(0, std::min(integerDigits.find_first_not_of('0'), integerDigits.size()));
  if (static_cast<int>(integerDigits.size()) < minInteger)
    integerDigits.insert(0, static_cast<std::size_t>(minInteger) - integerDigits.size(), '0');
  fractionDigits = TrimFraction(fractionDigits, minDecimals);

  std::string out = showMinus ? "-" : "";
  out += Unmark(p.prefix);
  out += PlaceIntegerDigits(p, integerDigits);
  if (!fractionDigits.empty())
    out += '.';
  out += PlaceFractionDigits(p, fractionDigits);
  out += exponentText;
  out += Unmark(p.suffix);
  return out;
}

}  // namespace

std::string FormatFloat(std::string_view format, double x)
{
  // A third section is used for exactly zero and a second one for negatives. Both format the
  // magnitude with no minus sign added, so "0.0;(0.0);nil" turns -2.5 into "(2.5)" and 0 into
  // "nil". An empty or missing section falls back to the first, which gets a leading minus for
  // negatives.
  if (std::isnan(x) || std::isinf(x) || format.empty())
    return FloatToStr(x);
  const std::vector<std::string> sections = SplitSections(format);
  if (x == 0 && sections.size() >= 3 && !sections[2].empty())
    return FormatSection(ParsePattern(sections[2]), 0, false);
  if (x < 0 && sections.size() >= 2 && !sections[1].empty())
    return FormatSection(ParsePattern(sections[1]), -x, false);
  return FormatSection(ParsePattern(sections[0]), std::fabs(x), x < 0);
}

// ---- Decimal separator -------------------------------------------------------

namespace {
// 0 means no separator has been set.
std::atomic<char> g_decimalSeparator{0};
}

char DecimalSeparator()
{
  // A stored separator wins; otherwise the default locale is asked on each call, and anything but
  // one ASCII character gives '.'.
  if (const char c = g_decimalSeparator.load())
    return c;
  const QString point = QLocale().decimalPoint();
  if (point.size() == 1 && point[0].unicode() < 128)
    return static_cast<char>(point[0].unicode());
  return '.';
}

void SetDecimalSeparator(char c)
{
  g_decimalSeparator.store(c);
}

void AdviseLargeBlock(void* block, std::size_t bytes) noexcept
{
  // Only blocks of at least 8 MiB are advised. The start is rounded up and the end down to 2 MiB
  // boundaries, and only the range between goes to madvise, whose result is ignored. For example,
  // 9 MiB from the 1 MiB mark advises the 8 MiB from 2 MiB to 10 MiB.
  constexpr std::uintptr_t kHuge = std::uintptr_t{1} << 21;
  if (bytes < 4 * kHuge)
    return;
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (start + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t last = (start + bytes) & ~(kHuge - 1);
  if (last > first)
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);  // a hint only
}

}  // namespace vrk
