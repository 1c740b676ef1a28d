/*
 * Fits and evaluates TRegressor's smoothing spline. PrepareSpline copies the data into sp.x and
 * sp.y, sorts both by x, and takes the smoothing bound as smoothingFactor_ times the squared
 * residual of the linear fit. It then fits a penalized cubic spline with unit deviations and
 * stores its per-knot coefficients and r2. SmoothedSpline builds the spline lazily on first use or
 * after SetSmoothingFactor clears valid, and then evaluates one cubic piece in Horner form.
 */
#include "numerics/math2.h"
#include "numerics/math2_p.h"

#include <algorithm>
#include <cmath>
#include <numeric>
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

// ---- Smoothing spline ------------------------------------------------------------------

namespace {

struct SplineCoefficients {
  std::vector<double> a, b, c, d;
};

// Cubic smoothing spline through (x_i, y_i), i = 0..n-1, x strictly
// increasing, with standard deviations dy: among the cubic splines with
// sum(((y_i - f(x_i)) / dy_i)^2) <= s the one of least integrated squared
// second derivative, by Newton iteration on the Lagrange parameter p.
// Coefficients per knot: f = ((d t + c) t + b) t + a.
SplineCoefficients PenalizedCubicSpline(std::span<const double> x, std::span<const double> y,
                                        std::span<const double> dy, double s)
{
  const int n = static_cast<int>(x.size());
  if (n < 2)
    throw EVRKMath2Error("PenalizedCubicSpline: n1 must not be greater than n2");
  // Equal x would make a step h zero and divide by it below.
  for (int i = 0; i + 1 < n; ++i) {
    if (x[i + 1] == x[i])
      throw EVRKMath2Error("PenalizedCubicSpline: two or more x-values are identical");
    if (x[i + 1] < x[i])
      throw EVRKMath2Error("PenalizedCubicSpline: x-values must be increasing");
  }
  // Work arrays are addressed from -2 to n + 1.
  const int off = 2;
  // The offset of 2 lets R1(i - 1), U(i - 2) and R2(i + 2) stay in bounds at the ends.
  std::vector<double> rv(n + 4, 0.0), r1v(n + 4, 0.0), r2v(n + 4, 0.0), tv(n + 4, 0.0),
      t2v(n + 4, 0.0), uv(n + 4, 0.0), vv(n + 4, 0.0);
  std::vector<double> av(n + 4, 0.0), bv(n + 4, 0.0), cv(n + 4, 0.0), dv(n + 4, 0.0);
  auto R = [&](int i) -> double& { return rv[i + off]; };
  auto R1 = [&](int i) -> double& { return r1v[i + off]; };
  auto R2 = [&](int i) -> double& { return r2v[i + off]; };
  auto T = [&](int i) -> double& { return tv[i + off]; };
  auto T2 = [&](int i) -> double& { return t2v[i + off]; };
  auto U = [&](int i) -> double& { return uv[i + off]; };
  auto V = [&](int i) -> double& { return vv[i + off]; };
  auto A = [&](int i) -> double& { return av[i + off]; };
  auto B = [&](int i) -> double& { return bv[i + off]; };
  auto C = [&](int i) -> double& { return cv[i + off]; };
  auto D = [&](int i) -> double& { return dv[i + off]; };
  auto X = [&](int i) { return x[i]; };
  auto Y = [&](int i) { return y[i]; };
  auto DY = [&](int i) { return dy[i]; };

  // The endpoints n1 and n2 only feed slopes, while equations exist for the interior knots m1..m2.
  const int n1 = 0, n2 = n - 1;
  const int m1 = n1 + 1, m2 = n2 - 1;
  double p = 0;
  double h = X(m1) - X(n1);
  double f = (Y(m1) - Y(n1)) / h;
  double g = 0, e = 0;
  for (int i = m1; i <= m2; ++i) {
    g = h;
    h = X(i + 1) - X(i);
    e = f;
    f = (Y(i + 1) - Y(i)) / h;
    // A(i) is the jump in slope at knot i. For x = 0, 1, 2 and y = 0, 1, 0 this gives A(1) = -1 -
    // 1 = -2, T(1) = 4/3 and T2(1) = 1/3.
    A(i) = f - e;
    T(i) = 2 * (g + h) / 3;
    T2(i) = h / 3;
    R2(i) = DY(i - 1) / g;
    R(i) = DY(i + 1) / h;
    R1(i) = -DY(i) / g - DY(i) / h;
  }
  for (int i = m1; i <= m2; ++i) {
    // B, C and D are the main and two upper diagonals of the symmetric five-band product built
    // from R, R1 and R2.
    B(i) = R(i) * R(i) + R1(i) * R1(i) + R2(i) * R2(i);
    C(i) = R(i) * R1(i + 1) + R1(i) * R2(i + 1);
    D(i) = R(i) * R2(i + 2);
  }
  // With s = 0, the first test sees f2 = 0 >= s and stops at p = 0, so a[i] = y[i] and the spline
  // interpolates.
  double f2 = -s;
  // Newton steps converge monotonically; the bound only guards against data
  // that make the steps stall without meeting the stopping tests.
  for (int iteration = 0; iteration < 1000; ++iteration) {
    f = g = h = 0;
    // Factors p*B + T band by band while forward-substituting A into U, then the backward loop
    // solves for U.
    for (int i = m1; i <= m2; ++i) {
      R1(i - 1) = f * R(i - 1);
      R2(i - 2) = g * R(i - 2);
      R(i) = 1 / (p * B(i) + T(i) - f * R1(i - 1) - g * R2(i - 2));
      U(i) = A(i) - R1(i - 1) * U(i - 1) - R2(i - 2) * U(i - 2);
      f = p * C(i) + T2(i) - h * R1(i - 1);
      g = h;
      h = D(i) * p;
    }
    for (int i = m2; i >= m1; --i)
      U(i) = R(i) * U(i) - R1(i) * U(i + 1) - R2(i) * U(i + 2);
    e = h = 0;
    for (int i = n1; i <= m2; ++i) {
      g = h;
      h = (U(i + 1) - U(i)) / (X(i + 1) - X(i));
      // V scales each slope jump of U by dy squared, and e sums V times that jump, so e * p * p is
      // the weighted squared misfit.
      V(i) = (h - g) * DY(i) * DY(i);
      e += V(i) * (h - g);
    }
    g = V(n2) = -h * DY(n2) * DY(n2);
    e -= g * h;
    g = f2;
    f2 = e * p * p;
    // Stops once the misfit reaches s or no longer grows.
    if (f2 >= s || f2 <= g)
      break;
    f = 0;
    h = (V(m1) - V(n1)) / (X(m1) - X(n1));
    for (int i = m1; i <= m2; ++i) {
      g = h;
      h = (V(i + 1) - V(i)) / (X(i + 1) - X(i));
      g = h - g - R1(i - 1) * R(i - 1) - R2(i - 2) * R(i - 2);
      f += g * R(i) * g;
      R(i) = g;
    }
    h = e - p * f;
    if (h <= 0)
      break;
    // Newton step on p towards misfit s, with the sqrt(s / e) term damping it.
    p += (s - f2) / ((std::sqrt(s / e) + p) * h);
  }

  SplineCoefficients out;
  out.a.resize(n);
  out.b.resize(n);
  out.c.resize(n);
  out.d.resize(n);
  for (int i = n1; i <= n2; ++i) {
    // Knot values are pulled off the data by p * V, and c holds U.
    out.a[i] = Y(i) - p * V(i);
    out.c[i] = U(i);
  }
  // b and d follow from continuity. Those of the last knot stay 0, since evaluation never starts a
  // piece there.
  for (int i = n1; i <= m2; ++i) {
    const double step = X(i + 1) - X(i);
    out.d[i] = (out.c[i + 1] - out.c[i]) / (3 * step);
    out.b[i] = (out.a[i + 1] - out.a[i]) / step - (step * out.d[i] + out.c[i]) * step;
  }
  return out;
}

}  // namespace

