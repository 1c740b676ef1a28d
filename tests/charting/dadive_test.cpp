/*
 * Tests the TDAdive chart model: its defaults after construction, text labels placed from
 * templates, and the mapping between world values and pixels for each layer. Each test except the
 * first gets its chart from MakeChart, whose data area runs x 50..150 and y 20..120 on a 170 x 160
 * control. So for a 0..100 range one unit is one pixel, x grows rightwards from 50, and y grows
 * upwards from 120. Mapping cases cover linear, reversed and logarithmic axes, rounding,
 * saturation, and layer indices out of range.
 */
#include "charting/dadive.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/univconst.h"
#include "base/vrkcolors.h"

#include "dadive_fixture.h"

using namespace vrk;
using vrk::test::MakeChart;

TEST(DAdiveModel, ConstructionState)
{
  // Built with a null owner, so this checks the defaults alone and not what MakeChart sets up.
  TDAdive chart(nullptr);
  EXPECT_EQ(chart.Width(), 280);
  EXPECT_EQ(chart.Height(), 200);
  EXPECT_EQ(chart.CurrentLayer(), 1);
  EXPECT_EQ(chart.NumItems(), 0);
  EXPECT_EQ(chart.ItemCapacity(), 0);
  EXPECT_EQ(chart.AllocSize(), 1000);
  EXPECT_EQ(chart.LastItemKind(), 0);
  EXPECT_TRUE(chart.LayerMouseControlled(1));
  EXPECT_FALSE(chart.LayerMouseControlled(2));
  // Layers 1..16 each take the predefined color at the same position, index n - 1, for both axis
  // property sets.
  for (int n = 1; n <= 16; ++n) {
    EXPECT_TRUE(chart.LayerVisible(n));
    EXPECT_EQ(chart.LayerXProps(n)->ColorScale(), PredefinedColors[static_cast<std::size_t>(n - 1)]) << n;
    EXPECT_EQ(chart.LayerYProps(n)->ColorScale(), PredefinedColors[static_cast<std::size_t>(n - 1)]) << n;
  }
  // Indices 0 and 17 are outside 1..16, and both give back layer 1's property object.
  EXPECT_EQ(chart.LayerXProps(0), chart.LayerXProps(1));
  EXPECT_EQ(chart.LayerYProps(17), chart.LayerYProps(1));
  // Crosshairs 1..4 belong to layers 1..4 and start switched off.
  for (int n = 1; n <= 4; ++n) {
    EXPECT_EQ(chart.CrossHair(n)->Layer(), n);
    EXPECT_EQ(chart.CrossHair(n)->Mode(), chOff);
    EXPECT_EQ(chart.CrossHair(n)->LineWid(), 1);
  }
  // Label 30 is the label template, so it starts off and hidden.
  const TTextLabel* label = chart.GetTextLabel(30);
  EXPECT_EQ(label->Mode(), tlOff);
  EXPECT_FALSE(label->Visible());
  EXPECT_EQ(label->AttachToData(), tlamBoth);
  EXPECT_EQ(label->ShadowDx(), 3);
  EXPECT_EQ(label->ColorBkg(), clWhite);
  EXPECT_EQ(chart.FindComponent("RC_FScale_X_16") != nullptr, true);
  EXPECT_EQ(chart.FindComponent("RC_FScale_Y_1") != nullptr, true);
}


