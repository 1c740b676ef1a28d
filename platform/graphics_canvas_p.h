#pragma once

// Private to the canvas sources: the pixel rules and the painter that each
// drawing call works through.

#include "platform/graphics_image_p.h"
#include "platform/graphics_p.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace vrk {

inline std::uint32_t Rop2(TPenMode mode, std::uint32_t p, std::uint32_t d)
{
  switch (mode) {
  case pmBlack: return 0;
  case pmWhite: return ~0u;
  case pmNop: return d;
  case pmNot: return ~d;
  case pmCopy: return p;
  case pmNotCopy: return ~p;
  case pmMergePenNot: return p | ~d;
  case pmMaskPenNot: return p & ~d;
  case pmMergeNotPen: return ~p | d;
  case pmMaskNotPen: return ~p & d;
  case pmMerge: return p | d;
  case pmNotMerge: return ~(p | d);
  case pmMask: return p & d;
  case pmNotMask: return ~(p & d);
  case pmXor: return p ^ d;
  case pmNotXor: return ~(p ^ d);
  }
  return p;
}

inline bool HatchAt(TBrushStyle style, int x, int y)
{
  switch (style) {
  case bsSolid: return true;
  case bsClear: return false;
  case bsHorizontal: return (y & 7) == 0;
  case bsVertical: return (x & 7) == 0;
  case bsFDiagonal: return ((x - y) & 7) == 0;
  case bsBDiagonal: return ((x + y) & 7) == 7;
  case bsCross: return (y & 7) == 0 || (x & 7) == 0;
  case bsDiagCross: return ((x - y) & 7) == 0 || ((x + y) & 7) == 7;
  }
  return true;
}

// A bit per pixel over a bounding box (already cut to the clip).
struct Mask {
  int x0 = 0, y0 = 0, w = 0, h = 0;
  std::vector<std::uint8_t> bits;

  Mask() = default;
  explicit Mask(const TRect& box)
      : x0(box.Left), y0(box.Top), w(std::max(box.Width(), 0)), h(std::max(box.Height(), 0)),
        bits(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0)
  {
  }
  bool Contains(int x, int y) const { return x >= x0 && y >= y0 && x < x0 + w && y < y0 + h; }
  std::uint8_t At(int x, int y) const { return Contains(x, y) ? bits[Index(x, y)] : 0; }
  void Set(int x, int y, std::uint8_t v)
  {
    if (Contains(x, y))
      bits[Index(x, y)] = v;
  }
  std::size_t Index(int x, int y) const { return static_cast<std::size_t>(y - y0) * w + (x - x0); }
  TRect Box() const { return {x0, y0, x0 + w, y0 + h}; }
};

// Rasterizes QPainter drawing (no antialiasing) into a mask of box.
template <typename PaintFn>
Mask PaintMask(const TRect& box, PaintFn paint)
{
  Mask m(box);
  if (m.w == 0 || m.h == 0)
    return m;
  QImage scratch(m.w, m.h, QImage::Format_ARGB32_Premultiplied);
  scratch.fill(0);
  {
    QPainter p(&scratch);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.translate(-m.x0, -m.y0);
    paint(p);
  }
  for (int y = 0; y < m.h; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
    for (int x = 0; x < m.w; ++x)
      m.bits[static_cast<std::size_t>(y) * m.w + x] = qAlpha(row[x]) != 0 ? 1 : 0;
  }
  return m;
}

// On-off run lengths of the styled one-pixel pens.
inline const std::vector<int>& DashPattern(TPenStyle style)
{
  static const std::vector<int> none;
  static const std::vector<int> dash = {18, 6};
  static const std::vector<int> dot = {3, 3};
  static const std::vector<int> dashDot = {9, 6, 3, 6};
  static const std::vector<int> dashDotDot = {9, 3, 3, 3, 3, 3};
  switch (style) {
  case psDash: return dash;
  case psDot: return dot;
  case psDashDot: return dashDot;
  case psDashDotDot: return dashDotDot;
  default: return none;
  }
}

// Where a styled pen stands in its pattern; carried along a polyline.
struct DashState {
  const std::vector<int>* pattern = nullptr;
  int segment = 0;
  int left = 0;

  explicit DashState(TPenStyle style) : pattern(&DashPattern(style))
  {
    if (!pattern->empty())
      left = (*pattern)[0];
  }
  // True when the next pixel is drawn with the pen, false for a gap.
  bool Next()
  {
    if (pattern->empty())
      return true;
    const bool on = (segment % 2) == 0;
    if (--left == 0) {
      segment = (segment + 1) % static_cast<int>(pattern->size());
      left = (*pattern)[segment];
    }
    return on;
  }
};

inline constexpr std::uint8_t kPenPixel = 1;
inline constexpr std::uint8_t kGapPixel = 2;


// The line from (x0, y0) to (x1, y1) as WalkLine steps it: along its major
// axis, the other coordinate following.
struct LineGeometry {
  bool xMajor;
  std::int64_t major, minorDelta;
  int step;
  LineGeometry(int x0, int y0, int x1, int y1)
  {
    const std::int64_t dx = static_cast<std::int64_t>(x1) - x0;
    const std::int64_t dy = static_cast<std::int64_t>(y1) - y0;
    xMajor = std::abs(dx) >= std::abs(dy);
    major = xMajor ? std::abs(dx) : std::abs(dy);
    minorDelta = xMajor ? dy : dx;
    step = (xMajor ? dx : dy) >= 0 ? 1 : -1;
  }
};

