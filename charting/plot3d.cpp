/*
 * Draws a grid of values as a colour-coded surface inside a rotatable 3D box with labelled axis
 * scales, and turns mouse drags into rotation, zoom or pan. Paint clears and clips the control,
 * then runs a short-lived Drawing. Drawing projects the box corners through the view matrix and
 * draws, in order, the back faces, the cells from far to near, the front edges and the scales.
 * DrawCells leaves each node's screen position in screenX_/screenY_, a paint number in order_ and
 * a per-cell drawn flag in cellDrawn_, which ReportCellUnderMouse reads back to find the cell
 * under the pointer. Setters validate and store a value, then Changed repaints; GridChanged keeps
 * the side matrices sized to the grid.
 */
#include "charting/plot3d.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <utility>

#include "base/stringl.h"
#include "charting/view3d_p.h"
#include "numerics/math1.h"
#include "numerics/matrix.h"
#include "platform/sysutils.h"

namespace vrk {

using namespace view3d;

namespace {

// The canvas walks every pixel of a line, so far-off points are pulled in to
// keep a paint of absurd values quick.
constexpr int kCoordLimit = 32767;
// Length in pixels of a tick mark: Z ticks point right, X and Y ticks point up or down as TicksUp
// decides.
constexpr int kTickLength = 8;
// Guards the tick loop against steps lost in the rounding of huge values.
constexpr int kMaxTicks = 1000;

// Channel by channel between two colours, rounded half to even.
TColor BlendColor(TColor low, TColor high, double t)
{
  // Both ends are resolved to plain RGB first, so the channel getters read real components.
  low = ColorToRGB(low);
  high = ColorToRGB(high);
  // Example: t = 0.5 between channel 0 and 255 gives 127.5, which rounds to 128. The clamp keeps a
  // t outside 0..1 within a byte.
  auto channel = [t](int l, int h) { return std::clamp(RoundInt(t * (h - l) + l), 0, 255); };
  return RGB(channel(GetRValue(low), GetRValue(high)), channel(GetGValue(low), GetGValue(high)),
             channel(GetBValue(low), GetBValue(high)));
}

// Pixels the frame takes along each side of the control.
int FrameWidth(TFrameStyle style)
{
  // Any style other than none or simple takes two pixels.
  switch (style) {
  case fsNone: return 0;
  case fsSimple: return 1;
  default: return 2;
  }
}

// Decimals for tick labels when none are set. Ranges of a million or more, or of 1e-4 or less,
// give -1. Ranges of 100 or more give 0, and smaller ones give 2 - round(ln r / 2.5). Examples: r
// = 1 gives 2, r = 10 gives 2 - round(0.92) = 1, r = 0.01 gives 2 - round(-1.84) = 4.
int AutoDecimals(double low, double high)
{
  const double r = std::fabs(high - low);
  if (r >= 1e6 || r <= 1e-4)
    return -1;
  if (r >= 100)
    return 0;
  return 2 - RoundInt(std::log(r) / 2.5);
}

// A value that is tiny next to the range is written as zero, so rounding residue from the tick
// steps never shows. Wide ranges get a literal "0" or "0.0", and every label is cut to 14
// characters.
std::string TickLabel(double v, double low, double high, int decimals)
{
  std::string s;
  // Example: on the range -1..1, v = 2.2e-16 gives a ratio of 1.1e-16, below 1e-14, so the label
  // is zero.
  if (std::fabs(v / (high - low)) < 1e-14) {
    if (std::fabs(high - low) <= 100000)
      s = strff(0, 1, decimals);
    else
      s = decimals != 0 ? "0.0" : "0";
  } else {
    s = strff(v, 1, decimals);
  }
  if (s.size() > 14)
    s.resize(14);
  return s;
}

// The point lies in the quadrilateral when the four edge cross products share
// a sign (zero counts as positive); a quad shrunk to one pixel holds nothing.
bool QuadHolds(const TQuad& q, int px, int py)
{
  bool anyNegative = false;
  bool anyPositive = false;
  bool anyNonZero = false;
  for (int k = 0; k < 4; ++k) {
    const TPoint& a = q[k];
    const TPoint& b = q[(k + 1) % 4];
    // Screen coordinates reach ±32767, so an edge difference can be 65534. The product of two such
    // differences is about 4.3e9, which needs 64 bits.
    const std::int64_t v = std::int64_t{b.X - a.X} * (py - a.Y) - std::int64_t{b.Y - a.Y} * (px - a.X);
    (v < 0 ? anyNegative : anyPositive) = true;
    anyNonZero = anyNonZero || v != 0;
  }
  // A point on an edge gives v = 0 and counts as inside. If every product is zero, the quad has
  // collapsed and holds nothing.
  return anyNonZero && !(anyNegative && anyPositive);
}

}  // namespace

// ---- View box ------------------------------------------------------------------

double ReduceViewAngle(double degrees)
{
  // fmod keeps the sign of its argument. So -30 gives -30 and then 330, and 720 gives 0. -360
  // gives -0.0, which the test below leaves alone and the addition turns into 0.0.
  double r = std::fmod(degrees, 360.0);
  if (r < 0)
    r += 360.0;
  return r + 0.0;  // no negative zero
}

// Entries below 1e-6 are snapped to zero, so the residue of a cosine at a right angle reads as
// exact zero. Corners that should tie then tie in the depth and screen-x comparisons made from
// this matrix.
void TViewMatrix::SetAngles(double angleX, double angleZ)
{
  double m[3][3];
  ViewRotation(angleX, angleZ, m);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      M[i][j] = std::fabs(m[i][j]) < 1e-6 ? 0.0 : m[i][j];
}

// Project uses row 0 for screen x and row 1 for screen y; row 2, which Project never uses, serves
// as a corner's depth.
double TViewMatrix::CornerDepth(int corner) const
{
  return CornerDot(M[2], corner);
}

double TViewMatrix::CornerScreenX(int corner) const
{
  return CornerDot(M[0], corner);
}

// Run takes 7 minus this corner as the front corner.
int TViewMatrix::BackCorner() const
{
  return FarthestCorner([this](int k) { return CornerDepth(k); });
}

// Rounds to whole pixels and clamps each axis to ±kCoordLimit. For example, a node projected to
// 1e9 lands at 32767.
TPoint TViewMatrix::Project(double x, double y, double z, double magnification, int centX, int centY) const
{
  auto axis = [&](int row, int centre) {
    const double v = (M[row][0] * x + M[row][1] * y + M[row][2] * z) * magnification + centre;
    return std::clamp(RoundInt(v), -kCoordLimit, kCoordLimit);
  };
  return {axis(0, centX), axis(1, centY)};
}

// The same projection as Project but unrounded, for canvases that draw finer than a pixel. A NaN
// is passed through untouched.
TPointF TViewMatrix::ProjectF(double x, double y, double z, double magnification, int centX, int centY) const
{
  auto axis = [&](int row, int centre) {
    const double v = (M[row][0] * x + M[row][1] * y + M[row][2] * z) * magnification + centre;
    return std::isnan(v) ? v : std::clamp(v, -1.0 * kCoordLimit, 1.0 * kCoordLimit);
  };
  return {axis(0, centX), axis(1, centY)};
}

// Tells whether DrawCells walks rows upward from 1 or downward from the last row, so far cells are
// painted before near ones. Example: angleX 30 with angleZ 0 gives ascending, and angleZ 180 gives
// descending; an angleX past 180 flips both.
bool CellRowsAscending(double angleX, double angleZ)
{
  return (angleX > 180) != (angleZ < 90 || angleZ > 270);
}

// Columns ascend when both angles lie on the same side of 180. Example: X 30 with Z 90 ascends,
// and with Z 200 it descends.
bool CellColumnsAscending(double angleX, double angleZ)
{
  return (angleX > 180) == (angleZ > 180);
}

// ---- Drawing -------------------------------------------------------------------

struct TPlot3D::Drawing {
  TPlot3D& plot;
  // Declared before fine, so it is set by the time fine's initialiser reads it; members initialise
  // in declaration order.
  TCanvas* canvas;
  // Rounded screen positions of the eight box corners, filled at the start of Run.
  TPoint box[8];
  // Where the canvas draws finer than a pixel: the box and the grid's nodes unrounded.
  bool fine = canvas->SubPixel();
  TPointF boxF[8] = {};
  std::vector<TPointF> nodesF = {};
  // Labels written so far, each with its axis: where two axes meet, their
  // end labels would otherwise be written over one another.
  std::vector<std::pair<TP3ScaleKind, TRect>> labels = {};

