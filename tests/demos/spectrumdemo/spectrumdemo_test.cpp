/*
 * Tests drive the spectrum demo form through its controls and read the plotted points back out of
 * its two charts. The controls covered are the weighting window box, the spectrum type group, the
 * noise and frequency scroll bars, the log check box and the window size. Curve copies a chart's
 * draw-to points, and Peaks picks the local maxima above a threshold from such a curve.
 * ChooseWindow sets the window box and runs its change handler. Each test builds its own form and
 * calls FormActivate before anything else, because the charts are empty until then.
 */
#include "demos/spectrumdemo/mainform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/chart_checks.h"
#include "common/figure_check.h"
#include "common/form_checks.h"

using namespace vrk;
using vrk::test::ScaleTextsInside;
namespace fs = std::filesystem;

namespace {

// One plotted point, copied out of a chart item's X1 and Y1.
struct TPoint2 {
  double x, y;
};

// The draw-to points of a chart (its first item is the move-to).
std::vector<TPoint2> Curve(const TDAdive& chart)
{
  std::vector<TPoint2> points;
  // Starting at item 1 skips the move-to, so a chart of 513 items yields 512 points.
  for (int i = 1; i < chart.NumItems(); ++i) {
    TDAdiveItem item;
    chart.GetItem(i, item);
    points.push_back({item.X1, item.Y1});
  }
  return points;
}

// Frequencies (Hz) of the lines that stand above their neighbours and above
// the threshold.
std::vector<double> Peaks(const std::vector<TPoint2>& curve, double threshold)
{
  std::vector<double> peaks;
  // The first and last points have only one neighbour and are never reported, so a curve of fewer
  // than three points gives no peaks. Because the test uses >= on both sides, a flat top of two
  // equal lines yields two peaks.
  for (std::size_t i = 1; i + 1 < curve.size(); ++i)
    if (curve[i].y > threshold && curve[i].y >= curve[i - 1].y && curve[i].y >= curve[i + 1].y)
      peaks.push_back(curve[i].x);
  return peaks;
}

// The sinusoids sin(0.075 i) and cos(0.5 i) sampled every millisecond.
const double kSlowHz = 0.075 / (2 * std::numbers::pi) * 1000;
const double kFastHz = 0.5 / (2 * std::numbers::pi) * 1000;

void ChooseWindow(TForm1& form, int index)
{
  form.CBoxWind->SetItemIndex(index);
  // The handler is called directly after the index is set, so that spectrumdemo1 takes the chosen
  // window before the chart is read.
  form.CBoxWindChange(form.CBoxWind);
}

}  // namespace

TEST(SpectrumDemo, WithoutNoiseEveryWindowShowsTwoLinesAndEveryTypeItsRangeAndCaption)
{
  TForm1 form(nullptr);
  form.FormActivate(&form);
  ASSERT_EQ(form.DAdive1->NumItems(), 513);  // move-to and 512 samples
  EXPECT_EQ(form.CBoxWind->Items()->Count(), 8);

  // The box index is cast straight to TFastFourierWgtWin, so the eight items must be listed in the
  // enumeration's order.
  for (int window = 0; window < 8; ++window) {
    ChooseWindow(form, window);
    EXPECT_EQ(form.spectrumdemo1->WeightingWindow(), static_cast<TFastFourierWgtWin>(window));
    // Type 0 (magnitude) is selected before the curve is read, so the peaks come from the
    // magnitude spectrum.
    form.RGSpecType->SetItemIndex(0);
    const std::vector<TPoint2> curve = Curve(*form.DAdive2);
    // 512 samples give 256 lines, with line j at j · 1000 / 512 Hz: from about 1.95 Hz up to 500
    // Hz.
    ASSERT_EQ(curve.size(), 256u) << window;
    EXPECT_NEAR(curve.front().x, 1000.0 / 512, 1e-9);
    EXPECT_NEAR(curve.back().x, 500, 1e-9);
    // The first sinusoid has frequency 0 at full "Freq.": only two lines.
    const std::vector<double> peaks = Peaks(curve, 2);
    ASSERT_EQ(peaks.size(), 2u) << "window " << window;
    // The tolerance is one line spacing, because a sinusoid's peak falls on the nearest line.
    EXPECT_NEAR(peaks[0], kSlowHz, 1000.0 / 512) << window;
    EXPECT_NEAR(peaks[1], kFastHz, 1000.0 / 512) << window;

    struct TypeCase {
      int type;
      double low, high;
      const char* caption;
      bool logAllowed;
    };
    // Type 0 comes last, so each window's pass leaves the chart on the magnitude spectrum for the
    // next pass.
    const TypeCase types[] = {
        {1, 0, 50000, "Power Spectrum", true},
        {2, -2, 2, "Phase Angle", false},
        {3, -10, 10, "Cosine Terms", false},
        {4, -10, 10, "Sine Terms", false},
        {5, -2000, 2000, "Real Part of Complex Spectrum", false},
        {6, -2000, 2000, "Imaginary Part of Complex Spectrum", false},
        {0, 0, 10, "Magnitude Spectrum", true},
    };
    for (const TypeCase& c : types) {
      form.RGSpecType->SetItemIndex(c.type);
      EXPECT_EQ(form.DAdive2->Caption(), c.caption);
      EXPECT_EQ(form.DAdive2->Scale1Y()->RangeLow(), c.low) << c.caption;
      EXPECT_EQ(form.DAdive2->Scale1Y()->RangeHigh(), c.high) << c.caption;
      EXPECT_EQ(form.CBLogY->Enabled(), c.logAllowed) << c.caption;
      // The move-to plus 256 lines, whatever type is shown.
      EXPECT_EQ(form.DAdive2->NumItems(), 257) << c.caption;
      EXPECT_TRUE(ScaleTextsInside(*form.DAdive2)) << c.caption;
    }
  }
}

