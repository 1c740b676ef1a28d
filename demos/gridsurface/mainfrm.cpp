/*
 * Interpolates scattered x, y, z rows from the TEData table onto an n by n grid and shows the
 * result as a colour map, a 3-D surface and a colour legend. Changes to the colours or settings go
 * through ChangeRule, which either recalculates at once or hides the plots and enables
 * Recalculation. Recalculate guards against re-entry with calculating_ and pending_. Interpolate
 * lets events through after each grid line, so a close sets closing_ and stops it. While the code
 * itself changes colours or data, TFlagSet raises quiet_ and the change handlers ignore those
 * changes. ColorOfValue blends the three selected colours over legendLo_ to legendHi_ for the map,
 * the surface and the legend.
 */
#include "demos/gridsurface/mainfrm.h"
#include "demos/common/demoapp.h"
#include "demos/common/messages.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <fstream>
#include <sstream>
#include <vector>

#include "base/stringl.h"
#include "numerics/datatable.h"
#include "numerics/math2.h"
#include "numerics/matrix.h"
#include "numerics/vector.h"
#include "platform/fileutils.h"
#include "platform/sysutils.h"
#include "platform/safefile.h"

namespace vrk {

namespace {

constexpr std::uint8_t kDataClass = 99;
constexpr int kMaxNeighbours = 100;  // what the estimator takes
constexpr int kSampleRows = 40;
constexpr int kLegendLines = 500;

// Mixes each RGB channel of the ColorToRGB values linearly: f = 0 gives from, f = 1 gives to. For
// black to white at f = 0.5 each channel is lround(127.5) = 128.
TColor Blend(TColor from, TColor to, double f)
{
  const TColor a = ColorToRGB(from), b = ColorToRGB(to);
  auto mix = [f](int p, int q) { return static_cast<int>(std::lround(p + (q - p) * f)); };
  return RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)), mix(GetBValue(a), GetBValue(b)));
}

// A smooth hill and a valley over the sample area, z from about 0.07 to 1.9.
void SampleRow(int i, double& x, double& y, double& z)
{
  // Fractional parts of i times two fixed steps spread the rows over the unit square without a
  // random generator, so each start shows the same sample. x falls in 5 to 83 and y in 13 to 97.
  const double u = std::fmod(i * 0.6180339887, 1.0), v = std::fmod(i * 0.4142135624 + 0.05, 1.0);
  x = 5 + 78 * u;
  y = 13 + 84 * v;
  const double hill = std::exp(-((x - 55) * (x - 55) + (y - 60) * (y - 60)) / 900.0);
  const double valley = std::exp(-((x - 20) * (x - 20) + (y - 30) * (y - 30)) / 600.0);
  // At the hill's centre (55, 60) hill is 1, so z = 0.07 + 1.8 = 1.87. The result is rounded to
  // three decimals.
  z = std::round((0.07 + 1.8 * hill + 0.5 * (1 - valley) * (1 - hill) * 0.5) * 1000) / 1000;
}

// Sets a flag for a scope.
class TFlagSet {
public:
  // The old value is restored on destruction, so a nested TFlagSet on a flag that is already true
  // leaves it true when the inner scope ends. Copying is deleted so that no flag is restored
  // twice.
  explicit TFlagSet(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
  ~TFlagSet() { flag_ = old_; }
  TFlagSet(const TFlagSet&) = delete;
  TFlagSet& operator=(const TFlagSet&) = delete;

private:
  bool& flag_;
  bool old_;
};

}  // namespace

