#include "charting/dadive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/vrkcolors.h"

#include "dadive_fixture.h"

using namespace vrk;
using vrk::test::ItemAt;
using vrk::test::MakeChart;

namespace {

// The x of every item, and the kinds, oldest first.
std::vector<double> Xs(TDAdive& chart)
{
  std::vector<double> xs;
  for (int i = 0; i < chart.NumItems(); ++i)
    xs.push_back(ItemAt(chart, i).X1);
  return xs;
}

// Data area 100 x 100 from control pixel (50, 20): the data bitmap's pixels.
std::vector<TColor> Picture(TDAdive& chart)
{
  chart.ShowItems();
  TBitmap& b = *chart.DataBitmap();
  std::vector<TColor> pixels;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      pixels.push_back(b.Canvas()->Pixels(x, y));
  return pixels;
}

int Differences(const std::vector<TColor>& a, const std::vector<TColor>& b)
{
  if (a.size() != b.size())
    return -1;
  int n = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    n += a[i] != b[i];
  return n;
}

}  // namespace

// The window keeps exactly the newest items, across the blocks the storage
// grows in and across runs of other attributes; the oldest kept draw-to
// becomes the move-to the curve starts at.
TEST(DAdiveStream, KeepsTheLastItems)
{
  for (const int keep : {1, 2, 17, 1000, 5000}) {
    SCOPED_TRACE(keep);
    auto chart = MakeChart();
    chart->KeepLastItems(keep);
    EXPECT_EQ(chart->KeptItems(), keep);
    const int total = 3 * keep + 4099;
    chart->MoveTo(0, 0);
    for (int i = 1; i < total; ++i) {
      chart->SetDataColor(i % 700 < 350 ? clRed : clBlue);  // a new run now and then
      chart->DrawTo(i, i % 97);
      ASSERT_EQ(chart->NumItems(), std::min(i + 1, keep));
    }
    const std::vector<double> xs = Xs(*chart);
    for (int i = 0; i < keep; ++i)
      ASSERT_EQ(xs[static_cast<std::size_t>(i)], total - keep + i);
    const TDAdiveItem first = ItemAt(*chart, 0);
    EXPECT_EQ(first.Kind, 8);
    EXPECT_EQ(first.Y1, (total - keep) % 97);
    if (keep > 1) {
      const TDAdiveItem last = ItemAt(*chart, keep - 1);
      EXPECT_EQ(last.Kind, 3);
      EXPECT_EQ(last.Color, (total - 1) % 700 < 350 ? clRed : clBlue);
    }
  }
}

TEST(DAdiveStream, KeepsTheLastSpan)
{
  struct Case {
    double span;
    double step;
    int points;
  };
  for (const Case c : {Case{10, 1, 100}, Case{0, 1, 50}, Case{2.5, 0.25, 20000}, Case{1000, 0.5, 9000}}) {
    SCOPED_TRACE(c.span);
    auto chart = MakeChart();
    chart->KeepLastSpan(c.span);
    chart->MoveTo(0, 1);
    for (int i = 1; i < c.points; ++i)
      chart->DrawTo(i * c.step, 1);
    const double newest = (c.points - 1) * c.step;
    const std::vector<double> xs = Xs(*chart);
    ASSERT_FALSE(xs.empty());
    EXPECT_EQ(xs.back(), newest);
    EXPECT_GE(xs.front(), newest - c.span);
    const double before = xs.front() - c.step;  // the item dropped last
    EXPECT_TRUE(before < newest - c.span || before < 0);
    EXPECT_EQ(ItemAt(*chart, 0).Kind, 8);
  }
}

TEST(DAdiveStream, RefusesEmptyWindowsAndNegativeSpans)
{
  auto chart = MakeChart();
  chart->KeepLastItems(10);
  for (const auto& bad : std::vector<std::function<void()>>{
           [&] { chart->KeepLastItems(0); }, [&] { chart->KeepLastItems(-4); },
           [&] { chart->KeepLastSpan(-1); }, [&] { chart->KeepLastSpan(std::nan("")); }})
    EXPECT_THROW(bad(), EVRKDAdiveError);
  EXPECT_EQ(chart->KeptItems(), 10);
  chart->KeepLastSpan(2);
  EXPECT_EQ(chart->KeptItems(), 0);
  EXPECT_EQ(chart->KeptSpan(), 2);
  chart->KeepAllItems();
  EXPECT_TRUE(std::isinf(chart->KeptSpan()));
  chart->MoveTo(0, 0);
  for (int i = 1; i < 50; ++i)
    chart->DrawTo(i, 0);
  EXPECT_EQ(chart->NumItems(), 50);
}

