// Drawing the chart's items onto a canvas: the renderer that turns their
// world positions into pixels (or sub-pixel positions), collapses dense runs
// and keeps the canvas state between items.
#include "charting/dadive.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "base/stringl.h"
#include "base/vrkcolors.h"
#include "platform/forms.h"
#include "platform/sysutils.h"

#include "charting/dadive_p.h"

namespace vrk {

namespace {

constexpr int kPolylinePoints = 200;
// Points per pixel column of a thin solid run in view from which its columns
// are scanned rather than each point mapped, and up to which rather than
// read from the summary.
constexpr std::size_t kScanFrom = 2;
constexpr std::size_t kScanTo = 160;
// Sub-pixel runs go to the canvas in longer pieces: no pattern restarts in them.
constexpr std::size_t kPolylinePointsF = 8192;
// Device pixels from a dense column's lowest point to its highest from which
// it is drawn upright through its centre.
constexpr double kUprightColumn = 2;

// A world value to a canvas position without rounding (sub-pixel drawing);
// NaN stays NaN, which breaks the line there.
double PositionOf(const AxisMap& m, double v)
{
  if (!m.log)
    return static_cast<double>(m.k * v + m.d);
  if (v > kLogFloor)
    return static_cast<double>(m.k * std::log(static_cast<long double>(v)) + m.d);
  return m.low;
}

std::vector<std::string> SplitLines(const std::string& s)
{
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t nl = s.find('\n', start);
    lines.push_back(s.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos)
      return lines;
    start = nl + 1;
  }
}


}  // namespace

// ---- Items -----------------------------------------------------------------------------

// One DrawItems run: the canvas-state cache, the polyline buffer and the
// pixel conversion of the chart's layers.
struct TDAdiveRenderer {
  TCustomDAdive& chart;
  TCanvas& canvas;
  int left;
  int top;
  bool bw;
  int shiftX;  // control pixels to canvas pixels
  int shiftY;
  TRect dataRect;

  TColor penColor = 0;
  TPenStyle penStyle = psSolid;
  int penWidth = 1;
  TColor brushColor = 0;
  TBrushStyle brushStyle = bsSolid;
  TColor fontColor = 0;
  TPoint penPos;

  // Draw-to runs: the exact buffer for styled or wide pens, where the pattern
  // restarts with every polyline; the column-collapsing path for thin solid pens.
  std::vector<TPoint> buffer;
  bool collapsing = false;
  struct Column {
    bool active = false;
    int x = 0;
    TPoint first, last;
    int yMin = 0, yMax = 0;        // all points of the column
    int prevMin = 0, prevMax = 0;  // all but the last
    int count = 0;
  } column;
  std::vector<TPoint> out;

  // Further points of a run that fall in the pixel column of the point before
  // them on a linear layer: only their extremes and the last one matter, and
  // rounding keeps the order of values, so they are summed up in world units.
  struct Pending {
    bool active = false;
    int layer = 0;
    int col = 0;  // canvas column
    double xLo = 0, xHi = 0;  // world x surely within that column
    double yMin = 0, yMax = 0, yLast = 0;
    std::size_t from = 0, to = 0;
    int count = 0;
  } pend;

  std::array<AxisMap, kDAdiveLayers + 1> xMap;
  std::array<AxisMap, kDAdiveLayers + 1> yMap;

  // Sub-pixel drawing (Smooth, vector figures): positions stay doubles to the
  // canvas. Thin solid runs keep, of the points in one device column, the
  // first, the extremes and the last, which is all a line through them shows.
  bool subPixel = false;
  // Dense columns may go upright through their centres: not in figures,
  // whose paths keep each vertex where its point lies.
  bool upright = false;
  double deviceColumns = 1;  // device columns per canvas pixel
  TPointF penPosF;
  std::vector<TPointF> bufferF;
  struct ColumnF {
    bool active = false;
    bool reducible = false;
    long long col = 0;
    TPointF first, lo, hi, last;
    int loAt = 0, hiAt = 0, count = 0;
  } columnF;

  TDAdiveRenderer(TCustomDAdive& c, TCanvas& cv, int l, int t, bool blackAndWhite)
      : chart(c), canvas(cv), left(l), top(t), bw(blackAndWhite)
  {
    subPixel = cv.SubPixel();
    upright = dynamic_cast<const TExportCanvas*>(&cv) == nullptr;
    deviceColumns = std::max(1.0, cv.DevicePixelRatio());
    for (std::size_t n = 1; n <= kDAdiveLayers; ++n) {
      const auto& k = c.coef_[n];
      const TScaleProps& xs = *c.xProps_[n];
      const TScaleProps& ys = *c.yProps_[n];
      xMap[n] = {k.kx, k.dx, xs.Logarithmic(), xs.RangeHigh() >= xs.RangeLow() ? 0 : c.Width()};
      yMap[n] = {k.ky, k.dy, ys.Logarithmic(), ys.RangeHigh() >= ys.RangeLow() ? c.Height() : 0};
    }
    shiftX = l - c.marginLeft_;
    shiftY = t - c.marginTop_;
    dataRect = Bounds(l, t, std::max(c.DataWidth() + 1, 0), std::max(c.DataHeight() + 1, 0));
    buffer.reserve(kPolylinePoints);
  }

  TPointF PixelF(int layer, double x, double y) const
  {
    const auto n = static_cast<std::size_t>(ClampLayer(layer));
    return {PositionOf(xMap[n], x) + shiftX, PositionOf(yMap[n], y) + shiftY};
  }

  TPoint Pixel(int layer, double x, double y) const
  {
    const auto n = static_cast<std::size_t>(ClampLayer(layer));
    return {ClipCoord(xMap[n].Pixel(x)) + shiftX, ClipCoord(yMap[n].Pixel(y)) + shiftY};
  }

  void SetPenColor(TColor c)
  {
    if (c != penColor) {
      penColor = c;
      canvas.Pen()->SetColor(c);
    }
  }
  void SetPenStyle(TPenStyle s)
  {
    if (s != penStyle) {
      penStyle = s;
      canvas.Pen()->SetStyle(s);
    }
  }
  void SetPenWidth(int w)
  {
    if (w != penWidth) {
      penWidth = w;
      canvas.Pen()->SetWidth(w);
    }
  }
  void SetBrush(TColor c, TBrushStyle s)
  {
    if (c != brushColor) {
      brushColor = c;
      canvas.Brush()->SetColor(c);
      brushStyle = bsSolid;  // the platform turns a clear brush solid with a new colour
    }
    if (s != brushStyle) {
      brushStyle = s;
      canvas.Brush()->SetStyle(s);
    }
  }
  void SetFontColor(TColor c)
  {
    if (c != fontColor) {
      fontColor = c;
      canvas.Font()->SetColor(c);
    }
  }

  void Begin()
  {
    SetPenWidthForce(chart.lineWidth_);
    penPos = {left, top};
    penPosF = {double(left), double(top)};
    canvas.MoveTo(left, top);
    penColor = chart.chartColor_;
    canvas.Pen()->SetColor(penColor);
    penStyle = psSolid;
    canvas.Pen()->SetStyle(psSolid);
    canvas.Pen()->SetMode(pmCopy);
    brushColor = chart.chartColor_;
    brushStyle = bsSolid;
    canvas.Brush()->SetColor(brushColor);
    canvas.Brush()->SetStyle(bsSolid);
    fontColor = canvas.Font()->Color();
  }