// All controls are created in code. Their handlers are attached at the end, once every control
// they reach exists.
TFrmDataVis::TFrmDataVis(TComponent* owner) : TForm(owner)
{
  BeginLoading();
  SetName("FrmDataVis");
  SetCaption("3D Interpolation of Data");
  SetClientWidth(1000);
  SetClientHeight(720);
  SetPosition(poScreenCenter);
  TSizeConstraints limits;
  limits.MinWidth = 800;
  limits.MinHeight = 600;
  SetConstraints(limits);

  PnlTop = Place<TPanel>(*this, this, 0, 0, 1000, 40);
  PnlTop->SetAlign(alTop);
  BButExit = Place<TButton>(*this, PnlTop, 8, 7, 80, 26);
  BButExit->SetCaption("Exit");
  BButExecute = Place<TButton>(*this, PnlTop, 100, 7, 120, 26);
  BButExecute->SetCaption("Recalculation");
  // Stays disabled until a change leaves the plots out of date.
  BButExecute->SetEnabled(false);
  CBoxAutoCalc = Place<TCheckBox>(*this, PnlTop, 236, 11, 520, 20);
  CBoxAutoCalc->SetCaption("automatic recalculation of the interpolation after any data change ");
  CBoxAutoCalc->SetChecked(true);

  PnlLeft = Place<TPanel>(*this, this, 0, 40, 256, 680);
  PnlLeft->SetAlign(alLeft);
  GBColors = Place<TGroupBox>(*this, PnlLeft, 6, 4, 244, 178);
  GBColors->SetCaption("Colors");
  // Pointers to the members let one loop build the selectors top to bottom as high, middle and
  // low. Each one gets its "..." button beside it, so SpeedButton1 belongs to CSHigh.
  TColSel** selectors[] = {&CSHigh, &CSMid, &CSLow};
  TSpeedButton** dots[] = {&SpeedButton1, &SpeedButton2, &SpeedButton3};
  for (int i = 0; i < 3; ++i) {
    auto* sel = Place<TColSel>(*this, GBColors, 10, 20 + i * 30, 184, 24);
    sel->SetNumColors(20);
    sel->SetColorBarWidth(30);
    *selectors[i] = sel;
    auto* dot = Place<TSpeedButton>(*this, GBColors, 202, 20 + i * 30, 30, 24);
    dot->SetCaption("...");
    *dots[i] = dot;
  }
  SBLoadUsercolor = Place<TSpeedButton>(*this, GBColors, 10, 114, 110, 26);
  SBLoadUsercolor->SetCaption("Load Colors");
  SBSaveUserColor = Place<TSpeedButton>(*this, GBColors, 124, 114, 110, 26);
  SBSaveUserColor->SetCaption("Store Colors");
  SBGrayScale = Place<TSpeedButton>(*this, GBColors, 10, 144, 124, 26);
  SBGrayScale->SetCaption("Gray Scale Colors");
  SBStandardColors = Place<TSpeedButton>(*this, GBColors, 138, 144, 96, 26);
  SBStandardColors->SetCaption("Default Colors");

  RGColorScale = Place<TRadioGroup>(*this, PnlLeft, 6, 188, 244, 66);
  RGColorScale->SetCaption("Color Coding");
  RGColorScale->Items()->Add("Min/Max");
  RGColorScale->Items()->Add("Interquartil Distance");
  RGColorScale->SetItemIndex(0);
  RGWeighting = Place<TRadioGroup>(*this, PnlLeft, 6, 260, 244, 84);
  RGWeighting->SetCaption("Weighting");
  RGWeighting->Items()->Add("Gaussian");
  RGWeighting->Items()->Add("Average");
  RGWeighting->Items()->Add("Median");
  RGWeighting->SetItemIndex(0);

  LblResol = Place<TLabel>(*this, PnlLeft, 10, 356, 110, 18);
  LblResol->SetCaption("Resolution");
  NIOResol = Place<TNumIO>(*this, PnlLeft, 130, 352, 90, 24);
  NIOResol->SetInputFormat(itInt);
  NIOResol->SetRangeLow(1);
  // The upper limit of 250 matches the clamp on the resolution in Interpolate.
  NIOResol->SetRangeHigh(250);
  NIOResol->SetLabValue(30);
  LblNumNb = Place<TLabel>(*this, PnlLeft, 10, 386, 110, 18);
  LblNumNb->SetCaption("# Neighbors");
  NIONumNb = Place<TNumIO>(*this, PnlLeft, 130, 382, 56, 24);
  NIONumNb->SetInputFormat(itInt);
  NIONumNb->SetRangeLow(1);
  // The input takes up to 1000, but Interpolate clamps the count to kMaxNeighbours.
  NIONumNb->SetRangeHigh(1000);
  NIONumNb->SetLabValue(5);
  LblNumNbUsed = Place<TLabel>(*this, PnlLeft, 190, 386, 62, 18);
  LblNumNbUsed->SetCaption("");
  LblSmooth = Place<TLabel>(*this, PnlLeft, 10, 416, 110, 18);
  LblSmooth->SetCaption("Smoothing");
  NIOSmooth = Place<TNumIO>(*this, PnlLeft, 130, 412, 90, 24);
  NIOSmooth->SetInputFormat(itFixPoint);
  NIOSmooth->SetFixPDecPl(2);
  NIOSmooth->SetRangeLow(0);
  NIOSmooth->SetRangeHigh(10);
  NIOSmooth->SetLabValue(1.5);
  LblLeftOut = Place<TLabel>(*this, PnlLeft, 10, 446, 240, 36);
  LblLeftOut->SetWordWrap(true);
  LblLeftOut->SetCaption("");

  RCColCode = Place<TDAdive>(*this, this, 256, 620, 744, 100);
  RCColCode->SetAlign(alBottom);
  RCColCode->SetMarginTop(18);
  RCColCode->SetMarginBottom(42);
  RCColCode->SetMarginLeft(16);
  RCColCode->SetMarginRight(16);
  RCColCode->Scale1Y()->SetLabelType(ftNoFigs);

  PageControl1 = Place<TPageControl>(*this, this, 256, 40, 744, 580);
  PageControl1->SetAlign(alClient);
  TSData = new TTabSheet(this);
  TSData->SetCaption("Data Input");
  TSData->SetPageControl(PageControl1);
  TSColorMap = new TTabSheet(this);
  TSColorMap->SetCaption("Color Map");
  TSColorMap->SetPageControl(PageControl1);
  TS3DPlot = new TTabSheet(this);
  TS3DPlot->SetCaption("3D Plot");
  TS3DPlot->SetPageControl(PageControl1);

  // Data page
  auto* dataBar = Place<TPanel>(*this, TSData, 0, 0, 760, 36);
  dataBar->SetAlign(alTop);
  BButLoadData = Place<TButton>(*this, dataBar, 6, 5, 160, 26);
  BButLoadData->SetCaption("Load Data from Disk");
  CBoxEditDataAllowed = Place<TCheckBox>(*this, dataBar, 180, 8, 300, 20);
  CBoxEditDataAllowed->SetCaption("allow manual editing of the data");
  TEData = Place<TNTabEd>(*this, TSData, 0, 36, 760, 500);
  TEData->SetAlign(alClient);
  TEData->SetNrOfColumns(3);
  // Editing starts off; CBoxEditDataAllowedClick switches the goEditing bit.
  TEData->SetOptions(TEData->Options() & ~goEditing);
  popMenEmpty = new TPopupMenu(this);
  TEData->SetPopupMenu(popMenEmpty);
  TEData->SetBlockInternalPopup(true);

  // Colour map page
  PnlCoords = Place<TPanel>(*this, TSColorMap, 580, 0, 180, 540);
  PnlCoords->SetAlign(alRight);
  LblRecalcMap = Place<TLabel>(*this, TSColorMap, 40, 40, 440, 40);
  LblRecalcMap->SetWordWrap(true);
  LblRecalcMap->SetCaption("Recalculation required");
  RCCPlot = Place<TDAdive>(*this, TSColorMap, 0, 0, 580, 540);
  RCCPlot->SetAlign(alClient);
  RCCPlot->SetMarginLeft(56);
  RCCPlot->SetMarginBottom(44);
  RCCPlot->SetMarginTop(16);
  RCCPlot->SetMarginRight(16);
  RCCPlot->Scale1X()->SetVisible(true);
  RCCPlot->Scale1Y()->SetVisible(true);
  RCCPlot->SetAllocSize(5000);
  // Tab reads the page as it is laid out: the chart, then the panel beside it.
  RCCPlot->SetTabOrder(0);
  struct Coord {
    TLabel** heading;
    const char* caption;
    TNumLab** label;
    const char* left;
  };
  // Each entry holds a heading, its caption, the number label below it and that label's left text;
  // the entries are stacked 56 pixels apart.
  const Coord coords[] = {{&LblXAxis, "X Axis", &NLXCoord, "X:"},
                          {&LblYAxis, "Y Axis", &NLYCoord, "Y:"},
                          {&LblZAxis, "Z Axis (Color Coded)", &NLZCoord, "Z:"}};
  for (int i = 0; i < 3; ++i) {
    auto* heading = Place<TLabel>(*this, PnlCoords, 8, 10 + i * 56, 165, 18);
    heading->SetCaption(coords[i].caption);
    *coords[i].heading = heading;
    auto* label = Place<TNumLab>(*this, PnlCoords, 8, 30 + i * 56, 165, 22);
    label->SetLeftText(coords[i].left);
    label->SetLeftSpace(70);
    label->SetLabelWidth(90);
    label->SetDisplayType(dtFixP);
    label->SetPrecision(3);
    label->SetHint("BF_click here to change variable");
    label->SetShowHint(true);
    *coords[i].label = label;
  }
  CBoxShowData = Place<TCheckBox>(*this, PnlCoords, 8, 186, 160, 20);
  CBoxShowData->SetCaption("Show Data");
  CBoxShowData->SetChecked(true);

  // Surface page
  Pnl3DSide = Place<TPanel>(*this, TS3DPlot, 580, 0, 180, 540);
  Pnl3DSide->SetAlign(alRight);
  LblRecalc3D = Place<TLabel>(*this, TS3DPlot, 40, 40, 440, 40);
  LblRecalc3D->SetWordWrap(true);
  LblRecalc3D->SetCaption("Recalculation required");
  Plot3D1 = Place<TPlot3D>(*this, TS3DPlot, 0, 0, 580, 540);
  Plot3D1->SetAlign(alClient);
  Plot3D1->SetMouseAction(maRotate);
  Plot3D1->SetViewAngleX(75);
  Plot3D1->SetViewAngleZ(160);
  Plot3D1->SetColorCodingMode(ccmThreeColors);
  popMenPlot3D = new TPopupMenu(this);
  struct MenuEntry {
    TMenuItem** item;
    const char* caption;
    void (TFrmDataVis::*handler)(TObject*);
  };
  const MenuEntry entries[] = {{&Rotate1, "Rotate", &TFrmDataVis::Rotate1Click},
                               {&Pan1, "Pan", &TFrmDataVis::Pan1Click},
                               {&Zoom1, "Zoom", &TFrmDataVis::Zoom1Click},
                               {&RotateandZoom1, "Rotate and Zoom", &TFrmDataVis::RotateandZoom1Click},
                               {&RotXOnly1, "Rot X Only", &TFrmDataVis::RotXOnly1Click},
                               {&RotZOnly1, "Rot Z Only", &TFrmDataVis::RotZOnly1Click}};
  for (const MenuEntry& e : entries) {
    auto* item = new TMenuItem(this);
    item->SetCaption(e.caption);
    item->OnClick = [this, h = e.handler](TObject* s) { (this->*h)(s); };
    popMenPlot3D->Items()->Add(item);
    *e.item = item;
  }
  Plot3D1->SetPopupMenu(popMenPlot3D);
  Plot3D1->SetTabOrder(0);  // as the chart on its page

  struct Bar {
    TNumLab** label;
    const char* text;
    TScrollBar** bar;
    int min, max, pos;
    int decimals;
  };
  // Entries are label, label text, scroll bar, minimum, maximum, start position and decimals. The
  // label values set below match these positions because the handlers divide the magnification and
  // z-scale positions by 100, so 100 gives 1 and 40 gives 0.4.
  const Bar bars[] = {{&NLabZ, "Angle Z:", &ScrBarAngleZ, 0, 360, 160, 0},
                      {&NLabX, "Angle X:", &ScrBarAngleX, 0, 90, 75, 0},
                      {&NLabMag, "Size", &ScrBarMagnif, 0, 200, 100, 2},
                      {&NLabZScale, "Z Scale", &ScrBarSclZ, 10, 100, 40, 2}};
  for (int i = 0; i < 4; ++i) {
    auto* label = Place<TNumLab>(*this, Pnl3DSide, 8, 10 + i * 54, 165, 20);
    label->SetLeftText(bars[i].text);
    label->SetLeftSpace(70);
    label->SetLabelWidth(70);
    label->SetDisplayType(bars[i].decimals == 0 ? dtInt : dtFixP);
    label->SetPrecision(bars[i].decimals);
    *bars[i].label = label;
    auto* bar = Place<TScrollBar>(*this, Pnl3DSide, 8, 32 + i * 54, 165, 17);
    bar->SetParams(bars[i].pos, bars[i].min, bars[i].max);
    *bars[i].bar = bar;
  }
  NLabZ->SetLabValue(160);
  NLabX->SetLabValue(75);
  NLabMag->SetLabValue(1);
  NLabZScale->SetLabValue(0.4);
  LblMeshColor = Place<TLabel>(*this, Pnl3DSide, 8, 230, 165, 18);
  LblMeshColor->SetCaption("Color of Mesh");
  CSelGrid = Place<TColSel>(*this, Pnl3DSide, 8, 250, 165, 24);
  CSelGrid->SetNumColors(20);
  CSelGrid->SetColorBarWidth(30);
  CSelGrid->SetSelColor(clBlack);
  CBoxMesh = Place<TCheckBox>(*this, Pnl3DSide, 8, 282, 165, 20);
  CBoxMesh->SetCaption("Visible Mesh");
  CBoxMesh->SetChecked(true);
  SBReset = Place<TButton>(*this, Pnl3DSide, 8, 314, 165, 26);
  SBReset->SetCaption("Default Setup");

  ODiag = new TOpenDialog(this);
  SDiag = new TSaveDialog(this);
  ColorDialog1 = new TColorDialog(this);
  // One save dialog serves both figure items and the colour file.
  SaveMap1 = AddFigureItem(*this, *RCCPlot, *SDiag);
  SaveSurface1 = AddFigureItem(*this, *Plot3D1, *SDiag);

  OnShow = [this](TObject* s) { FormShow(s); };
  OnResize = [this](TObject* s) { FormResize(s); };
  // The 3-D page may be hidden when the form is resized: its plot takes its
  // new size only when the page shows, and is centred then.
  Plot3D1->OnResize = [this](TObject*) { CentrePlot3D(); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  BButExit->OnClick = [this](TObject* s) { BButExitClick(s); };
  BButExecute->OnClick = [this](TObject* s) { BButExecuteClick(s); };
  BButLoadData->OnClick = [this](TObject* s) { BButLoadDataClick(s); };
  CBoxEditDataAllowed->OnClick = [this](TObject* s) { CBoxEditDataAllowedClick(s); };
  CBoxShowData->OnClick = [this](TObject* s) { CBoxShowDataClick(s); };
  CBoxMesh->OnClick = [this](TObject* s) { CBoxMeshClick(s); };
  SpeedButton1->OnClick = [this](TObject* s) { SpeedButton1Click(s); };
  SpeedButton2->OnClick = [this](TObject* s) { SpeedButton2Click(s); };
  SpeedButton3->OnClick = [this](TObject* s) { SpeedButton3Click(s); };
  SBLoadUsercolor->OnClick = [this](TObject* s) { SBLoadUsercolorClick(s); };
  SBSaveUserColor->OnClick = [this](TObject* s) { SBSaveUserColorClick(s); };
  SBGrayScale->OnClick = [this](TObject* s) { SBGrayScaleClick(s); };
  SBStandardColors->OnClick = [this](TObject* s) { SBStandardColorsClick(s); };
  SBReset->OnClick = [this](TObject* s) { SBResetClick(s); };
  RGWeighting->OnClick = [this](TObject* s) { RGWeightingClick(s); };
  ScrBarAngleX->OnChange = [this](TObject* s) { ScrBarAngleXChange(s); };
  ScrBarAngleZ->OnChange = [this](TObject* s) { ScrBarAngleZChange(s); };
  ScrBarMagnif->OnChange = [this](TObject* s) { ScrBarMagnifChange(s); };
  ScrBarSclZ->OnChange = [this](TObject* s) { ScrBarSclZChange(s); };
  CSelGrid->OnChange = [this](TObject* s) { CSelGridChange(s); };
  TEData->OnChange = [this](TObject* s) { TEDataChange(s); };
  RCCPlot->OnMouseMoveInChart = [this](TObject* s, bool in, TShiftState sh, double x, double y) {
    RCCPlotMouseMoveInChart(s, in, sh, x, y);
  };
  Plot3D1->OnMouseAction = [this](TObject* s, int& cx, int& cy, double& rx, double& rz, double& m, TShiftState sh) {
    Plot3D1MouseAction(s, cx, cy, rx, rz, m, sh);
  };
  Plot3D1->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    Plot3D1MouseUp(s, b, sh, x, y);
  };
  Plot3D1->OnBeforeRenderPolygon = [this](TObject* s, TCanvas*& c, bool& h, int cx, int cy, const TQuad& q,
                                          TColor& col) { Plot3D1BeforeRenderPolygon(s, c, h, cx, cy, q, col); };
  Plot3D1->OnBeforeDrawScaleLabel = [this](TObject* s, TCanvas*& c, TP3ScaleKind k, std::string& t, int x, int y) {
    Plot3D1BeforeDrawScaleLabel(s, c, k, t, x, y);
  };
  // Shared by all seven inputs; NewCalcNeededAfterClick ignores the changes the code makes itself
  // under quiet_.
  const TNotifyEvent newCalc = [this](TObject* s) { NewCalcNeededAfterClick(s); };
  CSHigh->OnChange = newCalc;
  CSMid->OnChange = newCalc;
  CSLow->OnChange = newCalc;
  RGColorScale->OnClick = newCalc;
  NIOResol->OnChange = newCalc;
  NIONumNb->OnChange = newCalc;
  NIOSmooth->OnChange = newCalc;
  EndLoading();
}