// Undefined or infinite points are left out, the curve going on from the
// point before; the first point of a stream moves rather than draws.
TEST(DAdiveStream, PostedPointsJoinTheCurve)
{
  auto chart = MakeChart();
  chart->AddText(5, 5, 8, "t");
  const double nan = std::nan("");
  const double inf = HUGE_VAL;
  const double x[] = {1, 2, 3, inf, 5, 6};
  const double y[] = {1, nan, 3, 4, 5, -inf};
  EXPECT_TRUE(chart->PostPoints(x, y, 6));
  EXPECT_EQ(chart->NumItems(), 1);  // nothing before the GUI thread takes them
  EXPECT_EQ(chart->DrainPosted(), 3);
  ASSERT_EQ(chart->NumItems(), 4);
  const int kinds[] = {7, 8, 3, 3};
  const double xs[] = {5, 1, 3, 5};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(ItemAt(*chart, i).Kind, kinds[i]) << i;
    EXPECT_EQ(ItemAt(*chart, i).X1, xs[i]) << i;
  }
  EXPECT_EQ(chart->DrainPosted(), 0);
}

// A batch taken at once leaves the very items, capacity, order flag and
// picture (summary included) that the same points drawn one by one do:
// across the blocks the storage grows in, with points to skip, x that falls,
// a window, a run to start after and batches of every size.
TEST(DAdiveStream, DrainedBatchesMatchPointByPoint)
{
  struct Case {
    const char* name;
    int points;
    int allocSize;
    int keep;        // 0: all
    bool textFirst;  // a run of another kind before the curve
    bool smooth;
  };
  const Case cases[] = {
      {"plain", 5000, 1000, 0, false, true},      {"odd alloc", 3000, 7, 0, false, false},
      {"window", 20000, 1000, 777, false, true},  {"after text", 4100, 1, 0, true, true},
      {"window after text", 9000, 50, 4096, true, false},
  };
  const double nan = std::nan("");
  const auto point = [&](int i, int points, double& x, double& y) {
    x = i * 100.0 / 5000 - (i % 101 == 100 && i < points / 3 ? 3 : 0);  // at first now and then back a little
    y = (i / 150 % 2 == 0 ? 25 : 75) + 10 * std::sin(i * 0.01) + (i % 7) - 3;  // steps inside columns
    if (i % 13 == 5)
      y = nan;
    if (i % 211 == 17)
      x = -HUGE_VAL;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto one = MakeChart();
    auto batched = MakeChart();
    for (TDAdive* chart : {one.get(), batched.get()}) {
      chart->SetAllocSize(c.allocSize);
      chart->SetSmooth(c.smooth);
      if (c.keep > 0)
        chart->KeepLastItems(c.keep);
      if (c.textFirst)
        chart->AddText(5, 5, 8, "t");
    }
    bool first = true;
    int finite = 0;
    for (int i = 0; i < c.points; ++i) {
      double x = 0;
      double y = 0;
      point(i, c.points, x, y);
      if (!std::isfinite(x) || !std::isfinite(y))
        continue;
      if (first)
        one->MoveTo(x, y);
      else
        one->DrawTo(x, y);
      first = false;
      ++finite;
    }
    int sent = 0;
    int drained = 0;
    for (int batch = 1; sent < c.points; batch = batch * 3 % 2000 + 1) {
      const int n = std::min(batch, c.points - sent);
      std::vector<double> xs(static_cast<std::size_t>(n));
      std::vector<double> ys(static_cast<std::size_t>(n));
      for (int k = 0; k < n; ++k)
        point(sent + k, c.points, xs[static_cast<std::size_t>(k)], ys[static_cast<std::size_t>(k)]);
      batched->PostPoints(xs.data(), ys.data(), static_cast<std::size_t>(n));
      drained += batched->DrainPosted();
      sent += n;
    }
    EXPECT_EQ(drained, finite);
    ASSERT_EQ(batched->NumItems(), one->NumItems());
    if (c.keep == 0) {  // a window drops a batch's oldest after the whole batch went in
      EXPECT_EQ(batched->ItemCapacity(), one->ItemCapacity());
    }
    EXPECT_EQ(batched->SortedX(), one->SortedX());
    for (int i = 0; i < one->NumItems(); ++i) {
      const TDAdiveItem a = ItemAt(*one, i);
      const TDAdiveItem b = ItemAt(*batched, i);
      ASSERT_EQ(b.Kind, a.Kind) << i;
      ASSERT_EQ(b.X1, a.X1) << i;
      ASSERT_EQ(b.Y1, a.Y1) << i;
      ASSERT_EQ(b.Color, a.Color) << i;
    }
    if (c.keep > 0) {  // the window in view, many points to a pixel column
      const double lo = ItemAt(*one, 0).X1;
      const double hi = ItemAt(*one, one->NumItems() - 1).X1;
      for (TDAdive* chart : {one.get(), batched.get()})
        chart->SetRange(1, lo, 0, hi + (hi - lo) * 20, 100);
    }
    EXPECT_EQ(Differences(Picture(*batched), Picture(*one)), 0);
    if (c.keep > 0) {
      const double lo = ItemAt(*one, 0).X1;
      const double hi = ItemAt(*one, one->NumItems() - 1).X1;
      // The kept items alone in a fresh chart: what the window's moved
      // summary must still give.
      auto fresh = MakeChart();
      fresh->SetSmooth(c.smooth);
      for (int i = 0; i < one->NumItems(); ++i) {
        const TDAdiveItem a = ItemAt(*one, i);
        if (a.Kind == 8)
          fresh->MoveTo(a.X1, a.Y1);
        else if (a.Kind == 3)
          fresh->DrawTo(a.X1, a.Y1);
        else
          fresh->AddText(a.X1, a.Y1, 8, "t");
      }
      fresh->SetRange(1, lo, 0, hi + (hi - lo) * 20, 100);
      EXPECT_EQ(Differences(Picture(*batched), Picture(*fresh)), 0);
    }
  }
}

