#include "charting/dadive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/clipbrd.h"

using namespace vrk;

namespace {

// Pixel for pixel, as the rows lie in memory (ratio 1).
::testing::AssertionResult SamePicture(const TBitmap& a, const TBitmap& b)
{
  if (a.Width() != b.Width() || a.Height() != b.Height())
    return ::testing::AssertionFailure() << a.Width() << "x" << a.Height() << " against " << b.Width() << "x"
                                         << b.Height();
  if (a.Empty())
    return ::testing::AssertionFailure() << "no picture";
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.ScanLine(y), b.ScanLine(y), static_cast<std::size_t>(a.Width()) * 4) != 0)
      return ::testing::AssertionFailure() << "row " << y << " differs";
  return ::testing::AssertionSuccess();
}

void Fill(TDAdive& chart)
{
  chart.SetDataColor(clRed);
  chart.MoveTo(10, 10);
  chart.DrawTo(90, 70);
  chart.AddRectangle(20, 20, 60, 60);
}

}  // namespace

// A chart made holds no data bitmap and paints nothing until it is asked
// for its picture or shown (the host widget paints a stale picture).
TEST(DAdiveConstruct, MadeWithoutPaintingOrBitmaps)
{
  const std::pair<const char*, std::function<void(TDAdive&)>> firsts[] = {
      {"asked", [](TDAdive& c) { c.ControlBitmap(); }},
      {"shown", [](TDAdive& c) { c.PaintIfStale(); }},
  };
  for (const auto& [name, first] : firsts) {
    TDAdive chart(nullptr);
    int painted = 0;
    chart.OnScalesRendered = [&](TObject*, TCanvas*&, int, int) { ++painted; };
    chart.SetBounds(0, 0, 300, 220);
    EXPECT_TRUE(chart.DataBitmap()->Empty()) << name;
    EXPECT_EQ(painted, 0) << name;
    first(chart);
    EXPECT_EQ(painted, 1) << name;
    EXPECT_FALSE(chart.DataBitmap()->Empty()) << name;
    chart.ControlBitmap();
    chart.PaintIfStale();
    EXPECT_EQ(painted, 1) << name;  // asked again, the picture is current
  }
}

// Whatever first asks for the picture of a chart never painted (reading it,
// ShowItems) gets the picture of a chart painted as soon as it was set up.
TEST(DAdiveConstruct, FirstPictureEqualsOnePaintedAtOnce)
{
  struct Case {
    const char* name;
    std::function<void(TDAdive&)> setUp;  // after the chart is made
    bool showItems;
  };
  const auto resize = [](TDAdive& c) { c.SetBounds(0, 0, 170, 160); };
  const Case cases[] = {
      {"as made", [](TDAdive&) {}, false},
      {"resized", resize, false},
      {"resized, items shown", resize, true},
      {"shadow, items shown", [](TDAdive& c) { c.SetShadowWidth(6); }, true},
      {"ranged, items shown", [](TDAdive& c) { c.SetRange(1, 0, 0, 100, 100); }, true},
  };
  for (const Case& c : cases) {
    TDAdive lazy(nullptr);
    TDAdive painted(nullptr);
    c.setUp(lazy);
    c.setUp(painted);
    painted.Repaint();
    for (TDAdive* chart : {&lazy, &painted})
      if (c.showItems) {
        Fill(*chart);
        chart->ShowItems();
      }
    EXPECT_TRUE(SamePicture(*lazy.ControlBitmap(), *painted.ControlBitmap())) << c.name;
    EXPECT_TRUE(SamePicture(*lazy.DataBitmap(), *painted.DataBitmap())) << c.name;
  }
}

// A chart copied before it was ever painted copies its data area too.
TEST(DAdiveConstruct, CopyBeforeTheFirstPicture)
{
  TBitmap copies[2];
  for (int painted = 0; painted <= 1; ++painted) {
    TDAdive chart(nullptr);
    chart.SetBounds(0, 0, 170, 160);
    if (painted)
      chart.Repaint();
    Clipboard().Clear();
    chart.CopyToClipboard(false);
    ASSERT_TRUE(Clipboard().GetBitmap(copies[painted]));
  }
  EXPECT_EQ(copies[0].Canvas()->Pixels(100, 70), ColorToRGB(TDAdive(nullptr).ChartColor()));
  EXPECT_TRUE(SamePicture(copies[0], copies[1]));
}