// ---- Colours -----------------------------------------------------------------------

TColor TFrmDataVis::ColorOfValue(double z) const
{
  // t is z's place in the legend range, clamped to it, so values outside the range take the end
  // colours. The lower half blends low to middle and the upper half middle to high. For example,
  // with lo 0, hi 2 and z 1.5, t is 0.75 and the result is the middle and high colours mixed half
  // and half.
  const double lo = legendLo_, hi = legendHi_;
  // An empty range would divide by zero: every value is then the middle.
  const double t = hi > lo ? (std::clamp(z, lo, hi) - lo) / (hi - lo) : 0.5;
  if (t < 0.5)
    return Blend(CSLow->GetSelColor(), CSMid->GetSelColor(), 2 * t);
  return Blend(CSMid->GetSelColor(), CSHigh->GetSelColor(), 2 * (t - 0.5));
}

void TFrmDataVis::SetThreeColors(TColor low, TColor mid, TColor high)
{
  // Each selector's OnChange would otherwise start a recalculation, three in a row; callers run
  // ChangeRule once afterwards.
  TFlagSet quiet(quiet_);
  CSLow->SetSelColor(low);
  CSMid->SetSelColor(mid);
  CSHigh->SetSelColor(high);
}

void TFrmDataVis::CSelHighChange(TObject*) { Plot3D1->SetColorHigh(CSHigh->GetSelColor()); }
void TFrmDataVis::CselMidChange(TObject*) { Plot3D1->SetColorMid(CSMid->GetSelColor()); }
void TFrmDataVis::CSelLowChange(TObject*) { Plot3D1->SetColorLow(CSLow->GetSelColor()); }

