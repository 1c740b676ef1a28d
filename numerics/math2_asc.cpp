#include "numerics/math2.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <numbers>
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

namespace {

constexpr double kMaxReal = static_cast<double>(uc_MaxReal);
constexpr double kLnMinDouble = -744.44;

// ---- The decomposition on a plain column-major array ------------------------------

// Hypotenuse without overflow for huge arguments; the plain form is accurate
// enough and much cheaper for everything else.
inline double Hypot(double a, double b)
{
  const double h = std::sqrt(a * a + b * b);
  if (std::isfinite(h) || !std::isfinite(a) || !std::isfinite(b))
    return h;
  return std::hypot(a, b);
}

// x := x c + y s, y := y c - x s, element by element.
inline void RotateColumns(double* __restrict x, double* __restrict y, int len, double c, double s)
{
  for (int i = 0; i < len; ++i) {
    const double xi = x[i];
    const double yi = y[i];
    x[i] = xi * c + yi * s;
    y[i] = yi * c - xi * s;
  }
}

inline double Dot(const double* __restrict x, const double* __restrict y, int len)
{
  double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  int i = 0;
  for (; i + 4 <= len; i += 4) {
    s0 += x[i] * y[i];
    s1 += x[i + 1] * y[i + 1];
    s2 += x[i + 2] * y[i + 2];
    s3 += x[i + 3] * y[i + 3];
  }
  for (; i < len; ++i)
    s0 += x[i] * y[i];
  return (s0 + s1) + (s2 + s3);
}

inline void Axpy(double f, const double* __restrict x, double* __restrict y, int len)
{
  for (int i = 0; i < len; ++i)
    y[i] += f * x[i];
}

// Decomposes the m x n array a (m >= n; element of row i, column j at
// a[j * m + i]) into U (replacing a), V (n x n, same layout) and w. Every loop
// over a matrix runs down a column, so it walks contiguous memory.
bool DecomposeColumnMajor(double* a, int m, int n, double* v, double* w)
{
  auto col = [a, m](int j) { return a + static_cast<std::size_t>(j) * m; };
  auto vcol = [v, n](int j) { return v + static_cast<std::size_t>(j) * n; };
  auto A = [a, m](int i, int j) -> double& { return a[static_cast<std::size_t>(j) * m + i]; };
  auto V = [v, n](int i, int j) -> double& { return v[static_cast<std::size_t>(j) * n + i]; };

  std::vector<double> rv1(n, 0.0);
  std::vector<double> rowSums(m, 0.0);
  std::vector<double> rowBuf(n, 0.0);
  double g = 0, scale = 0, anorm = 0;
  int l = 0;

  // Reduction to bidiagonal form by reflections of columns and rows.
  for (int i = 0; i < n; ++i) {
    ++ProcStat;
    l = i + 1;
    rv1[i] = scale * g;
    g = scale = 0;
    double* ci = col(i);
    for (int k = i; k < m; ++k)
      scale += std::fabs(ci[k]);
    if (scale != 0) {
      double s = 0;
      for (int k = i; k < m; ++k) {
        ci[k] /= scale;
        s += ci[k] * ci[k];
      }
      const double f = ci[i];
      g = -SignTransfer(f, std::sqrt(s));
      const double h = f * g - s;
      ci[i] = f - g;
      for (int j = l; j < n; ++j) {
        double* cj = col(j);
        Axpy(Dot(ci + i, cj + i, m - i) / h, ci + i, cj + i, m - i);
      }
      for (int k = i; k < m; ++k)
        ci[k] *= scale;
    }
    w[i] = scale * g;
    g = scale = 0;
    if (i != n - 1) {
      for (int k = l; k < n; ++k)
        scale += std::fabs(A(i, k));
      if (scale != 0) {
        double s = 0;
        for (int k = l; k < n; ++k) {
          A(i, k) /= scale;
          s += A(i, k) * A(i, k);
        }
        const double f = A(i, l);
        g = -SignTransfer(f, std::sqrt(s));
        const double h = f * g - s;
        A(i, l) = f - g;
        for (int k = l; k < n; ++k)
          rv1[k] = A(i, k) / h;
        // The row transformation of rows l..m-1, gathered column by column.
        std::fill(rowSums.begin() + l, rowSums.end(), 0.0);
        for (int k = l; k < n; ++k)
          Axpy(A(i, k), col(k) + l, rowSums.data() + l, m - l);
        for (int k = l; k < n; ++k)
          Axpy(rv1[k], rowSums.data() + l, col(k) + l, m - l);
        for (int k = l; k < n; ++k)
          A(i, k) *= scale;
      }
    }
    anorm = LargerOf(anorm, std::fabs(w[i]) + std::fabs(rv1[i]));
  }

  // Accumulation of the right-hand transformations.
  for (int i = n - 1; i >= 0; --i) {
    ++ProcStat;
    if (i < n - 1) {
      if (g != 0) {
        double* vi = vcol(i);
        for (int j = l; j < n; ++j)
          vi[j] = (A(i, j) / A(i, l)) / g;  // two divisions keep it from underflowing
        for (int k = l; k < n; ++k)
          rowBuf[k] = A(i, k);
        for (int j = l; j < n; ++j) {
          double* vj = vcol(j);
          Axpy(Dot(rowBuf.data() + l, vj + l, n - l), vi + l, vj + l, n - l);
        }
      }
      for (int j = l; j < n; ++j)
        V(i, j) = V(j, i) = 0;
    }
    V(i, i) = 1;
    g = rv1[i];
    l = i;
  }

  // Accumulation of the left-hand transformations.
  for (int i = n - 1; i >= 0; --i) {
    ++ProcStat;
    l = i + 1;
    g = w[i];
    for (int j = l; j < n; ++j)
      A(i, j) = 0;
    double* ci = col(i);
    if (g != 0) {
      g = 1 / g;
      for (int j = l; j < n; ++j) {
        double* cj = col(j);
        const double f = (Dot(ci + l, cj + l, m - l) / ci[i]) * g;
        Axpy(f, ci + i, cj + i, m - i);
      }
      for (int j = i; j < m; ++j)
        ci[j] *= g;
    } else {
      for (int j = i; j < m; ++j)
        ci[j] = 0;
    }
    ci[i] += 1;
  }

  // Diagonalisation of the bidiagonal form by implicitly shifted QR steps.
  bool converged = true;
  for (int k = n - 1; k >= 0; --k) {
    ++ProcStat;
    for (int its = 1; its <= 30; ++its) {
      bool cancel = true;
      int nm = 0;
      for (l = k; l >= 0; --l) {
        nm = l - 1;
        // rv1[0] is always 0; testing l == 0 as well keeps a NaN norm from
        // running below the first element.
        if (l == 0 || std::fabs(rv1[l]) + anorm == anorm) {
          cancel = false;
          break;
        }
        if (std::fabs(w[nm]) + anorm == anorm)
          break;
      }
      if (cancel) {
        // w[nm] is negligible: chase rv1[l] out by rotations from the left.
        double c = 0, s = 1;
        for (int i = l; i <= k; ++i) {
          const double f = s * rv1[i];
          rv1[i] = c * rv1[i];
          if (std::fabs(f) + anorm == anorm)
            break;
          g = w[i];
          double h = Hypot(f, g);
          w[i] = h;
          h = 1 / h;
          c = g * h;
          s = -f * h;
          RotateColumns(col(nm), col(i), m, c, s);
        }
      }
      double z = w[k];
      if (l == k) {
        if (z < 0) {
          w[k] = -z;
          double* vk = vcol(k);
          for (int j = 0; j < n; ++j)
            vk[j] = -vk[j];
        }
        break;
      }
      if (its == 30)
        converged = false;
      double x = w[l];
      nm = k - 1;
      double y = w[nm];
      g = rv1[nm];
      double h = rv1[k];
      double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2 * h * y);
      g = Hypot(f, 1.0);
      f = ((x - z) * (x + z) + h * ((y / (f + SignTransfer(f, g))) - h)) / x;
      double c = 1, s = 1;
      for (int j = l; j <= nm; ++j) {
        const int i = j + 1;
        g = rv1[i];
        y = w[i];
        h = s * g;
        g = c * g;
        z = Hypot(f, h);
        rv1[j] = z;
        c = f / z;
        s = h / z;
        f = x * c + g * s;
        g = g * c - x * s;
        h = y * s;
        y *= c;
        RotateColumns(vcol(j), vcol(i), n, c, s);
        z = Hypot(f, h);
        w[j] = z;
        if (z != 0) {
          z = 1 / z;
          c = f * z;
          s = h * z;
        }
        f = c * g + s * y;
        x = c * y - s * g;
        RotateColumns(col(j), col(i), m, c, s);
      }
      rv1[l] = 0;
      rv1[k] = f;
      w[k] = x;
    }
  }
  return converged;
}

}  // namespace

