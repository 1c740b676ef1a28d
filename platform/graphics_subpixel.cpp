#include "platform/graphics.h"

#include "platform/graphics_canvas_p.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The sub-pixel forms: smooth drawing at fractional positions, or rounded
// to whole pixels where the canvas cannot draw between them.

namespace vrk {

namespace {

// Beyond this from the clip the rounding forms cut a line, so that a point far
// off does not walk a billion pixels; well outside any picture, so the
// pixels inside come out as without the cut.
constexpr double kRoundReach = 4096;

int RoundCoord(double v) { return static_cast<int>(std::floor(v + 0.5)); }

// The runs of a polyline as whole logical pixels, cut well outside the clip.
std::vector<std::vector<TPoint>> RoundedRuns(const TCanvas& canvas, const std::vector<TPointF>& points)
{
  const TRect c = canvas.ClipRect();
  const QRectF reach(c.Left - kRoundReach, c.Top - kRoundReach, c.Width() + 2 * kRoundReach,
                     c.Height() + 2 * kRoundReach);
  QPolygonF poly;
  poly.reserve(static_cast<qsizetype>(points.size()));
  for (const TPointF& pt : points)
    poly << QPointF(pt.X, pt.Y);
  std::vector<std::vector<TPoint>> runs;
  for (const QPolygonF& run : ClipPolyline(poly, reach)) {
    std::vector<TPoint>& r = runs.emplace_back();
    r.reserve(static_cast<std::size_t>(run.size()));
    for (const QPointF& q : run)
      r.push_back({RoundCoord(q.x()), RoundCoord(q.y())});
  }
  return runs;
}

// The pixel blended towards an opaque colour by a / 256, two channels a lane.
inline std::uint32_t Mix(std::uint32_t p, std::uint32_t c, std::uint32_t a)
{
  const std::uint32_t rb = ((p & 0x00FF00FFu) * (256 - a) + (c & 0x00FF00FFu) * a) >> 8;
  const std::uint32_t ag = ((p >> 8) & 0x00FF00FFu) * (256 - a) + ((c >> 8) & 0x00FF00FFu) * a;
  return (rb & 0x00FF00FFu) | (ag & 0xFF00FF00u);
}

// floor for values well inside the int range, without the library call.
inline int FloorInt(double v)
{
  const int i = static_cast<int>(v);
  return i - (v < i ? 1 : 0);
}

// A thin line's pixels blended into a 32-bit picture. Most segments of a
// curve lie wholly inside the clip: their pixels go unchecked.
struct Hairline {
  uchar* bits;
  qsizetype stride;
  TRect clip;
  std::uint32_t colour;

  // Down a column each row is another cache line of a picture long gone
  // from the cache, and no hardware prefetcher follows a stride that long:
  // the line this many rows on is asked for while this one is blended.
  static constexpr int kAhead = 16;
  void Prefetch(int x, int y) const
  {
#if defined(__GNUC__)
    // No access: an address off the picture is harmless.
    const auto at = reinterpret_cast<std::uintptr_t>(bits) + static_cast<std::uintptr_t>(y) * stride +
                    4u * static_cast<std::uintptr_t>(x);
    __builtin_prefetch(reinterpret_cast<const void*>(at), 1);
#else
    (void)x;
    (void)y;
#endif
  }

  template <bool kChecked>
  void Put(int x, int y, double weight) const
  {
    const auto a = static_cast<std::uint32_t>(weight * 256 + 0.5);
    if (a == 0)
      return;
    if (kChecked && (x < clip.Left || x >= clip.Right || y < clip.Top || y >= clip.Bottom))
      return;
    auto* px = reinterpret_cast<std::uint32_t*>(bits + y * stride) + x;
    *px = a >= 256 ? colour : Mix(*px, colour, a);
  }

  // Along the major axis u, each pixel step takes the length of the segment
  // in it, split across by where the line crosses the minor axis v there.
  template <bool kSteep, bool kChecked>
  void Step(int k, double lo, double hi, double u0, double v0, double slope) const
  {
    const double a = std::max(lo, static_cast<double>(k)), b = std::min(hi, k + 1.0);
    const double v = v0 + ((a + b) / 2 - u0) * slope - 0.5;
    const int i = FloorInt(v);
    const double f = v - i;
    const double cover = b - a;
    if (kSteep) {
      Prefetch(static_cast<int>(v + kAhead * slope), k + kAhead);
      Put<kChecked>(i, k, (1 - f) * cover);
      Put<kChecked>(i + 1, k, f * cover);
    } else {
      Put<kChecked>(k, i, (1 - f) * cover);
      Put<kChecked>(k, i + 1, f * cover);
    }
  }

