#include "charting/smithchart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "base/stringl.h"
#include "base/univconst.h"
#include "base/vrkcolors.h"
#include "platform/forms.h"
#include "platform/sysutils.h"

#include "charting/dadive_p.h"

namespace vrk {

// ---- Smith chart -----------------------------------------------------------------------

namespace {

struct SmithEntry {
  double value;
  double halfAngle;  // of the gap left in the resistance circle at (1, 0)
  double aim;        // real-axis point where the reactance arc stops
  int threshold;     // lowest density that labels the value
  bool dark;
};

constexpr std::array<SmithEntry, 20> kSmithTable{{
    {0, 3.142, 0, 1, true},       {0.1, 0.829, 0.2, 3, false},  {0.2, 0.578, 0.33, 1, true},
    {0.3, 0.957, 0.498, 3, false}, {0.4, 1.019, 0.18, 3, false}, {0.5, 0.42, 0.819, 1, true},
    {0.6, 1.14, 0.15, 5, false},  {0.7, 0.801, 0.133, 2, false}, {0.8, 1.248, 0.48, 5, false},
    {0.9, 1.296, 0.084, 5, false}, {1, 0.395, 1, 1, true},       {1.2, 0.834, 0.45, 3, false},
    {1.5, 0.921, 0.645, 2, false}, {2, 1.073, 0.625, 1, true},   {2.5, 0.673, 0.81, 4, false},
    {3, 1.036, 0.558, 3, false},  {4, 0.92, 0.669, 4, false},   {7, 1.35, 0.7, 4, false},
    {10, 3.142, 1, 1, true},      {5, 3.142, 0.95, 1, true},
}};

std::string SmithLabel(double value)
{
  const double frac = std::fabs(value - std::round(value));
  return strff(value, 1, frac <= 0.01 ? 0 : 1);
}

}  // namespace

TSmithChart::TSmithChart(TComponent* owner) : TCustomDAdive(owner)
{
  SetIsometric(true);
  SetGridStyle(gsPoints);
  SetGridDx(0);
  SetGridDy(0);
  TCustomDAdive::SetRange(1, -1.2, -1.2, 1.2, 1.2);
  for (int n = 1; n <= kDAdiveLayers; ++n) {
    LayerXProps(n)->SetVisible(false);
    LayerYProps(n)->SetVisible(false);
  }
  // The ranges are cut to the default size's shape; the view is still the
  // whole of -1.2..1.2 that a first size shows.
  sized_ = {RangeXLow(), RangeYLow(), RangeXHigh(), RangeYHigh()};
  // There is no window to wait for: the chart may paint from now on.
  SuspendRepaint(false);
}

namespace {

// How many of the table's grid levels a diagram this many pixels across shows.
int GridDensity(double span)
{
  int density = 1;
  for (const double limit : {300.0, 500.0, 750.0, 900.0})
    density += span > limit ? 1 : 0;
  return density;
}

bool StoreIfChanged(TColor& field, TColor value)
{
  if (value == field)
    return false;
  field = value;
  return true;
}

}  // namespace

void TSmithChart::SetGridColorLight(TColor value)
{
  if (StoreIfChanged(gridColorLight_, value))
    Repaint();
}

void TSmithChart::SetGridColorDark(TColor value)
{
  if (StoreIfChanged(gridColorDark_, value))
    Repaint();
}

void TSmithChart::SetDiagramColor(TColor value)
{
  if (StoreIfChanged(diagramColor_, value))
    Repaint();
}

double TSmithChart::RangeXLow() const { return LayerXProps(1)->RangeLow(); }
double TSmithChart::RangeXHigh() const { return LayerXProps(1)->RangeHigh(); }
double TSmithChart::RangeYLow() const { return LayerYProps(1)->RangeLow(); }
double TSmithChart::RangeYHigh() const { return LayerYProps(1)->RangeHigh(); }

namespace {

// Writes one range end with painting held back, then lets the y range follow
// the x span again so that the diagram stays circular.
template <typename Write>
void WriteSmithRange(TSmithChart& chart, Write write)
{
  chart.SuspendRepaint(true);
  write();
  chart.SetIsometric(true);
  chart.SuspendRepaint(false);
}

}  // namespace

void TSmithChart::SetRangeXLow(double value)
{
  WriteSmithRange(*this, [&] { LayerXProps(1)->SetRangeLow(value); });
}

void TSmithChart::SetRangeXHigh(double value)
{
  WriteSmithRange(*this, [&] { LayerXProps(1)->SetRangeHigh(value); });
}

void TSmithChart::SetRangeYLow(double value)
{
  WriteSmithRange(*this, [&] { LayerYProps(1)->SetRangeLow(value); });
}

void TSmithChart::SetBounds(int left, int top, int width, int height)
{
  const bool resized = width != Width() || height != Height();
  // Ranges changed since the last new size (a zoom, a pan, a writer) are the
  // view from now on; otherwise the view stays, and sizes never drift.
  const std::array<double, 4> now{RangeXLow(), RangeYLow(), RangeXHigh(), RangeYHigh()};
  if (now != sized_)
    view_ = now;
  // The base keeps the y low end and lets the high end follow the new
  // shape, which cuts off the top of the diagram in a wider window.
  TCustomDAdive::SetBounds(left, top, width, height);
  if (resized && !IsLoading())
    ShowView();
  sized_ = {RangeXLow(), RangeYLow(), RangeXHigh(), RangeYHigh()};
}

void TSmithChart::ShowView()
{
  const auto [xLow, yLow, xHigh, yHigh] = view_;
  // The data area in pixels, now that the ranges span the new size.
  int left0 = 0, bottom = 0, right = 0, top0 = 0;
  WorldToScreen(RangeXLow(), RangeYLow(), left0, bottom);
  WorldToScreen(RangeXHigh(), RangeYHigh(), right, top0);
  const double w = right - left0, h = bottom - top0;
  // Units per pixel that show both spans of the view whole, alike along both axes.
  const double unit = std::max((xHigh - xLow) / w, (yHigh - yLow) / h);
  const double halfX = unit * w / 2, halfY = unit * h / 2;
  if (w <= 0 || h <= 0 || !std::isfinite(halfX) || !std::isfinite(halfY) || halfX <= 0 || halfY <= 0)
    return;
  const double cx = (xLow + xHigh) / 2, cy = (yLow + yHigh) / 2;
  SetLayerRange(1, cx - halfX, cy - halfY, cx + halfX, cy + halfY, false, false);
}

void TSmithChart::CenterRanges()
{
  const double dx = RangeXHigh() - RangeXLow();
  const double dy = RangeYHigh() - RangeYLow();
  SetRange(-dx / 2, -dy / 2, dx / 2, dy / 2);
}

double TSmithChart::ReflToResistance(double u, double v)
{
  const double d = (u - 1) * (u - 1) + v * v;
  if (d == 0)
    return static_cast<double>(uc_MaxReal);
  return (1 - u * u - v * v) / d;
}

double TSmithChart::ReflToReactance(double u, double v)
{
  const double d = (u - 1) * (u - 1) + v * v;
  if (d == 0)
    return static_cast<double>(uc_MaxReal);
  return 2 * v / d;
}

void TSmithChart::DrawBackground(TCanvas& canvas, int left, int top)
{
  TCustomDAdive::DrawBackground(canvas, left, top);
  const int shiftX = left - MarginLeft();
  const int shiftY = top - MarginTop();
  const auto pix = [&](double x, double y) {
    int px = 0, py = 0;
    WorldToScreen(x, y, px, py);
    return TPoint{ClipCoord(px) + shiftX, ClipCoord(py) + shiftY};
  };
  const auto arc = [&](double x1, double y1, double x2, double y2, TPoint from, TPoint to) {
    const TPoint a = pix(x1, y2);
    const TPoint b = pix(x2, y1);
    canvas.Arc(a.X, a.Y, b.X, b.Y, from.X, from.Y, to.X, to.Y);
  };
  const auto penFor = [&](const SmithEntry& e) {
    canvas.Pen()->SetColor(e.dark ? gridColorDark_ : gridColorLight_);
  };
  const auto centredText = [&](int x, int y, const std::string& text) {
    canvas.TextOut(x - canvas.TextWidth(text) / 2, y - canvas.TextHeight(text) / 2, text);
  };

  canvas.Pen()->SetColor(gridColorDark_);
  canvas.Pen()->SetStyle(psSolid);
  canvas.Brush()->SetStyle(bsSolid);
  canvas.Brush()->SetColor(diagramColor_);
  canvas.SetFont(Font());
  if (canvas.IsPrinter()) {
    canvas.Font()->SetPixelsPerInch(canvas.PixelsPerInch());
    canvas.Font()->SetSize(Font()->Size());
  }
  if (canvas.SubPixel()) {
    DrawDiagramF(canvas, shiftX, shiftY);
    return;
  }
  const TPoint topLeft = pix(-1, 1);
  const TPoint bottomRight = pix(1, -1);
  canvas.Ellipse(topLeft.X, topLeft.Y, bottomRight.X, bottomRight.Y);
  const TPoint west = pix(-1, 0);
  const TPoint east = pix(1, 0);
  canvas.MoveTo(west.X, west.Y);
  canvas.LineTo(east.X, east.Y);

  const int density = GridDensity(std::hypot(east.X - west.X, east.Y - west.Y));

  canvas.Brush()->SetStyle(bsClear);
  for (const SmithEntry& e : kSmithTable) {
    const double c = e.value / (e.value + 1);
    const double r = 1 / (e.value + 1);
    penFor(e);
    arc(c - r, -r, c + r, r, pix(c + std::cos(e.halfAngle), std::sin(e.halfAngle)),
        pix(c + std::cos(e.halfAngle), -std::sin(e.halfAngle)));
  }

  // A label sits 10 pixels outside the unit circle, on the line from the centre.
  const TPoint centre = pix(0, 0);
  const auto outward = [&](TPoint p, bool upper) {
    const double dx = p.X - centre.X;
    const double dy = p.Y - centre.Y;
    const double len = std::hypot(dx, dy);
    if (len < 1e-9)
      return TPoint{p.X, p.Y + (upper ? -10 : 10)};
    return TPoint{p.X + RoundInt(10 * dx / len), p.Y + RoundInt(10 * dy / len)};
  };
  for (std::size_t i = 1; i < kSmithTable.size(); ++i) {
    const SmithEntry& e = kSmithTable[i];
    const double w = 1 / e.value;
    const double px = (1 - w * w) / (1 + w * w);
    const double py = 2 * w / (1 + w * w);
    penFor(e);
    const TPoint upper = pix(px, py);
    const TPoint lower = pix(px, -py);
    const TPoint aim = pix(e.aim, 0);
    arc(1 - w, 0, 1 + w, 2 * w, upper, aim);
    arc(1 - w, -2 * w, 1 + w, 0, aim, lower);
    if (e.threshold > density)
      continue;
    const TPoint a = outward(upper, true);
    centredText(a.X, a.Y, SmithLabel(e.value));
    const TPoint b = outward(lower, false);
    centredText(b.X, b.Y, SmithLabel(-e.value));
  }

  for (std::size_t i = kSmithTable.size(); i-- > 0;) {
    const SmithEntry& e = kSmithTable[i];
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(diagramColor_);
    if (e.threshold > density)
      continue;
    const TPoint p = pix((e.value - 1) / (e.value + 1), 0);
    centredText(p.X, p.Y, SmithLabel(e.value));
  }
}

// The diagram where the canvas draws finer than a pixel: every circle and arc
// about its true centre with its true radius, the labels where they fall.
void TSmithChart::DrawDiagramF(TCanvas& canvas, int shiftX, int shiftY)
{
  const auto pix = [&](double x, double y) {
    TPointF p;
    WorldToScreenF(1, x, y, p.X, p.Y);
    return TPointF{p.X + shiftX, p.Y + shiftY};
  };
  const TPointF centre = pix(0, 0);
  const TPointF unit = pix(1, 1);
  // Pixels per unit along each axis.
  const double kx = unit.X - centre.X, ky = unit.Y - centre.Y;
  // The angle of the ray from a to b, counter-clockwise as seen.
  const auto ray = [](TPointF a, TPointF b) { return std::atan2(a.Y - b.Y, b.X - a.X); };
  const double turn = 2 * std::numbers::pi;
  // The arc of the circle about world (x, y) with radius r, counter-clockwise
  // from the ray through `from` to the ray through `to` (pixels).
  const auto arc = [&](double x, double y, double r, TPointF from, TPointF to) {
    const TPointF c = pix(x, y);
    const double start = ray(c, from);
    canvas.ArcF(c.X, c.Y, std::abs(r * kx), std::abs(r * ky), start,
                std::fmod(ray(c, to) - start + 2 * turn, turn));
  };
  const auto penFor = [&](const SmithEntry& e) {
    canvas.Pen()->SetColor(e.dark ? gridColorDark_ : gridColorLight_);
  };
  const auto centredText = [&](TPointF at, const std::string& text) {
    canvas.TextOutF(at.X - canvas.TextWidth(text) / 2.0, at.Y - canvas.TextHeight(text) / 2.0, text);
  };

  canvas.EllipseAboutF(centre.X, centre.Y, std::abs(kx), std::abs(ky));
  const TPointF west = pix(-1, 0);
  const TPointF east = pix(1, 0);
  canvas.PolylineF({west, east});

  const int density = GridDensity(std::hypot(east.X - west.X, east.Y - west.Y));

  canvas.Brush()->SetStyle(bsClear);
  for (const SmithEntry& e : kSmithTable) {
    const double c = e.value / (e.value + 1);
    const double r = 1 / (e.value + 1);
    penFor(e);
    const TPointF at = pix(c, 0);
    // A gap of half a turn or more leaves the whole circle.
    if (e.halfAngle >= std::numbers::pi)
      canvas.ArcF(at.X, at.Y, std::abs(r * kx), std::abs(r * ky), 0, turn);
    else
      arc(c, 0, r, pix(c + std::cos(e.halfAngle), std::sin(e.halfAngle)),
          pix(c + std::cos(e.halfAngle), -std::sin(e.halfAngle)));
  }

  // A label sits 10 pixels outside the unit circle, on the line from the centre.
  const auto outward = [&](TPointF p, bool upper) {
    const double dx = p.X - centre.X;
    const double dy = p.Y - centre.Y;
    const double len = std::hypot(dx, dy);
    if (len < 1e-9)
      return TPointF{p.X, p.Y + (upper ? -10 : 10)};
    return TPointF{p.X + 10 * dx / len, p.Y + 10 * dy / len};
  };
  for (std::size_t i = 1; i < kSmithTable.size(); ++i) {
    const SmithEntry& e = kSmithTable[i];
    const double w = 1 / e.value;
    const double px = (1 - w * w) / (1 + w * w);
    const double py = 2 * w / (1 + w * w);
    penFor(e);
    const TPointF upper = pix(px, py);
    const TPointF lower = pix(px, -py);
    const TPointF aim = pix(e.aim, 0);
    arc(1, w, w, upper, aim);
    arc(1, -w, w, aim, lower);
    if (e.threshold > density)
      continue;
    centredText(outward(upper, true), SmithLabel(e.value));
    centredText(outward(lower, false), SmithLabel(-e.value));
  }

  canvas.Brush()->SetStyle(bsSolid);
  canvas.Brush()->SetColor(diagramColor_);
  for (std::size_t i = kSmithTable.size(); i-- > 0;) {
    const SmithEntry& e = kSmithTable[i];
    if (e.threshold <= density)
      centredText(pix((e.value - 1) / (e.value + 1), 0), SmithLabel(e.value));
  }
}

}  // namespace vrk