// A producer faster than the GUI: the oldest waiting points go, counted.
TEST(DAdiveStream, PostedPointsAreCapped)
{
  auto chart = MakeChart();
  EXPECT_THROW(chart->SetPostedCapacity(0), EVRKDAdiveError);
  chart->SetPostedCapacity(100);
  bool allKept = true;
  for (int i = 0; i < 250; ++i)
    allKept = chart->PostPoint(i, 0) && allKept;
  EXPECT_FALSE(allKept);
  EXPECT_EQ(chart->DroppedPosted(), 150u);
  EXPECT_EQ(chart->DrainPosted(), 100);
  EXPECT_EQ(ItemAt(*chart, 0).X1, 150);
  EXPECT_EQ(ItemAt(*chart, 99).X1, 249);
  EXPECT_TRUE(chart->PostPoint(250, 0));
}

// Four producers at once while the GUI thread takes their points: every
// point arrives, in its thread's order.
TEST(DAdiveStream, FourThreadsKeepTheirOrder)
{
  auto chart = MakeChart();
  constexpr int kThreads = 4;
  constexpr int kPoints = 20000;
  std::atomic<int> running{kThreads};
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t)
    producers.emplace_back([&, t] {
      for (int i = 0; i < kPoints; ++i) {
        if (i % 7 == 0) {
          const double x[] = {static_cast<double>(i), static_cast<double>(i + 1)};
          const double y[] = {static_cast<double>(t), static_cast<double>(t)};
          chart->PostPoints(x, y, i + 1 < kPoints ? 2 : 1);
          ++i;
        } else {
          chart->PostPoint(i, t);
        }
      }
      --running;
    });
  int taken = 0;
  while (running > 0)
    taken += chart->DrainPosted();
  for (std::thread& p : producers)
    p.join();
  taken += chart->DrainPosted();
  EXPECT_EQ(taken, kThreads * kPoints);
  EXPECT_EQ(chart->DroppedPosted(), 0u);
  std::vector<int> next(kThreads, 0);
  for (int i = 0; i < chart->NumItems(); ++i) {
    const TDAdiveItem item = ItemAt(*chart, i);
    const auto t = static_cast<std::size_t>(item.Y1);
    ASSERT_EQ(item.X1, next[t]) << "thread " << t;
    ++next[t];
  }
}

// The x range follows the newest point, keeping its width; a pan with the
// mouse stops it until the user goes back in the zoom history.
TEST(DAdiveStream, RangeFollowsUntilTheUserPans)
{
  auto chart = MakeChart();
  chart->SetMouseAction(maPan);
  chart->SetFollowNewest(true);
  const auto post = [&](double from, double to) {
    for (double x = from; x <= to; x += 1)
      chart->PostPoint(x, 50);
    chart->DrainPosted();
  };
  const auto xRange = [&] {
    return std::pair{chart->LayerXProps(1)->RangeLow(), chart->LayerXProps(1)->RangeHigh()};
  };
  post(0, 250);
  EXPECT_EQ(xRange(), (std::pair{150.0, 250.0}));
  EXPECT_TRUE(chart->Following());

  chart->HandleMouseDown(mbLeft, ssLeft, 100, 70);
  chart->HandleMouseMove(ssLeft, 100, 70);
  chart->HandleMouseMove(ssLeft, 120, 70);  // 20 units to the left
  chart->HandleMouseUp(mbLeft, 0, 120, 70);
  EXPECT_FALSE(chart->Following());
  const auto panned = xRange();
  EXPECT_EQ(panned, (std::pair{130.0, 230.0}));
  post(251, 300);
  EXPECT_EQ(xRange(), panned);

  ASSERT_TRUE(chart->RestoreZoomHistory(1));
  EXPECT_TRUE(chart->Following());
  post(301, 310);
  EXPECT_EQ(xRange(), (std::pair{210.0, 310.0}));

  // A kept span sets the width.
  chart->KeepLastSpan(40);
  post(311, 320);
  EXPECT_EQ(xRange(), (std::pair{280.0, 320.0}));
}

