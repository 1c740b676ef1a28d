#include "demos/multiresdemo/mainform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace vrk;

namespace {

// The values drawn for samples 1..1024 (item 0 is the move-to).
std::vector<double> Drawn(const TDAdive& chart)
{
  std::vector<double> values;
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
  const double sign = v[0] > 0 ? 1 : -1;
  for (int i = 0; i < 1024; ++i)
    ASSERT_NEAR(v[i], (i < 512 ? sign : -sign) / 32, 1e-12) << i;
  // 5 % of the span on each side.
  const double dx = 1023 * 0.05, dy = 2.0 / 32 * 0.05;
  EXPECT_NEAR(form.RC1->Scale1X()->RangeLow(), 1 - dx, 1e-9);
  EXPECT_NEAR(form.RC1->Scale1X()->RangeHigh(), 1024 + dx, 1e-9);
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

    // Every basis function has unit energy.
    for (int coeff : {2, 3, 37, 600, 1024}) {
      Select(form, order, coeff);
      double energy = 0;
      for (double value : Drawn(*form.RC1))
        energy += value * value;
      EXPECT_NEAR(energy, 1, 1e-9) << "order " << order << " coefficient " << coeff;
    }

    // The finest wavelets have 2 * order taps and move two samples a step.
    Select(form, order, 513);
    const std::vector<double> first = Drawn(*form.RC1);
    Select(form, order, 514);
    const std::vector<double> next = Drawn(*form.RC1);
    int nonZero = 0;
    for (int i = 0; i < 1024; ++i) {
      nonZero += std::fabs(first[i]) > 1e-12;
      ASSERT_NEAR(next[(i + 2) % 1024], first[i], 1e-12) << "order " << order << " sample " << i;
    }
    EXPECT_LE(nonZero, 2 * order);
  }
}

TEST(MultiresDemo, ScrollBarsKeepToTheirRanges)
{
  TForm1 form(nullptr);
  form.FormShow(&form);
  Select(form, 31, 1025);
  EXPECT_EQ(form.SBarOrder->Position(), 30);
  EXPECT_EQ(form.SBarCoeff->Position(), 1024);
  EXPECT_EQ(form.DWT1->Order(), 30);
  EXPECT_EQ(form.RC1->NumItems(), 1025);
}
