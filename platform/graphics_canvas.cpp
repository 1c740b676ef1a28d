#include "platform/graphics.h"

#include "platform/graphics_image_p.h"
#include "platform/graphics_p.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <vector>

namespace vrk {

// ---- Pixel rules ---------------------------------------------------------------

namespace {

std::uint32_t Rop2(TPenMode mode, std::uint32_t p, std::uint32_t d)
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

// Ternary raster operation: the code's bit (P S D read as a 3-bit number)
// gives the result for each combination of pattern, source and destination bits.
std::uint32_t Rop3(std::uint8_t code, std::uint32_t p, std::uint32_t s, std::uint32_t d)
{
  std::uint32_t r = 0;
  for (int i = 0; i < 8; ++i) {
    if (((code >> i) & 1) == 0)
      continue;
    r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return r;
}

bool HatchAt(TBrushStyle style, int x, int y)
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
const std::vector<int>& DashPattern(TPenStyle style)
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

constexpr std::uint8_t kPenPixel = 1;
constexpr std::uint8_t kGapPixel = 2;

// Calls plot(x, y) for each pixel of the line from (x0, y0) to (x1, y1),
// leaving out the end point unless includeEnd. Along the major axis each step
// takes the pixel nearest the ideal line, a tie going to the smaller
// coordinate, so a line and its reverse light the same pixels.
template <typename PlotFn>
void WalkLine(int x0, int y0, int x1, int y1, bool includeEnd, PlotFn plot)
{
  const std::int64_t dx = static_cast<std::int64_t>(x1) - x0;
  const std::int64_t dy = static_cast<std::int64_t>(y1) - y0;
  const bool xMajor = std::abs(dx) >= std::abs(dy);
  const std::int64_t major = xMajor ? std::abs(dx) : std::abs(dy);
  const std::int64_t minorDelta = xMajor ? dy : dx;
  const int step = (xMajor ? dx : dy) >= 0 ? 1 : -1;
  const std::int64_t steps = major + (includeEnd ? 1 : 0);
  // offset = ceil((2 i minorDelta - major) / (2 major)), kept as a quotient
  // and a remainder in (-2 major, 0] that each step adjusts by at most one
  // division's worth: the same pixels without a division per pixel.
  const std::int64_t denom = 2 * major;
  const std::int64_t advance = 2 * minorDelta;
  std::int64_t offset = 0;
  std::int64_t rest = -major;
  for (std::int64_t i = 0; i < steps; ++i) {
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

QPainterPath PolylinePath(const std::vector<TPoint>& points, bool closed)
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

TRect PointsBox(const std::vector<TPoint>& points, int margin)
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

TRect Normalized(int l, int t, int r, int b)
{
  return {std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

// Pixel-centre tests of the curved shapes over a bounding box.
struct EllipseShape {
  double cx, cy, a, b;
  int l, t, r, bt;

  explicit EllipseShape(const TRect& box)
      : cx((box.Left + box.Right) / 2.0), cy((box.Top + box.Bottom) / 2.0), a(box.Width() / 2.0),
        b(box.Height() / 2.0), l(box.Left), t(box.Top), r(box.Right), bt(box.Bottom)
  {
  }
  bool Inside(int x, int y) const
  {
    if (x < l || x >= r || y < t || y >= bt)
      return false;
    const double px = x + 0.5 - cx, py = y + 0.5 - cy;
    // The middle row and column always reach the bounds, so that thin
    // ellipses keep their full extent.
    if (std::abs(py) <= 0.5 || std::abs(px) <= 0.5)
      return true;
    const double u = px / a, v = py / b;
    return u * u + v * v <= 1.0 + 1e-9;
  }
};

struct RoundRectShape {
  int l, t, r, b;
  double rx, ry;
  bool Inside(int x, int y) const
  {
    if (x < l || x >= r || y < t || y >= b)
      return false;
    if (rx <= 0.5 || ry <= 0.5)
      return true;
    const double px = x + 0.5, py = y + 0.5;
    const double ccx = std::clamp(px, l + rx, r - rx), ccy = std::clamp(py, t + ry, b - ry);
    const double u = (px - ccx) / rx, v = (py - ccy) / ry;
    return u * u + v * v <= 1.0 + 1e-9;
  }
};

double RayAngle(double dx, double dy)
{
  // Screen y grows downwards; angles count counter-clockwise as seen.
  double a = std::atan2(-dy, dx);
  if (a < 0)
    a += 2 * std::numbers::pi;
  return a;
}

// The counter-clockwise sweep from a start ray to an end ray about a centre.
struct Sweep {
  double start = 0, span = 2 * std::numbers::pi;
  Sweep(double cx, double cy, int sx, int sy, int ex, int ey)
  {
    start = RayAngle(sx + 0.5 - cx, sy + 0.5 - cy);
    const double end = RayAngle(ex + 0.5 - cx, ey + 0.5 - cy);
    span = std::fmod(end - start + 4 * std::numbers::pi, 2 * std::numbers::pi);
    if (span < 1e-12)
      span = 2 * std::numbers::pi;
  }
  bool Contains(double angle) const
  {
    const double d = std::fmod(angle - start + 4 * std::numbers::pi, 2 * std::numbers::pi);
    return d <= span + 1e-12;
  }
};

// Where the ray from the ellipse's centre at angle meets the ellipse, as a pixel.
TPoint EllipsePoint(const EllipseShape& e, double angle)
{
  const double ea = std::max(e.a - 0.5, 0.0), eb = std::max(e.b - 0.5, 0.0);
  const double dx = std::cos(angle), dy = -std::sin(angle);
  const double den = std::sqrt((ea > 0 ? dx * dx / (ea * ea) : 0) + (eb > 0 ? dy * dy / (eb * eb) : 0));
  const double t = den > 0 ? 1.0 / den : 0.0;
  // A flat ellipse has no extent across: its other axis would send a ray
  // that is nearly parallel to it out of all bounds.
  const double ox = ea > 0 ? t * dx : 0, oy = eb > 0 ? t * dy : 0;
  return {static_cast<int>(std::floor(e.cx + ox)), static_cast<int>(std::floor(e.cy + oy))};
}

}  // namespace

// ---- Canvas ---------------------------------------------------------------------

namespace {

void MarkFrame(Mask& m, const TRect& r)
{
  if (IsRectEmpty(r))
    return;
  for (int x = r.Left; x < r.Right; ++x) {
    m.Set(x, r.Top, kPenPixel);
    m.Set(x, r.Bottom - 1, kPenPixel);
  }
  for (int y = r.Top; y < r.Bottom; ++y) {
    m.Set(r.Left, y, kPenPixel);
    m.Set(r.Right - 1, y, kPenPixel);
  }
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
  }
  double Scale() const { return std::abs(sx); }
  int X(int x) const { return ox + static_cast<int>(std::lround(x * sx)); }
  int Y(int y) const { return oy + static_cast<int>(std::lround(y * sy)); }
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
};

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
    target_.emplace(*d.image);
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
    if (style == bsSolid || d_.pixelRatio == 1.0)
      return HatchAt(style, x, y);
    return HatchAt(style, static_cast<int>(std::floor(x / d_.pixelRatio)),
                   static_cast<int>(std::floor(y / d_.pixelRatio)));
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
    for (std::size_t i = 1; i < pts.size(); ++i) {
      const bool last = includeLast && i + 1 == pts.size();
      WalkLine(pts[i - 1].X, pts[i - 1].Y, pts[i].X, pts[i].Y, last, [&](int x, int y) {
        if (x >= c.Left && x < c.Right && y >= c.Top && y < c.Bottom)
          reinterpret_cast<std::uint32_t*>(bits + y * stride)[x] = pen;
      });
    }
    return true;
  }

  // A solid brush on a 32-bit image: whole rows of what Put would write.
  bool FillSolid32(const TRect& area)
  {
    if (d_.brush.Style() != bsSolid || d_.image->depth() != 32)
      return false;
    const std::uint32_t raw = 0xFF000000u | BrushRaw();
    for (int y = area.Top; y < area.Bottom; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(d_.image->scanLine(y));
      std::fill(row + area.Left, row + area.Right, raw);
    }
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
  // A polyline (device positions) drawn smoothly, its parts outside the clip cut off.
  void SmoothPolyline(const QPolygonF& pts)
  {
    const std::vector<QPolygonF> runs = ClipPolyline(pts, CutRect());
    if (runs.empty())
      return;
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
  template <typename DotFn>
  void WalkDots(const std::vector<TPoint>& pts, bool closed, bool includeLast, DashState& dash, DotFn dotAt)
  {
    std::vector<TPoint> ring = pts;
    if (closed)
      ring.push_back(pts[0]);
    const int trim = dot_ - 1;
    for (std::size_t i = 1; i < ring.size(); ++i) {
      const TPoint a = ring[i - 1], b = ring[i];
      const std::int64_t major = std::max(std::abs(static_cast<std::int64_t>(b.X) - a.X),
                                          std::abs(static_cast<std::int64_t>(b.Y) - a.Y));
      const std::int64_t keep = std::max<std::int64_t>(major == 0 ? 0 : 1, major - trim);
      // A dot every dot_ steps is one pixel of the path (and one step of a
      // dash); one more at the last step closes the gap an uneven length leaves.
      std::int64_t step = 0;
      bool on = true;
      WalkLine(a.X, a.Y, b.X, b.Y, false, [&](int x, int y) {
        const std::int64_t i = step++;
        if (i >= keep)
          return;
        if (i % dot_ == 0)
          on = dash.Next();
        else if (i != keep - 1)
          return;
        dotAt(x, y, on);
      });
    }
    if (ring.size() == 1 || (includeLast && ring.size() > 1))
      dotAt(ring.back().X, ring.back().Y, dash.Next());
  }

  void DottedPolyline(const std::vector<TPoint>& pts, bool includeLast, DashState& dash)
  {
    const std::uint32_t pen = PenRaw();
    const std::uint32_t gap = BrushRaw();
    const bool opaqueGaps = d_.brush.Style() == bsSolid;
    const int n = dot_;
    WalkDots(pts, false, includeLast, dash, [&](int x, int y, bool on) {
      if (!on && !opaqueGaps)
        return;
      const std::uint32_t raw = on ? pen : gap;
      const int x1 = std::min(x + n, clip_.Right), y1 = std::min(y + n, clip_.Bottom);
      for (int yy = std::max(y, clip_.Top); yy < y1; ++yy)
        for (int xx = std::max(x, clip_.Left); xx < x1; ++xx)
          target_->Put(xx, yy, raw);
    });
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

}  // namespace

TCanvas::TCanvas() : d_(std::make_unique<TCanvasData>()) {}

TCanvas::~TCanvas() = default;

TPen* TCanvas::Pen() const { return &d_->pen; }
TBrush* TCanvas::Brush() const { return &d_->brush; }
TFont* TCanvas::Font() const { return &d_->font; }
void TCanvas::SetPen(const TPen* pen) { d_->pen.Assign(pen); }
void TCanvas::SetBrush(const TBrush* brush) { d_->brush.Assign(brush); }
void TCanvas::SetFont(const TFont* font) { d_->font.Assign(font); }
TCopyMode TCanvas::CopyMode() const { return d_->copyMode; }
void TCanvas::SetCopyMode(TCopyMode mode) { d_->copyMode = mode; }
TCanvas::TStretchMode TCanvas::StretchMode() const { return d_->stretchMode; }
void TCanvas::SetStretchMode(TStretchMode mode) { d_->stretchMode = mode; }
namespace {

int LogicalExtent(int device, double ratio)
{
  return ratio == 1.0 ? device : static_cast<int>(std::lround(device / ratio));
}

}  // namespace

int TCanvas::Width() const { return d_->image != nullptr ? LogicalExtent(d_->image->width(), d_->pixelRatio) : 0; }
int TCanvas::Height() const { return d_->image != nullptr ? LogicalExtent(d_->image->height(), d_->pixelRatio) : 0; }
double TCanvas::DevicePixelRatio() const { return d_->pixelRatio; }
bool TCanvas::Smooth() const { return d_->smooth; }
void TCanvas::SetSmooth(bool smooth) { d_->smooth = smooth; }

namespace {
void PaintText(Painter& p, const TFont& logicalFont, double x, double y, const std::string& text, bool opaque,
               const TRect& bounds);
}  // namespace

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
      Changing();
      p.SetFine();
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
    Changing();
    const QPointF at = p.DevF(x, y) - QPointF(p.Centre(), p.Centre());
    PaintText(p, d_->font, at.x(), at.y(), text, d_->brush.Style() == bsSolid, p.Clip());
    Changed();
  }
  d_->penPos = {RoundCoord(x) + TextWidth(text), RoundCoord(y)};
}

TPoint TCanvas::PenPos() const { return d_->penPos; }
void TCanvas::SetPenPos(const TPoint& p) { d_->penPos = p; }
void TCanvas::MoveTo(int x, int y) { d_->penPos = {x, y}; }
bool TCanvas::IsPrinter() const { return d_->printer; }
int TCanvas::PixelsPerInch() const { return d_->pixelsPerInch; }

void TCanvas::SetPixelsPerInch(int ppi)
{
  if (ppi <= 0)
    return;
  d_->pixelsPerInch = ppi;
  d_->font.SetPixelsPerInch(ppi);
}

void TCanvas::Changing()
{
  if (OnChanging)
    OnChanging(this);
}

void TCanvas::Changed()
{
  if (OnChange)
    OnChange(this);
}

void TCanvas::LineTo(int x, int y)
{
  const std::vector<TPoint> pts = {d_->penPos, {x, y}};
  d_->penPos = {x, y};
  Polyline(pts);
}

void TCanvas::Polyline(const TPoint* points, int count)
{
  if (points == nullptr || count <= 0)
    return;
  Polyline(std::vector<TPoint>(points, points + count));
}

void TCanvas::Polyline(const std::vector<TPoint>& logical)
{
  Painter p(*d_);
  if (!p.Valid() || logical.size() < 2 || !p.PenVisible())
    return;
  Changing();
  if (p.Smooth()) {
    p.SmoothPolyline(DeviceF(p, logical));
    Changed();
    return;
  }
  const std::vector<TPoint> points = p.Map().Dev(logical);
  if (p.WidePen()) {
    const Mask outline = p.OutlineMask(points, false);
    p.Apply(nullptr, &outline);
  } else {
    DashState dash(d_->pen.Style());
    p.ThinPolyline(points, false, dash);
  }
  Changed();
}

void TCanvas::Polygon(const TPoint* points, int count)
{
  if (points == nullptr || count <= 0)
    return;
  Polygon(std::vector<TPoint>(points, points + count));
}

void TCanvas::Polygon(const std::vector<TPoint>& logical)
{
  Painter p(*d_);
  if (!p.Valid() || logical.empty())
    return;
  Changing();
  if (p.Smooth() && (d_->brush.Style() == bsSolid || d_->brush.Style() == bsClear)) {
    p.SmoothPolygon(DeviceF(p, logical));
    Changed();
    return;
  }
  const std::vector<TPoint> points = p.Map().Dev(logical);
  // The outline runs through pixel centres; the fill must follow the same path
  // or slanted edges leave holes inside the outline and spill outside it.
  QPolygonF poly;
  for (const TPoint& pt : points)
    poly << QPointF(pt.X + 0.5, pt.Y + 0.5);
  const Mask fill = PaintMask(p.Cut(PointsBox(points, 0)), [&](QPainter& qp) {
    qp.setPen(Qt::NoPen);
    qp.setBrush(Qt::white);
    qp.drawPolygon(poly, Qt::OddEvenFill);
  });
  const Mask outline = p.OutlineMask(points, true);
  p.Apply(&fill, &outline);
  Changed();
}

void TCanvas::Rectangle(const TRect& rect)
{
  Rectangle(rect.Left, rect.Top, rect.Right, rect.Bottom);
}

void TCanvas::Rectangle(int left, int top, int right, int bottom)
{
  Painter p(*d_);
  const TRect dev = p.Map().Dev(Rect(left, top, right, bottom));
  const TRect box = Normalized(dev.Left, dev.Top, dev.Right, dev.Bottom);
  if (!p.Valid() || IsRectEmpty(box))
    return;
  Changing();
  Mask fill(p.Cut(box));
  std::fill(fill.bits.begin(), fill.bits.end(), 1);
  Mask outline;
  if (p.PenVisible()) {
    const int w = p.PenWidth();
    if (d_->pen.Style() == psInsideFrame && w > 1) {
      outline = Mask(fill.Box());
      for (int i = 0; i < w; ++i)
        MarkFrame(outline, {box.Left + i, box.Top + i, box.Right - i, box.Bottom - i});
    } else {
      const int in = p.Dot();
      const std::vector<TPoint> ring = {{box.Left, box.Top}, {box.Right - in, box.Top},
                                        {box.Right - in, box.Bottom - in}, {box.Left, box.Bottom - in}};
      if (!p.WidePen() && DashPattern(d_->pen.Style()).empty()) {
        outline = Mask(fill.Box());
        for (int i = 0; i < in; ++i)
          MarkFrame(outline, {box.Left + i, box.Top + i, box.Right - i, box.Bottom - i});
      } else {
        outline = p.OutlineMask(ring, true);
      }
    }
  }
  p.Apply(&fill, p.PenVisible() ? &outline : nullptr);
  Changed();
}


namespace {

// The shapes bounded by an ellipse: the region to fill, the pen's arc (the
// ellipse's edge within the sweep) and straight pen lines (pie radii, chord).
enum class Curve { kEllipse, kArc, kPie, kChord };

// box and the ray points are logical.
void DrawCurve(Painter& p, Curve kind, const TRect& logicalBox, int sx, int sy, int ex, int ey)
{
  const TRect dev = p.Map().Dev(logicalBox);
  const TRect box = Normalized(dev.Left, dev.Top, dev.Right, dev.Bottom);
  if (IsRectEmpty(box))
    return;
  const TPoint rayStart = p.Map().Dev(Point(sx, sy)), rayEnd = p.Map().Dev(Point(ex, ey));
  sx = rayStart.X;
  sy = rayStart.Y;
  ex = rayEnd.X;
  ey = rayEnd.Y;
  const EllipseShape e(box);
  const Sweep sweep(e.cx, e.cy, sx, sy, ex, ey);
  const bool full = kind == Curve::kEllipse;
  const TPoint startPt = EllipsePoint(e, sweep.start);
  const TPoint endPt = EllipsePoint(e, sweep.start + sweep.span);
  const TPoint centre{static_cast<int>(std::floor(e.cx)), static_cast<int>(std::floor(e.cy))};
  const double chordX = endPt.X - startPt.X, chordY = endPt.Y - startPt.Y;
  const double midAngle = sweep.start + sweep.span / 2;
  const TPoint midPt = EllipsePoint(e, midAngle);
  const double arcSide = chordX * (midPt.Y - startPt.Y) - chordY * (midPt.X - startPt.X);

  auto angleOf = [&](int x, int y) { return RayAngle(x + 0.5 - e.cx, y + 0.5 - e.cy); };
  auto inRegion = [&](int x, int y) {
    if (!e.Inside(x, y))
      return false;
    switch (kind) {
    case Curve::kEllipse: return true;
    case Curve::kArc: return false;
    case Curve::kPie: return (x == centre.X && y == centre.Y) || sweep.Contains(angleOf(x, y));
    case Curve::kChord: {
      if (sweep.span >= 2 * std::numbers::pi - 1e-9)
        return true;
      const double side = chordX * (y - startPt.Y) - chordY * (x - startPt.X);
      return side == 0 || (side > 0) == (arcSide > 0);
    }
    }
    return false;
  };
  const int dot = p.Dot();
  auto onEdge = [&](int x, int y) {
    if (!e.Inside(x, y))
      return false;
    if (e.Inside(x - dot, y) && e.Inside(x + dot, y) && e.Inside(x, y - dot) && e.Inside(x, y + dot))
      return false;
    return full || sweep.Contains(angleOf(x, y));
  };

  const TRect area = p.Cut(box);
  Mask fill(area);
  if (kind != Curve::kArc) {
    for (int y = area.Top; y < area.Bottom; ++y)
      for (int x = area.Left; x < area.Right; ++x)
        fill.bits[fill.Index(x, y)] = inRegion(x, y) ? 1 : 0;
  }
  Mask outline;
  if (p.PenVisible()) {
    if (p.WidePen()) {
      const QRectF r(box.Left + 0.5, box.Top + 0.5, box.Width() - 1.0, box.Height() - 1.0);
      const double a0 = sweep.start * 180 / std::numbers::pi, span = sweep.span * 180 / std::numbers::pi;
      QPainterPath path;
      if (full) {
        path.addEllipse(r);
      } else {
        if (kind == Curve::kPie)
          path.moveTo(centre.X + 0.5, centre.Y + 0.5);
        else
          path.arcMoveTo(r, a0);
        path.arcTo(r, a0, span);
        if (kind != Curve::kArc)
          path.closeSubpath();
      }
      const int w = p.PenWidth();
      TRect wide = box;
      InflateRect(wide, w, w);
      outline = PaintMask(p.Cut(wide), [&](QPainter& qp) {
        qp.setPen(QPen(Qt::white, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        qp.drawPath(path);
      });
    } else {
      outline = Mask(area);
      for (int y = area.Top; y < area.Bottom; ++y)
        for (int x = area.Left; x < area.Right; ++x)
          if (onEdge(x, y))
            outline.bits[outline.Index(x, y)] = kPenPixel;
      auto mark = [&](int x, int y) {
        for (int yy = y; yy < y + dot; ++yy)
          for (int xx = x; xx < x + dot; ++xx)
            if (e.Inside(xx, yy))
              outline.Set(xx, yy, kPenPixel);
      };
      if (kind == Curve::kPie) {
        WalkLine(centre.X, centre.Y, startPt.X, startPt.Y, true, mark);
        WalkLine(centre.X, centre.Y, endPt.X, endPt.Y, true, mark);
      } else if (kind == Curve::kChord) {
        WalkLine(startPt.X, startPt.Y, endPt.X, endPt.Y, true, mark);
      }
    }
  }
  p.Apply(kind == Curve::kArc ? nullptr : &fill, p.PenVisible() ? &outline : nullptr);
}

}  // namespace

void TCanvas::Ellipse(const TRect& rect)
{
  Ellipse(rect.Left, rect.Top, rect.Right, rect.Bottom);
}

void TCanvas::Ellipse(int left, int top, int right, int bottom)
{
  Painter p(*d_);
  const TRect box = Normalized(left, top, right, bottom);
  if (!p.Valid() || IsRectEmpty(box))
    return;
  Changing();
  if (p.Smooth() && (d_->brush.Style() == bsSolid || d_->brush.Style() == bsClear)) {
    const TRect dev = p.Map().Dev(box);
    p.SmoothEllipse(QRectF(QPointF(dev.Left, dev.Top), QPointF(dev.Right, dev.Bottom)));
  } else {
    DrawCurve(p, Curve::kEllipse, box, 0, 0, 0, 0);
  }
  Changed();
}

void TCanvas::Arc(int x1, int y1, int x2, int y2, int startX, int startY, int endX, int endY)
{
  Painter p(*d_);
  const TRect box = Normalized(x1, y1, x2, y2);
  if (!p.Valid() || IsRectEmpty(box) || !p.PenVisible())
    return;
  Changing();
  DrawCurve(p, Curve::kArc, box, startX, startY, endX, endY);
  Changed();
}

void TCanvas::Pie(int x1, int y1, int x2, int y2, int startX, int startY, int endX, int endY)
{
  Painter p(*d_);
  const TRect box = Normalized(x1, y1, x2, y2);
  if (!p.Valid() || IsRectEmpty(box))
    return;
  Changing();
  DrawCurve(p, Curve::kPie, box, startX, startY, endX, endY);
  Changed();
}

void TCanvas::Chord(int x1, int y1, int x2, int y2, int startX, int startY, int endX, int endY)
{
  Painter p(*d_);
  const TRect box = Normalized(x1, y1, x2, y2);
  if (!p.Valid() || IsRectEmpty(box))
    return;
  Changing();
  DrawCurve(p, Curve::kChord, box, startX, startY, endX, endY);
  Changed();
}

void TCanvas::RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight)
{
  Painter p(*d_);
  const TRect dev = p.Map().Dev(Rect(left, top, right, bottom));
  const TRect box = Normalized(dev.Left, dev.Top, dev.Right, dev.Bottom);
  cornerWidth = p.Map().Length(cornerWidth);
  cornerHeight = p.Map().Length(cornerHeight);
  if (!p.Valid() || IsRectEmpty(box))
    return;
  Changing();
  const RoundRectShape shape{box.Left, box.Top, box.Right, box.Bottom,
                             std::min(std::abs(cornerWidth), box.Width()) / 2.0,
                             std::min(std::abs(cornerHeight), box.Height()) / 2.0};
  const TRect area = p.Cut(box);
  Mask fill(area);
  Mask outline(area);
  for (int y = area.Top; y < area.Bottom; ++y) {
    for (int x = area.Left; x < area.Right; ++x) {
      if (!shape.Inside(x, y))
        continue;
      fill.bits[fill.Index(x, y)] = 1;
      const int dot = p.Dot();
      const bool edge = !shape.Inside(x - dot, y) || !shape.Inside(x + dot, y) || !shape.Inside(x, y - dot) ||
                        !shape.Inside(x, y + dot);
      if (edge)
        outline.bits[outline.Index(x, y)] = kPenPixel;
    }
  }
  if (p.PenVisible() && p.WidePen()) {
    const int w = p.PenWidth();
    TRect wide = box;
    InflateRect(wide, w, w);
    outline = PaintMask(p.Cut(wide), [&](QPainter& qp) {
      qp.setPen(QPen(Qt::white, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      qp.drawRoundedRect(QRectF(box.Left + 0.5, box.Top + 0.5, box.Width() - 1.0, box.Height() - 1.0),
                         shape.rx, shape.ry);
    });
  }
  p.Apply(&fill, p.PenVisible() ? &outline : nullptr);
  Changed();
}

void TCanvas::FillRect(const TRect& rect)
{
  Painter p(*d_);
  if (!p.Valid() || !p.BrushVisible())
    return;
  Changing();
  const TRect dev = p.Map().Dev(rect);
  const TRect area = p.Cut(Normalized(dev.Left, dev.Top, dev.Right, dev.Bottom));
  if (p.FillSolid32(area)) {
    Changed();
    return;
  }
  const std::uint32_t raw = p.BrushRaw();
  for (int y = area.Top; y < area.Bottom; ++y)
    for (int x = area.Left; x < area.Right; ++x)
      if (p.Hatched(x, y))
        p.T().Put(x, y, raw);
  Changed();
}

void TCanvas::FrameRect(const TRect& rect)
{
  Painter p(*d_);
  const TRect dev = p.Map().Dev(rect);
  const TRect box = Normalized(dev.Left, dev.Top, dev.Right, dev.Bottom);
  if (!p.Valid() || !p.BrushVisible() || IsRectEmpty(box))
    return;
  Changing();
  Mask frame(p.Cut(box));
  const int dot = std::max(1, static_cast<int>(std::lround(d_->pixelRatio)));
  for (int i = 0; i < dot; ++i)
    MarkFrame(frame, {box.Left + i, box.Top + i, box.Right - i, box.Bottom - i});
  const std::uint32_t raw = p.BrushRaw();
  for (int y = frame.y0; y < frame.y0 + frame.h; ++y)
    for (int x = frame.x0; x < frame.x0 + frame.w; ++x)
      if (frame.bits[frame.Index(x, y)] != 0)
        p.T().Put(x, y, raw);
  Changed();
}

void TCanvas::InvertRect(const TRect& rect)
{
  Painter p(*d_);
  if (!p.Valid())
    return;
  Changing();
  const TRect dev = p.Map().Dev(rect);
  const TRect area = p.Cut(Normalized(dev.Left, dev.Top, dev.Right, dev.Bottom));
  for (int y = area.Top; y < area.Bottom; ++y)
    for (int x = area.Left; x < area.Right; ++x)
      p.T().Put(x, y, ~p.T().Get(x, y) & p.T().Mask());
  Changed();
}

TColor TCanvas::Pixels(int lx, int ly) const
{
  const Mapping map(*d_);
  const int x = map.X(lx), y = map.Y(ly);
  if (d_->image == nullptr || x < 0 || y < 0 || x >= d_->image->width() || y >= d_->image->height())
    return -1;
  const RawPixels t(static_cast<const QImage&>(*d_->image));
  return FromQRgb(t.Decode(t.Get(x, y)));
}

void TCanvas::SetPixels(int lx, int ly, TColor color)
{
  Painter p(*d_);
  const int x = p.Map().X(lx), y = p.Map().Y(ly);
  if (!p.Valid() || !p.InClip(x, y))
    return;
  Changing();
  const std::uint32_t raw = p.T().EncodeColor(color);
  if (d_->pixelRatio == 1.0) {
    p.T().Put(x, y, raw);
  } else {
    // The whole device block of the pixel, so that it reads back anywhere in it.
    const TRect block = p.Cut(Normalized(x, y, std::max(x + 1, p.Map().X(lx + 1)), std::max(y + 1, p.Map().Y(ly + 1))));
    for (int yy = block.Top; yy < block.Bottom; ++yy)
      for (int xx = block.Left; xx < block.Right; ++xx)
        p.T().Put(xx, yy, raw);
  }
  Changed();
}

// ---- Text ----------------------------------------------------------------------

int TCanvas::TextWidth(const std::string& text) const
{
  return TextExtent(text).cx;
}

int TCanvas::TextHeight(const std::string& text) const
{
  return TextExtent(text).cy;
}

TSize TCanvas::TextExtent(const std::string& text) const
{
  FontEntry& entry = CachedFont(d_->font);
  return {entry.Width(text), entry.metrics.ascent() + entry.metrics.descent()};
}

namespace {

constexpr QRgb kTextInk = 0xFF00FF00u;
constexpr QRgb kTextPaper = 0xFF0000FFu;

// Text cell at (x, y) turned by the font's orientation about (x, y); the
// background paints the cell when opaque. bounds limits the pixels touched.
// Position and bounds are in device pixels; the font is scaled with the mapping.
void PaintText(Painter& p, const TFont& logicalFont, double x, double y, const std::string& text, bool opaque,
               const TRect& bounds)
{
  TFont font;
  font.SetPixelsPerInch(logicalFont.PixelsPerInch());
  font.Assign(&logicalFont);
  font.SetHeight(p.Map().Length(logicalFont.Height()));
  FontEntry& entry = CachedFont(font);
  QFont qf = entry.font;
  const QFontMetrics fm = entry.metrics;
  const QString qs = QString::fromStdString(text);
  QFont smooth = qf;
  smooth.setStyleStrategy(QFont::PreferAntialias);
  // Smoothed glyphs may advance further than the exact ones that TextWidth
  // measures (at ratio 1 by a few pixels a line): the box takes the longer,
  // so that the end of the text is not cut.
  int w = p.Smooth() ? std::max(entry.Width(text), QFontMetrics(smooth).horizontalAdvance(qs)) : entry.Width(text);
  const int h = fm.ascent() + fm.descent();
  const double angle = font.Orientation() / 10.0;
  QTransform turn;
  turn.translate(x, y);
  turn.rotate(-angle);
  // Enlarged (a ratio above 1, a mapping mode), glyphs hinted at their new
  // size can take more room than TextWidth gave the text at its own size;
  // where that would cut the text at the edge it was given (a label sized
  // to its caption), the letters move closer, keeping their shapes, until
  // it fits the room it was measured to take.
  if (p.Map().Scale() != 1.0 && angle == 0 && !qs.isEmpty()) {
    const int room = p.Map().Length(CachedFont(logicalFont).Width(text));
    const TRect limit = p.Cut(bounds);
    const int target = std::max(room, static_cast<int>(limit.Right - x));
    QFont& drawn = p.Smooth() ? smooth : qf;
    for (int tries = 0; tries < 3 && room > 0 && w > target && x + w > limit.Right; ++tries) {
      drawn.setLetterSpacing(QFont::AbsoluteSpacing, drawn.letterSpacing() - static_cast<double>(w - target) / qs.size());
      w = QFontMetrics(drawn).horizontalAdvance(qs);
    }
  }
  const QRect cell = turn.mapRect(QRectF(0, 0, w, h)).toAlignedRect().adjusted(-2, -2, 2, 2);
  TRect box{cell.left(), cell.top(), cell.right() + 1, cell.bottom() + 1};
  IntersectRect(box, box, bounds);
  box = p.Cut(box);
  if (IsRectEmpty(box))
    return;
  if (p.Smooth()) {
    p.PaintSmooth([&](QPainter& qp) {
      qp.setClipRect(QRect(box.Left, box.Top, box.Width(), box.Height()));
      qp.setTransform(turn);
      if (opaque)
        qp.fillRect(QRect(0, 0, w, h), QColor::fromRgb(ToQRgb(p.d_.brush.Color())));
      qp.setFont(smooth);
      qp.setPen(QColor::fromRgb(ToQRgb(font.Color())));
      qp.drawText(QPointF(0, fm.ascent()), qs);
    });
    return;
  }
  QImage scratch(box.Width(), box.Height(), QImage::Format_ARGB32_Premultiplied);
  scratch.fill(0);
  {
    QPainter qp(&scratch);
    qp.setRenderHint(QPainter::Antialiasing, false);
    qp.setRenderHint(QPainter::TextAntialiasing, false);
    qp.translate(-box.Left, -box.Top);
    qp.setTransform(turn, true);
    if (opaque)
      qp.fillRect(QRect(0, 0, w, h), QColor::fromRgba(kTextPaper));
    qp.setFont(qf);
    qp.setPen(QColor::fromRgba(kTextInk));
    qp.drawText(QPointF(0, fm.ascent()), qs);
  }
  const std::uint32_t ink = p.T().EncodeColor(font.Color());
  const std::uint32_t paper = p.BrushRaw();
  for (int row = 0; row < scratch.height(); ++row) {
    const auto* line = reinterpret_cast<const QRgb*>(scratch.constScanLine(row));
    for (int col = 0; col < scratch.width(); ++col) {
      if (line[col] == kTextInk)
        p.T().Put(box.Left + col, box.Top + row, ink);
      else if (line[col] == kTextPaper)
        p.T().Put(box.Left + col, box.Top + row, paper);
    }
  }
}

}  // namespace

void TCanvas::TextOut(int x, int y, const std::string& text)
{
  Painter p(*d_);
  if (p.Valid() && !text.empty()) {
    Changing();
    const TPoint at = p.Map().Dev(Point(x, y));
    PaintText(p, d_->font, at.X, at.Y, text, d_->brush.Style() == bsSolid, p.Clip());
    Changed();
  }
  d_->penPos = {x + TextWidth(text), y};
}

void TCanvas::TextRect(const TRect& rect, int x, int y, const std::string& text)
{
  Painter p(*d_);
  if (!p.Valid())
    return;
  Changing();
  const bool opaque = d_->brush.Style() == bsSolid;
  const TRect dev = p.Map().Dev(rect);
  const TRect devRect = Normalized(dev.Left, dev.Top, dev.Right, dev.Bottom);
  if (opaque) {
    const TRect area = p.Cut(devRect);
    const std::uint32_t raw = p.BrushRaw();
    for (int row = area.Top; row < area.Bottom; ++row)
      for (int col = area.Left; col < area.Right; ++col)
        p.T().Put(col, row, raw);
  }
  const TPoint at = p.Map().Dev(Point(x, y));
  if (!text.empty())
    PaintText(p, d_->font, at.X, at.Y, text, opaque, devRect);
  Changed();
}

// ---- Block transfers -----------------------------------------------------------

namespace {

struct BlitOptions {
  TCopyMode mode = cmSrcCopy;
  TCanvas::TStretchMode stretch = TCanvas::smColorOnColor;
  bool transparent = false;
  QRgb transparentColor = 0;
};

// Copies srcRect of src onto dest of the painter's image, scaled by pixel
// picking (or averaging with smHalftone); a reversed rectangle mirrors.
void Blit(Painter& p, const TRect& dest, const QImage& srcImage, const TRect& srcRect, const BlitOptions& opt)
{
  const int dw = std::abs(dest.Width()), dh = std::abs(dest.Height());
  const int sw = std::abs(srcRect.Width()), sh = std::abs(srcRect.Height());
  if (dw == 0 || dh == 0 || sw == 0 || sh == 0)
    return;
  const bool flipX = (dest.Width() < 0) != (srcRect.Width() < 0);
  const bool flipY = (dest.Height() < 0) != (srcRect.Height() < 0);
  const TRect nd = Normalized(dest.Left, dest.Top, dest.Right, dest.Bottom);
  const TRect ns = Normalized(srcRect.Left, srcRect.Top, srcRect.Right, srcRect.Bottom);
  const TRect area = p.Cut(nd);
  if (IsRectEmpty(area))
    return;
  const RawPixels src(srcImage);
  RawPixels& dst = p.T();
  const auto code = static_cast<std::uint8_t>((opt.mode >> 16) & 0xFF);
  const bool plainCopy = code == 0xCC;
  const std::uint32_t pattern = p.BrushRaw();
  const bool average = opt.stretch == TCanvas::smHalftone && (sw > dw || sh > dh);

  auto sourceColor = [&](int u, int v, QRgb& out) {
    // u, v: position within the destination rectangle after mirroring.
    if (!average) {
      const int sx = ns.Left + static_cast<int>((2LL * u + 1) * sw / (2LL * dw));
      const int sy = ns.Top + static_cast<int>((2LL * v + 1) * sh / (2LL * dh));
      if (sx < 0 || sy < 0 || sx >= src.Width() || sy >= src.Height())
        return false;
      out = src.Decode(src.Get(sx, sy));
      return true;
    }
    const int x0 = ns.Left + static_cast<int>(static_cast<long long>(u) * sw / dw);
    const int x1 = std::max(x0 + 1, ns.Left + static_cast<int>(static_cast<long long>(u + 1) * sw / dw));
    const int y0 = ns.Top + static_cast<int>(static_cast<long long>(v) * sh / dh);
    const int y1 = std::max(y0 + 1, ns.Top + static_cast<int>(static_cast<long long>(v + 1) * sh / dh));
    long r = 0, g = 0, b = 0, n = 0;
    for (int yy = std::max(y0, 0); yy < std::min(y1, src.Height()); ++yy) {
      for (int xx = std::max(x0, 0); xx < std::min(x1, src.Width()); ++xx) {
        const QRgb c = src.Decode(src.Get(xx, yy));
        r += qRed(c);
        g += qGreen(c);
        b += qBlue(c);
        ++n;
      }
    }
    if (n == 0)
      return false;
    out = qRgb(static_cast<int>((r + n / 2) / n), static_cast<int>((g + n / 2) / n), static_cast<int>((b + n / 2) / n));
    return true;
  };

  for (int y = area.Top; y < area.Bottom; ++y) {
    const int v = flipY ? dh - 1 - (y - nd.Top) : y - nd.Top;
    for (int x = area.Left; x < area.Right; ++x) {
      const int u = flipX ? dw - 1 - (x - nd.Left) : x - nd.Left;
      QRgb c = 0;
      if (!sourceColor(u, v, c))
        continue;
      if (opt.transparent && (c & 0xFFFFFFu) == (opt.transparentColor & 0xFFFFFFu))
        continue;
      const std::uint32_t s = dst.Encode(c);
      if (plainCopy)
        dst.Put(x, y, s);
      else
        dst.Put(x, y, Rop3(code, pattern, s, dst.Get(x, y)) & dst.Mask());
    }
  }
}

}  // namespace

void TCanvas::CopyRect(const TRect& dest, const TCanvas& source, const TRect& srcRect)
{
  Painter p(*d_);
  if (!p.Valid() || source.d_->image == nullptr)
    return;
  Changing();
  BlitOptions opt;
  opt.mode = d_->copyMode;
  opt.stretch = d_->stretchMode;
  // Copying within one image reads from a snapshot, so overlaps come out right.
  const QImage src = source.d_->image == d_->image ? d_->image->copy() : *source.d_->image;
  Blit(p, p.Map().Dev(dest), src, Mapping(*source.d_).Dev(srcRect), opt);
  Changed();
}

void TCanvas::Draw(int x, int y, const TGraphic* graphic)
{
  if (graphic == nullptr || graphic->Empty())
    return;
  const Mapping map(*d_);
  graphic->Draw(*this, map.Dev(Rect(x, y, x + graphic->Width(), y + graphic->Height())));
}

void TCanvas::StretchDraw(const TRect& dest, const TGraphic* graphic)
{
  if (graphic == nullptr || graphic->Empty())
    return;
  graphic->Draw(*this, Mapping(*d_).Dev(dest));
}

TRect TCanvas::ClipRect() const
{
  TRect r;
  if (d_->image != nullptr)
    r = {0, 0, d_->image->width(), d_->image->height()};
  if (d_->hasClip)
    IntersectRect(r, r, d_->clip);
  const TRect log = Mapping(*d_).Log(r);
  return Normalized(log.Left, log.Top, log.Right, log.Bottom);
}

void TCanvas::SetClipRect(const TRect& rect)
{
  const TRect dev = Mapping(*d_).Dev(rect);
  d_->hasClip = true;
  d_->clip = Normalized(dev.Left, dev.Top, dev.Right, dev.Bottom);
}

TCanvas::TMapMode TCanvas::MapMode() const { return d_->mapMode; }
void TCanvas::SetMapMode(TMapMode mode) { d_->mapMode = mode; }
void TCanvas::SetWindowExt(int cx, int cy) { d_->windowExt = {cx, cy}; }
void TCanvas::SetViewportExt(int cx, int cy) { d_->viewportExt = {cx, cy}; }
void TCanvas::SetViewportOrg(int x, int y) { d_->viewportOrg = {x, y}; }
TPoint TCanvas::ViewportOrg() const { return d_->viewportOrg; }

void TCanvas::ResetMapping()
{
  d_->mapMode = mmText;
  d_->windowExt = {1, 1};
  d_->viewportExt = {1, 1};
  d_->viewportOrg = {0, 0};
}

void TCanvas::ResetClip()
{
  d_->hasClip = false;
}

bool TCanvas::HasClip() const
{
  return d_->hasClip;
}

void BindCanvas(TCanvas& canvas, QImage* image)
{
  canvas.Data()->image = image;
}

void BindCanvasToBitmap(TCanvas& canvas, TBitmap& bitmap)
{
  canvas.Data()->image = &bitmap.Data()->image;
  canvas.Data()->pixelRatio = bitmap.DevicePixelRatio();
}

void SetCanvasPrinter(TCanvas& canvas, bool printer)
{
  canvas.Data()->printer = printer;
}

TPoint CanvasToDevice(const TCanvas& canvas, const TPoint& logical)
{
  return Mapping(*canvas.Data()).Dev(logical);
}

QPointF CanvasToDeviceF(const TCanvas& canvas, double x, double y)
{
  const Mapping m(*canvas.Data());
  x = std::clamp(x, -1e300, 1e300);
  y = std::clamp(y, -1e300, 1e300);
  return {m.ox + x * m.sx, m.oy + y * m.sy};
}

int CanvasLengthToDevice(const TCanvas& canvas, int length)
{
  return Mapping(*canvas.Data()).Length(length);
}

QImage* CanvasImage(const TCanvas& canvas)
{
  return canvas.Data()->image;
}

void DrawImage(TCanvas& canvas, const TRect& deviceDest, const QImage& image, bool transparent, TColor transparentColor)
{
  Painter p(*canvas.Data());
  if (!p.Valid() || image.isNull())
    return;
  BlitOptions opt;
  opt.mode = canvas.CopyMode();
  opt.stretch = canvas.StretchMode();
  opt.transparent = transparent;
  opt.transparentColor = ToQRgb(transparentColor);
  Blit(p, deviceDest, image, {0, 0, image.width(), image.height()}, opt);
}

}  // namespace vrk