// Streaming repaints once per frame: items added between frames appear at
// the next one, not before.
TEST(DAdiveStream, FramesShowWhatCameBetween)
{
  auto chart = MakeChart();
  chart->SetDataColor(clRed);
  chart->Repaint();
  chart->SetStreaming(true);
  EXPECT_TRUE(chart->Streaming());
  chart->MoveTo(10, 50);
  chart->DrawTo(90, 50);
  const auto red = [&] { return chart->DataBitmap()->Canvas()->Pixels(50, 50) == clRed; };
  EXPECT_FALSE(red());
  chart->DrainPosted();  // what the frame timer calls
  EXPECT_TRUE(red());
  chart->SetStreaming(false);
  EXPECT_FALSE(chart->Streaming());
}

// A run whose x only grows is walked only where it is in view; where a few
// points share a pixel column each column is summed up in one pass, where
// many do their extremes come from the summary; zoomed anywhere, on either
// direction of the axis, the picture is that of walking every point (the
// reference breaks the curve into runs too short to be searched). Spikes
// (also infinite), gaps, undefined y and repeated x included, on series
// long enough for each level of the summary, also breaks every few columns,
// after a window dropped old points and after removing the newest, far from
// zero on both axes; views
// whose edges fall inside buckets of every level, at ratio 1 and 2; and
// curves that close on points of one pixel (the line's end leaves the last
// of them out), also over whole buckets of every level, or on spikes among
// the newest points and just before them. The widest views put tens of thousands of points in a
// column, each a third of a column on from the one before.
TEST(DAdiveStream, SortedRunsInViewDrawAsEveryPoint)
{
  enum Close { kAsWalked, kFlat, kLongFlat, kSpike, kDeep, kDeepGap };
  struct Series {
    const char* what;
    int points;
    int keep;    // 0: all
    int remove;  // items removed from the end afterwards
    Close close = kAsWalked;
    // Every so many points a spike far outside, an undefined y and a new
    // line: where a column holds a spike, its ink spans the view and hides
    // its extremes; a line is read by columns within itself.
    int spikes = 1733;
    int gaps = 2111;
    int moves = 4567;
    bool everyView = false;  // also at ratio 2 and in the widest views
    bool infinite = false;   // spikes to infinity
    double offset = 0;       // added to every y and to the view's y range
    double xOffset = 0;      // the same for x
    int flatUntil = 0;       // y stays at 50 before this point (no spikes, no gaps)
    // x as the power of the place along the series: above 1, crowded at the
    // start, below 1 at the end. Columns of a point and of thousands then
    // stand side by side, and no column is as long as the one before.
    double power = 1;
  };
  const auto fill = [](TDAdive& chart, const Series& c, bool shortRuns) {
    chart.SetDataColor(clRed);
    if (c.keep > 0 && !shortRuns)
      chart.KeepLastItems(c.keep);
    unsigned seed = 7;
    double y = 50;
    const int first = c.keep > 0 && shortRuns ? c.points - c.keep : 0;
    const double scale = 200.0 / c.points;
    for (int i = 0; i < c.points; ++i) {
      seed = seed * 1103515245u + 12345u;
      y = std::clamp(y + (static_cast<int>((seed >> 16) % 9) - 4) * 0.7, 5.0, 95.0);
      if (i < first)
        continue;
      double yy = y;
      if (i % c.spikes == 0)
        yy = (i % 2 ? 400 : -300) * (c.infinite ? HUGE_VAL : 1);
      if (i % c.gaps == 0)
        yy = std::nan("");
      const int left = c.points - i;
      if ((c.close == kFlat && left <= 40) || (c.close == kLongFlat && left <= 700))
        yy = 2;  // below the rest of its column
      // Spikes among the newest points, which no finished bucket holds yet,
      // and up and down either side of an edge of the third level's buckets.
      if (c.close == kSpike && (left == 3 || i == (1 << 18) - 100))
        yy = 99.9;
      // Down in the last finished bucket before them, which only the still
      // open one's way to its siblings takes in.
      if (c.close == kSpike && left == 60)
        yy = -300;
      if (c.close == kSpike && i == (1 << 18) + 100)
        yy = 0.1;
      // Closing on one pixel over buckets of every level, y varying within
      // it, broken off by one point above or undefined, and one below.
      if ((c.close == kDeep || c.close == kDeepGap) && left <= 30000)
        yy = left == 9037 ? (c.close == kDeep ? 4 : std::nan("")) : left == 12001 ? 0.5 : 2 + left % 3 * 1e-4;
      if (i < c.flatUntil)
        yy = 50;
      yy += c.offset;
      const double place = i - (i % 5 == 0);  // every fifth repeats the x before
      const double x = (c.power == 1 ? place * scale : std::pow(place / c.points, c.power) * 200) + c.xOffset;
      vrk::test::AddCurvePoint(chart, static_cast<std::size_t>(i), x, yy, i == first || i % c.moves == 0, shortRuns);
    }
    for (int k = 0; k < c.remove; ++k)
      chart.RemoveLastItem();
  };
  const auto picture = [](TDAdive& chart) {
    chart.ShowItems();
    return vrk::test::DevicePixels(chart);
  };

  struct View {
    double lo, hi;
  };
  const View views[] = {{0, 200}, {17.3, 21.1}, {99.95, 100.65}, {150, 150.4}, {-5, 3},
                        {199, 230}, {60, 40}, {120.123, 120.0}, {-50, 250}, {3, 197},
                        {0.3, 199.7}, {77.777, 177.777}, {-400, 600}, {-397.4, 602.6}, {-394.9, 605.1}};
  for (const Series& c : {Series{"20000 points", 20000, 0, 0}, Series{"10^6 points", 1000000, 0, 0},
                          Series{"a window of 300000", 700000, 300000, 0},
                          // Compacting moves the summary down: what it knows of
                          // the dropped flat start must not stand for the spikes.
                          Series{"a window of 300000 over a flat start", 700000, 300000, 0, kAsWalked, 99991, 100003,
                                 100003, false, false, 0, 0, 400000},
                          Series{"newest removed", 300000, 0, 3},
                          Series{"closing on one pixel", 20000, 0, 0, kFlat, 54323, 77773, 4567, true},
                          Series{"closing on one pixel, long", 20000, 0, 0, kLongFlat, 54323, 77773, 4567, true},
                          Series{"spikes among the newest and by a bucket's edge", 300000, 0, 0, kSpike, 99991,
                                 77773, 100003, true},
                          // Columns of a few points each, many of them broken.
                          Series{"spikes, gaps and lines every few columns", 20000, 0, 0, kAsWalked, 97, 131, 1009,
                                 true},
                          Series{"infinite spikes every few columns", 20000, 0, 0, kAsWalked, 89, 100003, 100003,
                                 true, true},
                          Series{"closing on one pixel over every level", 300000, 0, 0, kDeep, 99991, 77773, 100003,
                                 true},
                          Series{"the same broken off by an undefined y", 300000, 0, 0, kDeepGap, 99991, 77773,
                                 100003, true},
                          // A float's steps there are pixels: no extreme is
                          // passed over on rounded bounds; x so far out
                          // that doubles no longer map it to a pixel.
                          Series{"far from zero", 300000, 0, 0, kAsWalked, 99991, 77773, 100003, true, false,
                                 1e8, 1e10},
                          Series{"x crowded at the start", 300000, 0, 0, kAsWalked, 1733, 2111, 45677, true, false, 0,
                                 0, 0, 4},
                          Series{"x crowded at the end", 300000, 0, 0, kAsWalked, 1733, 2111, 45677, true, false, 0,
                                 0, 0, 0.25}}) {
    SCOPED_TRACE(c.what);
    auto fast = MakeChart();
    auto slow = MakeChart();
    fill(*fast, c, false);
    fill(*slow, c, true);
    ASSERT_EQ(fast->NumItems(), slow->NumItems());
    EXPECT_TRUE(fast->SortedX());
    for (const double ratio : {1.0, 2.0}) {
      if (ratio == 2 && !c.everyView)
        continue;
      fast->ControlBitmap()->SetDevicePixelRatio(ratio);
      slow->ControlBitmap()->SetDevicePixelRatio(ratio);
      for (const View v : views) {
        if (v.hi - v.lo > 300 && !c.everyView)
          continue;
        SCOPED_TRACE(std::to_string(ratio) + ": " + std::to_string(v.lo) + ".." + std::to_string(v.hi));
        fast->SetRange(1, v.lo + c.xOffset, c.offset, v.hi + c.xOffset, c.offset + 100);
        slow->SetRange(1, v.lo + c.xOffset, c.offset, v.hi + c.xOffset, c.offset + 100);
        const std::vector<std::uint32_t> want = picture(*slow);
        EXPECT_NE(std::count(want.begin(), want.end(), want.front()), static_cast<long>(want.size()));
        const std::vector<std::uint32_t> got = picture(*fast);
        ASSERT_EQ(got.size(), want.size());
        EXPECT_EQ(vrk::test::DifferingPixels(got, want), 0u);
      }
    }
  }
}

