// Vectors, matrices and data tables as NumPy arrays, and the numeric routines
// on arrays: FFT and spectra, wavelets, curve fits, SVD and least squares,
// nearest neighbours, quartiles, the ASC reader and writer.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/filesys.h"
#include "numerics/datatable.h"
#include "numerics/fourier.h"
#include "numerics/math2.h"
#include "numerics/matrix.h"
#include "numerics/vector.h"
#include "numerics/wavelet.h"
#include "platform/textfile.h"
#include "python/bindings.h"

namespace vrk::python {

namespace {

using py::arg;

// ---- Arrays in and out ----------------------------------------------------------

// A NumPy array over the matrix's own values, shaped (rows, columns) in
// column-major order; it keeps owner alive.
py::array MatrixView(TMatrix& m, py::handle owner)
{
  // Exposes the suite's vectors, matrices and data tables to Python as NumPy arrays, and binds its
  // numeric routines as module functions. Incoming arrays pass through AsDoubles or
  // AsFiniteDoubles. FillMatrix and FillVector then copy them into suite objects, turning
  // row-major arrays into the suite's column-major storage, and MatrixToArray and VectorToArray
  // return results as fresh arrays. MatrixView and the array properties instead expose a matrix's
  // own memory, tied to the Python object that owns it. Long computations run with the interpreter
  // lock released once the Python-level checks are done. Suite elements are numbered from 1, and
  // results such as neighbour rows are shifted to start at 0.
  const py::ssize_t rows = m.NrOfRows(), cols = m.NrOfColumns();
  // The strides are one double down a column and rows doubles across: with 2 rows, element (1, 2)
  // sits at 8 + 16·2 = 40 bytes, which is flat index 5.
  return py::array(py::dtype::of<double>(), {rows, cols},
                   {static_cast<py::ssize_t>(sizeof(double)), static_cast<py::ssize_t>(sizeof(double)) * rows},
                   m.Data(), owner);
}

// Rows of a (rows, columns) array into a matrix of as many rows and columns.
void FillMatrix(TMatrix& m, const Doubles& a)
{
  const auto rows = static_cast<int>(a.shape(0)), cols = static_cast<int>(a.shape(1));
  // Resize takes the column count first.
  m.Resize(cols, rows);
  double* out = m.Data();
  const double* in = a.data();
  // The C-ordered input is transposed into column-major storage: for a (2, 3) array, in[r·3 + c]
  // goes to out[c·2 + r], so element (0, 1) moves from index 1 to index 2.
  for (int c = 0; c < cols; ++c)
    for (int r = 0; r < rows; ++r)
      out[static_cast<std::size_t>(c) * rows + r] = in[static_cast<std::size_t>(r) * cols + c];
}

void FillVector(TVector& v, const Doubles& a)
{
  v.SetVecSize(static_cast<int>(a.shape(0)));
  // The vector is sized first so that the copy fills its data exactly.
  std::memcpy(v.Data(), a.data(), sizeof(double) * static_cast<std::size_t>(a.shape(0)));
}

void CheckCount(py::ssize_t n, const char* name, py::ssize_t atLeast = 1)
{
  // atLeast defaults to 1, so an empty array is refused unless the caller allows it.
  if (n < atLeast)
    throw ArgumentError(std::string(name) + ": needs at least " + std::to_string(atLeast) + " element" +
                        (atLeast == 1 ? "" : "s") + ", got " + std::to_string(n));
  // Sizes are passed on as int, so counts above the largest int are refused here.
  if (n > 0x7fffffff)
    throw ArgumentError(std::string(name) + ": too many elements");
}

py::array_t<double> MatrixToArray(const TMatrix& m)
{
  const py::ssize_t rows = m.NrOfRows(), cols = m.NrOfColumns();
  // An f_style array has the same column-major layout as the matrix, so a single memcpy copies it
  // unchanged.
  py::array_t<double, py::array::f_style> out({rows, cols});
  std::memcpy(out.mutable_data(), m.Data(),
              sizeof(double) * static_cast<std::size_t>(rows * cols));
  return out;
}

py::array_t<double> VectorToArray(const TVector& v)
{
  // The result is a fresh array, so it does not depend on the vector's lifetime.
  py::array_t<double> out(v.NrOfElem());
  std::memcpy(out.mutable_data(), v.Data(), sizeof(double) * v.NrOfElem());
  return out;
}

// ---- FFT --------------------------------------------------------------------------

TFastFourierWgtWin WindowOf(const std::string& name)
{
  // A window's position in this list is its enumerator value, so the order must follow
  // TFastFourierWgtWin.
  static const char* const names[] = {"rectangle", "triangle", "cos2", "gauss", "hamming", "blackman",
                                      "blackman-harris", "blackman-nuttall"};
  for (int i = 0; i < 8; ++i)
    if (name == names[i])
      return static_cast<TFastFourierWgtWin>(i);
  throw ArgumentError("window: unknown window \"" + name +
                      "\" (rectangle, triangle, cos2, gauss, hamming, blackman, blackman-harris, "
                      "blackman-nuttall, or an array of weights)");
}

// One transformer per thread, kept for its size: a new size plans anew.
TFastFourier& Transformer(int n)
{
  // thread_local gives each thread its own transformer, so calls that run with the lock released
  // on different threads never share sample buffers.
  thread_local std::unique_ptr<TFastFourier> fft;
  if (!fft)
    fft = std::make_unique<TFastFourier>(nullptr);
  // The size is changed only when it differs, so repeated transforms of one length reuse the
  // existing setup.
  if (fft->SpectrumSize() != n)
    fft->SetSpectrumSize(n);
  return *fft;
}

// Loads x (real, or complex as its real and imaginary parts), sets the window
// and transforms, the lock released for large ones.
TFastFourier& Transform(const py::handle& x, const py::object& window)
{
  // Complex arrays are told apart before any conversion, because AsDoubles refuses them.
  py::array raw = py::array::ensure(x);
  if (!raw)
    throw ArgumentError("x: expected an array of numbers");
  const bool complex = raw.dtype().kind() == 'c';
  py::array_t<std::complex<double>, py::array::c_style | py::array::forcecast> cx;
  Doubles rx;
  py::ssize_t n = 0;
  if (complex) {
    // The complex path bypasses AsDoubles, so the dimension check is repeated here.
    if (raw.ndim() != 1)
      throw ArgumentError("x: expected a 1-D array, got shape " + ShapeText(raw));
    cx = decltype(cx)::ensure(raw);
    n = cx.shape(0);
  } else {
    rx = AsDoubles(raw, "x", 1);
    n = rx.shape(0);
  }
  // A power of two has a single bit set, so n & (n - 1) is zero: 8 & 7 is 0, while 12 & 11 is 8
  // and is refused.
  if (n < 1 || n > (1 << 23) || (n & (n - 1)) != 0)
    throw ArgumentError("x: length " + std::to_string(n) + " is not a power of two from 1 to 2^23");
  const int size = static_cast<int>(n);
  std::vector<double> weights;
  TFastFourierWgtWin win = fwRectangle;
  // A string names a built-in window, None keeps the rectangle, and anything else is read as one
  // weight per sample.
  if (py::isinstance<py::str>(window)) {
    win = WindowOf(window.cast<std::string>());
  } else if (!window.is_none()) {
    Doubles w = AsDoubles(window, "window", 1);
    if (w.shape(0) != n)
      throw ArgumentError("window: " + std::to_string(w.shape(0)) + " weights for " + std::to_string(n) +
                          " samples");
    // The weights are copied out so that they outlast the array, which goes out of scope before
    // the lock is released.
    weights.assign(w.data(), w.data() + n);
    win = fwUserDef;
  }
  // Small transforms take less time than handing the lock over.
  std::optional<py::gil_scoped_release> unlocked;
  if (n >= 4096)
    unlocked.emplace();
  // The transformer is fetched after the release; it belongs to this thread and involves no Python
  // state.
  TFastFourier& fft = Transformer(size);
  fft.SetWeightingWindow(win);
  // Samples holds interleaved real and imaginary parts, two doubles per point.
  double* data = fft.Samples();
  if (complex) {
    // A complex<double> array is laid out as the same pairs of doubles, so it copies straight in.
    std::memcpy(data, cx.data(), sizeof(double) * 2 * static_cast<std::size_t>(n));
  } else {
    const double* in = rx.data();
    for (py::ssize_t i = 0; i < n; ++i) {
      data[2 * i] = in[i];
      data[2 * i + 1] = 0;
    }
  }
  // User weights are numbered from 1, hence i + 1.
  for (int i = 0; i < static_cast<int>(weights.size()); ++i)
    fft.SetUserWeight(i + 1, weights[static_cast<std::size_t>(i)]);
  fft.Transform();
  // The returned transformer belongs to this thread, and the lock is taken back here as unlocked
  // goes out of scope, before the caller reads any results.
  return fft;
}

py::array_t<std::complex<double>> Fft(const py::handle& x, const py::object& window)
{
  TFastFourier& fft = Transform(x, window);
  // The results must be read before another transform runs on this thread, because that transform
  // would overwrite them.
  const int n = fft.SpectrumSize();
  py::array_t<std::complex<double>> out(n);
  std::memcpy(static_cast<void*>(out.mutable_data()), fft.Samples(),
              sizeof(double) * 2 * static_cast<std::size_t>(n));
  return out;
}

py::dict Spectrum(const py::handle& x, double dt, const py::object& window)
{
  if (!(dt > 0) || !std::isfinite(dt))
    throw ArgumentError("dt: the sampling interval must be a positive number");
  TFastFourier& fft = Transform(x, window);
  const int lines = fft.SpectrumSize() / 2 + 1;
  py::array_t<double> freq(lines), re(lines), im(lines), mag(lines), pow(lines), phase(lines);
  for (int k = 0; k < lines; ++k) {
    // Frequency uses dt to turn a line number into a frequency.
    freq.mutable_data()[k] = fft.Frequency(k, dt);
    re.mutable_data()[k] = fft.RealSpectrum(k);
    im.mutable_data()[k] = fft.ImagSpectrum(k);
    mag.mutable_data()[k] = fft.Magnitude(k);
    pow.mutable_data()[k] = fft.PowerSpectrum(k);
    phase.mutable_data()[k] = fft.Phase(k);
  }
  py::dict d;
  d["frequency"] = freq;
  d["real"] = re;
  d["imag"] = im;
  d["magnitude"] = mag;
  d["power"] = pow;
  d["phase"] = phase;
  return d;
}

// ---- Wavelets ---------------------------------------------------------------------

py::array_t<double> Wavelet(const py::handle& x, int order, int levels, bool inverse, const std::string& extension)
{
  Doubles a = AsDoubles(x, "x", 1);
  const py::ssize_t n = a.shape(0);
  // This is the same power-of-two test as in Transform.
  if (n < 1 || n > (1 << 23) || (n & (n - 1)) != 0)
    throw ArgumentError("x: length " + std::to_string(n) + " is not a power of two from 1 to 2^23");
  if (order < 1 || order > kDaubechiesMaxOrder)
    throw ArgumentError("order: " + std::to_string(order) + " is not in 1..30");
  int maxLevels = 0;
  // maxLevels ends as log2 of n: 8 samples allow 0 to 3 levels, and a single sample allows only 0.
  while ((py::ssize_t{1} << maxLevels) < n)
    ++maxLevels;
  if (levels < 0 || levels > maxLevels)
    throw ArgumentError("levels: " + std::to_string(levels) + " is not in 0.." + std::to_string(maxLevels));
  // wrap is the default, and any name other than the three listed is refused.
  TWLSigExtMode mode = wseWrap;
  if (extension == "zero")
    mode = wseZeroPad;
  else if (extension == "symmetric")
    mode = wseSymmetric;
  else if (extension != "wrap")
    throw ArgumentError("extension: unknown mode \"" + extension + "\" (wrap, zero, symmetric)");
  py::array_t<double> out(n);
  {
    py::gil_scoped_release unlocked;
    // The transformer is built inside the unlocked block, and the loop reads only the memory of a,
    // which this call holds.
    TWavelet1D w(nullptr);
    w.SetSize(static_cast<int>(n));
    w.SetOrder(order);
    w.SetSignalExtMode(mode);
    // The suite numbers elements from 1.
    for (int i = 0; i < n; ++i)
      w.SetElem(i + 1, a.data()[i]);
    w.TransformLevels(levels, inverse);
    for (int i = 0; i < n; ++i)
      out.mutable_data()[i] = w.GetElem(i + 1);
  }
  return out;
}

// ---- Curve fits -------------------------------------------------------------------

void LoadPoints(TRegressor& r, const py::handle& x, const py::handle& y, py::ssize_t atLeast)
{
  Doubles ax = AsFiniteDoubles(x, "x", 1), ay = AsFiniteDoubles(y, "y", 1);
  if (ax.shape(0) != ay.shape(0))
    throw ArgumentError("y: " + std::to_string(ay.shape(0)) + " values for " + std::to_string(ax.shape(0)) +
                        " x values");
  CheckCount(ax.shape(0), "x", atLeast);
  // Init clears any points from an earlier use before the new ones are entered.
  r.Init();
  for (py::ssize_t i = 0; i < ax.shape(0); ++i)
    r.EnterStatValue(ax.data()[i], ay.data()[i]);
}

py::tuple Fit(const std::string& model, const py::handle& x, const py::handle& y)
{
  TRegressor r(nullptr);
  // Any number of points from one up is accepted; each model decides whether it can fit them.
  LoadPoints(r, x, y, 1);
  double a = 0, b = 0, c = 0, r2 = 0;
  // The lock stays released for the rest of the function. Each result tuple is built inside a
  // scoped acquire, because creating Python objects needs the lock, and that acquire ends before
  // this release object restores the lock at return.
  py::gil_scoped_release unlocked;
  // The two-parameter models share one call shape and return (a, b, r2).
  auto two = [&](void (TRegressor::*f)(double&, double&, double&)) {
    (r.*f)(a, b, r2);
    py::gil_scoped_acquire locked;
    return py::make_tuple(a, b, r2);
  };
  if (model == "linear")
    return two(&TRegressor::CalcLinFit);
  if (model == "reciprocal-linear")
    return two(&TRegressor::CalcReciLinFit);
  if (model == "hyperbola")
    return two(&TRegressor::CalcHyperbolFit);
  if (model == "reciprocal-hyperbola")
    return two(&TRegressor::CalcReciHyperbolFit);
  if (model == "log")
    return two(&TRegressor::CalcLogFit);
  if (model == "reciprocal-log")
    return two(&TRegressor::CalcReciLogFit);
  if (model == "power")
    return two(&TRegressor::CalcPowerFit);
  if (model == "exponential")
    return two(&TRegressor::CalcExponentialFit);
  if (model == "parabola") {
    r.CalcParabolFit(a, b, c, r2);
    py::gil_scoped_acquire locked;
    return py::make_tuple(a, b, c, r2);
  }
  if (model == "gauss") {
    r.CalcGaussFit(a, b, c, r2);
    py::gil_scoped_acquire locked;
    return py::make_tuple(a, b, c, r2);
  }
  // Hoerl returns four parameters and no r2.
  if (model == "hoerl") {
    double d = 0;
    r.CalcHoerlFit(a, b, c, d);
    py::gil_scoped_acquire locked;
    return py::make_tuple(a, b, c, d);
  }
  // The circle yields three values and no r2.
  if (model == "circle") {
    r.CalcCircleFit(a, b, c);
    py::gil_scoped_acquire locked;
    return py::make_tuple(a, b, c);
  }
  py::gil_scoped_acquire locked;
  throw ArgumentError("model: unknown model \"" + model +
                      "\" (linear, parabola, gauss, circle, reciprocal-linear, hyperbola, "
                      "reciprocal-hyperbola, log, reciprocal-log, power, exponential, hoerl)");
}

py::tuple PolyFit(const py::handle& x, const py::handle& y, int degree)
{
  // The upper bound keeps the degree within the uint8_t the fit takes.
  if (degree < 0 || degree > 255)
    throw ArgumentError("degree: " + std::to_string(degree) + " is not in 0..255");
  TRegressor r(nullptr);
  LoadPoints(r, x, y, 1);
  std::vector<double> coefficients;
  double r2 = 0;
  bool singular = false, solved = false;
  {
    py::gil_scoped_release unlocked;
    solved = r.CalcPolyFit(static_cast<std::uint8_t>(degree), coefficients, r2, singular);
  }
  if (!solved)
    throw ArgumentError("x: the polynomial fit did not converge");
  py::array_t<double> c(static_cast<py::ssize_t>(coefficients.size()));
  std::copy(coefficients.begin(), coefficients.end(), c.mutable_data());
  // A singular fit does not fail the call; its flag is returned for the caller to check.
  return py::make_tuple(c, r2, singular);
}

py::dict Statistics(const py::handle& x, const py::handle& y)
{
  TRegressor r(nullptr);
  LoadPoints(r, x, y, 1);
  int n = 0;
  double mx = 0, sx = 0, my = 0, sy = 0, md = 0, rms = 0, corr = 0;
  // This runs with the lock held, and the statistics come back through out parameters.
  r.CalcStatistics(n, mx, sx, my, sy, md, rms, corr);
  py::dict d;
  d["count"] = n;
  d["mean_x"] = mx;
  d["std_x"] = sx;
  d["mean_y"] = my;
  d["std_y"] = sy;
  d["mean_diff"] = md;
  d["rms_diff"] = rms;
  d["correlation"] = corr;
  return d;
}

py::tuple SmoothingSpline(const py::handle& x, const py::handle& y, const py::handle& at, double smoothing)
{
  // !(smoothing >= 0) refuses NaN as well as negative values.
  if (!(smoothing >= 0) || !std::isfinite(smoothing))
    throw ArgumentError("smoothing: must be a number of at least 0");
  TRegressor r(nullptr);
  // The spline needs at least three points.
  LoadPoints(r, x, y, 3);
  r.SetSmoothingFactor(smoothing);
  Doubles where = AsFiniteDoubles(at, "at", 1);
  py::array_t<double> out(where.shape(0));
  py::array_t<bool> valid(where.shape(0));
  double r2 = 0;
  {
    py::gil_scoped_release unlocked;
    for (py::ssize_t i = 0; i < where.shape(0); ++i) {
      bool ok = false;
      // r2 is rewritten at every place, so the tuple carries the value from the last one, or 0
      // when at is empty.
      out.mutable_data()[i] = r.SmoothedSpline(where.data()[i], r2, ok);
      valid.mutable_data()[i] = ok;
    }
  }
  return py::make_tuple(out, valid, r2);
}

// ---- SVD and least squares --------------------------------------------------------

py::tuple Svd(const py::handle& a)
{
  Doubles m = AsFiniteDoubles(a, "a", 2);
  CheckCount(m.shape(0), "a", 1);
  CheckCount(m.shape(1), "a", 1);
  TMatrix u(nullptr), v(nullptr);
  TVector w(nullptr);
  // u starts as a copy of a, and the decomposition overwrites it with U.
  FillMatrix(u, m);
  bool ok = false;
  {
    py::gil_scoped_release unlocked;
    ok = SingValDecomp(u, v, w);
  }
  if (!ok)
    throw EVRKMath2Error("SVD: a singular value did not converge in 30 QR steps");
  return py::make_tuple(MatrixToArray(u), VectorToArray(w), MatrixToArray(v));
}

py::tuple LeastSquares(const py::handle& a, const py::handle& y)
{
  Doubles m = AsFiniteDoubles(a, "a", 2), ay = AsFiniteDoubles(y, "y", 1);
  // Both dimensions of a need at least one element.
  CheckCount(m.shape(0), "a", 1);
  CheckCount(m.shape(1), "a", 1);
  if (ay.shape(0) != m.shape(0))
    throw ArgumentError("y: " + std::to_string(ay.shape(0)) + " values for " + std::to_string(m.shape(0)) +
                        " equations (rows of a)");
  TMatrix u(nullptr);
  TVector vy(nullptr), x(nullptr), errors(nullptr);
  FillMatrix(u, m);
  FillVector(vy, ay);
  // x and errors are sized to the number of unknowns, which is the number of columns of a, before
  // the solve.
  x.SetVecSize(static_cast<int>(m.shape(1)));
  errors.SetVecSize(static_cast<int>(m.shape(1)));
  bool singular = false, ok = false;
  {
    py::gil_scoped_release unlocked;
    ok = SVDLeastSquares(u, vy, x, &errors, singular);
  }
  if (!ok)
    throw EVRKMath2Error("SVD: a singular value did not converge in 30 QR steps");
  return py::make_tuple(VectorToArray(x), VectorToArray(errors), singular);
}

// ---- Nearest neighbours -----------------------------------------------------------

std::uint8_t EstimateMode(const std::string& name)
{
  // Each name's position is the mode number passed on to the index.
  static const char* const names[] = {"gauss", "mean", "median", "linear"};
  for (int i = 0; i < 4; ++i)
    if (name == names[i])
      return static_cast<std::uint8_t>(i);
  throw ArgumentError("mode: unknown estimate \"" + name + "\" (gauss, mean, median, linear)");
}

// Samples one per row of a (samples, dimensions) array.
class NeighborIndex {
public:
  explicit NeighborIndex(const py::handle& data)
  {
    Doubles d = AsDoubles(data, "data", 2);
    CheckCount(d.shape(0), "data", 1);
    CheckCount(d.shape(1), "data", 1);
    TMatrix m(nullptr);
    // The samples are copied into a matrix with one row per sample, the form the index is built
    // from.
    FillMatrix(m, d);
    // dims_ is kept so that every later query can be checked against the sample width.
    dims_ = static_cast<int>(d.shape(1));
    // Building the index runs without the lock, since m and the new index are C++ objects only.
    py::gil_scoped_release unlocked;
    index_ = std::make_unique<TNeighborIndex>(m);
  }

