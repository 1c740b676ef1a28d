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
#define VRK_WIDER __attribute__((target("avx512f")))
#endif

namespace vrk {

namespace detail {

// Blocks of kMapBytes or more are mapped from the system, which hands out
// zeroed pages. A fresh page costs its first touch and its release, which on
// some virtual machines is far dearer than clearing a page already held, so
// the last few blocks released of up to kCachedBlockBytes, kCachedBytes
// together, are kept for the next blocks of the same size: preparing a size
// repeatedly then touches no fresh page.
namespace {

constexpr std::size_t kMapBytes = std::size_t{64} << 10;
constexpr std::size_t kCachedBytes = std::size_t{8} << 20;
constexpr std::size_t kCachedBlockBytes = kCachedBytes / 4;
constexpr int kCachedBlocks = 8;
constexpr std::size_t kHugeBytes = std::size_t{16} << 20;

std::size_t PageRounded(std::size_t bytes) {
  constexpr std::size_t kPage = 4096;
  return (bytes + kPage - 1) / kPage * kPage;
}

class BlockCache {
public:
  // A block of the rounded size; `fresh` when it comes straight from the
  // system, so it is still all zero. A `huge` one is advised into large
  // pages from kHugeBytes on.
  void* Acquire(std::size_t bytes, bool& fresh, bool huge = false) {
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
#if defined(MADV_HUGEPAGE)
    // The four-step transform strides across its scratch, a page per
    // access, more pages than the translation buffers hold at the small page
    // size. Not for the samples: their first touch would clear a whole large
    // page, which doubled the cost of preparing a size that is then barely
    // used.
    if (huge && bytes >= kHugeBytes) madvise(p, bytes, MADV_HUGEPAGE);
#endif
    return p;
#else
    void* p = std::calloc(bytes, 1);
    if (!p) throw std::bad_alloc();
    return p;
#endif
  }

