/*
 * Tests the 3-D surface plot: how TViewMatrix reduces angles and projects points, the painter's
 * order of cells, the colours a paint leaves on the bitmap, scale labels, how setters clamp or
 * refuse values, mouse handling, and odd inputs. The helpers hook OnBeforeRenderPolygon or
 * OnBeforeDrawScaleLabel for a single Repaint, record what the plot hands out, then clear the
 * hook. PlainTopView sets a straight-down view with no box, coordinates or mesh, so screen pixels
 * follow directly from grid positions. Most tests build a fresh TPlot3D with no owner; a few
 * repaint one plot several times to check what carries over between paints.
 */
#include "charting/plot3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "numerics/matrix.h"

using namespace vrk;

namespace {

// Fed to setters and grid nodes to check that non-finite input is refused or left out of the
// picture instead of being drawn.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One polygon as the render event reports it: column and row index, projected quad, and the colour
// the plot chose for it.
struct Cell {
  int c;
  int r;
  TQuad quad;
  TColor color;
};

// Records the cells a paint hands to the application, in drawing order.
std::vector<Cell> PaintedCells(TPlot3D& p)
{
  std::vector<Cell> cells;
  // The handler holds cells by reference, so it is cleared after the paint; a later Repaint would
  // otherwise write into a vector that no longer exists.
  p.OnBeforeRenderPolygon = [&cells](TObject*, TCanvas*&, bool&, int c, int r, const TQuad& q, TColor& color) {
    cells.push_back({c, r, q, color});
  };
  p.Repaint();
  p.OnBeforeRenderPolygon = nullptr;
  return cells;
}

// A grid of columns × rows nodes gives (columns − 1) × (rows − 1) cells, so 4 × 3 gives the 6
// cells expected below and 2 × 2 gives one.
void FillGrid(TPlot3D& p, int columns, int rows, double value)
{
  p.GridMat()->Resize(columns, rows);
  p.GridMat()->Fill(value);
}

// A view straight from above with nothing but the surface: screen x is
// x + 325, screen y is y + 250.
void PlainTopView(TPlot3D& p)
{
  p.SetBoundBoxStyle(bbNone);
  p.SetVisibleXCoords(false);
  p.SetVisibleYCoords(false);
  p.SetVisibleZCoords(false);
  p.SetMeshVisible(false);
  p.SetViewAngleX(0);
  p.SetViewAngleZ(0);
}

// Reads the plot's own bitmap, so it shows the latest paint; reads taken right after a setter,
// with no Repaint, depend on that setter repainting.
TColor Pixel(TPlot3D& p, int x, int y) { return p.ControlBitmap()->Canvas()->Pixels(x, y); }

// ---- View box --------------------------------------------------------------------

TEST(Plot3DViewBox, AnglesAreReducedByWholeTurns)
{
  // Every angle comes back in [0, 360), e.g. −1080.25 + 4 × 360 = 359.75, and 360 itself becomes
  // 0.
  struct Case {
    double in, out;
  } cases[] = {{370, 10}, {-30, 330}, {0, 0}, {360, 0}, {720, 0}, {-360, 0}, {359.5, 359.5}, {-1080.25, 359.75}};
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(ReduceViewAngle(c.in), c.out) << c.in;
}

// Corner bits select the signs: 4 gives +x, 2 gives +y, 1 gives +z, each ±150. Corner 7 seen from
// above lands at (325 + 150, 250 + 150) = (475, 400), and at magnification 2 at (325 + 300, 250 +
// 300).
TEST(Plot3DViewBox, CornersProjectForViewAngles)
{
  struct Case {
    const char* name;
    double angleX, angleZ, magnification;
    int corner;
    TPoint expected;
  } cases[] = {
      {"from above, +x +y +z", 0, 0, 1, 7, {475, 400}},
      {"from above, magnified", 0, 0, 2, 7, {625, 550}},
      {"from the front, top left", 90, 0, 1, 1, {175, 100}},
      {"from the front, bottom right", 90, 0, 1, 4, {475, 400}},
      {"from above, turned a quarter", 0, 90, 1, 4, {475, 400}},
      {"from below, far left", 180, 0, 1, 2, {175, 100}},
      {"oblique", 60, 15, 1, 7, {RoundInt(325 + 150 * (std::cos(std::numbers::pi / 12) - std::sin(std::numbers::pi / 12))),
                                 RoundInt(250 + 75 * (std::sin(std::numbers::pi / 12) + std::cos(std::numbers::pi / 12)) -
                                          150 * std::sin(std::numbers::pi / 3))}},
  };
  for (const Case& c : cases) {
    TViewMatrix m;
    m.SetAngles(c.angleX, c.angleZ);
    // Expands the corner index into its three ±150 coordinates with the bit coding above.
    const double x = c.corner & 4 ? 150 : -150, y = c.corner & 2 ? 150 : -150, z = c.corner & 1 ? 150 : -150;
    EXPECT_EQ(m.Project(x, y, z, c.magnification, 325, 250), c.expected) << c.name;
  }
}

// Halves round to even (0.5 → 0, 2.5 → 2, 1.5 → 2, −0.5 → 0). Far values clamp to ±32767, and NaN
// yields (0, 0) even with an offset of (10, 20).
TEST(Plot3DViewBox, ProjectionRoundsHalvesToEvenAndStaysWalkable)
{
  TViewMatrix m;
  m.SetAngles(0, 0);
  EXPECT_EQ(m.Project(0.5, 2.5, 0, 1, 0, 0), (TPoint{0, 2}));
  EXPECT_EQ(m.Project(1.5, -0.5, 0, 1, 0, 0), (TPoint{2, 0}));
  const TPoint far = m.Project(1e300, -1e300, 0, 1, 0, 0);
  EXPECT_EQ(far, (TPoint{32767, -32767}));
  EXPECT_EQ(m.Project(kNaN, 0, 0, 1, 10, 20), (TPoint{0, 0}));  // defined, never undefined behaviour
}

// BackCorner uses the same bit coding, e.g. 6 is (+x, +y, −z).
TEST(Plot3DViewBox, BackCornerIsTheFarthest)
{
  struct Case {
    double angleX, angleZ;
    int back;
  } cases[] = {{60, 15, 0}, {120, 15, 1}, {60, 200, 6}, {300, 100, 4}, {0, 0, 0}};
  for (const Case& c : cases) {
    TViewMatrix m;
    m.SetAngles(c.angleX, c.angleZ);
    EXPECT_EQ(m.BackCorner(), c.back) << c.angleX << " " << c.angleZ;
  }
}

// ---- Painter's order ---------------------------------------------------------------

TEST(Plot3DPaintersOrder, CellsRunFarToNear)
{
  // Eight views that cover every quadrant of angleZ, some with angleX beyond 180, each tried on a
  // 4 × 3 grid.
  const double views[][2] = {{60, 15}, {60, 100}, {60, 200}, {60, 300}, {200, 15}, {250, 120}, {300, 250}, {340, 330}};
  for (const auto& v : views) {
    TPlot3D p(nullptr);
    FillGrid(p, 4, 3, 0);
    p.SetViewAngleX(v[0]);
    p.SetViewAngleZ(v[1]);
    TViewMatrix m;
    m.SetAngles(v[0], v[1]);
    // On a flat grid the depth of a cell grows with m31 x + m32 y.
    auto depth = [&m](const Cell& cell) { return m.M[2][0] * cell.c * 100 + m.M[2][1] * cell.r * 150; };
    const std::vector<Cell> cells = PaintedCells(p);
    ASSERT_EQ(cells.size(), 6u);
    // Within a row, each cell must lie no nearer than the one before it. At a row change, the cell
    // three back (same column, previous row) is compared instead; 1e-9 lets ties pass.
    for (std::size_t i = 1; i < cells.size(); ++i) {
      if (cells[i].r == cells[i - 1].r)
        EXPECT_LE(depth(cells[i - 1]), depth(cells[i]) + 1e-9) << v[0] << " " << v[1] << " cell " << i;
      else
        EXPECT_LE(depth(cells[i - 3]), depth(cells[i]) + 1e-9) << v[0] << " " << v[1] << " row start " << i;
    }
  }
}

// Cells of a 3 × 3 grid are indexed 1 to 2 each way. At (60, 120) rows descend but columns ascend,
// so (1,2) and (2,2) come first and (2,1) comes last.
TEST(Plot3DPaintersOrder, RowAndColumnDirections)
{
  struct Case {
    double angleX, angleZ;
    bool rowsUp, colsUp;
    std::vector<std::pair<int, int>> cells;
  } cases[] = {
      {60, 15, true, true, {{1, 1}, {2, 1}, {1, 2}, {2, 2}}},
      {60, 200, false, false, {{2, 2}, {1, 2}, {2, 1}, {1, 1}}},
      {60, 120, false, true, {{1, 2}, {2, 2}, {1, 1}, {2, 1}}},
      {200, 15, false, false, {{2, 2}, {1, 2}, {2, 1}, {1, 1}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CellRowsAscending(c.angleX, c.angleZ), c.rowsUp);
    EXPECT_EQ(CellColumnsAscending(c.angleX, c.angleZ), c.colsUp);
    TPlot3D p(nullptr);
    FillGrid(p, 3, 3, 0);
    p.SetViewAngleX(c.angleX);
    p.SetViewAngleZ(c.angleZ);
    std::vector<std::pair<int, int>> drawn;
    // Keeps only the indices, in drawing order, to compare with the case's list.
    for (const Cell& cell : PaintedCells(p))
      drawn.emplace_back(cell.c, cell.r);
    EXPECT_EQ(drawn, c.cells) << c.angleX << " " << c.angleZ;
  }
}

// From above, a 3 × 2 grid gives two cells side by side. The first spans x 175 to 325 (half of the
// 300-unit width) and y 100 to 400, with its corners reported in this order.
TEST(Plot3DPaintersOrder, EventSeesTheCornersItDraws)
{
  TPlot3D p(nullptr);
  PlainTopView(p);
  FillGrid(p, 3, 2, 0);
  const std::vector<Cell> cells = PaintedCells(p);
  ASSERT_EQ(cells.size(), 2u);
  const TQuad expected = {TPoint{175, 100}, TPoint{325, 100}, TPoint{325, 400}, TPoint{175, 400}};
  EXPECT_EQ(cells[0].quad, expected);
}

// ---- Pixels ----------------------------------------------------------------------

TEST(Plot3DPixels, FlatSurfaceFillsItsSquareInTheCodedColour)
{
  // In two-colour mode, values from 0 to 100 blend low into high. Half way gives 127.5 per
  // channel, which rounds to 128, and −5 clamps to the low colour.
  struct Case {
    const char* name;
    TColorCodingMode mode;
    double value;
    TColor expected;
  } cases[] = {
      {"top of the scale", ccmTwoColors, 100, clYellow},
      {"half way rounds halves to even", ccmTwoColors, 50, RGB(128, 128, 0)},
      {"below the scale is clamped", ccmTwoColors, -5, clBlack},
      {"three colours, middle", ccmThreeColors, 50, 0xFF0000},
      {"three colours, lower quarter", ccmThreeColors, 25, RGB(0, 0, 128)},
      {"three colours, upper quarter", ccmThreeColors, 75, RGB(128, 128, 128)},
  };
  for (const Case& c : cases) {
    TPlot3D p(nullptr);
    PlainTopView(p);
    p.SetColorCodingMode(c.mode);
    FillGrid(p, 3, 3, c.value);
    p.Repaint();
    // Probes the centre and points just inside two corners; points just outside the square must
    // stay white.
    EXPECT_EQ(Pixel(p, 325, 250), c.expected) << c.name;
    EXPECT_EQ(Pixel(p, 180, 105), c.expected) << c.name;
    EXPECT_EQ(Pixel(p, 470, 395), c.expected) << c.name;
    EXPECT_EQ(Pixel(p, 170, 250), clWhite) << c.name;
    EXPECT_EQ(Pixel(p, 325, 405), clWhite) << c.name;
  }
}

// Seen from the front with z from 0 to 1, a value v lands at screen y 400 − 300 v, e.g. 0.25 →
// 325. Both colours are red, so the edge-on line is red at any value. Pixels 3 above and 3 below
// must be white, which keeps the line thin.
TEST(Plot3DPixels, ZRangePlacesTheSurfaceHeight)
{
  struct Case {
    double value;
    int screenY;
  } cases[] = {{0, 400}, {0.5, 250}, {1, 100}, {0.25, 325}};
  for (const Case& c : cases) {
    TPlot3D p(nullptr);
    PlainTopView(p);
    p.SetViewAngleX(90);  // from the front: the flat surface is seen edge-on
    p.SetRangeZLow(0);
    p.SetRangeZHigh(1);
    p.SetColorLow(clRed);
    p.SetColorHigh(clRed);
    FillGrid(p, 2, 2, c.value);
    p.Repaint();
    EXPECT_EQ(Pixel(p, 325, c.screenY), clRed) << c.value;
    EXPECT_EQ(Pixel(p, 325, c.screenY - 3), clWhite) << c.value;
    EXPECT_EQ(Pixel(p, 325, c.screenY + 3), clWhite) << c.value;
  }
}

TEST(Plot3DPixels, CellColourFromTheMaximumOrTheMean)
{
  TPlot3D p(nullptr);
  PlainTopView(p);
  p.SetColorScaleHigh(4);
  p.GridMat()->Resize(2, 2);
  // Only this node is set; the other three stay at zero, which gives the mean of 1 named below.
  p.GridMat()->SetVal(1, 1, 4);  // the maximum is 4, the mean 1
  // The maximum, 4, sits at the top of a scale ending at 4, so the cell takes the full high
  // colour. The mean, 1, is a quarter of the way, giving 63.75 → 64 per channel.
  EXPECT_EQ(PaintedCells(p).at(0).color, clYellow);
  p.SetColorCodeAvg(true);
  EXPECT_EQ(PaintedCells(p).at(0).color, RGB(64, 64, 0));
}

TEST(Plot3DPixels, MeshKindsDrawTheirLines)
{
  // One cell from (175, 100) to (475, 400): P0-P3 is the left edge, P0-P1 the
  // top edge, P2-P1 the right edge, P0-P2 the diagonal.
  struct Case {
    TMeshKind kind;
    bool meshVisible;
    TColor left, top, right, diagonal;
  } cases[] = {
      {mkMesh, true, clRed, clRed, clRed, clYellow},
      {mkMesh, false, clYellow, clYellow, clYellow, clYellow},
      {mkWaterfallHorz, true, clRed, clYellow, clRed, clYellow},
      {mkWaterfallVert, true, clYellow, clRed, clYellow, clYellow},
      {mkWaterfallDiag, false, clYellow, clYellow, clYellow, clRed},
      {mkGrid, true, clYellow, clYellow, clYellow, clYellow},
  };
  for (const Case& c : cases) {
    TPlot3D p(nullptr);
    PlainTopView(p);
    FillGrid(p, 2, 2, 100);
    p.SetColorMesh(clRed);
    p.SetMeshKind(c.kind);
    p.SetMeshVisible(c.meshVisible);
    p.Repaint();
    // Probes the midpoints of the left, top and right edges, then a point on the diagonal, then a
    // point off every line, which must keep the fill colour.
    EXPECT_EQ(Pixel(p, 175, 250), c.left) << c.kind;
    EXPECT_EQ(Pixel(p, 325, 100), c.top) << c.kind;
    EXPECT_EQ(Pixel(p, 475, 250), c.right) << c.kind;
    EXPECT_EQ(Pixel(p, 225, 150), c.diagonal) << c.kind;
    EXPECT_EQ(Pixel(p, 300, 200), clYellow) << c.kind;
  }
  // mkGrid, with the mesh still hidden as PlainTopView left it, puts the mesh colour on the cell's
  // corner nodes, while the table shows its edge midpoints and diagonal staying yellow.
  TPlot3D p(nullptr);
  PlainTopView(p);
  FillGrid(p, 2, 2, 100);
  p.SetColorMesh(clRed);
  p.SetMeshKind(mkGrid);
  EXPECT_EQ(Pixel(p, 175, 100), clRed);
  EXPECT_EQ(Pixel(p, 475, 400), clRed);
}

TEST(Plot3DPixels, CellEventMayRecolourOrRedirect)
{
  TPlot3D p(nullptr);
  PlainTopView(p);
  FillGrid(p, 3, 2, 100);
  TBitmap elsewhere(650, 500);
  // Column 1 is recoloured on the plot itself. Column 2 is drawn onto another bitmap, so the plot
  // keeps white there and the other bitmap gets the ordinary yellow.
  p.OnBeforeRenderPolygon = [&elsewhere](TObject*, TCanvas*& canvas, bool&, int c, int, const TQuad&, TColor& color) {
    if (c == 1)
      color = clLime;
    else
      canvas = elsewhere.Canvas();
  };
  p.Repaint();
  EXPECT_EQ(Pixel(p, 250, 250), clLime);
  EXPECT_EQ(Pixel(p, 400, 250), clWhite);
  EXPECT_EQ(elsewhere.Canvas()->Pixels(400, 250), clYellow);
}

TEST(Plot3DPixels, HandledCellsLeaveTheBackgroundAndTheBoxFaceShades)
{
  TPlot3D p(nullptr);
  PlainTopView(p);
  p.SetBoundBoxStyle(bbFaces);
  FillGrid(p, 3, 3, 100);
  p.OnBeforeRenderPolygon = [](TObject*, TCanvas*&, bool& handled, int c, int r, const TQuad&, TColor&) {
    // Only cell (2,2) is marked handled: the plot skips it, so the box face behind shows through
    // at (400, 325).
    handled = c == 2 && r == 2;
  };
  p.Repaint();
  // Seen from above the top face shows fully lit.
  EXPECT_EQ(Pixel(p, 400, 325), 0xFEEEEE);
  EXPECT_EQ(Pixel(p, 250, 175), clYellow);
  // A face colour change repaints and shows in the same pixel, so the face really is what lies
  // under the handled cell.
  p.SetColorCubeFaceHigh(clBlack);  // darker than the low colour in every channel
  EXPECT_EQ(Pixel(p, 400, 325), clBlack);
  p.SetBoundBoxStyle(bbFrame);
  // With only a frame there is no face to fill, so the background shows.
  EXPECT_EQ(Pixel(p, 400, 325), clWhite);
}

TEST(Plot3DPixels, DesignTimeShowsOnlyTheName)
{
  TPlot3D p(nullptr);
  p.SetDesigning(true);
  FillGrid(p, 3, 3, 1);
  // At design time no cell reaches the event and OnDataRendered is not raised. Turning design mode
  // off and repainting raises it.
  EXPECT_TRUE(PaintedCells(p).empty());
  bool rendered = false;
  p.OnDataRendered = [&rendered](TObject*, TCanvas*&) { rendered = true; };
  p.Repaint();
  EXPECT_FALSE(rendered);
  p.SetDesigning(false);
  p.Repaint();
  EXPECT_TRUE(rendered);
}

TEST(Plot3DPixels, SuppressPaintKeepsThePictureUntilCleared)
{
  TPlot3D p(nullptr);
  PlainTopView(p);
  FillGrid(p, 2, 2, 100);
  p.Repaint();
  // While suppressed, a setter does not repaint and the old picture stays. Clearing suppression
  // repaints at once with the new colour.
  p.SetSuppressPaint(true);
  p.SetColorHigh(clRed);
  EXPECT_EQ(Pixel(p, 325, 250), clYellow);
  p.SetSuppressPaint(false);
  EXPECT_EQ(Pixel(p, 325, 250), clRed);
}

// ---- Scales ----------------------------------------------------------------------

struct Label {
  TP3ScaleKind kind;
  std::string text;
  int x, y;
};

// Same hook-then-clear pattern as PaintedCells, for scale labels, with each label's text and
// anchor point.
std::vector<Label> PaintedLabels(TPlot3D& p)
{
  std::vector<Label> labels;
  p.OnBeforeDrawScaleLabel = [&labels](TObject*, TCanvas*&, TP3ScaleKind kind, std::string& text, int x, int y) {
    labels.push_back({kind, text, x, y});
  };
  p.Repaint();
  p.OnBeforeDrawScaleLabel = nullptr;
  return labels;
}

// Keeps one axis's texts in the order they were drawn.
std::vector<std::string> LabelTexts(const std::vector<Label>& labels, TP3ScaleKind kind)
{
  std::vector<std::string> out;
  for (const Label& l : labels)
    if (l.kind == kind)
      out.push_back(l.text);
  return out;
}

TEST(Plot3DScales, TicksCoverTheRangeWithTheirDecimals)
{
  TPlot3D p(nullptr);
  p.SetRange(0, 10, -1, 1, 0, 1000);
  // X labels show no decimals; Y, left at its setting, shows one ("-1.0"); Z at −2 shows none over
  // 0 to 1000. The first and last ticks must be the range ends.
  p.SetDecPlaceX(0);
  p.SetDecPlaceZ(-2);
  const std::vector<Label> labels = PaintedLabels(p);
  const std::vector<std::string> x = LabelTexts(labels, p3skX);
  ASSERT_GE(x.size(), 3u);
  EXPECT_EQ(x.front(), "0");
  EXPECT_EQ(x.back(), "10");
  const std::vector<std::string> y = LabelTexts(labels, p3skY);
  ASSERT_GE(y.size(), 3u);
  EXPECT_EQ(y.front(), "-1.0");
  EXPECT_EQ(y.back(), "1.0");
  const std::vector<std::string> z = LabelTexts(labels, p3skZ);
  ASSERT_GE(z.size(), 3u);
  EXPECT_EQ(z.front(), "0");
  EXPECT_EQ(z.back(), "1000");
}

TEST(Plot3DScales, AutomaticDecimalsFollowTheRange)
{
  struct Case {
    double low, high;
    std::string first;
  } cases[] = {{0, 1, "0.00"}, {0, 10, "0.0"}, {0, 50, "0"}, {0, 0.001, "0.00000"}, {0, 1e6, "0.0"}};
  for (const Case& c : cases) {
    TPlot3D p(nullptr);
    p.SetVisibleXCoords(false);
    p.SetVisibleYCoords(false);
    p.SetRange(-1, 1, -1, 1, c.low, c.high);
    p.SetDecPlaceZ(-2);
    const std::vector<std::string> z = LabelTexts(PaintedLabels(p), p3skZ);
    ASSERT_FALSE(z.empty()) << c.high;
    EXPECT_EQ(z.front(), c.first) << c.low << ".." << c.high;
  }
  TPlot3D p(nullptr);
  // At ±1e7 the first label is written with an exponent and stays within 14 characters.
  p.SetRange(-1, 1, -1, 1, -1e7, 1e7);
  p.SetDecPlaceZ(-2);
  const std::vector<std::string> z = LabelTexts(PaintedLabels(p), p3skZ);
  ASSERT_FALSE(z.empty());
  EXPECT_NE(z.front().find("E+"), std::string::npos) << z.front();
  EXPECT_LE(z.front().size(), 14u);
}

TEST(Plot3DScales, ZTicksRunUpTheRightmostEdge)
{
  TPlot3D p(nullptr);
  PlainTopView(p);
  p.SetViewAngleX(90);
  p.SetVisibleZCoords(true);
  p.SetRange(-1, 1, -1, 1, 0, 10);
  const std::vector<Label> labels = PaintedLabels(p);
  ASSERT_GE(labels.size(), 2u);
  // From the front, the Z axis runs up the right edge at x 475, from y 400 to y 100. Its ticks are
  // black from 475 to 482 (483 is white), and nothing is drawn left of the edge.
  EXPECT_EQ(labels.front().x, 475);
  EXPECT_EQ(labels.front().y, 400);
  EXPECT_EQ(labels.back().x, 475);
  EXPECT_EQ(labels.back().y, 100);
  // Ticks point right, 8 pixels long.
  EXPECT_EQ(Pixel(p, 482, 400), clBlack);
  EXPECT_EQ(Pixel(p, 482, 100), clBlack);
  EXPECT_EQ(Pixel(p, 483, 100), clWhite);
  EXPECT_EQ(Pixel(p, 470, 100), clWhite);
}

TEST(Plot3DScales, XTicksTurnWithTheView)
{
  struct Case {
    double angleX;
    int edgeY, tickY, clearY;
  } cases[] = {{0, 400, 405, 395}, {120, 45, 40, 50}, {240, 455, 460, 450}, {300, 45, 40, 50}};
  for (const Case& c : cases) {
    TPlot3D p(nullptr);
    PlainTopView(p);
    p.SetVisibleXCoords(true);
    p.SetViewAngleX(c.angleX);
    std::vector<Label> labels = PaintedLabels(p);
    ASSERT_FALSE(labels.empty()) << c.angleX;
    EXPECT_EQ(labels.front().y, c.edgeY) << c.angleX;
    EXPECT_EQ(Pixel(p, labels.front().x, c.tickY), clRed) << c.angleX;
    EXPECT_EQ(Pixel(p, labels.front().x, c.clearY), clWhite) << c.angleX;
  }
}

// Takes the labels the plot writes instead of writing them.
class TLabelRecorder : public TCanvas {
public:
  struct Written {
    TP3ScaleKind kind;
    TRect rect;
    std::string text;
  };
  // Set by the handler before each label, so TextOut can tag the rectangle with its axis.
  TP3ScaleKind kind = p3skX;
  std::vector<Written> written;

  // Records the label instead of drawing it. The rectangle's size comes from TextExtent, so it
  // depends on the font the handler copies in from the plot's canvas.
  void TextOut(int x, int y, const std::string& text) override
  {
    const TSize size = TextExtent(text);
    written.push_back({kind, {x, y, x + size.cx, y + size.cy}, text});
  }
};

// Wherever the view puts the axes, the labels of one never cover those of
// another, also where the axes meet at one corner of the box.
TEST(Plot3DScales, LabelsOfDifferentAxesNeverCoverEachOther)
{
  // 11 × 10 views, each run without and with a " m" suffix on every label, which widens each
  // rectangle: 220 views in all.
  const double anglesX[] = {0, 30, 60, 75, 89, 120, 170, 200, 250, 300, 345};
  const double anglesZ[] = {0, 15, 45, 90, 100, 160, 200, 270, 290, 330};
  int views = 0, withLabels = 0;
  for (const std::string suffix : {"", " m"}) {
    for (double ax : anglesX) {
      for (double az : anglesZ) {
        TPlot3D p(nullptr);
        p.SetRange(-1, 1, 0, 80, 0.5, 2);
        p.SetViewAngleX(ax);
        p.SetViewAngleZ(az);
        TLabelRecorder recorder;
        p.OnBeforeDrawScaleLabel = [&](TObject*, TCanvas*& canvas, TP3ScaleKind kind, std::string& text, int, int) {
          recorder.Font()->Assign(canvas->Font());
          recorder.kind = kind;
          text += suffix;
          canvas = &recorder;
        };
        p.Repaint();
        ++views;
        // A view only counts if at least six labels were written. The final check requires this of
        // every view, so a view that drops its labels fails instead of passing with nothing to
        // compare.
        withLabels += recorder.written.size() >= 6 ? 1 : 0;
        for (std::size_t i = 0; i < recorder.written.size(); ++i) {
          for (std::size_t j = i + 1; j < recorder.written.size(); ++j) {
            const auto& a = recorder.written[i];
            const auto& b = recorder.written[j];
            TRect common;
            // Labels of one axis may touch each other; only pairs from different axes are checked.
            if (a.kind != b.kind) {
              EXPECT_FALSE(IntersectRect(common, a.rect, b.rect))
                  << "\"" << a.text << "\" and \"" << b.text << "\" at view " << ax << ", " << az;
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(withLabels, views);
}

// ---- Properties ------------------------------------------------------------------

TEST(Plot3DProperties, StartsWithItsDefaults)
{
  TPlot3D p(nullptr);
  // The defaults a freshly built plot must report before any setter runs.
  EXPECT_EQ(p.Width(), 650);
  EXPECT_EQ(p.Height(), 500);
  EXPECT_EQ(p.CentX(), 325);
  EXPECT_EQ(p.CentY(), 250);
  EXPECT_EQ(p.ViewAngleX(), 60);
  EXPECT_EQ(p.ViewAngleZ(), 15);
  EXPECT_EQ(p.BoundBoxStyle(), bbFaces);
  EXPECT_EQ(p.MouseAction(), maRotate);
  EXPECT_EQ(p.DecPlaceZ(), 2);
  EXPECT_EQ(p.ColorScheme(), csSystem);
  EXPECT_FALSE(p.SuppressPaint());
  ASSERT_NE(p.GridMat(), nullptr);
}

TEST(Plot3DProperties, WritersClampAndRefuse)
{
  TPlot3D p(nullptr);
  // Finite values out of range are clamped: centre to 1300 and −500, magnification between 0.001
  // and 100, decimals between −2 and 12, ticks between 2 and 20. Angles are reduced by whole
  // turns. Non-finite values, and a colour scale low above its high, leave the old value.
  p.SetCentX(5000);
  EXPECT_EQ(p.CentX(), 1300);
  p.SetCentY(-5000);
  EXPECT_EQ(p.CentY(), -500);
  p.SetMagnification(1000);
  EXPECT_EQ(p.Magnification(), 100);
  p.SetMagnification(0);
  EXPECT_EQ(p.Magnification(), 0.001);
  p.SetMagnification(kNaN);
  EXPECT_EQ(p.Magnification(), 0.001);
  p.SetDecPlaceX(-7);
  EXPECT_EQ(p.DecPlaceX(), -2);
  p.SetDecPlaceY(40);
  EXPECT_EQ(p.DecPlaceY(), 12);
  p.SetMinTickZ(1);
  EXPECT_EQ(p.MinTickZ(), 2);
  p.SetMinTickX(99);
  EXPECT_EQ(p.MinTickX(), 20);
  p.SetViewAngleX(370);
  EXPECT_EQ(p.ViewAngleX(), 10);
  p.SetViewAngleZ(-30);
  EXPECT_EQ(p.ViewAngleZ(), 330);
  p.SetViewAngleZ(kInf);
  EXPECT_EQ(p.ViewAngleZ(), 330);
  p.SetColorScaleLow(200);
  EXPECT_EQ(p.ColorScaleLow(), 0);
  p.SetColorScaleHigh(-1);
  EXPECT_EQ(p.ColorScaleHigh(), 100);
  p.SetColorScaleHigh(kNaN);
  EXPECT_EQ(p.ColorScaleHigh(), 100);
  p.SetScaleFactY(kNaN);
  EXPECT_EQ(p.ScaleFactY(), 1);
}

TEST(Plot3DProperties, RangeEndsNeverMeet)
{
  TPlot3D p(nullptr);
  // A setter that would make the ends meet or cross leaves the old value, and so does NaN.
  // SetRange widens equal ends by 0.5 each way (5, 5 → 4.5 to 5.5). One infinite end rejects the
  // whole call, so X keeps the 0.5 it had.
  p.SetRangeXLow(1);
  EXPECT_EQ(p.RangeXLow(), 0);
  p.SetRangeYHigh(-1);
  EXPECT_EQ(p.RangeYHigh(), 0);
  p.SetRangeZLow(kNaN);
  EXPECT_EQ(p.RangeZLow(), -1);
  p.SetRange(0, 0, 1, 2, 5, 5);
  EXPECT_EQ(p.RangeXLow(), -0.5);
  EXPECT_EQ(p.RangeXHigh(), 0.5);
  EXPECT_EQ(p.RangeYLow(), 1);
  EXPECT_EQ(p.RangeYHigh(), 2);
  EXPECT_EQ(p.RangeZLow(), 4.5);
  EXPECT_EQ(p.RangeZHigh(), 5.5);
  p.SetRange(0, 1, 0, 1, kInf, 1);
  EXPECT_EQ(p.RangeXHigh(), 0.5);
}

// ---- Mouse -----------------------------------------------------------------------

TEST(Plot3DMouse, DragsMoveTheViewByTheirShare)
{
  // Drags work by their share of the control: 65 of 650 pixels is a tenth, which turns 36°, so a
  // leftward drag takes angleZ from 15 to 51. Zoom moves by share × (100 − 0.001) / 2, e.g. the
  // full height gives 1 + 49.9995 and half gives 1 + 24.99975. Pan moves the centre by the pixel
  // offset. Dragging to x = −5 changes nothing.
  struct Case {
    const char* name;
    TMouseActMode mode;
    TShiftState button;
    int x0, y0, x1, y1;
    double angleX, angleZ, magnification;
    int centX, centY;
  } cases[] = {
      {"rotate left", maRotate, ssLeft, 300, 200, 235, 200, 60, 51, 1, 325, 250},
      {"rotate right wraps", maRotate, ssLeft, 300, 200, 365, 200, 60, 339, 1, 325, 250},
      {"rotate down", maRotate, ssLeft, 300, 200, 300, 250, 24, 15, 1, 325, 250},
      {"rotate outside does nothing", maRotate, ssLeft, 300, 200, -5, 250, 60, 15, 1, 325, 250},
      {"rotate x only, opposite sense", maRotXOnly, ssLeft, 300, 200, 365, 250, 96, 15, 1, 325, 250},
      {"rotate z only", maRotZOnly, ssLeft, 300, 200, 365, 250, 60, 339, 1, 325, 250},
      {"zoom the full height", maZoom, ssLeft, 300, 500, 300, 0, 60, 15, 50.9995, 325, 250},
      {"zoom out stops at the floor", maZoom, ssLeft, 300, 0, 300, 500, 60, 15, 0.001, 325, 250},
      {"pan", maPan, ssLeft, 300, 200, 310, 180, 60, 15, 1, 335, 230},
      {"right button zooms when combined", maRotAndZoom, ssRight, 300, 250, 300, 0, 60, 15, 25.99975, 325, 250},
      {"left button rotates when combined", maRotAndZoom, ssLeft, 300, 200, 235, 200, 60, 51, 1, 325, 250},
      {"right button alone does not rotate", maRotate, ssRight, 300, 200, 235, 200, 60, 15, 1, 325, 250},
      {"no mouse action", maNone, ssLeft, 300, 200, 235, 150, 60, 15, 1, 325, 250},
  };
  for (const Case& c : cases) {
    TPlot3D p(nullptr);
    p.SetMouseAction(c.mode);
    // The first move, with no button held, only records where the drag starts.
    p.HandleMouseMove(0, c.x0, c.y0);
    p.HandleMouseMove(c.button, c.x1, c.y1);
    EXPECT_NEAR(p.ViewAngleX(), c.angleX, 1e-9) << c.name;
    EXPECT_NEAR(p.ViewAngleZ(), c.angleZ, 1e-9) << c.name;
    EXPECT_NEAR(p.Magnification(), c.magnification, 1e-9) << c.name;
    EXPECT_EQ(p.CentX(), c.centX) << c.name;
    EXPECT_EQ(p.CentY(), c.centY) << c.name;
  }
}

TEST(Plot3DMouse, ActionHandlerMayAdjustTheView)
{
  TPlot3D p(nullptr);
  int calls = 0;
  // The handler runs only while a button is held. Its values then pass through the usual setters,
  // so 400 is reduced to 40 and cx 10000 is clamped to 1300.
  p.OnMouseAction = [&calls](TObject*, int& cx, int&, double& ax, double&, double& mag, TShiftState) {
    ++calls;
    ax = 400;
    mag = 3;
    cx = 10000;
  };
  p.HandleMouseMove(0, 300, 200);
  EXPECT_EQ(calls, 0);
  p.HandleMouseMove(ssLeft, 310, 200);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(p.ViewAngleX(), 40);
  EXPECT_EQ(p.Magnification(), 3);
  EXPECT_EQ(p.CentX(), 1300);
}

TEST(Plot3DMouse, PressStartsTheDragWhereItIs)
{
  TPlot3D p(nullptr);
  p.SetMouseAction(maPan);
  p.HandleMouseMove(0, 10, 10);
  // Pressing the button resets the drag start. Without this the move would pan from (10, 10) by
  // 295; with it the pan is 5, and 325 + 5 = 330.
  p.HandleMouseDown(mbLeft, ssLeft, 300, 200);
  p.HandleMouseMove(ssLeft, 305, 200);
  EXPECT_EQ(p.CentX(), 330);
}

TEST(Plot3DMouse, CellUnderTheMouseIsTheNearestDrawn)
{
  TPlot3D p(nullptr);
  PlainTopView(p);
  FillGrid(p, 3, 3, 0);
  struct Seen {
    bool over;
    int c, r;
  } seen{};
  p.OnMouseMoveOverPlot = [&seen](TObject*, bool over, TShiftState, int c, int r) { seen = {over, c, r}; };
  // Hit-testing uses the cells of the last paint, so before any Repaint nothing is found.
  p.HandleMouseMove(0, 200, 150);
  EXPECT_FALSE(seen.over) << "nothing drawn yet";
  p.Repaint();
  struct Case {
    int x, y;
    bool over;
    int c, r;
  } cases[] = {{200, 150, true, 1, 1}, {400, 150, true, 2, 1}, {200, 300, true, 1, 2},
               {400, 300, true, 2, 2}, {170, 150, false, 0, 0}, {600, 480, false, 0, 0}};
  for (const Case& c : cases) {
    p.HandleMouseMove(0, c.x, c.y);
    EXPECT_EQ(seen.over, c.over) << c.x << "," << c.y;
    EXPECT_EQ(seen.c, c.c) << c.x << "," << c.y;
    EXPECT_EQ(seen.r, c.r) << c.x << "," << c.y;
  }
  // A shared edge belongs to the cell drawn later.
  p.HandleMouseMove(0, 325, 150);
  EXPECT_EQ(seen.c, 2);

  // This setter repaints at the new magnification, so hit-testing at once uses the shrunken cells.
  p.SetMagnification(0.001);  // every cell shrinks onto the centre
  p.HandleMouseMove(0, 10, 10);
  EXPECT_FALSE(seen.over);
}

// ---- Odd inputs ------------------------------------------------------------------

TEST(Plot3DOddInputs, PaintsWithoutFault)
{
  // A grid of one node or one row has no cells. The counts show that the NaN at (1,1) touches one
  // of the four cells and the −inf at (2,2) touches all four. A 4 × 4 grid of huge values still
  // gives its 9 cells, and a control with no size gives none.
  struct Case {
    const char* name;
    std::function<void(TPlot3D&)> setup;
    std::size_t cells;
  } cases[] = {
      {"1 x 1 grid", [](TPlot3D& p) { FillGrid(p, 1, 1, 5); }, 0},
      {"one row", [](TPlot3D& p) { FillGrid(p, 5, 1, 5); }, 0},
      {"NaN node leaves its cells out",
       [](TPlot3D& p) {
         FillGrid(p, 3, 3, 0);
         p.GridMat()->SetVal(1, 1, kNaN);
       },
       3},
      {"infinite node",
       [](TPlot3D& p) {
         FillGrid(p, 3, 3, 0);
         p.GridMat()->SetVal(2, 2, -kInf);
       },
       0},
      {"huge values", [](TPlot3D& p) { FillGrid(p, 4, 4, 1e300); }, 9},
      {"flat box", [](TPlot3D& p) {
         FillGrid(p, 3, 3, 1);
         p.SetScaleFactX(0);
         p.SetScaleFactY(0);
         p.SetScaleFactZ(0);
       }, 4},
      {"merged z range", [](TPlot3D& p) {
         FillGrid(p, 3, 3, 1e20);
         p.SetRange(1e20, 1e20, -1e20, -1e20, 1e20, 1e20);
       }, 4},
      {"far magnified", [](TPlot3D& p) {
         FillGrid(p, 3, 3, 1);
         p.SetMagnification(100);
         p.SetScaleFactZ(1e6);
       }, 4},
      {"no size", [](TPlot3D& p) {
         FillGrid(p, 3, 3, 1);
         p.SetBounds(0, 0, 0, 0);
       }, 0},
  };
  for (const Case& c : cases) {
    TPlot3D p(nullptr);
    c.setup(p);
    EXPECT_EQ(PaintedCells(p).size(), c.cells) << c.name;
    // After each odd paint, a plain move and a drag must run to completion on the same state;
    // their results are not checked.
    p.OnMouseMoveOverPlot = [](TObject*, bool, TShiftState, int, int) {};
    p.HandleMouseMove(0, 100, 100);
    p.HandleMouseMove(ssLeft, 150, 120);
  }
}

TEST(Plot3DOddInputs, GridFreedByTheApplicationIsReplaced)
{
  TPlot3D p(nullptr);
  FillGrid(p, 3, 3, 1);
  p.Repaint();
  // After the application frees the grid, the plot holds a new one-column grid: no cells, mouse
  // moves still work, and refilling restores painting.
  TMatrix::Free(p.GridMat());
  ASSERT_NE(p.GridMat(), nullptr);
  EXPECT_EQ(p.GridMat()->NrOfColumns(), 1);
  p.OnMouseMoveOverPlot = [](TObject*, bool, TShiftState, int, int) {};
  p.HandleMouseMove(0, 325, 250);
  EXPECT_TRUE(PaintedCells(p).empty());
  FillGrid(p, 2, 2, 1);
  EXPECT_EQ(PaintedCells(p).size(), 1u);
}

TEST(Plot3DOddInputs, GridHandedToAnotherOwnerNoLongerReportsToThePlot)
{
  TComponent other(nullptr);
  TMatrix* grid = nullptr;
  {
    TPlot3D p(nullptr);
    grid = p.GridMat();
    // Moving the grid to another owner makes the plot take a new grid of its own.
    other.InsertComponent(grid);
    EXPECT_NE(p.GridMat(), grid);
  }
  grid->Resize(4, 4);  // the plot is gone; its handler must be too
  EXPECT_EQ(grid->Owner(), &other);
}

}  // namespace

// With Smooth the cells are placed unrounded: the left edge of a flat
// surface that falls between pixels lights its column by the share the true
// edge leaves it.
TEST(Plot3DPixels, SmoothCellsKeepTheirEdgesFinerThanAPixel)
{
  // Runs at device pixel ratios 1 and 2, so the edge is checked in logical and in device pixels.
  for (const double ratio : {1.0, 2.0}) {
    SCOPED_TRACE(ratio);
    TPlot3D p(nullptr);
    PlainTopView(p);
    p.SetMagnification(0.703);  // the 300-unit square from 219.55 to 430.45
    FillGrid(p, 4, 4, 100);
    p.ControlBitmap()->SetDevicePixelRatio(ratio);
    p.SetSmooth(true);
    p.Repaint();
    EXPECT_EQ(Pixel(p, 325, 250), clYellow);
    // Ink of the row through the middle, from well outside to well inside
    // the left edge: the yellow's share, in device pixels, is where the edge is.
    const TBitmap& picture = *p.ControlBitmap();
    // The device row through logical y 250, the middle of the square.
    const int row = static_cast<int>(250 * ratio);
    double covered = 0;
    // Sums coverage from logical x 200 to 240. White adds 0 and full yellow adds 1 per device
    // pixel, so 240 × ratio − covered is the device position of the left edge.
    for (int col = static_cast<int>(200 * ratio); col < static_cast<int>(240 * ratio); ++col) {
      const std::uint8_t* px = picture.ScanLine(row) + 4 * col;
      covered += (255.0 - px[0]) / 255.0;  // yellow has no blue, white has all of it
    }
    // A whole position is a pixel's centre; the cell's own-coloured outline,
    // one device pixel wide, reaches half a device pixel beyond the edge.
    const double edge = (325 - 150 * 0.703) * ratio + ratio / 2 - 0.5;
    // Worked: at ratio 1 the edge is 325 − 105.45 + 0.5 − 0.5 = 219.55; at ratio 2 it is 439.1 + 1
    // − 0.5 = 439.6. Either must be met within 0.15 of a device pixel.
    EXPECT_NEAR(240 * ratio - covered, edge, 0.15);
  }
}
