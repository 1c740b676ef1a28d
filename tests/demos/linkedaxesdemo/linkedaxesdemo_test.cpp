/*
 * Drives the linked-axes demo form without a screen and checks how its three charts work together.
 * The first chart holds 1000 samples that the other two show through data sharing, and crosshairs
 * on it bound the x ranges of the two detail charts. Drag feeds mouse events to a chart at world
 * positions. PixelX turns one screen pixel into world units, so the position checks can allow for
 * rounding to whole pixels. Each test builds a fresh form and calls FormShow before checking
 * anything.
 */
#include "demos/linkedaxesdemo/mainform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "common/chart_checks.h"
#include "common/form_checks.h"

using namespace vrk;
using vrk::test::ScaleTextsInside;
namespace fs = std::filesystem;

namespace {

// Expected noise-free y of sample i: a cosine-sine product plus a peak of height 5 at 350 and one
// of height 7 at 700; at i = 350, a is 0 and the first peak adds exactly 5.
double Clean(int i)
{
  // Sample 1 is expected at a fixed value: the base term plus 0.001, with no peak terms.
  if (i == 1)
    return std::cos(0.081) * std::sin(0.06) + 0.001;
  const double a = (i - 350) * 0.01;
  const double b = (i - 700) * 0.021;
  return std::cos(0.081 * i) * std::sin(0.06 * i) + 5 * std::exp(-a * a) + 7 * std::exp(-b * b);
}

// A left-button drag inside a chart between two world points of layer 1
// (a pan counts from the first move).
void Drag(TDAdive& chart, double fromX, double toX)
{
  // The middle of layer 1's y range keeps both points inside the plot, so only the x positions
  // matter.
  const double y = 0.5 * (chart.Scale1Y()->RangeLow() + chart.Scale1Y()->RangeHigh());
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  chart.WorldToScreen(1, fromX, y, x1, y1);
  chart.WorldToScreen(1, toX, y, x2, y2);
  chart.HandleMouseDown(mbLeft, ssLeft, x1, y1);
  // A move on the press point starts the pan before the real move, so the whole distance from
  // fromX to toX counts.
  chart.HandleMouseMove(ssLeft, x1, y1);
  chart.HandleMouseMove(ssLeft, x2, y2);
  chart.HandleMouseUp(mbLeft, 0, x2, y2);
}

// One pixel of a chart's x axis, in world units.
double PixelX(const TDAdive& chart)
{
  const double span = chart.Scale1X()->RangeHigh() - chart.Scale1X()->RangeLow();
  // The plot width in pixels is the chart width less both margins; a span of 200 over 400 pixels
  // gives 0.5 per pixel.
  return span / (chart.Width() - chart.MarginLeft() - chart.MarginRight());
}

}  // namespace

TEST(LinkedAxesDemo, ShowingSharesTheDataAndSetsTheDetailRanges)
{
  TFrmShared form(nullptr);
  EXPECT_EQ(form.Caption(), "Demo showing the data sharing capabilities of DAdive");
  EXPECT_EQ(form.DAdive1->MouseAction(), maDragCrossH);
  EXPECT_EQ(form.DAdive2->MouseAction(), maPanHoriz);
  EXPECT_EQ(form.DAdive1->CrossHair3()->Mode(), chVert);

  form.FormShow(&form);
  // After FormShow the overview has two sharers, and the left detail reads the overview's data.
  EXPECT_EQ(form.DAdive1->SharerCount(), 2);
  EXPECT_EQ(form.DAdive2->UseDataOf(), form.DAdive1);
  for (const TDAdive* chart : {form.DAdive1, form.DAdive2, form.DAdive3})
    EXPECT_EQ(chart->NumItems(), 1000);

  struct RangeCase {
    const TDAdive* chart;
    double xLow, xHigh;
  };
  // The overview covers all samples, the left detail 200..400 and the right detail 650..800; all
  // three share y -2..10.
  const RangeCase cases[] = {{form.DAdive1, 0, 1000}, {form.DAdive2, 200, 400}, {form.DAdive3, 650, 800}};
  for (const RangeCase& c : cases) {
    EXPECT_DOUBLE_EQ(c.chart->Scale1X()->RangeLow(), c.xLow);
    EXPECT_DOUBLE_EQ(c.chart->Scale1X()->RangeHigh(), c.xHigh);
    EXPECT_DOUBLE_EQ(c.chart->Scale1Y()->RangeLow(), -2);
    EXPECT_DOUBLE_EQ(c.chart->Scale1Y()->RangeHigh(), 10);
  }
}

