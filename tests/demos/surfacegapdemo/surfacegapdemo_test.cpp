#include "demos/surfacegapdemo/mainform.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "common/form_checks.h"
#include "numerics/matrix.h"

using namespace vrk;

namespace {

struct TPaintedCells {
  int offered = 0;
  std::set<std::pair<int, int>> suppressed;
};

// Paints the plot and records which cells the form's handler leaves out.
TPaintedCells Paint(TForm1& form)
{
  TPaintedCells cells;
  const TBeforeRenderPolygonEvent own = form.Plot3D1->OnBeforeRenderPolygon;
  form.Plot3D1->OnBeforeRenderPolygon = [&](TObject* s, TCanvas*& canvas, bool& handled, int c, int r,
                                            const TQuad& q, TColor& color) {
    ++cells.offered;
    form.Plot3D1BeforeRenderPolygon(s, canvas, handled, c, r, q, color);
    if (handled)
      cells.suppressed.insert({c, r});
  };
  form.Plot3D1->Repaint();
  form.Plot3D1->OnBeforeRenderPolygon = own;
  return cells;
}

void CheckGap(const TPaintedCells& cells)
{
  EXPECT_EQ(cells.offered, 29 * 29);
  ASSERT_EQ(cells.suppressed.size(), 81u);
  for (const auto& [c, r] : cells.suppressed) {
    EXPECT_TRUE(c >= 6 && c <= 14) << c;
    EXPECT_TRUE(r >= 6 && r <= 14) << r;
  }
}

}  // namespace

TEST(SurfaceGapDemo, CreationFillsTheGridAndSetsTheColours)
{
  TForm1 form(nullptr);
  EXPECT_EQ(form.Caption(), "Demo shows how to create a hole in the surface");
  const TMatrix& grid = *form.Plot3D1->GridMat();
  ASSERT_EQ(grid.NrOfColumns(), 30);
  ASSERT_EQ(grid.NrOfRows(), 30);
  const int probes[][2] = {{1, 1}, {30, 30}, {7, 12}, {30, 1}};
  for (const auto& p : probes)
    EXPECT_DOUBLE_EQ(grid.GetVal(p[0], p[1]), std::sin(p[0] * p[1] / 100.0));
  EXPECT_EQ(form.Plot3D1->ColorLow(), static_cast<TColor>(0xFF00FF));
  EXPECT_EQ(form.Plot3D1->ColorHigh(), static_cast<TColor>(0xFF0000));
  EXPECT_DOUBLE_EQ(form.Plot3D1->ColorScaleHigh(), 1);
  EXPECT_EQ(form.Plot3D1->MouseAction(), maRotate);
  EXPECT_EQ(form.Timer1->Interval(), 100u);
  EXPECT_TRUE(form.Timer1->Enabled());
}

TEST(SurfaceGapDemo, TimerTurnsTheSurfaceAndTheGapStaysAtItsCells)
{
  TForm1 form(nullptr);
  CheckGap(Paint(form));
  EXPECT_DOUBLE_EQ(form.Plot3D1->ViewAngleZ(), 15);
  for (int tick = 1; tick <= 15; ++tick)
    form.Timer1Timer(form.Timer1);
  EXPECT_DOUBLE_EQ(form.Plot3D1->ViewAngleZ(), 0);
  // Below zero the angle wraps round and the turning goes on.
  form.Timer1Timer(form.Timer1);
  EXPECT_DOUBLE_EQ(form.Plot3D1->ViewAngleZ(), 359);
  for (int tick = 1; tick <= 30; ++tick)
    form.Timer1Timer(form.Timer1);
  EXPECT_DOUBLE_EQ(form.Plot3D1->ViewAngleZ(), 329);
  CheckGap(Paint(form));
}

TEST(SurfaceGapDemo, MouseRotationAndTimerWorkTogether)
{
  TForm1 form(nullptr);
  const double before = form.Plot3D1->ViewAngleZ();
  form.Plot3D1->HandleMouseDown(mbLeft, ssLeft, 300, 250);
  form.Plot3D1->HandleMouseMove(ssLeft, 340, 250);
  form.Plot3D1->HandleMouseUp(mbLeft, 0, 340, 250);
  const double dragged = form.Plot3D1->ViewAngleZ();
  ASSERT_NE(dragged, before);
  form.Timer1Timer(form.Timer1);
  EXPECT_NEAR(form.Plot3D1->ViewAngleZ(), std::fmod(dragged + 359, 360), 1e-9);
}

// Tilted so that the box's top and bottom corners would reach past the plot
// (260 pixels from the centre at the form's magnification, 250 to the edge):
// the picture stops inside the frame, and the frame is whole, also when the
// application's handler leaves a wide pen on the canvas.
TEST(SurfaceGapDemo, TiltedBoxStaysInsideTheFrame)
{
  TForm1 form(nullptr);
  TPlot3D& plot = *form.Plot3D1;
  const int w = plot.Width(), h = plot.Height();
  TBitmap frameOnly(w, h);
  frameOnly.Canvas()->Brush()->SetColor(clWhite);
  frameOnly.Canvas()->FillRect(Rect(0, 0, w, h));
  DrawFrame(*frameOnly.Canvas(), fsLowered, 0, 0, w - 1, h - 1, 0xFFFFFF, 0xC0C0C0, 0x808080, clBlack, clBlack);
  auto onBand = [&](int x, int y) { return x < 2 || y < 2 || x >= w - 2 || y >= h - 2; };

  plot.SetViewAngleX(35.26);
  for (const bool widePen : {false, true}) {
    plot.OnDataRendered = [&](TObject*, TCanvas*& canvas) {
      if (widePen)
        canvas->Pen()->SetWidth(9);
    };
    plot.SetViewAngleZ(widePen ? 135 : 45);
    TCanvas& picture = *plot.ControlBitmap()->Canvas();
    int differing = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (onBand(x, y) && picture.Pixels(x, y) != frameOnly.Canvas()->Pixels(x, y) && differing++ == 0)
          ADD_FAILURE() << "frame differs first at " << x << "," << y;
    EXPECT_EQ(differing, 0);
    // The box's corners are cut at the frame, not left out: its faces reach it.
    int boxAtTop = 0, boxAtBottom = 0;
    for (int x = 2; x < w - 2; ++x) {
      boxAtTop += picture.Pixels(x, 2) != clWhite ? 1 : 0;
      boxAtBottom += picture.Pixels(x, h - 3) != clWhite ? 1 : 0;
    }
    EXPECT_GT(boxAtTop, 0);
    EXPECT_GT(boxAtBottom, 0);
    // Nothing is drawn just inside the frame away from the box.
    EXPECT_EQ(picture.Pixels(10, 2), clWhite);
    EXPECT_EQ(picture.Pixels(w - 11, h - 3), clWhite);
  }
}

TEST(SurfaceGapDemo, TheFormKeepsItsSize)
{
  TForm1 form(nullptr);
  EXPECT_TRUE(testsupport::NothingCutAtMinimum(form, 663, 517));
}

TEST(SurfaceGapDemo, ThePopupMenuSavesThePlotAsAFigure)
{
  TForm1 form(nullptr);
  const testsupport::TTempFolder dir("vrk_surfacegap");
  testsupport::SavesFiguresFromItsMenu(*form.Plot3D1, form.SavePicture1, dir.path);
}
