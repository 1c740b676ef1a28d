#include "numerics/fourier.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <numbers>

#if defined(__unix__)
#include <sys/mman.h>
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VRK_FFT_WIDE 1
// Functions of the wide kernel: compiled for the vector extension, called
// only when the processor reports it.
#define VRK_WIDE __attribute__((target("avx2,fma")))
#endif

namespace vrk {

namespace detail {

// Every table holds complex values as interleaved (re, im) doubles.
//
// Sizes up to 2^kSelfSortingBits run self-sorting passes of radix 8, 4 or 2
// (see fourier_passes.h) between the data and a scratch block, with no bit
// reversal. A pass's twiddles e^{+2 pi i kp/L} stand k-major, p-minor, except
// the first pass's, which are products of two small tables.
//
// Larger sizes are bit-reversed in place, then transformed by blocks that
// fit the caches. Twiddles of the passes inside a first-level block: for each half-span
// h = 1, 2, ..., block/2 the segment at complex offset h - 1 of root holds
// e^{+i pi j/h}, j < h, and that of root3 e^{+3i pi j/2h}. The passes over
// larger spans (always radix-4) read W^j = e^{+i pi j/2h} from far at a
// stride, far[m] = e^{+2 pi i m/n} for m < n/4, and form W^2j and W^3j by
// products: one table of n/4 entries instead of one per span keeps both the
// set-up and the memory the passes stream small.
// Blocks of kMapBytes or more are mapped from the system, which hands out
// zeroed pages. A fresh page costs its first touch and its release, which on
// some virtual machines is far dearer than clearing a page already held, so
// the last few blocks released, up to kCachedBytes together, are kept for
// the next blocks of the same size: preparing a size repeatedly then touches
// no fresh page.
namespace {

constexpr std::size_t kMapBytes = std::size_t{64} << 10;
constexpr std::size_t kCachedBytes = std::size_t{8} << 20;
constexpr int kCachedBlocks = 8;

std::size_t PageRounded(std::size_t bytes) {
  constexpr std::size_t kPage = 4096;
  return (bytes + kPage - 1) / kPage * kPage;
}

class BlockCache {
public:
  // A block of the rounded size; `fresh` when it comes straight from the
  // system, so it is still all zero.
  void* Acquire(std::size_t bytes, bool& fresh) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (int i = 0; i < count_; ++i) {
        if (blocks_[i].bytes != bytes) continue;
        void* p = blocks_[i].p;
        held_ -= bytes;
        blocks_[i] = blocks_[--count_];
        fresh = false;
        return p;
      }
    }
    fresh = true;
#if defined(__unix__)
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return p;
#else
    void* p = std::calloc(bytes, 1);
    if (!p) throw std::bad_alloc();
    return p;
#endif
  }

  void Release(void* p, std::size_t bytes) {
    if (bytes <= kCachedBytes) {
      std::lock_guard<std::mutex> lock(mutex_);
      // The oldest blocks make room.
      while (count_ > 0 && (count_ == kCachedBlocks || held_ + bytes > kCachedBytes)) {
        Free(blocks_[0].p, blocks_[0].bytes);
        held_ -= blocks_[0].bytes;
        std::copy(blocks_ + 1, blocks_ + count_, blocks_);
        --count_;
      }
      blocks_[count_++] = {p, bytes};
      held_ += bytes;
      return;
    }
    Free(p, bytes);
  }

private:
  static void Free(void* p, std::size_t bytes) {
#if defined(__unix__)
    munmap(p, bytes);
#else
    std::free(p);
#endif
  }
  struct Block {
    void* p;
    std::size_t bytes;
  };
  std::mutex mutex_;
  Block blocks_[kCachedBlocks] = {};
  int count_ = 0;
  std::size_t held_ = 0;
};

// Never destroyed: blocks may be released while other statics are destroyed.
BlockCache& Blocks() {
  static BlockCache* cache = new BlockCache;
  return *cache;
}

}  // namespace

// Doubles that need no clearing, because each is written before it is read.
class UnclearedDoubles {
public:
  UnclearedDoubles() = default;
  explicit UnclearedDoubles(std::size_t count) {
    const std::size_t bytes = std::max<std::size_t>(count, 1) * sizeof(double);
    if (bytes >= kMapBytes) {
      bytes_ = PageRounded(bytes);
      bool fresh = false;
      data_ = static_cast<double*>(Blocks().Acquire(bytes_, fresh));
    } else {
      data_ = new double[std::max<std::size_t>(count, 1)];
    }
  }
  UnclearedDoubles(const UnclearedDoubles&) = delete;
  UnclearedDoubles& operator=(const UnclearedDoubles&) = delete;
  UnclearedDoubles& operator=(UnclearedDoubles&& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(bytes_, other.bytes_);
    return *this;
  }
  ~UnclearedDoubles() {
    if (bytes_ > 0)
      Blocks().Release(data_, bytes_);
    else
      delete[] data_;
  }
  double* data() const { return data_; }

private:
  double* data_ = nullptr;
  std::size_t bytes_ = 0;  // of a mapped block
};

