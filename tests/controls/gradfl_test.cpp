/*
 * Tests the gradient fill: its defaults, where the bands lie and what colour each takes for every
 * gradient type, the clamped band count, the flipped colour pair, resolved system colours, the
 * frame and grid drawn over the bands, OnPaint, and sizes down to zero. Pixel paints a stale
 * picture before reading it, so a test sets properties and then reads at once. GreyFill runs from
 * black to white, so each band's colour is a grey whose level shows the step directly.
 */
#include "controls/gradfl.h"

#include <gtest/gtest.h>

#include "common/control_pixel.h"

#include <vector>

using namespace vrk;

namespace {

// The picture as the screen would show it: painted first when stale.
using testsupport::Pixel;

// A fill from black to white, so that each channel shows the step directly.
struct GreyFill {
  // Without an owner; it keeps the default size of 121 x 121.
  TGradFill fill{nullptr};
  GreyFill(TGradType type, int bands)
  {
    fill.SetColorFirst(clBlack);
    fill.SetColorLast(clWhite);
    fill.SeTGradType(type);
    fill.SetNrColors(bands);
  }
};

// The grey of a level, for the expected colours of GreyFill.
TColor Grey(int level) { return RGB(level, level, level); }

TEST(GradFill, NewFillHasItsDefaults)
{
  TGradFill f(nullptr);
  EXPECT_EQ(f.Width(), 121);
  EXPECT_EQ(f.Height(), 121);
  EXPECT_EQ(f.NrColors(), 16);
  EXPECT_EQ(f.FillType(), gtHoriz);
  EXPECT_EQ(f.ColorFirst(), clMaroon);
  EXPECT_EQ(f.ColorLast(), clYellow);
  EXPECT_FALSE(f.ColorFlipped());
  EXPECT_EQ(f.FrameStyle(), fsNone);
  EXPECT_EQ(f.GridMode(), gmNone);
  EXPECT_EQ(f.GridColor(), clNavy);
}

// 16 bands over 121 rows: borders at 0, 8, 15, 23, 30, ... 121 after
// rounding, maroon (128, 0, 0) rising towards yellow without reaching it.
TEST(GradFill, HorizontalBandsLieAtRoundedBordersWithSteppedColours)
{
  // Band n has red 128 + n * 127 / 16 and green n * 255 / 16, rounded. For band 1, 135.9 and 15.9
  // give (136, 16), and for band 15, 247.1 and 239.1 give (247, 239).
  TGradFill f(nullptr);
  struct Case {
    int row;
    TColor color;
  } cases[] = {
      {0, RGB(128, 0, 0)},    {7, RGB(128, 0, 0)},    {8, RGB(136, 16, 0)},   {14, RGB(136, 16, 0)},
      {15, RGB(144, 32, 0)},  {22, RGB(144, 32, 0)},  {23, RGB(152, 48, 0)},  {30, RGB(160, 64, 0)},
      {113, RGB(247, 239, 0)}, {120, RGB(247, 239, 0)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Pixel(f, 0, c.row), c.color) << "row " << c.row;
    EXPECT_EQ(Pixel(f, 120, c.row), c.color) << "row " << c.row;
  }
}

// The same steps run along the columns, and rows 0 and 120 agree at each column.
TEST(GradFill, VerticalBandsRunFromLeftToRight)
{
  TGradFill f(nullptr);
  f.SeTGradType(gtVert);
  const struct {
    int column;
    TColor color;
  } cases[] = {{0, RGB(128, 0, 0)}, {7, RGB(128, 0, 0)}, {8, RGB(136, 16, 0)}, {120, RGB(247, 239, 0)}};
  for (const auto& c : cases) {
    EXPECT_EQ(Pixel(f, c.column, 0), c.color) << "column " << c.column;
    EXPECT_EQ(Pixel(f, c.column, 120), c.color) << "column " << c.column;
  }
}

TEST(GradFill, MidBandRisesToTheLastColourInTheMiddle)
{
  struct Case {
    const char* name;
    TGradType type;
    int bands;
    std::vector<int> levels;  // one per band, from the start
  } cases[] = {
      {"four vertical", gtMidBandVert, 4, {0, 128, 255, 0}},
      {"five vertical", gtMidBandVert, 5, {0, 128, 255, 128, 0}},
      {"five horizontal", gtMidBandHoriz, 5, {0, 128, 255, 128, 0}},
      {"two bands", gtMidBandVert, 2, {0, 255}},
      {"one band keeps the first colour", gtMidBandVert, 1, {0}},
      {"one band horizontal", gtMidBandHoriz, 1, {0}},
  };
  // The band sizes come from GreyFill's black-to-white pair; with four bands the last falls back
  // to black rather than mirroring the rise.
  for (const Case& c : cases) {
    GreyFill g(c.type, c.bands);
    for (int n = 0; n < c.bands; ++n) {
      // The middle of band n: for 4 bands, n = 0 gives MulDiv(1, 121, 8) = 15, and n = 1 gives 45.
      const int middle = MulDiv(2 * n + 1, 121, 2 * c.bands);
      const bool vertical = c.type == gtMidBandVert;
      const TColor got = vertical ? Pixel(g.fill, middle, 60) : Pixel(g.fill, 60, middle);
      EXPECT_EQ(got, Grey(c.levels[n])) << c.name << ", band " << n;
    }
  }
}

TEST(GradFill, BandCountIsClampedAndZeroDrawsTheFirstColour)
{
  const struct {
    int set;
    int stored;
  } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {100, 100}, {255, 255}, {1000, 255}};
  // Counts below 1 are stored as 1, and counts above 255 as 255.
  for (const auto& c : cases) {
    TGradFill f(nullptr);
    f.SetNrColors(c.set);
    EXPECT_EQ(f.NrColors(), c.stored) << c.set;
  }
  // A count of 0 is stored as 1, so the whole fill shows the first colour.
  GreyFill g(gtHoriz, 0);
  EXPECT_EQ(Pixel(g.fill, 0, 0), clBlack);
  EXPECT_EQ(Pixel(g.fill, 120, 120), clBlack);
}