// ---- Singular value decomposition and least squares ----------------------------------

double SignTransfer(double a, double b)
{
  return a >= 0 ? std::fabs(b) : -std::fabs(b);
}

double LargerOf(double a, double b)
{
  return b > a ? b : a;
}

bool SingValDecomp(TMatrix& a, TMatrix& v, TVector& w)
{
  const int m = a.NrOfRows();
  const int n = a.NrOfColumns();
  // Fewer equations than unknowns: zero rows added below change nothing but
  // give the algorithm the shape it needs.
  const int rows = std::max(m, n);
  std::vector<double> u(static_cast<std::size_t>(rows) * n, 0.0);
  double largest = 0;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < m; ++i) {
      const double e = a.GetVal(j + 1, i + 1);
      if (!std::isfinite(e))
        return false;
      u[static_cast<std::size_t>(j) * rows + i] = e;
      largest = LargerOf(largest, std::fabs(e));
    }
  // The QR shifts square singular values, which overflows or underflows for
  // elements beyond about 1e+-150: such matrices are scaled by a power of two
  // (exactly) and the singular values scaled back.
  int exponent = 0;
  if (largest != 0 && (largest > 0x1p100 || largest < 0x1p-100)) {
    std::frexp(largest, &exponent);
    for (double& e : u)
      e = std::ldexp(e, -exponent);
  }
  std::vector<double> vv(static_cast<std::size_t>(n) * n, 0.0);
  std::vector<double> ww(n, 0.0);
  const bool converged = DecomposeColumnMajor(u.data(), rows, n, vv.data(), ww.data());
  for (double& e : ww)
    e = std::ldexp(e, exponent);

  for (int j = 0; j < n; ++j)
    for (int i = 0; i < m; ++i)
      a.SetVal(j + 1, i + 1, u[static_cast<std::size_t>(j) * rows + i]);
  if (v.NrOfColumns() != n || v.NrOfRows() != n)
    v.Resize(n, n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      v.SetVal(j + 1, i + 1, vv[static_cast<std::size_t>(j) * n + i]);
  if (w.NrOfElem() != n)
    w.Resize(n);
  for (int j = 0; j < n; ++j)
    w.SetVal(j + 1, ww[j]);
  return converged;
}

bool SVDBackSubst(const TMatrix& u, const TMatrix& v, const TVector& w, TVector* stdErrors,
                  TVector& x, const TVector& y)
{
  const int m = u.NrOfRows();
  const int n = u.NrOfColumns();
  std::vector<double> uty(n, 0.0);  // diag(1/w) U^T y
  for (int k = 1; k <= n; ++k) {
    const double wk = w.GetVal(k);
    if (wk == 0)
      continue;
    double s = 0;
    for (int i = 1; i <= m; ++i)
      s += u.GetVal(k, i) * y.GetVal(i);
    uty[k - 1] = s / wk;
  }
  for (int l = 1; l <= n; ++l) {
    double s = 0;
    for (int k = 1; k <= n; ++k)
      s += v.GetVal(k, l) * uty[k - 1];
    x.SetVal(l, s);
  }
  if (stdErrors == nullptr)
    return true;
  for (int l = 1; l <= n; ++l) {
    double s = 0;
    for (int k = 1; k <= n; ++k) {
      const double wk = w.GetVal(k);
      if (wk != 0) {
        const double t = v.GetVal(k, l) / wk;
        s += t * t;
      }
    }
    stdErrors->SetVal(l, std::sqrt(s));
  }
  return true;
}

bool SVDLeastSquares(TMatrix& a, const TVector& y, TVector& x, TVector* stdErrors,
                     bool& singular)
{
  singular = false;
  TMatrix v(nullptr);
  TVector w(nullptr);
  if (!SingValDecomp(a, v, w))
    return false;
  const int n = w.NrOfElem();
  double wMax = 0;
  for (int k = 1; k <= n; ++k)
    wMax = LargerOf(wMax, w.GetVal(k));
  const double threshold = 1e-14 * wMax;
  for (int k = 1; k <= n; ++k) {
    if (w.GetVal(k) < threshold)
      w.SetVal(k, 0);
    // An all-zero matrix has nothing below the bound but is singular too.
    if (w.GetVal(k) == 0)
      singular = true;
  }
  return SVDBackSubst(a, v, w, stdErrors, x, y);
}