void TFrmDataVis::SBStandardColorsClick(TObject*)
{
  // The same default colours FormShow sets.
  SetThreeColors(RGB(128, 128, 255), RGB(128, 255, 128), RGB(255, 128, 128));
  ChangeRule();
}

void TFrmDataVis::SBGrayScaleClick(TObject*)
{
  SetThreeColors(clBlack, clSilver, clWhite);
  ChangeRule();
}

void TFrmDataVis::SpeedButton1Click(TObject*)
{
  // The dialog opens on the current colour, converted with ColorToRGB.
  ColorDialog1->SetColor(ColorToRGB(CSHigh->GetSelColor()));
  if (ColorDialog1->Execute()) {
    TFlagSet quiet(quiet_);
    CSHigh->SetSelColor(ColorDialog1->Color());
  }
  ChangeRule();
}

void TFrmDataVis::SpeedButton2Click(TObject*)
{
  ColorDialog1->SetColor(ColorToRGB(CSMid->GetSelColor()));
  if (ColorDialog1->Execute()) {
    TFlagSet quiet(quiet_);
    CSMid->SetSelColor(ColorDialog1->Color());
  }
  ChangeRule();
}

void TFrmDataVis::SpeedButton3Click(TObject*)
{
  ColorDialog1->SetColor(ColorToRGB(CSLow->GetSelColor()));
  if (ColorDialog1->Execute()) {
    TFlagSet quiet(quiet_);
    CSLow->SetSelColor(ColorDialog1->Color());
  }
  ChangeRule();
}

// Reads the low, middle and high colours, one per line, and stops at the first problem. The
// colours are applied only when all three lines parse, so a failed read changes nothing.
bool TFrmDataVis::LoadColorFile(const std::string& fileName)
{
  static const char* const kWhich[3] = {"low", "middle", "high"};
  std::ifstream in(fileName, std::ios::binary);
  TColor read[3] = {0, 0, 0};
  std::string why = in ? std::string() : "it cannot be opened";
  std::string line;
  for (int i = 0; why.empty() && i < 3; ++i) {
    const std::string which = "line " + std::to_string(i + 1) + " (the " + kWhich[i] + " colour)";
    if (!std::getline(in, line)) {
      why = "the file ends before " + which;
      break;
    }
    line = Trim(line);
    std::istringstream parse(line);
    parse.imbue(std::locale::classic());
    long long value = 0;
    char rest = 0;
    // Each trimmed line must hold one integer from -2147483648 to 2147483647 and nothing else: a
    // successful read into rest means text follows the number, so "255 0" fails. The classic
    // locale keeps the parsing independent of the user's number format.
    if (line.empty() || !(parse >> value) || (parse >> rest) || value < -0x80000000LL || value > 0x7FFFFFFFLL) {
      why = which + " does not hold one colour value";
      break;
    }
    read[i] = static_cast<TColor>(value);
  }
  if (!why.empty()) {
    ShowMessage("\"" + fileName + "\" is not a colour file (three lines, one colour value each): " + why +
                ". The colours were left as they were.");
    return false;
  }
  SetThreeColors(read[0], read[1], read[2]);
  return true;
}