// The steps [from, to) of WalkLine's line that can light a pixel inside
// clip: the major coordinate is linear in the step and the minor one
// monotone, so the ends follow from a division and two bisections. A line
// running far outside the picture then costs its visible pixels only.
struct WalkSteps {
  std::int64_t from = 0;
  std::int64_t to = 0;
};
inline WalkSteps ClippedWalkSteps(int x0, int y0, int x1, int y1, bool includeEnd, const TRect& clip)
{
  const LineGeometry g(x0, y0, x1, y1);
  const bool xMajor = g.xMajor;
  const std::int64_t major = g.major, minorDelta = g.minorDelta;
  const int step = g.step;
  const std::int64_t steps = major + (includeEnd ? 1 : 0);
  const std::int64_t start = xMajor ? x0 : y0;
  const std::int64_t minorStart = xMajor ? y0 : x0;
  const std::int64_t lo = xMajor ? clip.Left : clip.Top;
  const std::int64_t hi = xMajor ? clip.Right : clip.Bottom;
  const std::int64_t minorLo = xMajor ? clip.Top : clip.Left;
  const std::int64_t minorHi = xMajor ? clip.Bottom : clip.Right;
  if (lo >= hi || minorLo >= minorHi || steps <= 0)
    return {};
  // A short line costs less to walk than to bisect; one inside the clip
  // needs no cut.
  const std::int64_t minorEnd = minorStart + minorDelta;
  if (major < 64 || (std::min(start, start + step * major) >= lo && std::max(start, start + step * major) < hi &&
                     std::min(minorStart, minorEnd) >= minorLo && std::max(minorStart, minorEnd) < minorHi))
    return {0, steps};
  // Major coordinate start + step * i within [lo, hi).
  std::int64_t from = step > 0 ? lo - start : start - (hi - 1);
  std::int64_t to = (step > 0 ? hi - start : start - lo + 1);
  from = std::max<std::int64_t>(from, 0);
  to = std::min(to, steps);
  if (from >= to || major == 0)
    return {std::min(from, to), to};
  // The minor offset WalkLine reaches at step i: ceil((2 i m - M) / 2M).
  const auto offsetAt = [&](std::int64_t i) {
    const __int128 num = static_cast<__int128>(2) * i * minorDelta - major;
    const __int128 den = 2 * static_cast<__int128>(major);
    __int128 q = num / den;
    if (q * den < num)
      ++q;
    return static_cast<std::int64_t>(minorStart + q);
  };
  const bool rising = minorDelta >= 0;
  const auto inside = [&](std::int64_t v) { return v >= minorLo && v < minorHi; };
  const auto before = [&](std::int64_t v) { return rising ? v < minorLo : v >= minorHi; };
  // First step not before the band, then first step past it.
  std::int64_t a = from, b = to;
  while (a < b) {
    const std::int64_t m = a + (b - a) / 2;
    if (before(offsetAt(m)))
      a = m + 1;
    else
      b = m;
  }
  const std::int64_t first = a;
  b = to;
  while (a < b) {
    const std::int64_t m = a + (b - a) / 2;
    if (inside(offsetAt(m)) || before(offsetAt(m)))
      a = m + 1;
    else
      b = m;
  }
  return {first, a};
}

// WalkLine over the steps [from, to) only, with the same pixels. The offset
// of step i is ceil((2 i minorDelta - major) / (2 major)), kept as a quotient
// and a remainder in (-2 major, 0] that each step adjusts by at most one
// division's worth: the same pixels without a division per pixel.
template <typename PlotFn>
void WalkLineSteps(int x0, int y0, int x1, int y1, WalkSteps range, PlotFn plot)
{
  const LineGeometry g(x0, y0, x1, y1);
  const bool xMajor = g.xMajor;
  const std::int64_t major = g.major, minorDelta = g.minorDelta;
  const int step = g.step;
  const std::int64_t denom = 2 * major;
  const std::int64_t advance = 2 * minorDelta;
  if (range.from >= range.to)
    return;
  // WalkLine's quotient and remainder after range.from steps.
  std::int64_t offset = 0;
  std::int64_t rest = -major;
  if (range.from > 0 && major > 0) {
    const __int128 num = static_cast<__int128>(range.from) * advance - major;
    const __int128 den = denom;
    __int128 q = num / den;
    if (q * den < num)
      ++q;
    offset = static_cast<std::int64_t>(q);
    rest = static_cast<std::int64_t>(num - q * den);
  }
  for (std::int64_t i = range.from; i < range.to; ++i) {
    if (xMajor)
      plot(static_cast<int>(x0 + step * i), static_cast<int>(y0 + offset));
    else
      plot(static_cast<int>(x0 + offset), static_cast<int>(y0 + step * i));
    rest += advance;
    if (rest > 0) {
      ++offset;
      rest -= denom;
    } else if (rest <= -denom) {
      --offset;
      rest += denom;
    }
  }
}

// Calls plot(x, y) for each pixel of the line from (x0, y0) to (x1, y1),
// leaving out the end point unless includeEnd. Along the major axis each step
// takes the pixel nearest the ideal line, a tie going to the smaller
// coordinate, so a line and its reverse light the same pixels.
template <typename PlotFn>
void WalkLine(int x0, int y0, int x1, int y1, bool includeEnd, PlotFn plot)
{
  const LineGeometry g(x0, y0, x1, y1);
  WalkLineSteps(x0, y0, x1, y1, WalkSteps{0, g.major + (includeEnd ? 1 : 0)}, plot);
}

inline QPainterPath PolylinePath(const std::vector<TPoint>& points, bool closed)
{
  QPainterPath path;
  if (points.empty())
    return path;
  path.moveTo(points[0].X + 0.5, points[0].Y + 0.5);
  for (std::size_t i = 1; i < points.size(); ++i)
    path.lineTo(points[i].X + 0.5, points[i].Y + 0.5);
  if (closed)
    path.closeSubpath();
  return path;
}

inline TRect PointsBox(const std::vector<TPoint>& points, int margin)
{
  TRect r{points[0].X, points[0].Y, points[0].X + 1, points[0].Y + 1};
  for (const TPoint& p : points) {
    r.Left = std::min(r.Left, p.X);
    r.Top = std::min(r.Top, p.Y);
    r.Right = std::max(r.Right, p.X + 1);
    r.Bottom = std::max(r.Bottom, p.Y + 1);
  }
  InflateRect(r, margin, margin);
  return r;
}