// ---- Principal axes -------------------------------------------------------------------

namespace {
// Axes of the last CalcPrincComp, axis i at row i - 1, component k at k - 1.
std::vector<std::vector<double>> g_principalAxes;

// By elimination with partial pivoting.
double Determinant(std::vector<std::vector<double>> a)
{
  const std::size_t n = a.size();
  double det = 1;
  for (std::size_t c = 0; c < n; ++c) {
    std::size_t pivot = c;
    for (std::size_t r = c + 1; r < n; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c]))
        pivot = r;
    if (a[pivot][c] == 0)
      return 0;
    if (pivot != c) {
      std::swap(a[pivot], a[c]);
      det = -det;
    }
    det *= a[c][c];
    for (std::size_t r = c + 1; r < n; ++r) {
      const double f = a[r][c] / a[c][c];
      for (std::size_t k = c; k < n; ++k)
        a[r][k] -= f * a[c][k];
    }
  }
  return det;
}
}  // namespace

bool CalcPrincComp(TMatrix& data, int firstCol, int lastCol, int firstRow, int lastRow,
                   int option)
{
  if (firstCol > lastCol)
    std::swap(firstCol, lastCol);
  if (firstRow > lastRow)
    std::swap(firstRow, lastRow);
  firstCol = std::clamp(firstCol, 1, data.NrOfColumns());
  lastCol = std::clamp(lastCol, 1, data.NrOfColumns());
  firstRow = std::clamp(firstRow, 1, data.NrOfRows());
  lastRow = std::clamp(lastRow, 1, data.NrOfRows());
  const int p = lastCol - firstCol + 1;
  const int n = lastRow - firstRow + 1;
  if (n < 2)
    return false;

  std::vector<double> means(p, 0.0);
  for (int j = 0; j < p; ++j) {
    for (int r = firstRow; r <= lastRow; ++r)
      means[j] += data.GetVal(firstCol + j, r);
    means[j] /= n;
  }
  TMatrix cov(nullptr);
  cov.Resize(p, p);
  for (int j = 0; j < p; ++j)
    for (int k = j; k < p; ++k) {
      double s = 0;
      for (int r = firstRow; r <= lastRow; ++r)
        s += (data.GetVal(firstCol + j, r) - means[j]) * (data.GetVal(firstCol + k, r) - means[k]);
      cov.SetVal(j + 1, k + 1, s / (n - 1));
      cov.SetVal(k + 1, j + 1, s / (n - 1));
    }
  // The covariance matrix is symmetric and positive semi-definite, so its
  // right singular vectors are its eigenvectors and w its eigenvalues.
  TMatrix axes(nullptr);
  TVector variances(nullptr);
  if (!SingValDecomp(cov, axes, variances))
    return false;

  std::vector<int> order(p);
  std::iota(order.begin(), order.end(), 1);
  std::stable_sort(order.begin(), order.end(),
                   [&](int i, int j) { return variances.GetVal(i) > variances.GetVal(j); });
  std::vector<std::vector<double>> axesOut(p, std::vector<double>(p, 0.0));
  int lastSpread = 0;  // the last axis along which the points spread
  for (int i = 0; i < p; ++i) {
    std::vector<double>& axis = axesOut[i];
    int largest = 0;
    for (int k = 0; k < p; ++k) {
      axis[k] = axes.GetVal(order[i], k + 1);
      if (std::fabs(axis[k]) > std::fabs(axis[largest]))
        largest = k;
    }
    if (axis[largest] < 0)
      for (double& c : axis)
        c = -c;
    if (variances.GetVal(order[i]) > 1e-12 * variances.GetVal(order[0]))
      lastSpread = i;
  }
  // A mirror image is no rotation: turn the last axis that carries spread
  // round, so that flat data (a zero column) are not mirrored in their plane.
  if (Determinant(axesOut) < 0)
    for (double& c : axesOut[lastSpread])
      c = -c;
  g_principalAxes = std::move(axesOut);

  if (option == 1) {
    // Row := row - centroid + R^T centroid, so that R row = R (row - centroid) + centroid.
    std::vector<double> shift(p, 0.0);
    for (int k = 0; k < p; ++k) {
      for (int i = 0; i < p; ++i)
        shift[k] += g_principalAxes[i][k] * means[i];
      shift[k] -= means[k];
    }
    for (int k = 0; k < p; ++k)
      for (int r = firstRow; r <= lastRow; ++r)
        data.SetVal(firstCol + k, r, data.GetVal(firstCol + k, r) + shift[k]);
  }
  return true;
}

double GetEigenResult(int i, int k)
{
  const int p = static_cast<int>(g_principalAxes.size());
  if (i < 1 || i > p || k < 1 || k > p)
    return 0;
  return g_principalAxes[i - 1][k - 1];
}

// ---- Nearest neighbours ------------------------------------------------------------

double EuclidDistance(const TMatrix& data, const TVector& query, int row)
{
  double s = 0;
  for (int j = 1; j <= query.NrOfElem(); ++j) {
    const double d = data.GetVal(j, row) - query.GetVal(j);
    s += d * d;
  }
  return std::sqrt(s);
}

void FindNearestNeighbors(int k, const TMatrix& data, int firstRow, int lastRow,
                          const TVector& query, TMatrix& result,
                          const TNeighborDistance& distance)
{
  k = std::min({k, 100, data.NrOfRows()});
  if (k < 1)
    return;
  if (firstRow > lastRow)
    std::swap(firstRow, lastRow);
  firstRow = std::max(firstRow, 1);
  lastRow = std::min(lastRow, data.NrOfRows());
  // Only the first k places of the best list are ever reported, and an
  // insertion behind them never moves them, so k places suffice.
  std::vector<double> best(k, kMaxReal);
  std::vector<std::int32_t> bestRows(k, 0);
  std::vector<double> q(query.NrOfElem());
  for (std::size_t j = 0; j < q.size(); ++j)
    q[j] = query.GetVal(static_cast<int>(j) + 1);
  for (int r = firstRow; r <= lastRow; ++r) {
    double d = 0;
    if (distance) {
      d = distance(r);
    } else {
      // The sum of EuclidDistance, in its order. A sum clearly above the
      // square of the last kept distance cannot round to a root that ranks,
      // so most rows are passed over without a square root.
      double s = 0;
      for (std::size_t j = 0; j < q.size(); ++j) {
        const double e = data.GetVal(static_cast<int>(j) + 1, r) - q[j];
        s += e * e;
      }
      const double last = best[k - 1];
      if (s > last * last * (1 + 1e-14))
        continue;
      d = std::sqrt(s);
    }
    if (!(d <= best[k - 1]))
      continue;
    const int p = SortIntoArray(best, d, true, true);
    if (p != -1)
      InsertIntoArray(bestRows, r, p);
  }
  for (int r = 1; r <= k; ++r) {
    result.SetVal(1, r, bestRows[r - 1]);
    result.SetVal(2, r, best[r - 1]);
  }
}

