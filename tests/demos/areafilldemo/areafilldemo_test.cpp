#include "demos/areafilldemo/mainform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "common/chart_checks.h"
#include "common/figure_check.h"
#include "common/form_checks.h"

using namespace vrk;
using vrk::test::ScaleTextsInside;
namespace fs = std::filesystem;

namespace {

// The colour the chart's data picture shows at a world point of layer 1.
TColor DataPixel(const TForm1& form, double x, double y)
{
  int px = 0;
  int py = 0;
  form.DAdive1->WorldToScreen(1, x, y, px, py);
  return form.DAdive1->DataBitmap()->Canvas()->Pixels(px - form.DAdive1->MarginLeft(),
                                                       py - form.DAdive1->MarginTop());
}

// The chirp's vertex at x = 1 lies inside the polygon.
const double kChirpX = 1;
const double kChirpY = std::sin(550.0 * 550.0 / 10000) * 450 / 200;

}  // namespace

TEST(AreaFillDemo, BuildsTheChartAndTheChirp)
{
  TForm1 form(nullptr);
  EXPECT_EQ(form.Caption(), "Example to draw filled polygons in DAdive");
  EXPECT_EQ(form.DAdive1->MouseAction(), maPan);
  EXPECT_EQ(form.DAdive1->GridStyle(), gsDotLines);
  EXPECT_DOUBLE_EQ(form.DAdive1->Scale1X()->RangeLow(), -10);
  EXPECT_DOUBLE_EQ(form.DAdive1->Scale1Y()->RangeHigh(), 10);
  EXPECT_EQ(form.RGzPos->ItemIndex(), 0);

  form.FormShow(&form);
  ASSERT_EQ(form.DAdive1->NumItems(), 1000);
  TDAdiveItem item;
  form.DAdive1->GetItem(550, item);
  EXPECT_DOUBLE_EQ(item.X1, kChirpX);
  EXPECT_NEAR(item.Y1, kChirpY, 1e-12);
  EXPECT_EQ(item.Color, clBlue);
  form.DAdive1->GetItem(999, item);
  EXPECT_NEAR(item.X1, 9.98, 1e-12);
}

TEST(AreaFillDemo, PolygonIsDrawnBelowOrOnTopOfTheLine)
{
  TForm1 form(nullptr);
  form.FormShow(&form);

  // Below: the polygon fills its inside but the line stays visible over it.
  EXPECT_EQ(DataPixel(form, 1, -1), clYellow);
  EXPECT_EQ(DataPixel(form, kChirpX, kChirpY), clBlue);
  EXPECT_NE(DataPixel(form, 8, -8), clYellow);

  form.RGzPos->SetItemIndex(1);  // repaints through its click handler
  EXPECT_EQ(DataPixel(form, 1, -1), clYellow);
  EXPECT_EQ(DataPixel(form, kChirpX, kChirpY), clYellow);
}

TEST(AreaFillDemo, PolygonFollowsPanning)
{
  TForm1 form(nullptr);
  form.FormShow(&form);
  int px = 0, py = 0;
  form.DAdive1->WorldToScreen(1, 1, -1, px, py);
  // Dragging the view to the left by a quarter of its width.
  form.DAdive1->HandleMouseDown(mbLeft, ssLeft, px, py);
  form.DAdive1->HandleMouseMove(ssLeft, px, py);
  const int quarter = (form.DAdive1->Width() - form.DAdive1->MarginLeft() - form.DAdive1->MarginRight()) / 4;
  form.DAdive1->HandleMouseMove(ssLeft, px - quarter, py);
  form.DAdive1->HandleMouseUp(mbLeft, 0, px - quarter, py);
  EXPECT_NEAR(form.DAdive1->Scale1X()->RangeLow(), -5, 0.1);
  EXPECT_TRUE(ScaleTextsInside(*form.DAdive1));

  EXPECT_EQ(DataPixel(form, 1, -1), clYellow);
  // Where (1, -1) was now shows (6, -1), outside the polygon.
  EXPECT_NE(form.DAdive1->DataBitmap()->Canvas()->Pixels(px - form.DAdive1->MarginLeft(),
                                                        py - form.DAdive1->MarginTop()),
            clYellow);
}

TEST(AreaFillDemo, MouseActionFollowsTheRadioGroup)
{
  TForm1 form(nullptr);
  form.RadioGroup1->SetItemIndex(1);
  EXPECT_EQ(form.DAdive1->MouseAction(), maZoomDrag);
  form.RadioGroup1->SetItemIndex(0);
  EXPECT_EQ(form.DAdive1->MouseAction(), maPan);
}

