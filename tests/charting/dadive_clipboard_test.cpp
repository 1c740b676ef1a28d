/*
 * Copies a chart with a shadow, red data and a yellow background to the clipboard, once in colour
 * and once in black and white. The test checks four sample pixels in each copy, then checks that
 * the chart's colours, its first X scale and its on-screen picture are unchanged.
 */
#include "charting/dadive.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/clipbrd.h"

#include "dadive_fixture.h"

using namespace vrk;
using vrk::test::MakeChart;

TEST(DAdiveClipboard, CopyToClipboardInColourAndBlackAndWhite)
{
  auto chart = MakeChart("A");
  chart->SetShadowWidth(4);
  chart->SetDataColor(clRed);
  chart->SetChartColor(clYellow);
  chart->AddRectangle(20, 20, 60, 60);
  chart->ShowItems();
  chart->Repaint();
  // picture is a reference to the chart's live control bitmap, and before is a separate copy, so a
  // copy that repaints the chart in place shows up as differing pixels.
  TBitmap& picture = *chart->ControlBitmap();
  TBitmap before;
  before.Assign(&picture);
  // Both colours are read before any copy, so that later reads can show that a black-and-white
  // copy restored them.
  const TColor windColor = chart->WindColor();
  const TColor scaleColor = chart->LayerXProps(1)->ColorScale();

  struct Case {
    bool blackAndWhite;
    TColor edge;       // the rectangle's left edge at pixel (69, 80)
    TColor fill;       // inside it at (90, 80)
    TColor dataArea;   // the background at (140, 30)
    TColor wind;       // outside the data area at (5, 5)
  };
  // A pixel reads back as RGB, so the wind colour is passed through ColorToRGB before it is
  // compared.
  const Case cases[] = {
      {false, clRed, clSilver, clYellow, ColorToRGB(windColor)},
      {true, clBlack, clSilver, clWhite, clWhite},
  };
  for (const Case& c : cases) {
    // The clipboard is cleared first, so GetBitmap cannot succeed on a bitmap left over from the
    // previous case.
    Clipboard().Clear();
    chart->CopyToClipboard(c.blackAndWhite);
    TBitmap copy;
    ASSERT_TRUE(Clipboard().GetBitmap(copy)) << c.blackAndWhite;
    EXPECT_EQ(copy.Width(), chart->Width());
    EXPECT_EQ(copy.Height(), chart->Height());
    EXPECT_EQ(copy.Canvas()->Pixels(69, 80), c.edge) << c.blackAndWhite;
    EXPECT_EQ(copy.Canvas()->Pixels(90, 80), c.fill) << c.blackAndWhite;
    EXPECT_EQ(copy.Canvas()->Pixels(140, 30), c.dataArea) << c.blackAndWhite;
    EXPECT_EQ(copy.Canvas()->Pixels(5, 5), c.wind) << c.blackAndWhite;

    // The chart looks as before.
    EXPECT_EQ(chart->WindColor(), windColor);
    EXPECT_EQ(chart->ChartColor(), clYellow);
    EXPECT_EQ(chart->ChartFrameColor(), clBlack);
    EXPECT_EQ(chart->LayerXProps(1)->ColorScale(), scaleColor);
    // The same X scale is also reached as a component by name, and its colour must match the one
    // read through the layer's properties.
    const auto* scale = dynamic_cast<TScale*>(chart->FindComponent("RC_FScale_X_1"));
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->ColorScale(), scaleColor);
    // Every pixel of the live bitmap is counted against the snapshot taken before any copy.
    int differing = 0;
    for (int y = 0; y < picture.Height(); ++y)
      for (int x = 0; x < picture.Width(); ++x)
        differing += picture.Canvas()->Pixels(x, y) != before.Canvas()->Pixels(x, y);
    EXPECT_EQ(differing, 0) << c.blackAndWhite;
  }
}