  // Order matters: back faces and hidden edges go first, cells cover them, front edges go over the
  // cells, and scales come last so labels stay readable.
  void Run()
  {
    for (int k = 0; k < 8; ++k) {
      box[k] = Project(plot.boxCorners_[k][0], plot.boxCorners_[k][1], plot.boxCorners_[k][2]);
      boxF[k] = ProjectF(plot.boxCorners_[k][0], plot.boxCorners_[k][1], plot.boxCorners_[k][2]);
    }
    const int back = plot.view_.BackCorner();
    // A corner's index has one bit per axis, so 7 - back flips all three bits and gives the
    // diagonally opposite corner.
    const int front = 7 - back;
    const bool withBox = plot.boundBoxStyle_ != bbNone;
    if (withBox)
      DrawBoxBack(front, back);
    DrawCells();
    if (withBox)
      DrawEdges(front, plot.colorCubeFrame_);
    DrawScales(front);
  }

  TPoint Project(double x, double y, double z) const
  {
    return plot.view_.Project(x, y, z, plot.magnification_, plot.centX_, plot.centY_);
  }

  TPointF ProjectF(double x, double y, double z) const
  {
    return plot.view_.ProjectF(x, y, z, plot.magnification_, plot.centX_, plot.centY_);
  }

  void ResetPen(TColor color) const { view3d::ResetPen(*canvas, color); }

  // Draws a line from the corner to each corner listed for it in kBoxCornerEdges, unrounded when
  // the canvas is fine.
  void DrawEdges(int corner, TColor color) const
  {
    ResetPen(color);
    for (int n : kBoxCornerEdges[corner]) {
      if (fine) {
        canvas->PolylineF({boxF[corner], boxF[n]});
        continue;
      }
      canvas->MoveTo(box[corner].X, box[corner].Y);
      canvas->LineTo(box[n].X, box[n].Y);
    }
  }

  // Paints the box faces listed for the front corner, either outlined only (bbFrame) or filled
  // with a colour chosen from their summed corner depth. It then draws the edges at the back
  // corner in the hidden-line colour over them.
  void DrawBoxBack(int front, int back) const
  {
    for (int face : kBoxCornerFaces[front]) {
      std::vector<TPoint> pts;
      std::vector<TPointF> ptsF;
      double depth = 0;
      for (int k : kBoxFaceCorners[face]) {
        pts.push_back(box[k]);
        ptsF.push_back(boxF[k]);
        depth += plot.view_.CornerDepth(k);
      }
      ResetPen(plot.colorCubeFrame_);
      if (plot.boundBoxStyle_ == bbFrame) {
        canvas->Brush()->SetStyle(bsClear);
      } else {
        const int share = RoundInt(50 * depth);  // 0..200 from edge-on to facing the viewer
        canvas->Brush()->SetColor(BoxFaceColor(plot.colorCubeFaceLow_, plot.colorCubeFaceHigh_, share, 200));
        canvas->Brush()->SetStyle(bsSolid);
      }
      if (fine)
        canvas->PolygonF(ptsF);
      else
        canvas->Polygon(pts);
    }
    DrawEdges(back, plot.colorCubeHidLin_);
  }

