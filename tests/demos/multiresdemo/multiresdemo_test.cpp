/*
 * Drives the multiresolution demo form, where two scroll bars pick a wavelet order and a
 * coefficient, and chart RC1 draws the matching basis function over 1024 samples. Drawn reads the
 * plotted values back, skipping the leading move-to item and checking that each x equals its
 * sample number. Select sets the order first, then the coefficient. The tests check known shapes:
 * a constant scaling function, unit energy, the Haar step and shifts of the finest wavelets. They
 * also check clamping, axis ranges, labels, the minimum size and figure saving.
 */
#include "demos/multiresdemo/mainform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/chart_checks.h"
#include "common/form_checks.h"

using namespace vrk;
using vrk::test::ScaleTextsInside;
namespace fs = std::filesystem;

namespace {

// The values drawn for samples 1..1024 (item 0 is the move-to).
std::vector<double> Drawn(const TDAdive& chart)
{
  std::vector<double> values;
  // Starting at 1 skips the move-to, so 1025 items give 1024 values.
  for (int i = 1; i < chart.NumItems(); ++i) {
    TDAdiveItem item;
    chart.GetItem(i, item);
    EXPECT_EQ(item.X1, i);
    values.push_back(item.Y1);
  }
  return values;
}

void Select(TForm1& form, int order, int coeff)
{
  form.SBarOrder->SetPosition(order);
  form.SBarCoeff->SetPosition(coeff);
}

}  // namespace

TEST(MultiresDemo, ShowsTheHaarWaveletAtStartAutoRanged)
{
  TForm1 form(nullptr);
  form.FormShow(&form);
  EXPECT_EQ(form.NLabOrder->NumberText(), "1");
  EXPECT_EQ(form.NLabCoeff->NumberText(), "2");
  const std::vector<double> v = Drawn(*form.RC1);
  ASSERT_EQ(v.size(), 1024u);
  // The sign is taken from sample 0 rather than assumed. Each half holds ±1/32, and 1024 samples
  // of (1/32)² sum to 1.
  const double sign = v[0] > 0 ? 1 : -1;
  for (int i = 0; i < 1024; ++i)
    ASSERT_NEAR(v[i], (i < 512 ? sign : -sign) / 32, 1e-12) << i;
  // The x axis keeps the whole signal; y gets 5 % of its span on each side.
  const double dy = 2.0 / 32 * 0.05;
  EXPECT_EQ(form.RC1->Scale1X()->RangeLow(), 0);
  EXPECT_EQ(form.RC1->Scale1X()->RangeHigh(), 1024);
  EXPECT_NEAR(form.RC1->Scale1Y()->RangeLow(), -1.0 / 32 - dy, 1e-9);
  EXPECT_NEAR(form.RC1->Scale1Y()->RangeHigh(), 1.0 / 32 + dy, 1e-9);
}

TEST(MultiresDemo, StepsThroughOrdersAndCoefficients)
{
  TForm1 form(nullptr);
  form.FormShow(&form);
  for (int order : {1, 2, 5, 17, 30}) {
    // The scaling function is constant for every order.
    Select(form, order, 1);
    EXPECT_EQ(form.NLabOrder->NumberText(), std::to_string(order));
    EXPECT_EQ(form.NLabCoeff->NumberText(), "1");
    for (double value : Drawn(*form.RC1))
      ASSERT_NEAR(value, 1.0 / 32, 1e-9) << order;
    EXPECT_TRUE(ScaleTextsInside(*form.RC1)) << order;

    // Every basis function has unit energy.
    for (int coeff : {2, 3, 37, 600, 1024}) {
      Select(form, order, coeff);
      // The sum of squares of the 1024 drawn values.
      double energy = 0;
      for (double value : Drawn(*form.RC1))
        energy += value * value;
      EXPECT_NEAR(energy, 1, 1e-9) << "order " << order << " coefficient " << coeff;
      EXPECT_TRUE(ScaleTextsInside(*form.RC1)) << "order " << order << " coefficient " << coeff;
    }

    // The finest wavelets have 2 * order taps and move two samples a step.
    Select(form, order, 513);
    const std::vector<double> first = Drawn(*form.RC1);
    Select(form, order, 514);
    const std::vector<double> next = Drawn(*form.RC1);
    int nonZero = 0;
    for (int i = 0; i < 1024; ++i) {
      nonZero += std::fabs(first[i]) > 1e-12;
      // Sample i of coefficient 513 must reappear at i + 2 for coefficient 514, wrapping at 1024.
      ASSERT_NEAR(next[(i + 2) % 1024], first[i], 1e-12) << "order " << order << " sample " << i;
    }
    // At most 2 * order samples of the finest wavelet are non-zero.
    EXPECT_LE(nonZero, 2 * order);
  }
}

