/*
 * Declares TRegressor's nested state that the math2 sources share: a block of zero-started double
 * accumulators with x and y bounds, and the cached smoothing spline with its per-knot cubic
 * coefficients.
 */
#pragma once

// Shared by the sources of numerics/math2.h; not installed.

#include "base/univconst.h"
#include "numerics/math2.h"
#include "numerics/vector.h"

#include <vector>

namespace vrk {

namespace math2_detail {
inline constexpr double kMaxReal = static_cast<double>(uc_MaxReal);
}  // namespace math2_detail

struct TRegressor::Sums {
  double x = 0, y = 0, x2 = 0, y2 = 0, xMinusY = 0, xMinusY2 = 0, xy = 0, x2y = 0, xy2 = 0;
  double x3 = 0, y3 = 0, x4 = 0, y4 = 0;
  double recY = 0, recXY = 0, recY2 = 0, xOverY = 0, yOverX = 0, recX = 0, recX2 = 0;
  double lnX = 0, lnXlnY = 0, lnX2 = 0, yLnX = 0, xLnX = 0, lnXOverY = 0;
  double lnY = 0, lnY2 = 0, xLnY = 0, x2LnY = 0;
  // Minima start at the largest double and maxima at its negative, so the first value compared
  // against them replaces both.
  double minX = static_cast<double>(uc_MaxDouble), maxX = -static_cast<double>(uc_MaxDouble);
  double minY = static_cast<double>(uc_MaxDouble), maxY = -static_cast<double>(uc_MaxDouble);
  unsigned flags = 0;
};

struct TRegressor::Spline {
  TVector* x = nullptr;  // sorted ascending
  TVector* y = nullptr;  // in the order of x
  TVector* weights = nullptr;
  std::vector<double> a, b, c, d;
  double r2 = 0;
  // While false, SmoothedSpline rebuilds everything through PrepareSpline before evaluating.
  bool valid = false;
};

}  // namespace vrk
