/*
 * Builds an overview chart that holds generated data, with two linked detail charts side by side
 * behind a splitter. FormShow sets the overview's range, links the detail charts, generates the
 * data and then calls the crosshair handler once. From then on, crosshair drags set the detail x
 * ranges, detail zooms and pans set crosshair positions, and the noise bar regenerates the data.
 */
#include "demos/linkedaxesdemo/mainform.h"
#include "demos/common/demoapp.h"

#include <algorithm>
#include <cmath>

#include "platform/sysutils.h"

namespace vrk {

namespace {

constexpr int kDetailMinWidth = 265;

// A vertical crosshair on layer 1 at x; only its x position is read, by the detail range code.
void SetUpCrossHair(TCrossHair& c, double x, TColor color, TPenStyle style)
{
  c.SetCrossHLayer(1);
  c.SetCrossHPosX(x);
  c.SetCrossHColor(color);
  c.SetCrossHLineType(style);
  c.SetCrossHLineWid(1);
  c.SetCrossHMode(chVert);
}

// Common look of both detail charts: panning is horizontal only, and the layer-1 range starts at x
// 0..1000, y -2..10 until the crosshairs set x.
void SetUpDetail(TDAdive& chart, TColor chartColor)
{
  chart.SetMarginRight(20);
  chart.SetMarginTop(20);
  chart.SetMarginBottom(40);
  chart.SetGridStyle(gsHorizDotLines);
  chart.SetGridColor(clSilver);
  chart.SetChartColor(chartColor);
  chart.SetMouseAction(maPanHoriz);
  chart.SetMouseCursorFixed(false);
  chart.Scale1X()->SetVisible(true);
  chart.SetRange(1, 0, -2, 1000, 10);
}

// Sets the x range of a layer-1 view and keeps its y range.
void SetXRange(TDAdive& chart, double low, double high)
{
  // SetRange takes layer, x low, y low, x high, y high; reading y back keeps it, so low 200 and
  // high 400 on a chart at y -2..10 give x 200..400, y -2..10.
  chart.SetRange(1, low, chart.Scale1Y()->RangeLow(), high, chart.Scale1Y()->RangeHigh());
}

}  // namespace

TFrmShared::TFrmShared(TComponent* owner) : TForm(owner)
{
  BeginLoading();
  SetName("FrmShared");
  SetCaption("Demo showing the data sharing capabilities of DAdive");
  SetClientWidth(749);
  SetClientHeight(640);
  // The right detail chart needs the width for its x labels to stand apart,
  // the two detail charts the height below the overview.
  SetConstraints({610, 430, 0, 0});

  Panel1 = Place<TPanel>(*this, this, 0, 0, 749, 41);
  Panel1->SetAlign(alTop);
  Exit = Place<TBitBtn>(*this, Panel1, 8, 8, 75, 25);
  Exit->SetCaption("Exit");
  SBNoise = Place<TScrollBar>(*this, Panel1, 200, 12, 200, 17);
  // Position 100 of 0..300; GenerateData scales it by 0.02, so noise starts at 2 and tops out at
  // 6.
  SBNoise->SetParams(100, 0, 300);
  Label1 = Place<TLabel>(*this, Panel1, 120, 12, 70, 16);
  Label1->SetCaption("Noise Level");

  Panel2 = Place<TPanel>(*this, this, 0, 41, 749, 224);
  Panel2->SetAlign(alTop);
  DAdive1 = Place<TDAdive>(*this, Panel2, 0, 0, 749, 224);
  DAdive1->SetAlign(alClient);
  DAdive1->SetCaption("Move the cross hairs by dragging them with the mouse");
  DAdive1->SetMarginRight(20);
  DAdive1->SetMarginTop(20);
  DAdive1->SetMarginBottom(40);
  DAdive1->SetGridStyle(gsNone);
  DAdive1->SetMouseAction(maDragCrossH);
  DAdive1->SetMouseCursorFixed(false);
  DAdive1->Scale1X()->SetVisible(true);
  DAdive1->Scale1Y()->SetVisible(false);
  DAdive1->SetRange(1, 0, 0, 1000, 10);
  // Crosshairs 1 and 2, dotted, bound the left detail chart, and 3 and 4, dash-dot, bound the
  // right one; the ranges start at 200..400 and 650..800.
  SetUpCrossHair(*DAdive1->CrossHair1(), 200, 0x4456BF, psDot);
  SetUpCrossHair(*DAdive1->CrossHair2(), 400, 0x4456BF, psDot);
  SetUpCrossHair(*DAdive1->CrossHair3(), 650, 0x5F7B44, psDashDot);
  SetUpCrossHair(*DAdive1->CrossHair4(), 800, 0x5F7B44, psDashDot);

  Panel3 = Place<TPanel>(*this, this, 0, 265, 749, 375);
  Panel3->SetAlign(alClient);
  DAdive2 = Place<TDAdive>(*this, Panel3, 0, 0, 344, 375);
  DAdive2->SetAlign(alLeft);
  SetUpDetail(*DAdive2, 0xDFE2F4);
  DAdive2->SetMarginRight(0);
  DAdive2->Scale1Y()->SetVisible(false);
  Splitter1 = Place<TSplitter>(*this, Panel3, 344, 0, 3, 375);
  Splitter1->SetAlign(alLeft);
  // Narrower, a detail chart writes its x labels over each other; the
  // splitter keeps both charts this wide, and so does a narrower window.
  Splitter1->SetMinSize(kDetailMinWidth);
  Panel3->OnResize = [this](TObject*) {
    // room is what DAdive2 may take while DAdive3 keeps kDetailMinWidth. With panel 600 and
    // splitter 3, room is 332, so a 344-wide DAdive2 shrinks to 332; below 265 it is held at 265.
    const int room = Panel3->ClientWidth() - Splitter1->Width() - kDetailMinWidth;
    if (DAdive2->Width() > room)
      DAdive2->SetWidth(std::max(room, kDetailMinWidth));
  };
  DAdive3 = Place<TDAdive>(*this, Panel3, 347, 0, 402, 375);
  DAdive3->SetAlign(alClient);
  SetUpDetail(*DAdive3, 0xDEE8D5);
  DAdive3->SetCaption("Pan the view by dragging with the mouse");
  // Room for the y labels at the left: at the data area's edge they would be off the control.
  DAdive3->SetMarginLeft(kDAdiveDefaultMarginLeft);
  DAdive3->SetGridDy(-2);
  DAdive3->Scale1Y()->SetScaleLocation(slLeft);
  DAdive3->Scale1Y()->SetVisible(true);

  SaveDialog1 = new TSaveDialog(this);
  SaveFigure1 = AddFigureItem(*this, *DAdive1, *SaveDialog1);
  SaveFigure2 = AddFigureItem(*this, *DAdive2, *SaveDialog1);
  SaveFigure3 = AddFigureItem(*this, *DAdive3, *SaveDialog1);

  OnShow = [this](TObject* s) { FormShow(s); };
  DAdive1->OnCrossHairMove = [this](TObject* s, TCrossHair* c) { DAdive1CrossHairMove(s, c); };
  DAdive2->OnZoomPan = [this](TObject* s) { DAdive2ZoomPan(s); };
  DAdive3->OnZoomPan = [this](TObject* s) { DAdive3ZoomPan(s); };
  SBNoise->OnChange = [this](TObject* s) { SBNoiseChange(s); };
  Exit->OnClick = [this](TObject* s) { ExitClick(s); };
  EndLoading();
}

void TFrmShared::FormShow(TObject*)
{
  DAdive1->SetRange(1, 0, -2, 1000, 10);
  DAdive2->SetUseDataOf(DAdive1);
  DAdive3->SetUseDataOf(DAdive1);
  GenerateData();
  // One direct call sets both detail x ranges from the starting crosshairs; the crosshair argument
  // is ignored.
  DAdive1CrossHairMove(DAdive1, DAdive1->CrossHair1());
}

// Two damped waves on two Gaussian peaks, plus noise scaled by the bar.
void TFrmShared::GenerateData()
{
  DAdive1->ClearItems();
  const double noise = SBNoise->Position() * 0.02;
  DAdive1->MoveTo(1, std::cos(0.081) * std::sin(0.06) + 0.001 + Random() * noise);
  for (int i = 2; i <= 1000; ++i) {
    // a is zero at i = 350 and b at i = 700, so the peaks of height 5 and 7 sit there; the first
    // falls to 5/e at 250 and 450, the second to 7/e near 700 ± 48.
    const double a = (i - 350) * 0.01;
    const double b = (i - 700) * 0.021;
    DAdive1->DrawTo(i, std::cos(0.081 * i) * std::sin(0.06 * i) + 5 * std::exp(-a * a) +
                           7 * std::exp(-b * b) + Random() * noise);
  }
  DAdive1->ShowItems();
}

void TFrmShared::DAdive1CrossHairMove(TObject*, TCrossHair*)
{
  SetXRange(*DAdive2, DAdive1->CrossHair1()->PosX(), DAdive1->CrossHair2()->PosX());
  SetXRange(*DAdive3, DAdive1->CrossHair3()->PosX(), DAdive1->CrossHair4()->PosX());
}

void TFrmShared::DAdive2ZoomPan(TObject*)
{
  // The reverse link: the left detail chart's new x range moves crosshairs 1 and 2 to its ends.
  DAdive1->CrossHair1()->SetCrossHPosX(DAdive2->Scale1X()->RangeLow());
  DAdive1->CrossHair2()->SetCrossHPosX(DAdive2->Scale1X()->RangeHigh());
}

void TFrmShared::DAdive3ZoomPan(TObject*)
{
  DAdive1->CrossHair3()->SetCrossHPosX(DAdive3->Scale1X()->RangeLow());
  DAdive1->CrossHair4()->SetCrossHPosX(DAdive3->Scale1X()->RangeHigh());
}

// Each bar move draws fresh random noise over the whole signal.
void TFrmShared::SBNoiseChange(TObject*) { GenerateData(); }

void TFrmShared::ExitClick(TObject*) { Close(); }

}  // namespace vrk