  int Rows() const { return index_->NrOfRows(); }

  py::tuple Find(const py::handle& query, int k) const
  {
    TVector q(nullptr);
    LoadQuery(q, query);
    if (k < 1)
      throw ArgumentError("k: must be at least 1");
    // At most 100 neighbours, and no more than there are samples: k = 5 over 3 samples gives 3.
    const int found = std::min({k, 100, index_->NrOfRows()});
    TMatrix result(nullptr);
    result.Resize(2, found);  // the search writes into the places it is given
    // Find receives k unchanged. The result holds exactly found rows: column 1 is the one-based
    // sample row and column 2 the distance.
    index_->Find(k, q, result);
    py::array_t<std::int64_t> rows(found);
    py::array_t<double> dists(found);
    for (int r = 0; r < found; ++r) {
      // Row numbers are stored as doubles and shifted here to start at 0.
      rows.mutable_data()[r] = static_cast<std::int64_t>(result.GetVal(1, r + 1)) - 1;
      dists.mutable_data()[r] = result.GetVal(2, r + 1);
    }
    return py::make_tuple(rows, dists);
  }

  py::tuple Estimate(const py::handle& targets, const py::handle& queries, int k, const std::string& mode,
                     double smoothing) const
  {
    Doubles t = AsDoubles(targets, "targets", 1);
    // There must be one target value per sample row.
    if (t.shape(0) != Rows())
      throw ArgumentError("targets: " + std::to_string(t.shape(0)) + " values for " + std::to_string(Rows()) +
                          " samples");
    Doubles q = AsDoubles(queries, "queries", 2);
    // Each query row must have the same width as the samples.
    if (q.shape(1) != dims_)
      throw ArgumentError("queries: " + std::to_string(q.shape(1)) + " columns for data of " +
                          std::to_string(dims_));
    CheckCount(q.shape(0), "queries", 1);
    const std::uint8_t m = EstimateMode(mode);
    TVector vt(nullptr);
    FillVector(vt, t);
    TMatrix mq(nullptr);
    FillMatrix(mq, q);
    std::vector<double> estimates, distances;
    {
      py::gil_scoped_release unlocked;
      index_->Estimate(vt, k, m, smoothing, mq, estimates, distances);
    }
    // The output arrays take the lengths that the estimate produced.
    py::array_t<double> e(static_cast<py::ssize_t>(estimates.size())), d(static_cast<py::ssize_t>(distances.size()));
    std::copy(estimates.begin(), estimates.end(), e.mutable_data());
    std::copy(distances.begin(), distances.end(), d.mutable_data());
    return py::make_tuple(e, d);
  }

private:
  void LoadQuery(TVector& q, const py::handle& query) const
  {
    Doubles a = AsDoubles(query, "query", 1);
    // A query must have exactly as many elements as a sample has columns.
    if (a.shape(0) != dims_)
      throw ArgumentError("query: " + std::to_string(a.shape(0)) + " elements for data of " +
                          std::to_string(dims_) + " columns");
    FillVector(q, a);
  }

