#include "platform/graphics.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

// Curved sub-pixel shapes, built from the F forms' polylines and polygons so
// that every canvas that records or exports those draws them too.

namespace vrk {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
// Farthest a chord may stray from its arc, in device pixels: well below what
// a picture or a 4000-pixel vector figure shows.
constexpr double kChordError = 0.005;
// A bound on the points of one arc, whatever its size, so that a wild radius
// cannot stall a paint.
constexpr double kMaxSteps = 200000;

// The angles (parameter of cx + rx cos t, cy - ry sin t) where the ellipse can
// meet the clip: nothing, all of them, or one span shorter than half a turn.
struct Span {
  bool none = false;
  bool all = false;
  bool inside = false;  // the clip lies wholly inside the ellipse
  double lo = 0, hi = 0;
};

Span VisibleSpan(const TCanvas& canvas, double cx, double cy, double rx, double ry)
{
  const TRect c = canvas.ClipRect();
  constexpr double kMargin = 4;  // beyond a wide pen's reach
  // The clip in the space where the ellipse is the unit circle.
  const double u0 = (c.Left - kMargin - cx) / rx, u1 = (c.Right + kMargin - cx) / rx;
  const double v0 = (cy - c.Bottom - kMargin) / ry, v1 = (cy - c.Top + kMargin) / ry;
  Span s;
  const double nearU = std::clamp(0.0, u0, u1), nearV = std::clamp(0.0, v0, v1);
  const double farU = std::max(std::abs(u0), std::abs(u1)), farV = std::max(std::abs(v0), std::abs(v1));
  if (std::hypot(farU, farV) < 1) {
    s.none = s.inside = true;
    return s;
  }
  if (std::hypot(nearU, nearV) > 1) {
    s.none = true;
    return s;
  }
  if (u0 <= 0 && u1 >= 0 && v0 <= 0 && v1 >= 0) {
    s.all = true;
    return s;
  }
  // The clip, off the centre, is seen under less than half a turn.
  const double mid = std::atan2((v0 + v1) / 2, (u0 + u1) / 2);
  s.lo = s.hi = 0;
  for (const double u : {u0, u1})
    for (const double v : {v0, v1}) {
      const double d = std::remainder(std::atan2(v, u) - mid, kTwoPi);
      s.lo = std::min(s.lo, d);
      s.hi = std::max(s.hi, d);
    }
  s.lo += mid;
  s.hi += mid;
  return s;
}

// Points of the ellipse from t0 to t1, close enough that no chord strays
// kChordError device pixels from the curve.
std::vector<TPointF> ArcPoints(const TCanvas& canvas, double cx, double cy, double rx, double ry, double t0, double t1)
{
  const double device = std::max(rx, ry) * std::max(1.0, canvas.DevicePixelRatio());
  const double step = std::sqrt(8 * kChordError / std::max(device, 1e-9));
  const int n = static_cast<int>(std::clamp(std::ceil((t1 - t0) / step), 1.0, kMaxSteps));
  std::vector<TPointF> pts;
  pts.reserve(static_cast<std::size_t>(n) + 1);
  for (int i = 0; i <= n; ++i) {
    const double t = t0 + (t1 - t0) * i / n;
    pts.push_back({cx + rx * std::cos(t), cy - ry * std::sin(t)});
  }
  return pts;
}

bool Drawable(double cx, double cy, double rx, double ry)
{
  return std::isfinite(cx) && std::isfinite(cy) && std::isfinite(rx) && std::isfinite(ry) && rx > 0 && ry > 0;
}

}  // namespace

void TCanvas::ArcF(double cx, double cy, double rx, double ry, double start, double sweep)
{
  if (!Drawable(cx, cy, rx, ry) || !std::isfinite(start) || !std::isfinite(sweep) || sweep == 0)
    return;
  if (sweep < 0) {
    start += sweep;
    sweep = -sweep;
  }
  sweep = std::min(sweep, kTwoPi);
  const Span s = VisibleSpan(*this, cx, cy, rx, ry);
  if (s.none)
    return;
  if (s.all) {
    PolylineF(ArcPoints(*this, cx, cy, rx, ry, start, start + sweep));
    return;
  }
  // The visible span and the arc overlap in at most two pieces.
  const double lo = s.lo + kTwoPi * std::floor((start - s.lo) / kTwoPi);
  for (const double from : {lo, lo + kTwoPi}) {
    const double a = std::max(from, start), b = std::min(from + (s.hi - s.lo), start + sweep);
    if (a < b)
      PolylineF(ArcPoints(*this, cx, cy, rx, ry, a, b));
  }
}

void TCanvas::EllipseAboutF(double cx, double cy, double rx, double ry)
{
  if (!Drawable(cx, cy, rx, ry))
    return;
  const Span s = VisibleSpan(*this, cx, cy, rx, ry);
  if (s.none && !s.inside)
    return;
  if (s.all) {
    PolygonF(ArcPoints(*this, cx, cy, rx, ry, 0, kTwoPi));
    return;
  }
  // Seen through the clip, a large ellipse is the pie over the span the clip
  // is seen under: filled without its radii, then its arc outlined.
  std::vector<TPointF> area;
  if (s.inside) {
    const TRect c = ClipRect();
    area = {{c.Left - 4.0, c.Top - 4.0}, {c.Right + 4.0, c.Top - 4.0}, {c.Right + 4.0, c.Bottom + 4.0},
            {c.Left - 4.0, c.Bottom + 4.0}};
  } else {
    area = ArcPoints(*this, cx, cy, rx, ry, s.lo, s.hi);
    area.push_back({cx, cy});
  }
  TPen& pen = *Pen();
  const TPenStyle style = pen.Style();
  pen.SetStyle(psClear);
  PolygonF(area);
  pen.SetStyle(style);
  if (!s.inside)
    ArcF(cx, cy, rx, ry, s.lo, s.hi - s.lo);
}

}  // namespace vrk