struct FftPass {
  int radix;
  int s;  // interleaved transforms the pass works on
  int m;  // their length over the radix
  // The first pass takes its twiddles e^{+2 pi i kp/n} as products of one
  // of the first `block` and one of every block-th: two small tables.
  int block;
  std::size_t twiddles;  // offset of the pass's twiddles
};

struct FftPlan {
  explicit FftPlan(int n);

  int n = 1;
  int bits = 0;
  // Up to kSelfSortingBits bits the passes below run, from the first to the
  // last, between the data and `scratch`, each leaving its output in natural
  // order, so no bit reversal is needed; larger sizes take the blocked
  // in-place passes.
  bool selfSorting = false;
  std::vector<FftPass> passes;
  UnclearedDoubles twiddles;
  UnclearedDoubles scratch;
  // Transforms of 2^l1Bits elements run from the first-level cache, and
  // groups of them of 2^l2Bits from the second level; the counts of stages
  // between levels are even, so every pass outside the smallest block is
  // radix-4.
  int l1Bits = 0;
  int l2Bits = 0;
  std::vector<double> root;
  std::vector<double> root3;
  std::vector<double> far;
  // Bit reversal works on tiles: an index is split into top and bottom
  // parts of tileBits bits and a middle part; revTile and revMiddle reverse
  // those parts.
  int tileBits = 0;
  int middleBits = 0;
  std::vector<std::uint32_t> revTile;
  std::vector<std::uint32_t> revMiddle;
};

namespace {

constexpr int kSelfSortingBits = 15;
constexpr int kFirstBlock = 64;
constexpr int kTileBits = 4;  // tiles of 16 x 16 elements (4 KiB)
constexpr int kL1Bits = 11;   // 32 KiB
constexpr int kL2Bits = 15;   // 512 KiB

std::uint32_t ReverseBits(std::uint32_t v, int bits) {
  std::uint32_t r = 0;
  for (int b = 0; b < bits; ++b) {
    r = (r << 1) | (v & 1u);
    v >>= 1;
  }
  return r;
}

// The largest block of at most maxBits bits whose count of stages below
// `bits` is even.
int BlockBits(int bits, int maxBits) {
  if (bits <= maxBits) return bits;
  return (bits - maxBits) % 2 == 0 ? maxBits : maxBits - 1;
}

// e^{+i pi j/h} for j < count, as the product of a coarse and a fine root
// e^{+i pi (aF + b)/h}: only about 2 sqrt(h) calls of sin and cos (at
// extended precision, so each factor is rounded once), and every entry within
// about two units in the last place of a double.
void FillRoots(double* out, int h, int count) {
  int fineBits = 0;
  while ((2 << (2 * fineBits)) <= h) ++fineBits;
  const int fine = 1 << fineBits;
  const int coarse = std::max((count + fine - 1) / fine, 1);
  const long double step = std::numbers::pi_v<long double> / h;
  std::vector<double> fineRe(static_cast<std::size_t>(fine)), fineIm(fineRe.size());
  for (int b = 0; b < fine; ++b) {
    fineRe[static_cast<std::size_t>(b)] = static_cast<double>(std::cos(step * b));
    fineIm[static_cast<std::size_t>(b)] = static_cast<double>(std::sin(step * b));
  }
  for (int a = 0; a < coarse; ++a) {
    const long double angle = step * (static_cast<long double>(a) * fine);
    const double baseRe = static_cast<double>(std::cos(angle));
    const double baseIm = static_cast<double>(std::sin(angle));
    const int end = std::min(fine, count - a * fine);
    double* row = out + 2 * static_cast<std::size_t>(a) * fine;
    for (int b = 0; b < end; ++b) {
      row[2 * b] = baseRe * fineRe[b] - baseIm * fineIm[b];
      row[2 * b + 1] = baseRe * fineIm[b] + baseIm * fineRe[b];
    }
  }
}

// e^{+2 pi i j/n} for n a power of two. The angle is brought into the
// first eighth of a turn, where sin and cos of a double are within about
// one unit in the last place, and turned back by exact symmetries.
void Turn(std::int64_t j, std::int64_t n, double& re, double& im) {
  // In units of 1/8n of a turn a quarter turn is 2n, an integer for every n.
  const std::int64_t quarter = 2 * n;
  const std::int64_t at = (8 * j) % (8 * n);
  const std::int64_t quadrant = at / quarter;
  std::int64_t offset = at % quarter;
  const bool upper = 2 * offset > quarter;
  if (upper) offset = quarter - offset;
  const double angle = std::numbers::pi / 2 * static_cast<double>(offset) / static_cast<double>(quarter);
  double c = std::cos(angle), sn = std::sin(angle);
  if (upper) std::swap(c, sn);
  for (std::int64_t q = 0; q < quadrant; ++q) {  // times i
    const double t = c;
    c = -sn;
    sn = t;
  }
  re = c;
  im = sn;
}

// e^{+2 pi i j/n} for every j < n, as the product of one of about sqrt(n)
// fine and one of as many coarse turns, each from Turn: every value within
// about two units in the last place.
class Turns {
public:
  explicit Turns(int n) : n_(n) {
    while ((1 << (2 * fineBits_)) < n) ++fineBits_;
    const int fine = 1 << fineBits_;
    const int coarse = std::max(n >> fineBits_, 1);
    fine_.resize(2 * static_cast<std::size_t>(fine));
    coarse_.resize(2 * static_cast<std::size_t>(coarse));
    for (int b = 0; b < fine; ++b) Turn(b, n, fine_[2 * b], fine_[2 * b + 1]);
    for (int a = 0; a < coarse; ++a)
      Turn(static_cast<std::int64_t>(a) << fineBits_, n, coarse_[2 * a], coarse_[2 * a + 1]);
  }
  void At(std::int64_t j, double* out) const {
    j %= n_;
    const double* f = fine_.data() + 2 * (j & ((1 << fineBits_) - 1));
    const double* c = coarse_.data() + 2 * (j >> fineBits_);
    out[0] = c[0] * f[0] - c[1] * f[1];
    out[1] = c[0] * f[1] + c[1] * f[0];
  }

private:
  std::int64_t n_;
  int fineBits_ = 0;
  std::vector<double> fine_, coarse_;
};

// Radices of the self-sorting passes, first pass first: as many of 8 as the
// size allows, the rest in passes of 4 at the end.
std::vector<int> Radices(int bits) {
  if (bits <= 2) return {1 << bits};
  std::vector<int> radices;
  const int fours = bits % 3 == 1 ? 2 : bits % 3 == 2 ? 1 : 0;
  for (int left = bits - 2 * fours; left > 0; left -= 3) radices.push_back(8);
  for (int i = 0; i < fours; ++i) radices.push_back(4);
  return radices;
}

void PlanSelfSorting(FftPlan& plan) {
  const int n = plan.n;
  std::size_t size = 0;
  int s = 1;
  for (int radix : Radices(plan.bits)) {
    const int m = n / s / radix;
    FftPass pass{radix, s, m, std::min(m, kFirstBlock), size};
    if (s == 1)
      size += 2 * static_cast<std::size_t>(radix - 1) * (pass.block + m / pass.block);
    else if (m > 1)
      size += 2 * static_cast<std::size_t>(radix - 1) * m;
    plan.passes.push_back(pass);
    s *= radix;
  }
  plan.twiddles = UnclearedDoubles(size);
  const Turns turns(n);
  for (const FftPass& pass : plan.passes) {
    double* w = plan.twiddles.data() + pass.twiddles;
    // e^{+2 pi i kp/L}, L = n/s, is the turn of index kps.
    auto fill = [&](int count, std::int64_t step) {
      for (int k = 1; k < pass.radix; ++k)
        for (int p = 0; p < count; ++p, w += 2) turns.At(k * step * p, w);
    };
    if (pass.s == 1) {
      // p = g block + b: the factor of b, then that of g.
      fill(pass.block, 1);
      fill(pass.m / pass.block, pass.block);
    } else if (pass.m > 1) {
      fill(pass.m, pass.s);
    }
  }
  plan.scratch = UnclearedDoubles(2 * static_cast<std::size_t>(n));
}

}  // namespace