  // ---- Cells ----

  double NodeZ(double value) const { return (plot.zFactor_ * value + plot.zOffset_) * plot.scaleFact_[2]; }

  // The colour value is the average or the maximum of the four corners, clamped into the colour
  // scale and turned into t in 0..1. The setters keep the scale's low below its high, so the
  // division is never by zero. Three-colour mode splits at the middle. Example: scale 0..10 and v
  // = 7.5 give t = 0.75, which blends mid toward high at 0.5.
  TColor CellColor(double v0, double v1, double v2, double v3) const
  {
    double v = plot.colorCodeAvg_ ? (v0 + v1 + v2 + v3) / 4 : std::max({v0, v1, v2, v3});
    const double low = plot.colorScaleLow_, high = plot.colorScaleHigh_;
    v = std::clamp(v, low, high);
    const double t = (v - low) / (high - low);
    if (plot.colorCodingMode_ == ccmTwoColors)
      return BlendColor(plot.colorLow_, plot.colorHigh_, t);
    if (t >= 0.5)
      return BlendColor(plot.colorMid_, plot.colorHigh_, 2 * (t - 0.5));
    return BlendColor(plot.colorLow_, plot.colorMid_, 2 * t);
  }

  // The first pass projects every node and stores its screen position, which CellQuad reads. The
  // second pass paints the cells from far to near and numbers their corners in order_.
  void DrawCells()
  {
    const TMatrix& grid = *plot.grid_;
    const int nc = grid.NrOfColumns(), nr = grid.NrOfRows();
    plot.GridChanged();  // in case the application took the grid's change event
    // Cleared so that a cell skipped in this paint, such as one with a non-finite corner, cannot
    // be hit-tested later.
    std::fill(plot.cellDrawn_.begin(), plot.cellDrawn_.end(), false);
    // Nodes span 300 units centred on 0. Example: nc = 4 gives dc = 100, so x runs from
    // 100*(1-2.5) = -150 to 100*(4-2.5) = 150, matching the box's ±150. A single column sits at x
    // = 0.
    const double dc = nc > 1 ? 300.0 / (nc - 1) : 1.0;
    const double dr = nr > 1 ? 300.0 / (nr - 1) : 1.0;
    if (fine)
      nodesF.assign(static_cast<std::size_t>(nc) * nr, {});
    for (int c = 1; c <= nc; ++c) {
      for (int r = 1; r <= nr; ++r) {
        const double x = dc * (c - nc / 2.0 - 0.5) * plot.scaleFact_[0];
        const double y = dr * (r - nr / 2.0 - 0.5) * plot.scaleFact_[1];
        const TPoint p = Project(x, y, NodeZ(grid.GetVal(c, r)));
        plot.screenX_->SetVal(c, r, p.X);
        plot.screenY_->SetVal(c, r, p.Y);
        if (fine)
          nodesF[Node(c, r, nc)] = ProjectF(x, y, NodeZ(grid.GetVal(c, r)));
      }
    }
    const bool rowsUp = CellRowsAscending(plot.viewAngleX_, plot.viewAngleZ_);
    const bool colsUp = CellColumnsAscending(plot.viewAngleX_, plot.viewAngleZ_);
    for (int i = 1; i < nr; ++i) {
      const int r = rowsUp ? i : nr - i;
      for (int j = 1; j < nc; ++j) {
        const int c = colsUp ? j : nc - j;
        // Paint numbers grow with i and j, so cells painted later write larger values.
        // ReportCellUnderMouse keeps the largest value it finds. Example: nc = 3, i = j = 1 gives
        // corners 1, 2, 5 and 4.
        plot.order_->SetVal(c, r, (i - 1) * nc + j);
        plot.order_->SetVal(c + 1, r, (i - 1) * nc + j + 1);
        plot.order_->SetVal(c + 1, r + 1, i * nc + j + 1);
        plot.order_->SetVal(c, r + 1, i * nc + j);
        DrawCell(c, r, nc);
      }
    }
  }

  // Zero-based row-major index of node (c, r). Example: nc = 3 puts (2, 2) at 1*3 + 1 = 4.
  static std::size_t Node(int c, int r, int nc) { return static_cast<std::size_t>(r - 1) * nc + (c - 1); }

  // The handler may paint the cell itself (handled), change its colour, redirect it to another
  // canvas, or give a null target to skip it. Unrounded corners are used only when the target is
  // still the paint canvas, since fine reflects that canvas alone.
  void DrawCell(int c, int r, int nc)
  {
    const TMatrix& grid = *plot.grid_;
    const double v0 = grid.GetVal(c, r), v1 = grid.GetVal(c + 1, r);
    const double v2 = grid.GetVal(c + 1, r + 1), v3 = grid.GetVal(c, r + 1);
    // A cell without a value to place is a gap in the surface.
    if (!std::isfinite(v0) || !std::isfinite(v1) || !std::isfinite(v2) || !std::isfinite(v3))
      return;
    // Row-major over nc-1 cells per row, the same order in which ReportCellUnderMouse counts
    // cells.
    plot.cellDrawn_[static_cast<std::size_t>(r - 1) * (nc - 1) + (c - 1)] = true;
    const TQuad quad = plot.CellQuad(c, r);
    TColor color = CellColor(v0, v1, v2, v3);
    bool handled = false;
    TCanvas* target = canvas;
    if (plot.OnBeforeRenderPolygon)
      plot.OnBeforeRenderPolygon(&plot, target, handled, c, r, quad, color);
    if (handled || target == nullptr)
      return;
    // The corners in CellQuad's order, unrounded.
    std::array<TPointF, 4> quadF;
    if (fine && target == canvas)
      quadF = {nodesF[Node(c, r, nc)], nodesF[Node(c + 1, r, nc)], nodesF[Node(c + 1, r + 1, nc)],
               nodesF[Node(c, r + 1, nc)]};
    PaintQuad(*target, quad, color, fine && target == canvas ? &quadF : nullptr);
  }