namespace {

// The estimate from the k nearest targets' values and distances, nearest first.
void EstimateFromNeighbours(std::uint8_t mode, double smoothing, int k, const double* values, const double* dists,
                            double& estimate, double& meanDistance)
{
  double sum = 0;
  for (int r = 0; r < k; ++r)
    sum += dists[r];
  double m = sum / k;
  meanDistance = m;
  if (m == 0)
    m = 0.001;

  switch (mode) {
    case 0: {
      double sv = 0, sw = 0;
      for (int r = 0; r < k; ++r) {
        const double q = smoothing * dists[r] / m;
        const double wr = std::exp(-q * q);
        sv += values[r] * wr;
        sw += wr;
      }
      // Every weight underflowed: the sharpest Gaussian is the nearest sample.
      estimate = sw > 0 ? sv / sw : values[0];
      break;
    }
    case 1:
      estimate = std::accumulate(values, values + k, 0.0) / k;
      break;
    case 2: {
      std::vector<double> v(values, values + k);
      double q1 = 0, q3 = 0;
      QuartilesOfData(v, q1, estimate, q3);
      break;
    }
    case 3: {
      double sv = 0, sw = 0;
      for (int r = 0; r < k; ++r) {
        // Without a positive smoothing only samples at the query itself count,
        // which is where the weights tend as the smoothing shrinks.
        const double wr = smoothing > 0 ? 1 - dists[r] / m / smoothing : (dists[r] == 0 ? 1 : 0);
        if (wr > 0) {
          sv += values[r] * wr;
          sw += wr;
        }
      }
      estimate = sw > 0 ? sv / sw : 0;
      break;
    }
    default:
      break;
  }
}

}  // namespace

void EstimateByKNN(const TMatrix& data, const TVector& targets, int k, std::uint8_t mode,
                   double smoothing, const TVector& query, double& estimate,
                   double& meanDistance)
{
  k = std::min(std::clamp(k, 1, 100), data.NrOfRows());
  TMatrix neighbours(nullptr);
  neighbours.Resize(2, k);
  FindNearestNeighbors(k, data, 1, data.NrOfRows(), query, neighbours);

  std::vector<double> values(k);
  std::vector<double> dists(k);
  for (int r = 1; r <= k; ++r) {
    values[r - 1] = targets.GetVal(static_cast<int>(neighbours.GetVal(1, r)));
    dists[r - 1] = neighbours.GetVal(2, r);
  }
  EstimateFromNeighbours(mode, smoothing, k, values.data(), dists.data(), estimate, meanDistance);
}

// ---- Neighbour index ------------------------------------------------------------------

namespace {
constexpr int kLeafSize = 12;
constexpr int kMaxNeighbours = 100;
}  // namespace

struct TNeighborIndex::Node {
  int begin = 0, end = 0;   // the node's rows in order_
  int left = -1, right = -1;
  int splitDim = 0;
  double split = 0;
};

TNeighborIndex::TNeighborIndex(const TMatrix& data) : rows_(data.NrOfRows()), dims_(data.NrOfColumns())
{
  // A row with a value that is not finite is never among the neighbours of
  // a finite query (its distance is not a number or beyond every bound).
  for (int r = 1; r <= rows_; ++r) {
    bool finite = true;
    for (int j = 1; j <= dims_ && finite; ++j)
      finite = std::isfinite(data.GetVal(j, r));
    if (finite)
      order_.push_back(r);
  }
  copy_ = std::make_unique<TMatrix>(nullptr);
  copy_->Clone(&data);
  source_ = copy_.get();
  std::vector<double> raw(static_cast<std::size_t>(rows_ + 1) * dims_);
  for (int r = 1; r <= rows_; ++r)
    for (int j = 0; j < dims_; ++j)
      raw[static_cast<std::size_t>(r) * dims_ + j] = data.GetVal(j + 1, r);
  values_ = std::move(raw);  // indexed by row number until the tree is built
  if (!order_.empty() && dims_ > 0)
    Build(0, static_cast<int>(order_.size()));
}

TNeighborIndex::~TNeighborIndex() = default;

int TNeighborIndex::Build(int begin, int end)
{
  const int id = static_cast<int>(nodes_.size());
  nodes_.push_back(Node{begin, end});
  boxes_.resize(boxes_.size() + 2 * static_cast<std::size_t>(dims_));
  double* box = &boxes_[static_cast<std::size_t>(id) * 2 * dims_];
  for (int j = 0; j < dims_; ++j) {
    box[2 * j] = kMaxReal;
    box[2 * j + 1] = -kMaxReal;
  }
  for (int i = begin; i < end; ++i) {
    const double* p = &values_[static_cast<std::size_t>(order_[i]) * dims_];
    for (int j = 0; j < dims_; ++j) {
      box[2 * j] = std::min(box[2 * j], p[j]);
      box[2 * j + 1] = std::max(box[2 * j + 1], p[j]);
    }
  }
  if (end - begin <= kLeafSize)
    return id;
  int dim = 0;
  for (int j = 1; j < dims_; ++j)
    if (box[2 * j + 1] - box[2 * j] > box[2 * dim + 1] - box[2 * dim])
      dim = j;
  if (box[2 * dim + 1] == box[2 * dim])
    return id;  // all rows at one point
  const int mid = (begin + end) / 2;
  std::nth_element(order_.begin() + begin, order_.begin() + mid, order_.begin() + end,
                   [&](std::int32_t a, std::int32_t b) {
                     return values_[static_cast<std::size_t>(a) * dims_ + dim] <
                            values_[static_cast<std::size_t>(b) * dims_ + dim];
                   });
  const double split = values_[static_cast<std::size_t>(order_[mid]) * dims_ + dim];
  const int left = Build(begin, mid);
  const int right = Build(mid, end);
  nodes_[id].left = left;
  nodes_[id].right = right;
  nodes_[id].splitDim = dim;
  nodes_[id].split = split;
  return id;
}

