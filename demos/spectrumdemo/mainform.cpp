/*
 * Generates a 512-point test signal from two bars, transforms it with a TFastFourier, and charts
 * the signal above and a chosen spectrum view below. Every change of bar, window, spectrum type or
 * log box, and each activation, ends in Recompute, which refills the input, draws it, transforms
 * it and draws the spectrum. The spectrum type picks a kSpecViews row for the lower chart,
 * ApplyLogRule decides whether its y axis is logarithmic, and FormResize lays everything out by
 * hand.
 */
#include "demos/spectrumdemo/mainform.h"
#include "demos/common/demoapp.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/sysutils.h"

namespace vrk {

namespace {

constexpr int kSpectrumSize = 512;

// One row per spectrum type: its radio item text, the lower chart's y range and its caption.
struct TSpecView {
  const char* item;
  double yLow;
  double yHigh;
  const char* caption;
};

// Row i is radio item i and SpectrumValue case i, so the three must keep one order.
const TSpecView kSpecViews[] = {
    {"Magnitude", 0, 10, "Magnitude Spectrum"},
    {"Power Spectrum", 0, 50000, "Power Spectrum"},
    {"Phase Angle", -2, 2, "Phase Angle"},
    {"Cosine Terms", -10, 10, "Cosine Terms"},
    {"Sine Terms", -10, 10, "Sine Terms"},
    {"Real Spec", -2000, 2000, "Real Part of Complex Spectrum"},
    {"Imag Spec", -2000, 2000, "Imaginary Part of Complex Spectrum"},
};

// CBoxWindChange casts the list index straight to TFastFourierWgtWin, so these names must follow
// that enum's order.
const char* const kWindows[] = {"Rectangle", "Triangle", "Cos2", "Gauss", "Hamming",
                                "Blackman", "Blackman-Harris", "Blackman-Nuttall"};

TLabel* PlaceLabel(TForm& form, int left, int top, const std::string& caption)
{
  auto* label = Place<TLabel>(form, &form, left, top, 100, 16);
  label->SetCaption(caption);
  return label;
}

TDAdive* PlaceChart(TForm& form, int top, const std::string& caption)
{
  auto* chart = Place<TDAdive>(form, &form, 8, top, 440, 250);
  chart->SetCaption(caption);
  chart->Scale1X()->SetVisible(true);
  chart->Scale1Y()->SetVisible(true);
  return chart;
}

TScrollBar* PlaceBar(TForm& form, int left)
{
  auto* bar = Place<TScrollBar>(form, &form, left, 30, 17, 200);
  bar->SetKind(sbVertical);  // swaps width and height
  bar->SetBounds(left, 30, 17, 200);
  // Starting at 100, the maximum, makes Recompute's noise and frequency both 0.
  bar->SetParams(100, 0, 100);
  return bar;
}

// Room left of the data area for the widest y label any view shows: the
// smallest power on a logarithmic axis.
int LabelMargin(const TDAdive& chart)
{
  // A 1x1 bitmap only supplies a canvas to measure the label in the y scale's font; 14 pixels more
  // pad it.
  TBitmap probe(1, 1);
  probe.Canvas()->SetFont(chart.Scale1Y()->Font());
  return std::max(kDAdiveDefaultMarginLeft, probe.Canvas()->TextWidth("0.000001") + 14);
}

// Maps the spectrum type to a value for 1-based bin j. Cases 5 and 6 read the input arrays at j+1,
// and type 0 or any unknown type gives the magnitude.
double SpectrumValue(const TFastFourier& fft, int type, int j)
{
  switch (type) {
  case 1: return fft.PowerSpectrum(j);
  case 2: return fft.Phase(j);
  case 3: return fft.RealSpectrum(j);
  case 4: return fft.ImagSpectrum(j);
  case 5: return fft.GetRealInput(j + 1);
  case 6: return fft.GetImagInput(j + 1);
  default: return fft.Magnitude(j);
  }
}

}  // namespace

TForm1::TForm1(TComponent* owner) : TForm(owner)
{
  BeginLoading();
  SetName("Form1");
  SetCaption("spectrumdemo");
  SetClientWidth(605);
  SetClientHeight(528);
  // The column of controls on the right needs the full height; the charts
  // keep room for their scales.
  SetConstraints({400, 528, 0, 0});
  SetPosition(poScreenCenter);

  DAdive1 = PlaceChart(*this, 8, "Signal to be analyzed");
  DAdive1->SetRange(1, 0, -40, 500, 40);
  DAdive2 = PlaceChart(*this, 268, "Magnitude spectrum of signal above");
  DAdive2->SetAutoRedraw(false);
  DAdive2->SetRange(1, 0, 0, 200, 10);
  // Both data areas start at the same x, so that the two x axes line up.
  const int margin = LabelMargin(*DAdive2);
  DAdive1->SetMarginLeft(margin);
  DAdive2->SetMarginLeft(margin);

  LblNoise = PlaceLabel(*this, 460, 10, "Noise");
  ScrollBar1 = PlaceBar(*this, 468);
  LblFreq = PlaceLabel(*this, 510, 10, "Freq.");
  SBFreq1 = PlaceBar(*this, 514);

  CBLogY = Place<TCheckBox>(*this, this, 460, 240, 130, 20);
  CBLogY->SetCaption("Log. Y Axis");

  LblWind = PlaceLabel(*this, 460, 268, "Weighting Window");
  // As wide as the box below, not as its text: at fractional screen scales
  // the text runs wider than it measures.
  LblWind->SetAutoSize(false);
  LblWind->SetWidth(137);
  CBoxWind = Place<TComboBox>(*this, this, 460, 286, 137, 22);
  CBoxWind->SetStyle(csDropDownList);
  for (const char* name : kWindows)
    CBoxWind->Items()->Add(name);

  RGSpecType = Place<TRadioGroup>(*this, this, 460, 316, 137, 170);
  RGSpecType->SetCaption(" Spectrum Type ");
  for (const TSpecView& view : kSpecViews)
    RGSpecType->Items()->Add(view.item);
  RGSpecType->SetItemIndex(0);

  BButExit = Place<TButton>(*this, this, 460, 494, 137, 26);
  BButExit->SetCaption("Exit");

  spectrumdemo1 = new TFastFourier(this);
  spectrumdemo1->SetSpectrumSize(kSpectrumSize);
  spectrumdemo1->SetWeightingWindow(fwRectangle);

  SaveDialog1 = new TSaveDialog(this);
  SaveFigure1 = AddFigureItem(*this, *DAdive1, *SaveDialog1);
  SaveFigure2 = AddFigureItem(*this, *DAdive2, *SaveDialog1);

  OnActivate = [this](TObject* s) { FormActivate(s); };
  OnResize = [this](TObject* s) { FormResize(s); };
  ScrollBar1->OnChange = [this](TObject* s) { ScrollBar1Change(s); };
  SBFreq1->OnChange = [this](TObject* s) { SBFreq1Change(s); };
  CBoxWind->OnChange = [this](TObject* s) { CBoxWindChange(s); };
  RGSpecType->OnClick = [this](TObject* s) { RGSpecTypeClick(s); };
  CBLogY->OnClick = [this](TObject* s) { CBLogYClick(s); };
  BButExit->OnClick = [this](TObject* s) { BButExitClick(s); };
  EndLoading();
}

// Activation comes back whenever the user returns to the window; the user's
// window choice must survive that.
void TForm1::FormActivate(TObject*)
{
  if (!initialized_) {
    initialized_ = true;
    // Shown once as the box text; the window stays fwRectangle from the constructor until a list
    // item is picked.
    CBoxWind->SetText("None");
  }
  Recompute();
}

void TForm1::ScrollBar1Change(TObject*) { Recompute(); }

void TForm1::SBFreq1Change(TObject*) { Recompute(); }

void TForm1::CBoxWindChange(TObject*)
{
  const int index = CBoxWind->ItemIndex();
  // Index -1, as while the box still shows None, leaves the window as it was.
  if (index >= 0)
    spectrumdemo1->SetWeightingWindow(static_cast<TFastFourierWgtWin>(index));
  Recompute();
}

void TForm1::RGSpecTypeClick(TObject*)
{
  const int type = RGSpecType->ItemIndex();
  if (type < 0)
    return;
  const TSpecView& view = kSpecViews[type];
  // Only Magnitude and Power Spectrum may use a log axis; the other views' ranges go below zero.
  CBLogY->SetEnabled(type <= 1);
  TScalePropsVert* y = DAdive2->Scale1Y();
  // A new range may reach zero: the axis must be linear before it is stored.
  y->SetLogarithmic(false);
  DAdive2->SetRange(1, DAdive2->Scale1X()->RangeLow(), view.yLow, DAdive2->Scale1X()->RangeHigh(), view.yHigh);
  DAdive2->SetCaption(view.caption);
  ApplyLogRule();
  Recompute();
}

void TForm1::CBLogYClick(TObject*)
{
  ApplyLogRule();
  Recompute();
}

void TForm1::BButExitClick(TObject*) { Close(); }

void TForm1::FormResize(TObject*)
{
  // With the starting client size 605 x 528, right is 460 and chartHeight is 250. That rebuilds
  // the constructor's layout: charts 440 wide at y 8 and 268, controls at 460, and the bars at 468
  // and 514.
  const int right = std::max(ClientWidth(), 300) - 145;
  const int chartHeight = std::max((ClientHeight() - 28) / 2, 100);
  DAdive1->SetBounds(8, 8, right - 20, chartHeight);
  DAdive2->SetBounds(8, 18 + chartHeight, right - 20, chartHeight);
  const std::pair<TControl*, int> column[] = {{LblNoise, 0}, {ScrollBar1, 8}, {LblFreq, 50}, {SBFreq1, 54},
                                              {CBLogY, 0},   {LblWind, 0},    {CBoxWind, 0}, {RGSpecType, 0},
                                              {BButExit, 0}};
  for (const auto& [control, offset] : column)
    control->SetLeft(right + offset);
}

void TForm1::ApplyLogRule()
{
  TScalePropsVert* y = DAdive2->Scale1Y();
  // Linear unless the box is both enabled and checked, so leaving Magnitude or Power Spectrum
  // turns log off even with the box ticked.
  if (!(CBLogY->Enabled() && CBLogY->Checked())) {
    y->SetLogarithmic(false);
    return;
  }
  // Both views' ranges start at 0, which a log axis cannot show, so the low end is raised first.
  y->SetRangeLow(RGSpecType->ItemIndex() == 0 ? 0.0001 : 1e-6);
  y->SetLogarithmic(true);
}

void TForm1::Recompute()
{
  const int n = spectrumdemo1->SpectrumSize();
  // Bar position 40 gives noise 60 and freq 0.6 radians per sample.
  const int noise = 100 - ScrollBar1->Position();
  const double freq = 0.01 * (100 - SBFreq1->Position());

  DAdive1->ClearItems();
  DAdive1->SetDataColor(clBlue);
  DAdive1->MoveTo(0, 0);
  // The imaginary input is cleared, so the transform sees a real signal.
  spectrumdemo1->ClearImag();
  for (int i = 1; i <= n; ++i) {
    const int r = Random(noise);
    // Besides the noise term: sines at freq and at 0.075 and a cosine at 0.5 radians per sample,
    // all times 10.
    const double x =
        10 * ((r - 0.5 * noise) * 0.06 + std::sin(freq * i) + std::sin(0.075 * i) + std::cos(0.5 * i));
    spectrumdemo1->SetRealInput(i, x);
    DAdive1->DrawTo(i, x);
  }
  DAdive1->ShowItems();
  spectrumdemo1->Transform();

  const int type = RGSpecType->ItemIndex() < 0 ? 0 : RGSpecType->ItemIndex();
  DAdive2->ClearItems();
  DAdive2->SetDataColor(clRed);
  DAdive2->MoveTo(spectrumdemo1->Frequency(1, 0.001), 0);
  // Only bins 1 to n/2, 256 here, are drawn; for a real signal the upper half mirrors them.
  for (int j = 1; j <= n / 2; ++j)
    DAdive2->DrawTo(spectrumdemo1->Frequency(j, 0.001), SpectrumValue(*spectrumdemo1, type, j));
  DAdive2->ShowItems();
}

}  // namespace vrk