TEST(MultiresDemo, ScrollBarsKeepToTheirRanges)
{
  TForm1 form(nullptr);
  form.FormShow(&form);
  // One past each maximum is clamped to 30 and 1024; the 1025 items are the move-to plus 1024
  // samples.
  Select(form, 31, 1025);
  EXPECT_EQ(form.SBarOrder->Position(), 30);
  EXPECT_EQ(form.SBarCoeff->Position(), 1024);
  EXPECT_EQ(form.DWT1->Order(), 30);
  EXPECT_EQ(form.RC1->NumItems(), 1025);
}

TEST(MultiresDemo, AConstantShowsAsAFlatLineUnderDistinctLabels)
{
  TForm1 form(nullptr);
  form.FormShow(&form);
  for (int order = 1; order <= 30; ++order) {
    Select(form, order, 1);
    const TScalePropsVert& y = *form.RC1->Scale1Y();
    EXPECT_EQ(form.RC1->Scale1X()->RangeLow(), 0) << order;
    EXPECT_EQ(form.RC1->Scale1X()->RangeHigh(), 1024) << order;
    // Rounding noise of the inverse transform is not stretched over the chart.
    EXPECT_GT(y.RangeHigh() - y.RangeLow(), 0.1) << order;
    EXPECT_LT(y.RangeLow(), 1.0 / 32) << order;
    EXPECT_GT(y.RangeHigh(), 1.0 / 32) << order;
    // The line stays on one pixel row.
    int x = 0, first = 0;
    // The pixel row of the first value is the reference for all the others.
    form.RC1->WorldToScreen(1, 1, Drawn(*form.RC1)[0], x, first);
    for (double value : Drawn(*form.RC1)) {
      int row = 0;
      form.RC1->WorldToScreen(1, 1, value, x, row);
      ASSERT_EQ(row, first) << order;
    }
    // The scale shows labels that tell its ends apart.
    form.RC1->Repaint();
    const auto* scale = dynamic_cast<const TScale*>(form.RC1->FindComponent("RC_FScale_Y_1"));
    ASSERT_NE(scale, nullptr);
    const std::vector<std::string>& texts = scale->DrawnTexts();
    ASSERT_GE(texts.size(), 2u) << order;
    // Neighbouring labels must differ, so even the narrow range around 1/32 gets distinct texts.
    for (std::size_t k = 1; k < texts.size(); ++k)
      EXPECT_NE(texts[k], texts[k - 1]) << "order " << order;
  }
}

// A fixed dialog: its one size is its smallest.
TEST(MultiresDemo, TheWindowStopsAtItsSmallestSizeWithNothingCut)
{
  TForm1 form(nullptr);
  form.FormShow(&form);
  EXPECT_TRUE(vrk::testsupport::StopsAtItsMinimum(form, 618, 538));
  EXPECT_TRUE(vrk::testsupport::NothingCut(form));
  EXPECT_TRUE(vrk::testsupport::ScaleTextsApart(*form.RC1));
  EXPECT_TRUE(ScaleTextsInside(*form.RC1));
}

TEST(MultiresDemo, TheChartsMenuSavesItAsSvgPdfOrPng)
{
  TForm1 form(nullptr);
  form.FormShow(&form);
  const vrk::testsupport::TTempFolder folder("multiresdemo_figures");
  // The single chart saves straight into the folder.
  vrk::testsupport::SavesFiguresFromItsMenu(*form.RC1, form.SaveFigure1, folder.path);
}