bool TNeighborIndex::Search(int k, const TVector& query, int* rows, double* dists) const
{
  std::vector<double> q(static_cast<std::size_t>(dims_));
  for (int j = 0; j < dims_; ++j) {
    q[j] = query.GetVal(j + 1);
    if (!std::isfinite(q[j]))
      return false;
  }
  for (int r = 0; r < k; ++r) {
    rows[r] = 0;
    dists[r] = kMaxReal;
  }
  int found = 0;
  // The list runs nearest first; among equal distances the higher row number
  // first, as the scan of FindNearestNeighbors ranks the row examined last.
  auto offer = [&](int row, double d) {
    if (found == k && (d > dists[k - 1] || (d == dists[k - 1] && row < rows[k - 1])))
      return;
    int p = found < k ? found++ : k - 1;
    while (p > 0 && (dists[p - 1] > d || (dists[p - 1] == d && rows[p - 1] < row))) {
      dists[p] = dists[p - 1];
      rows[p] = rows[p - 1];
      --p;
    }
    dists[p] = d;
    rows[p] = row;
  };
  int stack[128];
  int top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const Node& node = nodes_[stack[--top]];
    const double* box = &boxes_[static_cast<std::size_t>(&node - nodes_.data()) * 2 * dims_];
    if (found == k) {
      double bound = 0;
      for (int j = 0; j < dims_; ++j) {
        const double e = q[j] < box[2 * j] ? box[2 * j] - q[j] : (q[j] > box[2 * j + 1] ? q[j] - box[2 * j + 1] : 0);
        bound += e * e;
      }
      // Kept whenever a row inside could round to a distance that ranks.
      const double last = dists[k - 1];
      if (bound > last * last * (1 + 1e-12))
        continue;
    }
    if (node.left < 0) {
      for (int i = node.begin; i < node.end; ++i) {
        const int row = order_[i];
        const double* p = &values_[static_cast<std::size_t>(row) * dims_];
        double s = 0;
        for (int j = 0; j < dims_; ++j) {
          const double e = p[j] - q[j];
          s += e * e;
        }
        const double d = std::sqrt(s);
        if (d <= kMaxReal)
          offer(row, d);
      }
      continue;
    }
    // The nearer child is searched first, so it goes on the stack last.
    const bool lowFirst = q[node.splitDim] < node.split;
    if (top + 2 > 128)
      return false;
    stack[top++] = lowFirst ? node.right : node.left;
    stack[top++] = lowFirst ? node.left : node.right;
  }
  return true;
}

void TNeighborIndex::Find(int k, const TVector& query, TMatrix& result) const
{
  k = std::min({k, kMaxNeighbours, rows_});
  if (k < 1)
    return;
  int rows[kMaxNeighbours];
  double dists[kMaxNeighbours];
  if (nodes_.empty() || !Search(k, query, rows, dists)) {
    FindNearestNeighbors(k, *source_, 1, rows_, query, result);
    return;
  }
  for (int r = 1; r <= k; ++r) {
    result.SetVal(1, r, rows[r - 1]);
    result.SetVal(2, r, dists[r - 1]);
  }
}

void TNeighborIndex::Estimate(const TVector& targets, int k, std::uint8_t mode, double smoothing,
                              const TVector& query, double& estimate, double& meanDistance) const
{
  k = std::min(std::clamp(k, 1, kMaxNeighbours), rows_);
  if (k < 1) {
    EstimateByKNN(*source_, targets, k, mode, smoothing, query, estimate, meanDistance);
    return;
  }
  int rows[kMaxNeighbours];
  double dists[kMaxNeighbours];
  if (nodes_.empty() || !Search(k, query, rows, dists)) {
    EstimateByKNN(*source_, targets, k, mode, smoothing, query, estimate, meanDistance);
    return;
  }
  double values[kMaxNeighbours];
  for (int r = 0; r < k; ++r)
    values[r] = targets.GetVal(rows[r]);
  EstimateFromNeighbours(mode, smoothing, k, values, dists, estimate, meanDistance);
}

// ---- Plane and sphere geometry ------------------------------------------------------

double PolygonArea(const TPDblArray& points)
{
  const std::size_t n = points.size();
  double s = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const TDoublePoint& p = points[i];
    const TDoublePoint& q = points[(i + 1) % n];
    s += (p.x - q.x) * (p.y + q.y);
  }
  return s / 2;
}

namespace {

// When all points lie on one line, their two extreme points in the order of
// the hull walk; otherwise nothing.
bool CollinearExtremes(const TPDblArray& points, double cx, double cy, TPDblArray& extremes)
{
  const TDoublePoint* far = &points[0];
  double farDist = -1;
  for (const TDoublePoint& p : points) {
    const double d = std::hypot(p.x - cx, p.y - cy);
    if (d > farDist) {
      farDist = d;
      far = &p;
    }
  }
  const double dx = far->x - cx;
  const double dy = far->y - cy;
  const TDoublePoint* lo = far;
  const TDoublePoint* hi = far;
  double tLo = 0, tHi = 0;
  for (const TDoublePoint& p : points) {
    const double px = p.x - cx;
    const double py = p.y - cy;
    if (std::fabs(px * dy - py * dx) > 1e-12 * farDist * std::hypot(px, py))
      return false;
    const double t = px * dx + py * dy;
    if (t < tLo) {
      tLo = t;
      lo = &p;
    }
    if (t > tHi) {
      tHi = t;
      hi = &p;
    }
  }
  extremes.clear();
  if (farDist == 0) {
    extremes.push_back(*far);
    return true;
  }
  auto key = [cx, cy](const TDoublePoint& p) {
    const double a = PolarAngle(p.x - cx, p.y - cy) + std::numbers::pi / 2;
    return a > 2 * std::numbers::pi ? a - 2 * std::numbers::pi : a;
  };
  extremes.push_back(*lo);
  extremes.push_back(*hi);
  if (key(*hi) < key(*lo))
    std::swap(extremes[0], extremes[1]);
  return true;
}

// True when b adds nothing to the outline a-b-c: it repeats a or lies on the
// line through a and c.
bool Redundant(const TDoublePoint& a, const TDoublePoint& b, const TDoublePoint& c)
{
  const double abx = b.x - a.x, aby = b.y - a.y;
  const double acx = c.x - a.x, acy = c.y - a.y;
  if (abx == 0 && aby == 0)
    return true;
  return std::fabs(abx * acy - aby * acx) <= 1e-12 * std::hypot(abx, aby) * std::hypot(acx, acy);
}

}  // namespace

