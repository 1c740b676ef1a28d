/*
 * Implements the canvas's drawing calls, each working through a Painter made over the bound image.
 * A call maps its logical coordinates to device pixels, cuts them to the clip, builds fill and
 * outline masks and hands them to Painter::Apply, or draws antialiased through Qt when smoothing
 * applies. Every call that writes brackets its writes with Changing and Changed; those that mark
 * exactly what they touch call damage.Precise first, so Changing does not mark the whole picture.
 * Curved shapes are decided per pixel centre by EllipseShape, RoundRectShape and Sweep. The free
 * functions at the end bind a canvas to an image or bitmap and expose its mapping to the other
 * graphics sources.
 */
#include "platform/graphics.h"
#include "platform/graphics_brushorigin.h"

#include "platform/graphics_canvas_p.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace vrk {

// ---- Pixel rules ---------------------------------------------------------------

namespace {

// Pixel-centre tests of the curved shapes over a bounding box.
struct EllipseShape {
  // Centre and semi-axes in device pixels, then the box edges; a box of 0, 0, 10, 4 gives centre
  // (5, 2), a 5 and b 2.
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
    // The pixel's centre, relative to the ellipse's centre.
    const double px = x + 0.5 - cx, py = y + 0.5 - cy;
    // The middle row and column always reach the bounds, so that thin
    // ellipses keep their full extent.
    if (std::abs(py) <= 0.5 || std::abs(px) <= 0.5)
      return true;
    const double u = px / a, v = py / b;
    // The small tolerance keeps centres that lie exactly on the ellipse inside, despite rounding
    // in the division.
    return u * u + v * v <= 1.0 + 1e-9;
  }
};

// A rectangle whose corners are quarter ellipses of radii rx and ry, tested at pixel centres.
struct RoundRectShape {
  int l, t, r, b;
  double rx, ry;
  bool Inside(int x, int y) const
  {
    if (x < l || x >= r || y < t || y >= b)
      return false;
    // A radius of half a pixel or less rounds no pixel centre away, so the whole box is inside.
    if (rx <= 0.5 || ry <= 0.5)
      return true;
    const double px = x + 0.5, py = y + 0.5;
    // The nearest point of the inner rectangle whose corners are the corner ellipses' centres. For
    // the box 0..10 and rx 3, the pixel x = 0 gives ccx 3 and u = (0.5 - 3) / 3, about -0.83.
    // Pixels in the middle bands get u or v of zero.
    const double ccx = std::clamp(px, l + rx, r - rx), ccy = std::clamp(py, t + ry, b - ry);
    const double u = (px - ccx) / rx, v = (py - ccy) / ry;
    return u * u + v * v <= 1.0 + 1e-9;
  }
};

// Returns an angle in [0, 2 pi), so Sweep can compare angles with fmod alone.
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
  // Without rays, the sweep is the whole turn.
  double start = 0, span = 2 * std::numbers::pi;
  Sweep(double cx, double cy, int sx, int sy, int ex, int ey)
  {
    start = RayAngle(sx + 0.5 - cx, sy + 0.5 - cy);
    const double end = RayAngle(ex + 0.5 - cx, ey + 0.5 - cy);
    // The difference plus 4 pi is positive before fmod, since both angles lie in [0, 2 pi). A
    // start of 350 degrees and an end of 10 degrees gives a span of 20 degrees.
    span = std::fmod(end - start + 4 * std::numbers::pi, 2 * std::numbers::pi);
    // Rays through the same angle sweep the whole ellipse, not nothing.
    if (span < 1e-12)
      span = 2 * std::numbers::pi;
  }
  bool Contains(double angle) const
  {
    const double d = std::fmod(angle - start + 4 * std::numbers::pi, 2 * std::numbers::pi);
    // The tolerance keeps the end ray itself inside the sweep.
    return d <= span + 1e-12;
  }
};

// Where the ray from the ellipse's centre at angle meets the ellipse, as a pixel.
TPoint EllipsePoint(const EllipseShape& e, double angle)
{
  // Half a pixel in, so that the point lands on the centres of the edge pixels rather than past
  // the box.
  const double ea = std::max(e.a - 0.5, 0.0), eb = std::max(e.b - 0.5, 0.0);
  const double dx = std::cos(angle), dy = -std::sin(angle);
  // The ray's length to the ellipse is 1 / sqrt(dx^2 / ea^2 + dy^2 / eb^2); an axis of zero length
  // adds nothing to the sum.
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

// Marks the one-pixel ring just inside r; Mask::Set drops pixels outside the mask, so the parts of
// a frame beyond the clip are skipped.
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

}  // namespace