  void SetPenWidthForce(int w)
  {
    penWidth = std::max(w, 1);
    canvas.Pen()->SetWidth(penWidth);
  }

  // ---- draw-to runs ----
  void Add(TPoint p)
  {
    if (collapsing) {
      if (!column.active)
        Collapse(penPos);
      Collapse(p);
      return;
    }
    if (buffer.empty())
      buffer.push_back(penPos);
    buffer.push_back(p);
    if (static_cast<int>(buffer.size()) == kPolylinePoints)
      Flush();
  }

  void Emit(TPoint p)
  {
    if (out.empty() || !(out.back() == p))
      out.push_back(p);
  }

  // Small enough to be inlined where most points stay in their column; a
  // new column goes out of line.
  void Collapse(TPoint p)
  {
    Column& c = column;
    if (c.active && p.X == c.x) {
      if (p.Y == c.last.Y)
        return;  // a step of no length draws nothing
      c.prevMin = c.count == 1 ? c.last.Y : std::min(c.prevMin, c.last.Y);
      c.prevMax = c.count == 1 ? c.last.Y : std::max(c.prevMax, c.last.Y);
      c.last = p;
      c.yMin = std::min(c.yMin, p.Y);
      c.yMax = std::max(c.yMax, p.Y);
      ++c.count;
      return;
    }
    NewColumn(p);
  }

  [[gnu::noinline]] void NewColumn(TPoint p)
  {
    Column& c = column;
    if (c.active)
      EmitColumn(false);
    c.active = true;
    c.x = p.X;
    c.first = c.last = p;
    c.yMin = c.yMax = p.Y;
    c.count = 1;
  }

  // The points of one pixel column: its whole vertical run, then on to the
  // next column. As the end of a polyline its last point stays undrawn, so
  // the span leaves that pixel out when no other point of the run covers it.
  void EmitColumn(bool final)
  {
    const Column& c = column;
    Emit(c.first);
    if (c.count == 1)
      return;
    if (!final) {
      Emit({c.x, c.yMin});
      Emit({c.x, c.yMax});
      Emit(c.last);
      return;
    }
    if (c.last.Y > c.prevMax) {
      Emit({c.x, c.prevMin});
    } else if (c.last.Y < c.prevMin) {
      Emit({c.x, c.prevMax});
    } else {
      Emit({c.x, c.yMin});
      Emit({c.x, c.yMax + 1});  // excluded end: covers yMax itself
      return;
    }
    Emit(c.last);
  }

  bool Shown(const TDAdiveAttr& h) const
  {
    return chart.classVisible_[h.ClassNo] && h.Layer >= 1 && h.Layer <= kDAdiveLayers &&
           chart.layerVisible_[h.Layer];
  }

  int CanvasY(int layer, double y) const
  {
    return ClipCoord(yMap[static_cast<std::size_t>(layer)].Pixel(y)) + shiftY;
  }

  void StartPending(int layer, int rawX, std::size_t next)
  {
    pend.active = false;
    pend.count = 0;
    const AxisMap& mx = xMap[static_cast<std::size_t>(layer)];
    if (mx.log || yMap[static_cast<std::size_t>(layer)].log || mx.k == 0 || std::abs(rawX) >= kClipLimit ||
        !(std::fabs(mx.d) < 1e9L))
      return;
    long double a = (rawX - 0.5L - mx.d) / mx.k;
    long double b = (rawX + 0.5L - mx.d) / mx.k;
    if (a > b)
      std::swap(a, b);
    // Well inside the column: far beyond any rounding of the mapping or of the bounds.
    const long double margin = 1e-6L / std::fabs(mx.k) + 1e-14L * (std::fabs(a) + std::fabs(b));
    a += margin;
    b -= margin;
    if (!(a < b))
      return;
    pend.active = true;
    pend.layer = layer;
    pend.col = ClipCoord(rawX) + shiftX;
    pend.xLo = static_cast<double>(a);
    pend.xHi = static_cast<double>(b);
    pend.from = next;
  }

  // Sums up the points from xy[i] on (before xy[end]; item at + i) that stay
  // in the pending column; returns the index of the first that does not.
  std::size_t PendRun(const TDAdiveXY* xy, std::size_t i, std::size_t end, std::size_t at)
  {
    const double lo = pend.xLo;
    const double hi = pend.xHi;
    double yMin = pend.count > 0 ? pend.yMin : HUGE_VAL;
    double yMax = pend.count > 0 ? pend.yMax : -HUGE_VAL;
    std::size_t j = i;
    for (; j < end; ++j) {
      const double x = xy[j].X1;
      const double y = xy[j].Y1;
      if (!(x >= lo && x <= hi) || y != y)
        break;
      yMin = std::min(yMin, y);
      yMax = std::max(yMax, y);
    }
    if (j == i)
      return j;
    pend.count += static_cast<int>(j - i);
    pend.yMin = yMin;
    pend.yMax = yMax;
    pend.yLast = xy[j - 1].Y1;
    pend.to = at + j - 1;
    return j;
  }

  // Hands the pending points on to the column. Within a run their extremes
  // and last point say all; at the end of a polyline the column is rebuilt
  // from its points, as whether its last pixel is drawn depends on them all.
  void SettlePending(bool final)
  {
    if (!pend.active || pend.count == 0) {
      pend.active = false;
      return;
    }
    pend.active = false;
    if (!final) {
      Collapse({pend.col, CanvasY(pend.layer, pend.yMin)});
      Collapse({pend.col, CanvasY(pend.layer, pend.yMax)});
      Collapse({pend.col, CanvasY(pend.layer, pend.yLast)});
      return;
    }
    const TDAdiveItems& list = *chart.items_;
    for (std::size_t j = pend.from; j <= pend.to; ++j) {
      const TDAdiveAttr& h = list.attrAt(j);
      if (h.Kind == 3 && h.Layer == pend.layer && Shown(h))
        Collapse(Pixel(h.Layer, list.xy[j].X1, list.xy[j].Y1));
    }
  }

  // ---- sub-pixel draw-to runs ----
  void AddF(TPointF p) { AddF(p.X, p.Y); }

  // A point's coordinates come apart: a point passed whole is spilled as two
  // halves and read back as one, which stalls on every new column.
  void AddF(double x, double y)
  {
    if (bufferF.empty() && !columnF.active)
      CollapseF(penPosF.X, penPosF.Y);
    CollapseF(x, y);
    if (bufferF.size() >= kPolylinePointsF) {
      const TPointF last = bufferF.back();
      canvas.PolylineF(bufferF);
      bufferF.assign(1, last);
    }
  }