// Writes the colours in the low, middle, high order LoadColorFile reads. Errors are left to the
// caller, which reports them.
void TFrmDataVis::SaveColorFile(const std::string& fileName) const
{
  const std::string text = std::to_string(CSLow->GetSelColor()) + "\n" + std::to_string(CSMid->GetSelColor()) +
                           "\n" + std::to_string(CSHigh->GetSelColor()) + "\n";
  SaveFileAtomically(fileName, text);
}

void TFrmDataVis::SBSaveUserColorClick(TObject*)
{
  SDiag->SetFilter("Contour Plot Colors|*.cpc");
  if (!SDiag->Execute())
    return;
  // The extension is forced to .cpc whatever the user typed.
  const std::string name = ChangeFileExt(SDiag->FileName(), ".cpc");
  try {
    SaveColorFile(name);
  } catch (const std::exception& e) {
    ShowMessage("The colours could not be stored in \"" + name + "\": " + ReasonOf(e));
  }
}

void TFrmDataVis::SBLoadUsercolorClick(TObject*)
{
  ODiag->SetFilter("Contour Plot Colors|*.cpc");
  if (ODiag->Execute())
    LoadColorFile(ODiag->FileName());
  // Runs even when the dialog was cancelled or the file was refused.
  ChangeRule();
}

// ---- Data ----------------------------------------------------------------------------

void TFrmDataVis::FormShow(TObject*)
{
  // Each time the form shows, the column choice, the colours and the 40 sample rows are reset and
  // a full recalculation follows.
  colX_ = 1;
  colY_ = 2;
  colZ_ = 3;
  SetThreeColors(RGB(128, 128, 255), RGB(128, 255, 128), RGB(255, 128, 128));
  TEData->SetPopupDMask(0);
  BButExecute->SetEnabled(false);
  {
    // quiet_ keeps the table's change events from marking the plots out of date while the samples
    // are written; painting waits until all 120 cells are in.
    TFlagSet quiet(quiet_);
    TEData->SetSuppressPaint(true);
    TEData->Redimension(3, kSampleRows);
    TEData->SetColName(1, "X");
    TEData->SetColName(2, "Y");
    TEData->SetColName(3, "Z");
    for (int i = 1; i <= kSampleRows; ++i) {
      double x = 0, y = 0, z = 0;
      SampleRow(i, x, y, z);
      TEData->SetElem(1, i, x);
      TEData->SetElem(2, i, y);
      TEData->SetElem(3, i, z);
    }
    TEData->SetSuppressPaint(false);
  }
  // The coordinate labels take the column names that were just set.
  NLXCoord->SetLeftText(TEData->ColName(colX_) + ":");
  NLYCoord->SetLeftText(TEData->ColName(colY_) + ":");
  NLZCoord->SetLeftText(TEData->ColName(colZ_) + ":");
  Recalculate();
}

// The file is read twice. The first read, into a scratch table, checks it; only then does it load
// into the shown table. For example, a file with 2 columns and 50 rows is refused as "it holds 2
// columns and 50 rows". A refusal returns before ChangeRule, so the plots stay as they are.
void TFrmDataVis::BButLoadDataClick(TObject*)
{
  ODiag->SetFilter("Data (ASC Format)|*.asc");
  if (ODiag->Execute()) {
    const std::string name = ODiag->FileName();
    // Read into a scratch table first: the interpolation needs three
    // numeric columns, and a failed read must leave the data shown.
    std::string problem;
    try {
      TDataTable scratch(nullptr);
      const int result = scratch.LoadFromASCFile(name);
      if (result != 0)
        problem = AscProblem(result, scratch.LoadErrorRow(), scratch.LoadErrorColumn());
      else if (scratch.NrOfColumns() < 3 || scratch.NrOfRows() < 1)
        problem = "it holds " + std::to_string(scratch.NrOfColumns()) + " columns and " +
                  std::to_string(scratch.NrOfRows()) + " rows; x, y and z need three columns";
    } catch (const std::exception& e) {
      problem = ReasonOf(e);
    }
    if (problem.empty()) {
      // quiet_ keeps TEDataChange from reacting to the load; ChangeRule after the load updates the
      // plots instead.
      TFlagSet quiet(quiet_);
      TEData->SetSuppressPaint(true);
      try {
        if (TEData->DataTable()->LoadFromASCFile(name) != 0)
          problem = "it changed while being read";
      } catch (const std::exception& e) {
        problem = ReasonOf(e);
      }
      TEData->SetSuppressPaint(false);
    }
    if (!problem.empty()) {
      ShowMessage("The data could not be loaded from \"" + name + "\": " + problem +
                  ". The current data were kept.");
      return;
    }
  }
  ChangeRule();
}

void TFrmDataVis::CBoxEditDataAllowedClick(TObject*)
{
  const TGridOptions options = TEData->Options();
  TEData->SetOptions(CBoxEditDataAllowed->Checked() ? (options | goEditing) : (options & ~goEditing));
}

// An edit in the table does not recalculate even when automatic recalculation is checked: it hides
// the plots and enables Recalculation.
void TFrmDataVis::TEDataChange(TObject*)
{
  if (quiet_)
    return;
  ShowPlots(false);
  BButExecute->SetEnabled(true);
}

// ---- Recalculation ----------------------------------------------------------------------

void TFrmDataVis::NewCalcNeededAfterClick(TObject*)
{
  if (quiet_)
    return;
  ChangeRule();
}

void TFrmDataVis::RGWeightingClick(TObject*)
{
  // The smoothing input is enabled only for the Gaussian weighting, item 0.
  const bool gaussian = RGWeighting->ItemIndex() == 0;
  LblSmooth->SetEnabled(gaussian);
  NIOSmooth->SetEnabled(gaussian);
  if (!quiet_)
    ChangeRule();
}

// The one path for setting changes: recalculate now when automatic recalculation is checked,
// otherwise mark the plots out of date.
void TFrmDataVis::ChangeRule()
{
  if (CBoxAutoCalc->Checked()) {
    Recalculate();
    return;
  }
  ShowPlots(false);
  BButExecute->SetEnabled(true);
}

// The captions are reset in both cases; ShowNothingToDraw replaces them after its call.
void TFrmDataVis::ShowPlots(bool visible)
{
  Plot3D1->SetVisible(visible);
  RCCPlot->SetVisible(visible);
  LblRecalcMap->SetCaption("Recalculation required");
  LblRecalc3D->SetCaption("Recalculation required");
}