inline TRect Normalized(int l, int t, int r, int b)
{
  return {std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

// Logical to device coordinates: the viewport origin always applies; the
// isotropic mode scales both axes by the smaller ratio of viewport to
// window extent, keeping each axis's sign.
struct Mapping {
  double sx = 1, sy = 1;
  int ox = 0, oy = 0;

  explicit Mapping(const TCanvasData& d) : ox(d.viewportOrg.X), oy(d.viewportOrg.Y)
  {
    if (d.mapMode == TCanvas::mmIsotropic && d.windowExt.cx != 0 && d.windowExt.cy != 0) {
      sx = static_cast<double>(d.viewportExt.cx) / d.windowExt.cx;
      sy = static_cast<double>(d.viewportExt.cy) / d.windowExt.cy;
      const double m = std::min(std::abs(sx), std::abs(sy));
      sx = sx < 0 ? -m : m;
      sy = sy < 0 ? -m : m;
    }
    // The device pixel ratio applies last, to the viewport origin as well:
    // the bitmap's own pixels are what the viewport is measured in.
    if (d.pixelRatio != 1.0) {
      sx *= d.pixelRatio;
      sy *= d.pixelRatio;
      ox = static_cast<int>(std::lround(ox * d.pixelRatio));
      oy = static_cast<int>(std::lround(oy * d.pixelRatio));
    }
    wholeX_ = Whole(sx);
    wholeY_ = Whole(sy);
  }
  double Scale() const { return std::abs(sx); }
  int X(int x) const { return ox + Scaled(x, sx, wholeX_); }
  int Y(int y) const { return oy + Scaled(y, sy, wholeY_); }
  TPoint Dev(const TPoint& p) const { return {X(p.X), Y(p.Y)}; }
  TRect Dev(const TRect& r) const { return {X(r.Left), Y(r.Top), X(r.Right), Y(r.Bottom)}; }
  int Length(int v) const { return static_cast<int>(std::lround(v * Scale())); }
  int LogX(int x) const { return static_cast<int>(std::lround((x - ox) / sx)); }
  int LogY(int y) const { return static_cast<int>(std::lround((y - oy) / sy)); }
  TRect Log(const TRect& r) const { return {LogX(r.Left), LogY(r.Top), LogX(r.Right), LogY(r.Bottom)}; }
  std::vector<TPoint> Dev(const std::vector<TPoint>& pts) const
  {
    std::vector<TPoint> out;
    out.reserve(pts.size());
    for (const TPoint& p : pts)
      out.push_back(Dev(p));
    return out;
  }

private:
  // A whole scale (every ratio 1, 2, 3 ...) multiplies exactly: the product
  // lround would round is already whole, and a polyline's points skip the
  // library call.
  std::int64_t wholeX_ = 0, wholeY_ = 0;
  static std::int64_t Whole(double s) { return std::abs(s) <= 1024 && s == std::trunc(s) ? std::int64_t(s) : 0; }
  static int Scaled(int v, double s, std::int64_t whole)
  {
    return static_cast<int>(whole != 0 ? v * whole : std::lround(v * s));
  }
};

// A thin smooth pen's polyline (device positions) blended straight into a
// 32-bit picture of opaque or premultiplied pixels (graphics_subpixel.cpp).
void HairlineRun(QImage& image, const TRect& clip, std::uint32_t colour, const QPolygonF& run);

// One drawing call: the image, its clip and the canvas state.
class Painter {
public:
  explicit Painter(TCanvasData& d) : d_(d), map_(d), penWidth_(std::max(1, map_.Length(d.pen.Width())))
  {
    // A pen one pixel wide at ratio 1 keeps the thin-pen rules at a higher
    // ratio, each pixel becoming a dot about one bitmap pixel square.
    const int dot = std::max(1, static_cast<int>(std::lround(d.pixelRatio)));
    if (dot > 1 && std::max(1, static_cast<int>(std::lround(d.pen.Width() * map_.Scale() / d.pixelRatio))) == 1) {
      dot_ = dot;
      penWidth_ = 1;
    }
    if (d.image == nullptr || d.image->isNull())
      return;
    // Every painter is made by a drawing call that marks its writes (see
    // TCanvas::Changing); one that writes without it must mark them itself.
    d.damage.Open(*d.image, d.pixelRatio);
    target_.emplace(*d.image);
    d.damage.Opened(*d.image);
    clip_ = {0, 0, d.image->width(), d.image->height()};
    if (d.hasClip)
      IntersectRect(clip_, clip_, d.clip);
  }

  bool Valid() const { return target_.has_value() && !IsRectEmpty(clip_); }
  RawPixels& T() { return *target_; }
  const TRect& Clip() const { return clip_; }
  TRect Cut(const TRect& r) const
  {
    TRect out;
    IntersectRect(out, r, clip_);
    return out;
  }
  bool InClip(int x, int y) const { return PtInRect(clip_, {x, y}); }

  void Combine(int x, int y, std::uint32_t raw, TPenMode mode)
  {
    if (!InClip(x, y))
      return;
    if (mode == pmCopy) {
      target_->Put(x, y, raw);
      return;
    }
    if (target_->Indexed() && (mode == pmBlack || mode == pmWhite)) {
      target_->Put(x, y, target_->Encode(mode == pmBlack ? qRgb(0, 0, 0) : qRgb(255, 255, 255)));
      return;
    }
    target_->Put(x, y, Rop2(mode, raw, target_->Get(x, y)) & target_->Mask());
  }

  std::uint32_t PenRaw() const { return target_->EncodeColor(d_.pen.Color()); }
  std::uint32_t BrushRaw() const { return target_->EncodeColor(d_.brush.Color()); }
  TPenMode Mode() const { return d_.pen.Mode(); }
  bool PenVisible() const { return d_.pen.Style() != psClear; }
  bool BrushVisible() const { return d_.brush.Style() != bsClear; }
  bool WidePen() const { return penWidth_ > 1 && d_.pen.Style() != psInsideFrame; }
  int PenWidth() const { return penWidth_; }
  // Side of the square a thin pen sets for each pixel of its path.
  int Dot() const { return dot_; }
  const Mapping& Map() const { return map_; }
  // Hatch patterns keep their spacing in the bitmap's own pixels.
  bool Hatched(int x, int y) const
  {
    const TBrushStyle style = d_.brush.Style();
    const TPoint o = d_.brushOrigin;
    if (style == bsSolid || d_.pixelRatio == 1.0)
      return HatchAt(style, x - o.X, y - o.Y);
    return HatchAt(style, static_cast<int>(std::floor(x / d_.pixelRatio)) - o.X,
                   static_cast<int>(std::floor(y / d_.pixelRatio)) - o.Y);
  }

  // Brush over fill (less the outline), then the pen over the outline.
  void Apply(const Mask* fill, const Mask* outline)
  {
    if (fill != nullptr && BrushVisible()) {
      const std::uint32_t raw = BrushRaw();
      for (int y = fill->y0; y < fill->y0 + fill->h; ++y) {
        for (int x = fill->x0; x < fill->x0 + fill->w; ++x) {
          if (fill->bits[fill->Index(x, y)] == 0 || (outline != nullptr && outline->At(x, y) != 0))
            continue;
          if (Hatched(x, y))
            Combine(x, y, raw, Mode());
        }
      }
    }
    if (outline == nullptr)
      return;
    const std::uint32_t pen = PenRaw();
    const bool opaqueGaps = d_.brush.Style() == bsSolid;
    const std::uint32_t gap = BrushRaw();
    for (int y = outline->y0; y < outline->y0 + outline->h; ++y) {
      for (int x = outline->x0; x < outline->x0 + outline->w; ++x) {
        const std::uint8_t v = outline->bits[outline->Index(x, y)];
        if (v == kPenPixel)
          Combine(x, y, pen, Mode());
        else if (v == kGapPixel && opaqueGaps)
          Combine(x, y, gap, Mode());
      }
    }
  }

  // One-pixel polyline straight onto the image (the hot path of charts).
  void ThinPolyline(const std::vector<TPoint>& pts, bool includeLast, DashState& dash)
  {
    if (dot_ > 1) {
      if (Mode() == pmCopy) {
        DottedPolyline(pts, includeLast, dash);
        return;
      }
      // Overlapping dots would combine twice; a mask sets each pixel once.
      const Mask outline = DottedMask(pts, false, dash);
      Apply(nullptr, &outline);
      return;
    }
    if (SolidThinPolyline32(pts, includeLast, dash))
      return;
    const std::uint32_t pen = PenRaw();
    const std::uint32_t gap = BrushRaw();
    const bool opaqueGaps = d_.brush.Style() == bsSolid;
    const TPenMode mode = Mode();
    for (std::size_t i = 1; i < pts.size(); ++i) {
      const bool last = includeLast && i + 1 == pts.size();
      WalkLine(pts[i - 1].X, pts[i - 1].Y, pts[i].X, pts[i].Y, last, [&](int x, int y) {
        if (dash.Next())
          Combine(x, y, pen, mode);
        else if (opaqueGaps)
          Combine(x, y, gap, mode);
      });
    }
  }

  // ThinPolyline of a solid pen copied onto a 32-bit image, written straight
  // into its rows (what Combine would write); false for any other case.
  bool SolidThinPolyline32(const std::vector<TPoint>& pts, bool includeLast, const DashState& dash)
  {
    if (Mode() != pmCopy || !dash.pattern->empty() || d_.image->depth() != 32)
      return false;
    const std::uint32_t pen = 0xFF000000u | PenRaw();
    uchar* const bits = d_.image->bits();
    const qsizetype stride = d_.image->bytesPerLine();
    const TRect c = clip_;
    const auto within = [&](TPoint p) { return p.X >= c.Left && p.X < c.Right && p.Y >= c.Top && p.Y < c.Bottom; };
    bool aWithin = !pts.empty() && within(pts[0]);
    for (std::size_t i = 1; i < pts.size(); ++i) {
      const bool last = includeLast && i + 1 == pts.size();
      const TPoint a = pts[i - 1];
      const TPoint b = pts[i];
      const bool bWithin = within(b);
      // Every pixel of a line lies in the box of its ends: one inside the
      // clip needs neither the cut nor a check per pixel.
      if (aWithin && bWithin) {
        WalkInside32(bits, stride, a, b, last, pen);
      } else {
        const WalkSteps range = ClippedWalkSteps(a.X, a.Y, b.X, b.Y, last, c);
        WalkLineSteps(a.X, a.Y, b.X, b.Y, range, [&](int x, int y) {
          if (x >= c.Left && x < c.Right && y >= c.Top && y < c.Bottom)
            reinterpret_cast<std::uint32_t*>(bits + y * stride)[x] = pen;
        });
      }
      aWithin = bWithin;
    }
    return true;
  }

  // WalkLine's pixels of a line wholly inside the picture, written through a
  // pointer that steps a pixel along the major axis and one across as the
  // remainder carries (the same sums as WalkLineSteps from its first step).
  // Down a column each row is a cache line long gone, which no hardware
  // prefetcher follows: the row some steps on is asked for ahead.
  static void WalkInside32(uchar* bits, qsizetype stride, TPoint a, TPoint b, bool includeEnd, std::uint32_t pen)
  {
    const LineGeometry g(a.X, a.Y, b.X, b.Y);
    const std::int64_t steps = g.major + (includeEnd ? 1 : 0);
    // The byte offset of the pixel in bits: it may step past the picture
    // after the last pixel, where a pointer may not.
    qsizetype at = a.Y * stride + 4 * static_cast<qsizetype>(a.X);
    const qsizetype along = g.xMajor ? 4 * g.step : g.step * stride;
    const qsizetype across = g.xMajor ? stride : 4;
    const auto put = [&] { *reinterpret_cast<std::uint32_t*>(bits + at) = pen; };
    if (g.minorDelta == 0) {
      if (g.xMajor) {
        auto* row = reinterpret_cast<std::uint32_t*>(bits + at);
        if (g.step > 0)
          std::fill(row, row + steps, pen);
        else
          std::fill(row - steps + 1, row + 1, pen);
        return;
      }
      for (std::int64_t i = 0; i < steps; ++i, at += along) {
        Prefetch(bits, at + 16 * along);
        put();
      }
      return;
    }
    const std::int64_t denom = 2 * g.major;
    const std::int64_t advance = 2 * g.minorDelta;
    std::int64_t rest = -g.major;
    for (std::int64_t i = 0; i < steps; ++i) {
      if (!g.xMajor)
        Prefetch(bits, at + 16 * along);
      put();
      at += along;
      rest += advance;
      if (rest > 0) {
        at += across;
        rest -= denom;
      } else if (rest <= -denom) {
        at -= across;
        rest += denom;
      }
    }
  }
  // Asks for the cache line `ahead` bytes from p; no access, so an address
  // off the picture is harmless.
  static void Prefetch(const uchar* p, qsizetype ahead)
  {
#if defined(__GNUC__)
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(p) + ahead), 1);
#else
    (void)p;
    (void)ahead;
#endif
  }

  // A solid brush on a 32-bit image: whole rows of what Put would write.
  bool FillSolid32(const TRect& area)
  {
    if (d_.brush.Style() != bsSolid || d_.image->depth() != 32)
      return false;
    const std::uint32_t raw = 0xFF000000u | BrushRaw();
    if (area.Left >= area.Right || area.Top >= area.Bottom)
      return true;
    // One row filled, the others copied from it: a block copy writes whole
    // cache lines without reading them first, twice the speed of a fill loop
    // on a large picture.
    std::uint8_t* first = d_.image->scanLine(area.Top) + 4 * static_cast<std::ptrdiff_t>(area.Left);
    auto* row = reinterpret_cast<std::uint32_t*>(first);
    std::fill(row, row + (area.Right - area.Left), raw);
    const std::ptrdiff_t stride = d_.image->bytesPerLine();
    const auto bytes = 4 * static_cast<std::size_t>(area.Right - area.Left);
    std::uint8_t* out = first;
    for (int y = area.Top + 1; y < area.Bottom; ++y)
      std::memcpy(out += stride, first, bytes);
    return true;
  }

  // Antialiased drawing straight onto the image, where it can blend.
  bool Smooth() const
  {
    if (!d_.smooth || Mode() != pmCopy || !Valid())
      return false;
    const QImage::Format f = d_.image->format();
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
  }
  template <typename PaintFn>
  void PaintSmooth(PaintFn paint)
  {
    QPainter qp(d_.image);
    qp.setRenderHint(QPainter::Antialiasing, true);
    qp.setRenderHint(QPainter::TextAntialiasing, true);
    qp.setClipRect(QRect(clip_.Left, clip_.Top, clip_.Width(), clip_.Height()));
    paint(qp);
  }
  // An antialiased painter with the pen on the picture, made on first need:
  // a kept corner or end drawn again never pays for one.
  void OpenSmoothPainter(std::optional<QPainter>& qp)
  {
    if (qp)
      return;
    qp.emplace(d_.image);
    qp->setRenderHint(QPainter::Antialiasing, true);
    qp->setPen(SmoothPen());
  }
  // The pen as Qt draws it smoothly. A thin pen of the F forms is cosmetic,
  // one device pixel at any ratio: Qt strokes that straight along the line,
  // where a wider pen is filled as an outline at many times the cost (the
  // int forms keep one bitmap pixel, for crisp frames and grids). Dashes
  // keep their lengths in the bitmap's pixels.
  QPen SmoothPen() const
  {
    if (!PenVisible())
      return Qt::NoPen;
    const bool hairline = fine_ && penWidth_ == 1;
    const double w = hairline ? 1.0 : penWidth_ == 1 ? d_.pixelRatio : static_cast<double>(penWidth_);
    QPen pen(QColor::fromRgb(ToQRgb(d_.pen.Color())), w);
    pen.setCosmetic(hairline);
    const std::vector<int>& dashes = DashPattern(d_.pen.Style());
    if (!dashes.empty()) {
      QList<qreal> pattern;
      for (const int n : dashes)
        pattern << n * std::max(1.0, d_.pixelRatio) / w;
      pen.setDashPattern(pattern);
    }
    pen.setCapStyle(WidePen() ? Qt::RoundCap : Qt::FlatCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
  }
  // Drawing for an F form: thin pens as hairlines.
  void SetFine() { fine_ = true; }
  // A logical position to the device position Qt draws at: a whole number
  // at the centre of its pixel, as the int forms put it.
  QPointF DevF(double x, double y) const
  {
    // Beyond 1e300 only "far off" counts, and the scaled value stays finite.
    x = std::clamp(x, -1e300, 1e300);
    y = std::clamp(y, -1e300, 1e300);
    return {map_.ox + x * map_.sx + Centre(), map_.oy + y * map_.sy + Centre()};
  }
  // The clip, widened by the pen, where the drawing is cut before Qt sees it.
  QRectF CutRect() const
  {
    const double m = penWidth_ + 2.0;
    return QRectF(clip_.Left - m, clip_.Top - m, clip_.Width() + 2 * m, clip_.Height() + 2 * m);
  }
  QBrush SmoothBrush() const
  {
    return BrushVisible() ? QBrush(QColor::fromRgb(ToQRgb(d_.brush.Color()))) : QBrush();
  }
  // A flat-capped stroke along a row or column whose edges all fall on pixel
  // edges (a thin pen's tick, grid line or frame at an even ratio) covers
  // whole pixels, so Qt's antialiased stroke of it is a solid bar: written
  // here straight, where the stroker would outline it at many times the cost.
  // A chain of such strokes turning square corners (a frame) is its bars;
  // only the outer quarter of each round join is partly covered, and Qt
  // draws just that quarter, from a stroke of the corner alone. (A chain
  // back at its start is capped there, not joined, as Qt draws it.)
  bool SmoothSolidBar(const QPolygonF& pts)
  {
    if (pts.size() < 2 || fine_ || penWidth_ != 1 || !DashPattern(d_.pen.Style()).empty())
      return false;
    const double half = d_.pixelRatio / 2;
    const qsizetype n = pts.size();
    const bool single = n == 2;
    const auto bar = [&](qsizetype i) {  // the edges of segment i's stroke
      const QPointF a = pts[i - 1], b = pts[i];
      QRectF r(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
               QPointF(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
      return a.y() == b.y() ? r.adjusted(0, -half, 0, half) : r.adjusted(-half, 0, half, 0);
    };
    for (qsizetype i = 1; i < n; ++i) {
      const QPointF a = pts[i - 1], b = pts[i];
      if (a.x() != b.x() && a.y() != b.y())
        return false;
      // An empty segment has no flat-capped stroke, yet in a chain it would
      // change how the stroker joins its neighbours.
      if (a == b && !single)
        return false;
      // Exact whole numbers only.
      const QRectF r = bar(i);
      for (const double v : {r.left(), r.right(), r.top(), r.bottom()})
        if (!(std::abs(v) < 1e9) || std::floor(v) != v)
          return false;
    }
    const auto dir = [&](qsizetype i) {  // unit step of segment i (to pts[i])
      const QPointF d = pts[i] - pts[i - 1];
      return QPointF(d.x() > 0 ? 1 : d.x() < 0 ? -1 : 0, d.y() > 0 ? 1 : d.y() < 0 ? -1 : 0);
    };
    // Only square turns: a straight-on or turning-back joint is left to Qt.
    for (qsizetype i = 2; i < n; ++i) {
      const QPointF in = dir(i - 1), out = dir(i);
      if (in.x() * out.x() + in.y() * out.y() != 0)
        return false;
    }
    if (single && pts[0] == pts[1])
      return true;
    const std::uint32_t raw = 0xFF000000u | ToQRgb(d_.pen.Color());
    for (qsizetype i = 1; i < n; ++i) {
      const QRectF r = bar(i);
      FillBar32(static_cast<int>(r.left()), static_cast<int>(r.top()), static_cast<int>(r.right()),
                static_cast<int>(r.bottom()), raw);
    }
    if (single)
      return true;
    std::optional<QPainter> qp;
    const QRect clip(clip_.Left, clip_.Top, clip_.Width(), clip_.Height());
    for (qsizetype i = 2; i < n; ++i) {
      const QPointF v = pts[i - 1], in = dir(i - 1), out = dir(i);
      // The quarter beyond the incoming segment's end, away from the outgoing one.
      const QPointF far = v + half * (in - out);
      const QRect quarter = QRectF(v, far).normalized().toAlignedRect() & clip;
      if (quarter.isEmpty())
        continue;
      std::vector<double> key = {v.x(), v.y(), in.x(), in.y(), out.x(), out.y(), half, double(raw),
                                 double(d_.image->format()), double(quarter.left()), double(quarter.top()),
                                 double(quarter.right()), double(quarter.bottom())};
      std::vector<std::uint32_t> before = QuarterPixels(quarter);
      const auto kept = std::find_if(d_.joins.begin(), d_.joins.end(), [&](const TCanvasData::KeptJoin& j) {
        return j.key == key && j.before == before;
      });
      if (kept != d_.joins.end()) {
        SetQuarterPixels(quarter, kept->after);
        continue;
      }
      OpenSmoothPainter(qp);
      qp->setClipRect(quarter);
      // Arms a pen's width long: shorter ones change how Qt joins them.
      const double arm = 2 * half;
      qp->drawPolyline(QPolygonF{v - arm * in, v, v + arm * out});
      TCanvasData::KeptJoin join{std::move(key), std::move(before), QuarterPixels(quarter)};
      constexpr std::size_t kKept = 16;
      if (d_.joins.size() < kKept) {
        d_.joins.push_back(std::move(join));
      } else {
        d_.joins[d_.nextJoin] = std::move(join);
        d_.nextJoin = (d_.nextJoin + 1) % kKept;
      }
    }
    return true;
  }
  // The pixels of a part of the image, row by row.
  std::vector<std::uint32_t> QuarterPixels(const QRect& r) const
  {
    std::vector<std::uint32_t> out;
    out.reserve(static_cast<std::size_t>(r.width()) * static_cast<std::size_t>(r.height()));
    for (int y = r.top(); y <= r.bottom(); ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(d_.image->constScanLine(y));
      out.insert(out.end(), row + r.left(), row + r.right() + 1);
    }
    return out;
  }
  void SetQuarterPixels(const QRect& r, const std::vector<std::uint32_t>& pixels)
  {
    auto it = pixels.begin();
    for (int y = r.top(); y <= r.bottom(); ++y, it += r.width())
      std::copy_n(it, r.width(), reinterpret_cast<std::uint32_t*>(d_.image->scanLine(y)) + r.left());
  }
  // Device rows top..bottom - 1, columns left..right - 1, within the clip,
  // set to an opaque colour (which reads the same in each 32-bit format).
  void FillBar32(int left, int top, int right, int bottom, std::uint32_t raw)
  {
    const int x0 = std::max(clip_.Left, left);
    const int x1 = std::min(clip_.Right, right);
    const int y0 = std::max(clip_.Top, top);
    const int y1 = std::min(clip_.Bottom, bottom);
    if (x0 >= x1 || y0 >= y1)
      return;
    // Rows a stride apart from one look-up: scanLine would check for a
    // shared image again on every row of a long upright bar.
    uchar* row = d_.image->scanLine(y0);
    const qsizetype stride = d_.image->bytesPerLine();
    for (int y = y0; y < y1; ++y, row += stride) {
      Prefetch(row, 16 * stride + 4 * static_cast<qsizetype>(x0));
      std::fill(reinterpret_cast<std::uint32_t*>(row) + x0, reinterpret_cast<std::uint32_t*>(row) + x1, raw);
    }
  }
  static constexpr int kMaxEndStrip = 16;  // device pixels across: ratios up to 16
  // A thin pen's single stroke along a row or column at an odd ratio (a tick
  // or axis line: pixel centres to pixel centres) has whole edges across it
  // and ends halfway into a pixel. Between the ends it is a solid bar; the
  // end pixels are Qt's blend of the pen into each pixel at that end, which
  // depends only on the pixel, so they are kept and copied: Qt strokes only
  // ends it has not blended over such a pixel before.
  bool SmoothHalfEndBar(const QPolygonF& pts)
  {
    if (pts.size() != 2 || fine_ || penWidth_ != 1 || d_.image->depth() != 32 ||
        !DashPattern(d_.pen.Style()).empty())
      return false;
    const QPointF a = pts[0], b = pts[1];
    const bool upright = a.x() == b.x();
    if (a == b || (!upright && a.y() != b.y()))
      return false;
    const double half = d_.pixelRatio / 2;
    const double across = upright ? a.x() : a.y();
    const double lo = upright ? std::min(a.y(), b.y()) : std::min(a.x(), b.x());
    const double hi = upright ? std::max(a.y(), b.y()) : std::max(a.x(), b.x());
    for (const double v : {across - half, across + half, lo, hi})
      if (!(std::abs(v) < 1e9))
        return false;
    if (std::floor(across - half) != across - half || std::floor(across + half) != across + half)
      return false;
    const auto halfway = [](double v) { return v - std::floor(v) == 0.5; };
    if (!(halfway(lo) || lo == std::floor(lo)) || !(halfway(hi) || hi == std::floor(hi)))
      return false;
    const int c0 = static_cast<int>(across - half), c1 = static_cast<int>(across + half);
    if (c1 - c0 > kMaxEndStrip)
      return false;
    const int l0 = static_cast<int>(std::ceil(lo)), l1 = static_cast<int>(std::floor(hi));
    const std::uint32_t raw = 0xFF000000u | ToQRgb(d_.pen.Color());
    if (upright)
      FillBar32(c0, l0, c1, l1, raw);
    else
      FillBar32(l0, c0, l1, c1, raw);
    std::optional<QPainter> qp;
    const QRect clip(clip_.Left, clip_.Top, clip_.Width(), clip_.Height());
    for (const bool atHi : {false, true}) {
      if (!halfway(atHi ? hi : lo))
        continue;
      const int at = atHi ? l1 : l0 - 1;
      const QRect strip = (upright ? QRect(c0, at, c1 - c0, 1) : QRect(at, c0, 1, c1 - c0)) & clip;
      if (strip.isEmpty())
        continue;
      const std::uint64_t key = std::uint64_t(raw & 0xFFFFFFu) | std::uint64_t(d_.image->format()) << 24 |
                                std::uint64_t(c1 - c0) << 32 | std::uint64_t(upright) << 48 |
                                std::uint64_t(atHi) << 49;
      // The strip's pixels a step apart along a row or down a column: a
      // tick draws two such ends, too few pixels for the heap.
      auto* first = reinterpret_cast<std::uint32_t*>(d_.image->scanLine(strip.top())) + strip.left();
      const qsizetype step = upright ? 1 : d_.image->bytesPerLine() / 4;
      const int count = upright ? strip.width() : strip.height();
      std::array<std::uint32_t, kMaxEndStrip> before{}, after{};
      for (int i = 0; i < count; ++i)
        before[i] = first[i * step];
      bool known = true;
      for (int i = 0; i < count && known; ++i) {
        const auto kept = std::find_if(d_.ends.begin(), d_.ends.end(), [&](const TCanvasData::KeptEnd& e) {
          return e.key == key && e.before == before[i];
        });
        known = kept != d_.ends.end();
        if (known)
          after[i] = kept->after;
      }
      if (known) {
        for (int i = 0; i < count; ++i)
          first[i * step] = after[i];
        continue;
      }
      OpenSmoothPainter(qp);
      qp->setClipRect(strip);
      for (const QPolygonF& run : ClipPolyline(pts, CutRect()))
        qp->drawPolyline(run);
      first = reinterpret_cast<std::uint32_t*>(d_.image->scanLine(strip.top())) + strip.left();
      for (int i = 0; i < count; ++i) {
        after[i] = first[i * step];
        const auto same = [&](const TCanvasData::KeptEnd& e) { return e.key == key && e.before == before[i]; };
        if (std::find_if(d_.ends.begin(), d_.ends.end(), same) != d_.ends.end())
          continue;
        constexpr std::size_t kKept = 32;
        if (d_.ends.size() < kKept) {
          d_.ends.push_back({key, before[i], after[i]});
        } else {
          d_.ends[d_.nextEnd] = {key, before[i], after[i]};
          d_.nextEnd = (d_.nextEnd + 1) % kKept;
        }
      }
    }
    return true;
  }
  // A polyline (device positions) drawn smoothly, its parts outside the clip cut off.
  void SmoothPolyline(const QPolygonF& pts)
  {
    if (SmoothSolidBar(pts) || SmoothHalfEndBar(pts))
      return;
    const std::vector<QPolygonF> runs = ClipPolyline(pts, CutRect());
    if (runs.empty())
      return;
    if (fine_ && penWidth_ == 1 && d_.pen.Style() == psSolid && d_.image->depth() == 32 &&
        d_.image->format() != QImage::Format_ARGB32) {
      for (const QPolygonF& run : runs)
        HairlineRun(*d_.image, clip_, 0xFF000000u | PenRaw(), run);
      return;
    }
    PaintSmooth([&](QPainter& qp) {
      qp.setPen(SmoothPen());
      for (const QPolygonF& run : runs)
        qp.drawPolyline(run);
    });
  }
  // Brush over the inside, pen round the edge: the edge is the polygon's own
  // outline, cut where it leaves the clip.
  void SmoothPolygon(const QPolygonF& pts)
  {
    const QPolygonF inside = ClipPolygon(pts, CutRect());
    if (inside.size() < 2)
      return;
    PaintSmooth([&](QPainter& qp) {
      if (BrushVisible()) {
        qp.setPen(Qt::NoPen);
        qp.setBrush(SmoothBrush());
        qp.drawPolygon(inside, Qt::OddEvenFill);
      }
      if (!PenVisible())
        return;
      QPolygonF ring = pts;
      ring << pts.front();
      qp.setPen(SmoothPen());
      for (const QPolygonF& run : ClipPolyline(ring, CutRect()))
        qp.drawPolyline(run);
    });
  }
  // An ellipse in the device box b (edges, not centres) drawn smoothly.
  void SmoothEllipse(QRectF b)
  {
    b = b.normalized();
    if (!std::isfinite(b.left()) || !std::isfinite(b.top()) || !std::isfinite(b.width()) ||
        !std::isfinite(b.height()) || !b.intersects(CutRect()) || b.isEmpty())
      return;
    // The pen's outer edge meets the bounds, as the exact outline does.
    const double inset = PenVisible() ? SmoothPen().widthF() / 2 : 0.0;
    const QRectF r = b.adjusted(inset, inset, -inset, -inset);
    const QRectF cut = CutRect();
    if (std::max({std::abs(b.left()), std::abs(b.top()), std::abs(b.right()), std::abs(b.bottom())}) > 1e7) {
      // Qt would flatten an ellipse that large for ever. Seen through the
      // picture it is its inside, or nothing of it at all.
      const QPointF c = r.center();
      const auto inside = [&](QPointF p) {
        const double u = (p.x() - c.x()) / (r.width() / 2), v = (p.y() - c.y()) / (r.height() / 2);
        return u * u + v * v < 1;
      };
      if (BrushVisible() && inside(cut.topLeft()) && inside(cut.topRight()) && inside(cut.bottomLeft()) &&
          inside(cut.bottomRight()))
        PaintSmooth([&](QPainter& qp) { qp.fillRect(cut, SmoothBrush()); });
      return;
    }
    PaintSmooth([&](QPainter& qp) {
      qp.setPen(SmoothPen());
      qp.setBrush(SmoothBrush());
      qp.drawEllipse(r);
    });
  }
  // Where the centre of a pixel lies, in device pixels.
  double Centre() const { return d_.pixelRatio / 2.0; }

  // The path of a thin pen at a ratio above 1: each segment stops a dot short
  // of its end, so that the dot at the last step ends where the end pixel
  // begins, as the end point stays out at ratio 1.
  // With a cull rectangle and barFn, a solid pen's segment along a row or
  // column goes to barFn(left, top, right, bottom) as the one bar its dots
  // make (dots a step apart or overlapping, from step 0 to keep - 1), cut
  // to the cull rectangle.
  template <typename DotFn, typename BarFn = std::nullptr_t>
  void WalkDots(const std::vector<TPoint>& pts, bool closed, bool includeLast, DashState& dash, DotFn dotAt,
                const TRect* cull = nullptr, BarFn barFn = nullptr)
  {
    // The points, back to the first when closed (no copy of a long polyline).
    const std::size_t count = pts.size() + (closed && !pts.empty() ? 1 : 0);
    const auto ring = [&](std::size_t k) { return k < pts.size() ? pts[k] : pts[0]; };
    const int trim = dot_ - 1;
    for (std::size_t i = 1; i < count; ++i) {
      const TPoint a = ring(i - 1), b = ring(i);
      const std::int64_t major = std::max(std::abs(static_cast<std::int64_t>(b.X) - a.X),
                                          std::abs(static_cast<std::int64_t>(b.Y) - a.Y));
      const std::int64_t keep = std::max<std::int64_t>(major == 0 ? 0 : 1, major - trim);
      if constexpr (!std::is_same_v<BarFn, std::nullptr_t>) {
        if (cull != nullptr && dash.pattern->empty() && (a.X == b.X || a.Y == b.Y)) {
          if (keep > 0) {
            const std::int64_t reach = keep - 1;
            const int sx = b.X > a.X ? 1 : b.X < a.X ? -1 : 0, sy = b.Y > a.Y ? 1 : b.Y < a.Y ? -1 : 0;
            const std::int64_t xEnd = a.X + sx * reach, yEnd = a.Y + sy * reach;
            const std::int64_t l = std::max<std::int64_t>(std::min<std::int64_t>(a.X, xEnd), cull->Left);
            const std::int64_t t = std::max<std::int64_t>(std::min<std::int64_t>(a.Y, yEnd), cull->Top);
            const std::int64_t r = std::min<std::int64_t>(std::max<std::int64_t>(a.X, xEnd) + dot_, cull->Right);
            const std::int64_t bt = std::min<std::int64_t>(std::max<std::int64_t>(a.Y, yEnd) + dot_, cull->Bottom);
            if (l < r && t < bt)
              barFn(static_cast<int>(l), static_cast<int>(t), static_cast<int>(r), static_cast<int>(bt));
          }
          continue;
        }
      }
      // A dot every dot_ steps is one pixel of the path (and one step of a
      // dash); one more at the last step closes the gap an uneven length leaves.
      // A solid pen's dots carry no state from step to step, so only the
      // steps whose dot can reach the clip are walked.
      WalkSteps range{0, major};
      if (cull != nullptr && dash.pattern->empty())
        range = ClippedWalkSteps(a.X, a.Y, b.X, b.Y, false,
                                 TRect{cull->Left - trim, cull->Top - trim, cull->Right, cull->Bottom});
      range.to = std::min(range.to, keep);
      std::int64_t step = range.from;
      // Steps into the dot, counted instead of divided for.
      int phase = static_cast<int>(range.from % dot_);
      bool on = true;
      WalkLineSteps(a.X, a.Y, b.X, b.Y, range, [&](int x, int y) {
        const std::int64_t i = step++;
        const int at = phase;
        phase = phase + 1 == dot_ ? 0 : phase + 1;
        if (at == 0)
          on = dash.Next();
        else if (i != keep - 1)
          return;
        dotAt(x, y, on);
      });
    }
    if (count == 1 || (includeLast && count > 1))
      dotAt(ring(count - 1).X, ring(count - 1).Y, dash.Next());
  }

  void DottedPolyline(const std::vector<TPoint>& pts, bool includeLast, DashState& dash)
  {
    const std::uint32_t pen = PenRaw();
    const std::uint32_t gap = BrushRaw();
    const bool opaqueGaps = d_.brush.Style() == bsSolid;
    const int n = dot_;
    // A 32-bit picture takes its dots a row at a time, as Put writes them.
    const bool rows32 = d_.image->depth() == 32;
    uchar* const bits = d_.image->bits();
    const qsizetype stride = d_.image->bytesPerLine();
    int lastY = 0;
    // A solid pen's dots along a steep or flat stretch stack into one bar,
    // set at once: the dots of a line from column to column cost a step each.
    const bool stack = rows32 && dash.pattern->empty();
    bool open = false;
    int bl = 0, bt = 0, br = 0, bb = 0;
    const auto flush = [&] {
      if (open)
        FillBar32(bl, bt, br, bb, 0xFF000000u | pen);
      open = false;
    };
    WalkDots(pts, false, includeLast, dash, [&](int x, int y, bool on) {
      if (stack) {
        if (open && x == bl && x + n == br && y <= bb && y + n >= bt) {
          bt = std::min(bt, y);
          bb = std::max(bb, y + n);
          return;
        }
        if (open && y == bt && y + n == bb && x <= br && x + n >= bl) {
          bl = std::min(bl, x);
          br = std::max(br, x + n);
          return;
        }
        flush();
        open = true;
        bl = x, bt = y, br = x + n, bb = y + n;
        return;
      }
      if (!on && !opaqueGaps)
        return;
      const std::uint32_t raw = on ? pen : gap;
      const int x0 = std::max(x, clip_.Left), y0 = std::max(y, clip_.Top);
      const int x1 = std::min(x + n, clip_.Right), y1 = std::min(y + n, clip_.Bottom);
      if (rows32) {
        // A steep line's dots go down (or up) rows that have left the
        // cache: the rows of the dot some dots on are asked for ahead.
        const int dy = y - lastY;
        lastY = y;
        if (dy != 0 && dy >= -n && dy <= n)
          for (int k = 0; k < n; ++k)
            Prefetch(bits, (y + k + 8 * dy) * stride + 4 * static_cast<qsizetype>(x));
        if (x0 >= x1 || y0 >= y1)
          return;
        uchar* row = bits + y0 * stride;
        for (int yy = y0; yy < y1; ++yy, row += stride)
          std::fill(reinterpret_cast<std::uint32_t*>(row) + x0, reinterpret_cast<std::uint32_t*>(row) + x1,
                    0xFF000000u | raw);
        return;
      }
      for (int yy = y0; yy < y1; ++yy)
        for (int xx = x0; xx < x1; ++xx)
          target_->Put(xx, yy, raw);
    }, &clip_, [&](int l, int t, int r, int b) {
      if (rows32) {
        FillBar32(l, t, r, b, 0xFF000000u | pen);
        return;
      }
      for (int yy = t; yy < b; ++yy)
        for (int xx = l; xx < r; ++xx)
          target_->Put(xx, yy, pen);
    });
    flush();
  }

  Mask DottedMask(const std::vector<TPoint>& pts, bool closed, DashState& dash)
  {
    Mask m(Cut(PointsBox(pts, dot_)));
    const int n = dot_;
    WalkDots(pts, closed, false, dash, [&](int x, int y, bool on) {
      for (int yy = y; yy < y + n; ++yy)
        for (int xx = x; xx < x + n; ++xx)
          if (on || m.At(xx, yy) != kPenPixel)
            m.Set(xx, yy, on ? kPenPixel : kGapPixel);
    });
    return m;
  }

  // The pen's outline of a polyline or polygon into a mask.
  Mask OutlineMask(const std::vector<TPoint>& pts, bool closed)
  {
    if (!PenVisible() || pts.empty())
      return {};
    if (dot_ > 1) {
      DashState dash(d_.pen.Style());
      return DottedMask(pts, closed, dash);
    }
    const int w = penWidth_;
    if (WidePen()) {
      const QPainterPath path = PolylinePath(pts, closed);
      return PaintMask(Cut(PointsBox(pts, w)), [&](QPainter& p) {
        p.setPen(QPen(Qt::white, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
      });
    }
    Mask m(Cut(PointsBox(pts, 1)));
    DashState dash(d_.pen.Style());
    std::vector<TPoint> ring = pts;
    if (closed)
      ring.push_back(pts[0]);
    for (std::size_t i = 1; i < ring.size(); ++i) {
      WalkLine(ring[i - 1].X, ring[i - 1].Y, ring[i].X, ring[i].Y, false,
               [&](int x, int y) { m.Set(x, y, dash.Next() ? kPenPixel : kGapPixel); });
    }
    if (ring.size() == 1)
      m.Set(ring[0].X, ring[0].Y, kPenPixel);
    return m;
  }

  TCanvasData& d_;

private:
  Mapping map_;
  int penWidth_;
  int dot_ = 1;
  bool fine_ = false;
  std::optional<RawPixels> target_;
  TRect clip_;
};

template <typename PointT>
QPolygonF DeviceF(const Painter& p, const std::vector<PointT>& logical)
{
  QPolygonF out;
  out.reserve(static_cast<qsizetype>(logical.size()));
  for (const PointT& pt : logical)
    out << p.DevF(pt.X, pt.Y);
  return out;
}

// The text drawing behind TextOut, TextRect and TextOutF (graphics_text.cpp).
void PaintText(Painter& p, const TFont& logicalFont, double x, double y, const std::string& text, bool opaque,
               const TRect& bounds);

}  // namespace vrk
