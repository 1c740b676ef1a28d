#include "platform/sysutils.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>

namespace vrk {

// ---- Rounding --------------------------------------------------------------

double RoundHalfEven(double x)
{
  return std::nearbyint(x);  // the default rounding mode rounds halves to even
}

namespace {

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

std::string_view TrimBlanks(std::string_view s)
{
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  return s;
}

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
  if (std::isnan(x))
    return PadLeft("Nan", width);
  if (std::isinf(x))
    return PadLeft(x > 0 ? "+Inf" : "-Inf", width);
  if (decimals < 0 || std::fabs(x) >= 1e36L)
    return ExponentForm(x, width);
  char buf[128];
  auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
  return PadLeft(std::string(buf, res.ptr), width);
}

std::string FloatToStr(double x)
{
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
  return StrReal(x, 0, std::max(decimals, 0));
}

std::string IntToStr(std::int64_t v)
{
  return std::to_string(v);
}

std::string IntToHex(std::int64_t v, int digits)
{
  char buf[32];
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
  if (magnitude > maxPositive + (negative ? 1 : 0))
    return false;
  value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return true;
}

bool TryStrToInt(std::string_view s, int& value)
{
  std::int64_t v = 0;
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
  if (s.empty() || s.front() == '+' || s.front() == '-')
    return false;
  double v = 0;
  auto res = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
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
std::uint32_t g_randSeed = 0;

std::uint32_t NextRandom()
{
  g_randSeed = g_randSeed * 0x08088405u + 1u;
  return g_randSeed;
}
}  // namespace

double Random()
{
  return static_cast<double>(NextRandom()) / 4294967296.0;
}

int Random(int range)
{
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
  g_randSeed = static_cast<std::uint32_t>(ticks ^ (ticks >> 32));
}

}  // namespace vrk