// A line ends in a column read from the summary (200 points a column), at
// the pixel of one of the column's extremes: the line reached that pixel,
// left it and came back, so the pixel is inked, as walking every point inks
// it, whether the extreme is the highest or the lowest point. The summed
// column once ended on the extreme itself, its last pixel left out.
TEST(DAdiveStream, SummedLastColumnInksAnExtremeAtItsClosingPixel)
{
  struct Case {
    const char* what;
    double extreme;  // once among the last column's points, and where it closes
    double rest;     // the rest of its last 60 points
  };
  for (const Case& c : {Case{"highest", 60, 20}, Case{"lowest", 20, 60}}) {
    SCOPED_TRACE(c.what);
    const auto fill = [&](TDAdive& chart, bool shortRuns) {
      chart.SetDataColor(clRed);
      const int points = 20000;
      for (int i = 0; i < points; ++i) {
        const int left = points - i;  // the last column (x 89.5 to 90) holds 111
        const double y = left == 40 || left <= 3 ? c.extreme : left <= 60 ? c.rest : 30;
        vrk::test::AddCurvePoint(chart, static_cast<std::size_t>(i), i * 90.0 / points, y, i == 0, shortRuns);
      }
      chart.ShowItems();
      return vrk::test::DevicePixels(chart);
    };
    auto summed = MakeChart();
    auto walked = MakeChart();
    const std::vector<std::uint32_t> want = fill(*walked, true);
    const std::vector<std::uint32_t> got = fill(*summed, false);
    ASSERT_EQ(got.size(), want.size());
    const auto width = static_cast<std::size_t>(summed->DataBitmap()->Width());
    EXPECT_EQ(want[40 * width + 90], 0xFFFF0000u);  // the closing pixel (90, 40) in red
    EXPECT_EQ(vrk::test::DifferingPixels(got, want), 0u);
  }
}