void TFrmDataVis::ShowNothingToDraw()
{
  // No row is complete here, so every row counts as left out.
  rowsLeftOut_ = TEData->NrOfRows();
  RCCPlot->ClearItems();
  ShowPlots(false);
  const std::string why = "Nothing to draw: no row holds a number in each of " + TEData->ColName(colX_) + ", " +
                          TEData->ColName(colY_) + " and " + TEData->ColName(colZ_) + ".";
  LblRecalcMap->SetCaption(why);
  LblRecalc3D->SetCaption(why);
  LblLeftOut->SetCaption("All " + std::to_string(rowsLeftOut_) + " rows left out: missing or undefined values");
  // Recalculation stays disabled, since rerunning cannot help until the data change.
  BButExecute->SetEnabled(false);
}

void TFrmDataVis::BButExecuteClick(TObject*) { Recalculate(); }

// Events let through during an interpolation can call this again. For example, a resolution change
// then sets pending_ and returns, and once the running pass ends the loop repeats with the new
// setting. Several changes made during one pass lead to a single repeat.
void TFrmDataVis::Recalculate()
{
  // A change made while an interpolation runs (its progress lets events
  // through) is done once that one ends, never inside it.
  if (calculating_) {
    pending_ = true;
    return;
  }
  if (closing_)
    return;
  do {
    pending_ = false;
    {
      // The flag is restored at the end of the block, also on the early returns inside it.
      TFlagSet busy(calculating_);
      BButExecute->SetEnabled(false);
      NLXCoord->SetLeftText(TEData->ColName(colX_) + ":");
      NLYCoord->SetLeftText(TEData->ColName(colY_) + ":");
      NLZCoord->SetLeftText(TEData->ColName(colZ_) + ":");
      if (CompleteRows().empty()) {
        // A surface at 0 would be drawn from values that are not there.
        ShowNothingToDraw();
        return;
      }
      Interpolate();
      // A close during the interpolation skips the legend and leaves the plots as they are.
      if (closing_)
        return;
      DrawLegend();
    }
    ++recalcCount_;
  } while (pending_);
  // Switches from the data page to the colour map so the result is seen; on the 3-D page the view
  // stays.
  if (PageControl1->ActivePage() == TSData)
    PageControl1->SetActivePage(TSColorMap);
  ShowPlots(true);
  BButExecute->SetEnabled(false);
}

void TFrmDataVis::Interpolate()
{
  const TCursor oldCursor = Screen().Cursor();
  Screen().SetCursor(crHourGlass);
  // With n = 250 the grid has 62 500 cells, each added to the map as its own rectangle.
  const int n = std::clamp(static_cast<int>(std::lround(NIOResol->GetLabValue())), 1, 250);
  RCCPlot->ClearItems();
  // Missing and undefined cells are no values: their rows stay out of the estimate.
  const std::vector<int> complete = CompleteRows();
  const int rows = static_cast<int>(complete.size());
  rowsLeftOut_ = TEData->NrOfRows() - rows;
  LblLeftOut->SetCaption(rowsLeftOut_ == 0 ? std::string()
                                           : std::to_string(rowsLeftOut_) + " of " + std::to_string(TEData->NrOfRows()) +
                                                 " rows left out: missing or undefined values");

  // Takes the lowest and highest value over the complete rows. Equal values are widened by 0.1
  // each way, so the steps, margins and colour range never have zero span: all z equal to 2 gives
  // 1.9 to 2.1.
  auto range = [&](int col, double& lo, double& hi) {
    lo = rows > 0 ? TEData->Elem(col, complete[0]) : 0;
    hi = lo;
    for (int r : complete) {
      lo = std::min(lo, TEData->Elem(col, r));
      hi = std::max(hi, TEData->Elem(col, r));
    }
    if (lo == hi) {
      lo -= 0.1;
      hi += 0.1;
    }
  };
  range(colX_, xMin_, xMax_);
  range(colY_, yMin_, yMax_);
  range(colZ_, zMin_, zMax_);
  // A 2% margin on each side; for x from 5 to 83, mx is 1.56 and the map runs from 3.44 to 84.56.
  const double mx = 0.02 * (xMax_ - xMin_), my = 0.02 * (yMax_ - yMin_);
  const double xLo = xMin_ - mx, xHi = xMax_ + mx, yLo = yMin_ - my, yHi = yMax_ + my;
  RCCPlot->SetRange(1, xLo, yLo, xHi, yHi);

  TMatrix xy(nullptr);
  // At least one column, so the matrix and vector are never empty when no row is complete.
  xy.Resize(2, std::max(rows, 1));
  TVector z(nullptr), means(nullptr), devs(nullptr);
  z.Resize(std::max(rows, 1));
  for (int i = 1; i <= rows; ++i) {
    const int r = complete[static_cast<std::size_t>(i - 1)];
    xy.SetVal(1, i, TEData->Elem(colX_, r));
    xy.SetVal(2, i, TEData->Elem(colY_, r));
    z.SetVal(i, TEData->Elem(colZ_, r));
  }

  legendLo_ = zMin_;
  legendHi_ = zMax_;
  // The legend spans the median plus or minus the distance between the quartiles. For example,
  // with Q1 0.5, Q2 0.9 and Q3 1.4 it runs from 0 to 1.8, and z outside that takes the end
  // colours.
  if (RGColorScale->ItemIndex() == 1 && rows > 0) {
    double q1 = 0, q2 = 0, q3 = 0;
    TVector sorted(nullptr);
    sorted.Resize(rows);
    for (int i = 1; i <= rows; ++i)
      sorted.SetVal(i, z.GetVal(i));
    sorted.Quartiles(1, rows, q1, q2, q3);
    const double spread = std::fabs(q1 - q3);
    // Without spread the quartile range is empty; the data range stands in.
    if (spread > 0) {
      legendLo_ = q2 - spread;
      legendHi_ = q2 + spread;
    }
  }

  means.Resize(2);
  devs.Resize(2);
  // x and y are standardised for the estimator, and the means and deviations are kept to put the
  // grid points on the same scale. A zero deviation, when all x or all y are equal, becomes 1 so
  // the later divisions stay defined.
  xy.StandardizeColumns(&means, &devs);
  for (int c = 1; c <= 2; ++c)
    if (devs.GetVal(c) == 0)
      devs.SetVal(c, 1);

  // The legend is the progress bar meanwhile.
  RCColCode->ClearItems();
  RCColCode->Scale1X()->SetLabelType(ftNoFigs);
  RCColCode->SetCaption("... interpolating 3D values");
  // The legend's range is 0 to n: one blue rectangle per finished grid line.
  RCColCode->SetRange(1, 0, 0, n, 1);
  RCColCode->SetDataColor(clBlue);
  RCColCode->SetFillColor(clBlue);
  RCColCode->ShowItems();
  // Grid cells take class 0 and data marks kDataClass, so the marks can be removed alone.
  RCCPlot->SetClassDefault(0);
  // Painting waits until the whole grid is filled.
  Plot3D1->SetSuppressPaint(true);
  Plot3D1->SetColorLow(ColorOfValue(zMin_));
  Plot3D1->SetColorMid(ColorOfValue((legendLo_ + legendHi_) / 2));
  Plot3D1->SetColorHigh(ColorOfValue(zMax_));
  Plot3D1->GridMat()->Resize(n, n);

  // The estimator takes at most 100 neighbours, and no more than there are
  // rows; the label beside the input says how many it takes.
  const int k = std::clamp(static_cast<int>(std::lround(NIONumNb->GetLabValue())), 1, kMaxNeighbours);
  neighboursUsed_ = std::min(k, rows);
  LblNumNbUsed->SetCaption(std::to_string(neighboursUsed_) + " used");
  const double smoothing = NIOSmooth->GetLabValue();
  // The radio index is the mode: 0 Gaussian, 1 Average, 2 Median. No selection, -1, becomes 0.
  const auto mode = static_cast<std::uint8_t>(std::max(RGWeighting->ItemIndex(), 0));
  // Grid line i lies at xLo + i * dx, so the lines run from one step past the lower edge up to the
  // upper edge. Each rectangle spans x plus or minus dx, twice the step, so neighbouring cells
  // overlap and leave no gap.
  const double dx = (xHi - xLo) / n, dy = (yHi - yLo) / n;
  const TNeighborIndex samples(xy);
  // A line of the grid at a time: its cells lie close together and share
  // the search for their neighbours.
  TMatrix line(nullptr);
  line.Resize(2, n);
  std::vector<double> estimates(n, 0), meanDistances;
  // closing_ is checked before each grid line; the events let through below can set it.
  for (int i = 1; i <= n && !closing_; ++i) {
    const double x = xLo + i * dx;
    for (int j = 1; j <= n; ++j) {
      // Each cell of this grid line, standardised with the samples' means and deviations.
      line.SetVal(1, j, (x - means.GetVal(1)) / devs.GetVal(1));
      line.SetVal(2, j, (yLo + j * dy - means.GetVal(2)) / devs.GetVal(2));
    }
    // When no row is complete, the estimates keep their zeros.
    if (rows > 0)
      samples.Estimate(z, k, mode, smoothing, line, estimates, meanDistances);
    for (int j = 1; j <= n; ++j) {
      const double y = yLo + j * dy;
      const double estimate = estimates[j - 1];
      const TColor color = ColorOfValue(estimate);
      RCCPlot->SetDataColor(color);
      RCCPlot->SetFillColor(color);
      // The estimate is kept as thousandths in the item's tag, clamped to fit 32 bits, for the
      // mouse readout: 1.234 is stored as 1234.
      RCCPlot->SetItemTag(static_cast<std::int32_t>(std::lround(std::clamp(estimate * 1000, -2e9, 2e9))));
      RCCPlot->AddRectangle(x - dx, y - dy, x + dx, y + dy);
      // Grid line i goes to row n - i + 1, so the first x line fills the last row.
      Plot3D1->GridMat()->SetVal(n - i + 1, j, estimate);
    }
    RCColCode->AddRectangle(i - 1, 0, i, 1);
    RCColCode->ShowItems();
    // Lets the progress paint and lets events in, including a close or another setting change (see
    // Recalculate).
    Application().ProcessMessages();
  }
  // Returns before the surface's range is set and its painting is switched back on.
  if (closing_) {
    Screen().SetCursor(oldCursor);
    return;
  }

  // The surface takes the data's ranges, and the z range is then stretched by the z-scale bar.
  Plot3D1->SetRange(xMin_, xMax_, yMin_, yMax_, zMin_, zMax_);
  SetZRangeFromScale();
  Plot3D1->SetColorScaleLow(zMin_);
  Plot3D1->SetColorScaleHigh(zMax_);
  Plot3D1->SetSuppressPaint(false);

  RCCPlot->RemoveItemsOfClass(kDataClass);
  if (CBoxShowData->Checked())
    AddDataMarks();
  RCCPlot->Scale1X()->SetCaption(TEData->ColName(colX_));
  RCCPlot->Scale1Y()->SetCaption(TEData->ColName(colY_));
  RCCPlot->ShowItems();
  Screen().SetCursor(oldCursor);
}