  // The fill is outlined in the cell's own colour unless the kind is mkMesh with the mesh visible.
  // Only that case depends on meshVisible_; the waterfall and grid kinds draw their marks
  // regardless.
  void PaintQuad(TCanvas& cv, const TQuad& q, TColor color, const std::array<TPointF, 4>* qf) const
  {
    cv.Pen()->SetStyle(psSolid);
    cv.Pen()->SetWidth(1);
    cv.Pen()->SetMode(pmCopy);
    cv.Brush()->SetColor(color);
    cv.Brush()->SetStyle(bsSolid);
    const bool meshOutline = plot.meshKind_ == mkMesh && plot.meshVisible_;
    cv.Pen()->SetColor(meshOutline ? plot.colorMesh_ : color);
    if (qf != nullptr)
      cv.PolygonF({(*qf)[0], (*qf)[1], (*qf)[2], (*qf)[3]});
    else
      cv.Polygon(q.data(), 4);
    auto line = [&](int a, int b) {
      if (qf != nullptr) {
        cv.PolylineF({(*qf)[a], (*qf)[b]});
        return;
      }
      cv.MoveTo(q[a].X, q[a].Y);
      cv.LineTo(q[b].X, q[b].Y);
    };
    cv.Pen()->SetColor(plot.colorMesh_);
    switch (plot.meshKind_) {
      case mkMesh:
        break;
      // Corners run (c,r), (c+1,r), (c+1,r+1), (c,r+1). So 0-3 and 2-1 are the two edges of
      // constant column.
      case mkWaterfallHorz:
        line(0, 3);
        line(2, 1);
        break;
      // The two edges of constant row.
      case mkWaterfallVert:
        line(0, 1);
        line(2, 3);
        break;
      // From node (c,r) to node (c+1,r+1).
      case mkWaterfallDiag:
        line(0, 2);
        break;
      // Only the four corner pixels are set.
      case mkGrid:
        for (const TPoint& p : q)
          cv.SetPixels(p.X, p.Y, plot.colorMesh_);
        break;
    }
  }

  // ---- Scales ----

  void DrawScales(int front)
  {
    // The front corner with its Z bit flipped. The X scale runs along the edge that toggles bit 4
    // from it, and the Y scale along bit 2. Example: front = 7 gives k = 6, so X runs from box[2]
    // to box[6] and Y from box[4] to box[6].
    const int k = front ^ 1;
    if (plot.visibleCoords_[0])
      DrawScale(p3skX, box[k & ~4], box[k | 4], plot.colorXCoords_);
    if (plot.visibleCoords_[1])
      DrawScale(p3skY, box[k & ~2], box[k | 2], plot.colorYCoords_);
    if (!plot.visibleCoords_[2])
      return;
    // The corner with the largest screen x; a strict comparison keeps the lower index on a tie.
    // The Z scale runs along that corner's Z edge.
    int right = 0;
    for (int c = 1; c < 8; ++c)
      if (plot.view_.CornerScreenX(c) > plot.view_.CornerScreenX(right))
        right = c;
    DrawScale(p3skZ, box[right & ~1], box[right | 1], plot.colorZCoords_);
  }

  void PrepareScaleCanvas(TColor color) const
  {
    TFont* font = canvas->Font();
    // On a printer the size is set while pixels-per-inch is 96, and the printer's own resolution
    // is restored afterwards.
    if (canvas->IsPrinter()) {
      font->SetPixelsPerInch(96);
      font->SetSize(8);
      font->SetPixelsPerInch(canvas->PixelsPerInch());
    } else {
      font->SetSize(8);
    }
    font->SetColor(color);
    ResetPen(color);
    canvas->Brush()->SetStyle(bsClear);
  }

  void DrawScale(TP3ScaleKind kind, TPoint a, TPoint b, TColor color)
  {
    const double low = plot.rangeLow_[kind], high = plot.rangeHigh_[kind];
    // A range whose ends rounding has merged has no ticks to place.
    if (!(high != low) || !std::isfinite(high - low))
      return;
    PrepareScaleCanvas(color);
    // -2 asks for automatic decimals; SetDecPlace keeps every value in -2..12.
    const int decimals = plot.decPlace_[kind] == -2 ? AutoDecimals(low, high) : plot.decPlace_[kind];
    long double first = 0, step = 0;
    int minor = 0;
    CalcTickSpacing(low, high, plot.minTick_[kind], first, step, minor);
    if (!(step != 0) || !std::isfinite(static_cast<double>(step)) || !std::isfinite(static_cast<double>(first)))
      return;
    // The sign lets the end test work on descending ranges too.
    const long double s = high > low ? 1 : -1;
    // At least one tick is drawn. The loop stops once the next tick lies past high by more than
    // 0.1% of a step, so a last tick that rounding has pushed slightly beyond high is still drawn.
    // Example: 0..10 with first 0 and step 2 draws 0 through 10 and stops before 12.
    for (int k = 0; k < kMaxTicks; ++k) {
      const double v = static_cast<double>(first + k * step);
      // The tick's fraction along the edge from a to b. On 0..10, v = 4 lands 40% of the way.
      const double f = (v - low) / (high - low);
      const TPoint t{a.X + RoundInt((b.X - a.X) * f), a.Y + RoundInt((b.Y - a.Y) * f)};
      DrawTick(kind, t, TickLabel(v, low, high, decimals));
      if (s * (first + (k + 1) * step - high) > 0.001L * std::fabs(step))
        break;
    }
  }

  // X angles in (90, 180] or above 270 turn the X and Y ticks upward.
  bool TicksUp() const
  {
    const double x = plot.viewAngleX_;
    return (x > 90 && x <= 180) || x > 270;
  }

