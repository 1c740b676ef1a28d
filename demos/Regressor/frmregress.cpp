/*
 * The regression demo's main form: it builds its controls in code, keeps the points both in the
 * regressor Stats1 and as marks on the chart DAdive1, and draws one chosen fit over them. FormShow
 * loads the points from the data file, or from a numbered file beside it when that file is
 * damaged, and FormClose writes them back to pointFile_. Chart clicks add points only while
 * SBNewPnts is down. Every fit button goes through RunFit, which removes the previous curve before
 * the fit draws its own. The flag settingOrder_ keeps program changes of the order box from
 * starting a polynomial fit.
 */
#include "demos/Regressor/frmregress.h"
#include "demos/common/demoapp.h"
#include "demos/common/messages.h"
#include "demos/common/unsavedwork.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "base/stringl.h"
#include "numerics/datatable.h"
#include "platform/fileutils.h"

namespace vrk {

namespace {

// A relative name, so it is read and written in the current folder; FreeFileNameBeside and
// NewestFileNameBeside derive the numbered fallback names from it.
const char* const kDataFile = "regress.asc";
constexpr std::uint8_t kPointMark = 26;
// The number of steps across the visible x range, so curves are sampled at kSamples + 1 points;
// for a range from -5 to 5 the step is 0.05.
constexpr int kSamples = 200;
// A large finite value returned where a formula would divide by zero, so the chart gets a far-off
// point instead of an infinity.
constexpr double kOffChart = 1000000;  // stands for a pole of the curve
// Shared by all fourteen fit buttons, and different from the 98 of the point-entry button, so
// releasing a fit button and entering points stay independent.
constexpr int kFitGroup = 99;

// Every coefficient shown in the labels goes through this one formatter, so all parameter texts
// share one format.
std::string F(double value) { return strff(value, 1, 3); }

// Sets a flag for a scope.
class TFlagSet {
public:
  // It writes false on leaving rather than the earlier value, so it suits only flags that are
  // false outside the scope. It also clears the flag when an exception unwinds.
  explicit TFlagSet(bool& flag) : flag_(flag) { flag_ = true; }
  ~TFlagSet() { flag_ = false; }
  TFlagSet(const TFlagSet&) = delete;
  TFlagSet& operator=(const TFlagSet&) = delete;

private:
  bool& flag_;
};

}  // namespace

TFrmMain::TFrmMain(TComponent* owner) : TForm(owner)
{
  BeginLoading();
  SetName("FrmMain");
  SetCaption("Univariate Regression");
  SetClientWidth(886);
  SetClientHeight(587);
  // The quality of fit at the right of the top row needs the width, the
  // column of fit buttons the height.
  SetConstraints({886, 580, 0, 0});

  Panel1 = Place<TPanel>(*this, this, 0, 0, 886, 41);
  Panel1->SetAlign(alTop);
  SBClear = Place<TSpeedButton>(*this, Panel1, 6, 6, 30, 28);
  SBClear->SetCaption("C");
  SBClear->SetHint("Clear all data");
  SBClear->SetShowHint(true);
  SBNewPnts = Place<TSpeedButton>(*this, Panel1, 40, 6, 30, 28);
  SBNewPnts->SetCaption("+");
  SBNewPnts->SetHint("Enter data points");
  SBNewPnts->SetShowHint(true);
  // With a group index of its own and AllowAllUp it works as a toggle. SBNewPntsClick and
  // DAdive1MouseDown read its Down state.
  SBNewPnts->SetGroupIndex(98);
  SBNewPnts->SetAllowAllUp(true);
  LblFormula = Place<TLabel>(*this, Panel1, 80, 4, 330, 16);
  LblFormula->SetCaption("y = kx + d");
  LblFormula->SetVisible(false);
  LblParams = Place<TLabel>(*this, Panel1, 80, 21, 560, 16);
  LblParams->SetCaption("<---- click here to enter data");
  NLabFitQual = Place<TNumLab>(*this, Panel1, 650, 9, 230, 22);
  NLabFitQual->SetLeftText("quality of fit:");
  NLabFitQual->SetLeftSpace(90);
  NLabFitQual->SetLabelWidth(100);
  NLabFitQual->SetDisplayType(dtFixP);
  NLabFitQual->SetPrecision(4);
  NLabFitQual->SetVisible(false);  // until there is a fit

  Panel2 = Place<TPanel>(*this, this, 616, 41, 270, 546);
  Panel2->SetAlign(alRight);
  // Each entry ties a button field to its caption and handler, so the buttons are made in one loop
  // instead of fourteen blocks.
  struct FitButton {
    TSpeedButton** button;
    const char* caption;
    void (TFrmMain::*handler)(TObject*);
  };
  const FitButton fits[] = {
      {&BButLinFit, "Linear", &TFrmMain::BButLinFitClick},
      {&BButCalcReciprLine, "Reciprocal", &TFrmMain::BButCalcReciprLineClick},
      {&BButParabolFit, "Parabolic", &TFrmMain::BButParabolFitClick},
      {&BButPolynomial, "Polynomial", &TFrmMain::BButPolynomialClick},
      {&BButHyper, "Hyperbolic", &TFrmMain::BButHyperClick},
      {&SBReciHyperbol, "Recip. Hyperbolic", &TFrmMain::SBReciHyperbolClick},
      {&BButLogFit, "Logarithmic", &TFrmMain::BButLogFitClick},
      {&SBRecipLog, "Recip.Logarithmic", &TFrmMain::SBRecipLogClick},
      {&SBPowerFit, "Power", &TFrmMain::SBPowerFitClick},
      {&SBExpo, "Exponential", &TFrmMain::SBExpoClick},
      {&SBHoerl, "Hoerl Function", &TFrmMain::SBHoerlClick},
      {&BButGaussFit, "Gaussian", &TFrmMain::BButGaussFitClick},
      {&BButCircle, "Circle", &TFrmMain::BButCircleClick},
      {&BButSpline, "Smoothed Spline", &TFrmMain::BButSplineClick},
  };
  int row = 0;
  for (const FitButton& fit : fits) {
    // Two columns 128 apart and rows 34 apart: row 5 ("Recip. Hyperbolic") lands at x = 138, y =
    // 78, and row 13 ends at y = 242, above the order label at 260.
    auto* button = Place<TSpeedButton>(*this, Panel2, 10 + (row % 2) * 128, 10 + (row / 2) * 34, 122, 28);
    button->SetCaption(fit.caption);
    button->SetGroupIndex(kFitGroup);
    button->SetAllowAllUp(true);
    // The handler is a member-function pointer, called on this form with the clicked button as
    // sender.
    button->OnClick = [this, handler = fit.handler](TObject* s) { (this->*handler)(s); };
    *fit.button = button;
    ++row;
  }
  LblPolyOrder = Place<TLabel>(*this, Panel2, 10, 260, 60, 16);
  LblPolyOrder->SetCaption("order:");
  SEPolyOrder = Place<TSpinEdit>(*this, Panel2, 70, 256, 60, 24);
  // LimitPolyOrder lowers this maximum while there are too few points for order 8.
  SEPolyOrder->SetMinValue(1);
  SEPolyOrder->SetMaxValue(8);
  SEPolyOrder->SetValue(1);
  LblSmoothSpline = Place<TLabel>(*this, Panel2, 10, 296, 200, 16);
  LblSmoothSpline->SetCaption("Smoothing Factor");
  SBarSmoothSpline = Place<TScrollBar>(*this, Panel2, 10, 316, 250, 17);
  // DrawSpline divides Position by 1000.0, so the smoothing factor handed to the regressor is
  // Position / 1000.
  SBarSmoothSpline->SetParams(0, 0, 1000);
  BButExit = Place<TSpeedButton>(*this, Panel2, 10, 500, 250, 30);
  BButExit->SetCaption("Exit");

  DAdive1 = Place<TDAdive>(*this, this, 0, 41, 616, 546);
  DAdive1->SetAlign(alClient);
  DAdive1->SetMarginRight(16);
  DAdive1->SetMarginTop(20);
  DAdive1->SetMarginBottom(40);
  DAdive1->SetGridStyle(gsDotLines);
  DAdive1->SetDataColor(clGreen);
  DAdive1->SetMouseAction(maPan);
  DAdive1->Scale1X()->SetVisible(true);
  DAdive1->Scale1Y()->SetVisible(true);
  DAdive1->SetRange(1, 0, 0, 1, 0.837937384898711);

  Stats1 = new TRegressor(this);
  SaveDialog1 = new TSaveDialog(this);
  // The figure item shares SaveDialog1 with SavePointsElsewhere, which therefore puts the dialog's
  // filter and extension back after use.
  SaveFigure1 = AddFigureItem(*this, *DAdive1, *SaveDialog1);

  // No fit is shown yet, so neither the order box nor the smoothing bar may act.
  DisableOptions();

  OnShow = [this](TObject* s) { FormShow(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  // The form and both panels share this handler, so the cursor goes back to the default once the
  // pointer is off the chart.
  const TMouseMoveEvent moved = [this](TObject* s, TShiftState sh, int x, int y) { FormMouseMove(s, sh, x, y); };
  OnMouseMove = moved;
  Panel1->OnMouseMove = moved;
  Panel2->OnMouseMove = moved;
  SBClear->OnClick = [this](TObject* s) { SBClearClick(s); };
  SBNewPnts->OnClick = [this](TObject* s) { SBNewPntsClick(s); };
  DAdive1->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    DAdive1MouseDown(s, b, sh, x, y);
  };
  BButExit->OnClick = [this](TObject* s) { BButExitClick(s); };
  SEPolyOrder->OnChange = [this](TObject* s) { SEPolyOrderChange(s); };
  SBarSmoothSpline->OnChange = [this](TObject* s) { SBarSmoothSplineChange(s); };
  EndLoading();
}

// ---- Points and file ---------------------------------------------------------------

std::string PointFileProblem(const std::string& fileName, int importResult)
{
  // Turns an ImportASC result into a sentence for the user; every code other than -7, 250 and 251
  // goes to AscProblem unchanged.
  switch (importResult) {
  case -7:
    return "line 4 announces variable types, which points of x and y do not have";
  case 250:
  case 251: {
    // The regressor does not say where it stopped; the table reader of the
    // same format does.
    TDataTable table(nullptr);
    // Any exception from the second read falls through to the general message below.
    try {
      // The table's position is used only when the table reader fails with the same code at a row
      // above 0. Column 0 goes to AscProblem with that row; column 1 means x and any other column
      // means y, so column 2 of row 5 gives "the y of point 5 is not a number…".
      if (table.LoadFromASCFile(fileName) == importResult && table.LoadErrorRow() > 0)
        return table.LoadErrorColumn() == 0
                   ? AscProblem(importResult, table.LoadErrorRow())
                   : "the " + std::string(table.LoadErrorColumn() == 1 ? "x" : "y") + " of point " +
                         std::to_string(table.LoadErrorRow()) + " is not a number, or the file ends before it";
    } catch (const std::exception&) {
    }
    return importResult == 251 ? AscProblem(importResult)
                               : "a point's x or y is not a number, or the file ends before the points that "
                                 "line 3 announces";
  }
  default:
    return AscProblem(importResult);
  }
}

bool TFrmMain::ReadPoints(const std::string& name, std::string& why)
{
  // Starting at -1 means an exception from ImportASC leaves a nonzero result, so the failure path
  // runs.
  int result = -1;
  try {
    result = Stats1->ImportASC(name);
    why = PointFileProblem(name, result);
  } catch (const EVRKMath2Error& e) {
    // The message starts with the routine's name, which the user never saw.
    const std::string& text = e.Message();
    // Keeps what follows the first ": ", so "ImportASC: bad header." becomes "bad header.";
    // without ": " the whole text stays.
    why = text.substr(text.find(": ") == std::string::npos ? 0 : text.find(": ") + 2);
    // The trailing period is dropped because FormShow writes ". " after the reason itself.
    if (!why.empty() && why.back() == '.')
      why.pop_back();
  } catch (const std::exception& e) {
    why = ReasonOf(e);
  }
  if (result != 0) {
    // What a failed read left behind would be fitted without being seen.
    Stats1->Init();
    return false;
  }
  // The regressor counts its points from 1 up to NumData.
  for (int i = 1; i <= Stats1->NumData(); ++i)
    DAdive1->AddMark(Stats1->DataX(i), Stats1->DataY(i), kPointMark);
  // The loaded count decides how high a polynomial order the box may offer.
  LimitPolyOrder();
  return true;
}

void TFrmMain::FormShow(TObject*)
{
  // Reset, so a missing data file means starting empty and saving to the data file itself.
  keepFile_ = false;
  pointFile_ = kDataFile;
  std::string why;
  // A missing file is not an error; only a file that exists and cannot be read starts the
  // fallback.
  if (FileExists(kDataFile) && !ReadPoints(kDataFile, why)) {
    // The damaged file stays as it was; the points saved beside it at an
    // earlier close come back, and go back there.
    keepFile_ = true;
    const std::string saved = NewestFileNameBeside(kDataFile);
    std::string told =
        "\"" + ExpandFileName(kDataFile) + "\" could not be read: " + why + ". It is left as it was.\n";
    // This second ReadPoints overwrites why, so the message in the else branch reports the reason
    // for the numbered file, not for the data file.
    if (!saved.empty() && ReadPoints(saved, why)) {
      pointFile_ = saved;
      told += "The data points were read from \"" + ExpandFileName(saved) + "\", where they are saved again.";
    } else {
      // A fresh number, so neither the damaged file nor an unreadable numbered one is overwritten.
      pointFile_ = FreeFileNameBeside(kDataFile);
      if (!saved.empty())
        told += "\"" + ExpandFileName(saved) + "\" could not be read either: " + why + ". It is left as it was.\n";
      told += "The data points will be saved to \"" + ExpandFileName(pointFile_) + "\".";
    }
    ShowMessage(told);
  }
  DAdive1->AutoRange(1, 5);
  DAdive1->ShowItems();
}

void TFrmMain::FormClose(TObject*, TCloseAction& action)
{
  // Nothing entered beside a damaged file: nothing to keep.
  if (keepFile_ && pointFile_ != kDataFile && !FileExists(pointFile_) && Stats1->NumData() == 0)
    return;
  // Overwrites pointFile_ on every close, also with no points.
  try {
    Stats1->ExportAsASC(pointFile_, "Data exported from VRK TRegressor", 6);
  } catch (const std::exception& e) {
    const std::string question = "The data points could not be saved to \"" + ExpandFileName(pointFile_) +
                                 "\":\n" + ReasonOf(e) + "\n\nSave them to another file before closing?";
    // When SaveOrDiscard returns false, caNone keeps the form open with its points.
    if (!SaveOrDiscard(question, [this] { return SavePointsElsewhere(); }))
      action = caNone;
  }
}

bool TFrmMain::SavePointsElsewhere()
{
  // The dialog serves the figures too: they keep their settings.
  const std::string filter = SaveDialog1->Filter(), ext = SaveDialog1->DefaultExt();
  // Points are saved in ASC format whatever the figure settings were.
  SaveDialog1->SetFilter("Data (ASC Format)|*.asc");
  SaveDialog1->SetDefaultExt("asc");
  // Clearing the name keeps a figure's last file name from being offered for the points.
  SaveDialog1->SetFileName("");
  const bool chosen = SaveDialog1->Execute();
  // Restored before checking the choice, so the figures get their settings back after a cancel as
  // well.
  SaveDialog1->SetFilter(filter);
  SaveDialog1->SetDefaultExt(ext);
  if (!chosen)
    return false;
  try {
    Stats1->ExportAsASC(SaveDialog1->FileName(), "Data exported from VRK TRegressor", 6);
  } catch (const std::exception& e) {
    MessageDlg("The data points could not be saved to \"" + ExpandFileName(SaveDialog1->FileName()) + "\":\n" +
                   ReasonOf(e),
               mtError, TMsgDlgButtons{mbOK});
    // The error is shown here; false lets FormClose treat it like a cancel.
    return false;
  }
  return true;
}

std::string FreeFileNameBeside(const std::string& name)
{
  // For "regress.asc" the stem is "regress" and the extension ".asc", so the candidates are
  // "regress-1.asc", "regress-2.asc" and so on; ChangeFileExt keeps any folder in the stem.
  const std::string stem = ChangeFileExt(name, "");
  const std::string ext = ExtractFileExt(name);
  // The loop ends only at a name that does not exist.
  for (int n = 1;; ++n) {
    const std::string candidate = stem + "-" + std::to_string(n) + ext;
    if (!FileExists(candidate))
      return candidate;
  }
}

std::string NewestFileNameBeside(const std::string& name)
{
  // Only the file part, because it is compared with the bare names that FindFirst reports.
  const std::string stem = ExtractFileName(ChangeFileExt(name, "")) + "-";
  const std::string ext = ExtractFileExt(name);
  const std::string folder = ExtractFilePath(ExpandFileName(name));
  std::string newest;
  long long highest = 0;
  TSearchRec found;
  for (int r = FindFirst(folder + stem + "*" + ext, faAnyFile, found); r == 0; r = FindNext(found)) {
    // The digits between stem and extension: in "regress-12.asc" the stem "regress-" has 8
    // characters and ".asc" 4, so substr(8, 2) gives "12".
    const std::string number = found.Name.substr(stem.size(), found.Name.size() - stem.size() - ext.size());
    // Skips names that FreeFileNameBeside would not make, such as "regress-07.asc" or
    // "regress-x.asc"; at most nine digits always fit the conversion below.
    if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos ||
        number[0] == '0')
      continue;
    const long long n = std::stoll(number);
    if (n > highest) {
      highest = n;
      // Built from the caller's path, not the expanded folder, so a relative name stays relative.
      newest = ExtractFilePath(name) + found.Name;
    }
  }
  FindClose(found);
  return newest;
}

void TFrmMain::FormMouseMove(TObject*, TShiftState, int, int) { Screen().SetCursor(crDefault); }

void TFrmMain::SBClearClick(TObject*)
{
  Stats1->Init();
  NLabFitQual->SetVisible(false);
  DAdive1->ClearItems();
  DAdive1->ShowItems();
  SBNewPnts->SetDown(false);
  LblFormula->SetVisible(false);
  LblParams->SetCaption("<---- click here to enter data");
  LblParams->SetVisible(true);
  DisableOptions();
}

void TFrmMain::SBNewPntsClick(TObject*)
{
  DisableOptions();
  for (TSpeedButton* b : {BButLinFit, BButParabolFit, BButPolynomial, BButCalcReciprLine, BButHyper, BButLogFit,
                          BButGaussFit, BButSpline})
    b->SetDown(false);
  RemoveCurve();
  DAdive1->ShowItems();
  LblFormula->SetVisible(false);
  LblParams->SetCaption(SBNewPnts->Down() ? "click into chart to enter new data points"
                                          : "<---- click here to enter data");
  LblParams->SetVisible(true);
}

void TFrmMain::DAdive1MouseDown(TObject*, TMouseButton button, TShiftState, int x, int y)
{
  // The right button opens the chart's menu.
  if (button != mbLeft || !SBNewPnts->Down())
    return;
  double wx = 0, wy = 0;
  // Pixel position to the world coordinates of layer 1, the layer whose scales the curves are
  // sampled over.
  DAdive1->ScreenToWorld(1, x, y, wx, wy);
  DAdive1->AddMark(wx, wy, kPointMark);
  // Chart and regressor each get the point, keeping the marks and the fitted data in step.
  Stats1->EnterStatValue(wx, wy);
  LimitPolyOrder();
  DAdive1->ShowItems();
}

void TFrmMain::BButExitClick(TObject*) { Close(); }

// The box is enabled only while the polynomial is the fit shown: a value set
// by the program, or by leaving the box later, must not turn another fit or
// the spline into a polynomial.
void TFrmMain::SEPolyOrderChange(TObject* sender)
{
  // Changes made under settingOrder_ are the program's own and must not start a fit.
  if (settingOrder_ || !SEPolyOrder->Enabled())
    return;
  BButPolynomialClick(sender);
}

void TFrmMain::SBarSmoothSplineChange(TObject*)
{
  // The bar is enabled only after the spline button, so moving it otherwise draws nothing.
  if (SBarSmoothSpline->Enabled())
    DrawSpline();
}

// ---- Helpers ----------------------------------------------------------------

void TFrmMain::DisableOptions()
{
  // Each fit button calls this first and then enables only the options of its own fit.
  SBarSmoothSpline->SetEnabled(false);
  LblSmoothSpline->SetEnabled(false);
  LblPolyOrder->SetEnabled(false);
  SEPolyOrder->SetEnabled(false);
}

// One less than the point count, kept within 1..8: 4 points allow order 3, 0 or 1 point order 1,
// 20 points order 8.
int TFrmMain::HighestPolyOrder() const { return std::clamp(Stats1->NumData() - 1, 1, 8); }

// A polynomial needs more points than its order.
void TFrmMain::LimitPolyOrder()
{
  // From ten points on, HighestPolyOrder is 8 whatever the count.
  if (Stats1->NumData() > 9)
    return;
  const int highest = HighestPolyOrder();
  // SetValue and SetMaxValue may report a change; the flag keeps SEPolyOrderChange from fitting
  // then.
  const TFlagSet setting(settingOrder_);
  if (SEPolyOrder->Value() > highest)
    SEPolyOrder->SetValue(highest);
  SEPolyOrder->SetMaxValue(highest);
}

void TFrmMain::RemoveCurve()
{
  // Pops items from the end until the last one has kind 1 or none are left, so everything drawn
  // after the last such item goes.
  while (DAdive1->NumItems() > 0 && DAdive1->LastItemKind() != 1)
    DAdive1->RemoveLastItem();
}

void TFrmMain::ShowFit(double r2, const std::string& formula, const std::string& params)
{
  NLabFitQual->SetLabValue(r2);
  // Undoes the empty display left by a circle fit.
  NLabFitQual->SetEmpty(false);
  NLabFitQual->SetVisible(true);
  LblFormula->SetCaption(formula);
  LblFormula->SetVisible(true);
  LblParams->SetCaption(params);
  LblParams->SetVisible(true);
}

void TFrmMain::RunFit(const std::function<bool()>& fit)
{
  // The old curve goes first so the new one replaces it. Releasing SBNewPnts stops chart clicks
  // from adding points while a fit is shown.
  RemoveCurve();
  SBNewPnts->SetDown(false);
  try {
    if (!fit())
      return;
  } catch (const std::exception& e) {
    // The fit's own message tells the user what is wrong with the points;
    // the curve stays removed.
    RemoveCurve();
    DAdive1->ShowItems();
    Application().ShowException(e);
    return;
  }
  DAdive1->ShowItems();
}

namespace {

// Samples f over the x range of layer 1 where defined(x) holds; the first
// point drawn is a move-to so that the curve never joins the last data point.
// Across a pole (the sign flips and the value midway lies outside the two)
// the curve starts afresh, instead of a line through the whole chart.
void SampleCurve(TDAdive& chart, const std::function<bool(double)>& defined, const std::function<double(double)>& f)
{
  // The sample step, e.g. 0.05 for a range from -5 to 5.
  const double xl = chart.Scale1X()->RangeLow();
  const double s = (chart.Scale1X()->RangeHigh() - xl) / kSamples;
  bool started = false;
  double lastX = 0, lastY = 0;
  for (int i = 0; i <= kSamples; ++i) {
    const double x = xl + i * s;
    if (!defined(x))
      continue;
    const double y = f(x);
    // The midpoint is evaluated only when the sign flips between two samples and the midpoint is
    // defined; otherwise mid equals y, so no pole is found.
    const double mid = started && (y < 0) != (lastY < 0) && defined((x + lastX) / 2) ? f((x + lastX) / 2) : y;
    // For y = 1/(x - 0.01), samples at 0 (-100) and 0.05 (25) give 66.7 at 0.025, outside both, so
    // the curve restarts with a move instead of a line across the chart.
    const bool pole = mid < std::min(y, lastY) || mid > std::max(y, lastY);
    if (started && !pole)
      chart.DrawTo(x, y);
    else
      chart.MoveTo(x, y);
    // Set after a move as well, so the next sample can draw from here.
    started = true;
    lastX = x;
    lastY = y;
  }
}

// For curves defined at every x.
bool Always(double) { return true; }
// For curves that take ln(x).
bool Positive(double x) { return x > 0; }

}  // namespace

// ---- Fit buttons --------------------------------------------------------------

void TFrmMain::BButLinFitClick(TObject*)
{
  DisableOptions();
  RunFit([this] {
    double k = 0, d = 0, r2 = 0;
    Stats1->CalcLinFit(k, d, r2);
    // A straight line needs only its two ends at the edges of the visible x range.
    const double xl = DAdive1->Scale1X()->RangeLow(), xh = DAdive1->Scale1X()->RangeHigh();
    DAdive1->MoveTo(xl, k * xl + d);
    DAdive1->DrawTo(xh, k * xh + d);
    ShowFit(r2, "y = k*x + d", "k = " + F(k) + "    d = " + F(d));
    return true;
  });
}

void TFrmMain::BButCalcReciprLineClick(TObject*)
{
  DisableOptions();
  RunFit([this] {
    double k0 = 0, k1 = 0, r2 = 0;
    Stats1->CalcReciLinFit(k0, k1, r2);
    // Leaves out the x where the denominator is zero.
    SampleCurve(*DAdive1, [&](double x) { return k0 + k1 * x != 0; }, [&](double x) { return 1 / (k0 + k1 * x); });
    ShowFit(r2, "y = 1/(k0 + k1*x)", "k0 = " + F(k0) + "     k1 = " + F(k1));
    return true;
  });
}

void TFrmMain::BButParabolFitClick(TObject*)
{
  DisableOptions();
  RunFit([this] {
    double k0 = 0, k1 = 0, k2 = 0, r2 = 0;
    Stats1->CalcParabolFit(k0, k1, k2, r2);
    SampleCurve(*DAdive1, Always, [&](double x) { return k0 + k1 * x + k2 * x * x; });
    ShowFit(r2, "y = k0 + k1*x + k2*sqr(x)", "k0 = " + F(k0) + "    k1 = " + F(k1) + "    k2 = " + F(k2));
    return true;
  });
}

void TFrmMain::BButPolynomialClick(TObject*)
{
  DisableOptions();
  LblPolyOrder->SetEnabled(true);
  SEPolyOrder->SetEnabled(true);
  // The box shows the order fitted: typed or stepped past what the points
  // allow, it comes back within its bounds.
  const int order = std::clamp(SEPolyOrder->Value(), 1, HighestPolyOrder());
  if (SEPolyOrder->Text() != std::to_string(order)) {
    const TFlagSet setting(settingOrder_);
    SEPolyOrder->SetValue(order);
  }
  RunFit([this, order] {
    std::vector<double> c;
    double r2 = 0;
    bool singular = false;
    // A failed or singular fit, or too few coefficients, ends the fit quietly; c[n] is the
    // coefficient of x^n.
    if (!Stats1->CalcPolyFit(static_cast<std::uint8_t>(order), c, r2, singular) || singular ||
        static_cast<int>(c.size()) <= order)
      return false;
    const auto poly = [&](double x) {
      double y = 0;
      // Horner's scheme: order 2 with c = {1, 2, 3} at x = 2 gives 3, then 8, then 17, which is 1
      // + 2*2 + 3*4.
      for (int n = order; n >= 0; --n)
        y = y * x + c[static_cast<std::size_t>(n)];
      return y;
    };
    const double xl = DAdive1->Scale1X()->RangeLow();
    const double s = (DAdive1->Scale1X()->RangeHigh() - xl) / kSamples;
    DAdive1->MoveTo(xl + s, poly(xl + s));
    for (int i = 1; i <= kSamples; ++i)
      DAdive1->DrawTo(xl + i * s, poly(xl + i * s));
    std::string formula = "y = k0+k1*x";
    // Order 3 gives "y = k0+k1*x+k2*x^2 +k3*x^3 ".
    for (int n = 2; n <= order; ++n)
      formula += "+k" + std::to_string(n) + "*x^" + std::to_string(n) + " ";
    std::string params;
    for (int n = 0; n <= order; ++n)
      params += "k" + std::to_string(n) + "=" + F(c[static_cast<std::size_t>(n)]) + "  ";
    ShowFit(r2, formula, params);
    return true;
  });
}

void TFrmMain::BButHyperClick(TObject*)
{
  DisableOptions();
  RunFit([this] {
    double k0 = 0, k1 = 0, r2 = 0;
    Stats1->CalcHyperbolFit(k0, k1, r2);
    // At x = 0 the far-off value lets SampleCurve see the jump between the two sides.
    SampleCurve(*DAdive1, Always, [&](double x) { return x == 0 ? kOffChart : k0 + k1 / x; });
    ShowFit(r2, "y = k0 + k1/x", "k0 = " + F(k0) + "    k1 = " + F(k1));
    return true;
  });
}

void TFrmMain::SBReciHyperbolClick(TObject*)
{
  DisableOptions();
  RunFit([this] {
    double k0 = 0, k1 = 0, r2 = 0;
    Stats1->CalcReciHyperbolFit(k0, k1, r2);
    SampleCurve(*DAdive1, Always, [&](double x) {
      if (x == 0)
        return 0.0;
      const double den = k0 * x + k1;
      return den == 0 ? kOffChart : x / den;
    });
    ShowFit(r2, "y = x/(k0*x+k1)", "k0 = " + F(k0) + "    k1 = " + F(k1));
    return true;
  });
}

void TFrmMain::BButLogFitClick(TObject*)
{
  DisableOptions();
  RunFit([this] {
    double k0 = 0, k1 = 0, r2 = 0;
    Stats1->CalcLogFit(k0, k1, r2);
    // With x ≤ 0 in view the curve starts from far below at x = 0, so the first drawn sample comes
    // up from there.
    if (DAdive1->Scale1X()->RangeLow() <= 0)
      DAdive1->MoveTo(0, -kOffChart);
    const auto f = [&](double x) { return k0 + k1 * std::log(x); };
    const double xl = DAdive1->Scale1X()->RangeLow();
    const double s = (DAdive1->Scale1X()->RangeHigh() - xl) / kSamples;
    if (xl > 0)
      DAdive1->MoveTo(xl, f(xl));
    for (int i = 1; i <= kSamples; ++i)
      if (xl + i * s > 0)
        DAdive1->DrawTo(xl + i * s, f(xl + i * s));
    ShowFit(r2, "y = k0 + k1*ln(x)", "k0 = " + F(k0) + "    k1 = " + F(k1));
    return true;
  });
}

void TFrmMain::SBRecipLogClick(TObject*)
{
  DisableOptions();
  RunFit([this] {
    double k0 = 0, k1 = 0, r2 = 0;
    Stats1->CalcReciLogFit(k0, k1, r2);
    SampleCurve(
        *DAdive1, [&](double x) { return x > 0 && k0 + k1 * std::log(x) != 0; },
        [&](double x) { return 1 / (k0 + k1 * std::log(x)); });
    ShowFit(r2, "y = 1/(k0 + k1*ln(x))", "k0 = " + F(k0) + "     k1 = " + F(k1));
    return true;
  });
}

void TFrmMain::SBPowerFitClick(TObject*)
{
  DisableOptions();
  RunFit([this] {
    double k0 = 0, k1 = 0, r2 = 0;
    Stats1->CalcPowerFit(k0, k1, r2);
    // x^k1 is computed as exp(k1*ln x), so only x > 0 is sampled.
    SampleCurve(*DAdive1, Positive, [&](double x) { return k0 * std::exp(k1 * std::log(x)); });
    ShowFit(r2, "y = k0 * x^k1", "k0 = " + F(k0) + "    k1 = " + F(k1));
    return true;
  });
}

void TFrmMain::SBExpoClick(TObject*)
{
  DisableOptions();
  RunFit([this] {
    double k0 = 0, k1 = 0, r2 = 0;
    Stats1->CalcExponentialFit(k0, k1, r2);
    SampleCurve(*DAdive1, Always, [&](double x) { return k0 * std::exp(k1 * x); });
    ShowFit(r2, "y = k0 * exp(k1*x)", "k0 = " + F(k0) + "    k1 = " + F(k1));
    return true;
  });
}

void TFrmMain::SBHoerlClick(TObject*)
{
  DisableOptions();
  RunFit([this] {
    double k0 = 0, k1 = 0, k2 = 0, r2 = 0;
    Stats1->CalcHoerlFit(k0, k1, k2, r2);
    SampleCurve(*DAdive1, Positive,
                [&](double x) { return k0 * std::exp(x * std::log(k1)) * std::exp(k2 * std::log(x)); });
    ShowFit(r2, "y = k0 * k1^x * x^k2", "k0 = " + F(k0) + "    k1 = " + F(k1) + "    k2 = " + F(k2));
    return true;
  });
}

void TFrmMain::BButGaussFitClick(TObject*)
{
  DisableOptions();
  RunFit([this] {
    double k0 = 0, k1 = 0, k2 = 0, r2 = 0;
    Stats1->CalcGaussFit(k0, k1, k2, r2);
    SampleCurve(*DAdive1, Always, [&](double x) { return k0 * std::exp(-(x - k1) * (x - k1) / k2); });
    ShowFit(r2, "y = k0*exp(-sqr(x-k1)/k2)", "k0 = " + F(k0) + "    k1 = " + F(k1) + "    k2 = " + F(k2));
    return true;
  });
}

void TFrmMain::BButCircleClick(TObject*)
{
  DisableOptions();
  RunFit([this] {
    double r = 0, dx = 0, dy = 0;
    Stats1->CalcCircleFit(r, dx, dy);
    DAdive1->SetTransparentItems(true);
    // A circle as an ellipse with equal radii, with a cross of arms r/4 at its centre: r = 8
    // around (1, 2) spans x from -1 to 3.
    DAdive1->AddEllipse(dx, dy, r, r);
    DAdive1->MoveTo(dx - r / 4, dy);
    DAdive1->DrawTo(dx + r / 4, dy);
    DAdive1->MoveTo(dx, dy - r / 4);
    DAdive1->DrawTo(dx, dy + r / 4);
    ShowFit(0, "sqr(r) = sqr(x-dx) + sqr(y-dy)", "r = " + F(r) + "    dx = " + F(dx) + "    dy = " + F(dy));
    // A circle fit gives no quality value; this hides the 0 that ShowFit was given.
    NLabFitQual->SetEmpty(true);
    return true;
  });
}

void TFrmMain::BButSplineClick(TObject*)
{
  DisableOptions();
  // Only the spline enables the bar, which then redraws the spline on each move.
  SBarSmoothSpline->SetEnabled(true);
  LblSmoothSpline->SetEnabled(true);
  DrawSpline();
  // After DrawSpline, since a spline has no formula or parameters to show.
  LblFormula->SetVisible(false);
  LblParams->SetVisible(false);
}

void TFrmMain::DrawSpline()
{
  RunFit([this] {
    // With no points there is no smallest x to start from.
    if (Stats1->NumData() == 0)
      return false;
    Stats1->SetSmoothingFactor(SBarSmoothSpline->Position() / 1000.0);
    // The curve starts at the smallest x among the points.
    double x0 = Stats1->DataX(1);
    for (int i = 2; i <= Stats1->NumData(); ++i)
      x0 = std::min(x0, Stats1->DataX(i));
    double r2 = 0;
    bool valid = false;
    // The quality shown is the one this first call reports.
    const double y0 = Stats1->SmoothedSpline(x0, r2, valid);
    NLabFitQual->SetLabValue(r2);
    NLabFitQual->SetEmpty(false);
    NLabFitQual->SetVisible(true);
    DAdive1->MoveTo(x0, y0);
    const double xl = DAdive1->Scale1X()->RangeLow();
    const double s = (DAdive1->Scale1X()->RangeHigh() - xl) / kSamples;
    for (int i = 1; i <= kSamples; ++i) {
      const double x = xl + i * s;
      double r2x = 0;
      const double y = Stats1->SmoothedSpline(x, r2x, valid);
      // Samples with valid false are skipped, so the line joins the samples on either side.
      if (valid)
        DAdive1->DrawTo(x, y);
    }
    return true;
  });
}

}  // namespace vrk