  void Release(void* p, std::size_t bytes) {
    if (bytes <= kCachedBlockBytes) {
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

// A heap block on a cache line of its own: the passes load whole vectors,
// which then never straddle two lines.
void* AlignedBlock(std::size_t bytes) {
  constexpr std::size_t kLine = 64;
  void* p = std::aligned_alloc(kLine, (bytes + kLine - 1) / kLine * kLine);
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

// Doubles that need no clearing, because each is written before it is read;
// large ones in large pages.
class UnclearedDoubles {
public:
  UnclearedDoubles() = default;
  explicit UnclearedDoubles(std::size_t count) {
    const std::size_t bytes = std::max<std::size_t>(count, 1) * sizeof(double);
    if (bytes >= kMapBytes) {
      bytes_ = PageRounded(bytes);
      bool fresh = false;
      data_ = static_cast<double*>(Blocks().Acquire(bytes_, fresh, true));
    } else {
      data_ = static_cast<double*>(AlignedBlock(bytes));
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
      std::free(data_);
  }
  double* data() const { return data_; }

private:
  double* data_ = nullptr;
  std::size_t bytes_ = 0;  // of a mapped block
};

// Every table holds complex values as interleaved (re, im) doubles.
//
// The transform runs self-sorting passes of radix 8, 4 or 2 (see
// fourier_passes_p.h) between the data and a scratch block: each leaves its
// output in natural order, so no bit reversal is needed. A pass of length
// L = R m takes the twiddles e^{+2 pi i kp/L}, k < R, p < m, as the product
// of one of `block` fine and one of m/block coarse values (p = g block + b),
// which keeps the tables, written at every set-up, to about R sqrt(m).
struct FftPass {
  int radix;
  int s;  // interleaved transforms the pass works on
  int m;  // their length over the radix
  int block;
  std::size_t twiddles;  // offset of the pass's fine, then coarse values
};

// From kBlockedBits bits on, data and scratch outgrow the caches that each
// pass would stream them through, so the transform runs in four steps on
// n = n1 n2 viewed as n1 rows of n2: element j1 n2 + j2 of x, line
// k1 + n1 k2 of the result. (A) the columns, kBlockWidth at a time gathered
// into `block`, each transformed (the passes of `columns`, which start at
// that many interleaved transforms) and its line k1 turned by
// e^{+2 pi i j2 k1/n}, the block then written whole to the scratch; (B) the
// rows, kRowGroup at a time gathered from the blocks into `group`,
// transformed there (`rows`) and written across into x. Each step reads and
// writes the data once, whole cache lines at a time.
constexpr int kBlockedBits = 20;
constexpr int kBlockWidth = 8;
constexpr int kRowGroup = 16;
// Row r of the group starts at element r (n2 + kRowPad): rows a power of two
// apart would share the same few cache sets, which writing across reads
// from all at once.
constexpr int kRowPad = kBlockWidth;

struct FftPlan {
  // `interleaved` transforms of length n, element q + interleaved j.
  explicit FftPlan(int n, int interleaved = 1);

  int n = 1;
  int bits = 0;
  std::vector<FftPass> passes;
  UnclearedDoubles twiddles;
  UnclearedDoubles scratch;

  // Of the four-step transform.
  std::unique_ptr<FftPlan> columns, rows;
  UnclearedDoubles block, group;
  // e^{+2 pi i b k1/n} for b < kBlockWidth, line k1 after line; and the
  // 2^fineBits fine, then the coarse turns of n, whose product gives
  // e^{+2 pi i c k1/n} for a block's first column c.
  UnclearedDoubles lineTurns;
  UnclearedDoubles turns;
  int fineBits = 0;
};

namespace {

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
  const double angle =
      std::numbers::pi / 2 * static_cast<double>(offset) / static_cast<double>(quarter);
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
  int FineBits() const { return fineBits_; }
  const std::vector<double>& Fine() const { return fine_; }
  const std::vector<double>& Coarse() const { return coarse_; }
  void At(std::int64_t j, double* out) const {
    j &= n_ - 1;  // n a power of two: a division took most of building a table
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

// Whole tables for short passes; beyond, about sqrt(m) fine values, at most
// kMaxBlock so that those of the first pass stay in the first-level cache.
int Block(int m) {
  constexpr int kWholeUpTo = 64;
  constexpr int kMaxBlock = 256;
  if (m <= kWholeUpTo) return m;
  int block = kWholeUpTo;
  while (block * block < m && block < kMaxBlock) block *= 2;
  return block;
}

}  // namespace

FftPlan::FftPlan(int size, int interleaved) : n(size) {
  while ((1 << bits) < n) ++bits;
  if (n < 2) return;
  if (bits >= kBlockedBits && interleaved == 1) {
    const int n1 = 1 << (bits / 2), n2 = n / n1;
    columns = std::make_unique<FftPlan>(n1, kBlockWidth);
    rows = std::make_unique<FftPlan>(n2);
    block = UnclearedDoubles(2 * static_cast<std::size_t>(n1) * kBlockWidth);
    const Turns all(n);
    lineTurns = UnclearedDoubles(2 * static_cast<std::size_t>(n1) * kBlockWidth);
    for (int k1 = 0; k1 < n1; ++k1)
      for (int b = 0; b < kBlockWidth; ++b)
        all.At(static_cast<std::int64_t>(b) * k1, lineTurns.data() + 2 * (k1 * kBlockWidth + b));
    fineBits = all.FineBits();
    const std::size_t fine = all.Fine().size();
    turns = UnclearedDoubles(fine + all.Coarse().size());
    std::copy(all.Fine().begin(), all.Fine().end(), turns.data());
    std::copy(all.Coarse().begin(), all.Coarse().end(), turns.data() + fine);
    group = UnclearedDoubles(2 * static_cast<std::size_t>(kRowGroup) * (n2 + kRowPad));
    scratch = UnclearedDoubles(2 * static_cast<std::size_t>(n));
    return;
  }
  std::size_t tableSize = 0;
  int s = interleaved;
  for (int radix : Radices(bits)) {
    const int m = n / (s / interleaved) / radix;
    const FftPass pass{radix, s, m, Block(m), tableSize};
    if (m > 1) tableSize += 2 * static_cast<std::size_t>(radix - 1) * (pass.block + m / pass.block);
    passes.push_back(pass);
    s *= radix;
  }
  twiddles = UnclearedDoubles(tableSize);
  const Turns all(n);
  for (const FftPass& pass : passes) {
    if (pass.m == 1) continue;
    double* w = twiddles.data() + pass.twiddles;
    // e^{+2 pi i kp/L}, L = n/s for s counted in whole transforms, is the
    // turn of index kps.
    const std::int64_t step = pass.s / interleaved;
    auto fill = [&](int count, std::int64_t stride) {
      for (int k = 1; k < pass.radix; ++k)
        for (int p = 0; p < count; ++p, w += 2) all.At(k * stride * p, w);
    };
    fill(pass.block, step);
    fill(pass.m / pass.block, step * pass.block);
  }
  scratch = UnclearedDoubles(2 * static_cast<std::size_t>(n) * interleaved);
}

namespace {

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

// The self-sorting passes, one complex value at a time.
using V = Cx;
using Tw = Cx;
constexpr int kWidth = 1;
constexpr double kHalfSqrt2 = std::numbers::sqrt2 / 2;
inline Cx Load(const double* x) { return Load(x, 0); }
inline void Store(double* x, Cx c) { Store(x, 0, c); }
inline Cx LoadTw(const double* w) { return Load(w, 0); }
inline Cx TwProduct(const double* a, const double* b) { return Load(a, 0) * Load(b, 0); }
inline Cx Add(Cx a, Cx b) { return a + b; }
inline Cx Sub(Cx a, Cx b) { return a - b; }
inline Cx AddI(Cx u, Cx v) { return u + TimesI(v); }
inline Cx SubI(Cx u, Cx v) { return u - TimesI(v); }
inline Cx Mul(Cx a, Cx w) { return a * w; }
inline Cx MulW8(Cx b) { return Scale(b + TimesI(b), kHalfSqrt2); }
inline Cx MulW83(Cx b) { return Scale(TimesI(b) - b, kHalfSqrt2); }
// The R lines of one transform of the first pass, to their places.
template <int R>
inline void StoreRows(double* y, const Cx* v) {
  for (int k = 0; k < R; ++k) Store(y, k, v[k]);
}

#define VRK_PASS
#include "numerics/fourier_passes_p.h"
#undef VRK_PASS

}  // namespace plain

#if defined(VRK_FFT_WIDE)
namespace wide {

// Two complex values in one register, interleaved as in memory; a product
// by two twiddles held the same way.
VRK_WIDE inline __m256d Mul(__m256d a, __m256d w) {
  const __m256d wRe = _mm256_movedup_pd(w);
  const __m256d wIm = _mm256_permute_pd(w, 0xF);
  const __m256d swapped = _mm256_permute_pd(a, 0x5);
  return _mm256_fmaddsub_pd(a, wRe, _mm256_mul_pd(swapped, wIm));
}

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
VRK_WIDE inline Tw TwProduct(const double* a, const double* b) {
  return {_mm256_set1_pd(a[0] * b[0] - a[1] * b[1]), _mm256_set1_pd(a[0] * b[1] + a[1] * b[0])};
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

// The lines of two transforms of the first pass, each register holding line
// k of both, regrouped so that each transform's R lines lie together.
template <int R>
VRK_WIDE inline void StoreRows(double* y, const __m256d* v) {
#pragma GCC unroll 16
  for (int k = 0; k < R; k += 2) {
    Store(y + 2 * k, _mm256_permute2f128_pd(v[k], v[k + 1], 0x20));
    Store(y + 2 * R + 2 * k, _mm256_permute2f128_pd(v[k], v[k + 1], 0x31));
  }
}

#define VRK_PASS VRK_WIDE
#include "numerics/fourier_passes_p.h"
#undef VRK_PASS

bool Supported() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

}  // namespace wide

namespace wider {

// The self-sorting passes four complex values at a time, as the wide ones
// with registers twice as wide (and twice as many of them, so that the
// twiddles of a radix-8 pass stay in registers across the inner loop).
using V = __m512d;
struct Tw {
  __m512d re, im;
};
constexpr int kWidth = 4;
VRK_WIDER inline __m512d Load(const double* x) { return _mm512_loadu_pd(x); }
VRK_WIDER inline void Store(double* x, __m512d v) { _mm512_storeu_pd(x, v); }
VRK_WIDER inline Tw LoadTw(const double* w) { return {_mm512_set1_pd(w[0]), _mm512_set1_pd(w[1])}; }
VRK_WIDER inline Tw TwProduct(const double* a, const double* b) {
  return {_mm512_set1_pd(a[0] * b[0] - a[1] * b[1]), _mm512_set1_pd(a[0] * b[1] + a[1] * b[0])};
}
// Shuffles in their masked form with every lane kept: the plain form starts
// from an undefined register, which some compilers warn of.
constexpr __mmask8 kEveryLane = 0xFF;
VRK_WIDER inline __m512d Swap(__m512d a) { return _mm512_mask_permute_pd(a, kEveryLane, a, 0x55); }
VRK_WIDER inline __m512d Add(__m512d a, __m512d b) { return _mm512_add_pd(a, b); }
VRK_WIDER inline __m512d Sub(__m512d a, __m512d b) { return _mm512_sub_pd(a, b); }
// -1 in the real lanes, +1 in the imaginary ones: i v = Swap(v) times it.
VRK_WIDER inline __m512d TurnSigns() { return _mm512_set_pd(1, -1, 1, -1, 1, -1, 1, -1); }
VRK_WIDER inline __m512d AddI(__m512d u, __m512d v) {
  return _mm512_fmadd_pd(Swap(v), TurnSigns(), u);
}
VRK_WIDER inline __m512d SubI(__m512d u, __m512d v) {
  return _mm512_fnmadd_pd(Swap(v), TurnSigns(), u);
}
VRK_WIDER inline __m512d Mul(__m512d a, Tw w) {
  return _mm512_fmaddsub_pd(a, w.re, _mm512_mul_pd(Swap(a), w.im));
}
VRK_WIDER inline __m512d Mul(__m512d a, __m512d w) {
  return Mul(a, Tw{_mm512_mask_movedup_pd(w, kEveryLane, w),
                   _mm512_mask_permute_pd(w, kEveryLane, w, 0xFF)});
}
VRK_WIDER inline __m512d MulW8(__m512d b) {
  const __m512d h = _mm512_set1_pd(plain::kHalfSqrt2);
  return _mm512_fmaddsub_pd(b, h, _mm512_mul_pd(Swap(b), h));
}
VRK_WIDER inline __m512d MulW83(__m512d b) {
  const __m512d turned = _mm512_fmsub_pd(Swap(b), TurnSigns(), b);
  return _mm512_mul_pd(turned, _mm512_set1_pd(plain::kHalfSqrt2));
}
// Two complex values of a, then two of b, each picked by two bits of kPick.
template <int kPick>
VRK_WIDER inline __m512d Quarters(__m512d a, __m512d b) {
  return _mm512_mask_shuffle_f64x2(a, kEveryLane, a, b, kPick);
}

// Four transforms side by side: each group of four lines is a 4 x 4
// transpose of complex values.
template <int R>
VRK_WIDER inline void StoreRows(double* y, const __m512d* v) {
#pragma GCC unroll 16
  for (int k = 0; k < R; k += 4) {
    const __m512d t0 = Quarters<0x44>(v[k], v[k + 1]);
    const __m512d t1 = Quarters<0xEE>(v[k], v[k + 1]);
    const __m512d t2 = Quarters<0x44>(v[k + 2], v[k + 3]);
    const __m512d t3 = Quarters<0xEE>(v[k + 2], v[k + 3]);
    Store(y + 2 * k, Quarters<0x88>(t0, t2));
    Store(y + 2 * R + 2 * k, Quarters<0xDD>(t0, t2));
    Store(y + 4 * R + 2 * k, Quarters<0x88>(t1, t3));
    Store(y + 6 * R + 2 * k, Quarters<0xDD>(t1, t3));
  }
}

#define VRK_PASS VRK_WIDER
#include "numerics/fourier_passes_p.h"
#undef VRK_PASS

bool Supported() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f");
}

}  // namespace wider
#endif

using PassFunction = void (*)(const FftPass&, const double*, const double*, double*);
using TurnFunction = void (*)(const double*, double*, int, int, std::int64_t, int, const double*,
                              const double*);

// Each pass goes from one buffer to the other, so after an even count the
// data are back in x; of an odd count the last pass, which has no twiddles
// and reads exactly the elements it writes, runs in place.
void SelfSorting(FftPlan& plan, double* x, PassFunction run) {
  double* buffers[2] = {x, plan.scratch.data()};
  const int count = static_cast<int>(plan.passes.size());
  for (int i = 0; i < count; ++i) {
    const bool inPlace = count % 2 == 1 && i == count - 1;
    double* from = buffers[i % 2];
    double* to = inPlace ? from : buffers[(i + 1) % 2];
    run(plan.passes[static_cast<std::size_t>(i)], plan.twiddles.data(), from, to);
  }
}

// How far ahead the four steps fetch what they read or write next, which
// the processor does not foresee across strides: rows of x gathering a
// block, blocks of the scratch gathering a group, rows of x written across.
constexpr std::ptrdiff_t kGatherAhead = 32;
constexpr std::ptrdiff_t kChunksAhead = 4;
constexpr std::ptrdiff_t kWriteAhead = 16;

// Element k2 of each of the group's rows, kRowGroup of them `stride` apart,
// to x at n1 k2 on, side by side.
void WriteAcross(const double* group, std::ptrdiff_t stride, std::ptrdiff_t n2, double* x,
                 std::ptrdiff_t n1) {
  constexpr std::size_t kElementBytes = 2 * sizeof(double);
  for (std::ptrdiff_t k2 = 0; k2 < n2; ++k2) {
    double* to = x + 2 * n1 * k2;
    if (k2 + kWriteAhead < n2) {
      const char* ahead = reinterpret_cast<const char*>(to + 2 * n1 * kWriteAhead);
      for (std::size_t at = 0; at < kRowGroup * kElementBytes; at += 64)
        __builtin_prefetch(ahead + at, 1);
    }
    for (int g = 0; g < kRowGroup; ++g)
      std::memcpy(to + 2 * g, group + 2 * (stride * g + k2), kElementBytes);
  }
}

// The two steps of FftPlan's four-step transform. Between them the scratch
// holds the blocks of columns one after the other, each line k1 after line.
void FourStep(FftPlan& plan, double* x, PassFunction run, TurnFunction turn) {
  const std::ptrdiff_t n1 = plan.columns->n, n2 = plan.rows->n, stride = n2 + kRowPad;
  double* block = plan.block.data();
  double* group = plan.group.data();
  double* scratch = plan.scratch.data();
  constexpr std::size_t kBlockBytes = 2 * sizeof(double) * kBlockWidth;
  for (std::ptrdiff_t c = 0; c < n2; c += kBlockWidth) {
    for (std::ptrdiff_t j1 = 0; j1 < n1; ++j1) {
      const double* from = x + 2 * (n2 * j1 + c);
      if (j1 + kGatherAhead < n1) {
        for (std::size_t at = 0; at < kBlockBytes; at += 64)
          __builtin_prefetch(reinterpret_cast<const char*>(from + 2 * n2 * kGatherAhead) + at);
      }
      std::memcpy(block + 2 * kBlockWidth * j1, from, kBlockBytes);
    }
    SelfSorting(*plan.columns, block, run);
    turn(block, scratch + 2 * n1 * c, static_cast<int>(n1), kBlockWidth, c, plan.fineBits,
         plan.turns.data(), plan.lineTurns.data());
  }
  // kRowGroup neighbouring lines k1 make whole cache lines of x.
  for (std::ptrdiff_t k1 = 0; k1 < n1; k1 += kRowGroup) {
    for (std::ptrdiff_t c = 0; c < n2; c += kBlockWidth) {
      const double* from = scratch + 2 * (n1 * c + kBlockWidth * k1);
      if (c + kBlockWidth * kChunksAhead < n2) {
        const char* ahead =
            reinterpret_cast<const char*>(from + 2 * n1 * kBlockWidth * kChunksAhead);
        for (std::size_t at = 0; at < kRowGroup * kBlockBytes; at += 64)
          __builtin_prefetch(ahead + at);
      }
      for (int g = 0; g < kRowGroup; ++g)
        std::memcpy(group + 2 * (stride * g + c), from + 2 * kBlockWidth * g, kBlockBytes);
    }
    for (int g = 0; g < kRowGroup; ++g) SelfSorting(*plan.rows, group + 2 * stride * g, run);
    WriteAcross(group, stride, n2, x + 2 * k1, n1);
  }
}

void Run(FftPlan& plan, double* x, PassFunction run, TurnFunction turn) {
  if (plan.columns) return FourStep(plan, x, run, turn);
  SelfSorting(plan, x, run);
}

std::atomic<FftKernel> chosenKernel{FftKernel::Wider};

bool Supported(FftKernel kernel) {
#if defined(VRK_FFT_WIDE)
  static const bool wideSupported = wide::Supported();
  static const bool widerSupported = wideSupported && wider::Supported();
  if (kernel == FftKernel::Wider) return widerSupported;
  if (kernel == FftKernel::Wide) return wideSupported;
#endif
  return kernel == FftKernel::Plain;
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
  data_ = static_cast<double*>(AlignedBlock(bytes));
  std::memset(data_, 0, bytes);
}

ZeroedDoubles::~ZeroedDoubles() {
  if (mapped_) {
    Blocks().Release(data_, PageRounded(std::max<std::size_t>(size_, 1) * sizeof(double)));
    return;
  }
  std::free(data_);
}

FftKernel ActiveFftKernel() {
  for (FftKernel kernel = chosenKernel.load(); kernel != FftKernel::Plain;
       kernel = static_cast<FftKernel>(static_cast<int>(kernel) - 1)) {
    if (Supported(kernel)) return kernel;
  }
  return FftKernel::Plain;
}

FftKernel UseFftKernel(FftKernel kernel) {
  chosenKernel.store(kernel);
  return ActiveFftKernel();
}

void ForwardTransform(FftPlan& plan, double* x) {
  if (plan.n < 2) return;
#if defined(VRK_FFT_WIDE)
  // The vector first passes take two or four of its m = n/radix >= 4
  // transforms at a time.
  if (plan.n >= 16) {
    switch (ActiveFftKernel()) {
      case FftKernel::Wider:
        return Run(plan, x, wider::AnyPass, wider::TurnColumns);
      case FftKernel::Wide:
        return Run(plan, x, wide::AnyPass, wide::TurnColumns);
      case FftKernel::Plain:
        break;
    }
  }
#endif
  Run(plan, x, plain::AnyPass, plain::TurnColumns);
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