  // CollapseF's common step on a linear layer: the points from xy[i] on
  // (before xy[n]) that stay in the open reducible column, taken in one
  // tight pass that keeps only where its extremes lie; returns the index
  // of the first point that does not stay.
  std::size_t ExtendRunF(const TDAdiveXY* xy, std::size_t i, std::size_t n, double kx, double dx, double ky,
                         double dy)
  {
    ColumnF& c = columnF;
    const double dc = deviceColumns;
    const double half = dc / 2;
    const auto col = static_cast<double>(c.col);
    double lo = c.lo.Y, hi = c.hi.Y;
    std::size_t loAt = n, hiAt = n;
    std::size_t j = i;
    for (; j < n; ++j) {
      // Placed as CollapseF places it: the same sums in the same order.
      const double x = kx * xy[j].X1 + dx;
      const double y = ky * xy[j].Y1 + dy;
      const double d = x * dc + half - col;
      if (!(d >= 0 && d < 1) || !(std::abs(y) < HUGE_VAL))
        break;
      // A new extreme comes at random in a noisy column: selected, not
      // branched on, so that it costs no mispredicted jump.
      const bool below = y < lo, above = y > hi;
      lo = below ? y : lo;
      loAt = below ? j : loAt;
      hi = above ? y : hi;
      hiAt = above ? j : hiAt;
    }
    if (j == i)
      return j;
    const auto at = [&](std::size_t k) {
      return static_cast<int>(static_cast<std::size_t>(c.count) + (k - i) + 1);
    };
    if (loAt != n) {
      c.lo = {kx * xy[loAt].X1 + dx, lo};
      c.loAt = at(loAt);
    }
    if (hiAt != n) {
      c.hi = {kx * xy[hiAt].X1 + dx, hi};
      c.hiAt = at(hiAt);
    }
    c.last = {kx * xy[j - 1].X1 + dx, ky * xy[j - 1].Y1 + dy};
    c.count = at(j - 1);
    return j;
  }

  void GrowColumnF(double x, double y)
  {
    ColumnF& c = columnF;
    ++c.count;
    if (y < c.lo.Y) {
      c.lo = {x, y};
      c.loAt = c.count;
    }
    if (y > c.hi.Y) {
      c.hi = {x, y};
      c.hiAt = c.count;
    }
    c.last = {x, y};
  }

  void CollapseF(double x, double y)
  {
    ColumnF& c = columnF;
    // Device columns as the canvas places them: logical x at x * ratio + ratio / 2.
    const double dx = x * deviceColumns + deviceColumns / 2;
    const bool reducible = collapsing && std::isfinite(y) && std::abs(dx) < 1e15;
    // floor without the library call, dx being well inside long long's range
    long long col = reducible ? static_cast<long long>(dx) : 0;
    col -= reducible && dx < static_cast<double>(col) ? 1 : 0;
    if (c.active && reducible && c.reducible && col == c.col) {
      GrowColumnF(x, y);
      return;
    }
    EmitColumnF(false);
    const TPointF p{x, y};
    c = ColumnF{true, reducible, col, p, p, p, p, 1, 1, 1};
  }

  // A column the line goes on from is inked from its lowest to its highest
  // point, and joined to its neighbours: a stroke between its extremes, the
  // one nearer the line's end so far first, shows that. The final column keeps its path
  // to its last point, where the pen stays for what follows.
  void EmitColumnF(bool final)
  {
    ColumnF& c = columnF;
    if (!c.active)
      return;
    c.active = false;
    const auto put = [&](const TPointF& p) {
      if (bufferF.empty() || !(bufferF.back() == p))
        bufferF.push_back(p);
    };
    if (c.count > 2 && !final && !bufferF.empty()) {
      const double from = bufferF.back().Y;
      const bool loFirst = std::abs(from - c.lo.Y) <= std::abs(from - c.hi.Y);
      TPointF a = loFirst ? c.lo : c.hi;
      TPointF b = loFirst ? c.hi : c.lo;
      // A tall column goes upright through its centre: its points spread
      // over the column, and the stroke inks that column alone (and cheaply).
      // A flat one keeps its extremes' own x, which place its ink finer.
      if (upright && (c.hi.Y - c.lo.Y) * deviceColumns >= kUprightColumn)
        a.X = b.X = (static_cast<double>(c.col) + 0.5 - deviceColumns / 2) / deviceColumns;
      put(a);
      put(b);
      return;
    }
    put(c.first);
    if (c.count == 1)
      return;
    put(c.loAt < c.hiAt ? c.lo : c.hi);
    put(c.loAt < c.hiAt ? c.hi : c.lo);
    put(c.last);
  }

  void FlushF()
  {
    EmitColumnF(true);
    if (bufferF.empty())
      return;
    if (bufferF.size() >= 2)
      canvas.PolylineF(bufferF);
    MoveToF(bufferF.back());
    bufferF.clear();
  }

  void MoveToF(TPointF p)
  {
    penPosF = p;
    const auto whole = [](double v) {
      return v == v ? ClipCoord(static_cast<int>(std::clamp(std::floor(v + 0.5), -1e9, 1e9))) : 0;
    };
    penPos = {whole(p.X), whole(p.Y)};
    canvas.MoveTo(penPos.X, penPos.Y);
  }

  void Flush()
  {
    if (subPixel) {
      FlushF();
      return;
    }
    if (collapsing) {
      SettlePending(true);
      if (!column.active)
        return;
      EmitColumn(true);
      const TPoint last = column.last;
      column.active = false;
      if (out.size() >= 2)
        canvas.Polyline(out);
      out.clear();
      penPos = last;
      canvas.MoveTo(last.X, last.Y);
      return;
    }
    if (buffer.empty())
      return;
    canvas.Polyline(buffer);
    penPos = buffer.back();
    canvas.MoveTo(penPos.X, penPos.Y);
    buffer.clear();
  }

  void UpdateCollapsing()
  {
    collapsing = penStyle == psSolid && penWidth <= 1;
  }

  // ---- single items ----
  bool Outside(const TRect& r) const
  {
    TRect common;
    return !IntersectRect(common, r, dataRect);
  }

  void Pixel1(TPoint p, TColor c) { canvas.SetPixels(p.X, p.Y, c); }

  // Pen and brush of a two-point stroke and its end pixels; a stroke on one
  // pixel is drawn as that pixel here, and false comes back.
  bool StrokeEnds(const TDAdiveItem& it, TColor color, TColor fill, TBrushStyle style, TPoint& p1, TPoint& p2)
  {
    SetPenColor(color);
    SetPenStyle(it.PenStyle);
    SetBrush(fill, style);
    p1 = Pixel(it.Layer, it.X1, it.Y1);
    p2 = Pixel(it.Layer, it.X2, it.Y2);
    if (p1 != p2)
      return true;
    Pixel1(p1, color);
    return false;
  }

  // Pen and solid brush of a filled rectangle item and its pixel rectangle.
  TRect SolidRect(const TDAdiveItem& it, TColor penColor, TColor fill)
  {
    SetPenColor(penColor);
    SetBrush(fill, bsSolid);
    SetPenStyle(it.PenStyle);
    const TPoint p1 = Pixel(it.Layer, it.X1, it.Y1);
    const TPoint p2 = Pixel(it.Layer, it.X2, it.Y2);
    return Ordered(p1.X, p1.Y, p2.X, p2.Y);
  }

  void Line(const TDAdiveItem& it, TColor color, TColor fill)
  {
    if (subPixel) {
      SetPenColor(color);
      SetPenStyle(it.PenStyle);
      SetBrush(fill, brushStyle);
      canvas.PolylineF({PixelF(it.Layer, it.X1, it.Y1), PixelF(it.Layer, it.X2, it.Y2)});
      return;
    }
    TPoint p1;
    TPoint p2;
    if (!StrokeEnds(it, color, fill, brushStyle, p1, p2))
      return;
    canvas.MoveTo(p1.X, p1.Y);
    canvas.LineTo(p2.X, p2.Y);
  }