TEST(LinkedAxesDemo, NoiseLevelChangesTheCurveOfAllCharts)
{
  TFrmShared form(nullptr);
  form.FormShow(&form);
  TDAdiveItem item;
  bool noisy = false;
  // Items are zero-based while Clean counts from 1, hence i - 1. Noise only adds, and by less than
  // 2, and at least one sample must be lifted by more than 0.01.
  for (int i = 1; i <= 1000; ++i) {
    form.DAdive3->GetItem(i - 1, item);
    const double excess = item.Y1 - Clean(i);
    EXPECT_GE(excess, 0);
    EXPECT_LT(excess, 2);
    noisy = noisy || excess > 0.01;
  }
  EXPECT_TRUE(noisy);

  // A noise level of 0 must give the clean curve on every chart, with x equal to the sample
  // number.
  form.SBNoise->SetPosition(0);
  for (const TDAdive* chart : {form.DAdive1, form.DAdive2, form.DAdive3}) {
    ASSERT_EQ(chart->NumItems(), 1000);
    for (int i = 1; i <= 1000; ++i) {
      chart->GetItem(i - 1, item);
      EXPECT_DOUBLE_EQ(item.X1, i);
      EXPECT_NEAR(item.Y1, Clean(i), 1e-12) << i;
    }
  }
}

TEST(LinkedAxesDemo, DraggingACrossHairSetsTheLeftDetailRange)
{
  TFrmShared form(nullptr);
  form.FormShow(&form);
  Drag(*form.DAdive1, 400, 500);
  // Screen points are whole pixels, so a position may miss by about one pixel's worth of world
  // units.
  const double tolerance = 1.5 * PixelX(*form.DAdive1);
  EXPECT_NEAR(form.DAdive1->CrossHair2()->PosX(), 500, tolerance);
  EXPECT_DOUBLE_EQ(form.DAdive2->Scale1X()->RangeLow(), 200);
  // Crosshairs 1 and 2 bound the left detail: its low end stays 200 and its high end follows the
  // dragged crosshair, while the right detail keeps its range.
  EXPECT_DOUBLE_EQ(form.DAdive2->Scale1X()->RangeHigh(), form.DAdive1->CrossHair2()->PosX());
  EXPECT_DOUBLE_EQ(form.DAdive3->Scale1X()->RangeLow(), 650);
}

TEST(LinkedAxesDemo, PanningADetailChartMovesItsCrossHairs)
{
  TFrmShared form(nullptr);
  form.FormShow(&form);
  // Dragging to the left by a quarter of the view shows data further right.
  Drag(*form.DAdive3, 762.5, 725);
  const double tolerance = 1.5 * PixelX(*form.DAdive3);
  // The view 650..800 moves right by 37.5, giving 687.5 and 837.5; crosshairs 3 and 4 follow its
  // ends and keep the width of 150.
  EXPECT_NEAR(form.DAdive1->CrossHair3()->PosX(), 687.5, tolerance);
  EXPECT_NEAR(form.DAdive1->CrossHair4()->PosX(), 837.5, tolerance);
  EXPECT_NEAR(form.DAdive1->CrossHair4()->PosX() - form.DAdive1->CrossHair3()->PosX(), 150, 1e-9);
  // The other pair and the y range stay.
  EXPECT_DOUBLE_EQ(form.DAdive1->CrossHair1()->PosX(), 200);
  EXPECT_DOUBLE_EQ(form.DAdive3->Scale1Y()->RangeLow(), -2);

  // Dragging right by 50 moves the left detail from 200..400 to 150..350, and its width of 200
  // stays.
  Drag(*form.DAdive2, 300, 350);
  EXPECT_NEAR(form.DAdive1->CrossHair1()->PosX(), 150, 1.5 * PixelX(*form.DAdive2));
  EXPECT_DOUBLE_EQ(form.DAdive1->CrossHair2()->PosX() - form.DAdive1->CrossHair1()->PosX(), 200);
  for (TDAdive* chart : {form.DAdive1, form.DAdive2, form.DAdive3})
    EXPECT_TRUE(ScaleTextsInside(*chart));
}