void ConvexEnvelope(const TPDblArray& points, TPDblArray& hull)
{
  const int n = static_cast<int>(points.size());
  if (n <= 3) {
    hull = points;
    return;
  }
  double cx = 0, cy = 0;
  for (const TDoublePoint& p : points) {
    cx += p.x;
    cy += p.y;
  }
  cx /= n;
  cy /= n;
  // On a line the chord tests below compare rounding noise; the hull of such
  // points is the segment between the two outermost.
  if (CollinearExtremes(points, cx, cy, hull))
    return;

  // Sorted by the angle counter-clockwise from straight below the centroid.
  TMatrix sorted(nullptr);
  sorted.Resize(3, n);
  for (int i = 1; i <= n; ++i) {
    const double x = points[i - 1].x - cx;
    const double y = points[i - 1].y - cy;
    double key = PolarAngle(x, y) + std::numbers::pi / 2;
    if (key > 2 * std::numbers::pi)
      key -= 2 * std::numbers::pi;
    sorted.SetVal(1, i, key);
    sorted.SetVal(2, i, x);
    sorted.SetVal(3, i, y);
  }
  sorted.SortRows(1, true, 1, 1, 3, n);
  std::vector<double> xs(n + 1), ys(n + 1);
  for (int i = 1; i <= n; ++i) {
    xs[i] = sorted.GetVal(2, i);
    ys[i] = sorted.GetVal(3, i);
  }

  TBitFld removed(nullptr);
  removed.SetSize(n);
  removed.Clear();
  auto prev = [&](int i) {
    do
      i = i == 1 ? n : i - 1;
    while (removed.GetBit(i));
    return i;
  };
  auto next = [&](int i) {
    do
      i = i == n ? 1 : i + 1;
    while (removed.GetBit(i));
    return i;
  };
  // Walk the points: the middle one of three is inside when the line through
  // it parallel to the outer two passes nearer the centroid than they do.
  int c = 1, m = 2, f = 3;
  for (int step = 0; step < 2 * n; ++step) {
    double dx = xs[c] - xs[f];
    if (std::fabs(dx) < 1e-10)
      dx = 1e-10 * SignOf(dx);
    const double slope = (ys[c] - ys[f]) / dx;
    const double a = std::fabs(ys[m] - xs[m] * slope);
    const double b = std::fabs(ys[c] - xs[c] * slope);
    if (a < b) {
      removed.SetBit(m, true);
      m = c;
      c = prev(c);
    } else {
      c = m;
      m = f;
      f = next(f);
    }
  }

  TPDblArray outline;
  for (int i = 1; i <= n; ++i)
    if (!removed.GetBit(i))
      outline.push_back({xs[i] + cx, ys[i] + cy});
  // Repeated points and points on an edge are no corners of the hull.
  bool dropped = true;
  while (dropped && outline.size() > 3) {
    dropped = false;
    for (std::size_t i = 0; i < outline.size() && outline.size() > 3; ++i) {
      const std::size_t k = outline.size();
      if (Redundant(outline[(i + k - 1) % k], outline[i], outline[(i + 1) % k])) {
        outline.erase(outline.begin() + static_cast<std::ptrdiff_t>(i));
        dropped = true;
        --i;
      }
    }
  }
  hull = std::move(outline);
}

double SphereGreatCircleDist(double radius, double lat1, double long1, double lat2,
                             double long2)
{
  // The haversine form of radius * arccos(cos phi1 cos phi2 cos dlambda +
  // sin phi1 sin phi2): the same distance, without arccos losing all digits
  // near 0 (identical points would come out some centimetres apart).
  constexpr double rad = std::numbers::pi / 180;
  const double phi1 = lat1 * rad;
  const double phi2 = lat2 * rad;
  const double sPhi = std::sin((phi2 - phi1) / 2);
  const double sLambda = std::sin((long2 - long1) * rad / 2);
  const double h = sPhi * sPhi + std::cos(phi1) * std::cos(phi2) * sLambda * sLambda;
  return radius * 2 * std::asin(std::sqrt(std::clamp(h, 0.0, 1.0)));
}

// ---- Curve fitting ---------------------------------------------------------------------

struct TRegressor::Sums {
  double x = 0, y = 0, x2 = 0, y2 = 0, xMinusY = 0, xMinusY2 = 0, xy = 0, x2y = 0, xy2 = 0;
  double x3 = 0, y3 = 0, x4 = 0, y4 = 0;
  double recY = 0, recXY = 0, recY2 = 0, xOverY = 0, yOverX = 0, recX = 0, recX2 = 0;
  double lnX = 0, lnXlnY = 0, lnX2 = 0, yLnX = 0, xLnX = 0, lnXOverY = 0;
  double lnY = 0, lnY2 = 0, xLnY = 0, x2LnY = 0;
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
  bool valid = false;
};

namespace {

enum : unsigned {
  kXNotPositive = 1u << 0,
  kYNotPositive = 1u << 1,
  kXZero = 1u << 2,
  kYZero = 1u << 3,
};
constexpr double kTiny = 1e-30;

[[noreturn]] void Refuse(const std::string& fit, const std::string& reason)
{
  throw EVRKMath2Error(fit + ": " + reason);
}

// r^2 from the explained and the total sum of squares; a fit to data that are
// all equal is perfect (their total is 0 but for rounding).
double RSquared(double explained, double sumYY, double sumY, double n, bool yAllEqual)
{
  const double total = sumYY - sumY * sumY / n;
  if (yAllEqual || total == 0)
    return 1;
  return (explained - sumY * sumY / n) / total;
}

// Least squares Y = k0 + k1 X from the sums of the transformed variables.
void FitTransformed(const std::string& fit, bool xAllEqual, bool yAllEqual, double n, double sX,
                    double sY, double sXX, double sXY, double sYY, double& k0, double& k1,
                    double& r2)
{
  const double d = n * sXX - sX * sX;
  if (xAllEqual || !(d > 0))
    Refuse(fit, "x values must not all be equal");
  k0 = (sY * sXX - sX * sXY) / d;
  k1 = (n * sXY - sX * sY) / d;
  r2 = RSquared(k0 * sY + k1 * sXY, sYY, sY, n, yAllEqual);
}

struct FlagCheck {
  unsigned flags;
  const char* reason;
};
constexpr FlagCheck kNeedYNonZero{kYZero, "y values must not be zero"};
constexpr FlagCheck kNeedXNonZero{kXZero, "x values must not be zero"};
constexpr FlagCheck kNeedYPositive{kYNotPositive, "y values must not be negative or zero"};
constexpr FlagCheck kNeedXPositive{kXNotPositive, "x values must not be negative or zero"};

// The refusals of the fits from the running sums, in the order given.
void CheckData(const std::string& fit, int numData, unsigned flags,
               std::initializer_list<FlagCheck> checks)
{
  if (numData <= 2)
    Refuse(fit, "not enough data points");
  for (const FlagCheck& check : checks)
    if (flags & check.flags)
      Refuse(fit, check.reason);
}

// e^lnA, refused where it leaves the doubles.
double ScaleFromLog(const std::string& fit, double lnA)
{
  const double scale = std::exp(lnA);
  if (lnA < kLnMinDouble || !std::isfinite(scale))
    Refuse(fit, "cannot fit function");
  return scale;
}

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
  const double r = suu * n - su * su;
  const double t = r * (su4 * n - suu * suu);
  const double uu = su3 * n - suu * su;
  const double vv = suv * n - sv * su;
  // t >= uu^2 always; equality (to rounding) means the u take two values only.
  p.c2Known = !uAllEqual && t - uu * uu > 1e-12 * t;
  if (p.c2Known)
    p.c2 = (r * (su2v * n - suu * sv) - uu * vv) / (t - uu * uu);
  p.c1Known = !uAllEqual && r > 0;
  if (p.c1Known)
    p.c1 = (vv - p.c2 * uu) / r;
  p.c0 = (sv - p.c1 * su - p.c2 * suu) / n;
  p.r2 = RSquared(sv * p.c0 + suv * p.c1 + p.c2 * su2v, svv, sv, n, vAllEqual);
  return p;
}

}  // namespace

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