// Smooth on, the extremes from the summary stand in the middle of their
// column (a wide pen's at both ends of it, as its points' zigzag sweeps
// it): each pixel column holds ink from the same top to the same bottom,
// within a pixel, as walking every point gives, and as much ink in all
// within 2 % (a wide pen's column drawn through its middle: 2 to 4 % less).
TEST(DAdiveStream, SmoothSummaryKeepsEachColumnsExtent)
{
  const auto fill = [](TDAdive& chart, int width, bool shortRuns) {
    chart.SetSmooth(true);
    chart.SetDataColor(clBlack);
    chart.SetLineWidth(static_cast<std::uint8_t>(width));
    unsigned seed = 11;
    double y = 50;
    const int points = 400000;
    for (int i = 0; i < points; ++i) {
      seed = seed * 1103515245u + 12345u;
      y = std::clamp(y + (static_cast<int>((seed >> 16) % 9) - 4) * 0.5, 5.0, 95.0);
      const double yy = i % 9973 == 0 ? 97.0 : y;  // lone spikes the extremes must keep
      vrk::test::AddCurvePoint(chart, static_cast<std::size_t>(i), i * 200.0 / points, yy, i == 0, shortRuns);
    }
  };
  struct Extent {
    int top = -1, bottom = -1;
  };
  // Each column's extent, and the ink of all: the darkness summed.
  const auto extents = [](TDAdive& chart, long& ink) {
    chart.ShowItems();
    TBitmap& b = *chart.DataBitmap();
    std::vector<Extent> columns(static_cast<std::size_t>(b.Width()));
    ink = 0;
    for (int x = 0; x < b.Width(); ++x)
      for (int y = 0; y < b.Height(); ++y) {
        const TColor pixel = b.Canvas()->Pixels(x, y);
        if (pixel != clWhite) {
          Extent& e = columns[static_cast<std::size_t>(x)];
          e.top = e.top < 0 ? y : e.top;
          e.bottom = y;
          ink += 255 - static_cast<long>(pixel & 0xFF);
        }
      }
    return columns;
  };
  for (const int width : {1, 2}) {
    SCOPED_TRACE(width);
    auto fast = MakeChart();
    auto slow = MakeChart();
    fill(*fast, width, false);
    fill(*slow, width, true);
    for (const double lo : {0.0, 50.0, 120.0}) {
      SCOPED_TRACE(lo);
      fast->SetRange(1, lo, 0, lo + 80, 100);
      slow->SetRange(1, lo, 0, lo + 80, 100);
      long wantInk = 0;
      long gotInk = 0;
      const std::vector<Extent> want = extents(*slow, wantInk);
      const std::vector<Extent> got = extents(*fast, gotInk);
      ASSERT_EQ(got.size(), want.size());
      int inked = 0;
      for (std::size_t x = 0; x < want.size(); ++x) {
        SCOPED_TRACE(x);
        inked += want[x].top >= 0;
        EXPECT_NEAR(got[x].top, want[x].top, 1);
        EXPECT_NEAR(got[x].bottom, want[x].bottom, 1);
      }
      EXPECT_GT(inked, static_cast<int>(want.size()) / 2);
      EXPECT_NEAR(static_cast<double>(gotInk) / static_cast<double>(wantInk), 1.0, 0.02);
    }
  }
}