// The canvas owns its state through d_, which every accessor and drawing call reads.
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

// Device pixels back to logical ones: 300 device pixels at a ratio of 1.5 give 200. A ratio of 1
// skips the rounding.
int LogicalExtent(int device, double ratio)
{
  return ratio == 1.0 ? device : static_cast<int>(std::lround(device / ratio));
}

}  // namespace

// An unbound canvas reports a size of 0 by 0.
int TCanvas::Width() const { return d_->image != nullptr ? LogicalExtent(d_->image->width(), d_->pixelRatio) : 0; }
int TCanvas::Height() const { return d_->image != nullptr ? LogicalExtent(d_->image->height(), d_->pixelRatio) : 0; }
double TCanvas::DevicePixelRatio() const { return d_->pixelRatio; }
bool TCanvas::Smooth() const { return d_->smooth; }
void TCanvas::SetSmooth(bool smooth) { d_->smooth = smooth; }

TPoint TCanvas::PenPos() const { return d_->penPos; }
void TCanvas::SetPenPos(const TPoint& p) { d_->penPos = p; }
void TCanvas::MoveTo(int x, int y) { d_->penPos = {x, y}; }
bool TCanvas::IsPrinter() const { return d_->printer; }
int TCanvas::PixelsPerInch() const { return d_->pixelsPerInch; }

void TCanvas::SetPixelsPerInch(int ppi)
{
  // A zero or negative resolution is ignored, leaving the canvas and its font as they were.
  if (ppi <= 0)
    return;
  d_->pixelsPerInch = ppi;
  // The font follows the canvas, so that text sizes match the new resolution.
  d_->font.SetPixelsPerInch(ppi);
}

// Each drawing call's writes are marked where it says it marks them (see
// Damage::Precise); any other call may have touched the whole picture.
void TCanvas::Changing()
{
  Damage& damage = d_->damage;
  // Taken here, so a Precise set by one drawing call holds for that call only.
  const bool precise = damage.TakePrecise();
  if (OnChanging) {
    // The image's cache key before OnChanging (0 with no image): a handler that replaces or
    // detaches the image changes it, and the whole picture is then marked.
    const qint64 key = d_->image != nullptr ? d_->image->cacheKey() : 0;
    OnChanging(this);
    if (d_->image != nullptr && d_->image->cacheKey() != key)
      damage.MarkAll();
  }
  // Calls that did not set Precise may write anywhere in the picture.
  if (!precise)
    damage.MarkAll();
}

void TCanvas::Changed()
{
  // The damage is settled before OnChange runs.
  d_->damage.Settle(d_->image);
  if (OnChange)
    OnChange(this);
}

void TCanvas::LineTo(int x, int y)
{
  // The line runs from the old pen position, which moves to the end; Polyline leaves the end pixel
  // undrawn.
  const std::vector<TPoint> pts = {d_->penPos, {x, y}};
  d_->penPos = {x, y};
  Polyline(pts);
}

void TCanvas::Polyline(const TPoint* points, int count)
{
  // A null array or a count of zero or less draws nothing.
  if (points == nullptr || count <= 0)
    return;
  Polyline(std::vector<TPoint>(points, points + count));
}