void TFrmDataVis::AddDataMarks()
{
  // Marks take kDataClass so CBoxShowDataClick can remove only them; the default goes back to 0 so
  // later items are not taken for marks.
  RCCPlot->SetClassDefault(kDataClass);
  RCCPlot->SetDataColor(clBlack);
  for (int r : CompleteRows())
    RCCPlot->AddMark(TEData->Elem(colX_, r), TEData->Elem(colY_, r), 7);
  RCCPlot->SetClassDefault(0);
}

void TFrmDataVis::DrawLegend()
{
  RCColCode->ClearItems();
  RCColCode->Scale1X()->SetLabelType(ftNum);
  RCColCode->SetCaption("Color Coding");
  RCColCode->Scale1X()->SetCaption(TEData->ColName(colZ_));
  RCColCode->SetLineWidth(3);
  const double lo = legendLo_, hi = legendHi_;
  RCColCode->SetRange(1, lo, 0, hi, 1);
  const TColor low = CSLow->GetSelColor(), mid = CSMid->GetSelColor(), high = CSHigh->GetSelColor();
  for (int k = 0; k < kLegendLines; ++k) {
    const double x = lo + k * (hi - lo) / kLegendLines;
    const TColor color = k < kLegendLines / 2 ? Blend(low, mid, k / 250.0) : Blend(mid, high, (k - 250) / 250.0);
    RCColCode->SetDataColor(color);
    RCColCode->AddLine(x, 0, x, 1);
  }
  RCColCode->SetLineWidth(1);
  RCColCode->ShowItems();
}

void TFrmDataVis::CBoxShowDataClick(TObject*)
{
  RCCPlot->RemoveItemsOfClass(kDataClass);
  if (CBoxShowData->Checked())
    AddDataMarks();
  RCCPlot->ShowItems();
}

void TFrmDataVis::RCCPlotMouseMoveInChart(TObject*, bool inChart, TShiftState, double x, double y)
{
  if (!inChart)
    return;
  NLXCoord->SetLabValue(x);
  NLYCoord->SetLabValue(y);
  double dist = 0;
  const int index = RCCPlot->FindNearestItem(x, y, 4, 255, dist);
  if (index >= 0 && index < RCCPlot->NumItems()) {
    TDAdiveItem item;
    RCCPlot->GetItem(index, item);
    // Reverses the thousandths kept in the tag; with no item found the z label keeps its last
    // value.
    NLZCoord->SetLabValue(item.Tag / 1000.0);
  }
}

// ---- Surface ---------------------------------------------------------------------------

