#include "numerics/math1.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <type_traits>

#include "base/univconst.h"
#include "platform/sysutils.h"

namespace vrk {

namespace {

constexpr double kPi = std::numbers::pi;

// GaussRandom draws two values at a time and hands out the second on the next call.
bool gaussHasReserve = false;
double gaussReserve = 0;

// Seeds of the unit's own generator, drawn from the platform's generator at
// start-up, which therefore has advanced by three values when a program starts.
std::int64_t unitSeeds[3];

struct UnitStart {
  UnitStart()
  {
    gaussHasReserve = false;
    MathFeedBackProc = nullptr;
    for (auto& seed : unitSeeds)
      seed = Round(Random() * 990000);
  }
};
const UnitStart unitStart;

// mantissa * 10^exponent with one rounding: powers of ten are exact in the
// type up to 10^27, so 0.2 comes out as close as the type allows.
long double TimesPowerOfTen(long double mantissa, long double exponent)
{
  if (exponent < 0)
    return mantissa / std::pow(10.0L, -exponent);
  return mantissa * std::pow(10.0L, exponent);
}

long double FirstTickAtOrBeyond(long double a, long double step, long double dir)
{
  long double first = (std::trunc(a / step) - 1) * step;
  // At most two steps are needed; the bound keeps a huge a, which absorbs
  // step, from looping for ever.
  for (int i = 0; i < 4 && dir * (a - first) > 0.001L * std::fabs(step); ++i)
    first += step;
  return first;
}

}  // namespace

// ---- Tick spacing -----------------------------------------------------------

void CalcTickSpacing(long double a, long double b, int n, long double& first, long double& step,
                     int& minor)
{
  if (a == b) {
    first = a;
    step = 0;
    minor = 1;
    return;
  }
  const long double dir = a < b ? 1 : -1;
  const long double span = std::fabs(b - a);
  if (n == 0) {
    // Signed like every other step, so a descending scale walks towards b.
    step = dir;
    minor = span > 10 ? 1 : 5;
    first = FirstTickAtOrBeyond(a, step, dir);
    return;
  }
  long double g = std::log10(span / std::fabs(static_cast<long double>(n)));
  long double h = g - std::trunc(g);
  if (std::fabs(h) < 1e-10L || std::fabs(h) > 0.9999999999L) {
    h = 0;
    g = std::nearbyint(g);
  }
  if (g < 0 && h != 0)
    g -= 1;
  if (h < 0)
    h += 1;
  long double mantissa = 5;
  minor = 5;
  if (h < uc_lg2 + 1e-10L) {
    mantissa = 1;
  } else if (h < uc_lg5 + 1e-10L) {
    mantissa = 2;
    minor = 4;
  }
  step = dir * TimesPowerOfTen(mantissa, std::trunc(g));
  first = FirstTickAtOrBeyond(a, step, dir);
}

// ---- SI prefixes ------------------------------------------------------------

namespace {

int FloorDiv3(int e)
{
  return e >= 0 ? e / 3 : -((-e + 2) / 3);
}

// x / 10^(3f) with a single rounding: 10^k is exact in a double up to k = 22.
double ScaleByThousands(double x, int f)
{
  const double power = std::pow(10.0, 3 * std::abs(f));
  return f >= 0 ? x / power : x * power;
}

}  // namespace

std::string FormatSIPrefix(double value, int digits)
{
  const int d = std::clamp(digits, -9, 9);
  const int base = std::abs(d) >= 2 ? std::abs(d) - 1 : 0;
  if (value == 0 || !std::isfinite(value))
    return strff(value, 1, base);

  const double x = std::fabs(value);
  int e = FloorInt(Log10(x));
  int f = 0;
  std::string text;
  // A second round when rounding carries into the next decade (999.9 with
  // three digits is "1.00k", not "1000").
  for (int round = 0; round < 2; ++round) {
    f = std::clamp(FloorDiv3(e), -6, 4);
    const int decimals = std::max(0, base - (e - 3 * f));
    text = strff(ScaleByThousands(x, f), 1, decimals);
    double shown = 0;
    if (!TryStrToFloat(text, shown) || shown < std::pow(10.0, e - 3 * f + 1))
      break;
    ++e;
  }

  if (f != 0) {
    const char letter = "afpnum kMGT"[f + 6];
    const auto point = text.find('.');
    if (d <= -2 && point != std::string::npos)
      text[point] = letter;
    else
      text += letter;
  }
  if (value < 0)
    text.insert(text.begin(), '-');
  return text;
}

// ---- Small routines ---------------------------------------------------------

double Log10(double x)
{
  // The library's log10 is exact at powers of ten, where ln x / ln 10 is not
  // (ln 1000 / ln 10 falls just below 3).
  if (!(x > 0))
    throw EMathError("logarithm: invalid argument");
  return std::log10(x);
}

std::int32_t FloorInt(double x)
{
  const int r = RoundInt(x);
  if (r > x && r != INT32_MIN)
    return r - 1;
  return r;
}

int SignOf(double x)
{
  return x >= 0 ? 1 : -1;
}

void ExChange(std::int32_t& a, std::int32_t& b)
{
  std::swap(a, b);
}

void ExChange(double& a, double& b)
{
  std::swap(a, b);
}

void ExChange(long double& a, long double& b)
{
  std::swap(a, b);
}

// ---- Sorting ----------------------------------------------------------------

namespace {

// One comb pass over the pairs (k, k + gap) for k in [0, len) of a block whose
// second halves do not overlap the first. Equal values never move.
template <typename T, bool Ascending>
bool CombBlock(T* __restrict lo, T* __restrict hi, std::size_t len)
{
  unsigned swapped = 0;
  for (std::size_t k = 0; k < len; ++k) {
    const T a = lo[k];
    const T b = hi[k];
    const bool exchange = Ascending ? a > b : a < b;
    lo[k] = exchange ? b : a;
    hi[k] = exchange ? a : b;
    swapped |= exchange;
  }
  return swapped != 0;
}

// The compiler does not turn selects of doubles into vector code by itself
// (a comparison might trap), so the double pass spells out pairs of lanes.
using DoublePair = double __attribute__((vector_size(16)));
using MaskPair = std::int64_t __attribute__((vector_size(16)));

template <bool Ascending>
bool CombBlockOfDoubles(double* __restrict lo, double* __restrict hi, std::size_t len)
{
  MaskPair swapped = {};
  std::size_t k = 0;
  for (; k + 2 <= len; k += 2) {
    DoublePair a, b;
    std::memcpy(&a, lo + k, sizeof a);
    std::memcpy(&b, hi + k, sizeof b);
    const MaskPair exchange = Ascending ? a > b : a < b;
    const DoublePair newLo = exchange ? b : a;
    const DoublePair newHi = exchange ? a : b;
    std::memcpy(lo + k, &newLo, sizeof newLo);
    std::memcpy(hi + k, &newHi, sizeof newHi);
    swapped |= exchange;
  }
  const bool tail = CombBlock<double, Ascending>(lo + k, hi + k, len - k);
  return tail || swapped[0] != 0 || swapped[1] != 0;
}

template <typename T, bool Ascending>
bool CombPass(T* data, std::size_t n, std::size_t gap)
{
  bool swapped = false;
  if (gap == 1) {
    // Blocks of one pair do not pay; by now the data is nearly in order, so
    // a plain loop's branches are well predicted.
    for (std::size_t i = 0; i + gap < n; ++i) {
      if (Ascending ? data[i] > data[i + gap] : data[i] < data[i + gap]) {
        std::swap(data[i], data[i + gap]);
        swapped = true;
      }
    }
    return swapped;
  }
  // Pairs within a block of gap consecutive starts are independent; blocks
  // must run in order because each reads what the previous one wrote.
  for (std::size_t start = 0; start + gap < n; start += gap) {
    const std::size_t len = std::min(gap, n - gap - start);
    if constexpr (std::is_same_v<T, double>)
      swapped |= CombBlockOfDoubles<Ascending>(data + start, data + start + gap, len);
    else
      swapped |= CombBlock<T, Ascending>(data + start, data + start + gap, len);
  }
  return swapped;
}

template <typename T>
void CombSort(std::span<T> data, bool ascending)
{
  const std::size_t n = data.size();
  if (n <= 1)
    return;
  std::size_t gap = n;
  bool swapped = false;
  do {
    gap = std::max<std::size_t>(1, static_cast<std::size_t>(static_cast<double>(gap) / 1.3));
    swapped = ascending ? CombPass<T, true>(data.data(), n, gap)
                        : CombPass<T, false>(data.data(), n, gap);
    // Wraps instead of overflowing in a long-running program.
    ProcStat = static_cast<std::int32_t>(static_cast<std::uint32_t>(ProcStat) + 1u);
    if (MathFeedBackProc)
      MathFeedBackProc(ProcStat);
  } while (gap > 1 || swapped);
}

}  // namespace

void SortArray(std::span<double> data, bool ascending)
{
  CombSort(data, ascending);
}

void SortArray(std::span<std::int32_t> data, bool ascending)
{
  CombSort(data, ascending);
}

int SortIntoArray(std::span<double> data, double value, bool ascending, bool allowEqual)
{
  const auto at = std::find_if(data.begin(), data.end(), [&](double element) {
    return ascending ? element >= value : element <= value;
  });
  if (at == data.end())
    return -1;
  if (*at == value && !allowEqual)
    return -1;
  std::copy_backward(at, data.end() - 1, data.end());
  *at = value;
  return static_cast<int>(at - data.begin());
}

void InsertIntoArray(std::span<std::int32_t> data, int value, int index)
{
  if (index < 0 || static_cast<std::size_t>(index) >= data.size())
    return;
  const auto at = data.begin() + index;
  std::copy_backward(at, data.end() - 1, data.end());
  *at = value;
}

// ---- Random numbers ---------------------------------------------------------

double GaussRandom()
{
  if (gaussHasReserve) {
    gaussHasReserve = false;
    return gaussReserve;
  }
  double u1 = 0;
  double u2 = 0;
  double s = 0;
  do {
    u1 = 2 * Random() - 1;
    u2 = 2 * Random() - 1;
    s = u1 * u1 + u2 * u2;
  } while (s <= 0 || s >= 1);
  const double f = std::sqrt(-2 * std::log(s) / s);
  gaussReserve = u1 * f;
  gaussHasReserve = true;
  return u2 * f;
}

bool BRandom(double p)
{
  if (p >= 1)
    return true;
  return Random() < p;
}

// ---- Angles -----------------------------------------------------------------

double PolarAngle(double x, double y)
{
  if (x == 0)
    return y > 0 ? kPi / 2 : 3 * kPi / 2;
  double angle = std::atan(y / x);
  if (x < 0)
    angle += kPi;
  if (angle < 0)
    angle += 2 * kPi;
  if (angle > 2 * kPi)
    angle -= 2 * kPi;
  return angle;
}

namespace {

std::string TwoDigits(std::int64_t v)
{
  std::string text = std::to_string(v);
  if (v < 10)
    text.insert(text.begin(), '0');
  return text;
}

std::string Fraction(std::int64_t v, int decimals)
{
  if (decimals == 0)
    return {};
  std::string digits = std::to_string(v);
  std::string text(1, '.');
  text.append(static_cast<std::size_t>(decimals) - digits.size(), '0');
  return text.append(digits);
}

}  // namespace

std::string DegreeToStr(double angle, TDegreeFormat format, int decimals)
{
  decimals = std::clamp(decimals, 0, 9);
  if (!std::isfinite(angle))
    return StrReal(angle, 0, decimals);

  // Rounding once, in units of the last part shown, carries 59.999' into the
  // next degree instead of showing 60'.
  const std::int64_t partsPerDegree = format == dfDegMin ? 60 : format == dfDegMinSec ? 3600 : 1;
  const auto scale = static_cast<std::int64_t>(std::pow(10.0, decimals));
  const std::int64_t total =
      Round(std::fabs(angle) * static_cast<double>(partsPerDegree) * static_cast<double>(scale));
  const std::int64_t fraction = total % scale;
  const std::int64_t parts = total / scale;
  const std::string sign = angle < 0 && total != 0 ? "-" : "";
  const std::string degreeSign = "\u00B0";

  switch (format) {
  case dfDegMin:
    return sign + std::to_string(parts / 60) + degreeSign + TwoDigits(parts % 60) +
           Fraction(fraction, decimals) + "'";
  case dfDegMinSec:
    return sign + std::to_string(parts / 3600) + degreeSign + TwoDigits(parts / 60 % 60) + "'" +
           TwoDigits(parts % 60) + Fraction(fraction, decimals) + "\"";
  case dfDeg:
    return sign + std::to_string(parts) + Fraction(fraction, decimals) + degreeSign;
  case dfNumeric:
    break;
  }
  return sign + std::to_string(parts) + Fraction(fraction, decimals);
}

}  // namespace vrk
