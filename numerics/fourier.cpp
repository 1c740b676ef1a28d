#include "numerics/fourier.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vrk {

namespace detail {

#if defined(__SSE2__)

// One complex value in one register: real part low, imaginary part high.
struct Cx {
  __m128d v;
};

inline Cx operator+(Cx a, Cx b) { return {_mm_add_pd(a.v, b.v)}; }
inline Cx operator-(Cx a, Cx b) { return {_mm_sub_pd(a.v, b.v)}; }
inline __m128d NegateLow(__m128d a) { return _mm_xor_pd(a, _mm_set_pd(0.0, -0.0)); }
inline Cx operator*(Cx a, Cx w) {
  const __m128d byRe = _mm_mul_pd(a.v, _mm_unpacklo_pd(w.v, w.v));
  const __m128d byIm = _mm_mul_pd(_mm_shuffle_pd(a.v, a.v, 1), _mm_unpackhi_pd(w.v, w.v));
  return {_mm_add_pd(byRe, NegateLow(byIm))};
}
inline Cx TimesI(Cx a) { return {NegateLow(_mm_shuffle_pd(a.v, a.v, 1))}; }
inline Cx MakeCx(double re, double im) { return {_mm_set_pd(im, re)}; }
// A twiddle factor laid out for the product: (re, re) and (-im, im).
struct Tw {
  __m128d re, im;
};
inline Tw MakeTw(double re, double im) { return {_mm_set1_pd(re), _mm_set_pd(im, -im)}; }
inline Cx operator*(Cx a, const Tw& w) {
  return {_mm_add_pd(_mm_mul_pd(a.v, w.re), _mm_mul_pd(_mm_shuffle_pd(a.v, a.v, 1), w.im))};
}
// Complex element k of an interleaved (re, im) array.
inline Cx Load(const double* x, int k) { return {_mm_loadu_pd(x + 2 * k)}; }
inline void Store(double* x, int k, Cx c) { _mm_storeu_pd(x + 2 * k, c.v); }

#else

struct Cx {
  double re, im;
};

// Plain arithmetic: std::complex's product checks for NaN and calls out of line.
inline Cx operator+(Cx a, Cx b) { return {a.re + b.re, a.im + b.im}; }
inline Cx operator-(Cx a, Cx b) { return {a.re - b.re, a.im - b.im}; }
inline Cx operator*(Cx a, Cx b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
inline Cx TimesI(Cx a) { return {-a.im, a.re}; }
inline Cx MakeCx(double re, double im) { return {re, im}; }
using Tw = Cx;
inline Tw MakeTw(double re, double im) { return {re, im}; }
inline Cx Load(const double* x, int k) { return {x[2 * k], x[2 * k + 1]}; }
inline void Store(double* x, int k, Cx c) {
  x[2 * k] = c.re;
  x[2 * k + 1] = c.im;
}

#endif

// Tiles of 16 x 16 elements (4 KiB) for the bit reversal.
constexpr int kTileBits = 4;
// Blocks of this many elements (64 KiB) stay in cache through their early
// stages; the later stages make full passes over the data.
constexpr int kBlock = 4096;

// Everything a transform of one size needs, built once per size so the
// transform itself neither allocates nor calls cos/sin.
struct FftPlan {
  explicit FftPlan(int n);

  int n = 1;
  int block = 1;  // min(n, kBlock)
  // Twiddles per stage of half-span h: root[h + j - first] = e^{+i pi j/h}
  // and root3[h + j - first] = e^{+3i pi j/2h} (for the radix-4 passes), j < h.
  // Stages inside a block run from cache and are bound by arithmetic, so
  // their twiddles (first = 1) are laid out for the product; the later
  // stages are bound by memory, so theirs (first = block) stay compact.
  std::vector<Tw> nearRoot, nearRoot3;
  std::vector<Cx> farRoot, farRoot3;
  // Bit reversal works on tiles: an index is split into top and bottom
  // parts of tileBits bits and a middle part; revTile and revMiddle reverse
  // those parts.
  int tileBits = 0;
  int middleBits = 0;
  std::vector<std::uint32_t> revTile;
  std::vector<std::uint32_t> revMiddle;
};

namespace {

std::uint32_t ReverseBits(std::uint32_t v, int bits) {
  std::uint32_t r = 0;
  for (int b = 0; b < bits; ++b) {
    r = (r << 1) | (v & 1u);
    v >>= 1;
  }
  return r;
}

// Entry h + j - first is e^{+i pi multiple j / 2h} for the half-spans
// first <= h < end. Computed at extended precision, so every entry is
// accurate to its last bit instead of drifting along a recurrence.
template <class T>
std::vector<T> StageRoots(int first, int end, int multiple, T (*make)(double, double)) {
  std::vector<T> table(static_cast<std::size_t>(std::max(end - first, 0)));
  for (int h = first; h < end; h *= 2) {
    for (int j = 0; j < h; ++j) {
      const long double a = std::numbers::pi_v<long double> * multiple * j / (2 * h);
      table[static_cast<std::size_t>(h + j - first)] =
          make(static_cast<double>(std::cos(a)), static_cast<double>(std::sin(a)));
    }
  }
  return table;
}

}  // namespace

FftPlan::FftPlan(int size) : n(size), block(std::min(size, kBlock)) {
  // A radix-4 pass covers half-spans h and 2h, so needs root3 only for 4h <= length.
  nearRoot = StageRoots<Tw>(1, block, 2, MakeTw);
  nearRoot3 = StageRoots<Tw>(1, block / 2, 3, MakeTw);
  farRoot = StageRoots<Cx>(block, n, 2, MakeCx);
  farRoot3 = StageRoots<Cx>(block, n / 2, 3, MakeCx);

  int bits = 0;
  while ((1 << bits) < n) ++bits;
  tileBits = std::min(kTileBits, bits / 2);
  middleBits = bits - 2 * tileBits;
  revTile.resize(std::size_t{1} << tileBits);
  revMiddle.resize(std::size_t{1} << middleBits);
  for (std::uint32_t i = 0; i < revTile.size(); ++i) revTile[i] = ReverseBits(i, tileBits);
  for (std::uint32_t i = 0; i < revMiddle.size(); ++i) revMiddle[i] = ReverseBits(i, middleBits);
}

namespace {

// Index (top, middle, bottom) trades places with (rev bottom, rev middle,
// rev top). For one middle value the tile of all top and bottom values is a
// few rows of contiguous elements, small enough to stay in the first-level
// cache, so the reordering does not miss the cache on every element.
void BitReverse(const FftPlan& plan, double* x) {
  const int tile = 1 << plan.tileBits;
  const int topShift = plan.middleBits + plan.tileBits;
  const int middleCount = 1 << plan.middleBits;
  for (int mid = 0; mid < middleCount; ++mid) {
    const int revMid = static_cast<int>(plan.revMiddle[mid]);
    if (revMid < mid) continue;  // swapped when mid was revMid
    for (int top = 0; top < tile; ++top) {
      const int iBase = (top << topShift) | (mid << plan.tileBits);
      const int jLow = (revMid << plan.tileBits) | static_cast<int>(plan.revTile[top]);
      for (int bottom = 0; bottom < tile; ++bottom) {
        const int i = iBase | bottom;
        const int j = (static_cast<int>(plan.revTile[bottom]) << topShift) | jLow;
        if (revMid == mid && j <= i) continue;
        const Cx a = Load(x, i);
        const Cx b = Load(x, j);
        Store(x, i, b);
        Store(x, j, a);
      }
    }
  }
}

// The stages of half-span 1 and 2 together: their twiddles are 1 and i.
void FirstTwoStages(double* x, int len) {
  for (int k = 0; k < len; k += 4) {
    const Cx x0 = Load(x, k), x1 = Load(x, k + 1), x2 = Load(x, k + 2), x3 = Load(x, k + 3);
    const Cx y0 = x0 + x1;
    const Cx y1 = x0 - x1;
    const Cx y2 = x2 + x3;
    const Cx y3 = TimesI(x2 - x3);
    Store(x, k, y0 + y2);
    Store(x, k + 2, y0 - y2);
    Store(x, k + 1, y1 + y3);
    Store(x, k + 3, y1 - y3);
  }
}

// One stage of half-span h; w[j] = e^{+i pi j/h}.
template <class W>
void Radix2Stage(const W* w, double* x, int len, int h) {
  for (int k = 0; k < len; k += 2 * h) {
    double* a = x + 2 * k;
    double* b = a + 2 * h;
    for (int j = 0; j < h; ++j) {
      const Cx t = Load(b, j) * w[j];
      const Cx u = Load(a, j);
      Store(a, j, u + t);
      Store(b, j, u - t);
    }
  }
}

// The twiddles W^j, W^2j, W^3j (W = e^{+2 pi i/4h}) of a radix-4 pass over
// half-spans h and 2h, read from the tables of a plan.
template <class T>
struct Radix4Twiddles {
  Radix4Twiddles(const std::vector<T>& root, const std::vector<T>& root3, int first, int h)
      : w1(root.data() + (2 * h - first)), w2(root.data() + (h - first)),
        w3(root3.data() + (h - first)) {}
  const T* w1;
  const T* w2;
  const T* w3;
};

// The stages of half-span h and 2h in one pass over the data: a radix-4
// butterfly on the four quarter-blocks, which after the bit reversal hold the
// sub-transforms of the inputs of residue 0, 2, 1, 3 modulo 4. With
// W = e^{+2 pi i/4h}, line j + qh is b0 + (-1)^q W^2j b1 + i^q W^j b2 + (-i)^q W^3j b3.
template <class T>
void Radix4Stages(const Radix4Twiddles<T>& w, double* x, int len, int h) {
  for (int k = 0; k < len; k += 4 * h) {
    double* x0 = x + 2 * k;
    double* x1 = x0 + 2 * h;
    double* x2 = x1 + 2 * h;
    double* x3 = x2 + 2 * h;
    for (int j = 0; j < h; ++j) {
      const Cx b0 = Load(x0, j);
      const Cx c1 = Load(x1, j) * w.w2[j];
      const Cx c2 = Load(x2, j) * w.w1[j];
      const Cx c3 = Load(x3, j) * w.w3[j];
      const Cx sum01 = b0 + c1;
      const Cx diff01 = b0 - c1;
      const Cx sum23 = c2 + c3;
      const Cx diff23 = TimesI(c2 - c3);
      Store(x0, j, sum01 + sum23);
      Store(x2, j, sum01 - sum23);
      Store(x1, j, diff01 + diff23);
      Store(x3, j, diff01 - diff23);
    }
  }
}

// All stages of one block of plan.block elements.
void BlockStages(const FftPlan& plan, double* x) {
  const int len = plan.block;
  int h = 1;
  if (len >= 4) {
    FirstTwoStages(x, len);
    h = 4;
  }
  for (; 4 * h <= len; h *= 4)
    Radix4Stages(Radix4Twiddles<Tw>(plan.nearRoot, plan.nearRoot3, 1, h), x, len, h);
  if (2 * h <= len) Radix2Stage(plan.nearRoot.data() + (h - 1), x, len, h);
}

// The stages that combine blocks, in passes over the whole data.
void CombiningStages(const FftPlan& plan, double* x) {
  const int n = plan.n;
  const int first = plan.block;
  int h = first;
  for (; 4 * h <= n; h *= 4)
    Radix4Stages(Radix4Twiddles<Cx>(plan.farRoot, plan.farRoot3, first, h), x, n, h);
  if (2 * h <= n) Radix2Stage(plan.farRoot.data() + (h - first), x, n, h);
}

}  // namespace

void ForwardTransform(const FftPlan& plan, double* x) {
  if (plan.n < 2) return;
  BitReverse(plan, x);
  // After the reordering each block transforms on its own up to its length.
  for (int k = 0; k < plan.n; k += plan.block) BlockStages(plan, x + 2 * k);
  CombiningStages(plan, x);
}

}  // namespace detail

namespace {

constexpr int kDefaultSize = 256;
constexpr int kMaxSize = 1 << 23;

bool IsValidSize(int n) { return n >= 1 && n <= kMaxSize && (n & (n - 1)) == 0; }

}  // namespace

TFastFourier::TFastFourier(TComponent* owner) : TComponent(owner) {
  SetSpectrumSize(kDefaultSize);
  weights_.assign(weights_.size(), 1.0);
}

TFastFourier::~TFastFourier() = default;

void TFastFourier::SetSpectrumSize(int n) {
  // Only powers of two: a value with stray high bits must not pass for one.
  if (!IsValidSize(n))
    throw EVRKFourierError("Component \"" + Name() + "\": data length must be power of 2");
  try {
    std::vector<double> data(2 * static_cast<std::size_t>(n), 0.0);
    std::vector<double> weights(static_cast<std::size_t>(n), 0.0);
    auto plan = std::make_unique<detail::FftPlan>(n);
    data_.swap(data);
    weights_.swap(weights);
    plan_ = std::move(plan);
    size_ = n;
  } catch (const std::bad_alloc&) {
    throw EVRKFourierError("Component \"" + Name() + "\": not enough memory on heap");
  }
}

double TFastFourier::GetRealInput(int i) const {
  if (i < 1 || i > size_) return 0.0;
  return Re(i - 1);
}

double TFastFourier::GetImagInput(int i) const {
  if (i < 1 || i > size_) return 0.0;
  return Im(i - 1);
}

void TFastFourier::SetRealInput(int i, double value) {
  if (i < 1 || i > size_) return;
  data_[2 * static_cast<std::size_t>(i - 1)] = value;
}

void TFastFourier::SetImagInput(int i, double value) {
  if (i < 1 || i > size_) return;
  data_[2 * static_cast<std::size_t>(i - 1) + 1] = value;
}

void TFastFourier::ClearImag() {
  for (std::size_t k = 1; k < data_.size(); k += 2) data_[k] = 0.0;
}

void TFastFourier::SetUserWeight(int i, double weight) {
  if (i < 1 || i > size_) return;
  weights_[static_cast<std::size_t>(i - 1)] = weight;
}

namespace {

// Window weight of sample i (1..n) for the windows given by a formula.
double WindowWeight(TFastFourierWgtWin window, int i, int n) {
  constexpr double pi = std::numbers::pi;
  const double u = (i - n / 2.0) / n;  // the windows are centred on sample n/2
  auto c = [&](int m) { return std::cos(m * pi * u); };
  switch (window) {
    case fwCos2: {
      const double v = c(1);
      return v * v;
    }
    case fwGauss: {
      const double v = 6.0 * u;
      return std::exp(-0.5 * v * v);
    }
    case fwHamming:
      return 0.543478261 + 0.456521739 * c(2);
    case fwBlackman:
      return 0.42659 + 0.49656 * c(2) + 0.076848 * c(4);
    case fwBlkmHarris:
      return 0.35875 + 0.48829 * c(2) + 0.14128 * c(4) + 0.01168 * c(6);
    case fwBlkmNuttall:
      return 0.3635819 + 0.4891775 * c(2) + 0.1365995 * c(4) + 0.0106411 * c(6);
    default:
      return 1.0;
  }
}

}  // namespace

void TFastFourier::ApplyWindow() {
  const int n = size_;
  auto scale = [&](int i, double w) {
    data_[2 * static_cast<std::size_t>(i - 1)] *= w;
    data_[2 * static_cast<std::size_t>(i - 1) + 1] *= w;
  };
  switch (window_) {
    case fwRectangle:
      return;
    case fwTriangle:
      for (int i = 1; i <= n / 2; ++i) {
        const double w = 2.0 * i / n;
        scale(i, w);
        scale(n + 1 - i, w);
      }
      return;
    case fwUserDef:
      for (int i = 1; i <= n; ++i) scale(i, weights_[static_cast<std::size_t>(i - 1)]);
      return;
    default:
      for (int i = 1; i <= n; ++i) scale(i, WindowWeight(window_, i, n));
  }
}

void TFastFourier::Transform() {
  ApplyWindow();
  detail::ForwardTransform(*plan_, data_.data());
}

double TFastFourier::Frequency(int k, double dt) const {
  if (k < 1 || k > size_ / 2) return 0.0;
  return k / dt / size_;
}

double TFastFourier::RealSpectrum(int k) const {
  if (!IsLine(k)) return 0.0;
  if (k == 0) return Re(0) / size_;
  return (Re(k) + Re(size_ - k)) / size_;
}

double TFastFourier::ImagSpectrum(int k) const {
  if (k < 1 || !IsLine(k)) return 0.0;
  return (Im(k) - Im(size_ - k)) / size_;
}

double TFastFourier::Magnitude(int k) const {
  if (!IsLine(k)) return 0.0;
  if (k == 0) return std::hypot(Re(0), Im(0)) / size_;
  return std::hypot(Re(k) + Re(size_ - k), Im(k) - Im(size_ - k)) / size_;
}

double TFastFourier::PowerSpectrum(int k) const {
  if (!IsLine(k)) return 0.0;
  auto power = [&](int j) { return Re(j) * Re(j) + Im(j) * Im(j); };
  if (k == 0) return power(0) / size_;
  return (power(k) + power(size_ - k)) / size_;
}

double TFastFourier::Phase(int k) const {
  if (k < 1 || !IsLine(k)) return 0.0;
  constexpr double halfPi = std::numbers::pi / 2;
  if (Re(k) == 0.0) return Im(k) > 0.0 ? halfPi : -halfPi;
  return std::atan(Im(k) / Re(k));
}

}  // namespace vrk
