#include "platform/graphics.h"

#include "platform/graphics_canvas_p.h"

#include <cmath>
#include <string>
#include <vector>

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

}  // namespace vrk
