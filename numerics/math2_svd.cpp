#include "numerics/math2.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>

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

// The kernels below run element by element (the dot product in four fixed
// lanes), so wider registers give the same numbers bit for bit; they are
// compiled once more for processors with 256-bit vectors (no fused
// multiply-add, which would round differently) and chosen at run time.
#define VRK_KERNEL __attribute__((always_inline)) inline

// x := x c + y s, y := y c - x s, element by element.
VRK_KERNEL void RotateColumnsBody(double* __restrict x, double* __restrict y, int len, double c, double s)
{
  for (int i = 0; i < len; ++i) {
    const double xi = x[i];
    const double yi = y[i];
    x[i] = xi * c + yi * s;
    y[i] = yi * c - xi * s;
  }
}

VRK_KERNEL double DotBody(const double* __restrict x, const double* __restrict y, int len)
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

VRK_KERNEL void AxpyBody(double f, const double* __restrict x, double* __restrict y, int len)
{
  for (int i = 0; i < len; ++i)
    y[i] += f * x[i];
}

#define VRK_WIDE __attribute__((target("avx"))) __attribute__((noinline))
VRK_WIDE void RotateColumnsWide(double* __restrict x, double* __restrict y, int len, double c, double s)
{
  RotateColumnsBody(x, y, len, c, s);
}
VRK_WIDE double DotWide(const double* __restrict x, const double* __restrict y, int len)
{
  return DotBody(x, y, len);
}
VRK_WIDE void AxpyWide(double f, const double* __restrict x, double* __restrict y, int len)
{
  AxpyBody(f, x, y, len);
}
#undef VRK_WIDE

bool WideSupported()
{
  static const bool supported = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
  }();
  return supported;
}

// Short columns stay on the plain kernels: the call would cost more.
constexpr int kWideFrom = 16;

inline void RotateColumns(double* __restrict x, double* __restrict y, int len, double c, double s)
{
  if (len >= kWideFrom && WideSupported())
    RotateColumnsWide(x, y, len, c, s);
  else
    RotateColumnsBody(x, y, len, c, s);
}

inline double Dot(const double* __restrict x, const double* __restrict y, int len)
{
  return len >= kWideFrom && WideSupported() ? DotWide(x, y, len) : DotBody(x, y, len);
}

inline void Axpy(double f, const double* __restrict x, double* __restrict y, int len)
{
  if (len >= kWideFrom && WideSupported())
    AxpyWide(f, x, y, len);
  else
    AxpyBody(f, x, y, len);
}
#undef VRK_KERNEL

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

}  // namespace vrk