void TRegressor::Init()
{
  *sums_ = Sums{};
  numData_ = 0;
  points_->Fill(0);
  spline_->valid = false;
}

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
  if (x <= 0)
    s.flags |= kXNotPositive;
  if (y <= 0)
    s.flags |= kYNotPositive;
  if (xTiny)
    s.flags |= kXZero;
  if (yTiny)
    s.flags |= kYZero;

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
  s.minX = std::min(s.minX, x);
  s.maxX = std::max(s.maxX, x);
  s.minY = std::min(s.minY, y);
  s.maxY = std::max(s.maxY, y);
}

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
  r2 = RSquared(sv * intercept + suv * slope, svv, sv, n, sums_->minY == sums_->maxY);
}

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
  if (syy > 0 && sff > 0 && varY != 0 && varF != 0) {
    const double r = (sfy - sf * sy / n) / std::sqrt(std::fabs(varY * varF));
    r2 = r * r;
  }
  return true;
}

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
  const double meanSquare =
      ((cx * cx + cy * cy) * n + s.x2 + s.y2 - 2 * (cx * s.x + cy * s.y)) / n;
  centreX = cx;
  centreY = cy;
  radius = std::sqrt(std::max(meanSquare, 0.0));
}

void TRegressor::CalcGaussFit(double& a, double& x0, double& w, double& r2)
{
  a = x0 = r2 = 0;
  w = kMaxReal;
  const int n = numData_;
  if (n < 3)
    Refuse("CalcGaussFit", "not enough data points");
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

void TRegressor::CalcReciLinFit(double& k0, double& k1, double& r2)
{
  k0 = k1 = r2 = 0;
  const Sums& s = *sums_;
  CheckData("CalcReciLinFit", numData_, s.flags, {kNeedYNonZero});
  FitTransformed("CalcReciLinFit", s.minX == s.maxX, s.minY == s.maxY, numData_,
                 s.x, s.recY, s.x2, s.xOverY, s.recY2, k0, k1, r2);
}

void TRegressor::CalcHyperbolFit(double& k0, double& k1, double& r2)
{
  k0 = k1 = r2 = 0;
  const Sums& s = *sums_;
  CheckData("CalcHyperbolFit", numData_, s.flags, {kNeedXNonZero});
  FitTransformed("CalcHyperbolFit", s.minX == s.maxX, s.minY == s.maxY, numData_,
                 s.recX, s.y, s.recX2, s.yOverX, s.y2, k0, k1, r2);
}

void TRegressor::CalcReciHyperbolFit(double& k0, double& k1, double& r2)
{
  k0 = k1 = r2 = 0;
  const Sums& s = *sums_;
  CheckData("CalcReciHyperbolFit", numData_, s.flags, {kNeedYNonZero, kNeedXNonZero});
  FitTransformed("CalcReciHyperbolFit", s.minX == s.maxX, s.minY == s.maxY, numData_,
                 s.recX, s.recY, s.recX2, s.recXY, s.recY2, k0, k1, r2);
}

void TRegressor::CalcLogFit(double& k0, double& k1, double& r2)
{
  k0 = k1 = r2 = 0;
  const Sums& s = *sums_;
  CheckData("CalcLogFit", numData_, s.flags, {kNeedXPositive});
  FitTransformed("CalcLogFit", s.minX == s.maxX, s.minY == s.maxY, numData_,
                 s.lnX, s.y, s.lnX2, s.yLnX, s.y2, k0, k1, r2);
}

void TRegressor::CalcReciLogFit(double& k0, double& k1, double& r2)
{
  k0 = k1 = r2 = 0;
  const Sums& s = *sums_;
  CheckData("CalcReciLogFit", numData_, s.flags,
            {{kYZero | kYNotPositive, kNeedYPositive.reason}, kNeedXPositive});
  FitTransformed("CalcReciLogFit", s.minX == s.maxX, s.minY == s.maxY, numData_,
                 s.lnX, s.recY, s.lnX2, s.lnXOverY, s.recY2, k0, k1, r2);
}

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
  if (s.minY == s.maxY || !(total > 0))
    Refuse(fit, "y values must not all be equal");
  const double scale = ScaleFromLog(fit, lnA);
  const double base = std::exp(lnB);
  if (!(base > 0) || !std::isfinite(base))
    Refuse(fit, "cannot fit function");
  a = scale;
  b = base;
  c = power;
  r2 = (lnA * s.lnY + lnB * s.xLnY + power * s.lnXlnY - s.lnY * s.lnY / n) / total;
}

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
  const double sxx = s.x2 - s.x * s.x / n;
  const double syy = s.y2 - s.y * s.y / n;
  stdDevX = std::sqrt(std::max(sxx / (n - 1), 0.0));
  stdDevY = std::sqrt(std::max(syy / (n - 1), 0.0));
  if (sxx > 0 && syy > 0)
    correlation = std::clamp((s.xy - s.x * s.y / n) / std::sqrt(sxx * syy), -1.0, 1.0);
}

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
  for (int i = 0; i + 1 < n; ++i) {
    if (x[i + 1] == x[i])
      throw EVRKMath2Error("PenalizedCubicSpline: two or more x-values are identical");
    if (x[i + 1] < x[i])
      throw EVRKMath2Error("PenalizedCubicSpline: x-values must be increasing");
  }
  // Work arrays are addressed from -2 to n + 1.
  const int off = 2;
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
    A(i) = f - e;
    T(i) = 2 * (g + h) / 3;
    T2(i) = h / 3;
    R2(i) = DY(i - 1) / g;
    R(i) = DY(i + 1) / h;
    R1(i) = -DY(i) / g - DY(i) / h;
  }
  for (int i = m1; i <= m2; ++i) {
    B(i) = R(i) * R(i) + R1(i) * R1(i) + R2(i) * R2(i);
    C(i) = R(i) * R1(i + 1) + R1(i) * R2(i + 1);
    D(i) = R(i) * R2(i + 2);
  }
  double f2 = -s;
  // Newton steps converge monotonically; the bound only guards against data
  // that make the steps stall without meeting the stopping tests.
  for (int iteration = 0; iteration < 1000; ++iteration) {
    f = g = h = 0;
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
      V(i) = (h - g) * DY(i) * DY(i);
      e += V(i) * (h - g);
    }
    g = V(n2) = -h * DY(n2) * DY(n2);
    e -= g * h;
    g = f2;
    f2 = e * p * p;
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
    p += (s - f2) / ((std::sqrt(s / e) + p) * h);
  }

  SplineCoefficients out;
  out.a.resize(n);
  out.b.resize(n);
  out.c.resize(n);
  out.d.resize(n);
  for (int i = n1; i <= n2; ++i) {
    out.a[i] = Y(i) - p * V(i);
    out.c[i] = U(i);
  }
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
  sp.x->Resize(std::max(n, 1));
  sp.y->Resize(std::max(n, 1));
  for (int i = 1; i <= n; ++i) {
    sp.x->SetVal(i, points_->GetVal(1, i));
    sp.y->SetVal(i, points_->GetVal(2, i));
  }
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
  if (!(x >= first && x < last))
    return 0;
  // The last knot at or below x.
  int lo = 1, hi = n;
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

