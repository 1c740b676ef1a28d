/*
 * Builds a window with a Smith chart of a fixed S11 sweep and a side panel of crosshair readouts,
 * text-label, mouse-mode and zoom controls. The constructor lays out every control and wires all
 * handlers; FormShow then turns each sweep point from decibels and phase into a reflection
 * coefficient and plots it. Moving the crosshair refreshes the reflection and normalized impedance
 * readouts. Adding a label first asks FreeLabelSpot for a place that overlaps no visible label.
 * The zoom bar and the Zoom 1:1 button share settingZoom_, so a position set by the program does
 * not reset the range.
 */
#include "demos/impedancedemo/mainform.h"
#include "demos/common/demoapp.h"

#include <cmath>
#include <utility>
#include <vector>

#include "base/stringl.h"

namespace vrk {

namespace {

// One sweep sample; db is the magnitude of S11 in decibels, turned into a linear magnitude in
// FormShow.
struct TSweepPoint {
  double hz;
  double db;
  double phase;  // radians
};

// S11 of the measured network.
const TSweepPoint kSweep[] = {
    {10000, -5.376, 3.139},     {158400, -5.38, 3.102},     {398100, -5.397, 3.042},
    {630900, -5.429, 2.983},    {794300, -5.459, 2.942},    {1000000, -5.509, 2.889},
    {1258000, -5.588, 2.821},   {1584000, -5.716, 2.733},   {1995000, -5.924, 2.615},
    {2511000, -6.269, 2.456},   {3162000, -6.849, 2.228},   {3981000, -7.81, 1.878},
    {5011000, -9.168, 1.29},    {6309000, -9.512, 0.324},   {7943000, -7.0, -0.7},
    {10000000, -4.443, -1.42},  {12580000, -3.064, -1.89},  {15840000, -2.416, -2.21},
    {19950000, -2.106, -2.44},  {25110000, -1.948, -2.6},   {31620000, -1.863, -2.72},
    {39810000, -1.815, -2.81},  {63090000, -1.77, -2.93},   {89120000, -1.756, -2.99},
    {177800000, -1.746, -3.06}, {446600000, -1.743, -3.11}, {1000000000, -1.743, -3.12},
};

constexpr int kPanelWidth = 185;
// An 8 px margin on each side of the side panel: 185 - 16 = 169 px.
constexpr int kInnerWidth = kPanelWidth - 16;

// Every label starts at x = 8 with the inner width; bold copies the current font and changes only
// its style.
TLabel* PlaceLabel(TForm& form, TWinControl* parent, int top, const std::string& caption, bool bold)
{
  auto* label = Place<TLabel>(form, parent, 8, top, kInnerWidth, 16);
  if (bold) {
    TFont font;
    font.Assign(label->Font());
    font.SetStyle(fsBold);
    label->SetFont(&font);
  }
  label->SetCaption(caption);
  return label;
}

// The caption takes the first 75 px and the value field 169 - 75 - 3 = 91 px; values show in fixed
// point.
TNumLab* PlaceNumber(TForm& form, TWinControl* parent, int top, const std::string& leftText)
{
  auto* number = Place<TNumLab>(form, parent, 8, top, kInnerWidth, 22);
  number->SetLeftText(leftText);
  number->SetLeftSpace(75);
  number->SetLabelWidth(kInnerWidth - 75 - 3);  // the field's frame lies past it
  number->SetDisplayType(dtFixP);
  number->SetPrecision(2);
  return number;
}

TButton* PlaceButton(TForm& form, TWinControl* parent, int top, const std::string& caption)
{
  auto* button = Place<TButton>(form, parent, 8, top, kInnerWidth, 26);
  button->SetCaption(caption);
  return button;
}

}  // namespace

TForm1::TForm1(TComponent* owner) : TForm(owner)
{
  BeginLoading();
  SetName("Form1");
  SetCaption("Application of TSmithChart");
  SetClientWidth(720);
  SetClientHeight(642);
  // The chart keeps room for the text its OnDataRendered draws at the top,
  // the side panel its last button.
  SetConstraints({570, 520, 0, 0});
  SetPosition(poScreenCenter);

  // The side panel starts at 720 - 185 = 535 and stays on the right through alRight; Panel1 fills
  // the rest.
  Panel2 = Place<TPanel>(*this, this, 720 - kPanelWidth, 0, kPanelWidth, 642);
  Panel2->SetName("Panel2");
  Panel2->SetAlign(alRight);
  Panel1 = Place<TPanel>(*this, this, 0, 0, 720 - kPanelWidth, 642);
  Panel1->SetName("Panel1");
  Panel1->SetAlign(alClient);

  MySc = Place<TSmithChart>(*this, Panel1, 0, 0, 720 - kPanelWidth, 642);
  MySc->SetName("MySc");
  MySc->SetMarginLeft(20);
  MySc->SetMarginRight(20);
  MySc->SetMarginTop(20);
  MySc->SetMarginBottom(20);
  MySc->SetAlign(alClient);
  MySc->SetCaption("S11 Parameter");
  // The unit circle of reflection coefficients plus 0.2 on every side.
  MySc->SetRange(-1.2, -1.2, 1.2, 1.2);
  // The chart is taller than wide: the y range that follows from the x range
  // starts at -1.2 and leaves the diagram low in the chart. In the middle,
  // every later size keeps it there.
  MySc->CenterRanges();
  MySc->SetMouseAction(maPan);
  MySc->SetMouseCursorFixed(true);
  // The crosshair starts at (-0.5, 0.5); FormShow fills the readouts from this position.
  TCrossHair* cross = MySc->CrossHair();
  cross->SetCrossHPosX(-0.5);
  cross->SetCrossHPosY(0.5);
  cross->SetCrossHColor(clTeal);
  cross->SetCrossHMode(chBoth);
  cross->SetCrossHLineType(psDot);
  cross->SetCrossHLineWid(1);
  cross->SetCrossHLayer(1);

  Label4 = PlaceLabel(*this, Panel2, 10, "Crosshair Coordinates", true);
  Label1 = PlaceLabel(*this, Panel2, 36, "Reflection Coefficient", false);
  NLabX = PlaceNumber(*this, Panel2, 56, "re(Gamma)");
  NLabY = PlaceNumber(*this, Panel2, 82, "im(Gamma)");
  Label2 = PlaceLabel(*this, Panel2, 116, "Normalized Impedance", false);
  NLabR = PlaceNumber(*this, Panel2, 136, "Resistance");
  NLabImag = PlaceNumber(*this, Panel2, 162, "Reactance");

  ButAddLabel = PlaceButton(*this, Panel2, 204, "Add Text Label");
  EdLabel = Place<TEdit>(*this, Panel2, 8, 234, kInnerWidth, 24);
  EdLabel->SetText("Text Label 1");
  ButRemoveItem = PlaceButton(*this, Panel2, 272, "Remove Last Item");

  RGMouse = Place<TRadioGroup>(*this, Panel2, 8, 312, kInnerWidth, 112);
  RGMouse->SetCaption(" Mouse Action");
  // The order must match kActions in RGMouseClick.
  for (const char* item : {"Zoom", "Pan", "Drag Text Label", "Drag Crosshair"})
    RGMouse->Items()->Add(item);
  // Pan agrees with the maPan set on the chart above.
  RGMouse->SetItemIndex(1);

  Label3 = PlaceLabel(*this, Panel2, 438, "Zoom", true);
  SBarZoom = Place<TScrollBar>(*this, Panel2, 8, 458, kInnerWidth, 17);
  // Positions are hundredths of the range's half width, as SBarZoomChange reads them.
  SBarZoom->SetParams(100, 20, 400);
  ButZoom11 = PlaceButton(*this, Panel2, 486, "Zoom 1:1");

  PopMenSc = new TPopupMenu(this);
  CopyToClipboard1 = new TMenuItem(this);
  CopyToClipboard1->SetCaption("Copy To Clipboard");
  PopMenSc->Items()->Add(CopyToClipboard1);
  SavePicture1 = new TMenuItem(this);
  SavePicture1->SetCaption("Save as SVG, PDF or PNG...");
  PopMenSc->Items()->Add(SavePicture1);
  SaveDialog1 = new TSaveDialog(this);

  OnShow = [this](TObject* s) { FormShow(s); };
  MySc->OnDataRendered = [this](TObject* s, TCanvas*& c, int top, int left) { MyScDataRendered(s, c, top, left); };
  MySc->OnCrossHairMove = [this](TObject* s, TCrossHair* c) { MyScCrossHairMove(s, c); };
  ButAddLabel->OnClick = [this](TObject* s) { ButAddLabelClick(s); };
  ButRemoveItem->OnClick = [this](TObject* s) { ButRemoveItemClick(s); };
  RGMouse->OnClick = [this](TObject* s) { RGMouseClick(s); };
  SBarZoom->OnChange = [this](TObject* s) { SBarZoomChange(s); };
  ButZoom11->OnClick = [this](TObject* s) { ButZoom11Click(s); };
  CopyToClipboard1->OnClick = [this](TObject* s) { CopyToClipboard1Click(s); };
  // No member handler: the shared SaveFigureWithDialog gets this form's dialog and chart.
  SavePicture1->OnClick = [this](TObject*) { SaveFigureWithDialog(*SaveDialog1, *MySc); };
  EndLoading();
}

void TForm1::FormShow(TObject*)
{
  MySc->CrossHair()->SetCrossHMode(chBoth);
  MySc->SetPopupMenu(PopMenSc);
  MySc->SetTextAlignment(taLeftJustify);
  // n counts from 1, so the 5th, 10th, 15th, 20th and 25th points get a frequency text.
  int n = 0;
  for (const TSweepPoint& p : kSweep) {
    ++n;
    // Linear magnitude m = 10^(db/20); the first point, -5.376 dB at 3.139 rad, gives m ≈ 0.539, u
    // ≈ -0.539, v ≈ 0.0014.
    const double m = std::pow(10.0, p.db / 20);
    const double u = m * std::cos(p.phase);
    const double v = m * std::sin(p.phase);
    // Set before every mark because a text just drawn left the colour at maroon.
    MySc->SetDataColor(clRed);
    MySc->AddMark(u, v, 24);
    if (n % 5 == 0) {
      MySc->SetDataColor(clMaroon);
      // hz / 1000000 gives megahertz; the fifth point, 794300 Hz, gives 0.7943.
      MySc->AddText(u, v, 8, " ----" + strff(p.hz / 1000000, 1, 2) + "MHz");
    }
  }
  MySc->ShowItems();
  // A direct call, so the readouts show the starting crosshair before any move.
  MyScCrossHairMove(MySc, MySc->CrossHair());
}

void TForm1::MyScCrossHairMove(TObject*, TCrossHair* whichCrossHair)
{
  // The crosshair position is read as the reflection coefficient, real part x and imaginary part
  // y.
  const double x = whichCrossHair->PosX();
  const double y = whichCrossHair->PosY();
  // A value that shows as zero at two decimals is zero: "-0.00" would claim
  // a sign that the pixel the crosshair sits on cannot tell.
  const auto shown = [](double v) { return std::fabs(v) < 0.005 ? 0.0 : v; };
  NLabX->SetLabValue(shown(x));
  NLabY->SetLabValue(shown(y));
  NLabImag->SetLabValue(shown(TSmithChart::ReflToReactance(x, y)));
  NLabR->SetLabValue(shown(TSmithChart::ReflToResistance(x, y)));
}

// The first text sits at a fixed canvas pixel and ignores pan and zoom.
void TForm1::MyScDataRendered(TObject*, TCanvas*& canvas, int top, int left)
{
  canvas->Brush()->SetColor(clMoneyGreen);
  canvas->Font()->SetColor(clBlue);
  canvas->TextOut(50, 30, "Any text drawn in the OnDataRendered event");
  int x = 0, y = 0;
  MySc->WorldToScreen(0.4, 0.8, x, y);
  // WorldToScreen gives chart pixels; subtracting left and top moves them onto this canvas, so the
  // text follows the world point (0.4, 0.8).
  canvas->TextOut(x - left, y - top, "This text sticks to the chart");
}

// All thirty labels taken: there is no label to set up, so say so instead
// of reaching for one that does not exist.
void TForm1::ButAddLabelClick(TObject*)
{
  // The default spot; FreeLabelSpot moves it only when it finds a different free spot.
  double x = -0.5, y = 0;
  FreeLabelSpot(EdLabel->Text(), x, y);
  const int index = MySc->PlaceTextLabel(0, 0, clBlue, EdLabel->Text(), 0);
  if (index == 0) {
    ShowMessage("All " + std::to_string(kDAdiveTextLabels) + " text labels are in use");
    return;
  }
  TTextLabel* label = MySc->GetTextLabel(index);
  label->SetTxtLblMode(tlBox);
  label->SetTxtLblColorBkg(0x00FFFF);
  label->SetTxtLblPosX(x);
  label->SetTxtLblPosY(y);
}

namespace {

// The box a label shown at pixel (x, y) takes, as the chart draws a centred,
// bottom-aligned label of one line.
TRect LabelBox(TCanvas& canvas, const TFont* font, const std::string& caption, int x, int y)
{
  // A centred, bottom-aligned box: for w = 60, h = 16 at (100, 200) it is Left 66, Top 182, Right
  // 135, Bottom 203.
  canvas.Font()->Assign(font);
  const int w = canvas.TextWidth(caption);
  const int h = canvas.TextHeight(caption);
  return Rect(x - w / 2 - 4, y - h - 2, x - w / 2 + w + 5, y + 3);
}

}  // namespace

void TForm1::FreeLabelSpot(const std::string& caption, double& x, double& y) const
{
  // The one-pixel bitmap only provides a canvas for measuring text.
  TBitmap scratch(1, 1);
  TCanvas& canvas = *scratch.Canvas();
  std::vector<TRect> taken;
  for (int i = 1; i <= kDAdiveTextLabels; ++i) {
    const TTextLabel& l = *MySc->GetTextLabel(i);
    // Labels that are off or hidden take no room.
    if (l.Mode() == tlOff || !l.Visible())
      continue;
    int px = 0, py = 0;
    MySc->WorldToScreen(l.PosX(), l.PosY(), px, py);
    taken.push_back(LabelBox(canvas, l.Font(), l.Caption(), px, py));
  }
  TFont font;
  font.SetColor(clBlue);
  TPoint origin, unit;
  MySc->WorldToScreen(0, 0, origin.X, origin.Y);
  MySc->WorldToScreen(1, 1, unit.X, unit.Y);
  // Pixels per world unit, from the images of (0, 0) and (1, 1); zero means no size, and x, y are
  // kept.
  const double perX = unit.X - origin.X, perY = unit.Y - origin.Y;
  if (perX == 0 || perY == 0)
    return;
  int x0 = 0, y0 = 0;
  MySc->WorldToScreen(x, y, x0, y0);
  const TRect first = LabelBox(canvas, &font, caption, x0, y0);
  // Steps add 6 px across and 4 px down as a gap between neighbouring boxes.
  const int stepX = first.Right - first.Left + 6, stepY = first.Bottom - first.Top + 4;
  const TRect area = Rect(MySc->MarginLeft(), MySc->MarginTop(), MySc->Width() - MySc->MarginRight(),
                          MySc->Height() - MySc->MarginBottom());
  // Down from the first spot and up again, then the columns beside it in turn.
  for (int column = 0; column < 40; ++column) {
    // Columns 0 to 4 give dx of 0, -1, +1, -2, +2 steps; rows give dy the same way, so nearer
    // spots come first.
    const int dx = (column % 2 == 0 ? 1 : -1) * ((column + 1) / 2) * stepX;
    for (int row = 0; row < 80; ++row) {
      const int dy = (row % 2 == 0 ? 1 : -1) * ((row + 1) / 2) * stepY;
      TRect box = first;
      OffsetRect(box, dx, dy);
      // A box must lie fully inside the chart less its margins.
      if (box.Left < area.Left || box.Top < area.Top || box.Right > area.Right || box.Bottom > area.Bottom)
        continue;
      bool clear = true;
      for (const TRect& t : taken) {
        TRect common;
        // Once any taken box overlaps, clear stays false.
        clear = clear && !IntersectRect(common, box, t);
      }
      if (!clear)
        continue;
      // The first spot itself is free: x and y stay as passed.
      if (dx == 0 && dy == 0)
        return;
      // Back to world units by the same linear map; if no spot in 40 by 80 tries is clear, x and y
      // stay unchanged.
      x = (x0 + dx - origin.X) / perX;
      y = (y0 + dy - origin.Y) / perY;
      return;
    }
  }
}

void TForm1::ButRemoveItemClick(TObject*)
{
  // ShowItems follows so the chart redraws without the removed item.
  MySc->RemoveLastItem();
  MySc->ShowItems();
}

void TForm1::RGMouseClick(TObject*)
{
  // Index -1, with nothing selected, changes nothing.
  static constexpr TMouseActMode kActions[] = {maZoomWindPos, maPan, maDragLabel, maDragCrossH};
  const int index = RGMouse->ItemIndex();
  if (index >= 0 && index < 4)
    MySc->SetMouseAction(kActions[index]);
}

void TForm1::SBarZoomChange(TObject*)
{
  // True while ButZoom11Click sets the bar, whose range is already set.
  if (settingZoom_)
    return;
  // Zooming keeps the centre of the current range.
  const double cx = (MySc->RangeXLow() + MySc->RangeXHigh()) / 2;
  const double cy = (MySc->RangeYLow() + MySc->RangeYHigh()) / 2;
  const double hx = SBarZoom->Position() / 100.0;
  // The y half width scales by the plot area's height over width so both axes share a pixel size;
  // position 100 on a 496 by 603 px area gives hx = 1 and hy ≈ 1.216.
  const double hy = hx * (MySc->Height() - MySc->MarginTop() - MySc->MarginBottom() + 1) /
                    (MySc->Width() - MySc->MarginLeft() - MySc->MarginRight() + 1);
  MySc->SetRange(cx - hx, cy - hy, cx + hx, cy + hy);
}

void TForm1::ButZoom11Click(TObject*)
{
  MySc->SetRange(-1.1, -1.1, 1.1, 1.1);
  // Centring follows SetRange, as in the constructor, to fit the y range to the chart's shape.
  MySc->CenterRanges();
  // The bar shows the half width of the range, 1.1 here.
  const bool before = std::exchange(settingZoom_, true);
  SBarZoom->SetPosition(110);
  settingZoom_ = before;
}

void TForm1::CopyToClipboard1Click(TObject*) { MySc->CopyToClipboard(false); }

// The menu's zoom is maZoomDrag, not the radio group's maZoomWindPos; these handlers leave RGMouse
// unchanged.
void TForm1::Zoom1Click(TObject*) { MySc->SetMouseAction(maZoomDrag); }
void TForm1::Pan1Click(TObject*) { MySc->SetMouseAction(maPan); }
void TForm1::DragCrosshair1Click(TObject*) { MySc->SetMouseAction(maDragCrossH); }
void TForm1::DragText1Click(TObject*) { MySc->SetMouseAction(maDragLabel); }

}  // namespace vrk