TEST(DAdiveModel, TextLabels)
{
  auto chart = MakeChart();
  // Valid label indices are 1..30, so 0 and 31 must throw instead of returning.
  for (int bad : {0, 31}) {
    try {
      chart->GetTextLabel(bad);
      ADD_FAILURE() << bad;
    } catch (const EVRKDAdiveError& e) {
      EXPECT_EQ(e.Message(), "Component \"Chart1\": invalid index into TextLabel array");
    }
  }

  chart->SetChartColor(clYellow);
  chart->SetChartFrameColor(clNavy);
  chart->SetCurrentLayer(3);
  // With template 0 the label takes the current layer, the chart color as background and the frame
  // color as border, and it gets index 1.
  ASSERT_EQ(chart->PlaceTextLabel(5, 6, clRed, "first", 0), 1);
  const TTextLabel& first = *chart->GetTextLabel(1);
  EXPECT_EQ(first.PosX(), 5);
  EXPECT_EQ(first.PosY(), 6);
  EXPECT_EQ(first.Layer(), 3);
  EXPECT_EQ(first.Mode(), tlsimple);
  EXPECT_EQ(first.ColorBkg(), clYellow);
  EXPECT_EQ(first.ColorBorder(), clNavy);
  EXPECT_EQ(first.ShadowDx(), 0);
  EXPECT_EQ(first.ColorShadow(), 0x808080);
  EXPECT_EQ(first.Font()->Color(), clRed);
  EXPECT_EQ(first.Caption(), "first");
  EXPECT_TRUE(first.Visible());

  // Settings put on label 30 are copied into the label placed from it, but the new label still
  // gets tlsimple mode.
  TTextLabel& model = *chart->GetTextLabel(30);
  model.SetTxtLblScreenPos(tlamXOnly);
  model.SetTxtLblAlignment(taRightJustify);
  model.SetTxtLblShadowDx(5);
  model.SetTxtLblColorBkg(clLime);
  model.SetTxtLblTranspar(true);
  ASSERT_EQ(chart->PlaceTextLabel(1, 2, clBlue, "second", 30), 2);
  const TTextLabel& second = *chart->GetTextLabel(2);
  EXPECT_EQ(second.AttachToData(), tlamXOnly);
  EXPECT_EQ(second.Alignment(), taRightJustify);
  EXPECT_EQ(second.ShadowDx(), 5);
  EXPECT_EQ(second.ColorBkg(), clLime);
  EXPECT_TRUE(second.Transparent());
  EXPECT_EQ(second.Mode(), tlsimple);  // the template is off

  // Slots 3..30 are handed out in order, slot 30 included; once all are used the call returns 0.
  for (int n = 3; n <= 30; ++n)
    EXPECT_EQ(chart->PlaceTextLabel(0, 0, clBlack, "x", 0), n);
  EXPECT_EQ(chart->PlaceTextLabel(0, 0, clBlack, "none left", 0), 0);
}

// ---- Mapping ------------------------------------------------------------------------

struct MapCase {
  // Name of the case, used in the test suite's parameter output.
  const char* what;
  double xLow, xHigh, yLow, yHigh;
  bool logX, logY;
  double x, y;
  // Pixel positions that WorldToScreen is expected to produce.
  int xPix, yPix;
};

class DAdiveWorldToScreen : public ::testing::TestWithParam<MapCase> {};

TEST_P(DAdiveWorldToScreen, MapsAndRounds)
{
  const MapCase& c = GetParam();
  auto chart = MakeChart();
  // SetRange takes the layer, then x low, y low, x high, y high.
  chart->SetRange(2, c.xLow, c.yLow, c.xHigh, c.yHigh);
  chart->LayerXProps(2)->SetLogarithmic(c.logX);
  chart->LayerYProps(2)->SetLogarithmic(c.logY);
  int xp = 0;
  int yp = 0;
  // Layer 2 is used so that these settings cannot leak into layer 1's defaults.
  chart->WorldToScreen(2, c.x, c.y, xp, yp);
  EXPECT_EQ(xp, c.xPix);
  EXPECT_EQ(yp, c.yPix);
}

// Data area x 50..150, y 20..120 on a 170 x 160 control.
INSTANTIATE_TEST_SUITE_P(
    Cases, DAdiveWorldToScreen,
    ::testing::Values(
        MapCase{"range ends", 0, 100, 0, 100, false, false, 0, 0, 50, 120},
        MapCase{"upper ends", 0, 100, 0, 100, false, false, 100, 100, 150, 20},
        MapCase{"halves to even", 0, 100, 0, 100, false, false, 0.5, 0.5, 50, 120},
        MapCase{"halves to even, odd side", 0, 100, 0, 100, false, false, 1.5, 1.5, 52, 118},
        MapCase{"reversed axes", 100, 0, 100, 0, false, false, 0, 0, 150, 20},
        MapCase{"reversed halves", 100, 0, 100, 0, false, false, 0.5, 0.5, 150, 20},
        MapCase{"saturates high", 0, 100, 0, 100, false, false, 1e300, -1e300, 2147483647, 2147483647},
        MapCase{"saturates low", 0, 100, 0, 100, false, false, -1e300, 1e300, -2147483647, -2147483647},
        MapCase{"log decade", 1, 1000, 1, 1000, true, true, 10, 10, 83, 87},
        MapCase{"log ends", 1, 1000, 1, 1000, true, true, 1000, 1, 150, 120},
        MapCase{"log zero is the low edge", 1, 1000, 1, 1000, true, true, 0, 0, 0, 160},
        MapCase{"log at the floor", 1, 1000, 1, 1000, true, true, 1e-100, -5, 0, 160},
        MapCase{"log just above the floor", 1, 1000, 1, 1000, true, true, 1e-99, 1e-99, -3250, 3420},
        MapCase{"reversed log zero", 1000, 1, 1000, 1, true, true, 0, 0, 170, 0}));

