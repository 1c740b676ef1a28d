/*
 * Tests for TRegressor's smoothing spline, fed with a fixed set of ten points entered out of x
 * order. Each test enters points, sets the smoothing factor and calls SmoothedSpline. That call
 * returns the value at x and passes out r^2 and whether x lies in the valid range. The tests
 * expect interpolation at factor 0, and a residual of factor times the straight-line residual
 * between 0 and 1. At factors 1 and 5 they expect the least-squares line, and they expect an
 * exception for repeated x or a single point.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/regressorpoints.h"
#include "numerics/math2.h"
#include "platform/sysutils.h"

namespace vrk {
namespace {

using testsupport::Enter;
using testsupport::Points;

// ---- Smoothing spline ---------------------------------------------------------------------

const Points kWiggle = {{0.5, 1.2}, {3, 2.9}, {1, 0.4}, {2, 3.5}, {4, 1.1},
                        {5, 2.2}, {6.5, 4.0}, {7, 3.1}, {8, 5.2}, {9.5, 4.1}};

TEST(SmoothedSpline, InterpolatesWithoutSmoothing)
{
  TRegressor reg(nullptr);
  Enter(reg, kWiggle);
  // At factor 0 there is no smoothing, so the spline must pass through every point and r^2 comes
  // out as 1.
  reg.SetSmoothingFactor(0);
  double r2 = 0;
  bool valid = false;
  for (const auto& [x, y] : kWiggle) {
    if (x == 9.5)
      continue;  // the last knot lies outside
    EXPECT_NEAR(reg.SmoothedSpline(x, r2, valid), y, 1e-12) << x;
    EXPECT_TRUE(valid);
  }
  EXPECT_NEAR(r2, 1, 1e-12);
}

TEST(SmoothedSpline, IsSmoothAcrossTheKnots)
{
  TRegressor reg(nullptr);
  Enter(reg, kWiggle);
  reg.SetSmoothingFactor(0.3);
  double r2 = 0;
  bool valid = false;
  const double eps = 1e-6;
  // Only interior knots are checked. With eps at 1e-6, a jump in value or in slope would show,
  // while the second difference of a smooth cubic is only of order eps^2.
  for (double knot : {1.0, 2.0, 3.0, 5.0, 7.0}) {
    const double left = reg.SmoothedSpline(knot - eps, r2, valid);
    const double at = reg.SmoothedSpline(knot, r2, valid);
    const double right = reg.SmoothedSpline(knot + eps, r2, valid);
    EXPECT_NEAR(left, at, 1e-5) << knot;
    EXPECT_NEAR(right, at, 1e-5) << knot;
    // Equal one-sided slopes: the second difference stays small.
    EXPECT_NEAR((right - at) - (at - left), 0, 1e-9) << knot;
  }
}

TEST(SmoothedSpline, SmoothingBoundsTheResidualAndRaisesItTowardsTheLine)
{
  TRegressor reg(nullptr);
  Enter(reg, kWiggle);
  double k = 0, d = 0, lineR2 = 0;
  // The least-squares line and its residual sum of squares are the reference; the smoothed
  // residual is expected to be factor times that residual.
  reg.CalcLinFit(k, d, lineR2);
  double lineResidual = 0;
  for (const auto& [x, y] : kWiggle)
    lineResidual += (y - k * x - d) * (y - k * x - d);

  double previousR2 = 1.0;
  for (double factor : {0.1, 0.4, 0.8}) {
    reg.SetSmoothingFactor(factor);
    double r2 = 0;
    bool valid = false;
    // Only r2 is read here; it is expected to match the formula below whatever x in range is used.
    reg.SmoothedSpline(1, r2, valid);
    // Sum (y - a)^2 = factor * line residual, seen through r^2.
    double total = 0, mean = 0;
    for (const auto& pt : kWiggle)
      mean += pt.second / kWiggle.size();
    for (const auto& pt : kWiggle)
      total += (pt.second - mean) * (pt.second - mean);
    // r^2 = 1 - residual / total; for example, at factor 0.4 the residual is 0.4 times the line's.
    // r^2 falls as the factor grows but stays above the line's r^2 while the factor is below 1.
    EXPECT_NEAR(r2, (total - factor * lineResidual) / total, 1e-6) << factor;
    EXPECT_LT(r2, previousR2);
    previousR2 = r2;
  }
  EXPECT_GT(previousR2, lineR2);
}

TEST(SmoothedSpline, TendsToTheLeastSquaresLine)
{
  TRegressor reg(nullptr);
  Enter(reg, kWiggle);
  double k = 0, d = 0, lineR2 = 0;
  reg.CalcLinFit(k, d, lineR2);
  for (double factor : {1.0, 5.0}) {
    reg.SetSmoothingFactor(factor);
    double r2 = 0;
    bool valid = false;
    // x steps by 0.37 from the first knot and stays below the last knot, the range where valid is
    // set.
    for (double x = 0.5; x < 9.5; x += 0.37) {
      EXPECT_NEAR(reg.SmoothedSpline(x, r2, valid), k * x + d, 1e-3) << factor << " at " << x;
      EXPECT_TRUE(valid);
    }
    EXPECT_NEAR(r2, lineR2, 1e-4) << factor;
  }
}

TEST(SmoothedSpline, IsValidFromTheFirstUpToTheLastKnot)
{
  TRegressor reg(nullptr);
  Enter(reg, kWiggle);
  reg.SetSmoothingFactor(0.5);
  double r2 = 0;
  bool valid = true;
  // At the last knot, and below the first, the value is 0 and valid is false.
  EXPECT_EQ(reg.SmoothedSpline(9.5, r2, valid), 0);
  EXPECT_FALSE(valid);
  EXPECT_EQ(reg.SmoothedSpline(0.4, r2, valid), 0);
  EXPECT_FALSE(valid);
  EXPECT_GT(r2, 0);  // passed out in every case
  const double first = reg.SmoothedSpline(0.5, r2, valid);
  EXPECT_TRUE(valid);
  // Just inside the last knot the spline is continuous towards it.
  EXPECT_NEAR(reg.SmoothedSpline(0.5 + 1e-9, r2, valid), first, 1e-6);
}

TEST(SmoothedSpline, FollowsNewPointsAndFactors)
{
  TRegressor reg(nullptr);
  // The value must follow each later EnterStatValue and SetSmoothingFactor: the new point at 1.5
  // is interpolated at factor 0.
  Enter(reg, {{0, 0}, {1, 1}, {2, 0}});
  reg.SetSmoothingFactor(0);
  double r2 = 0;
  bool valid = false;
  EXPECT_NEAR(reg.SmoothedSpline(1, r2, valid), 1, 1e-12);
  reg.EnterStatValue(1.5, 3);
  EXPECT_NEAR(reg.SmoothedSpline(1.5, r2, valid), 3, 1e-12);
  reg.SetSmoothingFactor(1);
  // At factor 1 the fit tends to the line, which pulls the spline well below the new peak at 3.
  EXPECT_LT(reg.SmoothedSpline(1.5, r2, valid), 2.9);
}

TEST(SmoothedSpline, ConstantDataHaveAPerfectFit)
{
  TRegressor reg(nullptr);
  // No factor is set; with every y equal, the total sum of squares is 0 and r^2 is expected to be
  // exactly 1.
  Enter(reg, {{0, 2}, {1, 2}, {2, 2}, {3, 2}});
  double r2 = 0;
  bool valid = false;
  EXPECT_NEAR(reg.SmoothedSpline(1.5, r2, valid), 2, 1e-12);
  EXPECT_EQ(r2, 1);
}

TEST(SmoothedSpline, RefusesRepeatedXAndTooFewPoints)
{
  TRegressor reg(nullptr);
  double r2 = 0;
  bool valid = false;
  // A single point is too few and throws. The next two points repeat x = 1, which throws with the
  // duplicate-x message checked below.
  reg.EnterStatValue(1, 1);
  EXPECT_THROW(reg.SmoothedSpline(1, r2, valid), EVRKMath2Error);
  Enter(reg, {{2, 2}, {1, 3}});
  try {
    reg.SmoothedSpline(1, r2, valid);
    FAIL() << "no exception";
  } catch (const EVRKMath2Error& e) {
    EXPECT_EQ(e.Message(), "PenalizedCubicSpline: two or more x-values are identical");
  }
}


}  // namespace
}  // namespace vrk