TEST(SpectrumDemo, TheChartsFollowTheTransformOfTheSignal)
{
  TForm1 form(nullptr);
  form.FormActivate(&form);
  const std::vector<TPoint2> signal = Curve(*form.DAdive1);
  ASSERT_EQ(signal.size(), 512u);
  // No noise, no first sinusoid: the sum of the other two, ten times.
  for (int i : {1, 100, 512})
    EXPECT_NEAR(signal[i - 1].y, 10 * (std::sin(0.075 * i) + std::cos(0.5 * i)), 1e-9) << i;

  // Types 5 and 6 plot the complex transform element j + 1 for line j.
  form.RGSpecType->SetItemIndex(5);
  const std::vector<TPoint2> re = Curve(*form.DAdive2);
  form.RGSpecType->SetItemIndex(6);
  const std::vector<TPoint2> im = Curve(*form.DAdive2);
  // Line j is compared with the plain DFT sum at bin j. For the imaginary part only the size is
  // compared, so the transform's sign convention does not matter.
  for (int j : {1, 6, 41, 256}) {
    double sumRe = 0, sumIm = 0;
    for (int n = 0; n < 512; ++n) {
      sumRe += signal[n].y * std::cos(2 * std::numbers::pi * n * j / 512);
      sumIm += signal[n].y * std::sin(2 * std::numbers::pi * n * j / 512);
    }
    EXPECT_NEAR(re[j - 1].y, sumRe, 1e-6) << j;
    EXPECT_NEAR(std::fabs(im[j - 1].y), std::fabs(sumIm), 1e-6) << j;
  }
}

TEST(SpectrumDemo, NoiseAndFrequencyBarsChangeTheSignal)
{
  TForm1 form(nullptr);
  form.FormActivate(&form);
  // Position 0 puts the first sinusoid at sin(i), which adds a line near 1000 / 2π ≈ 159 Hz. That
  // line is the third peak because peaks come out in rising frequency.
  form.SBFreq1->SetPosition(0);  // the first sinusoid at sin(i)
  std::vector<double> peaks = Peaks(Curve(*form.DAdive2), 2);
  ASSERT_EQ(peaks.size(), 3u);
  EXPECT_NEAR(peaks[2], 1000 / (2 * std::numbers::pi), 1000.0 / 512);

  form.SBFreq1->SetPosition(100);
  // Frequency back at 100 and noise at position 0. The worst deviation from the noiseless sum must
  // be clearly above zero and stay within the bound shown.
  form.ScrollBar1->SetPosition(0);
  const std::vector<TPoint2> noisy = Curve(*form.DAdive1);
  double worst = 0;
  for (std::size_t k = 0; k < noisy.size(); ++k) {
    const double i = static_cast<double>(k + 1);
    worst = std::max(worst, std::fabs(noisy[k].y - 10 * (std::sin(0.075 * i) + std::cos(0.5 * i))));
  }
  EXPECT_GT(worst, 5);
  EXPECT_LE(worst, 30 + 1e-9);  // 10 * 50 * 0.06
}

TEST(SpectrumDemo, ActivatingAgainKeepsTheUsersChoices)
{
  TForm1 form(nullptr);
  form.FormActivate(&form);
  ChooseWindow(form, 3);
  form.ScrollBar1->SetPosition(40);
  // A second activation must not reset the window box, the weighting window or the noise bar.
  form.FormActivate(&form);
  EXPECT_EQ(form.CBoxWind->ItemIndex(), 3);
  EXPECT_EQ(form.spectrumdemo1->WeightingWindow(), fwGauss);
  EXPECT_EQ(form.ScrollBar1->Position(), 40);
}