  template <bool kSteep, bool kChecked>
  void Walk(double u0, double v0, double u1, double v1) const
  {
    const double slope = (v1 - v0) / (u1 - u0);
    const double lo = std::min(u0, u1), hi = std::max(u0, u1);
    const int first = FloorInt(lo), last = -FloorInt(-hi);
#if defined(__SSE2__)
    // Every step two at a time; where the segment nears the clip's edges,
    // the steps whose two pixels surely lie inside it.
    if (!kChecked) {
      Steps<kSteep>(first, last, lo, hi, u0, v0, slope);
      return;
    }
    int from = -FloorInt(-lo), to = FloorInt(hi);
    Inside<kSteep>(from, to, u0, v0, slope);
    if (to - from >= 2) {
      for (int k = first; k < from; ++k)
        Step<kSteep, true>(k, lo, hi, u0, v0, slope);
      Steps<kSteep>(from, to, lo, hi, u0, v0, slope);
      for (int k = to; k < last; ++k)
        Step<kSteep, true>(k, lo, hi, u0, v0, slope);
      return;
    }
#endif
    for (int k = first; k < last; ++k)
      Step<kSteep, kChecked>(k, lo, hi, u0, v0, slope);
  }

  // Narrows the whole steps from .. to - 1 to those whose two pixels lie in
  // the clip: along, by the clip's edges; across, by where the line runs a
  // pixel inside them, checked at the ends (the sums rise or fall with k).
  template <bool kSteep>
  void Inside(int& from, int& to, double u0, double v0, double slope) const
  {
    const int alongLo = kSteep ? clip.Top : clip.Left, alongHi = kSteep ? clip.Bottom : clip.Right;
    const int acrossLo = kSteep ? clip.Left : clip.Top, acrossHi = kSteep ? clip.Right : clip.Bottom;
    from = std::max(from, alongLo);
    to = std::min(to, alongHi);
    if (to - from < 2)
      return;
    if (slope != 0) {
      const auto at = [&](double v) {
        return std::clamp(u0 - 0.5 + (v + 0.5 - v0) / slope, from - 1.0, to + 1.0);
      };
      const double a = at(acrossLo + 1.0), b = at(acrossHi - 2.0);
      from = std::max(from, -FloorInt(-std::min(a, b)));
      to = std::min(to, FloorInt(std::max(a, b)) + 1);
    }
    const auto inside = [&](int k) {
      const int i = FloorInt(v0 + ((k + 0.5) - u0) * slope - 0.5);
      return i >= acrossLo && i + 1 < acrossHi;
    };
    if (to - from >= 2 && !(inside(from) && inside(to - 1)))
      to = from;
  }

#if defined(__SSE2__)
  // Steps from .. to - 1, all inside the clip. The sums are Step's in the
  // same order, lane by lane (halving by a product is exact), and the blend
  // is Mix's per channel: p (256 - a) + c a stays below 2^16, so 16-bit lanes
  // hold it exactly, and a of 0 or 256 leaves the pixel or gives the colour
  // as Put does. Two steps' four pixels go through one blend where they
  // pair up in memory: across a steep line's step the two pixels are
  // neighbours, along a flat one two steps in the same rows are.
  template <bool kSteep>
  void Steps(int from, int to, double lo, double hi, double u0, double v0, double slope) const
  {
    const __m128d vlo = _mm_set1_pd(lo), vhi = _mm_set1_pd(hi);
    const __m128d vu0 = _mm_set1_pd(u0), vv0 = _mm_set1_pd(v0), vslope = _mm_set1_pd(slope);
    const __m128d two = _mm_set1_pd(2.0);
    const __m128i zero = _mm_setzero_si128();
    __m128d step = _mm_set_pd(from + 1.0, from);
    for (int k = from; k < to; k += 2, step = _mm_add_pd(step, two)) {
      __m128i i, w0, w1;
      Weigh(step, vlo, vhi, vu0, vv0, vslope, i, w0, w1);
      const int i0 = _mm_cvtsi128_si32(i);
      if (kSteep)
        Prefetch(i0 + static_cast<int>(kAhead * slope), k + kAhead);
      if (k + 1 == to) {
        if (kSteep)
          Blend(Pixel(i0, k), Pixel(i0 + 1, k), _mm_cvtsi128_si32(w0), _mm_cvtsi128_si32(w1));
        else
          Blend(Pixel(k, i0), Pixel(k, i0 + 1), _mm_cvtsi128_si32(w0), _mm_cvtsi128_si32(w1));
        break;
      }
      const int i1 = _mm_cvtsi128_si32(_mm_srli_si128(i, 4));
      // Each pixel's weight in all four of its channels, two pixels a row:
      // steep, row k takes a0 b0 and row k + 1 a1 b1; flat, row i takes
      // a0 a1 and row i + 1 b0 b1.
      __m128i wa, wb;
      std::uint32_t *p, *q;
      if (kSteep) {
        PairWeights(w0, w1, wa, wb);
        p = Pixel(i0, k);
        q = Pixel(i1, k + 1);
      } else {
        if (i0 != i1) {
          Blend(Pixel(k, i0), Pixel(k, i0 + 1), _mm_cvtsi128_si32(w0), _mm_cvtsi128_si32(w1));
          Blend(Pixel(k + 1, i1), Pixel(k + 1, i1 + 1), _mm_cvtsi128_si32(_mm_srli_si128(w0, 4)),
                _mm_cvtsi128_si32(_mm_srli_si128(w1, 4)));
          continue;
        }
        const __m128i ab = _mm_packs_epi32(w0, w1);
        const __m128i twice = _mm_unpacklo_epi16(ab, ab);
        wa = _mm_unpacklo_epi32(twice, twice);
        const __m128i twiceB = _mm_unpackhi_epi16(ab, ab);
        wb = _mm_unpacklo_epi32(twiceB, twiceB);
        p = Pixel(k, i0);
        q = Pixel(k, i0 + 1);
      }
      const __m128i pa = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
      const __m128i pb = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q)), zero);
      const __m128i packed = _mm_packus_epi16(Mixed(pa, wa), Mixed(pb, wb));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(p), packed);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(q), _mm_srli_si128(packed, 8));
    }
  }

  // Two steps at once (lanes step and step + 1) of a line from (u0, v0)
  // with the given slope, cut to lo .. hi: the lower pixel across each step
  // (i) and the weights of it and the one after (w0, w1), Step's sums in
  // Step's order. A step the line does not reach has no cover.
  static void Weigh(__m128d step, __m128d lo, __m128d hi, __m128d u0, __m128d v0, __m128d slope, __m128i& i,
                    __m128i& w0, __m128i& w1)
  {
    const __m128d half = _mm_set1_pd(0.5), one = _mm_set1_pd(1.0), scale = _mm_set1_pd(256.0);
    const __m128d a = _mm_max_pd(step, lo), b = _mm_min_pd(_mm_add_pd(step, one), hi);
    const __m128d mid = _mm_mul_pd(_mm_add_pd(a, b), half);
    const __m128d v = _mm_sub_pd(_mm_add_pd(v0, _mm_mul_pd(_mm_sub_pd(mid, u0), slope)), half);
    // floor: truncation, one less where that rounded up
    const __m128d t = _mm_cvtepi32_pd(_mm_cvttpd_epi32(v));
    const __m128d fl = _mm_sub_pd(t, _mm_and_pd(_mm_cmplt_pd(v, t), one));
    i = _mm_cvttpd_epi32(fl);
    const __m128d f = _mm_sub_pd(v, fl);
    const __m128d cover = _mm_max_pd(_mm_sub_pd(b, a), _mm_setzero_pd());
    w0 = _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(_mm_mul_pd(_mm_sub_pd(one, f), cover), scale), half));
    w1 = _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(_mm_mul_pd(f, cover), scale), half));
  }

  // Mix's sum for two pixels in 16-bit lanes, each pixel weighed by its
  // four lanes of w.
  __m128i Mixed(__m128i px, __m128i w) const
  {
    const __m128i c16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(colour)), _mm_setzero_si128());
    return _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(px, _mm_sub_epi16(_mm_set1_epi16(256), w)), _mm_mullo_epi16(c16, w)), 8);
  }

  // Two steps' weights across (w0: a0 a1, w1: b0 b1) spread over each
  // pixel's four channels: a0 b0 for the first step's pair, a1 b1 for the
  // second's.
  static void PairWeights(__m128i w0, __m128i w1, __m128i& first, __m128i& second)
  {
    const __m128i ab = _mm_packs_epi32(_mm_unpacklo_epi32(w0, w1), _mm_setzero_si128());
    const __m128i twice = _mm_unpacklo_epi16(ab, ab);
    first = _mm_unpacklo_epi32(twice, twice);
    second = _mm_unpackhi_epi32(twice, twice);
  }

  std::uint32_t* Pixel(int x, int y) const { return reinterpret_cast<std::uint32_t*>(bits + y * stride) + x; }

  void Blend(std::uint32_t* p, std::uint32_t* q, int a, int b) const
  {
    const __m128i zero = _mm_setzero_si128();
    const __m128i px = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(*p)),
                                                            _mm_cvtsi32_si128(static_cast<int>(*q))),
                                         zero);
    const __m128i w = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(a)), _mm_set1_epi16(static_cast<short>(b)));
    const __m128i packed = _mm_packus_epi16(Mixed(px, w), zero);
    *p = static_cast<std::uint32_t>(_mm_cvtsi128_si32(packed));
    *q = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(packed, 4)));
  }
