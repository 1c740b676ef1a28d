/*
 * Checks TRegressor's curve fits against an independent long double least squares solver. Each
 * Model names a true curve, the linear basis and transform of y that its fit reduces to, and a map
 * from the linear coefficients to the fit's own parameters. Parametrised tests fit exact and noisy
 * samples, and a table of refusals checks each fit's exception message for unusable data. Further
 * tests cover single fits, CalcStatistics, and the point store beyond a thousand points together
 * with Init.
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

// Least squares T(y) = sum c_j phi_j(x) by the normal equations in long
// double: the independent computation the fits are checked against. Also
// gives r^2 = 1 - SSres / SStot in the transformed variable.
struct LinearLS {
  // Coefficients in basis order, not in the fit's output order.
  std::vector<double> c;
  double r2 = 0;
};

// Builds the augmented normal equations in ne (p rows, p+1 columns, with the right-hand side
// last), eliminates below the diagonal, then back-substitutes. It assumes at least p points and
// basis columns that are independent on them; the samples used here meet that.
LinearLS SolveLinearLS(const Points& points,
                       const std::vector<std::function<double(double)>>& basis,
                       const std::function<double(double)>& target)
{
  const std::size_t p = basis.size();
  // ne[j][k] accumulates sum phi_j(x) phi_k(x), and ne[j][p] accumulates sum phi_j(x) T(y).
  std::vector<std::vector<long double>> ne(p, std::vector<long double>(p + 1, 0));
  for (const auto& [x, y] : points) {
    const long double t = target(y);
    for (std::size_t j = 0; j < p; ++j) {
      for (std::size_t k = 0; k < p; ++k)
        ne[j][k] += static_cast<long double>(basis[j](x)) * basis[k](x);
      ne[j][p] += basis[j](x) * t;
    }
  }
  // No pivoting is done. This works here because the normal matrix of independent basis functions
  // is symmetric positive definite, so each ne[c][c] stays positive.
  for (std::size_t c = 0; c < p; ++c)
    for (std::size_t r = c + 1; r < p; ++r) {
      const long double f = ne[r][c] / ne[c][c];
      for (std::size_t k = c; k <= p; ++k)
        ne[r][k] -= f * ne[c][k];
    }
  std::vector<long double> sol(p);
  // An unsigned countdown: the test sees the old r, so the body runs for r = p-1 down to 0.
  for (std::size_t r = p; r-- > 0;) {
    long double s = ne[r][p];
    for (std::size_t k = r + 1; k < p; ++k)
      s -= ne[r][k] * sol[k];
    sol[r] = s / ne[r][r];
  }
  LinearLS out;
  for (long double v : sol)
    out.c.push_back(static_cast<double>(v));
  long double mean = 0;
  for (const auto& pt : points)
    mean += target(pt.second);
  mean /= points.size();
  long double res = 0, tot = 0;
  for (const auto& [x, y] : points) {
    long double f = 0;
    for (std::size_t j = 0; j < p; ++j)
      f += sol[j] * basis[j](x);
    res += (target(y) - f) * (target(y) - f);
    tot += (target(y) - mean) * (target(y) - mean);
  }
  // r^2 is taken in the transformed variable, for example ln y for the Power model, which is what
  // the fits report.
  out.r2 = static_cast<double>(1 - res / tot);
  return out;
}

double One(double) { return 1; }
double Ident(double v) { return v; }
double Square(double v) { return v * v; }
double Cube(double v) { return v * v * v; }
double Recip(double v) { return 1 / v; }
double Ln(double v) { return std::log(v); }

struct Model {
  const char* name;
  std::function<double(double)> generate;  // y of the true model
  double xLow, xHigh;
  // Ordered as the fit returns its parameters, which can differ from the basis order.
  std::vector<double> truth;  // the parameters in the fit's output order
  std::vector<std::function<double(double)>> basis;
  // Transform of y that makes the model linear in the basis, for example Recip for 1/y = k0 + k1
  // x.
  std::function<double(double)> target;
  // Maps SolveLinearLS coefficients to the fit's parameters, so both can be compared directly.
  std::function<std::vector<double>(const std::vector<double>&)> fromLinear;
  std::function<std::vector<double>(TRegressor&, double&)> fit;
};

std::vector<double> Same(const std::vector<double>& c) { return c; }
// For ln y = ln a + b phi(x): a = e^c0, while b is the coefficient itself.
std::vector<double> ExpOfFirst(const std::vector<double>& c)
{
  return {std::exp(c[0]), c[1]};
}

std::vector<Model> Models()
{
  // Linear swaps the pair because CalcLinFit returns slope then intercept. Gaussian inverts ln y =
  // c0 + c1 x + c2 x^2: with truth 4, 1.5, 2 we get c2 = -0.5 and c1 = 1.5, so x0 = -c1/(2 c2) =
  // 1.5, w = -1/c2 = 2, and a = exp(ln 4 - 1.125 + 1.125) = 4. Hoerl takes both a and b from
  // exponentials of ln y = ln a + x ln b + c ln x.
  return {
      {"Linear", [](double x) { return 2.5 * x - 1; }, -3, 4, {2.5, -1}, {One, Ident}, Ident,
       [](const std::vector<double>& c) { return std::vector<double>{c[1], c[0]}; },
       [](TRegressor& r, double& r2) {
         double k, d;
         r.CalcLinFit(k, d, r2);
         return std::vector<double>{k, d};
       }},
      {"Parabolic", [](double x) { return 1 - 2 * x + 0.5 * x * x; }, -3, 5, {1, -2, 0.5},
       {One, Ident, Square}, Ident, Same,
       [](TRegressor& r, double& r2) {
         double k0, k1, k2;
         r.CalcParabolFit(k0, k1, k2, r2);
         return std::vector<double>{k0, k1, k2};
       }},
      {"Polynomial", [](double x) { return 0.5 + x - 0.25 * x * x + 0.125 * x * x * x; }, -2, 3,
       {0.5, 1, -0.25, 0.125}, {One, Ident, Square, Cube}, Ident, Same,
       [](TRegressor& r, double& r2) {
         std::vector<double> c;
         // Set to true first, so EXPECT_FALSE proves the fit writes the flag.
         bool singular = true;
         EXPECT_TRUE(r.CalcPolyFit(3, c, r2, singular));
         EXPECT_FALSE(singular);
         return c;
       }},
      {"Gaussian", [](double x) { return 4 * std::exp(-(x - 1.5) * (x - 1.5) / 2); }, -1, 4,
       {4, 1.5, 2}, {One, Ident, Square}, Ln,
       [](const std::vector<double>& c) {
         return std::vector<double>{std::exp(c[0] - c[1] * c[1] / (4 * c[2])), -c[1] / (2 * c[2]),
                                    -1 / c[2]};
       },
       [](TRegressor& r, double& r2) {
         double a, x0, w;
         r.CalcGaussFit(a, x0, w, r2);
         return std::vector<double>{a, x0, w};
       }},
      {"ReciprocalLinear", [](double x) { return 1 / (0.5 + 0.25 * x); }, 0, 6, {0.5, 0.25},
       {One, Ident}, Recip, Same,
       [](TRegressor& r, double& r2) {
         double k0, k1;
         r.CalcReciLinFit(k0, k1, r2);
         return std::vector<double>{k0, k1};
       }},
      {"Hyperbolic", [](double x) { return 3 + 2 / x; }, 0.5, 5, {3, 2}, {One, Recip}, Ident, Same,
       [](TRegressor& r, double& r2) {
         double k0, k1;
         r.CalcHyperbolFit(k0, k1, r2);
         return std::vector<double>{k0, k1};
       }},
      {"ReciprocalHyperbolic", [](double x) { return 1 / (0.2 + 0.6 / x); }, 0.5, 5, {0.2, 0.6},
       {One, Recip}, Recip, Same,
       [](TRegressor& r, double& r2) {
         double k0, k1;
         r.CalcReciHyperbolFit(k0, k1, r2);
         return std::vector<double>{k0, k1};
       }},
      {"Logarithmic", [](double x) { return 1.5 - 0.75 * std::log(x); }, 0.2, 8, {1.5, -0.75},
       {One, Ln}, Ident, Same,
       [](TRegressor& r, double& r2) {
         double k0, k1;
         r.CalcLogFit(k0, k1, r2);
         return std::vector<double>{k0, k1};
       }},
      {"ReciprocalLogarithmic", [](double x) { return 1 / (2 + 0.5 * std::log(x)); }, 0.5, 8,
       {2, 0.5}, {One, Ln}, Recip, Same,
       [](TRegressor& r, double& r2) {
         double k0, k1;
         r.CalcReciLogFit(k0, k1, r2);
         return std::vector<double>{k0, k1};
       }},
      {"Power", [](double x) { return 3 * std::pow(x, 1.7); }, 0.5, 6, {3, 1.7}, {One, Ln}, Ln,
       ExpOfFirst,
       [](TRegressor& r, double& r2) {
         double a, b;
         r.CalcPowerFit(a, b, r2);
         return std::vector<double>{a, b};
       }},
      // Negative x on purpose: the model needs only y > 0.
      {"Exponential", [](double x) { return 0.8 * std::exp(-0.6 * x); }, -3, 3, {0.8, -0.6},
       {One, Ident}, Ln, ExpOfFirst,
       [](TRegressor& r, double& r2) {
         double a, b;
         r.CalcExponentialFit(a, b, r2);
         return std::vector<double>{a, b};
       }},
      {"Hoerl", [](double x) { return 2 * std::pow(1.3, x) * std::pow(x, -0.5); }, 0.3, 7,
       {2, 1.3, -0.5}, {One, Ident, Ln}, Ln,
       [](const std::vector<double>& c) {
         return std::vector<double>{std::exp(c[0]), std::exp(c[1]), c[2]};
       },
       [](TRegressor& r, double& r2) {
         double a, b, c;
         r.CalcHoerlFit(a, b, c, r2);
         return std::vector<double>{a, b, c};
       }},
  };
}

// Places n evenly spaced x from xLow to xHigh inclusive, so n must be at least 2; for 25 Linear
// points the step is 7/24. The noise is relative, so y keeps its sign unless a normal draw exceeds
// 1/noise, which keeps the log and reciprocal transforms defined.
Points Sample(const Model& m, int n, double noise, unsigned seed)
{
  std::mt19937 rng(seed);
  std::normal_distribution<double> gauss(0, 1);
  Points points;
  for (int i = 0; i < n; ++i) {
    const double x = m.xLow + (m.xHigh - m.xLow) * i / (n - 1);
    points.push_back({x, m.generate(x) * (1 + noise * gauss(rng))});
  }
  return points;
}

class FitModels : public ::testing::TestWithParam<Model> {};

// Exact data must give the true parameters to a relative 1e-8 and a perfect r^2.
TEST_P(FitModels, RecoversTheParametersOfExactData)
{
  const Model& m = GetParam();
  TRegressor reg(nullptr);
  Enter(reg, Sample(m, 25, 0, 1));
  double r2 = 0;
  const std::vector<double> params = m.fit(reg, r2);
  ASSERT_EQ(params.size(), m.truth.size());
  for (std::size_t j = 0; j < params.size(); ++j)
    EXPECT_NEAR(params[j], m.truth[j], 1e-8 * (1 + std::fabs(m.truth[j]))) << "parameter " << j;
  EXPECT_NEAR(r2, 1, 1e-10);
}

// With 3 % noise the fit must match the independent solution to a relative 1e-9, which holds only
// if it minimises in the same transformed variable. It must also stay within 15 % of the truth and
// report the same r^2, below 1.
TEST_P(FitModels, AgreesWithIndependentLeastSquaresOnNoisyData)
{
  const Model& m = GetParam();
  const Points points = Sample(m, 40, 0.03, 2);
  TRegressor reg(nullptr);
  Enter(reg, points);
  double r2 = 0;
  const std::vector<double> params = m.fit(reg, r2);
  const LinearLS ls = SolveLinearLS(points, m.basis, m.target);
  const std::vector<double> expected = m.fromLinear(ls.c);
  ASSERT_EQ(params.size(), expected.size());
  for (std::size_t j = 0; j < params.size(); ++j) {
    EXPECT_NEAR(params[j], expected[j], 1e-9 * (1 + std::fabs(expected[j]))) << "parameter " << j;
    EXPECT_NEAR(params[j], m.truth[j], 0.15 * (1 + std::fabs(m.truth[j]))) << "parameter " << j;
  }
  EXPECT_NEAR(r2, ls.r2, 1e-9);
  EXPECT_LT(r2, 1);
}

// Each instance is named after its model, so a failure names the fit.
INSTANTIATE_TEST_SUITE_P(Models, FitModels, ::testing::ValuesIn(Models()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Refusals ---------------------------------------------------------------------------

struct Refusal {
  const char* name;
  Points points;
  // Discards the fit's outputs. Only the exception counts.
  std::function<void(TRegressor&)> fit;
  const char* message;
};

// Wrappers that give every fit the same void(TRegressor&) form for the table.
void Lin(TRegressor& r) { double k, d, r2; r.CalcLinFit(k, d, r2); }
void Parabol(TRegressor& r) { double a, b, c, r2; r.CalcParabolFit(a, b, c, r2); }
void Circle(TRegressor& r) { double a, b, c; r.CalcCircleFit(a, b, c); }
void Gauss(TRegressor& r) { double a, b, c, r2; r.CalcGaussFit(a, b, c, r2); }
void ReciLin(TRegressor& r) { double a, b, r2; r.CalcReciLinFit(a, b, r2); }
void Hyperbol(TRegressor& r) { double a, b, r2; r.CalcHyperbolFit(a, b, r2); }
void ReciHyperbol(TRegressor& r) { double a, b, r2; r.CalcReciHyperbolFit(a, b, r2); }
void Log(TRegressor& r) { double a, b, r2; r.CalcLogFit(a, b, r2); }
void ReciLog(TRegressor& r) { double a, b, r2; r.CalcReciLogFit(a, b, r2); }
void Power(TRegressor& r) { double a, b, r2; r.CalcPowerFit(a, b, r2); }
void Expo(TRegressor& r) { double a, b, r2; r.CalcExponentialFit(a, b, r2); }
void Hoerl(TRegressor& r) { double a, b, c, r2; r.CalcHoerlFit(a, b, c, r2); }

// Fits with two parameters refuse these two points as well, so they need at least three.
const Points kTwo = {{1, 1}, {2, 2}};
const Points kGood = {{1, 2}, {2, 3}, {3, 5}, {4, 4}};

std::vector<Refusal> Refusals()
{
  // The order of checks is fixed by cases with more than one fault: ReciHyperbolZeroY has both y =
  // 0 and x = 0 yet expects the y message. HoerlTwoDifferentX has only two distinct x, so x, ln x
  // and the constant cannot fix three parameters. In the scale cases, ln y is exactly linear, but
  // e to the fitted intercept falls outside the double range.
  return {
      {"LinOnePoint", {{1, 1}}, Lin, "CalcLinFit: not enough data points"},
      {"ParabolTwoPoints", kTwo, Parabol, "CalcParabolFit: not enough data points"},
      {"CircleTwoPoints", kTwo, Circle, "CalcCircleFit: not enough data points"},
      {"CircleCollinear", {{0, 0}, {1, 1}, {2, 2}}, Circle, "CalcCircleFit: radius is infinite"},
      {"CircleCollinearNotExact", {{0.1, 0.3}, {0.2, 0.6}, {0.7, 2.1}, {1.3, 3.9}}, Circle,
       "CalcCircleFit: radius is infinite"},
      {"GaussTwoPoints", kTwo, Gauss, "CalcGaussFit: not enough data points"},
      {"GaussZeroY", {{1, 1}, {2, 0}, {3, 1}}, Gauss,
       "CalcGaussFit: y values must not be negative"},
      {"GaussValley", {{-1, 4}, {0, 1}, {1, 4}}, Gauss, "CalcGaussFit: cannot fit function"},
      {"GaussRising", {{0, 1}, {1, 2}, {2, 4}, {3, 8}}, Gauss, "CalcGaussFit: cannot fit function"},
      {"GaussAllXEqual", {{1, 1}, {1, 2}, {1, 3}}, Gauss, "CalcGaussFit: cannot fit function"},
      {"ReciLinTwoPoints", kTwo, ReciLin, "CalcReciLinFit: not enough data points"},
      {"ReciLinZeroY", {{1, 1}, {2, 0}, {3, 1}}, ReciLin,
       "CalcReciLinFit: y values must not be zero"},
      {"ReciLinAllXEqual", {{2, 1}, {2, 2}, {2, 3}}, ReciLin,
       "CalcReciLinFit: x values must not all be equal"},
      {"HyperbolTwoPoints", kTwo, Hyperbol, "CalcHyperbolFit: not enough data points"},
      {"HyperbolZeroX", {{1, 1}, {0, 2}, {3, 1}}, Hyperbol,
       "CalcHyperbolFit: x values must not be zero"},
      {"HyperbolAllXEqual", {{0.1, 1}, {0.1, 2}, {0.1, 3}}, Hyperbol,
       "CalcHyperbolFit: x values must not all be equal"},
      {"ReciHyperbolZeroY", {{1, 0}, {0, 2}, {3, 1}}, ReciHyperbol,
       "CalcReciHyperbolFit: y values must not be zero"},
      {"ReciHyperbolZeroX", {{1, 1}, {0, 2}, {3, 1}}, ReciHyperbol,
       "CalcReciHyperbolFit: x values must not be zero"},
      {"ReciHyperbolTwoPoints", kTwo, ReciHyperbol, "CalcReciHyperbolFit: not enough data points"},
      {"LogTwoPoints", kTwo, Log, "CalcLogFit: not enough data points"},
      {"LogNegativeX", {{1, 1}, {-2, 2}, {3, 1}}, Log,
       "CalcLogFit: x values must not be negative or zero"},
      {"LogAllXEqual", {{3, 1}, {3, 2}, {3, 4}}, Log, "CalcLogFit: x values must not all be equal"},
      {"ReciLogTwoPoints", kTwo, ReciLog, "CalcReciLogFit: not enough data points"},
      {"ReciLogNegativeY", {{1, 1}, {2, -2}, {3, 1}}, ReciLog,
       "CalcReciLogFit: y values must not be negative or zero"},
      {"ReciLogZeroX", {{1, 1}, {0, 2}, {3, 1}}, ReciLog,
       "CalcReciLogFit: x values must not be negative or zero"},
      {"PowerTwoPoints", kTwo, Power, "CalcPowerFit: not enough data points"},
      {"PowerZeroY", {{1, 1}, {2, 0}, {3, 1}}, Power,
       "CalcPowerFit: y values must not be negative or zero"},
      {"PowerZeroX", {{1, 3}, {2, 12}, {0, 1}}, Power,
       "CalcPowerFit: x values must not be negative or zero"},
      {"PowerAllXEqual", {{0.7, 1}, {0.7, 2}, {0.7, 3}}, Power,
       "CalcPowerFit: x values must not all be equal"},
      // y = e^-800 x^100: the scale lies below the smallest double.
      {"PowerVanishingScale",
       {{std::exp(10.0), std::exp(200.0)}, {std::exp(11.0), std::exp(300.0)},
        {std::exp(12.0), std::exp(400.0)}},
       Power,
       "CalcPowerFit: cannot fit function"},
      {"ExpoTwoPoints", kTwo, Expo, "CalcExponentialFit: not enough data points"},
      {"ExpoNegativeY", {{1, 1}, {2, -1}, {3, 1}}, Expo,
       "CalcExponentialFit: y values must not be negative or zero"},
      {"ExpoAllXEqual", {{-1, 1}, {-1, 2}, {-1, 3}}, Expo,
       "CalcExponentialFit: x values must not all be equal"},
      // y = e^800 e^(-x / 10): the scale lies above the largest double.
      {"ExpoOverflowingScale",
       {{1000, std::exp(700.0)}, {1001, std::exp(699.9)}, {1002, std::exp(699.8)}},
       Expo,
       "CalcExponentialFit: cannot fit function"},
      {"HoerlTwoPoints", kTwo, Hoerl, "CalcHoerlFit: not enough data points"},
      {"HoerlZeroY", {{1, 1}, {2, 0}, {3, 1}}, Hoerl,
       "CalcHoerlFit: y values must not be negative or zero"},
      {"HoerlZeroX", {{1, 1}, {0, 2}, {3, 1}}, Hoerl,
       "CalcHoerlFit: x values must not be negative or zero"},
      {"HoerlAllXEqual", {{2, 1}, {2, 2}, {2, 3}}, Hoerl,
       "CalcHoerlFit: x values must not all be equal"},
      {"HoerlTwoDifferentX", {{2, 1}, {3, 2}, {2, 3}, {3, 1}}, Hoerl,
       "CalcHoerlFit: cannot fit function"},
      {"HoerlAllYEqual", {{1, 5}, {2, 5}, {3, 5}, {4, 5}}, Hoerl,
       "CalcHoerlFit: y values must not all be equal"},
  };
}

class FitRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(FitRefusals, RaiseTheFitsMessage)
{
  const Refusal& c = GetParam();
  TRegressor reg(nullptr);
  Enter(reg, c.points);
  try {
    // Any other exception type escapes and fails the test, as does no exception at all.
    c.fit(reg);
    FAIL() << "no exception";
  } catch (const EVRKMath2Error& e) {
    EXPECT_EQ(e.Message(), c.message);
  }
}

INSTANTIATE_TEST_SUITE_P(Fits, FitRefusals, ::testing::ValuesIn(Refusals()),
                         [](const auto& info) { return std::string(info.param.name); });

// A refused fit resets its outputs. CalcGaussFit sets the width to 1.7e38 instead of 0. The y = 0
// point refuses both fits.
TEST(FitRefusals, LeaveTheOutputsZero)
{
  TRegressor reg(nullptr);
  Enter(reg, {{1, 1}, {2, 0}, {3, 1}});
  double k0 = 7, k1 = 7, r2 = 7;
  EXPECT_THROW(reg.CalcReciLinFit(k0, k1, r2), EVRKMath2Error);
  EXPECT_EQ(k0, 0);
  EXPECT_EQ(k1, 0);
  EXPECT_EQ(r2, 0);
  double a = 7, x0 = 7, w = 7;
  EXPECT_THROW(reg.CalcGaussFit(a, x0, w, r2), EVRKMath2Error);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(x0, 0);
  EXPECT_EQ(w, 1.7e38);
}

// ---- Particular fits ------------------------------------------------------------------

TEST(CalcLinFit, FitsAnExactLine)
{
  TRegressor reg(nullptr);
  Enter(reg, {{1, 2}, {2, 4}, {3, 6}});
  double k = 0, d = 9, r2 = 0;
  reg.CalcLinFit(k, d, r2);
  EXPECT_NEAR(k, 2, 1e-14);
  EXPECT_NEAR(d, 0, 1e-14);
  EXPECT_NEAR(r2, 1, 1e-14);
}

// Unlike the transformed fits, which raise, a vertical set of points gives all three outputs zero
// without an exception.
TEST(CalcLinFit, GivesZerosWhenAllXAreEqual)
{
  for (double x : {2.0, 0.1, -7.3}) {
    TRegressor reg(nullptr);
    Enter(reg, {{x, 1}, {x, 5}, {x, 2}});
    double k = 9, d = 9, r2 = 9;
    reg.CalcLinFit(k, d, r2);
    EXPECT_EQ(k, 0) << x;
    EXPECT_EQ(d, 0) << x;
    EXPECT_EQ(r2, 0) << x;
  }
}

// The points include y = 0 and a negative y. The plain line accepts them, while the reciprocal fit
// refuses.
TEST(CalcLinFit, IgnoresTheFlagsOfTheTransformedFits)
{
  TRegressor reg(nullptr);
  Enter(reg, {{0, 0}, {1, 1}, {2, 0}, {-1, -3}});
  double k = 0, d = 0, r2 = 0;
  EXPECT_NO_THROW(reg.CalcLinFit(k, d, r2));
  double k0 = 0, k1 = 0;
  EXPECT_THROW(reg.CalcReciLinFit(k0, k1, r2), EVRKMath2Error);
}

// Here the total sum of squares is zero, yet r^2 is exactly 1 and no division fault shows.
TEST(CalcLinFit, ConstantYIsAPerfectFit)
{
  TRegressor reg(nullptr);
  Enter(reg, {{1, 0.3}, {2, 0.3}, {3, 0.3}, {7, 0.3}});
  double k = 9, d = 0, r2 = 0;
  reg.CalcLinFit(k, d, r2);
  EXPECT_NEAR(k, 0, 1e-15);
  EXPECT_NEAR(d, 0.3, 1e-15);
  EXPECT_EQ(r2, 1);
}

TEST(TransformedFits, SmallVariationOnALargeLevelIsNoPerfectFit)
{
  // y varies by about 1 around 1e6 and hardly depends on 1/x: r^2 is small,
  // even though the total sum of squares is a tiny part of the sum of y^2.
  const Points points = {{1, 1e6 + 0.3}, {2, 1e6 - 1.1}, {3, 1e6 + 0.9}, {4, 1e6 - 0.2},
                         {5, 1e6 + 1.4}, {6, 1e6 - 0.8}, {7, 1e6 + 0.1}, {8, 1e6 - 1.3}};
  TRegressor reg(nullptr);
  Enter(reg, points);
  double k0 = 0, k1 = 0, r2 = 0;
  reg.CalcHyperbolFit(k0, k1, r2);
  // The reference r^2 below 0.2 shows the data truly is a poor fit. The fit must agree to 0.01.
  const LinearLS ls = SolveLinearLS(points, {One, Recip}, Ident);
  EXPECT_LT(ls.r2, 0.2);
  EXPECT_NEAR(r2, ls.r2, 0.01);
}

TEST(CalcPowerFit, FitsASquareLaw)
{
  TRegressor reg(nullptr);
  // y = 3 x^2 exactly, so a = 3, b = 2 and r^2 = 1.
  Enter(reg, {{1, 3}, {2, 12}, {3, 27}, {4, 48}});
  double a = 0, b = 0, r2 = 0;
  reg.CalcPowerFit(a, b, r2);
  EXPECT_NEAR(a, 3, 1e-12);
  EXPECT_NEAR(b, 2, 1e-12);
  EXPECT_NEAR(r2, 1, 1e-12);
}

TEST(CalcParabolFit, TwoDifferentXGiveAStraightLine)
{
  TRegressor reg(nullptr);
  // x takes only the values 1 and 3, so the quadratic term is set exactly to 0. The line passes
  // through the group means (1, 2) and (3, 6): slope 2, intercept 0.
  Enter(reg, {{1, 1}, {1, 3}, {3, 5}, {3, 7}});
  double k0 = 0, k1 = 0, k2 = 9, r2 = 0;
  reg.CalcParabolFit(k0, k1, k2, r2);
  EXPECT_EQ(k2, 0);
  EXPECT_NEAR(k1, 2, 1e-12);
  EXPECT_NEAR(k0, 0, 1e-12);
}

TEST(CalcCircleFit, FindsCentreAndRadius)
{
  struct Case {
    const char* name;
    Points points;
    double radius, cx, cy;
  };
  const double h = std::sqrt(0.5);
  const Case cases[] = {
      {"three points of the unit circle", {{2, 1}, {1, 2}, {0, 1}}, 1, 1, 1},
      {"eight points", {{5 + 3, -2}, {5 + 3 * h, -2 + 3 * h}, {5, 1}, {5 - 3 * h, -2 + 3 * h},
                        {2, -2}, {5 - 3 * h, -2 - 3 * h}, {5, -5}, {5 + 3 * h, -2 - 3 * h}},
       3, 5, -2},
  };
  for (const Case& c : cases) {
    TRegressor reg(nullptr);
    Enter(reg, c.points);
    double r = 0, cx = 0, cy = 0;
    reg.CalcCircleFit(r, cx, cy);
    EXPECT_NEAR(r, c.radius, 1e-12) << c.name;
    EXPECT_NEAR(cx, c.cx, 1e-12) << c.name;
    EXPECT_NEAR(cy, c.cy, 1e-12) << c.name;
  }
}

TEST(CalcCircleFit, AgreesWithTheAlgebraicLeastSquaresCircle)
{
  // x^2 + y^2 + D x + E y + F = 0 fitted linearly: centre (-D/2, -E/2),
  // radius sqrt(cx^2 + cy^2 - F).
  std::mt19937 rng(8);
  std::normal_distribution<double> noise(0, 0.05);
  Points points;
  // Thirty angles from 0 to 5.8 radians cover most of a radius 2 circle around (-1, 3), with noise
  // of 0.05 in each coordinate.
  for (int i = 0; i < 30; ++i) {
    const double t = 0.2 * i;
    points.push_back({-1 + 2 * std::cos(t) + noise(rng), 3 + 2 * std::sin(t) + noise(rng)});
  }
  // Same normal equation solve as SolveLinearLS, with basis x, y, 1 and target -(x^2 + y^2), so
  // sol holds D, E, F.
  std::vector<std::vector<long double>> ne(3, std::vector<long double>(4, 0));
  for (const auto& [x, y] : points) {
    const long double row[3] = {x, y, 1};
    const long double rhs = -(static_cast<long double>(x) * x + static_cast<long double>(y) * y);
    for (int j = 0; j < 3; ++j) {
      for (int k = 0; k < 3; ++k)
        ne[j][k] += row[j] * row[k];
      ne[j][3] += row[j] * rhs;
    }
  }
  for (int c = 0; c < 3; ++c)
    for (int r = c + 1; r < 3; ++r) {
      const long double f = ne[r][c] / ne[c][c];
      for (int k = c; k < 4; ++k)
        ne[r][k] -= f * ne[c][k];
    }
  long double sol[3];
  for (int r = 2; r >= 0; --r) {
    long double s = ne[r][3];
    for (int k = r + 1; k < 3; ++k)
      s -= ne[r][k] * sol[k];
    sol[r] = s / ne[r][r];
  }
  const double cx = static_cast<double>(-sol[0] / 2), cy = static_cast<double>(-sol[1] / 2);
  const double radius = std::sqrt(cx * cx + cy * cy - static_cast<double>(sol[2]));

  TRegressor reg(nullptr);
  Enter(reg, points);
  double r = 0, fx = 0, fy = 0;
  reg.CalcCircleFit(r, fx, fy);
  EXPECT_NEAR(fx, cx, 1e-10);
  EXPECT_NEAR(fy, cy, 1e-10);
  EXPECT_NEAR(r, radius, 1e-10);
}

TEST(CalcPolyFit, PassesThroughThePointsWhenTheDegreeIsTooHigh)
{
  TRegressor reg(nullptr);
  Enter(reg, {{0, 1}, {1, 3}, {2, 2}});
  std::vector<double> c;
  double r2 = 0;
  bool singular = false;
  // Three points cannot fix six coefficients. The fit still succeeds, flags the system as
  // singular, returns all six, and the polynomial passes through every point.
  ASSERT_TRUE(reg.CalcPolyFit(5, c, r2, singular));
  EXPECT_TRUE(singular);
  ASSERT_EQ(c.size(), 6u);
  for (int i = 1; i <= 3; ++i) {
    const double x = reg.DataX(i);
    double f = 0;
    // Horner evaluation from the highest coefficient down to c[0].
    for (int j = 5; j >= 0; --j)
      f = f * x + c[j];
    EXPECT_NEAR(f, reg.DataY(i), 1e-10) << x;
  }
  EXPECT_NEAR(r2, 1, 1e-12);
}

TEST(CalcPolyFit, DegreeZeroIsTheMeanAndNoPointsFail)
{
  TRegressor reg(nullptr);
  std::vector<double> c = {5, 5, 5};
  double r2 = 9;
  bool singular = true;
  // Without points the fit fails and zeroes c while keeping its size of 3.
  EXPECT_FALSE(reg.CalcPolyFit(2, c, r2, singular));
  EXPECT_EQ(c, std::vector<double>(3, 0.0));
  Enter(reg, {{0, 1}, {1, 3}, {2, 8}});
  ASSERT_TRUE(reg.CalcPolyFit(0, c, r2, singular));
  ASSERT_EQ(c.size(), 1u);
  // Degree 0 gives the mean, (1 + 3 + 8) / 3 = 4.
  EXPECT_NEAR(c[0], 4, 1e-14);
  EXPECT_FALSE(singular);
  EXPECT_NEAR(r2, 0, 1e-12);  // a constant fit explains nothing
}

// ---- Statistics ----------------------------------------------------------------------------

TEST(CalcStatistics, DescribesTheTwoVariablesAndTheirDifference)
{
  TRegressor reg(nullptr);
  Enter(reg, {{10, 11}, {20, 19}, {30, 33}, {40, 40}});
  int n = 0;
  double mx, sx, my, sy, md, rms, r;
  reg.CalcStatistics(n, mx, sx, my, sy, md, rms, r);
  EXPECT_EQ(n, 4);
  // The x deviations -15, -5, 5, 15 square to 500, divided by n - 1 = 3. md and rms describe x -
  // y: the differences -1, 1, -3, 0 give a mean of -0.75 and an rms of sqrt(11/4).
  EXPECT_DOUBLE_EQ(mx, 25);
  EXPECT_DOUBLE_EQ(sx, std::sqrt(500.0 / 3));
  EXPECT_DOUBLE_EQ(my, 25.75);
  EXPECT_DOUBLE_EQ(md, -0.75);
  EXPECT_DOUBLE_EQ(rms, std::sqrt((1 + 1 + 9 + 0) / 4.0));
  EXPECT_GT(r, 0.99);
  EXPECT_LE(r, 1);
  const double devY[4] = {11 - 25.75, 19 - 25.75, 33 - 25.75, 40 - 25.75};
  double syy = 0;
  for (double d : devY)
    syy += d * d;
  EXPECT_NEAR(sy, std::sqrt(syy / 3), 1e-12);
}

TEST(CalcStatistics, EmptyAndSinglePointGiveZerosWhereNothingIsKnown)
{
  TRegressor reg(nullptr);
  int n = 9;
  double v[7] = {9, 9, 9, 9, 9, 9, 9};
  reg.CalcStatistics(n, v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
  EXPECT_EQ(n, 0);
  for (double x : v)
    EXPECT_EQ(x, 0);
  reg.EnterStatValue(3, 1);
  reg.CalcStatistics(n, v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
  // With one point (3, 1): mean x is 3, the deviation is 0 without an n - 1 division fault, and
  // the rms of x - y is 2.
  EXPECT_EQ(n, 1);
  EXPECT_EQ(v[0], 3);
  EXPECT_EQ(v[1], 0);
  EXPECT_EQ(v[5], 2);
}

// ---- Point store ------------------------------------------------------------------------------

TEST(TRegressor, StoresPointsBeyondItsFirstThousandAndForgetsThemOnInit)
{
  TRegressor reg(nullptr);
  // 2500 points go well beyond the first thousand. Indices are 1-based, and both 0 and 2501 read
  // as 0.
  for (int i = 1; i <= 2500; ++i)
    reg.EnterStatValue(i, 2.0 * i);
  EXPECT_EQ(reg.NumData(), 2500);
  EXPECT_EQ(reg.DataX(2500), 2500);
  EXPECT_EQ(reg.DataY(1001), 2002);
  EXPECT_EQ(reg.DataX(0), 0);
  EXPECT_EQ(reg.DataX(2501), 0);
  double k = 0, d = 0, r2 = 0;
  reg.CalcLinFit(k, d, r2);
  EXPECT_NEAR(k, 2, 1e-12);
  reg.Init();
  EXPECT_EQ(reg.NumData(), 0);
  EXPECT_EQ(reg.DataX(1), 0);
  // After Init no points are left, so the linear fit raises.
  EXPECT_THROW(reg.CalcLinFit(k, d, r2), EVRKMath2Error);
  // Init also clears the flags: zero values entered before no longer count.
  reg.EnterStatValue(0, 0);
  reg.Init();
  // These points satisfy 1/y = x, so the reciprocal fit accepts them once the earlier zero point
  // has been forgotten.
  Enter(reg, {{1, 1}, {2, 0.5}, {4, 0.25}});
  double k0 = 0, k1 = 0;
  EXPECT_NO_THROW(reg.CalcReciLinFit(k0, k1, r2));
}


}  // namespace
}  // namespace vrk