void TCanvas::Polyline(const std::vector<TPoint>& logical)
{
  Painter p(*d_);
  // A single point or a clear pen draws nothing, and Changing is then never called.
  if (!p.Valid() || logical.size() < 2 || !p.PenVisible())
    return;
  if (p.Smooth()) {
    // Smooth drawing takes fractional device positions at pixel centres instead of the rounded
    // integer points.
    const QPolygonF device = DeviceF(p, logical);
    // Precise comes before Changing, so only the strokes, widened by the pen's reach, are marked
    // instead of the whole picture.
    d_->damage.Precise();
    Changing();
    d_->damage.MarkStrokes(device, Damage::Reach(p.PenWidth(), p.Dot()));
    p.SmoothPolyline(device);
    Changed();
    return;
  }
  const std::vector<TPoint> points = p.Map().Dev(logical);
  d_->damage.Precise();
  Changing();
  d_->damage.MarkStrokes(points, Damage::Reach(p.PenWidth(), p.Dot()));
  // A wide pen is stroked by Qt into a mask; a thin one is walked pixel by pixel, its dash state
  // carried across all segments.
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
  // No Precise here, so Changing marks the whole picture.
  Changing();
  // Hatched brushes need the per-pixel Hatched test, so only solid and clear brushes take the
  // smooth path.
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
  // The odd-even rule lets self-crossing polygons leave their doubly covered parts empty.
  const Mask fill = PaintMask(p.Cut(PointsBox(points, 0)), [&](QPainter& qp) {
    qp.setPen(Qt::NoPen);
    qp.setBrush(Qt::white);
    qp.drawPolygon(poly, Qt::OddEvenFill);
  });
  // The closed outline draws the edge back to the first point; Apply keeps the brush off every
  // outline pixel.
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
  // Normalizing after mapping lets reversed corners and negative scales give the same box.
  const TRect box = Normalized(dev.Left, dev.Top, dev.Right, dev.Bottom);
  if (!p.Valid() || IsRectEmpty(box))
    return;
  Changing();
  // The fill covers the whole box cut to the clip; Apply leaves out the pixels that the outline
  // takes.
  Mask fill(p.Cut(box));
  std::fill(fill.bits.begin(), fill.bits.end(), 1);
  Mask outline;
  if (p.PenVisible()) {
    const int w = p.PenWidth();
    // An inside frame of width w is w nested rings inside the box; a box of 0..10 with w 3 gets
    // rings at 0..10, 1..9 and 2..8.
    if (d_->pen.Style() == psInsideFrame && w > 1) {
      outline = Mask(fill.Box());
      for (int i = 0; i < w; ++i)
        MarkFrame(outline, {box.Left + i, box.Top + i, box.Right - i, box.Bottom - i});
    } else {
      const int in = p.Dot();
      // The corners are pulled in by a dot, so that the dot drawn at each far corner still ends
      // inside the box.
      const std::vector<TPoint> ring = {{box.Left, box.Top}, {box.Right - in, box.Top},
                                        {box.Right - in, box.Bottom - in}, {box.Left, box.Bottom - in}};
      // A solid thin pen's ring is just dot nested frames, which is cheaper than walking the
      // outline.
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
  // Mapping first, then normalizing, so the box stays ordered under a flipped viewport.
  const TRect box = Normalized(dev.Left, dev.Top, dev.Right, dev.Bottom);
  if (IsRectEmpty(box))
    return;
  const TPoint rayStart = p.Map().Dev(Point(sx, sy)), rayEnd = p.Map().Dev(Point(ex, ey));
  sx = rayStart.X;
  sy = rayStart.Y;
  ex = rayEnd.X;
  ey = rayEnd.Y;
  const EllipseShape e(box);
  // The rays are measured about the ellipse's centre in device pixels, so only their directions
  // matter, not their lengths.
  const Sweep sweep(e.cx, e.cy, sx, sy, ex, ey);
  const bool full = kind == Curve::kEllipse;
  const TPoint startPt = EllipsePoint(e, sweep.start);
  // The end point comes from start + span rather than from the end ray; it has the same angle
  // modulo 2 pi, and a full sweep then ends where it started.
  const TPoint endPt = EllipsePoint(e, sweep.start + sweep.span);
  const TPoint centre{static_cast<int>(std::floor(e.cx)), static_cast<int>(std::floor(e.cy))};
  const double chordX = endPt.X - startPt.X, chordY = endPt.Y - startPt.Y;
  const double midAngle = sweep.start + sweep.span / 2;
  const TPoint midPt = EllipsePoint(e, midAngle);
  // The sign of arcSide tells which side of the chord the arc's midpoint lies on; a chord's fill
  // keeps the pixels on that side.
  const double arcSide = chordX * (midPt.Y - startPt.Y) - chordY * (midPt.X - startPt.X);

  auto angleOf = [&](int x, int y) { return RayAngle(x + 0.5 - e.cx, y + 0.5 - e.cy); };
  auto inRegion = [&](int x, int y) {
    if (!e.Inside(x, y))
      return false;
    switch (kind) {
    case Curve::kEllipse: return true;
    case Curve::kArc: return false;
    // The centre pixel is always part of a pie, so even a very narrow sweep reaches its apex.
    case Curve::kPie: return (x == centre.X && y == centre.Y) || sweep.Contains(angleOf(x, y));
    case Curve::kChord: {
      if (sweep.span >= 2 * std::numbers::pi - 1e-9)
        return true;
      const double side = chordX * (y - startPt.Y) - chordY * (x - startPt.X);
      // Pixels exactly on the chord line count as inside.
      return side == 0 || (side > 0) == (arcSide > 0);
    }
    }
    return false;
  };
  const int dot = p.Dot();

  const TRect area = p.Cut(box);
  Mask fill(area);
  // An arc leaves its fill mask all zero and passes no fill to Apply.
  if (kind != Curve::kArc) {
    for (int y = area.Top; y < area.Bottom; ++y)
      for (int x = area.Left; x < area.Right; ++x)
        fill.bits[fill.Index(x, y)] = inRegion(x, y) ? 1 : 0;
  }
  Mask outline;
  if (p.PenVisible()) {
    if (p.WidePen()) {
      // The stroke runs through the centres of the edge pixels, as the thin outline does.
      const QRectF r(box.Left + 0.5, box.Top + 0.5, box.Width() - 1.0, box.Height() - 1.0);
      // Qt takes degrees, counted counter-clockwise with y up, the same convention as RayAngle.
      const double a0 = sweep.start * 180 / std::numbers::pi, span = sweep.span * 180 / std::numbers::pi;
      QPainterPath path;
      if (full) {
        path.addEllipse(r);
      } else {
        // A pie's path starts at the centre; arcTo then draws the first radius to the arc's start,
        // and closeSubpath draws the second radius back.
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
      // Widened by the pen width, so the parts of the stroke outside the box are kept in the mask.
      InflateRect(wide, w, w);
      outline = PaintMask(p.Cut(wide), [&](QPainter& qp) {
        qp.setPen(QPen(Qt::white, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        qp.drawPath(path);
      });
    } else {
      outline = Mask(area);
      // Each row inside the ellipse is one run about the middle column, and
      // a pixel is off the edge where the runs a dot away on all four sides
      // hold it: only the ends of each run are tested, not the whole box
      // (a large arc cut to a small view stays cheap).
      const int mid = static_cast<int>(std::floor(e.cx));
      // Returns the half-open run [left, right) of inside pixels on row y, or an empty run for
      // rows outside the box. The column mid is always inside, by EllipseShape's middle-column
      // rule, so each bisection has a known inside end.
      const auto runOf = [&](int y) -> std::pair<int, int> {
        if (y < e.t || y >= e.bt)
          return {0, 0};
        int lo = e.l, hi = mid;  // first inside in [lo, mid]
        while (lo < hi) {
          const int m = lo + (hi - lo) / 2;
          if (e.Inside(m, y))
            hi = m;
          else
            lo = m + 1;
        }
        const int left = lo;
        lo = mid;
        hi = e.r - 1;  // last inside in [mid, r)
        while (lo < hi) {
          const int m = hi - (hi - lo) / 2;
          if (e.Inside(m, y))
            lo = m;
          else
            hi = m - 1;
        }
        return {left, lo + 1};
      };
      for (int y = area.Top; y < area.Bottom; ++y) {
        const auto [left, right] = runOf(y);
        const auto [upL, upR] = runOf(y - dot);
        const auto [downL, downR] = runOf(y + dot);
        // Pixels in [innerL, innerR) have inside pixels a dot away on both sides and in the rows a
        // dot above and below; the rest of the run is edge.
        const int innerL = std::max({left + dot, upL, downL});
        const int innerR = std::min({right - dot, upR, downR});
        const auto mark = [&](int from, int to) {
          for (int x = std::max(from, area.Left); x < std::min(to, area.Right); ++x)
            if (full || sweep.Contains(angleOf(x, y)))
              outline.bits[outline.Index(x, y)] = kPenPixel;
        };
        // Near the top and bottom the rows a dot away hold empty runs, so the whole run is edge.
        if (innerL >= innerR) {
          mark(left, right);
        } else {
          mark(left, innerL);
          mark(innerR, right);
        }
      }
      // Pie radii and the chord are stamped as dot squares, kept within the ellipse.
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
  // An arc passes only its outline; a clear pen passes no outline, and the fill is then not held
  // back anywhere.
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
  // The logical box is normalized here and mapped by DrawCurve.
  const TRect box = Normalized(left, top, right, bottom);
  if (!p.Valid() || IsRectEmpty(box))
    return;
  Changing();
  if (p.Smooth() && (d_->brush.Style() == bsSolid || d_->brush.Style() == bsClear)) {
    const TRect dev = p.Map().Dev(box);
    p.SmoothEllipse(QRectF(QPointF(dev.Left, dev.Top), QPointF(dev.Right, dev.Bottom)));
  } else {
    // A full ellipse never consults its sweep, so the rays are arbitrary.
    DrawCurve(p, Curve::kEllipse, box, 0, 0, 0, 0);
  }
  Changed();
}

void TCanvas::Arc(int x1, int y1, int x2, int y2, int startX, int startY, int endX, int endY)
{
  Painter p(*d_);
  const TRect box = Normalized(x1, y1, x2, y2);
  // An arc with a clear pen has nothing to draw and does not call Changing.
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
  // Corner sizes are scaled by the mapping's scale, rounded, before the Valid check.
  cornerWidth = p.Map().Length(cornerWidth);
  cornerHeight = p.Map().Length(cornerHeight);
  if (!p.Valid() || IsRectEmpty(box))
    return;
  Changing();
  // Radii are half the corner sizes, capped at the box: a corner width of 20 on a box 10 wide
  // gives rx 5.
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
      // A pixel is edge when any neighbour a dot away lies outside the shape, which gives an
      // outline a dot thick.
      const bool edge = !shape.Inside(x - dot, y) || !shape.Inside(x + dot, y) || !shape.Inside(x, y - dot) ||
                        !shape.Inside(x, y + dot);
      if (edge)
        outline.bits[outline.Index(x, y)] = kPenPixel;
    }
  }
  // A wide pen replaces the per-pixel outline with Qt's stroke of the same rounded rectangle.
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
  const TRect dev = p.Map().Dev(rect);
  const TRect area = p.Cut(Normalized(dev.Left, dev.Top, dev.Right, dev.Bottom));
  // A solid brush on an image whose damage is tracked is written by damage.Fill, which also marks
  // the area.
  if (d_->brush.Style() == bsSolid && d_->damage.Tracking(*d_->image)) {
    d_->damage.Precise();
    Changing();
    // Tracked again after Changing, because OnChanging may have taken the image out of tracking.
    if (d_->damage.Tracking(*d_->image)) {
      d_->damage.Fill(*d_->image, area, 0xFF000000u | p.BrushRaw());
    } else {  // OnChanging handed out rows
      d_->damage.MarkAll();
      p.FillSolid32(area);
    }
    Changed();
    return;
  }
  Changing();
  // FillSolid32 declines hatched brushes and images that are not 32-bit; these are drawn pixel by
  // pixel with Put, so the pen mode plays no part.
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
  // The frame is the ratio, rounded, pixels thick, at least 1, drawn in the brush's colour; the
  // brush's hatch style is not consulted.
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
  // Points outside the image, or an unbound canvas, give -1.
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

TRect TCanvas::ClipRect() const
{
  // An unbound canvas has an empty device rectangle, before any clip is applied.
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
  // The clip is kept in device pixels, so a later change of mapping does not move it.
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

// The origin is read and set as it stands; Hatched subtracts it after dividing device pixels by
// the ratio.
TPoint BrushOrigin(const TCanvas& canvas) { return canvas.Data()->brushOrigin; }
void SetBrushOrigin(TCanvas& canvas, const TPoint& origin) { canvas.Data()->brushOrigin = origin; }

void BindCanvas(TCanvas& canvas, QImage* image)
{
  // Only the image changes; the pixel ratio stays as it was.
  canvas.Data()->image = image;
}

void BindCanvasToBitmap(TCanvas& canvas, TBitmap& bitmap)
{
  // The canvas points into the bitmap's own image and takes the bitmap's pixel ratio, so logical
  // sizes follow DevicePixelRatio.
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
  // The clamp keeps the scaled product finite, as Painter::DevF does, but no pixel-centre offset
  // is added here.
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

}  // namespace vrk