FftPlan::FftPlan(int size) : n(size) {
  while ((1 << bits) < n) ++bits;
  if (bits <= kSelfSortingBits) {
    selfSorting = true;
    if (n > 1) PlanSelfSorting(*this);
    return;
  }
  l2Bits = BlockBits(bits, kL2Bits);
  l1Bits = BlockBits(l2Bits, kL1Bits);

  // The largest half-span's segment holds every other one at a stride.
  const int block = 1 << l1Bits;
  const int top = block / 2;
  root.resize(2 * static_cast<std::size_t>(std::max(block - 1, 0)));
  if (top >= 1) {
    double* master = root.data() + 2 * static_cast<std::size_t>(top - 1);
    FillRoots(master, top, top);
    for (int h = 1; h < top; h *= 2) {
      double* seg = root.data() + 2 * static_cast<std::size_t>(h - 1);
      const int stride = top / h;
      for (int j = 0; j < h; ++j) {
        seg[2 * j] = master[2 * static_cast<std::size_t>(j) * stride];
        seg[2 * j + 1] = master[2 * static_cast<std::size_t>(j) * stride + 1];
      }
    }
  }
  if (n > block) {
    far.resize(2 * static_cast<std::size_t>(n / 4));
    FillRoots(far.data(), n / 2, n / 4);
  }
  // Passes inside the first-level block take W^3j from a table: e^{+i pi m/2h}
  // with m = 3j, which past a half turn is the negated entry m - 2h.
  root3.resize(2 * static_cast<std::size_t>(std::max(block / 2 - 1, 0)));
  for (int h = 1; 4 * h <= block; h *= 2) {
    const double* twice = root.data() + 2 * static_cast<std::size_t>(2 * h - 1);
    double* seg = root3.data() + 2 * static_cast<std::size_t>(h - 1);
    for (int j = 0; j < h; ++j) {
      const int m = 3 * j;
      const double sign = m < 2 * h ? 1.0 : -1.0;
      const int k = m < 2 * h ? m : m - 2 * h;
      seg[2 * j] = sign * twice[2 * k];
      seg[2 * j + 1] = sign * twice[2 * k + 1];
    }
  }

  tileBits = std::min(kTileBits, bits / 2);
  middleBits = bits - 2 * tileBits;
  revTile.resize(std::size_t{1} << tileBits);
  revMiddle.resize(std::size_t{1} << middleBits);
  for (std::uint32_t i = 0; i < revTile.size(); ++i) revTile[i] = ReverseBits(i, tileBits);
  for (std::uint32_t i = 0; i < revMiddle.size(); ++i) revMiddle[i] = ReverseBits(i, middleBits);
}