TEST(LinkedAxesDemo, OnlyTheRightDetailShowsItsYScale)
{
  TFrmShared form(nullptr);
  form.FormShow(&form);
  // Repaints, then counts the texts drawn by the chart's y scale; a missing or hidden scale counts
  // as 0.
  const auto yLabels = [](TDAdive& chart) {
    chart.Repaint();
    const auto* scale = dynamic_cast<const TScale*>(chart.FindComponent("RC_FScale_Y_1"));
    return scale && scale->Visible() ? scale->DrawnTexts().size() : 0u;
  };
  EXPECT_EQ(yLabels(*form.DAdive1), 0u);
  EXPECT_EQ(yLabels(*form.DAdive2), 0u) << "the left detail hides its y scale";
  EXPECT_GE(yLabels(*form.DAdive3), 3u) << "the right detail shows its y scale";
  EXPECT_EQ(form.DAdive3->Scale1Y()->ScaleLocation(), slLeft);
  for (TDAdive* chart : {form.DAdive1, form.DAdive2, form.DAdive3})
    EXPECT_TRUE(ScaleTextsInside(*chart));
}

TEST(LinkedAxesDemo, TheWindowStopsAtItsSmallestSizeWithNothingCut)
{
  TFrmShared form(nullptr);
  form.FormShow(&form);
  // 610 by 430 is the smallest size the form must stop at.
  EXPECT_TRUE(vrk::testsupport::StopsAtItsMinimum(form, 610, 430));
  EXPECT_TRUE(vrk::testsupport::NothingCut(form));
  for (TDAdive* chart : {form.DAdive1, form.DAdive2, form.DAdive3}) {
    EXPECT_TRUE(vrk::testsupport::ScaleTextsApart(*chart));
    EXPECT_TRUE(ScaleTextsInside(*chart));
  }
}

// The splitter dragged as far as it goes either way, and the window then
// made as narrow as it goes: both detail charts keep their x labels apart.
TEST(LinkedAxesDemo, TheSplitterNeverSqueezesADetailChartUntilItsLabelsOverlap)
{
  TFrmShared form(nullptr);
  form.FormShow(&form);
  // Each round starts again from 749 by 640, so the second drag does not depend on the first;
  // -1000 and 2000 push the splitter as far as it goes each way.
  for (const int to : {-1000, 2000}) {
    SCOPED_TRACE(to < 0 ? "dragged left" : "dragged right");
    form.SetBounds(0, 0, 749, 640);
    TSplitter& splitter = *form.Splitter1;
    const int y = splitter.Height() / 2;
    // Coordinates are relative to the splitter: the press lands near its left edge at mid-height.
    splitter.HandleMouseDown(mbLeft, ssLeft, 1, y);
    splitter.HandleMouseMove(ssLeft, to, y);
    splitter.HandleMouseUp(mbLeft, 0, to, y);
    for (const int width : {749, 610}) {
      SCOPED_TRACE(width);
      form.SetBounds(0, 0, width, 640);
      EXPECT_TRUE(vrk::testsupport::NothingCut(form));
      for (TDAdive* chart : {form.DAdive2, form.DAdive3})
        EXPECT_TRUE(vrk::testsupport::ScaleTextsApart(*chart));
    }
  }
}

TEST(LinkedAxesDemo, EachChartsMenuSavesThatChartAsSvgPdfOrPng)
{
  TFrmShared form(nullptr);
  form.FormShow(&form);
  const vrk::testsupport::TTempFolder folder("linkedaxesdemo_figures");
  const struct {
    TDAdive* chart;
    TMenuItem* item;
    std::string name;
  } charts[] = {{form.DAdive1, form.SaveFigure1, "overview"},
                {form.DAdive2, form.SaveFigure2, "left"},
                {form.DAdive3, form.SaveFigure3, "right"}};
  // Each chart has a size of its own: the picture's size, which the check
  // compares with the chart's, tells which chart the item saved.
  for (const auto& c : charts) {
    SCOPED_TRACE(c.name);
    // Each chart's figures go to a path of their own, named after that chart.
    vrk::testsupport::SavesFiguresFromItsMenu(*c.chart, c.item, folder.path / c.name);
  }
}