void TFrmDataVis::SetZRangeFromScale()
{
  // Position 100 shows the data's z range; smaller positions widen it, so the surface looks
  // flatter. With z from 0.07 to 1.87 and position 40, the centre is 0.97 and the half height 0.9
  // * 2.5 = 2.25, giving -1.28 to 3.22. The x and y ranges are kept.
  const double centre = (zMin_ + zMax_) / 2, half = (zMax_ - zMin_) / 2 * 100.0 / ScrBarSclZ->Position();
  Plot3D1->SetRange(Plot3D1->RangeXLow(), Plot3D1->RangeXHigh(), Plot3D1->RangeYLow(), Plot3D1->RangeYHigh(),
                    centre - half, centre + half);
}

void TFrmDataVis::ScrBarAngleXChange(TObject*)
{
  Plot3D1->SetViewAngleX(ScrBarAngleX->Position());
  NLabX->SetLabValue(ScrBarAngleX->Position());
}

void TFrmDataVis::ScrBarAngleZChange(TObject*)
{
  Plot3D1->SetViewAngleZ(ScrBarAngleZ->Position());
  NLabZ->SetLabValue(ScrBarAngleZ->Position());
}

void TFrmDataVis::ScrBarMagnifChange(TObject*)
{
  // The bar's 100 means the fitted size, so magnification is the bar times fit_.
  Plot3D1->SetMagnification(ScrBarMagnif->Position() / 100.0 * fit_);
  NLabMag->SetLabValue(ScrBarMagnif->Position() / 100.0);
}

void TFrmDataVis::ScrBarSclZChange(TObject*)
{
  NLabZScale->SetLabValue(ScrBarSclZ->Position() / 100.0);
  SetZRangeFromScale();
}

void TFrmDataVis::Plot3D1MouseAction(TObject*, int&, int&, double& rotXAngle, double& rotZAngle,
                                     double& magnification, TShiftState)
{
  NLabX->SetLabValue(rotXAngle);
  NLabZ->SetLabValue(rotZAngle);
  // Shown relative to fit_, like the bar's scale.
  NLabMag->SetLabValue(magnification / fit_);
}

void TFrmDataVis::Plot3D1MouseUp(TObject*, TMouseButton, TShiftState, int, int)
{
  // After a drag the bars take the values the labels followed during it.
  ScrBarAngleX->SetPosition(static_cast<int>(std::lround(NLabX->Value())));
  ScrBarAngleZ->SetPosition(static_cast<int>(std::lround(NLabZ->Value())));
  ScrBarMagnif->SetPosition(static_cast<int>(std::lround(NLabMag->Value() * 100)));
}

void TFrmDataVis::Plot3D1BeforeRenderPolygon(TObject*, TCanvas*&, bool&, int cellX, int cellY, const TQuad&,
                                             TColor& color)
{
  // Each cell is coloured by ColorOfValue, the rule the map and legend use.
  color = ColorOfValue(Plot3D1->GridMat()->GetVal(cellX, cellY));
}

void TFrmDataVis::Plot3D1BeforeDrawScaleLabel(TObject*, TCanvas*&, TP3ScaleKind scaleType,
                                              std::string& currentTickLabel, int, int)
{
  // Ticks on the x, y and z scales get a metre unit.
  if (scaleType == p3skX || scaleType == p3skY || scaleType == p3skZ)
    currentTickLabel += " m";
}

void TFrmDataVis::CSelGridChange(TObject*) { Plot3D1->SetColorMesh(CSelGrid->GetSelColor()); }

void TFrmDataVis::CBoxMeshClick(TObject*)
{
  Plot3D1->SetMeshVisible(CBoxMesh->Checked());
  // The mesh colour can be picked only while the mesh is visible.
  CSelGrid->SetEnabled(CBoxMesh->Checked());
}

void TFrmDataVis::Rotate1Click(TObject*) { Plot3D1->SetMouseAction(maRotate); }
void TFrmDataVis::Pan1Click(TObject*) { Plot3D1->SetMouseAction(maPan); }
void TFrmDataVis::Zoom1Click(TObject*) { Plot3D1->SetMouseAction(maZoom); }
void TFrmDataVis::RotateandZoom1Click(TObject*) { Plot3D1->SetMouseAction(maRotAndZoom); }
void TFrmDataVis::RotXOnly1Click(TObject*) { Plot3D1->SetMouseAction(maRotXOnly); }
void TFrmDataVis::RotZOnly1Click(TObject*) { Plot3D1->SetMouseAction(maRotZOnly); }

void TFrmDataVis::SBResetClick(TObject*)
{
  // The four default positions equal the constructor's. Painting is suppressed while they change.
  Plot3D1->SetSuppressPaint(true);
  ScrBarAngleZ->SetPosition(160);
  ScrBarAngleX->SetPosition(75);
  ScrBarMagnif->SetPosition(100);
  ScrBarSclZ->SetPosition(40);
  Plot3D1->SetSuppressPaint(false);
}

void TFrmDataVis::FormResize(TObject*) { CentrePlot3D(); }

void TFrmDataVis::CentrePlot3D()
{
  // The cube and its labels take the plot's size at the form's first size;
  // a smaller plot shows them smaller, not cut.
  constexpr double kFitWidth = 540, kFitHeight = 520;
  // For example, a plot 405 wide and 520 high gives 0.75. A hidden page can give a zero size; fit_
  // then becomes 1, so the magnification never drops to 0 and the division by fit_ stays defined.
  fit_ = std::min({1.0, Plot3D1->Width() / kFitWidth, Plot3D1->Height() / kFitHeight});
  if (fit_ <= 0)
    fit_ = 1;
  // The centre is moved 20 pixels left of the plot's middle.
  Plot3D1->SetCentX(Plot3D1->Width() / 2 - 20);
  Plot3D1->SetCentY(Plot3D1->Height() / 2);
  Plot3D1->SetMagnification(ScrBarMagnif->Position() / 100.0 * fit_);
}

std::vector<int> TFrmDataVis::CompleteRows() const
{
  std::vector<int> complete;
  // Table rows are numbered from 1. A row counts only when all three chosen columns hold numbers;
  // an empty table gives an empty list.
  for (int r = 1; r <= TEData->NrOfRows(); ++r)
    if (TEData->GetIsNumber(colX_, r) && TEData->GetIsNumber(colY_, r) && TEData->GetIsNumber(colZ_, r))
      complete.push_back(r);
  return complete;
}

void TFrmDataVis::BButExitClick(TObject*) { Close(); }

// Only sets the flag; Recalculate then starts no new pass either.
void TFrmDataVis::FormClose(TObject*, TCloseAction&)
{
  // An interpolation under way stops at its next column.
  closing_ = true;
}

}  // namespace vrk