#endif

  template <bool kSteep>
  void Segment(double u0, double v0, double u1, double v1) const
  {
    // The pixels reach half a pixel across the line, and a little more for
    // the rounding of where it crosses.
    const double uLo = std::min(u0, u1), uHi = std::max(u0, u1);
    const double vLo = std::min(v0, v1) - 1.5, vHi = std::max(v0, v1) + 1.5;
    const bool inside = kSteep ? uLo >= clip.Top && uHi <= clip.Bottom && vLo >= clip.Left && vHi < clip.Right
                               : uLo >= clip.Left && uHi <= clip.Right && vLo >= clip.Top && vHi < clip.Bottom;
    if (inside)
      Walk<kSteep, false>(u0, v0, u1, v1);
    else
      Walk<kSteep, true>(u0, v0, u1, v1);
  }

  // An upright segment through pixel centres (a dense curve's columns):
  // down one column, each pixel inked by the length of the segment in it.
  bool Upright(double x, double y0, double y1) const
  {
    const double c = x - 0.5;
    const int i = static_cast<int>(c);
    if (c != i || i < clip.Left || i >= clip.Right)
      return false;
    const double lo = std::min(y0, y1), hi = std::max(y0, y1);
    const int top = FloorInt(lo), bottom = FloorInt(hi);
    if (top == bottom) {
      Put<true>(i, top, hi - lo);
      return true;
    }
#if defined(__SSE2__)
    // Both ends inside the clip: blended as one pair, as Put would.
    if (top >= clip.Top && bottom < clip.Bottom) {
      Blend(Pixel(i, top), Pixel(i, bottom), static_cast<int>((top + 1 - lo) * 256 + 0.5),
            static_cast<int>((hi - bottom) * 256 + 0.5));
    } else {
      Put<true>(i, top, top + 1 - lo);
      Put<true>(i, bottom, hi - bottom);
    }
#else
    Put<true>(i, top, top + 1 - lo);
    Put<true>(i, bottom, hi - bottom);
#endif
    const int from = std::max(top + 1, clip.Top), to = std::min(bottom, clip.Bottom);
    uchar* row = bits + static_cast<qsizetype>(from) * stride + 4 * static_cast<qsizetype>(i);
    for (int j = from; j < to; ++j, row += stride) {
      Prefetch(i, j + kAhead);
      *reinterpret_cast<std::uint32_t*>(row) = colour;
    }
    return true;
  }

