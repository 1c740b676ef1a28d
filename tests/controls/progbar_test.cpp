/*
 * Exercises the progress bar by painting it and reading single pixels back through Pixel, so most
 * expectations are pixel positions in a 300×28 bar. Its 4-pixel margins leave a 292×20 bar area
 * starting at (4, 4). PlainBar removes frames and text and whitens the margin, so each pixel is
 * margin white, area silver or bar blue, and Length counts blue pixels along the bar's middle
 * line. The tests cover defaults, bar length per direction and for out-of-range values, the
 * 1024-entry colour ramp and its mapping modes, clamped settings, the value text and its handler,
 * grid lines, frames, a background picture, Assign and degenerate sizes.
 */
#include "controls/progbar.h"

#include <gtest/gtest.h>

#include "common/control_pixel.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "base/vrkcolors.h"
#include "controls/gradfl.h"

using namespace vrk;

namespace {

// Quiet NaN, so one out-of-range case can check that a value that compares false with everything
// draws no bar.
constexpr double kBarNaN = std::numeric_limits<double>::quiet_NaN();

using testsupport::Pixel;

// A bar without frames or text, so that only margin, area and bar show:
// margin white, area silver, bar blue.
struct PlainBar {
  TProgBar bar{nullptr};
  PlainBar(int w, int h, TDirection direction)
  {
    // Bounds come first; with the default 4-pixel margin on each side the bar area spans x 4..w−5
    // and y 4..h−5, for example rows 4..195 of a 28×200 vertical bar.
    bar.SetBounds(0, 0, w, h);
    bar.SetFrameStyleOuter(fsNone);
    bar.SetFrameStyleInner(fsNone);
    bar.SetShowValue(false);
    bar.SetColorMargin(clWhite);
    bar.SetDirection(direction);
  }
  // Bar pixels along the line through the middle of the bar area, and
  // where they start (from the bar's own start side).
  int Length()
  {
    // Vertical bars are scanned down column Width()/2 and horizontal ones along row Height()/2,
    // which is 14 for both the 300×28 and the 28×200 shapes.
    const bool vertical = bar.Direction() == dirUpward || bar.Direction() == dirDownward;
    const int n = vertical ? bar.Height() : bar.Width();
    // The scan covers the whole width or height, margins included, so a bar that overruns the area
    // into the margin is counted in full.
    int count = 0;
    for (int i = 0; i < n; ++i)
      if ((vertical ? Pixel(bar, bar.Width() / 2, i) : Pixel(bar, i, bar.Height() / 2)) == clBlue)
        ++count;
    return count;
  }
};

TEST(ProgBar, NewBarHasItsDefaults)
{
  TProgBar b(nullptr);
  EXPECT_EQ(b.Width(), 300);
  EXPECT_EQ(b.Height(), 28);
  EXPECT_EQ(b.Value(), 10);
  EXPECT_EQ(b.Min(), 0);
  EXPECT_EQ(b.Max(), 100);
  EXPECT_EQ(b.Direction(), dirRightward);
  EXPECT_FALSE(b.ShowColorGradient());
  EXPECT_EQ(b.ColorMapMode(), cgmStretch);
  EXPECT_EQ(b.ColorMin(), clBlue);
  EXPECT_EQ(b.ColorMax(), clRed);
  EXPECT_EQ(b.ColorBackGnd(), clSilver);
  EXPECT_EQ(b.ColorMargin(), clSilver);
  // Only the sum is asserted here, but the pixel tests below rely on each side being 4: left and
  // top from (4, 4), bottom from row 24, right from the leftward start at x 295.
  EXPECT_EQ(b.MarginLeft() + b.MarginRight() + b.MarginTop() + b.MarginBottom(), 16);
  EXPECT_EQ(b.ColorGrid(), clBlack);
  EXPECT_EQ(b.GridDist(), 0);
  EXPECT_EQ(b.FrameStyleOuter(), fsRaised);
  EXPECT_EQ(b.FrameStyleInner(), fsLowered);
  EXPECT_EQ(b.ColorScheme(), csBWG);
  EXPECT_EQ(b.BackGroundImg(), "");
  EXPECT_TRUE(b.TextVisible());
  EXPECT_EQ(b.TextPosX(), 14);
  EXPECT_EQ(b.TextPosY(), 14);
  EXPECT_EQ(b.TextAlignment(), taCenter);
  EXPECT_EQ(b.TextAngle(), 0);
  EXPECT_EQ(b.TextDecPlaces(), 0);
}

// The default bar: 292 pixels of bar area from x = 4, value 10 of 0..100.
TEST(ProgBar, DefaultBarCoversATenthOfTheAreaFromTheLeft)
{
  // 292 × 10 / 100 = 29.2 rounds to 29 pixels, x 4..32; rows 4..23 are bar, and row 24 is already
  // bottom margin.
  PlainBar p(300, 28, dirRightward);
  EXPECT_EQ(Pixel(p.bar, 3, 14), clWhite);
  EXPECT_EQ(Pixel(p.bar, 4, 14), clBlue);
  EXPECT_EQ(Pixel(p.bar, 32, 14), clBlue);
  EXPECT_EQ(Pixel(p.bar, 33, 14), clSilver);
  EXPECT_EQ(Pixel(p.bar, 32, 4), clBlue);
  EXPECT_EQ(Pixel(p.bar, 32, 23), clBlue);
  EXPECT_EQ(Pixel(p.bar, 32, 24), clWhite);
}

TEST(ProgBar, BarLengthFollowsTheValueInEveryDirection)
{
  struct Case {
    TDirection direction;
    double value;
    int length;
    int firstX, firstY;  // a pixel at the bar's start
  } cases[] = {
      {dirRightward, 0, 0, 4, 14},    {dirRightward, 10, 29, 4, 14},  {dirRightward, 50, 146, 4, 14},
      {dirRightward, 100, 292, 4, 14}, {dirLeftward, 10, 29, 295, 14}, {dirLeftward, 100, 292, 295, 14},
      {dirUpward, 10, 19, 14, 195},   {dirUpward, 25, 48, 14, 195},   {dirUpward, 100, 192, 14, 195},
      {dirDownward, 25, 48, 14, 4},   {dirDownward, 100, 192, 14, 4},
  };
  for (const Case& c : cases) {
    const bool vertical = c.direction == dirUpward || c.direction == dirDownward;
    PlainBar p(vertical ? 28 : 300, vertical ? 200 : 28, c.direction);
    p.bar.SetPBarValue(c.value);
    EXPECT_EQ(p.Length(), c.length) << int(c.direction) << " at " << c.value;
    // A zero-length bar has no start pixel to check.
    if (c.length > 0) {
      EXPECT_EQ(Pixel(p.bar, c.firstX, c.firstY), clBlue) << int(c.direction) << " at " << c.value;
    }
  }
}

// A value of 101 gives 292 × 1.01 = 294.92 → 295 pixels, three into the right margin; huge and
// infinite values stop at 296, x 4..299, the control's edge. The reversed range keeps min 100 and
// max 0, so 90 gives (90 − 100) / (0 − 100) = 0.1 → 29 pixels.
TEST(ProgBar, ValuesOutsideTheRangeNeitherWrapNorHang)
{
  struct Case {
    const char* name;
    double min, max, value;
    int length;
  } cases[] = {
      {"just beyond max runs into the margin", 0, 100, 101, 295},
      {"far beyond max fills to the edge", 0, 100, 1e12, 296},
      {"infinitely beyond", 0, 100, std::numeric_limits<double>::infinity(), 296},
      {"below min draws nothing", 0, 100, -20, 0},
      {"not a number draws nothing", 0, 100, kBarNaN, 0},
      {"empty range draws nothing", 5, 5, 5, 0},
      {"reversed range", 100, 0, 90, 29},
  };
  for (const Case& c : cases) {
    PlainBar p(300, 28, dirRightward);
    p.bar.SetPBarMin(c.min);
    p.bar.SetPBarMax(c.max);
    p.bar.SetPBarValue(c.value);
    EXPECT_EQ(p.Length(), c.length) << c.name;
    // The gradient and grid paint paths run for each case too; whatever the value, the top-left
    // margin pixel (2, 2) must stay white.
    for (bool gradient : {true, false}) {
      p.bar.SetShowColorGradient(gradient);
      p.bar.SetGridDist(3);
      EXPECT_EQ(Pixel(p.bar, 2, 2), clWhite) << c.name;
    }
  }
}

// Unlike the separate SetPBarMin and SetPBarMax calls, which kept a reversed range above, SetRange
// swaps reversed bounds.
TEST(ProgBar, SetRangeSortsItsBounds)
{
  TProgBar b(nullptr);
  b.SetRange(5, 1);
  EXPECT_EQ(b.Min(), 1);
  EXPECT_EQ(b.Max(), 5);
}

// The default bar of 29 pixels through the ramp from blue to red.
TEST(ProgBar, ColourRampIsLaidOnTheBarByMappingMode)
{
  struct Case {
    TColorMapping mode;
    int firstEntry, lastEntry;
  } cases[] = {{cgmStretch, 0, 1023}, {cgmCover, 0, 98}, {cgmMove, 925, 1023}};
  for (const Case& c : cases) {
    PlainBar p(300, 28, dirRightward);
    p.bar.SetShowColorGradient(true);
    p.bar.SetColorMapMode(c.mode);
    EXPECT_EQ(Pixel(p.bar, 4, 14), p.bar.GetBarColorElem(c.firstEntry)) << int(c.mode);
    EXPECT_EQ(Pixel(p.bar, 32, 14), p.bar.GetBarColorElem(c.lastEntry)) << int(c.mode);
    EXPECT_EQ(Pixel(p.bar, 33, 14), clSilver) << int(c.mode);
  }
}

TEST(ProgBar, UpwardRampStartsAtTheBottom)
{
  PlainBar p(28, 200, dirUpward);
  p.bar.SetShowColorGradient(true);
  p.bar.SetPBarValue(25);  // 48 lines, rows 195 up to 148
  // The ramp runs from the bar's start, so upward the bottom row carries ColorMin and the top row
  // ColorMax.
  EXPECT_EQ(Pixel(p.bar, 14, 195), clBlue);
  EXPECT_EQ(Pixel(p.bar, 14, 148), clRed);
  EXPECT_EQ(Pixel(p.bar, 14, 147), clSilver);
  // The last line spans the full area width, columns 4..23, and column 24 is margin.
  EXPECT_EQ(Pixel(p.bar, 4, 148), clRed);
  EXPECT_EQ(Pixel(p.bar, 23, 148), clRed);
  EXPECT_EQ(Pixel(p.bar, 24, 148), clWhite);
}

TEST(ProgBar, OneLineBarShowsColorMax)
{
  PlainBar p(300, 28, dirRightward);
  p.bar.SetShowColorGradient(true);
  p.bar.SetPBarValue(0.3);  // round(0.876) = one line
  // A single line shows the last entry, ColorMax, not ColorMin.
  EXPECT_EQ(Pixel(p.bar, 4, 14), clRed);
  EXPECT_EQ(Pixel(p.bar, 5, 14), clSilver);
}

TEST(ProgBar, RampEndsRebuildTheEntriesBetween)
{
  TProgBar b(nullptr);
  // Each entry i is InterpolateColor(ColorMin, ColorMax, i / 1023), and setting either end
  // recomputes them all.
  EXPECT_EQ(b.GetBarColorElem(512), InterpolateColor(clBlue, clRed, 512 / 1023.0));
  b.SetColorMin(clLime);
  EXPECT_EQ(b.ColorMax(), clRed);
  EXPECT_EQ(b.GetBarColorElem(0), clLime);
  EXPECT_EQ(b.GetBarColorElem(1023), clRed);
  EXPECT_EQ(b.GetBarColorElem(512), InterpolateColor(clLime, clRed, 512 / 1023.0));
  b.SetColorMax(clWhite);
  EXPECT_EQ(b.GetBarColorElem(1), InterpolateColor(clLime, clWhite, 1 / 1023.0));

  // Single entries can be overridden after the ramp is built. Indices outside 0..1023 are ignored
  // when set and read back as clNone.
  b.SetBarColorElem(700, clFuchsia);
  EXPECT_EQ(b.GetBarColorElem(700), clFuchsia);
  for (int index : {-1, 1024, 100000}) {
    b.SetBarColorElem(index, clAqua);
    EXPECT_EQ(b.GetBarColorElem(index), clNone) << index;
  }
  // The out-of-range writes left the last real entry unchanged.
  EXPECT_EQ(b.GetBarColorElem(1023), clWhite);
}

// Decimals clamp to −2..10 and the angle to 0..360; the text position clamps to the control's
// default size, x 0..300 and y 0..28.
TEST(ProgBar, SettingsAreClamped)
{
  struct Case {
    const char* name;
    void (TProgBar::*set)(int);
    int (TProgBar::*get)() const;
    int value, stored;
  } cases[] = {
      {"decimals high", &TProgBar::SetTextDecPlaces, &TProgBar::TextDecPlaces, 12, 10},
      {"decimals low", &TProgBar::SetTextDecPlaces, &TProgBar::TextDecPlaces, -5, -2},
      {"decimals exponent", &TProgBar::SetTextDecPlaces, &TProgBar::TextDecPlaces, -1, -1},
      {"angle high", &TProgBar::SetTextAngle, &TProgBar::TextAngle, 400, 360},
      {"angle low", &TProgBar::SetTextAngle, &TProgBar::TextAngle, -10, 0},
      {"x low", &TProgBar::SetTextPosX, &TProgBar::TextPosX, -3, 0},
      {"x high", &TProgBar::SetTextPosX, &TProgBar::TextPosX, 1000, 300},
      {"y high", &TProgBar::SetTextPosY, &TProgBar::TextPosY, 50, 28},
      {"y inside", &TProgBar::SetTextPosY, &TProgBar::TextPosY, 20, 20},
  };
  for (const Case& c : cases) {
    TProgBar b(nullptr);
    (b.*c.set)(c.value);
    EXPECT_EQ((b.*c.get)(), c.stored) << c.name;
  }
}

// The handler receives the formatted value text. Non-negative decimals give rounded fixed
// notation; −1 and −2 give exponent notation with a leading space for the sign and two or four
// exponent digits. seen keeps the text of the last call, made after both settings are in place.
TEST(ProgBar, ValueTextFollowsTheDecimalsAndTheEvent)
{
  struct Case {
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {10, 0, "10"}, {12.345, 2, "12.35"}, {10, -1, " 1.0E+01"}, {10, -2, " 1.0E+0001"}, {-0.5, 1, "-0.5"},
  };
  for (const Case& c : cases) {
    TProgBar b(nullptr);
    std::string seen;
    b.OnShowValue = [&](TObject*, std::string& text) { seen = text; };
    b.SetPBarValue(c.value);
    b.SetTextDecPlaces(c.decimals);
    EXPECT_EQ(seen, c.text) << c.value << " with " << c.decimals;
  }
}

// Dark pixels of the value text inside columns x0..x1 of the bar area.
int InkBetween(TProgBar& b, int x0, int x1)
{
  // Rows 5..22 lie inside the bar area (rows 4..23), so frame and margin pixels are never counted.
  int ink = 0;
  for (int x = x0; x <= x1; ++x)
    for (int y = 5; y < 23; ++y)
      if (Pixel(b, x, y) == clBlack)
        ++ink;
  return ink;
}

// Value 0 keeps the blue bar off the text. "WWWW" is wide enough to reach past the 3-pixel band x
// 149..151 round the anchor, so the side left without ink shows the alignment.
TEST(ProgBar, ValueTextIsPlacedByItsAlignment)
{
  struct Case {
    TAlignment alignment;
    bool left, right;  // ink left and right of the anchor at x = 150
  } cases[] = {{taLeftJustify, false, true}, {taCenter, true, true}, {taRightJustify, true, false}};
  for (const Case& c : cases) {
    PlainBar p(300, 28, dirRightward);
    p.bar.SetPBarValue(0);
    p.bar.SetShowValue(true);
    p.bar.Font()->SetColor(clBlack);
    p.bar.SetTextPosX(150);
    p.bar.SetTextAlignment(c.alignment);
    p.bar.OnShowValue = [](TObject*, std::string& text) { text = "WWWW"; };
    p.bar.Repaint();
    EXPECT_EQ(InkBetween(p.bar, 100, 148) > 0, c.left) << int(c.alignment);
    EXPECT_EQ(InkBetween(p.bar, 152, 200) > 0, c.right) << int(c.alignment);
  }
}

TEST(ProgBar, EmptyOrHiddenTextDrawsNothing)
{
  PlainBar p(300, 28, dirRightward);
  p.bar.SetPBarValue(0);
  p.bar.Font()->SetColor(clBlack);
  p.bar.SetTextPosX(150);
  p.bar.SetShowValue(true);
  // With value 0 the default text draws ink round the anchor.
  EXPECT_GT(InkBetween(p.bar, 100, 200), 0);
  // A handler that empties the text must leave the whole bar area, x 4..295, without ink.
  p.bar.OnShowValue = [](TObject*, std::string& text) { text.clear(); };
  p.bar.Repaint();
  EXPECT_EQ(InkBetween(p.bar, 4, 295), 0);
  // Clearing the handler and hiding the value must also draw nothing.
  p.bar.OnShowValue = nullptr;
  p.bar.SetShowValue(false);
  EXPECT_EQ(InkBetween(p.bar, 4, 295), 0);
}

TEST(ProgBar, RotatedTextPaints)
{
  // Each angle, including the clamp limits 0 and 360, must still leave ink near the anchor.
  for (int angle : {0, 45, 90, 180, 270, 360}) {
    PlainBar p(300, 28, dirRightward);
    p.bar.Font()->SetColor(clBlack);
    p.bar.SetShowValue(true);
    p.bar.SetTextPosX(150);
    p.bar.SetTextAngle(angle);
    EXPECT_GT(InkBetween(p.bar, 100, 200), 0) << angle;
  }
}

// Lines sit at the bar start and every dist pixels after it, x = 4 + k·dist; distances 0 and 1
// draw no grid. With dist 5 that gives 4, 9, …, 29, and 34 is past the grid's reach; dist 29 puts
// its second line at 33, the one pixel beyond the bar end at 32.
TEST(ProgBar, GridLinesStartAtTheBarsStart)
{
  struct Case {
    int dist;
    int x;
    bool line;
  } cases[] = {
      {0, 4, false}, {1, 4, false}, {1, 5, false}, {5, 4, true}, {5, 5, false},
      {5, 9, true},  {5, 29, true}, {5, 33, false}, {29, 33, true}, {29, 32, false},
  };
  // The default bar covers x = 4..32; its grid reaches one pixel beyond.
  for (const Case& c : cases) {
    PlainBar p(300, 28, dirRightward);
    p.bar.SetColorGrid(clLime);
    p.bar.SetGridDist(c.dist);
    EXPECT_EQ(Pixel(p.bar, c.x, 14) == clLime, c.line) << "distance " << c.dist << " at x " << c.x;
  }
  // Upward, the grid counts from row 195: 195, 185 and so on. Row 145 is on that pitch but three
  // rows past the bar top at 148, so it stays silver.
  PlainBar up(28, 200, dirUpward);
  up.bar.SetColorGrid(clLime);
  up.bar.SetGridDist(10);
  up.bar.SetPBarValue(25);  // rows 148..195
  EXPECT_EQ(Pixel(up.bar, 14, 195), clLime);
  EXPECT_EQ(Pixel(up.bar, 14, 185), clLime);
  EXPECT_EQ(Pixel(up.bar, 14, 186), clBlue);
  EXPECT_EQ(Pixel(up.bar, 14, 145), clSilver);
}

// The outer frame is read at the control corner and one pixel in, and the inner frame at the bar
// area's corner (4, 4), which value 0 keeps clear of the bar. Styles other than fsSimple leave the
// bottom-left and top-right corner pixels in the margin colour.
TEST(ProgBar, FramesAreDrawnRoundControlAndBarArea)
{
  struct Case {
    TFrameStyle style;
    TColor outer00, outer11, outerBottomRight, innerTopLeft;
  } cases[] = {
      {fsRaised, clGray, clWhite, clBlack, clGray},
      {fsLowered, clGray, clBlack, clWhite, clGray},
      {fsSimple, clGray, clWhite, clGray, clGray},
      {fsEmbossed, clWhite, clGray, clGray, clWhite},
      {fsEngraved, clGray, clWhite, clWhite, clGray},
  };
  for (const Case& c : cases) {
    TProgBar b(nullptr);
    b.SetShowValue(false);
    b.SetColorMargin(clWhite);
    b.SetPBarValue(0);
    b.SetFrameStyleOuter(c.style);
    b.SetFrameStyleInner(c.style);
    EXPECT_EQ(Pixel(b, 0, 0), c.outer00) << int(c.style);
    EXPECT_EQ(Pixel(b, 1, 1), c.outer11) << int(c.style);
    EXPECT_EQ(Pixel(b, 299, 27), c.outerBottomRight) << int(c.style);
    EXPECT_EQ(Pixel(b, 4, 4), c.innerTopLeft) << int(c.style);
    if (c.style != fsSimple) {
      EXPECT_EQ(Pixel(b, 0, 27), clWhite) << "corner takes the margin colour";
      EXPECT_EQ(Pixel(b, 299, 0), clWhite) << "corner takes the margin colour";
    }
  }
  TProgBar b(nullptr);
  b.SetColorScheme(csSystem);
  // The system scheme draws the outer corner in the system shadow colour, converted to RGB for the
  // comparison.
  EXPECT_EQ(Pixel(b, 0, 0), ColorToRGB(clBtnShadow));
}

std::string TempFileName(const std::string& name)
{
  return (std::filesystem::temp_directory_path() / ("progbar_test_" + name)).string();
}

TEST(ProgBar, BackgroundPictureIsStretchedOverTheBarArea)
{
  // The inner scope destroys the bitmap once it has been saved, before the bar loads the file.
  const std::string file = TempFileName("green.bmp");
  {
    TBitmap picture(2, 2);
    picture.Canvas()->Brush()->SetColor(clGreen);
    picture.Canvas()->FillRect(Rect(0, 0, 2, 2));
    picture.SaveToFile(file);
  }
  PlainBar p(300, 28, dirRightward);
  p.bar.SetBakGndFile(file);
  EXPECT_EQ(p.bar.BackGroundImg(), file);
  // The 2×2 picture is stretched over the bar area, the bar is drawn on top, and the margin keeps
  // its colour.
  EXPECT_EQ(Pixel(p.bar, 200, 14), clGreen);
  EXPECT_EQ(Pixel(p.bar, 20, 14), clBlue);
  EXPECT_EQ(Pixel(p.bar, 2, 14), clWhite);

  // A file that cannot be loaded keeps both the previous picture and its stored name.
  p.bar.SetBakGndFile(TempFileName("missing.bmp"));
  EXPECT_EQ(p.bar.BackGroundImg(), file) << "an unreadable file changes nothing";
  EXPECT_EQ(Pixel(p.bar, 200, 14), clGreen);

  // An empty name drops the picture, and the area shows silver again.
  p.bar.SetBakGndFile("");
  EXPECT_EQ(p.bar.BackGroundImg(), "");
  EXPECT_EQ(Pixel(p.bar, 200, 14), clSilver);
  std::filesystem::remove(file);
}

// Assign copies range, value, direction, the ramp with its individually set entries, margins, text
// settings, scheme, frames and the OnShowValue handler. The copy repaints, so the copied handler
// fires.
TEST(ProgBar, AssignCopiesSettingsRampAndHandler)
{
  TProgBar a(nullptr);
  a.SetRange(-5, 5);
  a.SetPBarValue(2);
  a.SetDirection(dirUpward);
  a.SetColorMin(clLime);
  a.SetBarColorElem(300, clFuchsia);
  a.SetMarginLeft(9);
  a.SetTextAngle(90);
  a.SetColorScheme(csSystem);
  a.SetFrameStyleInner(fsEngraved);
  int shown = 0;
  a.OnShowValue = [&](TObject*, std::string&) { ++shown; };

  TProgBar b(nullptr);
  b.Assign(&a);
  EXPECT_EQ(b.Min(), -5);
  EXPECT_EQ(b.Max(), 5);
  EXPECT_EQ(b.Value(), 2);
  EXPECT_EQ(b.Direction(), dirUpward);
  EXPECT_EQ(b.ColorMin(), clLime);
  EXPECT_EQ(b.GetBarColorElem(300), clFuchsia);
  EXPECT_EQ(b.MarginLeft(), 9);
  EXPECT_EQ(b.TextAngle(), 90);
  EXPECT_EQ(b.ColorScheme(), csSystem);
  EXPECT_EQ(b.FrameStyleInner(), fsEngraved);
  EXPECT_GT(shown, 0) << "the handler came along and the copy repainted";

  TGradFill other(nullptr);
  // Assigning from a different control class throws instead of copying.
  EXPECT_THROW(b.Assign(&other), EAssignError);
}

// Covers zero size, areas smaller than their margins, negative margins, a 3-pixel-wide vertical
// bar, an overrunning value and an uneven angle, each in every mapping mode with grid and gradient
// on. Passing means painting finished without fault.
TEST(ProgBar, OddGeometriesPaintWithoutFault)
{
  struct Case {
    int w, h, margin;
    TDirection direction;
  } cases[] = {
      {0, 0, 4, dirRightward}, {1, 1, 4, dirUpward},    {8, 8, 4, dirLeftward},
      {5, 5, 10, dirDownward}, {300, 28, -3, dirRightward}, {3, 300, 0, dirUpward},
  };
  for (const Case& c : cases) {
    for (TColorMapping mode : {cgmCover, cgmStretch, cgmMove}) {
      TProgBar b(nullptr);
      b.SetBounds(0, 0, c.w, c.h);
      b.SetMarginLeft(c.margin);
      b.SetMarginRight(c.margin);
      b.SetMarginTop(c.margin);
      b.SetMarginBottom(c.margin);
      b.SetDirection(c.direction);
      b.SetShowColorGradient(true);
      b.SetColorMapMode(mode);
      b.SetGridDist(2);
      b.SetFrameStyleOuter(fsEmbossed);
      b.SetPBarValue(150);
      b.SetTextAngle(123);
      b.Repaint();
    }
  }
}

}  // namespace