  // The tick line is always drawn on the paint canvas. The handler may rewrite the label, redirect
  // it or drop it with a null target. X and Y labels are centred on the tick, then moved sideways
  // by half their width times the sine or cosine of the Z angle. Example: an X label with z = 90,
  // w = 20 and sense 1 gets shift 20 and is subtracted, so left = t.X - 40 and the label ends at
  // the tick.
  void DrawTick(TP3ScaleKind kind, TPoint t, std::string label)
  {
    const bool up = TicksUp();
    TPoint end = kind == p3skZ ? TPoint{t.X + kTickLength, t.Y} : TPoint{t.X, t.Y + (up ? -kTickLength : kTickLength)};
    canvas->MoveTo(t.X, t.Y);
    canvas->LineTo(end.X, end.Y);
    TCanvas* target = canvas;
    if (plot.OnBeforeDrawScaleLabel)
      plot.OnBeforeDrawScaleLabel(&plot, target, kind, label, t.X, t.Y);
    if (target == nullptr)
      return;
    const int w = target->TextWidth(label) / 2;
    const int h = target->TextHeight("0");
    if (kind == p3skZ) {
      // Z labels sit 3 pixels past the tick's end and are centred on it vertically.
      WriteLabel(*target, kind, end.X + 3, t.Y - h / 2, label);
      return;
    }
    const int sense = plot.viewAngleX_ > 180 ? -1 : 1;
    const double z = plot.viewAngleZ_;
    int shift = 0;
    bool subtract = false;
    if (kind == p3skX) {
      shift = sense * RoundInt(std::sin(Radians(z)) * w);
      subtract = z <= 90 || z > 270;
    } else {
      shift = sense * RoundInt(std::cos(Radians(z)) * w);
      subtract = z > 180;
    }
    const int left = t.X - w + (subtract ? -shift : shift);
    const int top = up ? end.Y - h : end.Y;
    WriteLabel(*target, kind, left, top, label);
  }