#if defined(__SSE2__)
  // A segment of at most two steps along its longer axis whose pixels, and
  // those a step past its end, lie well inside the clip: a dense curve's
  // usual piece, where a segment's setup and its unpredictable kind cost
  // more than its ink. Both steps are weighed at once as Steps weighs them
  // and their four pixels blended together, the steep and the flat alike
  // by their strides; a step the segment does not reach has no cover, so
  // its pixels are written back as they were. False where Line must draw.
  bool Short(QPointF p, QPointF q) const
  {
    const double dx = q.x() - p.x(), dy = q.y() - p.y();
    if (dx == 0)
      return false;  // upright through a centre goes by whole pixels, or nothing at all
    const bool steep = std::abs(dy) >= std::abs(dx);
    const double u0 = steep ? p.y() : p.x(), u1 = steep ? q.y() : q.x();
    const double v0 = steep ? p.x() : p.y(), v1 = steep ? q.x() : q.y();
    const double lo = std::min(u0, u1), hi = std::max(u0, u1);
    const int first = FloorInt(lo);
    if (-FloorInt(-hi) - first > 2)
      return false;
    const double slope = (v1 - v0) / (u1 - u0);
    __m128i i, w0, w1;
    Weigh(_mm_set_pd(first + 1.0, first), _mm_set1_pd(lo), _mm_set1_pd(hi), _mm_set1_pd(u0), _mm_set1_pd(v0),
          _mm_set1_pd(slope), i, w0, w1);
    const qsizetype along = steep ? stride : 4, across = steep ? 4 : stride;
    uchar* const pa = bits + first * along + _mm_cvtsi128_si32(i) * across;
    uchar* const pb = bits + (first + 1) * along + _mm_cvtsi128_si32(_mm_srli_si128(i, 4)) * across;
    const auto load = [](const uchar* px) { return _mm_cvtsi32_si128(*reinterpret_cast<const int*>(px)); };
    const __m128i zero = _mm_setzero_si128();
    __m128i wa, wb;
    PairWeights(w0, w1, wa, wb);
    const __m128i xa = _mm_unpacklo_epi8(_mm_unpacklo_epi32(load(pa), load(pa + across)), zero);
    const __m128i xb = _mm_unpacklo_epi8(_mm_unpacklo_epi32(load(pb), load(pb + across)), zero);
    const __m128i packed = _mm_packus_epi16(Mixed(xa, wa), Mixed(xb, wb));
    *reinterpret_cast<int*>(pa) = _mm_cvtsi128_si32(packed);
    *reinterpret_cast<int*>(pa + across) = _mm_cvtsi128_si32(_mm_srli_si128(packed, 4));
    *reinterpret_cast<int*>(pb) = _mm_cvtsi128_si32(_mm_srli_si128(packed, 8));
    *reinterpret_cast<int*>(pb + across) = _mm_cvtsi128_si32(_mm_srli_si128(packed, 12));
    return true;
  }