TEST(GradFill, FlippingExchangesTheColoursShown)
{
  TGradFill f(nullptr);
  f.SetColorFlipped(true);
  EXPECT_EQ(f.ColorFirst(), clYellow);
  EXPECT_EQ(f.ColorLast(), clMaroon);
  EXPECT_EQ(Pixel(f, 0, 0), clYellow);

  // While flipped the first colour shown is the second of the pair.
  f.SetColorFirst(clBlue);
  f.SetColorFlipped(false);
  EXPECT_EQ(f.ColorFirst(), clMaroon);
  EXPECT_EQ(f.ColorLast(), clBlue);

  // While flipped, the last colour set is the first of the pair, so clGreen shows as first after
  // unflipping.
  f.SetColorFlipped(true);
  f.SetColorLast(clGreen);
  f.SetColorFlipped(false);
  EXPECT_EQ(f.ColorFirst(), clGreen);
  EXPECT_EQ(f.ColorLast(), clBlue);
}

TEST(GradFill, SystemColoursAreResolved)
{
  TGradFill f(nullptr);
  f.SetColorFirst(clBtnFace);
  f.SetColorLast(clBtnFace);
  // With clBtnFace at both ends, every pixel shows its resolved RGB value.
  EXPECT_EQ(Pixel(f, 60, 60), ColorToRGB(clBtnFace));
}

TEST(GradFill, FrameIsDrawnOverTheGradient)
{
  struct Case {
    TFrameStyle style;
    TColor topLeft, bottomRight;
  } cases[] = {
      {fsSimple, clBlack, clBlack},
      {fsRaised, clWhite, clBlack},
      {fsLowered, clGray, clWhite},
  };
  for (const Case& c : cases) {
    TGradFill f(nullptr);
    f.SetFrameStyle(c.style);
    EXPECT_EQ(Pixel(f, 0, 0), c.topLeft) << int(c.style);
    EXPECT_EQ(Pixel(f, 120, 120), c.bottomRight) << int(c.style);
    // Pixel (60, 60) lies in band 7: red 128 + 7 * 7.94 and green 7 * 15.94 round to (184, 112).
    EXPECT_EQ(Pixel(f, 60, 60), RGB(184, 112, 0)) << "inside stays gradient";
  }
}

TEST(GradFill, GridLinesFollowTheBandBorders)
{
  struct Case {
    TGridMode mode;
    bool rows, columns;
  } cases[] = {{gmNone, false, false}, {gmHoriz, true, false}, {gmVert, false, true}, {gmBoth, true, true}};
  for (const Case& c : cases) {
    TGradFill f(nullptr);
    f.SetGridColor(clLime);
    f.SetGridMode(c.mode);
    // Row 8 and column 8 are where the first band border lies. Pixel (3, 3) is inside the first
    // band, so no grid may cover it.
    EXPECT_EQ(Pixel(f, 3, 8) == clLime, c.rows) << int(c.mode);
    EXPECT_EQ(Pixel(f, 8, 3) == clLime, c.columns) << int(c.mode);
    EXPECT_NE(Pixel(f, 3, 3), clLime) << int(c.mode);
  }
}

TEST(GradFill, EveryPaintFiresOnPaint)
{
  TGradFill f(nullptr);
  std::vector<TObject*> senders;
  f.OnPaint = [&](TObject* s) { senders.push_back(s); };
  // Each of the two setters causes one paint, and the fill reports itself as the sender.
  f.SetNrColors(8);
  f.SetColorFirst(clRed);
  ASSERT_EQ(senders.size(), 2u);
  EXPECT_EQ(senders[0], &f);
}

TEST(GradFill, OddSizesPaintWithoutFault)
{
  const struct {
    int w, h, bands;
    TGradType type;
  } cases[] = {{0, 0, 16, gtHoriz}, {1, 1, 255, gtMidBandVert}, {3, 2, 255, gtMidBandHoriz}, {500, 1, 7, gtVert}};
  // This passes as long as painting and DrawGradient into a bitmap of the same size raise no
  // fault, including at 0 x 0 and with 255 bands on a single pixel.
  for (const auto& c : cases) {
    TGradFill f(nullptr);
    f.SetFrameStyle(fsEngraved);
    f.SetGridMode(gmBoth);
    f.SetNrColors(c.bands);
    f.SeTGradType(c.type);
    f.SetBounds(0, 0, c.w, c.h);
    f.Repaint();
    TBitmap b(c.w, c.h);
    f.DrawGradient(b);
  }
  // More bands than pixels: the empty bands vanish, the first pixel shows
  // the first band that reaches it.
  GreyFill g(gtVert, 255);
  g.fill.SetBounds(0, 0, 2, 2);
  g.fill.Repaint();
  EXPECT_EQ(Pixel(g.fill, 0, 0), Grey(63));
  EXPECT_EQ(Pixel(g.fill, 1, 1), Grey(191));
}

}  // namespace
