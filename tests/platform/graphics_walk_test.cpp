// A line walked only where it can meet the clip lights exactly the pixels
// the whole walk lights inside it.
#include "platform/graphics.h"
#include "platform/graphics_canvas_p.h"
#include "platform/graphics_p.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

using Pixels = std::set<std::pair<int, int>>;

Pixels WholeWalk(int x0, int y0, int x1, int y1, bool end, const vrk::TRect& c)
{
  Pixels lit;
  vrk::WalkLine(x0, y0, x1, y1, end, [&](int x, int y) {
    if (x >= c.Left && x < c.Right && y >= c.Top && y < c.Bottom)
      lit.insert({x, y});
  });
  return lit;
}

Pixels ClippedWalk(int x0, int y0, int x1, int y1, bool end, const vrk::TRect& c, std::int64_t* outside)
{
  Pixels lit;
  const vrk::WalkSteps range = vrk::ClippedWalkSteps(x0, y0, x1, y1, end, c);
  vrk::WalkLineSteps(x0, y0, x1, y1, range, [&](int x, int y) {
    if (x >= c.Left && x < c.Right && y >= c.Top && y < c.Bottom)
      lit.insert({x, y});
    else
      ++*outside;
  });
  return lit;
}

// A white 60 x 40 picture at a device pixel ratio, clipped inside its edges or not.
void WhitePicture(vrk::TBitmap& b, double ratio, bool clipped)
{
  b.SetPixelFormat(vrk::pf32bit);
  b.SetDevicePixelRatio(ratio);
  b.SetSize(60, 40);
  b.Canvas()->Brush()->SetColor(vrk::clWhite);
  b.Canvas()->FillRect(vrk::Rect(0, 0, 60, 40));
  if (clipped)
    b.Canvas()->SetClipRect(vrk::Rect(7, 5, 51, 33));
}

TEST(WalkLineClipped, LightsThePixelsOfTheWholeWalkInsideTheClip)
{
  const vrk::TRect clip{20, 10, 120, 70};
  struct Case {
    int x0, y0, x1, y1;
  };
  // Lines along, across and past each edge, steep and flat, both ways, and
  // ones that miss the clip by a pixel.
  const Case cases[] = {
      {-500, 40, 700, 41},  {700, 41, -500, 40}, {70, -900, 71, 900},  {71, 900, 70, -900},
      {-300, -200, 400, 300}, {400, 300, -300, -200}, {-50, 200, 300, -150}, {19, 0, 19, 100},
      {20, 0, 20, 100},     {119, 0, 119, 100},  {120, 0, 120, 100},   {0, 9, 200, 9},
      {0, 10, 200, 10},     {0, 69, 200, 69},    {0, 70, 200, 70},     {30, 30, 30, 30},
      {10, 5, 10, 5},       {21, 11, 118, 68},   {-1000, 0, 1000, 81}, {0, -1000, 141, 1000},
  };
  for (const Case& k : cases) {
    for (const bool end : {false, true}) {
      std::int64_t outside = 0;
      EXPECT_EQ(ClippedWalk(k.x0, k.y0, k.x1, k.y1, end, clip, &outside),
                WholeWalk(k.x0, k.y0, k.x1, k.y1, end, clip))
          << k.x0 << "," << k.y0 << " to " << k.x1 << "," << k.y1 << " end " << end;
      // Only a short line, walked whole rather than cut, steps outside.
      EXPECT_LE(outside, 64) << k.x0 << "," << k.y0 << " to " << k.x1 << "," << k.y1;
    }
  }
  std::mt19937 random(7);
  std::uniform_int_distribution<int> far(-5000, 5000);
  std::uniform_int_distribution<int> near(0, 140);
  for (int n = 0; n < 4000; ++n) {
    const bool wide = n % 2 == 0;
    const int x0 = wide ? far(random) : near(random), y0 = wide ? far(random) : near(random) - 20;
    const int x1 = near(random) + (n % 3 == 0 ? far(random) : 0), y1 = near(random) - 20;
    std::int64_t outside = 0;
    ASSERT_EQ(ClippedWalk(x0, y0, x1, y1, n % 5 == 0, clip, &outside), WholeWalk(x0, y0, x1, y1, n % 5 == 0, clip))
        << x0 << "," << y0 << " to " << x1 << "," << y1;
    ASSERT_LE(outside, 64) << x0 << "," << y0 << " to " << x1 << "," << y1;
  }
}

TEST(WalkLineClipped, FarCoordinatesWalkOnlyTheVisibleSteps)
{
  const vrk::TRect clip{0, 0, 800, 600};
  const vrk::WalkSteps range = vrk::ClippedWalkSteps(-1000000000, 300, 1000000000, 301, false, clip);
  EXPECT_EQ(range.to - range.from, 800);
  std::int64_t outside = 0;
  EXPECT_EQ(ClippedWalk(-1000000000, 300, 1000000000, 301, false, clip, &outside).size(), 800u);
}