// Smooth on, a line's last pixel column shades the next one by where its
// points lie: with a hundred thousand points in it (sought through the
// summary, the columns before it too sparse for it), the picture is that of
// walking every point, at ratio 1 and 2, wherever its extremes stand.
TEST(DAdiveStream, SmoothLineEndsAsWalked)
{
  constexpr int kDense = 100000;
  struct Case {
    const char* what;
    std::vector<std::pair<int, double>> set;  // y at these points of the last column
  };
  const Case cases[] = {
      {"spikes inside", {{50000, 90}, {70000, 10}}},
      {"highest first, lowest last", {{0, 95}, {kDense - 1, 5}}},
      {"the highest twice, the lowest between", {{30000, 95}, {45000, 5}, {60000, 95}}},
      {"lowest and highest either side of a bucket's edge", {{4095, 5}, {4096, 95}}},
      {"flat", {}},
  };
  const auto fill = [](TDAdive& chart, const Case& c, bool shortRuns) {
    chart.SetSmooth(true);
    chart.SetDataColor(clBlack);
    unsigned seed = 5;
    int n = 0;
    const auto point = [&](double x, double y) {
      if (shortRuns)
        chart.SetClassDefault(static_cast<std::uint8_t>(n / 50 % 2));
      if (n++ == 0)
        chart.MoveTo(x, y);
      else
        chart.DrawTo(x, y);
    };
    for (int i = 0; i < 196; ++i) {
      seed = seed * 1103515245u + 12345u;
      point(i * 0.5, 30 + static_cast<double>((seed >> 16) % 40));
    }
    const bool flat = c.set.empty();
    for (int i = 0; i < kDense; ++i) {
      seed = seed * 1103515245u + 12345u;
      double y = flat ? 50 : 40 + static_cast<double>((seed >> 16) % 2001) / 100;
      for (const auto& [at, v] : c.set)
        y = i == at ? v : y;
      point(99.0 + i * (0.1 / kDense), y);
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto fast = MakeChart();
    auto slow = MakeChart();
    fill(*fast, c, false);
    fill(*slow, c, true);
    for (const double ratio : {1.0, 2.0}) {
      SCOPED_TRACE(ratio);
      for (TDAdive* chart : {fast.get(), slow.get()}) {
        chart->ControlBitmap()->SetDevicePixelRatio(ratio);
        chart->SetRange(1, 0, 0, 100, 100);
        chart->ShowItems();
      }
      const std::vector<std::uint32_t> want = vrk::test::DevicePixels(*slow);
      const std::vector<std::uint32_t> got = vrk::test::DevicePixels(*fast);
      ASSERT_EQ(got.size(), want.size());
      EXPECT_EQ(vrk::test::DifferingPixels(got, want), 0u);
    }
  }
}

// A wide solid pen and logarithmic axes find the points in view and take a
// crowded column's first, extremes and last from the summary, as a thin pen
// on linear axes does, with spikes, gaps and repeated x, and on a
// logarithmic y axis values at or below its floor (zero, negative, tiny)
// and just above it among the rest; a curve from x <= 0 on a logarithmic x
// axis is walked. A thin pen's picture is that of walking every point,
// pixel for pixel. A wide pen's stroke rounds the edge of a join and of an end
// differently, so the same points walked in other polylines (here, runs
// of 50) already differ at a few edge pixels: a wide picture may differ
// as much, each pixel beside one of its colour in the other picture.
TEST(DAdiveStream, WideAndLogarithmicCurvesDrawAsEveryPoint)
{
  // Pixels that differ only where one picture has, next to them, the colour
  // the other has there; SIZE_MAX where any other differs.
  const auto edgeDifferences = [](const std::vector<std::uint32_t>& got, const std::vector<std::uint32_t>& want,
                                  int cols) {
    std::size_t n = 0;
    const int rows = static_cast<int>(want.size()) / cols;
    const auto beside = [&](const std::vector<std::uint32_t>& in, int x, int y, std::uint32_t colour) {
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int u = x + dx, v = y + dy;
          if (u >= 0 && v >= 0 && u < cols && v < rows && in[static_cast<std::size_t>(v * cols + u)] == colour)
            return true;
        }
      return false;
    };
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < cols; ++x) {
        const auto i = static_cast<std::size_t>(y * cols + x);
        if (got[i] == want[i])
          continue;
        if (!beside(want, x, y, got[i]) || !beside(got, x, y, want[i]))
          return SIZE_MAX;
        ++n;
      }
    return n;
  };
  struct Case {
    int width;
    bool logY;
    bool logX = false;
    double x0 = 0;  // the first x
  };
  const auto fill = [](TDAdive& chart, const Case& c, bool walked) {
    constexpr int kPoints = 30000;
    chart.SetDataColor(clRed);
    chart.SetLineWidth(static_cast<std::uint8_t>(c.width));
    const double floorish[] = {0, -1, 1e-120, 1e-100, 1e-99};
    unsigned seed = 11;
    double y = 50;
    for (int i = 0; i < kPoints; ++i) {
      seed = seed * 1103515245u + 12345u;
      y = std::clamp(y + (static_cast<int>((seed >> 16) % 9) - 4) * 0.7, 5.0, 95.0);
      double yy = c.logY ? std::pow(10.0, y / 25) : y;
      if (i % 1733 == 0)
        yy = i % 2 ? 1e5 : c.logY ? 1e-3 : -300;
      if (i % 2111 == 0)
        yy = std::nan("");
      if (c.logY && i % 977 == 0)
        yy = floorish[i / 977 % 5];
      const double place = i - (i % 5 == 0);  // every fifth repeats the x before
      vrk::test::AddCurvePoint(chart, static_cast<std::size_t>(i), c.x0 + place * 200 / kPoints, yy,
                               i == 0 || i % 4567 == 0, walked);
    }
  };
  struct View {
    double lo, hi;
  };
  // 300, 6, 30 (reversed) and 4 points a column, and less than one.
  const View views[] = {{0, 200}, {17.3, 21.1}, {60, 40}, {-5, 3}, {150, 150.4}};
  // On a logarithmic x axis: the columns' points grow along x.
  const View logViews[] = {{1, 201}, {18.3, 22.1}, {61, 41}, {1, 4}, {151, 151.4}};
  for (const Case c : {Case{1, true}, Case{2, false}, Case{3, false}, Case{5, false}, Case{2, true}, Case{4, true},
                       Case{1, false, true, 1}, Case{1, true, true, 1}, Case{3, true, true, 1},
                       Case{1, false, true, -1}}) {
    SCOPED_TRACE("width " + std::to_string(c.width) + (c.logY ? ", logarithmic y" : "") +
                 (c.logX ? ", logarithmic x from " + std::to_string(c.x0) : ""));
    auto fast = MakeChart();
    auto slow = MakeChart();
    fill(*fast, c, false);
    fill(*slow, c, true);
    ASSERT_TRUE(fast->SortedX());
    const double yLow = c.logY ? 1 : 0;
    const double yHigh = c.logY ? 10000 : 100;
    for (const double ratio : {1.0, 2.0}) {
      fast->ControlBitmap()->SetDevicePixelRatio(ratio);
      slow->ControlBitmap()->SetDevicePixelRatio(ratio);
      for (const View v : c.logX ? logViews : views) {
        SCOPED_TRACE(std::to_string(ratio) + ": " + std::to_string(v.lo) + ".." + std::to_string(v.hi));
        for (TDAdive* chart : {fast.get(), slow.get()}) {
          chart->SetRange(1, v.lo, yLow, v.hi, yHigh);
          chart->Scale1X()->SetLogarithmic(c.logX);
          chart->Scale1Y()->SetLogarithmic(c.logY);
          chart->ShowItems();
        }
        ASSERT_EQ(fast->Scale1X()->Logarithmic(), c.logX);
        ASSERT_EQ(fast->Scale1Y()->Logarithmic(), c.logY);
        const std::vector<std::uint32_t> want = vrk::test::DevicePixels(*slow);
        EXPECT_NE(std::count(want.begin(), want.end(), want.front()), static_cast<long>(want.size()));
        const std::vector<std::uint32_t> got = vrk::test::DevicePixels(*fast);
        ASSERT_EQ(got.size(), want.size());
        if (c.width == 1)
          EXPECT_EQ(vrk::test::DifferingPixels(got, want), 0u);
        else
          EXPECT_LE(edgeDifferences(got, want, fast->DataBitmap()->BytesPerLine() / 4), 4u);
      }
    }
  }
}