  // A label that would cover one of another axis is left out (its tick
  // stays): the earlier axis keeps the shared corner.
  void WriteLabel(TCanvas& target, TP3ScaleKind kind, int left, int top, const std::string& label)
  {
    const TSize size = target.TextExtent(label);
    const TRect rect{left, top, left + size.cx, top + size.cy};
    TRect common;
    // Only labels of other axes block a label; overlaps along one axis are still drawn.
    for (const auto& [other, placed] : labels)
      if (other != kind && IntersectRect(common, rect, placed))
        return;
    labels.emplace_back(kind, rect);
    target.TextOut(left, top, label);
  }
};

// ---- TPlot3D -------------------------------------------------------------------

TPlot3D::TPlot3D(TComponent* owner)
    : TCustomControl(owner),
      screenX_(std::make_unique<TIntMatrix>(nullptr)),
      screenY_(std::make_unique<TIntMatrix>(nullptr)),
      order_(std::make_unique<TIntMatrix>(nullptr))
{
  SetTabStop(true);  // reachable as a chart is
  // Paint fills the whole client area, so nothing needs to show through.
  SetControlStyle(ControlStyle() | csOpaque);
  SetBounds(Left(), Top(), 650, 500);
  // The view starts centred in the default 650 by 500 area.
  centX_ = Width() / 2;
  centY_ = Height() / 2;
  view_.SetAngles(viewAngleX_, viewAngleZ_);
  CalcZMapping();
  AdoptGrid(new TMatrix(this));
  // Painting is enabled only here, once the view matrix, z mapping and grid are set up.
  suppressPaint_ = false;
  Invalidate();
}

TPlot3D::~TPlot3D()
{
  // Cleared first, so that the grid's departure is not taken for a loss.
  TMatrix* grid = grid_;
  grid_ = nullptr;
  delete grid;
}

// Hooks the grid's change event so each edit resizes the side matrices, and sizes them now for the
// grid just adopted.
void TPlot3D::AdoptGrid(TMatrix* grid)
{
  grid_ = grid;
  grid_->OnChange = [this](TObject*) { GridChanged(); };
  GridChanged();
}

// Acts only when the plot's own grid is removed. A grid that lives on loses its change handler, so
// it no longer calls into this plot. A replacement grid is made unless the plot itself is being
// destroyed.
void TPlot3D::Notification(TComponent* component, TOperation operation)
{
  TCustomControl::Notification(component, operation);
  if (operation != TOperation::opRemove || component == nullptr || component != grid_)
    return;
  // Freed or handed to another owner: the plot keeps a grid of its own.
  if (!component->IsDestroying())
    grid_->OnChange = nullptr;
  grid_ = nullptr;
  if (!IsDestroying())
    AdoptGrid(new TMatrix(this));
}

// cellDrawn_ holds (nc-1)*(nr-1) flags, or none when the grid has fewer than two columns or rows.
// It is reassigned only on a size change, since DrawCells clears it on each paint anyway.
void TPlot3D::GridChanged()
{
  ResetBoxCorners();
  const int nc = grid_->NrOfColumns(), nr = grid_->NrOfRows();
  screenX_->Resize(nc, nr);
  screenY_->Resize(nc, nr);
  order_->Resize(nc, nr);
  const std::size_t cells = static_cast<std::size_t>(std::max(nc - 1, 0)) * static_cast<std::size_t>(std::max(nr - 1, 0));
  if (cellDrawn_.size() != cells)
    cellDrawn_.assign(cells, false);
}

void TPlot3D::ResetBoxCorners()
{
  // Corners sit at ±150 on each axis times its scale factor, the same span DrawCells gives the
  // nodes.
  for (int k = 0; k < 8; ++k)
    for (int axis = 0; axis < 3; ++axis)
      boxCorners_[k][axis] = 150.0 * CornerSign(k, 2 - axis) * scaleFact_[axis];
}

void TPlot3D::CalcZMapping()
{
  // Maps the Z range onto -150..150. Example: 0..100 gives a factor of 3 and an offset of -150, so
  // 50 maps to 0.
  zFactor_ = 300.0 / (rangeHigh_[2] - rangeLow_[2]);
  zOffset_ = -150.0 - rangeLow_[2] * zFactor_;
  // Ends that rounding has merged would send every node to infinity.
  if (!std::isfinite(zFactor_) || !std::isfinite(zOffset_)) {
    zFactor_ = 0;
    zOffset_ = 0;
  }
}

void TPlot3D::Changed()
{
  Repaint();
}

// Corners come in the order (c,r), (c+1,r), (c+1,r+1), (c,r+1), taken from the positions stored at
// the last paint. c must be below nc and r below nr.
TQuad TPlot3D::CellQuad(int c, int r) const
{
  auto at = [this](int col, int row) { return TPoint{screenX_->GetVal(col, row), screenY_->GetVal(col, row)}; };
  return {at(c, r), at(c + 1, r), at(c + 1, r + 1), at(c, r + 1)};
}

void TPlot3D::SetSmooth(bool value)
{
  if (value == smooth_)
    return;
  smooth_ = value;
  // Takes effect at the next paint, where Paint passes it to the canvas.
  Invalidate();
}

void TPlot3D::Paint()
{
  if (suppressPaint_ || !Visible())
    return;
  TCanvas* canvas = Canvas();
  canvas->SetSmooth(smooth_);
  canvas->ResetClip();
  canvas->Pen()->SetMode(pmCopy);
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(colorBakGnd_);
  canvas->FillRect(Rect(0, 0, Width(), Height()));
  // At design time only a name is shown. Its colour contrasts with the background: white (3*65025
  // = 195075) gets black text, and mid grey 128 (3*16384 = 49152) gets white text.
  if (IsDesigning()) {
    const TColor bk = ColorToRGB(colorBakGnd_);
    const int r = GetRValue(bk), g = GetGValue(bk), b = GetBValue(bk);
    canvas->Font()->SetColor(r * r + g * g + b * b > 50000 ? clBlack : clWhite);
    canvas->Brush()->SetStyle(bsClear);
    canvas->TextOut(10, 10, "Plot3D");
  } else {
    // A box turned to its corners reaches past the area; it, and whatever
    // the application draws, is cut at the frame instead of running into it.
    const int band = FrameWidth(frameStyle_);
    canvas->SetClipRect(Rect(band, band, Width() - band, Height() - band));
    // A fresh Drawing is built for each paint; the box corners start zeroed and Run fills them.
    Drawing{*this, canvas, {}}.Run();
    if (OnDataRendered) {
      TCanvas* target = canvas;
      // Runs after the plot is drawn, inside the same clip.
      OnDataRendered(this, target);
    }
    // The clip is lifted so the frame can be drawn across the whole control.
    canvas->ResetClip();
  }
  // The frame keeps its own lines, whatever pen the handlers left behind.
  view3d::ResetPen(*canvas, colorFrame_);
  DrawFrame(*canvas, frameStyle_, 0, 0, Width() - 1, Height() - 1, 0xFFFFFF, 0xC0C0C0, 0x808080, clBlack,
            colorFrame_);
}

// ---- Properties ----------------------------------------------------------------

void TPlot3D::SetSuppressPaint(bool value)
{
  if (value == suppressPaint_)
    return;
  suppressPaint_ = value;
  // Releasing the suppression repaints once to catch up.
  if (!value)
    Repaint();
}

void TPlot3D::SetRange(double xLow, double xHigh, double yLow, double yHigh, double zLow, double zHigh)
{
  const double lows[3] = {xLow, yLow, zLow}, highs[3] = {xHigh, yHigh, zHigh};
  // All or nothing: a single non-finite end rejects all six values.
  for (int axis = 0; axis < 3; ++axis)
    if (!std::isfinite(lows[axis]) || !std::isfinite(highs[axis]))
      return;
  for (int axis = 0; axis < 3; ++axis) {
    const bool equal = lows[axis] == highs[axis];
    // Equal ends are widened by 0.5 on each side, so 3..3 becomes 2.5..3.5. A low above its high
    // is kept, giving a descending range.
    rangeLow_[axis] = equal ? lows[axis] - 0.5 : lows[axis];
    rangeHigh_[axis] = equal ? highs[axis] + 0.5 : highs[axis];
  }
  CalcZMapping();
  Changed();
}

void TPlot3D::SetRangeEnd(int axis, bool high, double value)
{
  if (!std::isfinite(value))
    return;
  // An end equal to the other end is pushed one unit away. Example: with low 5, setting high to 5
  // stores 6.
  if (high)
    rangeHigh_[axis] = value == rangeLow_[axis] ? value + 1 : value;
  else
    rangeLow_[axis] = value == rangeHigh_[axis] ? value - 1 : value;
  CalcZMapping();
  Changed();
}

void TPlot3D::SetRangeXLow(double value) { SetRangeEnd(0, false, value); }
void TPlot3D::SetRangeXHigh(double value) { SetRangeEnd(0, true, value); }
void TPlot3D::SetRangeYLow(double value) { SetRangeEnd(1, false, value); }
void TPlot3D::SetRangeYHigh(double value) { SetRangeEnd(1, true, value); }
void TPlot3D::SetRangeZLow(double value) { SetRangeEnd(2, false, value); }
void TPlot3D::SetRangeZHigh(double value) { SetRangeEnd(2, true, value); }

void TPlot3D::SetBoundBoxStyle(TBoundingBox value)
{
  if (value == boundBoxStyle_)
    return;
  boundBoxStyle_ = value;
  Changed();
}

void TPlot3D::SetCentX(int value)
{
  // Keeps the centre within one control width of the area. Example: a width of 650 allows
  // -650..1300.
  value = std::clamp(value, -Width(), 2 * Width());
  if (value == centX_)
    return;
  centX_ = value;
  Changed();
}

void TPlot3D::SetCentY(int value)
{
  value = std::clamp(value, -Height(), 2 * Height());
  if (value == centY_)
    return;
  centY_ = value;
  Changed();
}

VRK_VIEW3D_PLAIN_WRITER(TPlot3D, ColorFrame, TColor, colorFrame_)
VRK_VIEW3D_PLAIN_WRITER(TPlot3D, ColorBakGnd, TColor, colorBakGnd_)
VRK_VIEW3D_PLAIN_WRITER(TPlot3D, ColorCodeAvg, bool, colorCodeAvg_)
VRK_VIEW3D_PLAIN_WRITER(TPlot3D, ColorCubeFrame, TColor, colorCubeFrame_)
VRK_VIEW3D_PLAIN_WRITER(TPlot3D, ColorCubeHidLin, TColor, colorCubeHidLin_)
VRK_VIEW3D_PLAIN_WRITER(TPlot3D, ColorCubeFaceLow, TColor, colorCubeFaceLow_)
VRK_VIEW3D_PLAIN_WRITER(TPlot3D, ColorCubeFaceHigh, TColor, colorCubeFaceHigh_)
VRK_VIEW3D_PLAIN_WRITER(TPlot3D, ColorXCoords, TColor, colorXCoords_)
VRK_VIEW3D_PLAIN_WRITER(TPlot3D, ColorYCoords, TColor, colorYCoords_)
VRK_VIEW3D_PLAIN_WRITER(TPlot3D, ColorZCoords, TColor, colorZCoords_)
VRK_VIEW3D_PLAIN_WRITER(TPlot3D, ColorMesh, TColor, colorMesh_)
VRK_VIEW3D_PLAIN_WRITER(TPlot3D, ColorHigh, TColor, colorHigh_)
VRK_VIEW3D_PLAIN_WRITER(TPlot3D, ColorMid, TColor, colorMid_)
VRK_VIEW3D_PLAIN_WRITER(TPlot3D, ColorLow, TColor, colorLow_)
VRK_VIEW3D_PLAIN_WRITER(TPlot3D, VisibleXCoords, bool, visibleCoords_[0])
VRK_VIEW3D_PLAIN_WRITER(TPlot3D, VisibleYCoords, bool, visibleCoords_[1])
VRK_VIEW3D_PLAIN_WRITER(TPlot3D, VisibleZCoords, bool, visibleCoords_[2])

void TPlot3D::SetColorScaleLow(double value)
{
  // The low must stay below the high, which keeps CellColor's division nonzero; a NaN fails this
  // comparison too.
  if (!(value < colorScaleHigh_) || !std::isfinite(value))
    return;
  colorScaleLow_ = value;
  Changed();
}

void TPlot3D::SetColorScaleHigh(double value)
{
  if (!(value > colorScaleLow_) || !std::isfinite(value))
    return;
  colorScaleHigh_ = value;
  Changed();
}

void TPlot3D::SetColorCodingMode(TColorCodingMode value)
{
  if (value == colorCodingMode_)
    return;
  colorCodingMode_ = value;
  Changed();
}

void TPlot3D::SetColorScheme(TColorScheme value)
{
  // There is no equality check, so every call repaints.
  colorScheme_ = value;
  bevelDark_ = value == csBWG ? TColor{0x808080} : clBtnShadow;
  bevelLight_ = value == csBWG ? clWhite : clBtnHighlight;
  Changed();
}

void TPlot3D::SetDecPlace(int axis, int value)
{
  // Values from -1 to 12 go to TickLabel as they are; -2 means automatic.
  decPlace_[axis] = std::clamp(value, -2, 12);
  Changed();
}

void TPlot3D::SetDecPlaceX(int value) { SetDecPlace(0, value); }
void TPlot3D::SetDecPlaceY(int value) { SetDecPlace(1, value); }
void TPlot3D::SetDecPlaceZ(int value) { SetDecPlace(2, value); }

void TPlot3D::SetFrameStyle(TFrameStyle value)
{
  if (value == frameStyle_)
    return;
  frameStyle_ = value;
  Changed();
}

void TPlot3D::SetMeshVisible(bool value)
{
  if (value == meshVisible_)
    return;
  meshVisible_ = value;
  Changed();
}

void TPlot3D::SetMeshKind(TMeshKind value)
{
  if (value == meshKind_)
    return;
  meshKind_ = value;
  Changed();
}

void TPlot3D::SetMagnification(double value)
{
  if (std::isnan(value))
    return;
  // Infinities clamp to the ends of 0.001..100; a NaN is ignored.
  magnification_ = std::clamp(value, 0.001, 100.0);
  Changed();
}

void TPlot3D::SetMinTick(int axis, int value)
{
  // Passed to CalcTickSpacing as the minimum tick count for the axis.
  value = std::clamp(value, 2, 20);
  if (value == minTick_[axis])
    return;
  minTick_[axis] = value;
  Changed();
}

void TPlot3D::SetMinTickX(int value) { SetMinTick(0, value); }
void TPlot3D::SetMinTickY(int value) { SetMinTick(1, value); }
void TPlot3D::SetMinTickZ(int value) { SetMinTick(2, value); }

void TPlot3D::SetScaleFact(int axis, double value)
{
  if (!std::isfinite(value))
    return;
  // Box corners follow at once; nodes follow at the next paint.
  scaleFact_[axis] = value;
  ResetBoxCorners();
  Changed();
}

void TPlot3D::SetScaleFactX(double value) { SetScaleFact(0, value); }
void TPlot3D::SetScaleFactY(double value) { SetScaleFact(1, value); }
void TPlot3D::SetScaleFactZ(double value) { SetScaleFact(2, value); }

void TPlot3D::SetViewAngle(double& angle, double value)
{
  if (!std::isfinite(value))
    return;
  // Reduced before the comparison, so 370 equals a stored 10 and causes no repaint.
  value = ReduceViewAngle(value);
  if (value == angle)
    return;
  angle = value;
  view_.SetAngles(viewAngleX_, viewAngleZ_);
  Changed();
}

void TPlot3D::SetViewAngleX(double value) { SetViewAngle(viewAngleX_, value); }
void TPlot3D::SetViewAngleZ(double value) { SetViewAngle(viewAngleZ_, value); }

// ---- Mouse ---------------------------------------------------------------------

void TPlot3D::TakeAnchor(int x, int y)
{
  // Snapshot of the pointer and the view. Each drag step works from this snapshot rather than the
  // last step, so rounding does not build up.
  anchor_ = {x, y, centX_, centY_, magnification_, viewAngleX_, viewAngleZ_};
}

void TPlot3D::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
  // A press without a move before it still starts the drag from here.
  TakeAnchor(x, y);
  TCustomControl::MouseDown(button, shift, x, y);
}