// ---- ASC files ---------------------------------------------------------------------------

namespace {

// The body of an ASC file of two columns: names and numbers as tokens, any
// character below "!" separating them.
class AscBodyReader {
public:
  explicit AscBodyReader(const std::string& fileName)
  {
    std::ifstream file(fileName, std::ios::binary);
    if (!file)
      throw EInOutError("Cannot open file \"" + fileName + "\"");
    text_.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (file.bad())
      throw EInOutError("Cannot read file \"" + fileName + "\"");
  }

  void SkipLines(int count)
  {
    for (; count > 0 && pos_ < text_.size(); --count) {
      const std::size_t end = text_.find('\n', pos_);
      pos_ = end == std::string::npos ? text_.size() : end + 1;
    }
  }

  // A name (a word, or a text in double quotes); false at the end of the file.
  bool SkipName()
  {
    std::string name;
    TQuotedStrState state = vsStart;
    while (pos_ < text_.size())
      if (ParseQuotedName(text_[pos_++], '"', name, state))
        return true;
    return state != vsStart;
  }

  bool ReadNumber(double& value)
  {
    while (pos_ < text_.size() && static_cast<unsigned char>(text_[pos_]) < '!')
      ++pos_;
    const std::size_t start = pos_;
    while (pos_ < text_.size() && static_cast<unsigned char>(text_[pos_]) >= '!')
      ++pos_;
    if (pos_ == start)
      return false;
    return TryStrToFloat(std::string_view(text_).substr(start, pos_ - start), value) &&
           std::isfinite(value);
  }

private:
  std::string text_;
  std::size_t pos_ = 0;
};

}  // namespace

void TRegressor::ExportAsASC(const std::string& fileName, const std::string& comment,
                             int decimals)
{
  std::string firstLine = comment.empty() ? "Exported by VRK TRegressor component: " + fileName
                                          : comment;
  // A line break inside the comment would end the header's first line early.
  std::replace(firstLine.begin(), firstLine.end(), '\n', ' ');
  std::replace(firstLine.begin(), firstLine.end(), '\r', ' ');

  std::string text = firstLine + "\r\n";
  text += "2\t;nr. of columns\r\n";
  text += IntToStr(numData_) + "\t;nr. of rows\r\n";
  text += "FALSE TRUE FALSE\t;row attributes, column names, row names\r\n";
  text += "x   y\r\n";
  for (int i = 1; i <= numData_; ++i) {
    text += strff(points_->GetVal(1, i), 1, decimals);
    text += '\t';
    text += strff(points_->GetVal(2, i), 1, decimals);
    text += "\r\n";
  }
  // Rewritten through a temporary file: a failed export keeps the previous file.
  TextFile file(fileName);
  file.Rewrite();
  file.Write(text);
  file.Close();
}

int TRegressor::ImportASC(const std::string& fileName)
{
  spline_->valid = false;
  std::string comment;
  int columns = 0, rows = 0;
  bool rowAttributes = false, columnNames = false, rowNames = false, varTypes = false;
  if (const int result = ReadHeaderOfASC(fileName, comment, columns, rows, rowAttributes,
                                         columnNames, rowNames, varTypes);
      result != 0)
    return result;
  if (varTypes)
    return -7;
  if (columns != 2)
    throw EVRKMath2Error("TRegressor.ImportASC: number of columns must be 2 (is actually " +
                         IntToStr(columns) + ").");
  Init();
  AscBodyReader reader(fileName);
  reader.SkipLines(4);
  if (columnNames)
    for (int c = 0; c < 2; ++c)
      reader.SkipName();
  // The store grows with the rows actually read, not with what the header
  // announces.
  for (int i = 1; i <= rows; ++i) {
    double value = 0;
    if (rowAttributes && !reader.ReadNumber(value)) {
      Init();
      return 251;
    }
    if (rowNames)
      reader.SkipName();
    double x = 0, y = 0;
    if (!reader.ReadNumber(x) || !reader.ReadNumber(y)) {
      Init();
      return 250;
    }
    StorePoint(i, x, y);
  }
  for (int i = 1; i <= rows; ++i)
    AddToSums(points_->GetVal(1, i), points_->GetVal(2, i));
  numData_ = rows;
  return 0;
}

}  // namespace vrk