namespace {

// The passes of one kernel. radix4 covers half-spans h and 2h with the
// twiddles W^j, W^2j, W^3j (W = e^{+2 pi i/4h}) from tables; radix4Far
// takes W^j at a stride and forms the other two.
struct Kernel {
  void (*firstTwo)(double* x, int len);
  void (*radix4)(double* x, int len, int h, const double* w1, const double* w2, const double* w3);
  void (*radix4Far)(double* x, int len, int h, const double* w, int stride);
  void (*radix2)(double* x, int len, int h, const double* w);
};

namespace plain {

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
inline Cx Scale(Cx a, double f) { return {_mm_mul_pd(a.v, _mm_set1_pd(f))}; }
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
inline Cx Scale(Cx a, double f) { return {a.re * f, a.im * f}; }
inline Cx Load(const double* x, int k) { return {x[2 * k], x[2 * k + 1]}; }
inline void Store(double* x, int k, Cx c) {
  x[2 * k] = c.re;
  x[2 * k + 1] = c.im;
}

#endif

// The stages of half-span 1 and 2 together: their twiddles are 1 and i.
void FirstTwo(double* x, int len) {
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

void Radix2(double* x, int len, int h, const double* w) {
  for (int k = 0; k < len; k += 2 * h) {
    double* a = x + 2 * k;
    double* b = a + 2 * h;
    for (int j = 0; j < h; ++j) {
      const Cx t = Load(b, j) * Load(w, j);
      const Cx u = Load(a, j);
      Store(a, j, u + t);
      Store(b, j, u - t);
    }
  }
}

// After the bit reversal the four quarter-blocks hold the sub-transforms of
// the inputs of residue 0, 2, 1, 3 modulo 4, so line j + qh is
// b0 + (-1)^q W^2j b1 + i^q W^j b2 + (-i)^q W^3j b3.
inline void Butterfly4(double* x0, double* x1, double* x2, double* x3, int j, Cx t1, Cx t2,
                       Cx t3) {
      const Cx b0 = Load(x0, j);
      const Cx c1 = Load(x1, j) * t2;
      const Cx c2 = Load(x2, j) * t1;
      const Cx c3 = Load(x3, j) * t3;
      const Cx sum01 = b0 + c1;
      const Cx diff01 = b0 - c1;
      const Cx sum23 = c2 + c3;
      const Cx diff23 = TimesI(c2 - c3);
      Store(x0, j, sum01 + sum23);
      Store(x2, j, sum01 - sum23);
      Store(x1, j, diff01 + diff23);
      Store(x3, j, diff01 - diff23);
}

void Radix4(double* x, int len, int h, const double* w1, const double* w2, const double* w3) {
  for (int k = 0; k < len; k += 4 * h) {
    double* x0 = x + 2 * k;
    double* x1 = x0 + 2 * h;
    double* x2 = x1 + 2 * h;
    double* x3 = x2 + 2 * h;
    for (int j = 0; j < h; ++j) Butterfly4(x0, x1, x2, x3, j, Load(w1, j), Load(w2, j), Load(w3, j));
  }
}

void Radix4Far(double* x, int len, int h, const double* w, int stride) {
  for (int k = 0; k < len; k += 4 * h) {
    double* x0 = x + 2 * k;
    double* x1 = x0 + 2 * h;
    double* x2 = x1 + 2 * h;
    double* x3 = x2 + 2 * h;
    for (int j = 0; j < h; ++j) {
      const Cx t1 = Load(w, j * stride);
      const Cx t2 = t1 * t1;
      Butterfly4(x0, x1, x2, x3, j, t1, t2, t1 * t2);
    }
  }
}

constexpr Kernel kKernel{FirstTwo, Radix4, Radix4Far, Radix2};

// The self-sorting passes, one complex value at a time.
using V = Cx;
using Tw = Cx;
constexpr int kWidth = 1;
constexpr double kHalfSqrt2 = std::numbers::sqrt2 / 2;
inline Cx Load(const double* x) { return Load(x, 0); }
inline void Store(double* x, Cx c) { Store(x, 0, c); }
inline Cx LoadTw(const double* w) { return Load(w, 0); }
inline Cx Add(Cx a, Cx b) { return a + b; }
inline Cx Sub(Cx a, Cx b) { return a - b; }
inline Cx AddI(Cx u, Cx v) { return u + TimesI(v); }
inline Cx SubI(Cx u, Cx v) { return u - TimesI(v); }
inline Cx Mul(Cx a, Cx w) { return a * w; }
inline Cx MulW8(Cx b) { return Scale(b + TimesI(b), kHalfSqrt2); }
inline Cx MulW83(Cx b) { return Scale(TimesI(b) - b, kHalfSqrt2); }

#define VRK_PASS
#include "numerics/fourier_passes.h"
#undef VRK_PASS

// The first pass (s = 1, m > 1), whose twiddles come in two factors.
template <int R>
void First(const double* x, double* y, int m, int block, const double* w) {
  const int groups = m / block;
  const double* coarse = w + 2 * (R - 1) * block;
  for (int g = 0; g < groups; ++g) {
    for (int b = 0; b < block; ++b) {
      const int p = g * block + b;
      Cx v[R];
      for (int r = 0; r < R; ++r) v[r] = Load(x, p + r * m);
      Dft<R>(v);
      Store(y, R * p, v[0]);
      for (int k = 1; k < R; ++k) {
        Cx t = Load(w, (k - 1) * block + b);
        if (g > 0) t = t * Load(coarse, (k - 1) * groups + g);
        Store(y, R * p + k, v[k] * t);
      }
    }
  }
}

template <int R>
void RunPass(const FftPass& pass, const double* tw, const double* x, double* y) {
  if (pass.s == 1 && pass.m > 1)
    First<R>(x, y, pass.m, pass.block, tw + pass.twiddles);
  else
    Pass<R>(x, y, pass.s, pass.m, tw + pass.twiddles);
}

void AnyPass(const FftPass& pass, const double* tw, const double* x, double* y) {
  if (pass.radix == 2)
    RunPass<2>(pass, tw, x, y);
  else if (pass.radix == 4)
    RunPass<4>(pass, tw, x, y);
  else
    RunPass<8>(pass, tw, x, y);
}

}  // namespace plain

#if defined(VRK_FFT_WIDE)
namespace wide {

// Two complex values in one register, interleaved as in memory. Every pass
// here has a half-span of at least 4, so j steps by two.
VRK_WIDE inline __m256d Load(const double* x, int k) { return _mm256_loadu_pd(x + 2 * k); }
VRK_WIDE inline void Store(double* x, int k, __m256d v) { _mm256_storeu_pd(x + 2 * k, v); }

VRK_WIDE inline __m256d Mul(__m256d a, __m256d w) {
  const __m256d wRe = _mm256_movedup_pd(w);
  const __m256d wIm = _mm256_permute_pd(w, 0xF);
  const __m256d swapped = _mm256_permute_pd(a, 0x5);
  return _mm256_fmaddsub_pd(a, wRe, _mm256_mul_pd(swapped, wIm));
}

VRK_WIDE inline __m256d TimesI(__m256d a) {
  return _mm256_xor_pd(_mm256_permute_pd(a, 0x5), _mm256_set_pd(0.0, -0.0, 0.0, -0.0));
}

// Two groups of four at once: the lanes are regrouped so each register
// holds the same element of both groups.
VRK_WIDE void FirstTwo(double* x, int len) {
  for (int k = 0; k < len; k += 8) {
    const __m256d a = Load(x, k), b = Load(x, k + 2), c = Load(x, k + 4), d = Load(x, k + 6);
    const __m256d x0 = _mm256_permute2f128_pd(a, c, 0x20);
    const __m256d x1 = _mm256_permute2f128_pd(a, c, 0x31);
    const __m256d x2 = _mm256_permute2f128_pd(b, d, 0x20);
    const __m256d x3 = _mm256_permute2f128_pd(b, d, 0x31);
    const __m256d y0 = _mm256_add_pd(x0, x1);
    const __m256d y1 = _mm256_sub_pd(x0, x1);
    const __m256d y2 = _mm256_add_pd(x2, x3);
    const __m256d y3 = TimesI(_mm256_sub_pd(x2, x3));
    const __m256d o0 = _mm256_add_pd(y0, y2);
    const __m256d o2 = _mm256_sub_pd(y0, y2);
    const __m256d o1 = _mm256_add_pd(y1, y3);
    const __m256d o3 = _mm256_sub_pd(y1, y3);
    Store(x, k, _mm256_permute2f128_pd(o0, o1, 0x20));
    Store(x, k + 4, _mm256_permute2f128_pd(o0, o1, 0x31));
    Store(x, k + 2, _mm256_permute2f128_pd(o2, o3, 0x20));
    Store(x, k + 6, _mm256_permute2f128_pd(o2, o3, 0x31));
  }
}

VRK_WIDE void Radix2(double* x, int len, int h, const double* w) {
  for (int k = 0; k < len; k += 2 * h) {
    double* a = x + 2 * k;
    double* b = a + 2 * h;
    for (int j = 0; j < h; j += 2) {
      const __m256d t = Mul(Load(b, j), Load(w, j));
      const __m256d u = Load(a, j);
      Store(a, j, _mm256_add_pd(u, t));
      Store(b, j, _mm256_sub_pd(u, t));
    }
  }
}

VRK_WIDE inline void Butterfly4(double* x0, double* x1, double* x2, double* x3, int j,
                                __m256d t1, __m256d t2, __m256d t3) {
  const __m256d b0 = Load(x0, j);
  const __m256d c1 = Mul(Load(x1, j), t2);
  const __m256d c2 = Mul(Load(x2, j), t1);
  const __m256d c3 = Mul(Load(x3, j), t3);
  const __m256d sum01 = _mm256_add_pd(b0, c1);
  const __m256d diff01 = _mm256_sub_pd(b0, c1);
  const __m256d sum23 = _mm256_add_pd(c2, c3);
  const __m256d diff23 = TimesI(_mm256_sub_pd(c2, c3));
  Store(x0, j, _mm256_add_pd(sum01, sum23));
  Store(x2, j, _mm256_sub_pd(sum01, sum23));
  Store(x1, j, _mm256_add_pd(diff01, diff23));
  Store(x3, j, _mm256_sub_pd(diff01, diff23));
}

VRK_WIDE void Radix4(double* x, int len, int h, const double* w1, const double* w2,
                     const double* w3) {
  for (int k = 0; k < len; k += 4 * h) {
    double* x0 = x + 2 * k;
    double* x1 = x0 + 2 * h;
    double* x2 = x1 + 2 * h;
    double* x3 = x2 + 2 * h;
    for (int j = 0; j < h; j += 2)
      Butterfly4(x0, x1, x2, x3, j, Load(w1, j), Load(w2, j), Load(w3, j));
  }
}

VRK_WIDE void Radix4Far(double* x, int len, int h, const double* w, int stride) {
  for (int k = 0; k < len; k += 4 * h) {
    double* x0 = x + 2 * k;
    double* x1 = x0 + 2 * h;
    double* x2 = x1 + 2 * h;
    double* x3 = x2 + 2 * h;
    for (int j = 0; j < h; j += 2) {
      const double* at = w + 2 * static_cast<std::ptrdiff_t>(j) * stride;
      const __m256d t1 = _mm256_loadu2_m128d(at + 2 * stride, at);
      const __m256d t2 = Mul(t1, t1);
      Butterfly4(x0, x1, x2, x3, j, t1, t2, Mul(t1, t2));
    }
  }
}

constexpr Kernel kKernel{FirstTwo, Radix4, Radix4Far, Radix2};

// The self-sorting passes, two complex values at a time; a twiddle is held
// as its real and its imaginary part each in every lane, so turning a value
// takes one shuffle.
using V = __m256d;
struct Tw {
  __m256d re, im;
};
constexpr int kWidth = 2;
VRK_WIDE inline __m256d Load(const double* x) { return _mm256_loadu_pd(x); }
VRK_WIDE inline void Store(double* x, __m256d v) { _mm256_storeu_pd(x, v); }
VRK_WIDE inline Tw LoadTw(const double* w) {
  return {_mm256_broadcast_sd(w), _mm256_broadcast_sd(w + 1)};
}
VRK_WIDE inline __m256d Swap(__m256d a) { return _mm256_permute_pd(a, 0x5); }
VRK_WIDE inline __m256d Add(__m256d a, __m256d b) { return _mm256_add_pd(a, b); }
VRK_WIDE inline __m256d Sub(__m256d a, __m256d b) { return _mm256_sub_pd(a, b); }
VRK_WIDE inline __m256d AddI(__m256d u, __m256d v) {
  return _mm256_fmadd_pd(Swap(v), _mm256_set_pd(1.0, -1.0, 1.0, -1.0), u);
}
VRK_WIDE inline __m256d SubI(__m256d u, __m256d v) {
  return _mm256_fmadd_pd(Swap(v), _mm256_set_pd(-1.0, 1.0, -1.0, 1.0), u);
}
VRK_WIDE inline __m256d Mul(__m256d a, Tw w) {
  return _mm256_fmaddsub_pd(a, w.re, _mm256_mul_pd(Swap(a), w.im));
}
VRK_WIDE inline __m256d MulW8(__m256d b) {
  return _mm256_mul_pd(_mm256_addsub_pd(b, Swap(b)), _mm256_set1_pd(plain::kHalfSqrt2));
}
VRK_WIDE inline __m256d MulW83(__m256d b) {
  const __m256d turned = _mm256_fmsub_pd(Swap(b), _mm256_set_pd(1.0, -1.0, 1.0, -1.0), b);
  return _mm256_mul_pd(turned, _mm256_set1_pd(plain::kHalfSqrt2));
}

#define VRK_PASS VRK_WIDE
#include "numerics/fourier_passes.h"
#undef VRK_PASS

// The first pass, where the transforms are not interleaved (s = 1): the two
// lanes hold p and p + 1, whose outputs are R elements apart, so pairs of
// lines are regrouped before they are stored. The twiddles of the block of
// p are turned by that of its group, except in the first group.
template <int R, bool kTurnGroup>
VRK_WIDE inline void FirstBlock(const double* x, double* y, int m, int block, int p0,
                                const double* w, const Tw* groupTurn) {
  const std::ptrdiff_t in = 2 * static_cast<std::ptrdiff_t>(m);
  for (int b = 0; b < block; b += 2) {
    const int p = p0 + b;
    V v[R];
#pragma GCC unroll 16
    for (int r = 0; r < R; ++r) v[r] = Load(x + 2 * p + r * in);
    Dft<R>(v);
#pragma GCC unroll 16
    for (int k = 1; k < R; ++k) {
      __m256d t = Load(w + 2 * ((k - 1) * block + b));
      if constexpr (kTurnGroup) t = Mul(t, groupTurn[k]);
      v[k] = Mul(v[k], t);
    }
    double* y0 = y + 2 * static_cast<std::ptrdiff_t>(R) * p;
    double* y1 = y0 + 2 * R;
#pragma GCC unroll 16
    for (int k = 0; k < R; k += 2) {
      Store(y0 + 2 * k, _mm256_permute2f128_pd(v[k], v[k + 1], 0x20));
      Store(y1 + 2 * k, _mm256_permute2f128_pd(v[k], v[k + 1], 0x31));
    }
  }
}

template <int R>
VRK_WIDE void First(const double* x, double* y, int m, int block, const double* w) {
  const int groups = m / block;
  const double* coarse = w + 2 * (R - 1) * block;
  FirstBlock<R, false>(x, y, m, block, 0, w, nullptr);
  for (int g = 1; g < groups; ++g) {
    Tw turn[R];
#pragma GCC unroll 16
    for (int k = 1; k < R; ++k) turn[k] = LoadTw(coarse + 2 * ((k - 1) * groups + g));
    FirstBlock<R, true>(x, y, m, block, g * block, w, turn);
  }
}

template <int R>
VRK_WIDE void RunPass(const FftPass& pass, const double* tw, const double* x, double* y) {
  if (pass.s == 1)
    First<R>(x, y, pass.m, pass.block, tw + pass.twiddles);
  else
    Pass<R>(x, y, pass.s, pass.m, tw + pass.twiddles);
}

// Every pass of a size of 16 or more: the first has m >= 2.
VRK_WIDE void AnyPass(const FftPass& pass, const double* tw, const double* x, double* y) {
  if (pass.radix == 2)
    RunPass<2>(pass, tw, x, y);
  else if (pass.radix == 4)
    RunPass<4>(pass, tw, x, y);
  else
    RunPass<8>(pass, tw, x, y);
}

bool Supported() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

}  // namespace wide
#endif

// Index (top, middle, bottom) trades places with (rev bottom, rev middle,
// rev top). The tiles of all top and bottom values for the middle values m
// and rev m are copied whole into a small buffer and written back reordered:
// every access to the data runs along a row of contiguous elements, and no
// element needs a test of which side of its partner it lies.
void BitReverse(const FftPlan& plan, double* x) {
  const int tile = 1 << plan.tileBits;
  const int midShift = plan.tileBits;
  const int topShift = plan.middleBits + plan.tileBits;
  const int middleCount = 1 << plan.middleBits;
  const std::uint32_t* rev = plan.revTile.data();
  struct Element {
    double re, im;
  };
  Element* data = reinterpret_cast<Element*>(x);
  constexpr int kMaxTile = 1 << kTileBits;
  Element own[kMaxTile * kMaxTile];
  Element partner[kMaxTile * kMaxTile];
  auto gather = [&](int mid, Element* buf) {
    for (int top = 0; top < tile; ++top) {
      const Element* row = data + ((top << topShift) | (mid << midShift));
      std::copy(row, row + tile, buf + top * tile);
    }
  };
  // Writes the tile of middle value `mid` from the buffer of its partner.
  auto scatter = [&](int mid, const Element* buf) {
    for (int r = 0; r < tile; ++r) {
      Element* row = data + ((r << topShift) | (mid << midShift));
      const int bottom = static_cast<int>(rev[r]);
      for (int c = 0; c < tile; ++c) row[c] = buf[static_cast<int>(rev[c]) * tile + bottom];
    }
  };
  for (int mid = 0; mid < middleCount; ++mid) {
    const int revMid = static_cast<int>(plan.revMiddle[mid]);
    if (revMid < mid) continue;  // done when mid was revMid
    gather(mid, own);
    if (revMid == mid) {
      scatter(mid, own);
    } else {
      gather(revMid, partner);
      scatter(revMid, own);
      scatter(mid, partner);
    }
  }
}

const double* Root(const FftPlan& plan, int h) {
  return plan.root.data() + 2 * static_cast<std::size_t>(h - 1);
}

// The stages of half-span `from` up to len/2 inside a first-level block
// whose sub-blocks of `from` elements are transformed already.
void Stages(const Kernel& kernel, const FftPlan& plan, double* x, int len, int from) {
  int h = from;
  for (; 4 * h <= len; h *= 4) {
    const double* w3 = plan.root3.data() + 2 * static_cast<std::size_t>(h - 1);
    kernel.radix4(x, len, h, Root(plan, 2 * h), Root(plan, h), w3);
  }
  if (2 * h <= len) kernel.radix2(x, len, h, Root(plan, h));
}

// The same beyond the first-level block, where the count of stages is even.
void FarStages(const Kernel& kernel, const FftPlan& plan, double* x, int len, int from) {
  for (int h = from; 4 * h <= len; h *= 4)
    kernel.radix4Far(x, len, h, plan.far.data(), plan.n / 4 / h);
}

// A block of the first-level size, transformed by itself.
void SmallBlock(const Kernel& kernel, const FftPlan& plan, double* x, int len) {
  if (len >= 4) {
    kernel.firstTwo(x, len);
    Stages(kernel, plan, x, len, 4);
  } else {
    Stages(plain::kKernel, plan, x, len, 1);
  }
}

// Each pass goes from one buffer to the other, so after an even count the
// data are back in x; of an odd count the last pass, which has no twiddles
// and reads exactly the elements it writes, runs in place.
void SelfSorting(FftPlan& plan, double* x,
                 void (*run)(const FftPass&, const double*, const double*, double*)) {
  double* buffers[2] = {x, plan.scratch.data()};
  const int count = static_cast<int>(plan.passes.size());
  for (int i = 0; i < count; ++i) {
    const bool inPlace = count % 2 == 1 && i == count - 1;
    double* from = buffers[i % 2];
    double* to = inPlace ? from : buffers[(i + 1) % 2];
    run(plan.passes[static_cast<std::size_t>(i)], plan.twiddles.data(), from, to);
  }
}

void Transform(const Kernel& kernel, const FftPlan& plan, double* x) {
  BitReverse(plan, x);
  const int l1 = 1 << plan.l1Bits;
  const int l2 = 1 << plan.l2Bits;
  for (int b2 = 0; b2 < plan.n; b2 += l2) {
    double* block = x + 2 * static_cast<std::ptrdiff_t>(b2);
    for (int b1 = 0; b1 < l2; b1 += l1) SmallBlock(kernel, plan, block + 2 * b1, l1);
    FarStages(kernel, plan, block, l2, l1);
  }
  FarStages(kernel, plan, x, plan.n, l2);
}

std::atomic<FftKernel> chosenKernel{FftKernel::Wide};

bool WideSupported() {
#if defined(VRK_FFT_WIDE)
  static const bool supported = wide::Supported();
  return supported;
#else
  return false;
#endif
}

}  // namespace

ZeroedDoubles::ZeroedDoubles(std::size_t count) : size_(count) {
  const std::size_t bytes = std::max<std::size_t>(count, 1) * sizeof(double);
  if (bytes >= kMapBytes) {
    bool fresh = false;
    data_ = static_cast<double*>(Blocks().Acquire(PageRounded(bytes), fresh));
    if (!fresh) std::memset(data_, 0, bytes);
    mapped_ = true;
    return;
  }
  data_ = static_cast<double*>(std::calloc(std::max<std::size_t>(count, 1), sizeof(double)));
  if (!data_) throw std::bad_alloc();
}

ZeroedDoubles::~ZeroedDoubles() {
  if (mapped_) {
    Blocks().Release(data_, PageRounded(std::max<std::size_t>(size_, 1) * sizeof(double)));
    return;
  }
  std::free(data_);
}

FftKernel ActiveFftKernel() {
  return chosenKernel.load() == FftKernel::Wide && WideSupported() ? FftKernel::Wide
                                                                    : FftKernel::Plain;
}

FftKernel UseFftKernel(FftKernel kernel) {
  chosenKernel.store(kernel);
  return ActiveFftKernel();
}

void ForwardTransform(FftPlan& plan, double* x) {
  if (plan.n < 2) return;
  if (plan.selfSorting) {
#if defined(VRK_FFT_WIDE)
    // The wide first pass takes two of its m = n/radix transforms at a time.
    if (plan.n >= 16 && ActiveFftKernel() == FftKernel::Wide) {
      SelfSorting(plan, x, wide::AnyPass);
      return;
    }
#endif
    SelfSorting(plan, x, plain::AnyPass);
    return;
  }
#if defined(VRK_FFT_WIDE)
  // The wide passes step two elements at a time from half-span 4 on.
  if (plan.n >= 8 && ActiveFftKernel() == FftKernel::Wide) {
    Transform(wide::kKernel, plan, x);
    return;
  }
#endif
  Transform(plain::kKernel, plan, x);
}

}  // namespace detail

namespace {

constexpr int kDefaultSize = 256;
constexpr int kMaxSize = 1 << 23;

bool IsValidSize(int n) { return n >= 1 && n <= kMaxSize && (n & (n - 1)) == 0; }

}  // namespace

TFastFourier::TFastFourier(TComponent* owner) : TComponent(owner) {
  SetSpectrumSize(kDefaultSize);
  std::fill(weights_.data(), weights_.data() + weights_.size(), 1.0);
}

TFastFourier::~TFastFourier() = default;

void TFastFourier::SetSpectrumSize(int n) {
  // Only powers of two: a value with stray high bits must not pass for one.
  if (!IsValidSize(n))
    throw EVRKFourierError("Component \"" + Name() + "\": data length must be power of 2");
  try {
    detail::ZeroedDoubles data(2 * static_cast<std::size_t>(n));
    detail::ZeroedDoubles weights(static_cast<std::size_t>(n));
    auto plan = std::make_unique<detail::FftPlan>(n);
    data_ = std::move(data);
    weights_ = std::move(weights);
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
