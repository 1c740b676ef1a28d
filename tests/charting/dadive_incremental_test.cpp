// Showing appended items by drawing only them onto the data bitmap: the
// picture equals drawing everything again, and whatever else changed makes
// the chart draw everything again.
#include "charting/dadive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "base/vrkcolors.h"

#include "dadive_fixture.h"

using namespace vrk;
using vrk::test::DevicePixels;
using vrk::test::MakeChart;

namespace {


// A device pixel no test curve reaches: a picture drawn whole paints it over.
constexpr std::uint32_t kMarker = 0xFFFF00FFu;
constexpr int kMarkerAt = 2;  // device column and row

void Mark(TDAdive& chart)
{
  TBitmap& b = *chart.DataBitmap();
  auto* row = reinterpret_cast<std::uint32_t*>(b.ScanLine(kMarkerAt));
  row[kMarkerAt] = kMarker;
}

bool Marked(TDAdive& chart)
{
  TBitmap& b = *chart.DataBitmap();
  return reinterpret_cast<const std::uint32_t*>(b.ScanLine(kMarkerAt))[kMarkerAt] == kMarker;
}

// Points x = from, from + step, ... (count of them) of a sine around y = 50.
void Sine(TDAdive& chart, double from, double step, int count, double amplitude = 30)
{
  for (int i = 0; i < count; ++i) {
    const double x = from + i * step;
    chart.DrawTo(x, 50 + amplitude * std::sin(x * 0.37));
  }
}

struct Case {
  const char* name;
  bool incremental;  // false: the chart must draw everything again
  // Step 0 builds what is first shown; each later step appends and shows.
  int steps;
  std::function<void(TDAdive&, int step)> build;
  // With Smooth: how many device rows a column's ink may end apart (below).
  int smoothSlack = 1;
};

const std::vector<Case>& Cases()
{
  const double nan = std::nan("");
  static const std::vector<Case> cases{
      {"sparse zigzag", true, 4,
       [](TDAdive& c, int s) {
         if (s == 0)
           c.MoveTo(5, 20);
         for (int i = 0; i < 5; ++i)
           c.DrawTo(5 + s * 20 + i * 4, i % 2 ? 80 : 20);
       }},
      // 100 points a pixel column: the whole picture goes by the summary.
      {"dense sine across blocks", true, 5,
       [](TDAdive& c, int s) {
         static const int counts[] = {1000, 8, 1100, 30, 2000};
         int from = 0;
         for (int k = 0; k < s; ++k)
           from += counts[k];
         if (s == 0)
           c.MoveTo(0, 50);
         Sine(c, 0.01 * (from + 1), 0.01, counts[s]);
       },
       6},
      {"NaN gaps and move-tos", true, 3,
       [nan](TDAdive& c, int s) {
         if (s == 0)
           c.MoveTo(3, 30);
         Sine(c, 3 + 30 * s, 0.5, 20);
         c.DrawTo(13 + 30 * s, nan);
         c.DrawTo(14 + 30 * s, 60);
         c.MoveTo(15 + 30 * s, 70);
         c.DrawTo(nan, 10);
         Sine(c, 16 + 30 * s, 0.25, 20, 45);
       }},
      {"outside the range", true, 4,
       [](TDAdive& c, int s) {
         if (s == 0) {
           c.MoveTo(10, 50);
           c.DrawTo(40, 50);
           return;
         }
         c.DrawTo(40 + 20 * s, s % 2 ? 180 : -60);  // above and below
         c.DrawTo(60 + 30 * s, 50);               // right of it
         c.DrawTo(60 + 30 * s, 1e300);
       }},
      {"a new colour and a new class", true, 3,
       [](TDAdive& c, int s) {
         c.SetDataColor(s == 1 ? clBlue : clRed);
         c.SetClassDefault(static_cast<std::uint8_t>(s));
         if (s == 0)
           c.MoveTo(4, 40);
         Sine(c, 4 + s * 30, 0.3, 100);
       }},
      // The dash pattern and a wide pen's joins follow the whole polyline.
      {"dashed", false, 2,
       [](TDAdive& c, int s) {
         c.SetPenStyle(psDash);
         if (s == 0)
           c.MoveTo(4, 40);
         Sine(c, 4 + s * 40, 1, 40);
       }},
      {"two pixels wide", false, 2,
       [](TDAdive& c, int s) {
         c.SetLineWidth(2);
         if (s == 0)
           c.MoveTo(4, 40);
         Sine(c, 4 + s * 40, 1, 40);
       }},
      {"a mark appended", false, 2,
       [](TDAdive& c, int s) {
         if (s == 0) {
           c.MoveTo(4, 40);
           Sine(c, 4, 1, 40);
           return;
         }
         c.AddMark(60, 60, 3);
       }},
      {"a label over the data", false, 2,
       [](TDAdive& c, int s) {
         if (s == 0) {
           c.PlaceTextLabel(60, 60, clBlack, "over", 0);
           c.MoveTo(4, 40);
         }
         Sine(c, 4 + s * 40, 1, 40);
       }},
      {"the range moved", false, 2,
       [](TDAdive& c, int s) {
         if (s == 1)
           c.SetRange(1, 10, 0, 110, 100);
         if (s == 0)
           c.MoveTo(4, 40);
         Sine(c, 4 + s * 40, 1, 40);
       }},
      {"the oldest dropped", false, 2,
       [](TDAdive& c, int s) {
         if (s == 0)
           c.MoveTo(4, 40);
         Sine(c, 4 + s * 40, 1, 40);
         if (s == 1)
           c.KeepLastItems(50);
       }},
  };
  return cases;
}

// Top and bottom row of the ink in each device column inside the frame; a
// pixel is ink where some channel is at most `light`.
std::vector<std::pair<int, int>> Extents(const std::vector<std::uint32_t>& p, int columns, std::uint32_t light = 0xFE)
{
  const int rows = static_cast<int>(p.size()) / columns;
  std::vector<std::pair<int, int>> e(static_cast<std::size_t>(columns), {-1, -1});
  for (int y = 3; y < rows - 3; ++y)
    for (int x = 3; x < columns - 3; ++x)
      if (const std::uint32_t v = p[static_cast<std::size_t>(y * columns + x)];
          (v & 0xFFu) <= light || (v >> 8 & 0xFFu) <= light || (v >> 16 & 0xFFu) <= light) {
        auto& [top, bottom] = e[static_cast<std::size_t>(x)];
        top = top < 0 ? y : top;
        bottom = y;
      }
  return e;
}

// Every case shown step by step, and the same items drawn at once on a
// fresh chart, at ratios 1 and 2; `check` gets both pictures.
using Check = std::function<void(const std::vector<std::uint32_t>& stepped, const std::vector<std::uint32_t>& whole,
                                 int columns, const Case& c)>;

void Compare(bool smooth, const Check& check)
{
  for (double ratio : {1.0, 2.0}) {
    for (const Case& c : Cases()) {
      SCOPED_TRACE(std::string(c.name) + " at ratio " + std::to_string(ratio));
      const auto make = [&] {
        auto chart = MakeChart();
        chart->SetSmooth(smooth);
        chart->ControlBitmap()->SetDevicePixelRatio(ratio);
        return chart;
      };
      auto stepped = make();
      auto whole = make();
      for (int s = 0; s < c.steps; ++s) {
        c.build(*stepped, s);
        c.build(*whole, s);
        stepped->ShowItems();
        if (s == 0)
          Mark(*stepped);
      }
      whole->ShowItems();
      EXPECT_EQ(Marked(*stepped), c.incremental);
      if (Marked(*stepped))
        Mark(*whole);
      const std::vector<std::uint32_t> b = DevicePixels(*whole);
      const int columns = whole->DataBitmap()->BytesPerLine() / 4;
      const auto inked = Extents(b, columns);
      ASSERT_GT(std::count_if(inked.begin(), inked.end(), [](const auto& e) { return e.first >= 0; }), 20);
      check(DevicePixels(*stepped), b, columns, c);
    }
  }
}

}  // namespace