void TPlot3D::MouseMove(TShiftState shift, int x, int y)
{
  TCustomControl::MouseMove(shift, x, y);
  // With no button held the anchor follows the pointer, so a drag always starts from where the
  // pointer was last seen.
  if ((shift & (ssLeft | ssRight)) == 0)
    TakeAnchor(x, y);
  else
    DragView(shift, x, y);
  ReportCellUnderMouse(shift, x, y);
}

void TPlot3D::DragView(TShiftState shift, int x, int y)
{
  const int w = Width(), h = Height();
  if (w <= 0 || h <= 0)
    return;
  const bool left = (shift & ssLeft) != 0;
  const bool right = (shift & ssRight) != 0;
  // Rotations stop while the pointer is outside the control; zoom and pan keep going.
  const bool inside = x >= 0 && x <= w && y >= 0 && y <= h;
  int cx = centX_, cy = centY_;
  double ax = viewAngleX_, az = viewAngleZ_, mag = magnification_;
  auto wrap = [](double v) { return v > 360 ? v - 360 : (v < 0 ? v + 360 : v); };
  // A full control width of drag turns the view one full turn. Example: 65 pixels left on a width
  // of 650 adds 36 degrees.
  auto rotZ = [&] { az = wrap(anchor_.angleZ + (anchor_.x - x) * 360.0 / w); };
  auto rotX = [&](int sense) { ax = wrap(anchor_.angleX + sense * (anchor_.y - y) * 360.0 / h); };
  auto zoom = [&] {
    // Dragging up one full height adds about 50 to the magnification; the result is clamped to
    // 0.001..100.
    mag = std::clamp(anchor_.magnification + (100 - 0.001) * (anchor_.y - y) / h / 2, 0.001, 100.0);
  };
  bool acted = true;
  switch (mouseAction_) {
    case maRotate:
      acted = left && inside;
      if (acted) {
        rotZ();
        rotX(1);
      }
      break;
    case maRotXOnly:
      acted = left && inside;
      // Runs opposite to the X rotation in maRotate.
      if (acted)
        rotX(-1);
      break;
    case maRotZOnly:
      acted = left && inside;
      if (acted)
        rotZ();
      break;
    case maZoom:
      acted = left;
      if (acted)
        zoom();
      break;
    case maPan:
      acted = left;
      cx = anchor_.centX + x - anchor_.x;
      cy = anchor_.centY + y - anchor_.y;
      break;
    case maRotAndZoom:
      if (left && inside) {
        rotZ();
        rotX(1);
      } else if (right) {
        zoom();
      } else {
        acted = false;
      }
      break;
    default:
      acted = false;
      break;
  }
  if (!acted)
    return;
  // Called with the proposed view just before it is applied.
  if (OnMouseAction)
    OnMouseAction(this, cx, cy, ax, az, mag, shift);
  ApplyView(cx, cy, ax, az, mag);
}

