/*
 * Tests for the singular value decomposition, the SVD least-squares solver, the SignTransfer and
 * LargerOf helpers, and the principal-axes routine. Dense is the test's own row-major copy of a
 * matrix; Load copies it into a 1-based TMatrix that is addressed column first, and results are
 * checked against that copy. SingValDecomp overwrites its input with U and fills V and the
 * singular values w. SVDLeastSquares likewise leaves U in the system matrix, writes x and, when
 * asked, the standard errors, and reports rank deficiency through singular. CalcPrincComp leaves
 * its axes to be read through GetEigenResult.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "base/vrkbase.h"
#include "numerics/math2.h"
#include "numerics/matrix.h"
#include "numerics/vector.h"

namespace vrk {
namespace {

// Plain row-major m x n array, the test's own view of a matrix.
struct Dense {
  // m rows by n columns; e holds them row after row, so element (i, j), counted from 0, sits at i
  // * n + j.
  int m = 0, n = 0;
  std::vector<double> e;
  // Every element starts at 0; tests that set only a few elements rely on this.
  Dense(int rows, int cols) : m(rows), n(cols), e(static_cast<std::size_t>(rows) * cols, 0.0) {}
  double& operator()(int i, int j) { return e[static_cast<std::size_t>(i) * n + j]; }
  double operator()(int i, int j) const { return e[static_cast<std::size_t>(i) * n + j]; }
};

// Elements are uniform in [-1, 1) from a seeded generator, so each seed gives the same matrix on
// every run.
Dense RandomDense(int m, int n, unsigned seed)
{
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> uniform(-1, 1);
  Dense a(m, n);
  for (double& x : a.e)
    x = uniform(rng);
  return a;
}

void Load(TMatrix& target, const Dense& a)
{
  // TMatrix takes columns first, so this is a.n columns by a.m rows, and element (i, j) goes to
  // column j + 1, row i + 1.
  target.Resize(a.n, a.m);
  for (int i = 0; i < a.m; ++i)
    for (int j = 0; j < a.n; ++j)
      target.SetVal(j + 1, i + 1, a(i, j));
}

void LoadVector(TVector& target, const std::vector<double>& values)
{
  target.Resize(static_cast<int>(values.size()));
  for (std::size_t i = 0; i < values.size(); ++i)
    target.SetVal(static_cast<int>(i) + 1, values[i]);
}

double MaxAbs(const Dense& a)
{
  double s = 0;
  for (double x : a.e)
    s = std::max(s, std::fabs(x));
  return s;
}

// An orthogonal n x n matrix: random columns orthogonalised one by one.
Dense RandomOrthogonal(int n, unsigned seed)
{
  // Gram-Schmidt: each column has its projection on every earlier, already unit-length column
  // removed in turn, using the column as updated so far, and is then scaled to length 1.
  Dense q = RandomDense(n, n, seed);
  for (int j = 0; j < n; ++j) {
    for (int k = 0; k < j; ++k) {
      double dot = 0;
      for (int i = 0; i < n; ++i)
        dot += q(i, j) * q(i, k);
      for (int i = 0; i < n; ++i)
        q(i, j) -= dot * q(i, k);
    }
    double norm = 0;
    for (int i = 0; i < n; ++i)
      norm += q(i, j) * q(i, j);
    for (int i = 0; i < n; ++i)
      q(i, j) /= std::sqrt(norm);
  }
  return q;
}

struct Shape {
  int rows, cols;
};

class SingValDecompShapes : public ::testing::TestWithParam<Shape> {};

TEST_P(SingValDecompShapes, ReconstructsTheMatrixFromOrthonormalFactors)
{
  const Shape s = GetParam();
  const Dense a = RandomDense(s.rows, s.cols, 17u * s.rows + s.cols);
  TMatrix u(nullptr), v(nullptr);
  TVector w(nullptr);
  Load(u, a);
  // u goes in as the matrix and comes out as U; v and w are sized by the call, as the checks below
  // expect.
  ASSERT_TRUE(SingValDecomp(u, v, w));
  ASSERT_EQ(u.NrOfRows(), s.rows);
  ASSERT_EQ(u.NrOfColumns(), s.cols);
  ASSERT_EQ(v.NrOfRows(), s.cols);
  ASSERT_EQ(v.NrOfColumns(), s.cols);
  ASSERT_EQ(w.NrOfElem(), s.cols);

  for (int k = 1; k <= s.cols; ++k)
    EXPECT_GE(w.GetVal(k), 0.0) << "singular value " << k;

  const double scale = MaxAbs(a);
  double worst = 0;
  for (int i = 1; i <= s.rows; ++i)
    for (int j = 1; j <= s.cols; ++j) {
      double sum = 0;
      for (int k = 1; k <= s.cols; ++k)
        sum += u.GetVal(k, i) * w.GetVal(k) * v.GetVal(k, j);
      worst = std::max(worst, std::fabs(sum - a(i - 1, j - 1)));
    }
  EXPECT_LE(worst, 1e-12 * scale);

  // V is orthogonal; U has orthonormal columns where the matrix has at least
  // as many rows as columns.
  for (int j = 1; j <= s.cols; ++j)
    for (int k = 1; k <= s.cols; ++k) {
      double vv = 0;
      for (int i = 1; i <= s.cols; ++i)
        vv += v.GetVal(j, i) * v.GetVal(k, i);
      EXPECT_NEAR(vv, j == k ? 1.0 : 0.0, 1e-12);
      // In wide shapes such as 2x3, U has more columns than rows, so its columns cannot all be
      // orthonormal and only V is checked.
      if (s.rows >= s.cols) {
        double uu = 0;
        for (int i = 1; i <= s.rows; ++i)
          uu += u.GetVal(j, i) * u.GetVal(k, i);
        EXPECT_NEAR(uu, j == k ? 1.0 : 0.0, 1e-12);
      }
    }
}

// The shapes run from 1x1 to 120x30 and include tall, square and the wide 2x3 and 3x7 cases; the
// lambda names each case, for example 20x7.
INSTANTIATE_TEST_SUITE_P(Shapes, SingValDecompShapes,
                         ::testing::Values(Shape{1, 1}, Shape{2, 1}, Shape{3, 2}, Shape{5, 5},
                                           Shape{20, 7}, Shape{40, 40}, Shape{120, 30},
                                           Shape{2, 3}, Shape{3, 7}),
                         [](const auto& info) {
                           return std::to_string(info.param.rows) + "x" +
                                  std::to_string(info.param.cols);
                         });

TEST(SingValDecomp, FindsTheSingularValuesAMatrixWasBuiltFrom)
{
  const std::vector<double> values = {7.5, 3.0, 1.0, 0.25, 1e-3};
  const int m = 8, n = static_cast<int>(values.size());
  const Dense p = RandomOrthogonal(m, 3);
  const Dense q = RandomOrthogonal(n, 4);
  Dense a(m, n);
  // A = P diag(values) Q^T, built from only the first n columns of the 8 x 8 P, so the singular
  // values of A are exactly the entries of values, down to 1e-3.
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k)
        a(i, j) += p(i, k) * values[k] * q(j, k);
  TMatrix u(nullptr), v(nullptr);
  TVector w(nullptr);
  Load(u, a);
  ASSERT_TRUE(SingValDecomp(u, v, w));
  std::vector<double> found;
  for (int k = 1; k <= n; ++k)
    found.push_back(w.GetVal(k));
  // The order of w is not assumed, so the found values are sorted in descending order to pair them
  // with values.
  std::sort(found.rbegin(), found.rend());
  for (int k = 0; k < n; ++k)
    EXPECT_NEAR(found[k], values[k], 1e-13) << k;
}

TEST(SingValDecomp, HandlesHugeAndTinyElements)
{
  // Singular values of [[3, 0], [4, 5]] are 3 sqrt(5) and sqrt(5).
  for (double scale : {1e200, 1e-200, 1e300}) {
    // At 1e200 and 1e300 the square of any element overflows a double, and at 1e-200 it
    // underflows. The singular values are still expected within 1e-14 once they are divided by
    // scale.
    TMatrix u(nullptr), v(nullptr);
    TVector w(nullptr);
    Load(u, Dense(2, 2));
    // Column 1 gets 3 and 4, and column 2, row 2 gets 5, giving rows [3, 0] and [4, 5]; A^T A =
    // [[25, 20], [20, 25]] has eigenvalues 45 and 5.
    u.SetVal(1, 1, 3 * scale);
    u.SetVal(1, 2, 4 * scale);
    u.SetVal(2, 2, 5 * scale);
    ASSERT_TRUE(SingValDecomp(u, v, w)) << scale;
    const double big = std::max(w.GetVal(1), w.GetVal(2));
    const double small = std::min(w.GetVal(1), w.GetVal(2));
    EXPECT_NEAR(big / scale, 3 * std::sqrt(5.0), 1e-14) << scale;
    EXPECT_NEAR(small / scale, std::sqrt(5.0), 1e-14) << scale;
  }
}

TEST(SingValDecomp, ZeroMatrixHasZeroSingularValues)
{
  TMatrix u(nullptr), v(nullptr);
  TVector w(nullptr);
  // The matrix is 3 columns by 4 rows, with its elements left as Resize sets them, which the test
  // takes as zeros; w gets 3 values.
  u.Resize(3, 4);
  ASSERT_TRUE(SingValDecomp(u, v, w));
  for (int k = 1; k <= 3; ++k)
    EXPECT_EQ(w.GetVal(k), 0.0);
}

TEST(SingValDecomp, RefusesNonFiniteElements)
{
  for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    TMatrix u(nullptr), v(nullptr);
    TVector w(nullptr);
    Load(u, RandomDense(4, 3, 9));
    // Column 2, row 3 is made NaN or infinite, and the call must then return false.
    u.SetVal(2, 3, bad);
    EXPECT_FALSE(SingValDecomp(u, v, w)) << bad;
  }
}

TEST(SingValDecomp, AdvancesProcStatOncePerColumnInEachPhase)
{
  TMatrix u(nullptr), v(nullptr);
  TVector w(nullptr);
  Load(u, RandomDense(9, 6, 5));
  // ProcStat is a global counter; a 9 x 6 matrix is expected to advance it by 4 * 6 = 24.
  const std::int32_t before = ProcStat;
  SingValDecomp(u, v, w);
  EXPECT_EQ(ProcStat - before, 4 * 6);
}

// ---- Least squares ---------------------------------------------------------------

// Columns x and 1 for the points (x, y).
void StraightLineSystem(const std::vector<std::pair<double, double>>& points, TMatrix& a,
                        TVector& y)
{
  // m rows of [x, 1], so x(1) is the slope and x(2) the intercept.
  const int m = static_cast<int>(points.size());
  a.Resize(2, m);
  y.Resize(m);
  for (int i = 1; i <= m; ++i) {
    a.SetVal(1, i, points[i - 1].first);
    a.SetVal(2, i, 1);
    y.SetVal(i, points[i - 1].second);
  }
}

TEST(SVDLeastSquares, SolvesAnOverdeterminedLineWithItsStandardErrors)
{
  TMatrix a(nullptr);
  TVector y(nullptr), x(nullptr), errors(nullptr);
  // The points lie exactly on y = 2x + 1, so the solution is (2, 1) with no residual.
  StraightLineSystem({{0, 1}, {1, 3}, {2, 5}}, a, y);
  x.Resize(2);
  errors.Resize(2);
  bool singular = true;
  ASSERT_TRUE(SVDLeastSquares(a, y, x, &errors, singular));
  EXPECT_FALSE(singular);
  EXPECT_NEAR(x.GetVal(1), 2, 1e-14);
  EXPECT_NEAR(x.GetVal(2), 1, 1e-14);
  // The square roots of the diagonal of (A^T A)^-1 = [[3, -3], [-3, 5]] / 6.
  EXPECT_NEAR(errors.GetVal(1), std::sqrt(0.5), 1e-14);
  EXPECT_NEAR(errors.GetVal(2), std::sqrt(5.0 / 6.0), 1e-14);
}

TEST(SVDLeastSquares, LeavesTheLeftSingularVectorsInTheMatrix)
{
  TMatrix a(nullptr);
  TVector y(nullptr), x(nullptr);
  StraightLineSystem({{0, 1}, {1, 3}, {2, 5}}, a, y);
  x.Resize(2);
  bool singular = false;
  ASSERT_TRUE(SVDLeastSquares(a, y, x, nullptr, singular));
  for (int j = 1; j <= 2; ++j) {
    double norm = 0;
    for (int i = 1; i <= 3; ++i)
      norm += a.GetVal(j, i) * a.GetVal(j, i);
    EXPECT_NEAR(norm, 1, 1e-14);
  }
  // Column 2 held the column of ones; after the call it holds a unit column of U, whose entries
  // are no longer 1.
  EXPECT_NE(a.GetVal(2, 1), 1.0);
}

TEST(SVDLeastSquares, AgreesWithTheNormalEquationsOnARandomSystem)
{
  const int m = 30, n = 4;
  const Dense d = RandomDense(m, n, 11);
  std::vector<double> rhs(m);
  std::mt19937 rng(12);
  // The noise makes the system inconsistent, so this checks the least-squares solution and not an
  // exact one.
  std::normal_distribution<double> noise(0, 1);
  for (double& r : rhs)
    r = noise(rng);

  // Normal equations solved by elimination in long double.
  std::vector<std::vector<long double>> ne(n, std::vector<long double>(n + 1, 0));
  for (int j = 0; j < n; ++j) {
    for (int k = 0; k < n; ++k)
      for (int i = 0; i < m; ++i)
        ne[j][k] += static_cast<long double>(d(i, j)) * d(i, k);
    for (int i = 0; i < m; ++i)
      ne[j][n] += static_cast<long double>(d(i, j)) * rhs[i];
  }
  // With independent columns, A^T A is symmetric positive definite, so elimination without
  // pivoting works; long double keeps the reference more precise than the double result.
  for (int c = 0; c < n; ++c)
    for (int r = c + 1; r < n; ++r) {
      const long double f = ne[r][c] / ne[c][c];
      for (int k = c; k <= n; ++k)
        ne[r][k] -= f * ne[c][k];
    }
  std::vector<long double> expected(n);
  for (int r = n - 1; r >= 0; --r) {
    long double s = ne[r][n];
    for (int k = r + 1; k < n; ++k)
      s -= ne[r][k] * expected[k];
    expected[r] = s / ne[r][r];
  }

  TMatrix a(nullptr);
  TVector y(nullptr), x(nullptr);
  Load(a, d);
  LoadVector(y, rhs);
  x.Resize(n);
  bool singular = true;
  ASSERT_TRUE(SVDLeastSquares(a, y, x, nullptr, singular));
  EXPECT_FALSE(singular);
  for (int j = 0; j < n; ++j)
    EXPECT_NEAR(x.GetVal(j + 1), static_cast<double>(expected[j]), 1e-12) << j;
}

struct RankDeficientCase {
  const char* name;
  int rows, cols;
  std::vector<double> elements;  // row by row
  std::vector<double> rhs;
  std::vector<double> minimumNorm;
};

class SVDLeastSquaresRankDeficient : public ::testing::TestWithParam<RankDeficientCase> {};

TEST_P(SVDLeastSquaresRankDeficient, FlagsSingularAndGivesTheMinimumNormSolution)
{
  const RankDeficientCase& c = GetParam();
  TMatrix a(nullptr);
  // Columns first, then rows; the row-major elements go to column j + 1, row i + 1.
  a.Resize(c.cols, c.rows);
  for (int i = 0; i < c.rows; ++i)
    for (int j = 0; j < c.cols; ++j)
      a.SetVal(j + 1, i + 1, c.elements[static_cast<std::size_t>(i) * c.cols + j]);
  TVector y(nullptr), x(nullptr);
  LoadVector(y, c.rhs);
  x.Resize(c.cols);
  bool singular = false;
  ASSERT_TRUE(SVDLeastSquares(a, y, x, nullptr, singular));
  EXPECT_TRUE(singular);
  for (int j = 0; j < c.cols; ++j)
    EXPECT_NEAR(x.GetVal(j + 1), c.minimumNorm[j], 1e-12) << j;
}

// Minimum norm, worked out: x1 + x2 + x3 = 3 gives (1, 1, 1); x1 = 2 with x2 + x3 = 4 gives (2, 2,
// 2); a zero matrix gives the zero vector.
INSTANTIATE_TEST_SUITE_P(
    Systems, SVDLeastSquaresRankDeficient,
    ::testing::Values(
        // y = 2x through two identical columns: the weight is split equally.
        RankDeficientCase{"IdenticalColumns", 3, 2, {1, 1, 2, 2, 3, 3}, {2, 4, 6}, {1, 1}},
        RankDeficientCase{"OneEquationThreeUnknowns", 1, 3, {1, 1, 1}, {3}, {1, 1, 1}},
        RankDeficientCase{"TwoEquationsThreeUnknowns", 2, 3, {1, 0, 0, 0, 1, 1}, {2, 4},
                          {2, 2, 2}},
        RankDeficientCase{"ZeroMatrix", 2, 2, {0, 0, 0, 0}, {1, 1}, {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SVDLeastSquares, LeavesTheSolutionUnchangedWhenTheDecompositionFails)
{
  TMatrix a(nullptr);
  TVector y(nullptr), x(nullptr);
  StraightLineSystem({{0, 1}, {1, 3}, {2, 5}}, a, y);
  // NaN in column 1, row 2 makes the decomposition fail; x is preloaded with 7 and 8 to show that
  // it is not written.
  a.SetVal(1, 2, std::nan(""));
  LoadVector(x, {7, 8});
  bool singular = true;
  EXPECT_FALSE(SVDLeastSquares(a, y, x, nullptr, singular));
  EXPECT_EQ(x.GetVal(1), 7);
  EXPECT_EQ(x.GetVal(2), 8);
}

TEST(SVDLeastSquares, SolvesAllSixTermsOfAQuadraticSurfaceFromFewerPoints)
{
  // Terms 1, u, v, u^2, uv, v^2 from three points: fewer equations than
  // unknowns must still fit the points exactly.
  const double pts[3][3] = {{10, 20, 1.5}, {30, 25, 2.5}, {12, 60, -1}};
  TMatrix a(nullptr);
  // Six columns by three rows has rank at most 3, so singular must be set, yet the points must
  // still be fitted; the tolerance is 1e-9 because terms reach 60^2 = 3600.
  a.Resize(6, 3);
  TVector y(nullptr), x(nullptr);
  y.Resize(3);
  for (int i = 0; i < 3; ++i) {
    const double u = pts[i][0], v = pts[i][1];
    const double terms[6] = {1, u, v, u * u, u * v, v * v};
    for (int j = 0; j < 6; ++j)
      a.SetVal(j + 1, i + 1, terms[j]);
    y.SetVal(i + 1, pts[i][2]);
  }
  x.Resize(6);
  bool singular = false;
  ASSERT_TRUE(SVDLeastSquares(a, y, x, nullptr, singular));
  EXPECT_TRUE(singular);
  for (int i = 0; i < 3; ++i) {
    const double u = pts[i][0], v = pts[i][1];
    const double fit = x.GetVal(1) + x.GetVal(2) * u + x.GetVal(3) * v + x.GetVal(4) * u * u +
                       x.GetVal(5) * u * v + x.GetVal(6) * v * v;
    EXPECT_NEAR(fit, pts[i][2], 1e-9) << i;
  }
}

TEST(SignTransferAndLargerOf, FollowTheSignAndPickTheLarger)
{
  struct Case {
    double a, b, transfer, larger;
  };
  // SignTransfer gives the size of b with the sign of a, with a = 0 counting as positive, so (0,
  // -2) gives 2; LargerOf gives the larger of the two values.
  const Case cases[] = {
      {1, -3, 3, 1}, {-1, 3, -3, 3}, {0, -2, 2, 0}, {-0.5, -2, -2, -0.5}, {2, 2, 2, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SignTransfer(c.a, c.b), c.transfer) << c.a << ", " << c.b;
    EXPECT_EQ(LargerOf(c.a, c.b), c.larger) << c.a << ", " << c.b;
  }
}

// ---- Principal axes ------------------------------------------------------------------

TEST(CalcPrincComp, RotatesPointsOntoTheirMainAxis)
{
  // Points spread along the direction (2, 1) with a little across it; the
  // third column is 0, as the structure rotation passes it.
  const int n = 7;
  const double along[n] = {-3, -2, -1, 0, 1, 2, 3};
  const double across[n] = {0.1, -0.2, 0.15, 0, -0.1, 0.2, -0.15};
  // A unit vector along (2, 1); the across offsets go along the perpendicular (-uy, ux), around
  // the centre (100, 50).
  const double ux = 2 / std::sqrt(5.0), uy = 1 / std::sqrt(5.0);
  TMatrix data(nullptr);
  data.Resize(3, n);
  for (int i = 0; i < n; ++i) {
    data.SetVal(1, i + 1, 100 + along[i] * ux - across[i] * uy);
    data.SetVal(2, i + 1, 50 + along[i] * uy + across[i] * ux);
  }
  ASSERT_TRUE(CalcPrincComp(data, 1, 3, 1, n, 1));

  // The tolerance of 0.02 allows for the across offsets tilting the main axis slightly away from
  // (2, 1).
  EXPECT_NEAR(GetEigenResult(1, 1), ux, 0.02);
  EXPECT_NEAR(GetEigenResult(1, 2), uy, 0.02);
  EXPECT_NEAR(GetEigenResult(1, 3), 0, 1e-12);
  EXPECT_NEAR(GetEigenResult(3, 3), 1, 1e-12);
  // Indices outside 1 to 3 read as 0.
  EXPECT_EQ(GetEigenResult(0, 1), 0);
  EXPECT_EQ(GetEigenResult(1, 4), 0);

  // Option 1 makes the caller's projection turn the points about their
  // centroid: the centroid stays, the first new coordinate spreads, the
  // second hardly, and the third stays 0.
  double sum[3] = {0, 0, 0}, spread1 = 0, spread2 = 0;
  for (int i = 1; i <= n; ++i) {
    double c[3] = {0, 0, 0};
    for (int a = 0; a < 3; ++a)
      for (int k = 1; k <= 3; ++k)
        c[a] += GetEigenResult(a + 1, k) * data.GetVal(k, i);
    for (int a = 0; a < 3; ++a)
      sum[a] += c[a];
    spread1 += (c[0] - 100) * (c[0] - 100);
    spread2 += (c[1] - 50) * (c[1] - 50);
    EXPECT_NEAR(c[2], 0, 1e-12);
  }
  EXPECT_NEAR(sum[0] / n, 100, 1e-12);
  EXPECT_NEAR(sum[1] / n, 50, 1e-12);
  // The first new coordinate varies along the line more than a hundred times as much as the
  // second.
  EXPECT_GT(spread1, 100 * spread2);
}

TEST(CalcPrincComp, RotatesWithoutMirroring)
{
  // Along some directions the largest-component rule alone would pick a
  // mirrored pair of axes.
  const double along[] = {-6, -3, -1, 0, 2, 3, 5};
  const double across[] = {0.2, -0.3, 0.1, 0, -0.2, 0.3, -0.1};
  const double directions[][2] = {{0.6, 0.8}, {0.8, 0.6}, {-0.6, 0.8}, {0.8, -0.6}};
  for (const auto& d : directions) {
    TMatrix data(nullptr);
    data.Resize(3, 7);
    for (int i = 0; i < 7; ++i) {
      data.SetVal(1, i + 1, along[i] * d[0] - across[i] * d[1]);
      data.SetVal(2, i + 1, along[i] * d[1] + across[i] * d[0]);
    }
    ASSERT_TRUE(CalcPrincComp(data, 1, 3, 1, 7, 1));
    // The determinant of the upper 2 x 2 block is +1 for a rotation and -1 for a mirrored pair of
    // axes.
    const double det2 = GetEigenResult(1, 1) * GetEigenResult(2, 2) -
                        GetEigenResult(1, 2) * GetEigenResult(2, 1);
    EXPECT_NEAR(det2, 1, 1e-12) << d[0] << ", " << d[1];
    EXPECT_NEAR(GetEigenResult(3, 3), 1, 1e-12) << d[0] << ", " << d[1];
  }
}

TEST(CalcPrincComp, AxesAreOrthonormal)
{
  const Dense d = RandomDense(25, 4, 21);
  TMatrix data(nullptr);
  Load(data, d);
  // Option 0 over 4 random columns and 25 rows; the rows read through GetEigenResult must be
  // orthonormal.
  ASSERT_TRUE(CalcPrincComp(data, 1, 4, 1, 25, 0));
  EXPECT_EQ(data.GetVal(2, 3), d(2, 1));  // option 0 leaves the data alone
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) {
      double dot = 0;
      for (int k = 1; k <= 4; ++k)
        dot += GetEigenResult(i, k) * GetEigenResult(j, k);
      EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-12);
    }
}

TEST(CalcPrincComp, RefusesASingleRow)
{
  TMatrix data(nullptr);
  data.Resize(3, 4);
  // Rows 2 to 2 hold a single sample, so the call must return false.
  EXPECT_FALSE(CalcPrincComp(data, 1, 3, 2, 2, 1));
}

}  // namespace
}  // namespace vrk