TEST(AreaFillDemo, BelowTheChartTheGridAndTheLineCrossThePolygon)
{
  TForm1 form(nullptr);
  form.FormShow(&form);
  EXPECT_TRUE(ScaleTextsInside(*form.DAdive1));
  // The grid line x = 0 runs through the polygon from y = -3.3 to 1; count
  // what shows there (the chirp crosses it near y = 0 only).
  const auto gridPixels = [&] {
    int grid = 0, yellow = 0;
    for (double y = -3; y <= -0.5; y += 0.01) {
      const TColor c = DataPixel(form, 0, y);
      grid += c == clSilver;
      yellow += c == clYellow;
    }
    return std::pair{grid, yellow};
  };
  const auto [gridBelow, yellowBelow] = gridPixels();
  EXPECT_GT(gridBelow, 10) << "the polygon hides the grid";
  EXPECT_EQ(yellowBelow, 0);
  EXPECT_EQ(DataPixel(form, kChirpX, kChirpY), clBlue);

  form.RGzPos->SetItemIndex(1);
  const auto [gridOnTop, yellowOnTop] = gridPixels();
  EXPECT_EQ(gridOnTop, 0) << "on top, the polygon covers the grid";
  EXPECT_GT(yellowOnTop, 100);
}

TEST(AreaFillDemo, EveryRadioItemCaptionFitsItsColumn)
{
  TForm1 form(nullptr);
  for (TRadioGroup* group : {form.RadioGroup1, form.RGzPos}) {
    EXPECT_LE(group->Left() + group->Width(), form.Panel1->Width()) << group->Caption();
    for (int i = 0; i < group->Items()->Count(); ++i) {
      const TRect r = group->ItemRect(i);
      const std::string caption = group->Items()->Strings(i);
      // The caption starts 16 pixels into its item, after the round button.
      EXPECT_LE(r.Left + 16 + group->Canvas()->TextWidth(caption), r.Right) << caption;
    }
  }
}

TEST(AreaFillDemo, TheWindowStopsAtItsSmallestSizeWithNothingCut)
{
  TForm1 form(nullptr);
  form.FormShow(&form);
  EXPECT_TRUE(vrk::testsupport::StopsAtItsMinimum(form, 567, 190));
  EXPECT_TRUE(vrk::testsupport::NothingCut(form));
  EXPECT_TRUE(vrk::testsupport::ScaleTextsApart(*form.DAdive1));
  EXPECT_TRUE(ScaleTextsInside(*form.DAdive1));
}

// The polygon is the program's own drawing, in the chart's rendering
// events: the figures hold it as the screen does, below or on top of the line.
TEST(AreaFillDemo, TheChartsMenuSavesItWithThePolygonAsSvgPdfOrPng)
{
  TForm1 form(nullptr);
  form.FormShow(&form);
  const vrk::testsupport::TTempFolder temp("areafilldemo_figures");
  const fs::path& folder = temp.path;
  vrk::testsupport::SavesFiguresFromItsMenu(*form.DAdive1, form.SaveFigure1, folder);
  if (!testing_figure::ConvertersPresent())
    GTEST_SKIP() << "rsvg-convert or poppler-utils is not installed";
  const auto pixel = [&form](const std::string& file, double x, double y) {
    TBitmap picture;
    picture.LoadFromPngFile(file);
    int px = 0, py = 0;
    form.DAdive1->WorldToScreen(1, x, y, px, py);
    return picture.Canvas()->Pixels(px, py);
  };
  for (int onTop : {0, 1}) {
    SCOPED_TRACE(onTop ? "on top" : "below");
    form.RGzPos->SetItemIndex(onTop);
    form.DAdive1->Repaint();
    const testing_figure::TFigure f = testing_figure::CheckFigure(*form.DAdive1, folder.string(), clWhite);
    EXPECT_GE(f.svgCover, 0.9);
    EXPECT_GE(f.pdfCover, 0.9);
    for (const char* file : {"figure-svg.png", "figure-pdf.png"}) {
      EXPECT_EQ(pixel((folder / file).string(), 1, -1), clYellow) << file;
      EXPECT_EQ(pixel((folder / file).string(), kChirpX, kChirpY), onTop ? clYellow : clBlue) << file;
    }
  }
}