TEST(SpectrumDemo, LogarithmicAxisNeverCoversZero)
{
  TForm1 form(nullptr);
  form.FormActivate(&form);
  TScalePropsVert* y = form.DAdive2->Scale1Y();
  struct Step {
    int type;  // -1: toggle the check box instead
    bool log;
    double low;
  };
  // Each step either toggles the box or picks a type. Log scaling starts at 0.0001 for magnitude
  // and at 1e-6 for power. Phase and the sine and cosine terms turn log off and start below zero.
  // Unchecking the box while power is shown keeps 1e-6 as the low end.
  const Step steps[] = {
      {-1, true, 0.0001}, {1, true, 1e-6}, {0, true, 0.0001}, {2, false, -2},
      {1, true, 1e-6},    {-1, false, 1e-6}, {3, false, -10},  {0, false, 0},
  };
  for (std::size_t k = 0; k < std::size(steps); ++k) {
    const Step& s = steps[k];
    if (s.type < 0)
      form.CBLogY->SetChecked(!form.CBLogY->Checked());
    else
      form.RGSpecType->SetItemIndex(s.type);
    EXPECT_EQ(y->Logarithmic(), s.log) << "step " << k;
    EXPECT_DOUBLE_EQ(y->RangeLow(), s.low) << "step " << k;
    EXPECT_GT(y->RangeHigh(), y->RangeLow()) << "step " << k;
    // Down to 0.000001 every label stays readable.
    EXPECT_TRUE(ScaleTextsInside(*form.DAdive2)) << "step " << k;
    EXPECT_TRUE(ScaleTextsInside(*form.DAdive1)) << "step " << k;
  }
}

TEST(SpectrumDemo, ALargerWindowGivesLargerChartsAndKeepsTheControlsBesideThem)
{
  TForm1 form(nullptr);
  form.FormActivate(&form);
  const int width = form.DAdive1->Width();
  const int height = form.DAdive1->Height();
  // The second chart sits 10 pixels below the first.
  EXPECT_EQ(form.DAdive2->Top(), form.DAdive1->Top() + height + 10);
  const int controlsLeft = form.RGSpecType->Left();
  // All 300 extra pixels of width go to the charts. The 200 extra pixels of height are split
  // evenly, 100 to each chart, so the second chart moves down by 100.
  form.SetClientWidth(form.ClientWidth() + 300);
  form.SetClientHeight(form.ClientHeight() + 200);
  for (const TDAdive* chart : {form.DAdive1, form.DAdive2}) {
    EXPECT_EQ(chart->Width(), width + 300);
    EXPECT_EQ(chart->Height(), height + 100);
  }
  EXPECT_EQ(form.DAdive2->Top(), form.DAdive1->Top() + height + 100 + 10);
  EXPECT_LE(form.DAdive2->Top() + form.DAdive2->Height(), form.ClientHeight());
  for (const TControl* c : std::initializer_list<const TControl*>{
           form.LblNoise, form.ScrollBar1, form.LblFreq, form.SBFreq1, form.CBLogY, form.LblWind, form.CBoxWind,
           form.RGSpecType, form.BButExit}) {
    EXPECT_GE(c->Left(), form.DAdive1->Left() + form.DAdive1->Width()) << c->Name();
    EXPECT_LE(c->Left() + c->Width(), form.ClientWidth()) << c->Name();
  }
  // The control column moves right by exactly the added width.
  EXPECT_EQ(form.RGSpecType->Left(), controlsLeft + 300);
  form.RGSpecType->SetItemIndex(1);
  form.CBLogY->SetChecked(true);
  EXPECT_TRUE(ScaleTextsInside(*form.DAdive1));
  EXPECT_TRUE(ScaleTextsInside(*form.DAdive2));
}

TEST(SpectrumDemo, TheWindowStopsAtItsSmallestSizeWithNothingCut)
{
  TForm1 form(nullptr);
  form.FormActivate(&form);
  EXPECT_TRUE(vrk::testsupport::StopsAtItsMinimum(form, 400, 528));
  EXPECT_TRUE(vrk::testsupport::NothingCut(form));
  for (TDAdive* chart : {form.DAdive1, form.DAdive2}) {
    EXPECT_TRUE(vrk::testsupport::ScaleTextsApart(*chart));
    EXPECT_TRUE(ScaleTextsInside(*chart));
  }
}

TEST(SpectrumDemo, EachChartsMenuSavesThatChartAsSvgPdfOrPng)
{
  TForm1 form(nullptr);
  form.FormActivate(&form);
  const vrk::testsupport::TTempFolder folder("spectrumdemo_figures");
  // Each chart saves into its own folder, so the two fig.svg files do not overwrite each other.
  vrk::testsupport::SavesFiguresFromItsMenu(*form.DAdive1, form.SaveFigure1, folder.path / "signal");
  vrk::testsupport::SavesFiguresFromItsMenu(*form.DAdive2, form.SaveFigure2, folder.path / "spectrum");
  // Each figure holds its own chart's caption.
  EXPECT_NE(testing_figure::ReadText((folder.path / "signal" / "fig.svg").string()).find("Signal to be analyzed"),
            std::string::npos);
  EXPECT_NE(testing_figure::ReadText((folder.path / "spectrum" / "fig.svg").string()).find("Magnitude spectrum"),
            std::string::npos);
}