// Without Smooth the appended segments light exactly the pixels drawing the
// whole list lights, over summarised columns, storage blocks, gaps, points
// far outside and new runs; what cannot go on from the picture is drawn whole.
TEST(DAdiveIncremental, AppendedItemsDrawAsTheWholeList)
{
  Compare(false, [](const auto& stepped, const auto& whole, int, const Case&) { EXPECT_TRUE(stepped == whole); });
}

// With Smooth sparse curves come out within a few shading levels (where a
// line is cut at the frame). A dense column drawn whole
// stands for its points by their extremes in its middle (once a device
// column holds 32 of them), while points appended a few at a time keep
// their own x: where the curve rises 11 pixels a column, the slanted
// lines' ink ends up to 6 rows apart; elsewhere within a row.
TEST(DAdiveIncremental, SmoothAppendsKeepEachColumnsExtent)
{
  Compare(true, [](const auto& stepped, const auto& whole, int columns, const Case& c) {
    // A smooth line cut at the frame (appended) and at the bitmap's edge
    // (drawn whole) may shade a pixel a level or two apart.
    if (c.smoothSlack <= 1) {
      ASSERT_EQ(stepped.size(), whole.size());
      int worst = 0;
      for (std::size_t i = 0; i < whole.size(); ++i)
        for (int shift : {0, 8, 16})
          worst = std::max(worst, std::abs(int(stepped[i] >> shift & 0xFFu) - int(whole[i] >> shift & 0xFFu)));
      EXPECT_LE(worst, 3);
    }
    const auto a = Extents(stepped, columns, 0xF0);
    const auto b = Extents(whole, columns, 0xF0);
    for (std::size_t x = 0; x < a.size(); ++x) {
      EXPECT_LE(std::abs(a[x].first - b[x].first), c.smoothSlack) << "column " << x;
      EXPECT_LE(std::abs(a[x].second - b[x].second), c.smoothSlack) << "column " << x;
    }
  });
}

// A chart that follows the newest point moves its range each frame and
// draws everything; one that stays shows each frame's points alone.
TEST(DAdiveIncremental, FollowingDrawsWholeStayingDrawsTheNewPoints)
{
  for (bool follow : {true, false}) {
    SCOPED_TRACE(follow);
    auto chart = MakeChart();
    chart->SetFollowNewest(follow);
    for (int x = 0; x <= 20; ++x)
      chart->PostPoint(x, 30 + x);
    chart->DrainPosted();
    Mark(*chart);
    for (int x = 21; x <= 60; ++x)
      chart->PostPoint(x, 30 + x % 7);
    chart->DrainPosted();
    EXPECT_EQ(Marked(*chart), !follow);
    auto whole = MakeChart();
    whole->SetRange(1, chart->LayerXProps(1)->RangeLow(), 0, chart->LayerXProps(1)->RangeHigh(), 100);
    whole->MoveTo(0, 30);
    for (int x = 1; x <= 60; ++x)
      whole->DrawTo(x, x <= 20 ? 30 + x : 30 + x % 7);
    whole->ShowItems();
    if (!follow)
      Mark(*whole);
    EXPECT_EQ(DevicePixels(*chart), DevicePixels(*whole));
  }
}
