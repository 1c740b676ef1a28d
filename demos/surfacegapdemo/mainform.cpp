/*
 * Shows a 30 x 30 sine surface with a square hole in it that keeps turning. The constructor sets
 * up the plot, a 100 ms timer and a popup item for saving the picture, then binds the events.
 * FormCreate fills the grid and retunes the colour scale. The polygon event suppresses cells
 * inside the gap, and each timer tick turns the view by one degree about z.
 */
#include "demos/surfacegapdemo/mainform.h"
#include "demos/common/demoapp.h"

#include <cmath>

#include "numerics/matrix.h"

namespace vrk {

namespace {

constexpr int kGridSize = 30;
// The gap covers indexes 6 to 14 inclusive, nine per side, so 9 x 9 = 81 cells are left out where
// both indexes fall in it.
constexpr int kGapFirst = 6;
constexpr int kGapLast = 14;

bool InGap(int index) { return index >= kGapFirst && index <= kGapLast; }

}  // namespace

TForm1::TForm1(TComponent* owner) : TForm(owner)
{
  BeginLoading();
  SetName("Form1");
  SetCaption("Demo shows how to create a hole in the surface");
  SetBorderStyle(bsDialog);
  SetClientWidth(663);
  SetClientHeight(517);
  SetConstraints({663, 517, 0, 0});
  SetColor(clBtnFace);

  Plot3D1 = new TPlot3D(this);
  Plot3D1->SetParent(this);
  Plot3D1->SetBounds(8, 8, 650, 500);
  Plot3D1->SetBoundBoxStyle(bbFaces);
  Plot3D1->SetCentX(325);
  Plot3D1->SetCentY(250);
  Plot3D1->SetColorBakGnd(clWhite);
  Plot3D1->SetColorCodeAvg(false);
  Plot3D1->SetColorCubeFrame(0x404040);
  Plot3D1->SetColorCubeHidLin(0xB0B0B0);
  Plot3D1->SetColorCubeFaceLow(clSilver);
  Plot3D1->SetColorCubeFaceHigh(0xFEEEEE);
  Plot3D1->SetColorXCoords(clRed);
  Plot3D1->SetColorYCoords(clBlue);
  Plot3D1->SetColorZCoords(clBlack);
  Plot3D1->SetColorMesh(clBlack);
  Plot3D1->SetColorHigh(clYellow);
  Plot3D1->SetColorMid(clBlue);
  Plot3D1->SetColorLow(clBlack);
  Plot3D1->SetColorScaleHigh(100);
  Plot3D1->SetColorCodingMode(ccmTwoColors);
  Plot3D1->SetColorScheme(csSystem);
  Plot3D1->SetDecPlaceX(1);
  Plot3D1->SetDecPlaceY(1);
  Plot3D1->SetDecPlaceZ(2);
  Plot3D1->SetFrameStyle(fsLowered);
  Plot3D1->SetMeshVisible(true);
  Plot3D1->SetMagnification(1);
  Plot3D1->SetMouseAction(maRotate);
  Plot3D1->SetMinTickX(3);
  Plot3D1->SetMinTickY(3);
  Plot3D1->SetMinTickZ(3);
  // Each axis spans -1 to 1, which holds every sine value the grid receives.
  Plot3D1->SetRange(-1, 1, -1, 1, -1, 1);
  Plot3D1->SetScaleFactX(1);
  Plot3D1->SetScaleFactY(1);
  Plot3D1->SetScaleFactZ(1);
  Plot3D1->SetViewAngleX(60);
  Plot3D1->SetViewAngleZ(15);
  Plot3D1->SetVisibleXCoords(false);
  Plot3D1->SetVisibleYCoords(false);
  Plot3D1->SetVisibleZCoords(false);

  Timer1 = new TTimer(this);
  // Each tick lowers the z angle by one degree, so the surface turns ten degrees a second.
  Timer1->SetInterval(100);

  PopupMenu1 = new TPopupMenu(this);
  SavePicture1 = new TMenuItem(this);
  SavePicture1->SetCaption("Save as SVG, PDF or PNG...");
  PopupMenu1->Items()->Add(SavePicture1);
  Plot3D1->SetPopupMenu(PopupMenu1);
  SaveDialog1 = new TSaveDialog(this);

  OnCreate = [this](TObject* s) { FormCreate(s); };
  Plot3D1->OnBeforeRenderPolygon = [this](TObject* s, TCanvas*& canvas, bool& handled, int cellX, int cellY,
                                          const TQuad& quad, TColor& color) {
    Plot3D1BeforeRenderPolygon(s, canvas, handled, cellX, cellY, quad, color);
  };
  Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
  SavePicture1->OnClick = [this](TObject*) { SaveFigureWithDialog(*SaveDialog1, *Plot3D1); };
  EndLoading();
}

void TForm1::FormCreate(TObject*)
{
  // The grid indexes run from 1 to 30. For example i = 10, j = 15 gives sin(1.5) ≈ 0.997, and i =
  // j = 30 gives sin(9) ≈ 0.412.
  TMatrix& grid = *Plot3D1->GridMat();
  grid.Resize(kGridSize, kGridSize);
  for (int i = 1; i <= kGridSize; ++i)
    for (int j = 1; j <= kGridSize; ++j)
      grid.SetVal(i, j, std::sin(i * j / 100.0));
  // These colours replace those set in the constructor. The scale top drops from 100 to 1, the
  // peak of the sine values.
  Plot3D1->SetColorLow(0xFF00FF);
  Plot3D1->SetColorHigh(0xFF0000);
  Plot3D1->SetColorScaleHigh(1);
}

// Keyed to cell indexes, so the hole turns with the surface.
void TForm1::Plot3D1BeforeRenderPolygon(TObject*, TCanvas*&, bool& handled, int cellX, int cellY, const TQuad&,
                                        TColor&)
{
  // Only cells with both indexes in the gap are marked handled and left out; cells with either
  // index outside 6..14 are drawn as usual.
  if (InGap(cellX) && InGap(cellY))
    handled = true;
}

// The plot brings the angle back into 0..360, so the turning never ends.
void TForm1::Timer1Timer(TObject*) { Plot3D1->SetViewAngleZ(Plot3D1->ViewAngleZ() - 1); }

}  // namespace vrk