  void Box(const TDAdiveItem& it, TColor color, TColor fill, TPoint p1, TPoint p2, bool ellipse)
  {
    SetPenColor(color);
    SetBrush(fill, it.Transparent ? bsClear : bsSolid);
    SetPenStyle(it.PenStyle);
    if (p1 == p2) {
      Pixel1(p1, color);
      return;
    }
    const TRect r = Ordered(p1.X, p1.Y, p2.X, p2.Y);
    if (ellipse)
      canvas.Ellipse(r.Left, r.Top, r.Right + 1, r.Bottom + 1);
    else
      canvas.Rectangle(r.Left, r.Top, r.Right + 1, r.Bottom + 1);
  }

  // The box through the centres of its corner positions, as Box draws it.
  void EllipseF(const TDAdiveItem& it, TColor color, TColor fill)
  {
    SetPenColor(color);
    SetBrush(fill, it.Transparent ? bsClear : bsSolid);
    SetPenStyle(it.PenStyle);
    const TPointF a = PixelF(it.Layer, it.X1 - it.X2, it.Y1 + it.Y2);
    const TPointF b = PixelF(it.Layer, it.X1 + it.X2, it.Y1 - it.Y2);
    canvas.EllipseF(std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X) + 1, std::max(a.Y, b.Y) + 1);
  }

  void FramedRect(const TDAdiveItem& it, TColor fill)
  {
    const TRect r = SolidRect(it, fill, fill);
    if (r.Left == r.Right && r.Top == r.Bottom)
      Pixel1({r.Left, r.Top}, fill);
    else
      canvas.FillRect(r);
    const int l = r.Left, t = r.Top, rt = r.Right, b = r.Bottom;
    const auto path = [&](TColor c, std::vector<TPoint> pts) {
      SetPenColor(c);
      canvas.Polyline(pts);
    };
    switch (it.FrameStyle) {
      case fsLowered:
      case fsRaised: {
        const bool lowered = it.FrameStyle == fsLowered;
        path(lowered ? it.FrameColorDark : it.FrameColorLight, {{l, b}, {l, t}, {rt, t}});
        path(lowered ? it.FrameColorLight : it.FrameColorDark, {{rt, t}, {rt, b}, {l, b}});
        break;
      }
      case fsEmbossed:
      case fsEngraved: {
        const bool embossed = it.FrameStyle == fsEmbossed;
        path(embossed ? it.FrameColorDark : it.FrameColorLight,
             {{l + 1, b}, {l + 1, t + 1}, {rt, t + 1}, {rt, b}, {l + 1, b}});
        path(embossed ? it.FrameColorLight : it.FrameColorDark,
             {{l, b - 1}, {l, t}, {rt - 1, t}, {rt - 1, b - 1}, {l, b - 1}});
        break;
      }
      default: break;
    }
  }

  void Bar(const TDAdiveItem& it, TColor color, TColor fill)
  {
    const TRect r = SolidRect(it, color, fill);
    const double angle = it.KindValue * std::numbers::pi / 180;
    const int a = Nint(std::cos(angle) * it.KindValue2);
    const int b = -Nint(std::sin(angle) * it.KindValue2);
    int x1 = r.Left;
    int x2 = r.Right;
    if (it.KindValue > 90)
      std::swap(x1, x2);
    const int yTop = r.Top;
    const int yBottom = r.Bottom;
    canvas.Polygon({{x1, yTop}, {x1 + a, yTop + b}, {x2 + a, yTop + b}, {x2, yTop}});
    canvas.Polygon({{x2 + a, yTop + b}, {x2, yTop}, {x2, yBottom}, {x2 + a, yBottom + b}});
    canvas.Rectangle(r.Left, r.Top, r.Right + 1, r.Bottom + 1);
  }

  void Text(const TDAdiveItem& it, TColor color)
  {
    const TPoint p = Pixel(it.Layer, it.X1, it.Y1);
    TFont& font = *canvas.Font();
    if (canvas.IsPrinter())
      font.SetPixelsPerInch(canvas.PixelsPerInch());
    if (font.Style() != chart.textFontStyle_)
      font.SetStyle(chart.textFontStyle_);
    if (font.Size() != it.KindValue)
      font.SetSize(it.KindValue);
    const TSize size = canvas.TextExtent(it.Text);
    int x = p.X;
    if (chart.textAlignment_ == taRightJustify)
      x -= size.cx;
    else if (chart.textAlignment_ == taCenter)
      x -= size.cx / 2;
    const int y = p.Y - size.cy / 2;
    if (Outside(Bounds(x, y, size.cx, size.cy)))
      return;
    SetFontColor(color);
    SetBrush(chart.textBkColor_, chart.textBkStyle_ == tbSolid ? bsSolid : bsClear);
    if (subPixel) {
      const TPointF f = PixelF(it.Layer, it.X1, it.Y1);
      canvas.TextOutF(f.X + (x - p.X), f.Y + (y - p.Y), it.Text);
      return;
    }
    canvas.TextOut(x, y, it.Text);
  }

  void Mark(const TDAdiveItem& it, TColor color)
  {
    const TPoint p = Pixel(it.Layer, it.X1, it.Y1);
    if (canvas.IsPrinter() && it.Mark > 47) {
      canvas.Font()->SetPixelsPerInch(canvas.PixelsPerInch());
      canvas.Font()->SetSize(it.KindValue);
    }
    // Fixed shapes stay within a few pixels; a character mark within its cell.
    int reach = 16;
    if (it.Mark > 47)
      reach = std::max(reach, 2 * canvas.TextHeight("W"));
    TRect r = Bounds(p.X, p.Y, 1, 1);
    InflateRect(r, reach, reach);
    if (Outside(r))
      return;
    SetPenColor(color);
    SetPenStyle(it.PenStyle);
    if (subPixel) {
      const TPointF f = PixelF(it.Layer, it.X1, it.Y1);
      DrawMarkOnCanvasF(canvas, it.Mark, f.X, f.Y);
    } else {
      DrawMarkOnCanvas(canvas, it.Mark, p.X, p.Y);
    }
    if (it.Mark > 47)
      fontColor = canvas.Font()->Color();
  }

  void MoveTo(TPoint p)
  {
    penPos = p;
    penPosF = {double(p.X), double(p.Y)};
    canvas.MoveTo(p.X, p.Y);
  }

  void RelLine(const TDAdiveItem& it, TColor color, TColor fill)
  {
    const TPoint target{penPos.X + Nint(it.X1), penPos.Y + Nint(it.Y1)};
    SetPenColor(color);
    SetPenStyle(it.PenStyle);
    SetBrush(fill, brushStyle);
    canvas.MoveTo(penPos.X, penPos.Y);
    canvas.LineTo(target.X, target.Y);
    Pixel1(target, color);
    MoveTo(target);
  }

  void Arrow(const TDAdiveItem& it, TColor color, TColor fill)
  {
    TPoint p1;
    TPoint p2;
    if (!StrokeEnds(it, color, fill, it.Transparent ? bsClear : bsSolid, p1, p2))
      return;
    // The line takes in its end pixel; the head follows the true direction.
    canvas.MoveTo(p1.X, p1.Y);
    canvas.LineTo(p2.X, p2.Y);
    Pixel1(p2, color);
    if (it.KindValue < 1)
      return;
    const double dx = p2.X - p1.X;
    const double dy = p2.Y - p1.Y;
    double a;
    if (dx == 0)
      a = dy >= 1 ? std::numbers::pi : 0;
    else
      a = std::atan(dy / dx) + (dx < 0 ? 3 * std::numbers::pi / 2 : std::numbers::pi / 2);
    const double spread = 20 * std::numbers::pi / 180;
    const double l = it.KindValue;
    const TPoint h1{p2.X - Nint(std::sin(a + spread) * l), p2.Y + Nint(std::cos(a + spread) * l)};
    const TPoint h2{p2.X - Nint(std::sin(a - spread) * l), p2.Y + Nint(std::cos(a - spread) * l)};
    if (it.Transparent) {
      canvas.MoveTo(p2.X, p2.Y);
      canvas.LineTo(h1.X, h1.Y);
      canvas.MoveTo(p2.X, p2.Y);
      canvas.LineTo(h2.X, h2.Y);
      return;
    }
    canvas.Polygon({p2, h1, h2});
  }

  void DrawItem(const TDAdiveItem& it, TColor color, TColor fill)
  {
    switch (it.Kind) {
      case 1: Mark(it, color); break;
      case 2: Line(it, color, fill); break;
      case 4: Box(it, color, fill, Pixel(it.Layer, it.X1, it.Y1), Pixel(it.Layer, it.X2, it.Y2), false); break;
      case 5: FramedRect(it, fill); break;
      case 6: Bar(it, color, fill); break;
      case 7: Text(it, color); break;
      case 8:
        if (subPixel)
          MoveToF(PixelF(it.Layer, it.X1, it.Y1));
        else
          MoveTo(Pixel(it.Layer, it.X1, it.Y1));
        break;
      case 9:
        if (subPixel)
          EllipseF(it, color, fill);
        else
          Box(it, color, fill, Pixel(it.Layer, it.X1 - it.X2, it.Y1 + it.Y2),
              Pixel(it.Layer, it.X1 + it.X2, it.Y1 - it.Y2), true);
        break;
      case 12: MoveTo({penPos.X + Nint(it.X1), penPos.Y + Nint(it.Y1)}); break;
      case 13: RelLine(it, color, fill); break;
      case 14: Arrow(it, color, fill); break;
      default: break;
    }
  }

  // The items from `from` on.
  void Items(std::size_t from = 0)
  {
    chart.items_->summarize();
    const TDAdiveItems& list = *chart.items_;
    const std::size_t count = list.size();
    UpdateCollapsing();
    for (std::size_t r = from == 0 ? 0 : list.runOf(from); r < list.runs.size(); ++r) {
      const std::size_t first = std::max(list.runs[r], from);
      const std::size_t end = r + 1 < list.runs.size() ? list.runs[r + 1] : count;
      const TDAdiveAttr& a = list.runAttr[r];
      if (!Shown(a))
        continue;
      const TColor color = bw ? clBlack : a.Color;
      const TColor fill = bw ? clSilver : a.FillColor;
      const int width = std::max(a.LineWidth, 1);
      if (width != penWidth) {
        Flush();
        SetPenWidth(width);
        UpdateCollapsing();
      }
      if (a.Kind != 3) {
        for (std::size_t i = first; i < end; ++i) {
          Flush();
          DrawItem(list[i], color, fill);
          UpdateCollapsing();
        }
        continue;
      }
      const auto style = static_cast<TPenStyle>(a.PenStyle);
      if (color != penColor || style != penStyle || fill != brushColor) {
        Flush();
        SetPenColor(color);
        SetPenStyle(style);
        SetBrush(fill, brushStyle);
        UpdateCollapsing();
      }
      DrawToRun(a.Layer, list, r, first, end);
    }
    Flush();
    SetPenWidthForce(1);
  }

  // A run whose x never falls, drawn with a solid pen, is walked only where
  // it can reach the canvas: the segments to and from the parts left out
  // (first item to the last before the view, first after it to the last
  // item) light the same pixels, all outside.
  void DrawToRun(int layer, const TDAdiveItems& list, std::size_t r, std::size_t first, std::size_t end)
  {
    const auto walk = [&](std::size_t from, std::size_t to) {
      list.xy.forSpans(from, to, [&](const TDAdiveXY* xy, std::size_t n, std::size_t at) {
        DrawToSpan(layer, xy, n, at);
      });
    };
    const AxisMap& mx = xMap[static_cast<std::size_t>(layer)];
    // On a logarithmic axis x maps in order above the floor only: values at
    // or below it stand at the axis's end.
    if (!list.runSorted[r] || penStyle != psSolid || mx.k == 0 || end - first < 64 ||
        (mx.log && !(list.xy[first].X1 > kLogFloor))) {
      walk(first, end);
      return;
    }
    const TRect clip = canvas.ClipRect();
    const int reach = penWidth + 2;
    const TDAdiveSpan view = VisibleSpan(list, first, end, mx, clip.Left - shiftX - reach, clip.Right - shiftX + reach);
    const std::size_t from = std::max(first + 1, view.from) - 1;
    const std::size_t to = std::min(end, view.to + 1);
    if (from > first)
      walk(first, first + 1);
    const auto columns = static_cast<std::size_t>(clip.Width() + 2 * reach);
    // Sub-pixel drawing keeps each point's own x, so the summary (which has
    // none for its extremes) serves only where a device column's ink is one
    // vertical run anyway.
    const std::size_t perColumn = subPixel ? static_cast<std::size_t>(32 * deviceColumns) : kScanFrom;
    if (to - from <= perColumn * columns)
      walk(from, to);
    else if (collapsing && !subPixel && to - from <= kScanTo * columns)
      ScanColumns(layer, list, from, to, walk);
    else
      Columns(layer, list, from, to, subPixel ? columns * static_cast<std::size_t>(deviceColumns) : columns, walk);
    if (to < end)
      walk(end - 1, end);
  }

  // Many points per pixel column: of each column only its first and last
  // point and its extremes from the summary, which is what collapsing them
  // keeps. Where the polyline may end, in the last column, the extremes
  // leave out the points at the last one's pixel that close it, as a
  // collapsed column's end does; a sub-pixel line's last column keeps its
  // first, extremes and last points where they lie, as its end shades the
  // next column by them. A wide pen's round joins and ends make its stroke
  // the points' segments each widened by a disc: within a column those
  // segments are upright on one x, so the column's first, extremes and
  // last stroke the same shape as all its points (its edge pixels rounded
  // as any other split of the line into polylines rounds them). On a
  // logarithmic y axis the extremes stand for the column only where every
  // y is above the axis's floor: the values at or below it share one
  // pixel, out of order.
  template <typename Walk>
  void Columns(int layer, const TDAdiveItems& list, std::size_t from, std::size_t to, std::size_t columns,
               Walk& walk)
  {
    const AxisMap& mx = xMap[static_cast<std::size_t>(layer)];
    // Sub-pixel drawing sums up device columns, so that the extremes stand
    // in the column they ink.
    AxisMap cols = mx;
    if (subPixel) {
      cols.k *= deviceColumns;
      cols.d = (cols.d + 0.5L) * deviceColumns - 0.5L;
    }
    // The first point joins the line so far as any point does; the summary
    // then takes its column on.
    std::size_t walked = from;
    if (!subPixel)
      walk(from, ++walked);
    const QuickAxis quickX(mx);
    const QuickAxis quickY(yMap[static_cast<std::size_t>(layer)]);
    const QuickAxis quickCols(cols);
    const bool logY = yMap[static_cast<std::size_t>(layer)].log;
    std::size_t length = (to - from) / std::max<std::size_t>(columns, 1);
    constexpr std::size_t kAhead = 8;
    std::size_t column = 0;
    std::size_t start = from;  // the end of the first column
    for (std::size_t a = from, b = from; a < to; a = b) {
      const bool first = a == from;
      b = NextColumn(list, a, to, quickCols, length);
      // The first column is the point before the view alone: the next is
      // as long as the average, not as it (a short hint walks a column).
      if (first)
        start = b;
      else
        length = b - a;
      // Each column's first reads lie far from the last one's: those of
      // eight columns are asked for together, so that their misses (and the
      // page walks before them) overlap, and eight columns before they are
      // read, so that the first of them need not wait either. Where they
      // start comes from the average column so far: the last one's length,
      // an item or so off, would miss by lines sixteen columns on.
      if (column++ % kAhead == 0) {
        const double average =
            column > 1 ? static_cast<double>(b - start) / static_cast<double>(column - 1) : static_cast<double>(length);
        for (std::size_t k = first ? 1 : kAhead + 1; k <= 2 * kAhead; ++k)
          list.prefetchColumn(b + static_cast<std::size_t>(static_cast<double>(k) * average + 0.5), length);
      }
      std::size_t end = b;
      if (b == to && !subPixel && collapsing)
        end = ClosingRun(layer, list, a, b);
      double lo = 0;
      double hi = 0;
      if (b - a <= 4 || end == a || !list.extremes(a, end, lo, hi) || (logY && !(lo > kLogFloor))) {
        walk(std::max(a, walked), b);
        continue;
      }
      if (subPixel && b == to) {
        if (!std::isfinite(lo) || !std::isfinite(hi)) {
          walk(a, b);
          continue;
        }
        // The end of a sub-pixel line shades the next column by where its
        // last column's points lie: its first, its extremes in their order
        // and its last, each placed as walking them all would.
        const std::size_t i = list.firstWith(a, b, lo);
        const std::size_t j = list.firstWith(a, b, hi);
        if (i == b || j == b) {
          walk(a, b);
          continue;
        }
        for (const std::size_t k : {a, std::min(i, j), std::max(i, j), b - 1})
          walk(k, k + 1);
        continue;
      }
      if (subPixel) {
        // The summary keeps no x of its extremes: they stand in the middle
        // of the column, less than a pixel from where they lie.
        const TPointF first = PixelF(layer, list.xy[a].X1, list.xy[a].Y1);
        const TPointF last = PixelF(layer, list.xy[b - 1].X1, list.xy[b - 1].Y1);
        const double mid = (first.X + last.X) / 2;
        double yLo = PixelF(layer, list.xy[a].X1, lo).Y;
        double yHi = PixelF(layer, list.xy[a].X1, hi).Y;
        if (std::abs(first.Y - yLo) > std::abs(first.Y - yHi))
          std::swap(yLo, yHi);  // the shorter way round
        AddF(first);
        if (collapsing) {
          AddF({mid, yLo});
          AddF({mid, yHi});
        } else {
          // A wide pen swept across the column from its first point's x to
          // its last's, as its points' zigzag sweeps it: there, a column
          // drawn through its middle would look thinner.
          AddF({first.X, yLo});
          AddF({first.X, yHi});
          AddF({last.X, yHi});
          AddF({last.X, yLo});
        }
        AddF(last);
        continue;
      }
      const int x = ClipCoord(quickX.Pixel(list.xy[a].X1)) + shiftX;
      const auto y = [&](double v) { return ClipCoord(quickY.Pixel(v)) + shiftY; };
      if (!collapsing) {
        for (const double v : {list.xy[a].Y1, lo, hi, list.xy[b - 1].Y1})
          Add({x, y(v)});
        continue;
      }
      SettlePending(false);
      Collapse({x, y(list.xy[a].Y1)});
      Collapse({x, y(lo)});
      Collapse({x, y(hi)});
      // An extreme at the closing pixel was left before the line came back
      // to it, which inks that pixel: the point before the closing run, at
      // another pixel, keeps that so.
      if (end < b)
        Collapse({x, y(list.xy[end - 1].Y1)});
      Collapse({x, y(list.xy[b - 1].Y1)});
    }
  }

  // Columns of a few points to over a hundred: each point read once, in
  // order, and tested against where x rounds into the next column; only the
  // first point of each column is mapped. A column's first, lowest, highest
  // and last point are what collapsing all its points keeps. Cheaper than
  // the summary's reads per column up to about 160 points, and than mapping
  // every point from two.
  template <typename Walk>
  void ScanColumns(int layer, const TDAdiveItems& list, std::size_t from, std::size_t to, Walk& walk)
  {
    const QuickAxis mx(xMap[static_cast<std::size_t>(layer)]);
    const QuickAxis my(yMap[static_cast<std::size_t>(layer)]);
    // The first point joins the line so far as any point does.
    walk(from, from + 1);
    const TDAdiveXY first = list.xy[from];
    int c = ClipCoord(mx.Pixel(first.X1));
    double safe = mx.Safe(c);
    std::size_t a = from;
    double yFirst = first.Y1, yLo = yFirst, yHi = yFirst, yLast = yFirst;
    // 0 while every y is finite, then NaN for good.
    double undefined = yFirst - yFirst;
    const bool logY = yMap[static_cast<std::size_t>(layer)].log;
    const auto close = [&](std::size_t b) {
      if (undefined != 0 || (logY && !(yLo > kLogFloor))) {
        // Undefined or infinite values, or values at a logarithmic axis's
        // floor: as each point maps them.
        walk(std::max(a, from + 1), b);
        return;
      }
      SettlePending(false);
      const auto y = [&](double v) { return ClipCoord(my.Pixel(v)) + shiftY; };
      PutColumn(c + shiftX, y(yFirst), y(yLo), y(yHi), y(yLast));
    };
    list.xy.forSpans(from + 1, to, [&](const TDAdiveXY* p, std::size_t n, std::size_t at) {
      for (std::size_t k = 0; k < n;) {
        // x only grows: four points short of the edge on one comparison.
        if (k + 4 <= n && p[k + 3].X1 < safe) {
          const double y0 = p[k].Y1, y1 = p[k + 1].Y1, y2 = p[k + 2].Y1, y3 = p[k + 3].Y1;
          yLo = std::min(yLo, std::min(std::min(y0, y1), std::min(y2, y3)));
          yHi = std::max(yHi, std::max(std::max(y0, y1), std::max(y2, y3)));
          undefined += ((y0 - y0) + (y1 - y1)) + ((y2 - y2) + (y3 - y3));
          yLast = y3;
          k += 4;
          continue;
        }
        const double x = p[k].X1;
        const double y = p[k].Y1;
        ++k;
        if (!(x < safe)) {
          const int px = ClipCoord(mx.Pixel(x));
          if (px != c) {
            close(at + k - 1);
            a = at + k - 1;
            c = px;
            safe = mx.Safe(c);
            yFirst = yLo = yHi = yLast = y;
            undefined = y - y;
            continue;
          }
        }
        yLo = std::min(yLo, y);
        yHi = std::max(yHi, y);
        yLast = y;
        undefined += y - y;
      }
    });
    // Where the polyline may end, whether its last pixel is drawn depends
    // on every point of the column: walked.
    walk(std::max(a, from + 1), to);
  }

  // A column of points at x, given by the pixels of its first, lowest,
  // highest and last point: what collapsing them one by one keeps, set at
  // once where it does not go on from the column before. Not for the
  // column that may end the polyline, whose end needs all its points.
  void PutColumn(int x, int first, int lo, int hi, int last)
  {
    Column& c = column;
    if (c.active && c.x == x) {
      Collapse({x, first});
      Collapse({x, lo});
      Collapse({x, hi});
      Collapse({x, last});
      return;
    }
    if (c.active)
      EmitColumn(false);
    c.active = true;
    c.x = x;
    c.first = {x, first};
    c.last = {x, last};
    c.yMin = c.prevMin = std::min(lo, hi);  // a mirrored axis turns them round
    c.yMax = c.prevMax = std::max(lo, hi);
    c.count = c.yMin == c.yMax ? 1 : 2;
  }

  // Of a column [a, b) that may end the polyline: where the points at its
  // last point's pixel that close it start (a when they are all of it, and
  // the column is walked instead).
  std::size_t ClosingRun(int layer, const TDAdiveItems& list, std::size_t a, std::size_t b) const
  {
    const int y = CanvasY(layer, list.xy[b - 1].Y1);
    return list.trailingRun(a, b, [&](double v) { return CanvasY(layer, v) == y; });
  }

  // Items at..at+n-1 of a draw-to run, their points in xy[0..n).
  void DrawToSpan(int layer, const TDAdiveXY* xy, std::size_t n, std::size_t at)
  {
    if (subPixel) {
      const AxisMap& ax = xMap[static_cast<std::size_t>(layer)];
      const AxisMap& ay = yMap[static_cast<std::size_t>(layer)];
      if (ax.log || ay.log) {
        for (std::size_t i = 0; i < n; ++i)
          AddF(PixelF(layer, xy[i].X1, xy[i].Y1));
        return;
      }
      // Linear axes in doubles: a hundredth of a pixel needs no more.
      const double kx = static_cast<double>(ax.k), dx = static_cast<double>(ax.d) + shiftX;
      const double ky = static_cast<double>(ay.k), dy = static_cast<double>(ay.d) + shiftY;
      for (std::size_t i = 0; i < n; ++i) {
        if (columnF.active && columnF.reducible) {
          i = ExtendRunF(xy, i, n, kx, dx, ky, dy);
          if (i == n)
            break;
        }
        AddF(kx * xy[i].X1 + dx, ky * xy[i].Y1 + dy);
      }
      return;
    }
    const QuickAxis mx(xMap[static_cast<std::size_t>(layer)]);
    const QuickAxis my(yMap[static_cast<std::size_t>(layer)]);
    for (std::size_t i = 0; i < n; ++i) {
      if (collapsing && pend.active && pend.layer == layer) {
        i = PendRun(xy, i, n, at);
        if (i == n)
          break;
      }
      SettlePending(false);
      const int rawX = mx.Pixel(xy[i].X1);
      Add({ClipCoord(rawX) + shiftX, ClipCoord(my.Pixel(xy[i].Y1)) + shiftY});
      // A column's bounds in world units cost two divisions: worth it only
      // where points crowd, seen by a third point in the same column.
      sameColumn = rawX == lastRawX && layer == lastLayer ? sameColumn + 1 : 0;
      lastRawX = rawX;
      lastLayer = layer;
      if (collapsing && sameColumn >= 2)
        StartPending(layer, rawX, at + i + 1);
    }
  }
  // Column and layer of the point DrawToSpan placed last, and how many
  // points before it in a row shared them.
  int lastRawX = 0;
  int lastLayer = 0;
  int sameColumn = 0;

  // ---- grid ----
  struct GridAxis {
    double lo = 0, hi = 0;
    double g = 0;
    bool log = false;
    const TScale* scale = nullptr;
  };

  static double SnappedLog10(double v)
  {
    const double l = std::log10(v);
    const double r = std::round(l);
    return std::fabs(l - r) < 1e-14 ? r : l;
  }

  static double First(const GridAxis& a)
  {
    if (a.g == 0) {
      if (a.scale->NumTicks() >= 1)
        return a.scale->TickValue(1);
      return std::min(a.scale->RangeLow(), a.scale->RangeHigh());
    }
    if (!a.log || a.g > 0)
      return std::ceil(a.lo / a.g) * a.g;
    const double l = SnappedLog10(a.lo);
    const double e = std::floor(l);
    const double m = static_cast<double>(Nint(std::pow(10.0, l - e)));
    if (a.g == -1)
      return std::pow(10.0, std::ceil(l));
    if (a.g == -2)
      return std::pow(10.0, e) * (m <= 2 ? 2 : m <= 5 ? 5 : 10);
    if (a.g == -3)
      return std::pow(10.0, e) * m;
    return a.lo;
  }

  static double Next(const GridAxis& a, double v, int k)
  {
    if (a.g == 0) {
      if (k < 1 || k > a.scale->NumTicks())
        return std::max(a.scale->RangeLow(), a.scale->RangeHigh());
      return a.scale->TickValue(k);
    }
    if (!a.log || a.g > 0)
      return v + std::fabs(a.g);
    if (a.g == -1)
      return 10 * v;
    const double l = SnappedLog10(v);
    const double e = std::floor(l);
    const double m = static_cast<double>(Nint(std::pow(10.0, l - e)));
    if (a.g == -2)
      return std::pow(10.0, e) * (m < 2 ? 2 : m < 5 ? 5 : 10);
    return std::pow(10.0, e) * (m + 1);
  }

  // The grid values below the larger range end, at most 1000.
  static std::vector<double> Values(const GridAxis& a)
  {
    std::vector<double> v;
    if (a.log && !(a.lo > 0))
      return v;
    double x = First(a);
    for (int k = 2; v.size() < 1000 && std::isfinite(x) && x < a.hi; ++k) {
      v.push_back(x);
      x = Next(a, x, k);
    }
    return v;
  }

  void Grid()
  {
    const int layer = chart.currentLayer_;
    const TScaleProps& xs = *chart.xProps_[static_cast<std::size_t>(layer)];
    const TScaleProps& ys = *chart.yProps_[static_cast<std::size_t>(layer)];
    GridAxis ax{std::min(xs.RangeLow(), xs.RangeHigh()), std::max(xs.RangeLow(), xs.RangeHigh()), chart.gridDx_,
                xs.Logarithmic(), chart.xScales_[static_cast<std::size_t>(layer)]};
    GridAxis ay{std::min(ys.RangeLow(), ys.RangeHigh()), std::max(ys.RangeLow(), ys.RangeHigh()), chart.gridDy_,
                ys.Logarithmic(), chart.yScales_[static_cast<std::size_t>(layer)]};
    canvas.Pen()->SetColor(chart.gridColor_);
    canvas.Brush()->SetColor(chart.chartColor_);
    canvas.Brush()->SetStyle(bsSolid);
    const GridStyleType style = chart.gridStyle_;
    const std::vector<double> xv = Values(ax);
    const std::vector<double> yv = Values(ay);
    if (style == gsPoints) {
      int drawn = 0;
      for (double x : xv)
        for (double y : yv)
          if (drawn++ < 1000)
            Pixel1(Pixel(layer, x, y), chart.gridColor_);
      return;
    }
    const bool dotted = style == gsHorizDotLines || style == gsVertDotLines || style == gsDotLines;
    canvas.Pen()->SetStyle(dotted ? psDot : psSolid);
    const bool vert = style == gsVertLines || style == gsVertDotLines || style == gsLines || style == gsDotLines;
    const bool horiz = style == gsHorizLines || style == gsHorizDotLines || style == gsLines || style == gsDotLines;
    const auto line = [&](TPoint a, TPoint b) {
      canvas.MoveTo(a.X, a.Y);
      canvas.LineTo(b.X, b.Y);
    };
    if (vert) {
      for (double x : xv)
        line(Pixel(layer, x, ys.RangeLow()), Pixel(layer, x, ys.RangeHigh()));
    }
    if (horiz) {
      for (double y : yv)
        line(Pixel(layer, xs.RangeLow(), y), Pixel(layer, xs.RangeHigh(), y));
    }
    canvas.Pen()->SetStyle(psSolid);
  }

  // ---- text labels ----
  void Label(const TTextLabel& l)
  {
    int x = Nint(l.PosX());
    int y = Nint(l.PosY());
    if (l.AttachToData() != tlamNone) {
      int px = 0;
      int py = 0;
      chart.WorldToScreen(l.Layer(), l.PosX(), l.PosY(), px, py);
      if (l.AttachToData() != tlamYOnly)
        x = px;
      if (l.AttachToData() != tlamXOnly)
        y = py;
    }
    x = ClipCoord(x) + shiftX;
    y = ClipCoord(y) + shiftY;
    canvas.SetFont(l.Font());
    if (canvas.IsPrinter()) {
      canvas.Font()->SetPixelsPerInch(canvas.PixelsPerInch());
      canvas.Font()->SetSize(l.Font()->Size());
    }
    canvas.Pen()->SetColor(l.ColorBorder());
    canvas.Pen()->SetStyle(psSolid);
    canvas.Brush()->SetColor(l.ColorBkg());
    canvas.Brush()->SetStyle(l.Transparent() ? bsClear : bsSolid);
    const std::vector<std::string> lines = SplitLines(l.Caption());
    const int n = static_cast<int>(lines.size());
    int w = 0;
    for (const std::string& s : lines)
      w = std::max(w, canvas.TextWidth(s));
    if (w == 0)
      w = canvas.TextWidth(l.Caption());
    const int h = canvas.TextHeight(l.Caption());
    if (l.VerticalAlignment() == vaTop)
      y += h;
    else if (l.VerticalAlignment() == vaCenter)
      y += h / 2;
    if (l.Alignment() == taRightJustify)
      x -= w;
    else if (l.Alignment() == taCenter)
      x -= w / 2;
    const TRect r{x - 4, y - h * n - 2, x + w + 4, y + 2};
    const auto fillBox = [&]() {
      if (l.Transparent())
        return;
      canvas.Pen()->SetColor(l.ColorBkg());
      canvas.Rectangle(r);
      canvas.Pen()->SetColor(l.ColorBorder());
    };
    switch (l.Mode()) {
      case tlsimple: fillBox(); break;
      case tlBox: canvas.Rectangle(r); break;
      case tlUnderline:
        fillBox();
        canvas.MoveTo(x, y);
        canvas.LineTo(x + w, y);
        break;
      case tlShadow: {
        TRect s = r;
        OffsetRect(s, l.ShadowDx(), l.ShadowDy());
        canvas.Pen()->SetColor(l.ColorShadow());
        canvas.Brush()->SetColor(l.ColorShadow());
        canvas.Rectangle(s);
        canvas.Pen()->SetColor(l.ColorBorder());
        canvas.Brush()->SetColor(l.ColorBkg());
        canvas.Brush()->SetStyle(l.Transparent() ? bsClear : bsSolid);
        canvas.Rectangle(r);
        break;
      }
      default: break;
    }
    if (n == 1) {
      canvas.TextOut(x, y - h, l.Caption());
      return;
    }
    for (int k = 0; k < n; ++k) {
      const std::string& s = lines[static_cast<std::size_t>(k)];
      int dx = 0;
      if (l.Alignment() == taRightJustify)
        dx = w - canvas.TextWidth(s);
      else if (l.Alignment() == taCenter)
        dx = (w - canvas.TextWidth(s)) / 2;
      canvas.TextOut(x + dx, y - h * (n - k), s);
    }
  }

  void Labels()
  {
    for (int n = kDAdiveTextLabels; n >= 1; --n) {
      if (chart.labels_[static_cast<std::size_t>(n)] == nullptr)
        continue;  // never used: off
      const TTextLabel& l = *chart.labels_[static_cast<std::size_t>(n)];
      if (l.Mode() == tlOff || !l.Visible() || !chart.LayerVisible(l.Layer()))
        continue;
      Label(l);
    }
  }
};