#endif

  void Line(QPointF a, QPointF b) const
  {
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    if (dx == 0 && Upright(a.x(), a.y(), b.y()))
      return;
    if (std::abs(dy) >= std::abs(dx)) {
      if (dy != 0)
        Segment<true>(a.y(), a.x(), b.y(), b.x());
    } else {
      Segment<false>(a.x(), a.y(), b.x(), b.y());
    }
  }
};

// What SmoothPolyline does with a thin solid pen on a 32-bit picture (each
// segment cut to the pen's reach round the clip, then blended by
// HairlineRun), in one pass over the points: no device copy of the
// polyline, no runs. False where the pen or picture asks for Qt's stroke.
bool HairlinePolyline(Painter& p, const TCanvasData& d, const std::vector<TPointF>& points)
{
  const QImage& image = *d.image;
  if (p.PenWidth() != 1 || d.pen.Style() != psSolid || image.depth() != 32 ||
      image.format() == QImage::Format_ARGB32)
    return false;
  const Hairline line{d.image->bits(), image.bytesPerLine(), p.Clip(), 0xFF000000u | p.PenRaw()};
  const QRectF cut = p.CutRect();
  const double left = cut.left(), right = cut.right(), top = cut.top(), bottom = cut.bottom();
  const auto within = [&](QPointF q) { return q.x() >= left && q.x() <= right && q.y() >= top && q.y() <= bottom; };
  // Three pixels in from the clip a short segment's pixels lie inside it.
  const TRect& c = line.clip;
  const double innerLeft = c.Left + 3.0, innerRight = c.Right - 3.0, innerTop = c.Top + 3.0,
               innerBottom = c.Bottom - 3.0;
  const auto inner = [&](QPointF q) {
    return q.x() >= innerLeft && q.x() <= innerRight && q.y() >= innerTop && q.y() <= innerBottom;
  };
  QPointF a = p.DevF(points[0].X, points[0].Y);
  bool aWithin = within(a), aInner = inner(a);
  for (std::size_t n = 1; n < points.size(); ++n) {
    const QPointF b = p.DevF(points[n].X, points[n].Y);
    const bool bWithin = within(b), bInner = inner(b);
#if defined(__SSE2__)
    const bool drawn = aInner && bInner && line.Short(a, b);
#else
    const bool drawn = false;
#endif
    aInner = bInner;
    if (!drawn && aWithin && bWithin) {
      line.Line(a, b);
    } else if (!drawn) {
      QPointF u = a, v = b;
      if (ClipSegment(u, v, cut))
        line.Line(u, v);
    }
    a = b;
    aWithin = bWithin;
  }
  return true;
}

}  // namespace