void TRegressor::SetSmoothingFactor(double factor)
{
  smoothingFactor_ = factor;
  spline_->valid = false;
}

void TRegressor::PrepareSpline()
{
  Spline& sp = *spline_;
  const int n = numData_;
  // At least one element is kept even without data.
  sp.x->Resize(std::max(n, 1));
  sp.y->Resize(std::max(n, 1));
  for (int i = 1; i <= n; ++i) {
    sp.x->SetVal(i, points_->GetVal(1, i));
    sp.y->SetVal(i, points_->GetVal(2, i));
  }
  // Swaps y alongside x during the sort. It is removed right afterwards so that later sorts of
  // sp.x leave y alone.
  sp.x->OnSortExchange = [&sp](TObject*, std::uint8_t, int i1, int i2, int, int) {
    const double t = sp.y->GetVal(i1);
    sp.y->SetVal(i1, sp.y->GetVal(i2));
    sp.y->SetVal(i2, t);
  };
  sp.x->SortElems(true, 1, n);
  sp.x->OnSortExchange = nullptr;

  double k = 0, d = 0, r2 = 0;
  CalcLinFit(k, d, r2);
  std::vector<double> xs(n), ys(n);
  double residual = 0;
  for (int i = 1; i <= n; ++i) {
    xs[i - 1] = sp.x->GetVal(i);
    ys[i - 1] = sp.y->GetVal(i);
    const double e = ys[i - 1] - k * xs[i - 1] - d;
    residual += e * e;
  }
  sp.weights->Resize(n);
  sp.weights->Fill(1);
  const std::vector<double> weights(n, 1.0);
  // Unit weights put s in squared y units: a factor of 0.5 lets the spline keep half the line's
  // squared residual.
  SplineCoefficients coeffs = PenalizedCubicSpline(xs, ys, weights, smoothingFactor_ * residual);

  const double mean = std::accumulate(ys.begin(), ys.end(), 0.0) / n;
  double total = 0, left = 0;
  for (int i = 0; i < n; ++i) {
    total += (ys[i] - mean) * (ys[i] - mean);
    left += (ys[i] - coeffs.a[i]) * (ys[i] - coeffs.a[i]);
  }
  // Constant data are matched perfectly by any smoothing.
  sp.r2 = total > 0 ? (total - left) / total : 1;
  sp.a = std::move(coeffs.a);
  sp.b = std::move(coeffs.b);
  sp.c = std::move(coeffs.c);
  sp.d = std::move(coeffs.d);
  sp.valid = true;
}

double TRegressor::SmoothedSpline(double x, double& r2, bool& valid)
{
  if (!spline_->valid)
    PrepareSpline();
  const Spline& sp = *spline_;
  r2 = sp.r2;
  valid = false;
  const int n = numData_;
  const double first = sp.x->GetVal(1);
  const double last = sp.x->GetVal(n);
  // Covers only [first, last): x equal to the last knot, or NaN, returns 0 with valid false.
  if (!(x >= first && x < last))
    return 0;
  // The last knot at or below x.
  int lo = 1, hi = n;
  // Keeps x[lo] <= x < x[hi]. With knots 0..4 and x = 2.5: mid 3 (2) sets lo = 3, mid 4 (3) sets
  // hi = 4, giving i = 2 and t = 0.5.
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    if (sp.x->GetVal(mid) <= x)
      lo = mid;
    else
      hi = mid;
  }
  const int i = lo - 1;
  const double t = x - sp.x->GetVal(lo);
  valid = true;
  return ((sp.d[i] * t + sp.c[i]) * t + sp.b[i]) * t + sp.a[i];
}

}  // namespace vrk