// At ratios above 1 a thin line is a chain of dots, each walked only where
// it can reach the clip; an xor pen, drawn through a mask, walks every step.
TEST(WalkLineClipped, DottedLinesRunningFarOutLightWhatTheWholeWalkLights)
{
  const std::vector<std::vector<vrk::TPoint>> lines = {
      {{-4000, 20}, {40, 22}, {5000, 25}},      {{30, -9000}, {31, 9000}},
      {{-3000, -2000}, {3000, 2000}},           {{70, 5}, {-20000, 6}, {70, 30}},
      {{0, 0}, {59, 39}},                       {{-50, 39}, {59, -50}, {200, 200}},
  };
  for (const double ratio : {2.0, 3.0}) {
    for (std::size_t n = 0; n < lines.size(); ++n) {
      vrk::TBitmap copied, xored;
      for (vrk::TBitmap* b : {&copied, &xored})
        WhitePicture(*b, ratio, true);
      copied.Canvas()->Pen()->SetColor(vrk::clBlack);
      copied.Canvas()->Polyline(lines[n]);
      xored.Canvas()->Pen()->SetColor(vrk::clWhite);
      xored.Canvas()->Pen()->SetMode(vrk::pmXor);
      xored.Canvas()->Polyline(lines[n]);
      EXPECT_EQ(vrk::BitmapImage(copied), vrk::BitmapImage(xored)) << "line " << n << " ratio " << ratio;
    }
  }
}

// A copied solid pen writes its lines straight into the rows (a line inside
// the clip unchecked, rows and columns as runs, dots at higher ratios a row
// at a time); the black pen mode goes through the general per-pixel path,
// whose pixels it must light, no more and no fewer.
TEST(ThinLines, CopiedLinesLightWhatTheGeneralPathLights)
{
  std::mt19937 random(53);
  std::uniform_int_distribution<int> nearX(-6, 66), nearY(-6, 46), far(-6000, 6000), kind(0, 9), length(2, 12);
  const auto nextPoint = [&](const vrk::TPoint& prev) -> vrk::TPoint {
    switch (kind(random)) {
    case 0: return {prev.X, nearY(random)};  // upright
    case 1: return {nearX(random), prev.Y};  // flat
    case 2: return prev;                     // no length
    case 3: return {far(random), nearY(random)};
    case 4: return {nearX(random), far(random)};
    case 5: return {prev.X, far(random)};
    default: return {nearX(random), nearY(random)};
    }
  };
  for (const double ratio : {1.0, 2.0, 3.0}) {
    for (const bool clipped : {false, true}) {
      for (int n = 0; n < 150; ++n) {
        std::vector<vrk::TPoint> line{{nearX(random), nearY(random)}};
        const int count = length(random);
        while (static_cast<int>(line.size()) < count)
          line.push_back(nextPoint(line.back()));
        vrk::TBitmap copied, general;
        for (vrk::TBitmap* b : {&copied, &general}) {
          WhitePicture(*b, ratio, clipped);
          b->Canvas()->Pen()->SetColor(vrk::clBlack);
        }
        general.Canvas()->Pen()->SetMode(vrk::pmBlack);
        copied.Canvas()->Polyline(line);
        general.Canvas()->Polyline(line);
        // A tick as the scales draw it: a line from the pen position.
        const vrk::TPoint tick = nextPoint(line.back());
        copied.Canvas()->LineTo(tick.X, tick.Y);
        general.Canvas()->LineTo(tick.X, tick.Y);
        QImage a = vrk::BitmapImage(copied).convertToFormat(QImage::Format_RGB32);
        QImage b = vrk::BitmapImage(general).convertToFormat(QImage::Format_RGB32);
        std::string points;
        for (const vrk::TPoint& p : line)
          points += " " + std::to_string(p.X) + "," + std::to_string(p.Y);
        ASSERT_EQ(a, b) << "ratio " << ratio << " clipped " << clipped << " line" << points << " then " << tick.X
                        << "," << tick.Y;
      }
    }
  }
}

// Whole scales (every whole device pixel ratio) place a point by a product,
// not by rounding one: the same positions, far points and mirrored axes too.
TEST(ThinLines, WholeScalesPlacePointsAsRoundingDoes)
{
  struct Case {
    double ratio;
    vrk::TSize window, viewport;
  };
  const Case cases[] = {
      {1, {1, 1}, {1, 1}},    {2, {1, 1}, {1, 1}},      {3, {1, 1}, {1, 1}},   {1.5, {1, 1}, {1, 1}},
      {1, {10, 10}, {-20, 20}}, {2, {100, 100}, {50, -50}}, {1, {3, 3}, {7, 7}}, {4, {1, 1}, {1, 1}},
  };
  for (const Case& k : cases) {
    vrk::TCanvasData d;
    d.pixelRatio = k.ratio;
    d.viewportOrg = {3, -2};
    if (k.window.cx != 1 || k.viewport.cx != 1) {
      d.mapMode = vrk::TCanvas::mmIsotropic;
      d.windowExt = k.window;
      d.viewportExt = k.viewport;
    }
    const vrk::Mapping map(d);
    for (const int v : {0, 1, -1, 7, -13, 29999, -30000, 1 << 28, -(1 << 28), 123456789}) {
      EXPECT_EQ(map.X(v), map.ox + static_cast<int>(std::lround(v * map.sx))) << k.ratio << " " << v;
      EXPECT_EQ(map.Y(v), map.oy + static_cast<int>(std::lround(v * map.sy))) << k.ratio << " " << v;
    }
  }
}

}  // namespace