// A point that makes x fall says so and the curve is drawn point by point,
// as correctly; dropping the old points from a window restores the search.
TEST(DAdiveStream, UnsortedRunsFallBack)
{
  auto chart = MakeChart();
  chart->SetRange(1, 40, 0, 60, 100);
  chart->MoveTo(0, 10);
  for (int i = 1; i < 1000; ++i)
    chart->DrawTo(i * 0.1, 10 + i % 50);
  EXPECT_TRUE(chart->SortedX());
  // Back into the middle of the view, and on along y = 90.
  for (int i = 0; i < 500; ++i)
    chart->DrawTo(50 + i * 0.1, 90);
  EXPECT_FALSE(chart->SortedX());
  chart->ShowItems();
  TBitmap& b = *chart->DataBitmap();
  for (int x = 52; x < 98; ++x)
    ASSERT_EQ(b.Canvas()->Pixels(x, 10), clBlack) << x;

  auto window = MakeChart();
  window->KeepLastItems(5000);
  window->MoveTo(0, 0);
  window->DrawTo(5, 0);
  window->DrawTo(-1, 0);
  EXPECT_FALSE(window->SortedX());
  for (int i = 1; i < 20000; ++i)
    window->DrawTo(i, 0);
  EXPECT_TRUE(window->SortedX());
}