// Pixel 75 on a 0..100 range gives 75 - 50 = 25, and pixel 70 gives 120 - 70 = 50. Reversed axes
// give 100 - 25 = 75. Pixel 0,0 lies outside the area and gives x -50 and y 120. On log 1..100,
// pixel 100 is halfway across, so it gives 10^1 = 10.
TEST(DAdiveMapping, ScreenToWorldInverts)
{
  auto chart = MakeChart();
  struct Case {
    const char* what;
    double xLow, xHigh, yLow, yHigh;
    bool log;
    int xPix, yPix;
    double x, y;
  };
  const Case cases[] = {
      {"linear", 0, 100, 0, 100, false, 75, 70, 25, 50},
      {"reversed", 100, 0, 100, 0, false, 75, 70, 75, 50},
      {"outside the area", 0, 100, 0, 100, false, 0, 0, -50, 120},
      {"logarithmic", 1, 100, 1, 100, true, 100, 70, 10, 10},
  };
  for (const Case& c : cases) {
    chart->SetRange(1, c.xLow, c.yLow, c.xHigh, c.yHigh);
    chart->LayerXProps(1)->SetLogarithmic(c.log);
    chart->LayerYProps(1)->SetLogarithmic(c.log);
    double x = 0;
    double y = 0;
    chart->ScreenToWorld(1, c.xPix, c.yPix, x, y);
    EXPECT_NEAR(x, c.x, 1e-9) << c.what;
    EXPECT_NEAR(y, c.y, 1e-9) << c.what;
  }
}

// Layer 16 spans 0..1000, so pixel 100 gives 1000 * (100 - 50) / 100 = 500 and pixel 70 gives 1000
// * (120 - 70) / 100 = 500. Layer 0 falls back to layer 1's 0..100 range and gives 50.
TEST(DAdiveMapping, ScreenToWorldClampsItsLayer)
{
  auto chart = MakeChart();
  chart->SetRange(16, 0, 0, 1000, 1000);
  double x = 0, y = 0;
  chart->ScreenToWorld(0, 100, 70, x, y);
  EXPECT_NEAR(x, 50, 1e-9);  // layer 1
  chart->ScreenToWorld(99, 100, 70, x, y);
  EXPECT_NEAR(x, 500, 1e-9);  // layer 16
  EXPECT_NEAR(y, 500, 1e-9);
}

// Margins as large as the control leave no data area. WorldToScreen then gives the control's
// middle, 170 / 2 and 160 / 2, and ScreenToWorld gives the range's low ends.
TEST(DAdiveMapping, EmptyDataAreaGivesTheLowEnd)
{
  auto chart = MakeChart();
  chart->SetRange(1, 3, 4, 10, 20);
  chart->SetMarginLeft(170);
  chart->SetMarginTop(160);
  int xp = 0, yp = 0;
  chart->WorldToScreen(1, 7, 7, xp, yp);
  EXPECT_EQ(xp, 85);  // the middle of the control
  EXPECT_EQ(yp, 80);
  double x = 0, y = 0;
  chart->ScreenToWorld(1, 10, 10, x, y);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 4);
}

// Layer 3 spans x -100..100 and y 0..50, so x 0 gives 50 + 50 = 100 and y 25 gives 120 - 50 = 70.
// On layer 1's 0..100 range the same point lands at 50, 95.
TEST(DAdiveMapping, LayersMapIndependently)
{
  auto chart = MakeChart();
  chart->SetRange(3, -100, 0, 100, 50);
  int xp = 0, yp = 0;
  chart->WorldToScreen(3, 0, 25, xp, yp);
  EXPECT_EQ(xp, 100);
  EXPECT_EQ(yp, 70);
  chart->WorldToScreen(1, 0, 25, xp, yp);
  EXPECT_EQ(xp, 50);
  EXPECT_EQ(yp, 95);
  chart->WorldToScreen(-4, 0, 25, xp, yp);  // clamped to layer 1
  EXPECT_EQ(xp, 50);
}
