/*
 * Fits univariate models to the points a TRegressor collects. EnterStatValue and ImportASC store
 * each point in points_ (column 1 x, column 2 y, row i for point i) and fold it into the running
 * sums of Sums, whose flags record non-positive and zero values. The reciprocal, hyperbolic,
 * logarithmic, power, exponential, Hoerl and circle fits and the statistics work from those sums
 * alone. The linear, parabola, Gaussian and polynomial fits go back to the stored points. Each fit
 * sets its outputs before any check (w of the Gaussian fit to kMaxReal, the rest to 0), so a
 * refusal through Refuse leaves them so.
 */
#include "numerics/math2.h"
#include "numerics/math2_p.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <span>

#include "base/dstruct.h"
#include "base/filesys.h"
#include "base/stringl.h"
#include "base/univconst.h"
#include "numerics/math1.h"
#include "numerics/matrix.h"
#include "numerics/vector.h"
#include "platform/sysutils.h"
#include "platform/textfile.h"

namespace vrk {

using math2_detail::kMaxReal;

// ---- Curve fitting ---------------------------------------------------------------------

namespace {

// Bits of Sums::flags, set by AddToSums and kept until Init, so one offending point makes every
// fit that tests the bit refuse.
enum : unsigned {
  kXNotPositive = 1u << 0,
  kYNotPositive = 1u << 1,
  kXZero = 1u << 2,
  kYZero = 1u << 3,
};
// A value whose magnitude is at or below this counts as zero for kXZero and kYZero and for the
// reciprocal sums.
constexpr double kTiny = 1e-30;
// ScaleFromLog refuses any lnA below this bound.
constexpr double kLnMinDouble = -744.44;

// Every refusal goes through here, so each message begins with the fit's name, as TRegressor
// promises.
[[noreturn]] void Refuse(const std::string& fit, const std::string& reason)
{
  throw EVRKMath2Error(fit + ": " + reason);
}

// r^2 from the explained and the total sum of squares; a fit to data that are
// all equal is perfect (their total is 0 but for rounding).
double RSquared(double explained, double sumYY, double sumY, double n, bool yAllEqual)
{
  // Total sum of squares about the mean: y = 1, 2, 3 gives 14 - 36/3 = 2.
  const double total = sumYY - sumY * sumY / n;
  if (yAllEqual || total == 0)
    return 1;
  // explained is the sum of fitted times observed values; for an exact fit it equals sumYY and r2
  // comes out 1.
  return (explained - sumY * sumY / n) / total;
}

// Least squares Y = k0 + k1 X from the sums of the transformed variables.
void FitTransformed(const std::string& fit, bool xAllEqual, bool yAllEqual, double n, double sX,
                    double sY, double sXX, double sXY, double sYY, double& k0, double& k1,
                    double& r2)
{
  // d is n^2 times the variance of X. For y = 2x + 1 at x = 1, 2, 3: d = 42 - 36 = 6, sY = 15, sXY
  // = 34, so k0 = (210 - 204)/6 = 1 and k1 = (102 - 90)/6 = 2.
  const double d = n * sXX - sX * sX;
  // Written as !(d > 0) so that a NaN d is refused as well.
  if (xAllEqual || !(d > 0))
    Refuse(fit, "x values must not all be equal");
  k0 = (sY * sXX - sX * sXY) / d;
  k1 = (n * sXY - sX * sY) / d;
  r2 = RSquared(k0 * sY + k1 * sXY, sYY, sY, n, yAllEqual);
}

// The bits to test and the reason given when any of them is set.
struct FlagCheck {
  unsigned flags;
  const char* reason;
};
// The four common checks; CalcReciLogFit joins two bits under one reason to require positive y.
constexpr FlagCheck kNeedYNonZero{kYZero, "y values must not be zero"};
constexpr FlagCheck kNeedXNonZero{kXZero, "x values must not be zero"};
constexpr FlagCheck kNeedYPositive{kYNotPositive, "y values must not be negative or zero"};
constexpr FlagCheck kNeedXPositive{kXNotPositive, "x values must not be negative or zero"};

// The refusals of the fits from the running sums, in the order given.
void CheckData(const std::string& fit, int numData, unsigned flags,
               std::initializer_list<FlagCheck> checks)
{
  // These fits need at least three points, although CalcLinFit takes two.
  if (numData <= 2)
    Refuse(fit, "not enough data points");
  // When several checks fail, the first in the list supplies the message.
  for (const FlagCheck& check : checks)
    if (flags & check.flags)
      Refuse(fit, check.reason);
}

// e^lnA, refused where it leaves the doubles.
double ScaleFromLog(const std::string& fit, double lnA)
{
  // A result that underflows past the bound or overflows to infinity is refused.
  const double scale = std::exp(lnA);
  if (lnA < kLnMinDouble || !std::isfinite(scale))
    Refuse(fit, "cannot fit function");
  return scale;
}

// c1Known and c2Known tell whether the data determined c1 and c2; where not, they stay 0.
struct Parabola {
  double c0 = 0, c1 = 0, c2 = 0, r2 = 0;
  bool c1Known = false, c2Known = false;
};

// v = c0 + c1 u + c2 u^2 by least squares; c1 and c2 stay 0 where the data
// cannot determine them (all u equal; fewer than three different u).
Parabola FitParabola(std::span<const double> u, std::span<const double> v, bool uAllEqual,
                     bool vAllEqual)
{
  const double n = static_cast<double>(u.size());
  double su = 0, sv = 0, suu = 0, su3 = 0, su4 = 0, suv = 0, su2v = 0, svv = 0;
  for (std::size_t i = 0; i < u.size(); ++i) {
    const double uu = u[i] * u[i];
    su += u[i];
    sv += v[i];
    suu += uu;
    su3 += uu * u[i];
    su4 += uu * uu;
    suv += u[i] * v[i];
    su2v += uu * v[i];
    svv += v[i] * v[i];
  }
  Parabola p;
  // r is n^2 times the variance of u; it is 0 when all u are equal.
  const double r = suu * n - su * su;
  const double t = r * (su4 * n - suu * suu);
  const double uu = su3 * n - suu * su;
  const double vv = suv * n - sv * su;
  // t >= uu^2 always; equality (to rounding) means the u take two values only.
  p.c2Known = !uAllEqual && t - uu * uu > 1e-12 * t;
  // Cramer's rule on the normal equations after the constant has been eliminated.
  if (p.c2Known)
    p.c2 = (r * (su2v * n - suu * sv) - uu * vv) / (t - uu * uu);
  p.c1Known = !uAllEqual && r > 0;
  if (p.c1Known)
    p.c1 = (vv - p.c2 * uu) / r;
  // c0 makes the fit pass through the mean point of the transformed data.
  p.c0 = (sv - p.c1 * su - p.c2 * suu) / n;
  // The explained sum in the same form RSquared expects.
  p.r2 = RSquared(sv * p.c0 + suv * p.c1 + p.c2 * su2v, svv, sv, n, vAllEqual);
  return p;
}

}  // namespace

// The point store starts at 2 x 1000 and, with the spline vectors, belongs to this component.
TRegressor::TRegressor(TComponent* owner)
    : TComponent(owner), sums_(std::make_unique<Sums>()), spline_(std::make_unique<Spline>())
{
  points_ = new TMatrix(this);
  points_->Resize(2, 1000);
  spline_->x = new TVector(this);
  spline_->y = new TVector(this);
  spline_->weights = new TVector(this);
  Init();
}

TRegressor::~TRegressor() = default;

// Clears the sums and every point together; a fit after Init sees no data until points are entered
// again.
void TRegressor::Init()
{
  *sums_ = Sums{};
  numData_ = 0;
  points_->Fill(0);
  spline_->valid = false;
}

// Callers pass consecutive i, so one step of 1000 more rows is enough.
void TRegressor::StorePoint(int i, double x, double y)
{
  if (i > points_->NrOfRows())
    points_->Resize(2, points_->NrOfRows() + 1000);
  points_->SetVal(1, i, x);
  points_->SetVal(2, i, y);
}

void TRegressor::AddToSums(double x, double y)
{
  Sums& s = *sums_;
  const double big = kMaxReal;
  const bool xTiny = std::fabs(x) <= kTiny;
  const bool yTiny = std::fabs(y) <= kTiny;
  // Zero also counts as not positive, so the fits that need logarithms refuse x = 0.
  if (x <= 0)
    s.flags |= kXNotPositive;
  if (y <= 0)
    s.flags |= kYNotPositive;
  if (xTiny)
    s.flags |= kXZero;
  if (yTiny)
    s.flags |= kYZero;

  // Power sums up to the fourth order feed the circle fit and CalcStatistics.
  s.x += x;
  s.y += y;
  s.x2 += x * x;
  s.y2 += y * y;
  s.xMinusY += x - y;
  s.xMinusY2 += (x - y) * (x - y);
  s.xy += x * y;
  s.x2y += x * x * y;
  s.xy2 += x * y * y;
  s.x3 += x * x * x;
  s.y3 += y * y * y;
  s.x4 += x * x * x * x;
  s.y4 += y * y * y * y;

  // Reciprocals of values that are zero in effect take a huge stand-in; the
  // fits that need them refuse such data by the flags above.
  const double recX = xTiny ? big : 1 / x;
  const double recY = yTiny ? big : 1 / y;
  s.recX += recX;
  s.recY += recY;
  s.recX2 += xTiny ? big * big : 1 / (x * x);
  s.recY2 += yTiny ? big * big : 1 / (y * y);
  s.xOverY += yTiny ? x * big : x / y;
  s.yOverX += xTiny ? y * big : y / x;
  if (xTiny && yTiny)
    s.recXY += big * big;
  else if (xTiny)
    s.recXY += big / y;
  else if (yTiny)
    s.recXY += big / x;
  else
    s.recXY += 1 / (x * y);

  // Logarithmic sums take only positive values; the fits that read them refuse through the flags
  // whenever a point was skipped.
  if (x > 0) {
    const double lx = std::log(x);
    s.lnX += lx;
    s.lnX2 += lx * lx;
    s.yLnX += y * lx;
    s.xLnX += x * lx;
    s.lnXOverY += lx * recY;
  }
  if (y > 0) {
    const double ly = std::log(y);
    s.lnY += ly;
    s.lnY2 += ly * ly;
    s.xLnY += x * ly;
    s.x2LnY += x * x * ly;
    if (x > 0)
      s.lnXlnY += std::log(x) * ly;
  }
  // The fits take minX == maxX (or minY == maxY) as all values being equal.
  s.minX = std::min(s.minX, x);
  s.maxX = std::max(s.maxX, x);
  s.minY = std::min(s.minY, y);
  s.maxY = std::max(s.maxY, y);
}

// Invalidates the spline so that PrepareSpline runs again before SmoothedSpline uses the new
// point.
void TRegressor::EnterStatValue(double x, double y)
{
  StorePoint(numData_ + 1, x, y);
  ++numData_;
  AddToSums(x, y);
  spline_->valid = false;
}

double TRegressor::DataX(int i) const
{
  return i >= 1 && i <= numData_ ? points_->GetVal(1, i) : 0;
}

double TRegressor::DataY(int i) const
{
  return i >= 1 && i <= numData_ ? points_->GetVal(2, i) : 0;
}

// Two points suffice. The fit centres the data on the means for accuracy: (1,3), (2,5), (3,7) give
// u = -1, 0, 1 and v = -2, 0, 2, slope 4/2 = 2, centred intercept 0, and d = 0 - 2*2 + 5 = 1.
void TRegressor::CalcLinFit(double& k, double& d, double& r2)
{
  k = d = r2 = 0;
  const int n = numData_;
  if (n < 2)
    Refuse("CalcLinFit", "not enough data points");
  // All x equal: the documented silent zeros, on which the map calibration
  // relies to mark a model without a slope as unusable.
  if (sums_->minX == sums_->maxX)
    return;
  double mx = 0, my = 0, var = 0;
  // mx and my are the means the fit centres on; var is not used.
  points_->MeanVar(1, 1, 1, n, mx, var);
  points_->MeanVar(2, 1, 2, n, my, var);
  double su = 0, sv = 0, suu = 0, svv = 0, suv = 0;
  for (int i = 1; i <= n; ++i) {
    const double u = points_->GetVal(1, i) - mx;
    const double v = points_->GetVal(2, i) - my;
    su += u;
    sv += v;
    suu += u * u;
    svv += v * v;
    suv += u * v;
  }
  const double m = n * suu - su * su;
  if (!(m > 0))
    return;
  const double slope = (n * suv - sv * su) / m;
  const double intercept = (suu * sv - suv * su) / m;
  k = slope;
  d = intercept - slope * mx + my;
  // r2 is taken in the centred variables, which does not change its value.
  r2 = RSquared(sv * intercept + suv * slope, svv, sv, n, sums_->minY == sums_->maxY);
}

// Centred like CalcLinFit. Expanding my + c0 + c1 (x - mx) + c2 (x - mx)^2 gives the coefficients
// below.
void TRegressor::CalcParabolFit(double& k0, double& k1, double& k2, double& r2)
{
  k0 = k1 = k2 = r2 = 0;
  const int n = numData_;
  if (n < 3)
    Refuse("CalcParabolFit", "not enough data points");
  double mx = 0, my = 0, var = 0;
  points_->MeanVar(1, 1, 1, n, mx, var);
  points_->MeanVar(2, 1, 2, n, my, var);
  std::vector<double> u(n), v(n);
  for (int i = 1; i <= n; ++i) {
    u[i - 1] = points_->GetVal(1, i) - mx;
    v[i - 1] = points_->GetVal(2, i) - my;
  }
  const Parabola p = FitParabola(u, v, sums_->minX == sums_->maxX, sums_->minY == sums_->maxY);
  k2 = p.c2;
  k1 = p.c1 - 2 * p.c2 * mx;
  k0 = p.c2 * mx * mx + p.c0 - p.c1 * mx + my;
  r2 = p.r2;
}

// Design columns 1..degree hold x^j, and column degree + 1 holds the constant, which becomes
// coefficients[0]. With no points it returns false at once.
bool TRegressor::CalcPolyFit(std::uint8_t degree, std::vector<double>& coefficients, double& r2,
                             bool& singular)
{
  coefficients.assign(degree + 1, 0.0);
  r2 = 0;
  singular = false;
  const int n = numData_;
  if (n < 1)
    return false;
  const int unknowns = degree + 1;
  TMatrix design(nullptr);
  design.Resize(unknowns, n);
  TVector y(nullptr);
  y.Resize(n);
  for (int i = 1; i <= n; ++i) {
    const double x = points_->GetVal(1, i);
    double power = 1;
    for (int j = 1; j <= degree; ++j) {
      power *= x;
      design.SetVal(j, i, power);
    }
    design.SetVal(unknowns, i, 1);
    y.SetVal(i, points_->GetVal(2, i));
  }
  // Raw powers span many orders of magnitude (x^10 of Filip's data reaches
  // 2.7e9), which pushes the small singular values under the SVD's relative
  // cutoff. Each column is brought to a largest magnitude in [0.5, 1) by a
  // power of two, which is exact, and the coefficients are scaled back.
  std::vector<int> exponents(static_cast<std::size_t>(unknowns) + 1, 0);
  for (int j = 1; j <= degree; ++j) {
    double largest = 0;
    for (int i = 1; i <= n; ++i)
      largest = std::max(largest, std::fabs(design.GetVal(j, i)));
    if (largest == 0 || !std::isfinite(largest))
      continue;
    // frexp splits largest into m * 2^e with m in [0.5, 1): largest 1000 gives e = 10, so the
    // column is divided by 1024.
    std::frexp(largest, &exponents[static_cast<std::size_t>(j)]);
    for (int i = 1; i <= n; ++i)
      design.SetVal(j, i, std::ldexp(design.GetVal(j, i), -exponents[static_cast<std::size_t>(j)]));
  }
  TVector solution(nullptr);
  solution.Resize(unknowns);
  if (!SVDLeastSquares(design, y, solution, nullptr, singular))
    return false;
  coefficients[0] = solution.GetVal(unknowns);
  for (int j = 1; j <= degree; ++j)
    coefficients[j] = std::ldexp(solution.GetVal(j), -exponents[static_cast<std::size_t>(j)]);

  double sf = 0, sff = 0, sy = 0, syy = 0, sfy = 0;
  for (int i = 1; i <= n; ++i) {
    const double x = points_->GetVal(1, i);
    const double yi = points_->GetVal(2, i);
    double f = 0;
    // The fitted value by Horner's rule, from the highest coefficient down.
    for (int j = degree; j >= 0; --j)
      f = f * x + coefficients[j];
    sf += f;
    sff += f * f;
    sy += yi;
    syy += yi * yi;
    sfy += f * yi;
  }
  const double varY = syy - sy * sy / n;
  const double varF = sff - sf * sf / n;
  // r2 is the squared correlation of fitted and observed values; it stays 0 when either set of
  // values is constant.
  if (syy > 0 && sff > 0 && varY != 0 && varF != 0) {
    const double r = (sfy - sf * sy / n) / std::sqrt(std::fabs(varY * varF));
    r2 = r * r;
  }
  return true;
}

// Algebraic circle fit from the sums: the centre solves a 2 x 2 linear system. Example: (1,0),
// (0,1), (-1,0), (0,-1) give m = r = -8, t = 0, h = o = 0, so the centre is (0, 0) and the radius
// sqrt(4/4) = 1.
void TRegressor::CalcCircleFit(double& radius, double& centreX, double& centreY)
{
  radius = centreX = centreY = 0;
  const double n = numData_;
  if (numData_ < 3)
    Refuse("CalcCircleFit", "not enough data points");
  const Sums& s = *sums_;
  const double m = s.y * s.y - n * s.y2;
  const double r = s.x * s.x - n * s.x2;
  const double t = n * s.xy - s.y * s.x;
  const double u = m * r - t * t;
  // m r >= t^2 always; equality (to rounding) means the points lie on a line.
  if (!(u > 1e-12 * m * r))
    Refuse("CalcCircleFit", "radius is infinite");
  const double p = s.y2 + s.x2;
  const double h = s.y * p - (s.x2y + s.y3) * n;
  const double o = s.x * p - (s.xy2 + s.x3) * n;
  const double cx = (t * h + m * o) / 2 / u;
  const double cy = (t * o + r * h) / 2 / u;
  // The mean of (x - cx)^2 + (y - cy)^2, expanded into the sums; its root is the radius.
  const double meanSquare =
      ((cx * cx + cy * cy) * n + s.x2 + s.y2 - 2 * (cx * s.x + cy * s.y)) / n;
  centreX = cx;
  centreY = cy;
  radius = std::sqrt(std::max(meanSquare, 0.0));
}

// Fits a parabola to ln y against centred x. Its vertex -c1/(2 c2) + mx is x0, and its value
// there, exp(c0 - c1^2/(4 c2)), is the height.
void TRegressor::CalcGaussFit(double& a, double& x0, double& w, double& r2)
{
  a = x0 = r2 = 0;
  w = kMaxReal;
  const int n = numData_;
  if (n < 3)
    Refuse("CalcGaussFit", "not enough data points");
  // y = 0 is refused here too, since it has no logarithm.
  if (sums_->flags & kYNotPositive)
    Refuse("CalcGaussFit", "y values must not be negative");
  double mx = 0, var = 0;
  points_->MeanVar(1, 1, 1, n, mx, var);
  std::vector<double> u(n), v(n);
  for (int i = 1; i <= n; ++i) {
    u[i - 1] = points_->GetVal(1, i) - mx;
    v[i - 1] = std::log(points_->GetVal(2, i));
  }
  const Parabola p = FitParabola(u, v, sums_->minX == sums_->maxX, sums_->minY == sums_->maxY);
  // Only a parabola opening downwards in ln y is a bell; anything else has no
  // peak to describe.
  if (!p.c1Known || !p.c2Known || !(p.c2 < 0))
    Refuse("CalcGaussFit", "cannot fit function");
  const double peak = std::exp(p.c0 - p.c1 * p.c1 / (4 * p.c2));
  if (!std::isfinite(peak))
    Refuse("CalcGaussFit", "cannot fit function");
  a = peak;
  x0 = -p.c1 / (2 * p.c2) + mx;
  w = -1 / p.c2;
  r2 = p.r2;
}

// Line through (x, 1/y).
void TRegressor::CalcReciLinFit(double& k0, double& k1, double& r2)
{
  k0 = k1 = r2 = 0;
  const Sums& s = *sums_;
  CheckData("CalcReciLinFit", numData_, s.flags, {kNeedYNonZero});
  FitTransformed("CalcReciLinFit", s.minX == s.maxX, s.minY == s.maxY, numData_,
                 s.x, s.recY, s.x2, s.xOverY, s.recY2, k0, k1, r2);
}

// Line through (1/x, y).
void TRegressor::CalcHyperbolFit(double& k0, double& k1, double& r2)
{
  k0 = k1 = r2 = 0;
  const Sums& s = *sums_;
  CheckData("CalcHyperbolFit", numData_, s.flags, {kNeedXNonZero});
  FitTransformed("CalcHyperbolFit", s.minX == s.maxX, s.minY == s.maxY, numData_,
                 s.recX, s.y, s.recX2, s.yOverX, s.y2, k0, k1, r2);
}

// Line through (1/x, 1/y); both x and y must be non-zero.
void TRegressor::CalcReciHyperbolFit(double& k0, double& k1, double& r2)
{
  k0 = k1 = r2 = 0;
  const Sums& s = *sums_;
  CheckData("CalcReciHyperbolFit", numData_, s.flags, {kNeedYNonZero, kNeedXNonZero});
  FitTransformed("CalcReciHyperbolFit", s.minX == s.maxX, s.minY == s.maxY, numData_,
                 s.recX, s.recY, s.recX2, s.recXY, s.recY2, k0, k1, r2);
}

// Line through (ln x, y).
void TRegressor::CalcLogFit(double& k0, double& k1, double& r2)
{
  k0 = k1 = r2 = 0;
  const Sums& s = *sums_;
  CheckData("CalcLogFit", numData_, s.flags, {kNeedXPositive});
  FitTransformed("CalcLogFit", s.minX == s.maxX, s.minY == s.maxY, numData_,
                 s.lnX, s.y, s.lnX2, s.yLnX, s.y2, k0, k1, r2);
}

// Line through (ln x, 1/y); y must be positive, not only non-zero.
void TRegressor::CalcReciLogFit(double& k0, double& k1, double& r2)
{
  k0 = k1 = r2 = 0;
  const Sums& s = *sums_;
  CheckData("CalcReciLogFit", numData_, s.flags,
            {{kYZero | kYNotPositive, kNeedYPositive.reason}, kNeedXPositive});
  FitTransformed("CalcReciLogFit", s.minX == s.maxX, s.minY == s.maxY, numData_,
                 s.lnX, s.recY, s.lnX2, s.lnXOverY, s.recY2, k0, k1, r2);
}

// Line through (ln x, ln y); the intercept is ln a.
void TRegressor::CalcPowerFit(double& a, double& b, double& r2)
{
  a = b = r2 = 0;
  const Sums& s = *sums_;
  CheckData("CalcPowerFit", numData_, s.flags, {kNeedYPositive, kNeedXPositive});
  double lnA = 0, slope = 0, fitR2 = 0;
  FitTransformed("CalcPowerFit", s.minX == s.maxX, s.minY == s.maxY, numData_,
                 s.lnX, s.lnY, s.lnX2, s.lnXlnY, s.lnY2, lnA, slope, fitR2);
  a = ScaleFromLog("CalcPowerFit", lnA);
  b = slope;
  r2 = fitR2;
}

// Line through (x, ln y); the intercept is ln a and the slope is b.
void TRegressor::CalcExponentialFit(double& a, double& b, double& r2)
{
  a = b = r2 = 0;
  const Sums& s = *sums_;
  // y = a e^(b x) is defined for every x; only ln y needs y > 0.
  CheckData("CalcExponentialFit", numData_, s.flags, {kNeedYPositive});
  double lnA = 0, rate = 0, fitR2 = 0;
  FitTransformed("CalcExponentialFit", s.minX == s.maxX, s.minY == s.maxY, numData_,
                 s.x, s.lnY, s.x2, s.xLnY, s.lnY2, lnA, rate, fitR2);
  a = ScaleFromLog("CalcExponentialFit", lnA);
  b = rate;
  r2 = fitR2;
}

// Two regressors, x and ln x, against ln y. d and q are n^2 times their variances and g their
// covariance term; Cramer's rule then gives c and ln b, and ln a follows from the means.
void TRegressor::CalcHoerlFit(double& a, double& b, double& c, double& r2)
{
  a = b = c = r2 = 0;
  const std::string fit = "CalcHoerlFit";
  const double n = numData_;
  const Sums& s = *sums_;
  CheckData(fit, numData_, s.flags, {kNeedYPositive, kNeedXPositive});
  const double d = n * s.x2 - s.x * s.x;
  if (s.minX == s.maxX || !(d > 0))
    Refuse(fit, "x values must not all be equal");
  const double g = n * s.xLnX - s.lnX * s.x;
  const double h = n * s.xLnY - s.lnY * s.x;
  const double q = n * s.lnX2 - s.lnX * s.lnX;
  // d q >= g^2 always; equality (to rounding) leaves x and ln x
  // indistinguishable, as with only two different x values.
  const double det = d * q - g * g;
  if (!(det > 1e-12 * d * q))
    Refuse(fit, "cannot fit function");
  const double power = (d * (n * s.lnXlnY - s.lnX * s.lnY) - g * h) / det;
  const double lnB = (h - g * power) / d;
  const double lnA = (s.lnY - lnB * s.x - power * s.lnX) / n;
  const double total = s.lnY2 - s.lnY * s.lnY / n;
  // Unlike RSquared, all equal y are refused here rather than given r2 = 1.
  if (s.minY == s.maxY || !(total > 0))
    Refuse(fit, "y values must not all be equal");
  const double scale = ScaleFromLog(fit, lnA);
  // b is e^(ln b) and has to be positive and finite.
  const double base = std::exp(lnB);
  if (!(base > 0) || !std::isfinite(base))
    Refuse(fit, "cannot fit function");
  a = scale;
  b = base;
  c = power;
  r2 = (lnA * s.lnY + lnB * s.xLnY + power * s.lnXlnY - s.lnY * s.lnY / n) / total;
}

// From the sums alone: means and rmsDiff need one point, standard deviations and correlation two,
// with the sample divisor n - 1.
void TRegressor::CalcStatistics(int& numData, double& meanX, double& stdDevX, double& meanY,
                                double& stdDevY, double& meanDiff, double& rmsDiff,
                                double& correlation)
{
  numData = numData_;
  meanX = stdDevX = meanY = stdDevY = meanDiff = rmsDiff = correlation = 0;
  if (numData_ < 1)
    return;
  const Sums& s = *sums_;
  const double n = numData_;
  meanX = s.x / n;
  meanY = s.y / n;
  meanDiff = s.xMinusY / n;
  rmsDiff = std::sqrt(std::max(s.xMinusY2 / n, 0.0));
  if (numData_ < 2)
    return;
  // Cancellation can make sxx or syy slightly negative; max clamps the variance to 0.
  const double sxx = s.x2 - s.x * s.x / n;
  const double syy = s.y2 - s.y * s.y / n;
  stdDevX = std::sqrt(std::max(sxx / (n - 1), 0.0));
  stdDevY = std::sqrt(std::max(syy / (n - 1), 0.0));
  // Rounding can push the ratio just past 1 in magnitude, so it is clamped to [-1, 1].
  if (sxx > 0 && syy > 0)
    correlation = std::clamp((s.xy - s.x * s.y / n) / std::sqrt(sxx * syy), -1.0, 1.0);
}

}  // namespace vrk