void TPlot3D::ApplyView(int centX, int centY, double angleX, double angleZ, double magnification)
{
  // Each value gets the same checks as its setter: non-finite angles and a NaN magnification leave
  // the current ones in place.
  centX_ = std::clamp(centX, -Width(), 2 * Width());
  centY_ = std::clamp(centY, -Height(), 2 * Height());
  if (std::isfinite(angleX))
    viewAngleX_ = ReduceViewAngle(angleX);
  if (std::isfinite(angleZ))
    viewAngleZ_ = ReduceViewAngle(angleZ);
  if (!std::isnan(magnification))
    magnification_ = std::clamp(magnification, 0.001, 100.0);
  view_.SetAngles(viewAngleX_, viewAngleZ_);
  Changed();
}

// Tests every cell drawn at the last paint, counting cells in the same row-major order as
// cellDrawn_, and keeps the one with the largest paint number. The size check covers a grid that
// has grown since that paint. If no cell holds the point, it reports false with column and row 0.
void TPlot3D::ReportCellUnderMouse(TShiftState shift, int x, int y)
{
  if (!OnMouseMoveOverPlot)
    return;
  const int nc = grid_->NrOfColumns(), nr = grid_->NrOfRows();
  int bestC = 0, bestR = 0, bestOrder = std::numeric_limits<int>::min();
  std::size_t cell = 0;
  for (int r = 1; r < nr; ++r) {
    for (int c = 1; c < nc; ++c, ++cell) {
      if (cell >= cellDrawn_.size() || !cellDrawn_[cell] || !QuadHolds(CellQuad(c, r), x, y))
        continue;
      const int order = order_->GetVal(c, r);
      if (order > bestOrder) {
        bestOrder = order;
        bestC = c;
        bestR = r;
      }
    }
  }
  OnMouseMoveOverPlot(this, bestC > 0, shift, bestC, bestR);
}

TPoint TPlot3D::MinimumSize() const
{
  // At least four widths and six heights of a sample label, and never below 96 pixels either way.
  const TPoint label = TextExtent("-0.00");
  return Point(std::max(96, 4 * label.X), std::max(96, 6 * label.Y));
}

}  // namespace vrk