// Each pixel step along a segment's longer axis is inked by the length of
// the segment in it, split between the two pixels across by where the line
// crosses: the ink's centre is the line's and its ends are exact, as Qt's
// cosmetic stroke gives them. The run lies within a few pixels of the clip.
void HairlineRun(QImage& image, const TRect& clip, std::uint32_t colour, const QPolygonF& run)
{
  const Hairline line{image.bits(), image.bytesPerLine(), clip, colour};
  for (qsizetype n = 1; n < run.size(); ++n)
    line.Line(run[n - 1], run[n]);
}

bool TCanvas::SubPixel() const
{
  if (d_->vector)
    return true;
  if (!d_->smooth || d_->image == nullptr)
    return false;
  const QImage::Format f = d_->image->format();
  return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
}

void TCanvas::PolylineF(const std::vector<TPointF>& points)
{
  {
    Painter p(*d_);
    if (!p.Valid() || points.size() < 2 || !p.PenVisible())
      return;
    if (p.Smooth()) {
      d_->damage.Precise();
      Changing();
      p.SetFine();
      d_->damage.MarkPolyline(
          points.size(),
          [&](std::size_t i) {
            const QPointF q = p.DevF(points[i].X, points[i].Y);
            return std::pair(q.x(), q.y());
          },
          Damage::Reach(p.PenWidth(), p.Dot()));
      if (!HairlinePolyline(p, *d_, points))
        p.SmoothPolyline(DeviceF(p, points));
      Changed();
      return;
    }
  }
  for (const std::vector<TPoint>& run : RoundedRuns(*this, points))
    Polyline(run);
}

void TCanvas::PolygonF(const std::vector<TPointF>& points)
{
  {
    Painter p(*d_);
    if (!p.Valid() || points.empty())
      return;
    if (p.Smooth() && (d_->brush.Style() == bsSolid || d_->brush.Style() == bsClear)) {
      Changing();
      p.SetFine();
      p.SmoothPolygon(DeviceF(p, points));
      Changed();
      return;
    }
  }
  // Cut well outside the clip, then rounded: a far vertex keeps its direction.
  const TRect c = ClipRect();
  QPolygonF poly;
  for (const TPointF& pt : points)
    poly << QPointF(pt.X, pt.Y);
  poly = ClipPolygon(poly, QRectF(c.Left - kRoundReach, c.Top - kRoundReach, c.Width() + 2 * kRoundReach,
                                  c.Height() + 2 * kRoundReach));
  std::vector<TPoint> rounded;
  for (const QPointF& q : poly)
    rounded.push_back({RoundCoord(q.x()), RoundCoord(q.y())});
  if (!rounded.empty())
    Polygon(rounded);
}

void TCanvas::EllipseF(double left, double top, double right, double bottom)
{
  {
    Painter p(*d_);
    if (!p.Valid())
      return;
    if (p.Smooth() && (d_->brush.Style() == bsSolid || d_->brush.Style() == bsClear)) {
      const QPointF a = p.DevF(left, top), b = p.DevF(right, bottom);
      const QPointF half(p.Centre(), p.Centre());
      Changing();
      p.SetFine();
      p.SmoothEllipse(QRectF(a - half, b - half));
      Changed();
      return;
    }
  }
  for (const double v : {left, top, right, bottom})
    if (!(std::abs(v) < 1e9))
      return;
  Ellipse(RoundCoord(left), RoundCoord(top), RoundCoord(right), RoundCoord(bottom));
}

void TCanvas::TextOutF(double x, double y, const std::string& text)
{
  if (!(std::abs(x) < 1e9 && std::abs(y) < 1e9))
    return;
  if (!SubPixel()) {
    TextOut(RoundCoord(x), RoundCoord(y), text);
    return;
  }
  Painter p(*d_);
  if (p.Valid() && !text.empty()) {
    d_->damage.Precise();  // PaintText marks its box
    Changing();
    const QPointF at = p.DevF(x, y) - QPointF(p.Centre(), p.Centre());
    PaintText(p, d_->font, at.x(), at.y(), text, d_->brush.Style() == bsSolid, p.Clip());
    Changed();
  }
  d_->penPos = {RoundCoord(x) + TextWidth(text), RoundCoord(y)};
}

}  // namespace vrk
