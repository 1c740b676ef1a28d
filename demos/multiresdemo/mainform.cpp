#include "demos/multiresdemo/mainform.h"
#include "demos/common/demoapp.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vrk {

namespace {

constexpr int kSignalSize = 1024;
constexpr int kLevels = 10;  // 2^10 = kSignalSize: the full inverse
constexpr double kMarginPercent = 5;
// The inverse transform spreads a constant over several units in the last
// place; any real shape spans many orders of magnitude more.
constexpr double kNoiseUlps = 64;

TLabel* BoldLabel(TForm& form, TWinControl* parent, int left, int top, const std::string& caption)
{
  auto* label = Place<TLabel>(form, parent, left, top, 190, 16);
  label->SetCaption(caption);
  label->Font()->SetStyle(fsBold);
  return label;
}

TScrollBar* Bar(TForm& form, TWinControl* parent, int top, int min, int max, int position)
{
  auto* bar = Place<TScrollBar>(form, parent, 200, top, 250, 17);
  bar->SetParams(position, min, max);
  return bar;
}

TNumLab* IntLabel(TForm& form, TWinControl* parent, int top)
{
  // The field's frame ends two pixels past the field (its MinimumSize).
  auto* label = Place<TNumLab>(form, parent, 460, top, 63, 20);
  label->SetDisplayType(dtInt);
  label->SetLeftSpace(0);
  label->SetLabelWidth(60);
  return label;
}

}  // namespace

TForm1::TForm1(TComponent* owner) : TForm(owner)
{
  BeginLoading();
  SetName("Form1");
  SetCaption("Individual Daubechies Wavelets");
  SetBorderStyle(bsDialog);
  SetClientWidth(618);
  SetClientHeight(538);
  // The Exit button at the right of the top row needs the whole width.
  SetConstraints({618, 538, 0, 0});

  Panel1 = Place<TPanel>(*this, this, 0, 0, 618, 64);
  Panel1->SetAlign(alTop);
  LblOrder = BoldLabel(*this, Panel1, 8, 10, "Order of Daubechies Wavelet");
  SBarOrder = Bar(*this, Panel1, 10, 1, kDaubechiesMaxOrder, 1);
  NLabOrder = IntLabel(*this, Panel1, 8);
  LblCoeff = BoldLabel(*this, Panel1, 8, 38, "Coefficient");
  SBarCoeff = Bar(*this, Panel1, 38, 1, kSignalSize, 2);
  NLabCoeff = IntLabel(*this, Panel1, 36);
  BButExit = Place<TButton>(*this, Panel1, 536, 18, 72, 28);
  BButExit->SetCaption("Exit");

  RC1 = Place<TDAdive>(*this, this, 0, 64, 618, 474);
  RC1->SetAlign(alClient);
  RC1->Scale1X()->SetVisible(true);
  RC1->Scale1Y()->SetVisible(true);
  RC1->SetRange(1, 0, -1, kSignalSize, 1);
  SaveDialog1 = new TSaveDialog(this);
  SaveFigure1 = AddFigureItem(*this, *RC1, *SaveDialog1);

  DWT1 = new TWavelet1D(this);
  DWT1->SetWaveletFamily(wlfDaubechies);
  DWT1->SetOrder(1);
  DWT1->SetSize(kSignalSize);
  DWT1->SetSignalExtMode(wseWrap);

  OnShow = [this](TObject* s) { FormShow(s); };
  SBarOrder->OnChange = [this](TObject* s) { SBarOrderChange(s); };
  SBarCoeff->OnChange = [this](TObject* s) { SBarCoeffChange(s); };
  BButExit->OnClick = [this](TObject* s) { BButExitClick(s); };
  EndLoading();
}

void TForm1::FormShow(TObject*) { Redraw(); }

void TForm1::SBarOrderChange(TObject*) { Redraw(); }

void TForm1::SBarCoeffChange(TObject*) { Redraw(); }

void TForm1::BButExitClick(TObject*) { Close(); }

void TForm1::Redraw()
{
  NLabCoeff->SetLabValue(SBarCoeff->Position());
  NLabOrder->SetLabValue(SBarOrder->Position());

  DWT1->Clear();
  DWT1->SetOrder(SBarOrder->Position());
  DWT1->SetElem(SBarCoeff->Position(), 1);
  DWT1->InverseTransform(kLevels);

  RC1->ClearItems();
  RC1->MoveTo(1, DWT1->GetElem(1));
  double low = DWT1->GetElem(1);
  double high = low;
  for (int i = 1; i <= kSignalSize; ++i) {
    const double v = DWT1->GetElem(i);
    RC1->DrawTo(i, v);
    low = std::min(low, v);
    high = std::max(high, v);
  }
  // Only the y range follows the wavelet; the x axis keeps the whole signal.
  const double margin = (high - low) * kMarginPercent / 100;
  low -= margin;
  high += margin;
  // Rounding noise on a constant is no shape to stretch over the chart: a
  // span within a few dozen units in the last place of the values counts as none.
  if (high - low <= kNoiseUlps * std::numeric_limits<double>::epsilon() * std::max(std::fabs(low), std::fabs(high))) {
    const double middle = (low + high) / 2;
    low = middle - 1;
    high = middle + 1;
  }
  RC1->SetRange(1, RC1->Scale1X()->RangeLow(), low, RC1->Scale1X()->RangeHigh(), high);
  RC1->ShowItems();
}

}  // namespace vrk