void TCustomDAdive::DrawItems(TCanvas& canvas, int left, int top, bool blackAndWhite, bool noGrid)
{
  ItemsNeeded();
  const int eventLeft = marginLeft_ - left;
  const int eventTop = marginTop_ - top;
  if (OnBeforeRenderData) {
    const TColor brush = canvas.Brush()->Color();
    const TColor pen = canvas.Pen()->Color();
    TCanvas* target = &canvas;
    OnBeforeRenderData(this, target, eventTop, eventLeft);
    canvas.Brush()->SetColor(brush);
    canvas.Pen()->SetColor(pen);
  }
  TDAdiveRenderer r(*this, canvas, left, top, blackAndWhite);
  if (gridStyle_ != gsNone && !noGrid)
    r.Grid();
  r.Begin();
  r.Items();
  r.Labels();
  if (OnDataRendered) {
    TCanvas* target = &canvas;
    OnDataRendered(this, target, eventTop, eventLeft);
  }
  const int a = DataWidth();
  const int b = DataHeight();
  canvas.Pen()->SetColor(chartFrameColor_);
  canvas.Pen()->SetStyle(psSolid);
  canvas.Pen()->SetWidth(1);
  // Smooth at a whole ratio the frame's pixels are whole device pixels: four
  // bars give them with square corners, where a smooth stroke rounds three
  // corners, notches the fourth and outlines the frame at many times the cost.
  const double ratio = canvas.DevicePixelRatio();
  if (canvas.Smooth() && ratio == std::floor(ratio) && a >= 0 && b >= 0) {
    TBrush& brush = *canvas.Brush();
    const TColor color = brush.Color();
    const TBrushStyle style = brush.Style();
    brush.SetColor(chartFrameColor_);
    brush.SetStyle(bsSolid);
    canvas.FillRect(Rect(left, top, left + a + 1, top + 1));
    canvas.FillRect(Rect(left, top + b, left + a + 1, top + b + 1));
    canvas.FillRect(Rect(left, top + 1, left + 1, top + b));
    canvas.FillRect(Rect(left + a, top + 1, left + a + 1, top + b));
    brush.SetColor(color);
    brush.SetStyle(style);
    return;
  }
  canvas.Polyline({{left, top}, {left + a, top}, {left + a, top + b}, {left, top + b}, {left, top}});
}


// The items from `from` on, going on from where item from - 1 (a move-to or
// draw-to) left the pen.
void TCustomDAdive::DrawAppended(TCanvas& canvas, int a, int b, std::size_t from)
{
  TDAdiveRenderer r(*this, canvas, a, b, false);
  r.Begin();
  const TDAdiveXY p = items_->xy[from - 1];
  const int layer = items_->attrAt(from - 1).Layer;
  if (r.subPixel)
    r.MoveToF(r.PixelF(layer, p.X1, p.Y1));
  else
    r.MoveTo(r.Pixel(layer, p.X1, p.Y1));
  r.Items(from);
}

}  // namespace vrk