  int dims_ = 0;
  std::unique_ptr<TNeighborIndex> index_;
};

// ---- Statistics and geometry ------------------------------------------------------

py::tuple Quartiles(const py::handle& x)
{
  Doubles a = AsFiniteDoubles(x, "x", 1);
  CheckCount(a.shape(0), "x", 1);
  std::vector<double> copy(a.data(), a.data() + a.shape(0));  // sorted in place
  double q1 = 0, q2 = 0, q3 = 0;
  QuartilesOfData(copy, q1, q2, q3);
  return py::make_tuple(q1, q2, q3);
}

TPDblArray Points(const py::handle& points, const char* name)
{
  Doubles a = AsFiniteDoubles(points, name, 2);
  // Points must have shape (n, 2), one x, y pair per row, read with x at 2i and y at 2i + 1.
  if (a.shape(1) != 2)
    throw ArgumentError(std::string(name) + ": expected shape (n, 2), got " + ShapeText(a));
  TPDblArray p(static_cast<std::size_t>(a.shape(0)));
  for (py::ssize_t i = 0; i < a.shape(0); ++i)
    p[static_cast<std::size_t>(i)] = {a.data()[2 * i], a.data()[2 * i + 1]};
  return p;
}

// ---- Data tables and ASC files ----------------------------------------------------

const char* AscHeaderError(int code)
{
  // Codes 250 to 255 name a header fault, and any other nonzero code is reported as not an ASC
  // file.
  switch (code) {
  case 250: return "a value is not a number";
  case 251: return "a class number cannot be read";
  case 252: return "the comment holds a line feed";
  case 253: return "a flag of line 4 is neither TRUE nor FALSE";
  case 254: return "the number of rows cannot be read";
  case 255: return "the number of columns cannot be read";
  default: return "not an ASC file";
  }
}

std::unique_ptr<TDataTable> ReadAsc(const py::handle& path)
{
  const std::string name = PathText(path);
  auto table = std::make_unique<TDataTable>(nullptr);
  int code = 0;
  {
    py::gil_scoped_release unlocked;
    // The loader returns 0 on success and an error code otherwise.
    code = table->LoadFromASCFile(name);
  }
  if (code != 0)
    throw FormatError(name, std::string("ASC error ") + std::to_string(code) + ": " + AscHeaderError(code));
  return table;
}

std::string NumberText(double v)
{
  char buffer[32];
  // to_chars writes the shortest text that reads back as the same double, such as "0.1" for 0.1;
  // 32 characters are enough for any double.
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
  return std::string(buffer, end);
}

// An ASC name: bare when it is one word, quoted when it holds blanks.
std::string NameText(const std::string& name, const char* what)
{
  // An empty name is written as a fixed placeholder token.
  if (name.empty())
    return "(.;#;.)";
  // Any character at or below space counts as a blank, control characters included.
  const bool blank = std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
  // A plain word is written bare, so ab stays ab, while "a b" is quoted; a name that starts with a
  // quote is quoted too.
  if (!blank && name[0] != '"')
    return name;
  if (name.find('"') != std::string::npos)
    throw ArgumentError(std::string(what) + ": the name \"" + name +
                        "\" holds blanks and a double quote, which an ASC file cannot hold together");
  std::string quoted = "\"";
  // Control characters become spaces inside the quotes.
  for (char c : name)
    quoted += static_cast<unsigned char>(c) < ' ' ? ' ' : c;
  return quoted + "\"";
}

// The writer the reader reads back: names, class numbers, row names, NAN and ###
// for missing and undefined cells, and the scale types with their labels.
void WriteAsc(const TDataTable& t, const py::handle& path)
{
  const std::string name = PathText(path);
  const int cols = t.NrOfColumns(), rows = t.NrOfRows();
  // Row names and scale types are written where they differ from what a table of
  // that size holds by default, which is what the reader gives without them.
  TDataTable rowDefaults(nullptr), columnDefaults(nullptr);
  // Fresh tables with the same row and column counts supply the default row names and scale types
  // to compare against.
  rowDefaults.Resize(1, rows);
  columnDefaults.Resize(cols, 1);
  bool attribs = false, rowNames = false, types = false;
  // Each flag turns on at the first row or column that needs it and stays on.
  for (int r = 1; r <= rows; ++r) {
    attribs = attribs || t.GetRowAttrib(r) != 0;
    rowNames = rowNames || t.GetRowName(r) != rowDefaults.GetRowName(r);
  }
  for (int c = 1; c <= cols; ++c)
    types = types || t.GetMScaleType(c) != columnDefaults.GetMScaleType(c);
  std::string comment = t.Comment();
  // Line breaks in the comment become spaces, so the comment stays on the first line.
  std::replace_if(comment.begin(), comment.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  std::string text;
  text.reserve(static_cast<std::size_t>(rows) * cols * 12 + 256);
  auto flag = [](bool b) { return b ? "TRUE" : "FALSE"; };
  // The header holds the comment, the column and row counts, then flags for row attributes, column
  // names (always TRUE) and row names, plus a fourth TRUE only when a type section follows.
  text += comment + "\r\n" + std::to_string(cols) + "\t;nr. of columns\r\n" + std::to_string(rows) +
          "\t;nr. of rows\r\n" + flag(attribs) + " TRUE " + flag(rowNames) + (types ? " TRUE" : "") +
          "\t;row attributes, column names, row names\r\n";
  for (int c = 1; c <= cols; ++c)
    text += NameText(t.GetColName(c), "column names") + (c < cols ? "\t" : "\r\n");
  // Values are read straight from the matrix; the cell states decide whether they are written.
  const TMatrix& m = *t.Matrix();
  for (int r = 1; r <= rows; ++r) {
    if (attribs)
      text += std::to_string(t.GetRowAttrib(r)) + " ";
    if (rowNames)
      text += NameText(t.GetRowName(r), "row names") + " ";
    for (int c = 1; c <= cols; ++c) {
      const std::uint8_t state = t.GetCellState(c, r);
      // A cell that is both missing and undefined is written as NAN, because the missing bit is
      // tested first.
      text += (state & csMissing) ? "NAN" : (state & csUndefined) ? "###" : NumberText(m.GetVal(c, r));
      text += c < cols ? "\t" : "\r\n";
    }
  }
  if (types) {
    // Indexed by scale type: 0 is written as Interval, as 3 is, and any type from 5 up also falls
    // back to Interval.
    static const char* const words[] = {"Interval", "Nominal", "Ordinal", "Interval", "Ratio"};
    text += "<VARTYPES>\r\n";
    for (int c = 1; c <= cols; ++c) {
      const int type = t.GetMScaleType(c);
      // Only columns whose type differs from the default are listed.
      if (type == columnDefaults.GetMScaleType(c))
        continue;
      text += std::to_string(c) + " " + (type < 5 ? words[type] : "Interval") + " ";
      // Nominal and ordinal columns add each non-empty label of ids 1 to 25 as <id=label>.
      if (type == 1 || type == 2)
        for (int id = 1; id <= 25; ++id)
          if (const std::string label = t.GetNominalID(c, id); !label.empty())
            text += "<" + std::to_string(id) + "=" + label + ">";
      text += "\r\n";
    }
    text += "</VARTYPES>\r\n";
  }
  // The text is complete before the lock is released, so only the file write runs without it.
  py::gil_scoped_release unlocked;
  TextFile f(name);
  f.Rewrite();
  f.Write(text);
  f.Close();
}

// Bounds of a statistics call: one column (1-based) or, for None, the whole table.
struct Block {
  int loCol, loRow, hiCol, hiRow;
};
Block BlockOf(const TDataTable& t, const py::object& column)
{
  // None selects every column and row; a number selects one whole column.
  if (column.is_none())
    return {1, 1, t.NrOfColumns(), t.NrOfRows()};
  // cast<int> raises pybind11's cast error for anything that is not an integer.
  const int c = column.cast<int>();
  if (c < 1 || c > t.NrOfColumns())
    throw ArgumentError("column: " + std::to_string(c) + " is not in 1.." + std::to_string(t.NrOfColumns()));
  return {c, 1, c, t.NrOfRows()};
}

void CheckCell(const TDataTable& t, int column, int row)
{
  // Both indexes are checked so that one-based access never goes outside the table.
  if (column < 1 || column > t.NrOfColumns())
    throw ArgumentError("column: " + std::to_string(column) + " is not in 1.." + std::to_string(t.NrOfColumns()));
  if (row < 1 || row > t.NrOfRows())
    throw ArgumentError("row: " + std::to_string(row) + " is not in 1.." + std::to_string(t.NrOfRows()));
}

std::vector<std::string> Names(const TDataTable& t, bool columns)
{
  std::vector<std::string> names;
  const int n = columns ? t.NrOfColumns() : t.NrOfRows();
  names.reserve(static_cast<std::size_t>(n));
  // One-based suite positions become a zero-based list.
  for (int i = 1; i <= n; ++i)
    names.push_back(columns ? t.GetColName(i) : t.GetRowName(i));
  return names;
}

void SetNames(TDataTable& t, const std::vector<std::string>& names, bool columns)
{
  const int n = columns ? t.NrOfColumns() : t.NrOfRows();
  // The list must hold exactly one name per column or row, and nothing changes when it does not.
  if (static_cast<int>(names.size()) != n)
    throw ArgumentError(std::string(columns ? "column_names" : "row_names") + ": " +
                        std::to_string(names.size()) + " names for " + std::to_string(n) +
                        (columns ? " columns" : " rows"));
  for (int i = 1; i <= n; ++i)
    columns ? t.SetColName(i, names[static_cast<std::size_t>(i - 1)])
            : t.SetRowName(i, names[static_cast<std::size_t>(i - 1)]);
}

void BindArrays(py::module_& m)
{
  py::class_<TVector>(m, "Vector", py::buffer_protocol(),
                      "A vector of reals; NumPy reads its values in place (element i of the suite is "
                      "index i - 1 of the array).")
      .def(py::init([](const py::handle& data) {
             // An int is taken as a length; anything else is read as a 1-D array and copied.
             if (py::isinstance<py::int_>(data)) {
               const int n = data.cast<int>();
               // CheckCount refuses zero and negative lengths.
               CheckCount(n, "data");
               auto v = std::make_unique<TVector>(nullptr);
               v->SetVecSize(n);
               return v;
             }
             Doubles a = AsDoubles(data, "data", 1);
             CheckCount(a.shape(0), "data");
             auto v = std::make_unique<TVector>(nullptr);
             FillVector(*v, a);
             return v;
           }),
           arg("data"), "A vector of the given length (zeros), or a copy of a 1-D array.")
      .def_buffer([](TVector& v) {
        // The buffer is the vector's own memory, in one dimension.
        return py::buffer_info(v.Data(), v.NrOfElem());
      })
      .def_property_readonly("array", [](py::object self) {
            auto& v = self.cast<TVector&>();
            // self is the array's base, so the vector lives as long as the view.
            return py::array(py::dtype::of<double>(), {v.NrOfElem()}, {sizeof(double)}, v.Data(), self);
          }, "The values as a NumPy array without a copy; it keeps the vector alive.")
      .def("__len__", &TVector::NrOfElem, "The number of values.")
      .def("quartiles", [](TVector& v) {
            double q1 = 0, q2 = 0, q3 = 0;
            // Quartiles and sorting cover elements 1 through the last.
            v.Quartiles(1, v.NrOfElem(), q1, q2, q3);
            return py::make_tuple(q1, q2, q3);
          }, "Lower quartile, median and upper quartile.")
      .def("sort", [](TVector& v, bool ascending) { v.SortElems(ascending, 1, v.NrOfElem()); },
           arg("ascending") = true, "Sorts the values in place.")
      .def("fill", &TVector::Fill, arg("value"), "Sets every value.");

  py::class_<TMatrix>(m, "Matrix", py::buffer_protocol(),
                      "A matrix of reals stored column after column; NumPy reads it in place as an array "
                      "of shape (rows, columns) in Fortran order.")
      .def(py::init([](const py::handle& data) {
             // pybind11 tries the two constructors in order, and a call with a single argument
             // reaches this one.
             Doubles a = AsDoubles(data, "data", 2);
             CheckCount(a.shape(0), "data");
             CheckCount(a.shape(1), "data");
             auto mat = std::make_unique<TMatrix>(nullptr);
             FillMatrix(*mat, a);
             return mat;
           }),
           arg("data"), "A copy of a 2-D array (rows, columns).")
      .def(py::init([](int columns, int rows) {
             CheckCount(columns, "columns");
             CheckCount(rows, "rows");
             auto mat = std::make_unique<TMatrix>(nullptr);
             // Resize takes columns first, the same order as the arguments here.
             mat->Resize(columns, rows);
             mat->Fill(0);
             return mat;
           }),
           arg("columns"), arg("rows"), "A matrix of zeros.")
      .def_buffer([](TMatrix& mat) {
        // These are the same column-major strides as in MatrixView, so buffer users and the array
        // property see one layout.
        return py::buffer_info(mat.Data(), sizeof(double), py::format_descriptor<double>::format(), 2,
                               {mat.NrOfRows(), mat.NrOfColumns()},
                               {sizeof(double), sizeof(double) * static_cast<std::size_t>(mat.NrOfRows())});
      })
      .def_property_readonly("array", [](py::object self) { return MatrixView(self.cast<TMatrix&>(), self); },
                             "The values as a NumPy array without a copy; it keeps the matrix alive.")
      .def_property_readonly("nr_of_columns", &TMatrix::NrOfColumns, "The number of columns.")
      .def_property_readonly("nr_of_rows", &TMatrix::NrOfRows, "The number of rows.")
      .def("get", &TMatrix::GetVal, arg("column"), arg("row"), "The value at one-based column and row; 0 outside.")
      .def("set", &TMatrix::SetVal, arg("column"), arg("row"), arg("value"),
           "Sets the value at one-based column and row; ignored outside.")
      .def("min_max", [](const TMatrix& mat) {
            double lo = 0, hi = 0;
            mat.MinMax(1, 1, mat.NrOfColumns(), mat.NrOfRows(), lo, hi);
            return py::make_tuple(lo, hi);
          }, "Smallest and largest value.")
      .def("mean_var", [](const TMatrix& mat) {
            double mean = 0, var = 0;
            mat.MeanVar(1, 1, mat.NrOfColumns(), mat.NrOfRows(), mean, var);
            return py::make_tuple(mean, var);
          }, "Mean and variance of all values.")
      .def("quartiles", [](const TMatrix& mat) {
            double q1 = 0, q2 = 0, q3 = 0;
            mat.Quartiles(1, 1, mat.NrOfColumns(), mat.NrOfRows(), q1, q2, q3);
            return py::make_tuple(q1, q2, q3);
          }, "Lower quartile, median and upper quartile of all values.")
      .def("sort_rows", [](TMatrix& mat, int key, bool ascending) {
            // The key column is one-based and is checked so that sorting never reads outside the
            // matrix.
            if (key < 1 || key > mat.NrOfColumns())
              throw ArgumentError("key_column: " + std::to_string(key) + " is not in 1.." +
                                  std::to_string(mat.NrOfColumns()));
            mat.SortRows(key, ascending, 1, 1, mat.NrOfColumns(), mat.NrOfRows());
          }, arg("key_column"), arg("ascending") = true, "Sorts the rows by one one-based column.");

  py::class_<TDataTable>(m, "DataTable",
                         "A table of reals with a state per cell (missing, undefined), names of columns and "
                         "rows, class numbers, measurement scales and a comment; reads and writes ASC files.")
      .def(py::init([](int columns, int rows) {
             CheckCount(columns, "columns");
             CheckCount(rows, "rows");
             auto t = std::make_unique<TDataTable>(nullptr);
             t->Resize(columns, rows);
             return t;
           }),
           arg("columns"), arg("rows"), "An empty table of the given size.")
      .def_static("read_asc", &ReadAsc, arg("path"),
                  "Reads an ASC file; FormatError naming the file when it does not parse.")
      .def("write_asc", &WriteAsc, arg("path"), "Writes the table as an ASC file that read_asc reads back.")
      .def_property_readonly("nr_of_columns", &TDataTable::NrOfColumns, "The number of columns.")
      .def_property_readonly("nr_of_rows", &TDataTable::NrOfRows, "The number of rows.")
      .def_property("comment", &TDataTable::Comment, &TDataTable::SetComment, "The table's comment line.")
      .def_property_readonly("values", [](py::object self) {
            // The view covers the table's matrix, with the table as base so that it stays alive.
            return MatrixView(*self.cast<TDataTable&>().Matrix(), self);
          },
          "The values as a NumPy array of shape (rows, columns) without a copy (Fortran order); "
          "writing to it changes the table without an OnChange. Cells that hold no number keep "
          "whatever value they had: read states (or to_numpy) for them.")
      .def_property("states",
          [](const TDataTable& t) {
            // The f_style array is filled column by column, matching the loop order, so *out++
            // walks its memory in sequence.
            py::array_t<std::uint8_t, py::array::f_style> s({t.NrOfRows(), t.NrOfColumns()});
            auto* out = s.mutable_data();
            for (int c = 1; c <= t.NrOfColumns(); ++c)
              for (int r = 1; r <= t.NrOfRows(); ++r)
                *out++ = t.GetCellState(c, r);
            return s;
          },
          [](TDataTable& t, const py::handle& states) {
            py::array_t<std::uint8_t, py::array::c_style | py::array::forcecast> s =
                py::array_t<std::uint8_t, py::array::c_style | py::array::forcecast>::ensure(states);
            // A failed conversion leaves s null and is reported with the same shape message.
            if (!s || s.ndim() != 2 || s.shape(0) != t.NrOfRows() || s.shape(1) != t.NrOfColumns())
              throw ArgumentError("states: expected an array of shape (" + std::to_string(t.NrOfRows()) + ", " +
                                  std::to_string(t.NrOfColumns()) + ")");
            // The C-ordered input is read row by row: cell (c, r) is at (r - 1)·columns + (c - 1).
            for (int r = 1; r <= t.NrOfRows(); ++r)
              for (int c = 1; c <= t.NrOfColumns(); ++c)
                t.SetCellState(c, r, s.data()[(r - 1) * t.NrOfColumns() + (c - 1)]);
          },
          "The cell states (1 missing, 2 undefined, 64 and 128 marks) as a copy of shape (rows, columns).")
      .def_property("column_names", [](const TDataTable& t) { return Names(t, true); },
                    [](TDataTable& t, const std::vector<std::string>& n) { SetNames(t, n, true); },
                    "The name of each column.")
      .def_property("row_names", [](const TDataTable& t) { return Names(t, false); },
                    [](TDataTable& t, const std::vector<std::string>& n) { SetNames(t, n, false); },
                    "The name of each row (empty where a row has none).")
      .def_property("row_attributes",
          [](const TDataTable& t) {
            py::array_t<std::uint8_t> a(t.NrOfRows());
            for (int r = 1; r <= t.NrOfRows(); ++r)
              a.mutable_data()[r - 1] = t.GetRowAttrib(r);
            return a;
          },
          [](TDataTable& t, const std::vector<int>& a) {
            // The list must hold exactly one class number per row.
            if (static_cast<int>(a.size()) != t.NrOfRows())
              throw ArgumentError("row_attributes: " + std::to_string(a.size()) + " values for " +
                                  std::to_string(t.NrOfRows()) + " rows");
            for (int r = 1; r <= t.NrOfRows(); ++r)
              t.SetRowAttrib(r, static_cast<std::uint8_t>(a[static_cast<std::size_t>(r - 1)]));
          },
          "The class number of each row.")
      .def_property("scale_types",
          [](const TDataTable& t) {
            std::vector<int> s;
            for (int c = 1; c <= t.NrOfColumns(); ++c)
              s.push_back(t.GetMScaleType(c));
            return s;
          },
          [](TDataTable& t, const std::vector<int>& s) {
            // The list must hold exactly one type per column.
            if (static_cast<int>(s.size()) != t.NrOfColumns())
              throw ArgumentError("scale_types: " + std::to_string(s.size()) + " types for " +
                                  std::to_string(t.NrOfColumns()) + " columns");
            for (int c = 1; c <= t.NrOfColumns(); ++c)
              t.SetMScaleType(c, static_cast<TMScaleType>(s[static_cast<std::size_t>(c - 1)]));
          },
          "The measurement scale of each column: 0 unknown, 1 nominal, 2 ordinal, 3 interval, 4 ratio.")
      .def("nominal_id", &TDataTable::GetNominalID, arg("column"), arg("id"), "The label of category id (1..25).")
      .def("set_nominal_id", &TDataTable::SetNominalID, arg("column"), arg("id"), arg("label"),
           "Sets the label (at most 10 characters) of category id (1..25) of a nominal or ordinal column; "
           "ignored elsewhere.")
      .def("get", [](const TDataTable& t, int c, int r) { CheckCell(t, c, r); return t.GetElem(c, r); },
           arg("column"), arg("row"), "The value at one-based column and row.")
      .def("set", [](TDataTable& t, int c, int r, double v) { CheckCell(t, c, r); t.SetElem(c, r, v); },
           arg("column"), arg("row"), arg("value"), "Sets the value at one-based column and row.")
      .def("cell_state", [](const TDataTable& t, int c, int r) { CheckCell(t, c, r); return t.GetCellState(c, r); },
           arg("column"), arg("row"), "The state of one cell: 1 missing, 2 undefined, 64 and 128 marks.")
      .def("set_cell_state", [](TDataTable& t, int c, int r, int s) {
            CheckCell(t, c, r);
            t.SetCellState(c, r, static_cast<std::uint8_t>(s));
          }, arg("column"), arg("row"), arg("state"), "Sets the state of one cell.")
      .def("mean_var", [](const TDataTable& t, const py::object& column) {
            const Block b = BlockOf(t, column);
            double mean = 0, var = 0;
            // MeanVar's result is the count of cells used, returned third in the tuple.
            const int n = t.MeanVar(b.loCol, b.loRow, b.hiCol, b.hiRow, mean, var);
            return py::make_tuple(mean, var, n);
          }, arg("column") = py::none(), "Mean, variance and count of the cells that hold numbers.")
      .def("min_max", [](const TDataTable& t, const py::object& column) {
            const Block b = BlockOf(t, column);
            double lo = 0, hi = 0;
            t.MinMax(b.loCol, b.loRow, b.hiCol, b.hiRow, lo, hi);
            return py::make_tuple(lo, hi);
          }, arg("column") = py::none(), "Smallest and largest number of one column or of the whole table.")
      .def("quartiles", [](const TDataTable& t, const py::object& column) {
            const Block b = BlockOf(t, column);
            double q1 = 0, q2 = 0, q3 = 0;
            t.Quartiles(b.loCol, b.loRow, b.hiCol, b.hiRow, q1, q2, q3);
            return py::make_tuple(q1, q2, q3);
          }, arg("column") = py::none(), "Quartiles of the numbers by the (n + 1) p rule.")
      .def("percentile", [](const TDataTable& t, double p, const py::object& column) {
            const Block b = BlockOf(t, column);
            return t.Percentile(b.loCol, b.loRow, b.hiCol, b.hiRow, p);
          }, arg("p"), arg("column") = py::none(), "The p-th percentile (p in 0..100) by the same rule.")
      .def("count_numeric", [](const TDataTable& t, const py::object& column) {
            const Block b = BlockOf(t, column);
            return t.CountNumericCells(b.loCol, b.loRow, b.hiCol, b.hiRow);
          }, arg("column") = py::none(), "The number of cells that hold numbers.");
}

}  // namespace

void BindNumerics(py::module_& m)
{
  // The array classes are bound first, so DataTable is registered before read_asc, which returns
  // one, is defined.
  BindArrays(m);
  m.def("fft", &Fft, arg("x"), arg("window") = "rectangle",
        "Transform of N samples (N a power of two), X_k = sum x_n exp(+2 pi i n k / N), unscaled, after the "
        "weighting window; x real or complex.");
  m.def("spectrum", &Spectrum, arg("x"), arg("dt") = 1.0, arg("window") = "rectangle",
        "Lines 0..N/2 of the spectrum: frequency, real, imag, magnitude, power and phase arrays.");
  m.def("wavelet", &Wavelet, arg("x"), arg("order") = 2, arg("levels") = 1, arg("inverse") = false,
        arg("extension") = "wrap",
        "Daubechies wavelet transform of order 1..30 over levels steps (or their inverse); the "
        "approximation leads each step's output, the detail follows it.");
  m.def("fit", &Fit, arg("model"), arg("x"), arg("y"),
        "Fits a curve model to points: its parameters, then r2 (the circle gives radius, centre x, centre y).");
  m.def("polyfit", &PolyFit, arg("x"), arg("y"), arg("degree"),
        "Least-squares polynomial: coefficients from the constant up, r2, and whether the fit was singular.");
  m.def("statistics", &Statistics, arg("x"), arg("y"),
        "Count, means and standard deviations of x and y, mean and rms of x - y, correlation.");
  m.def("smoothing_spline", &SmoothingSpline, arg("x"), arg("y"), arg("at"), arg("smoothing") = 0.5,
        "The smoothing spline through the points at the given places: values, validity, r2.");
  m.def("svd", &Svd, arg("a"),
        "a = U diag(w) V^T for a of shape (m, n): U (m, n), w (n,) unsorted, V (n, n).");
  m.def("lstsq", &LeastSquares, arg("a"), arg("y"),
        "Least-squares solution of a x = y through the SVD: x, standard errors, and whether a was singular.");
  py::class_<NeighborIndex>(m, "NeighborIndex",
                            "Samples (one per row) prepared for many nearest-neighbour queries.")
      .def(py::init<const py::handle&>(), arg("data"), "Indexes the rows of a 2-D array of finite numbers.")
      .def_property_readonly("nr_of_rows", &NeighborIndex::Rows, "The number of samples.")
      .def("find", &NeighborIndex::Find, arg("query"), arg("k"),
           "Row indexes (from 0) and distances of the k (at most 100) nearest samples, nearest first.")
      .def("estimate", &NeighborIndex::Estimate, arg("targets"), arg("queries"), arg("k"),
           arg("mode") = "gauss", arg("smoothing") = 1.0,
           "Estimates of the target at each query row from its k nearest samples, and their mean distances.");
  m.def("quartiles", &Quartiles, arg("x"), "Lower quartile, median and upper quartile, interpolated.");
  m.def("polygon_area", [](const py::handle& p) { return PolygonArea(Points(p, "points")); }, arg("points"),
        "Signed area of a polygon of shape (n, 2), positive counter-clockwise.");
  m.def("convex_hull", [](const py::handle& p) {
          TPDblArray hull;
          // ConvexEnvelope fills hull from the points.
          ConvexEnvelope(Points(p, "points"), hull);
          // The hull comes back as an (h, 2) array, one x, y pair per row.
          py::array_t<double> out({static_cast<py::ssize_t>(hull.size()), py::ssize_t{2}});
          for (std::size_t i = 0; i < hull.size(); ++i) {
            out.mutable_data()[2 * i] = hull[i].x;
            out.mutable_data()[2 * i + 1] = hull[i].y;
          }
          return out;
        }, arg("points"), "Convex hull, counter-clockwise, of points of shape (n, 2).");
  m.def("great_circle_distance", &SphereGreatCircleDist, arg("radius"), arg("lat1"), arg("lon1"), arg("lat2"),
        arg("lon2"), "Great-circle distance between two positions in degrees.");
  // This is the same reader as DataTable.read_asc, also offered as a module function.
  m.def("read_asc", &ReadAsc, arg("path"), "Reads an ASC file into a DataTable.");
}

}  // namespace vrk::python
