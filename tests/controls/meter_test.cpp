/*
 * Tests a round dial meter. The cases cover the geometry of each layout, turning pixels into scale
 * values, threshold events and lamps, clamping of the value, range, thresholds and settings, how
 * the scale, bands, needles, pivot cover, caption and frame are drawn, pictures loaded from
 * temporary files, deferred settling while loading, and robustness against odd sizes and ranges.
 * Most pixel checks read the meter right after a setter, with no Repaint in between, so those
 * setters repaint the bitmap themselves. Counts replaces the meter's event handlers with counters.
 * PointOf gives where a scale value lies at a given percent of the radius, so checks do not depend
 * on fixed coordinates.
 */
#include "controls/meter.h"

#include <gtest/gtest.h>

#include "common/control_pixel.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

using namespace vrk;

namespace {

// Used to show that value and bound setters ignore not-a-number.
constexpr double kMeterNaN = std::numeric_limits<double>::quiet_NaN();

using testsupport::Pixel;

// True when colour is at (x, y) or one of its eight neighbours.
bool Near(TControl& c, int x, int y, TColor colour)
{
  // Searches a 3 by 3 block, so a pixel of rounding between the computed point and the drawn
  // stroke does not fail a check.
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy)
      if (Pixel(c, x + dx, y + dy) == colour)
        return true;
  return false;
}

// Percent is the distance from the pivot as a share of the full radius. PointOf(m, 0, 0) is the
// pivot itself; percent 100 lies on the scale's rim.
TPoint PointOf(const TMeter& m, double value, double percent)
{
  TPoint p;
  m.ConvertToPixelCoords(value, percent, p.X, p.Y);
  return p;
}

// Events of the meter, counted.
struct Counts {
  // The constructor replaces the meter's four handlers, so only one Counts should be attached to a
  // meter at a time.
  int over = 0, under = 0, normal = 0, rendered = 0;
  explicit Counts(TMeter& m)
  {
    m.OnOverFlow = [this](TObject*) { ++over; };
    m.OnUnderFlow = [this](TObject*) { ++under; };
    m.OnNormalRange = [this](TObject*) { ++normal; };
    m.OnMeterRendered = [this](TObject*, TCanvas*) { ++rendered; };
  }
};

// Interior pixels of the two lamps of a default-sized meter.
constexpr int kHighLampX = 297 - 10 - 18 + 4;
constexpr int kLowLampX = 10 + 8 + 4;
// These lamp points fit only the default 297 by 209 meter; the tests that use them never resize
// it.
constexpr int kLampY = 8 + 8 + 4;

TEST(Meter, NewMeterHasItsDefaults)
{
  TMeter m(nullptr);
  EXPECT_EQ(m.Width(), 297);
  EXPECT_EQ(m.Height(), 209);
  EXPECT_EQ(m.Value(), 0);
  EXPECT_EQ(m.MeterMinValue(), 0);
  EXPECT_EQ(m.MeterMaxValue(), 1);
  EXPECT_EQ(m.ThresholdLow(), 0);
  EXPECT_EQ(m.ThresholdHigh(), 1);
  EXPECT_EQ(m.MeterLayout(), mlCirc90);
  EXPECT_EQ(m.MeterNrTicks(), 3);
  EXPECT_EQ(m.MeterDecPlaces(), 1);
  EXPECT_EQ(m.ColorSclBkNorm(), 0x0080FF);
  EXPECT_EQ(m.ColorCover(), clBtnFace);
  EXPECT_EQ(m.FrameStyle(), fsRaised);
  // Packs the three rims into decimal digits: top 8, bottom 1, side 1 give 8 * 100 + 1 * 10 + 1 =
  // 811.
  EXPECT_EQ(m.RimTop() * 100 + m.RimBottom() * 10 + m.RimSide(), 800 + 100 + 10);
  EXPECT_EQ(m.AnchorSize(), 24);
  EXPECT_TRUE(m.NeedleLayout()->Visible());
  EXPECT_FALSE(m.NeedleLayoutSec()->Visible());
  EXPECT_EQ(m.NeedleLayout()->HeadSize(), 20);
  EXPECT_EQ(m.NeedleLayout()->HeadAngle(), 30);
  EXPECT_EQ(m.NeedleLayout()->ColorBody(), clSilver);
}

// 297 x 209 with the default rims: cx 148, the dial bottom at 199.
TEST(Meter, GeometryFollowsTheLayout)
{
  // In every layout, the middle of the range lies straight above the pivot at x 148. The minimum
  // moves further round as the span grows; at 360 degrees it lies straight below the pivot.
  struct Case {
    TMeterLayout layout;
    TPoint top;   // middle of the range at full radius
    TPoint left;  // minimum at full radius
  } cases[] = {
      {mlCirc90, {148, 16}, {24, 67}},    {mlCirc120, {148, 40}, {18, 116}},
      {mlCirc180, {148, 61}, {18, 191}},  {mlCirc270, {148, 16}, {76, 191}},
      {mlCirc300, {148, 16}, {101, 191}},  {mlCirc360, {148, 16}, {148, 192}},
  };
  for (const Case& c : cases) {
    TMeter m(nullptr);
    m.SetMeterLayout(c.layout);
    EXPECT_EQ(PointOf(m, 0.5, 100), c.top) << int(c.layout);
    EXPECT_EQ(PointOf(m, 0, 100), c.left) << int(c.layout);
  }
}

// The span is centred on 180 degrees: 90 runs from 135 to 225. 180 runs from 90 to 270, so value
// 0.25 sits at 90 + 0.25 * 180 = 135. 360 runs from 0 to 360.
TEST(Meter, NeedleAngleRunsFromMinToMaxAcrossTheSpan)
{
  struct Case {
    TMeterLayout layout;
    double value, angle;
  } cases[] = {
      {mlCirc90, 0, 135},   {mlCirc90, 0.5, 180},   {mlCirc90, 1, 225},  {mlCirc180, 0, 90},
      {mlCirc180, 0.25, 135}, {mlCirc270, 1, 315}, {mlCirc360, 0, 0},   {mlCirc360, 1, 360},
  };
  for (const Case& c : cases) {
    TMeter m(nullptr);
    m.SetMeterLayout(c.layout);
    EXPECT_DOUBLE_EQ(m.CalcNeedleAngle(c.value), c.angle) << int(c.layout) << " at " << c.value;
  }
}

// With the range -10 to 10, straight up is the middle value 0 in every layout. For 90, straight
// down and 50 pixels to the right both fall outside the arc, and up-left at 45 degrees is exactly
// the minimum. For 180, right is 10 and left is -10; for 360, straight down is -10. The out-value
// starts at 99, and the 0 expected in the outside cases shows it is written even then.
TEST(Meter, PixelsConvertToScaleValues)
{
  struct Case {
    TMeterLayout layout;
    int dx, dy;  // from the pivot
    bool within;
    double value;
  } cases[] = {
      {mlCirc90, 0, -50, true, 0},     {mlCirc120, 0, -50, true, 0}, {mlCirc180, 0, -50, true, 0},
      {mlCirc270, 0, -50, true, 0},    {mlCirc300, 0, -50, true, 0}, {mlCirc360, 0, -50, true, 0},
      {mlCirc90, 0, 50, false, 0},     {mlCirc90, 50, 0, false, 0},  {mlCirc180, 50, 0, true, 10},
      {mlCirc180, -50, 0, true, -10},  {mlCirc360, 0, 50, true, -10}, {mlCirc90, -50, -50, true, -10},
  };
  for (const Case& c : cases) {
    TMeter m(nullptr);
    m.SetMeterLayout(c.layout);
    m.SetMinValue(-10);
    m.SetMaxValue(10);
    const TPoint centre = PointOf(m, 0, 0);
    double value = 99;
    EXPECT_EQ(m.ConvertPixelToValue(centre.X + c.dx, centre.Y + c.dy, value), c.within) << int(c.layout);
    EXPECT_NEAR(value, c.value, 1e-9) << int(c.layout) << " at " << c.dx << ", " << c.dy;
  }
}

// 40 pixels above the pivot is the middle value 0.5. 5 pixels below the pivot is outside. The
// shift state passes through unchanged.
TEST(Meter, MouseMovesReportScaleValues)
{
  TMeter m(nullptr);
  std::vector<std::pair<bool, double>> seen;
  m.OnMouseMoveInMeter = [&](TObject*, bool within, TShiftState shift, double v) {
    EXPECT_EQ(shift, ssShift);
    seen.emplace_back(within, v);
  };
  const TPoint centre = PointOf(m, 0, 0);
  m.HandleMouseMove(ssShift, centre.X, centre.Y - 40);
  m.HandleMouseMove(ssShift, centre.X, centre.Y + 5);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(seen[0].first);
  EXPECT_NEAR(seen[0].second, 0.5, 1e-9);
  EXPECT_FALSE(seen[1].first);
}

// A count of 0 or more comes back unchanged (3). A negative count asks for one to be worked out
// from the range: width 1 gives 2, 20 gives 1, 500 gives 0, while 1e7 or an empty range gives -1.
TEST(Meter, CalcMPicksDecimalsOnlyWhenAsked)
{
  struct Case {
    int decimals;
    double a, b;
    int result;
  } cases[] = {{-2, 0, 1, 2}, {-2, 0, 500, 0}, {3, 0, 1, 3}, {-2, 0, 1e7, -1}, {-2, 1, 1, -1}, {-2, 0, 20, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(TMeter::CalcM(c.decimals, c.a, c.b), c.result) << c.decimals << " for " << c.a << ".." << c.b;
}

// With thresholds 0.2 and 0.8, a value equal to a threshold counts as beyond it: 0.8 fires
// overflow and lights the high lamp, and 0.2 fires underflow. 5 is clamped to 1 and is over. Each
// fresh meter fires exactly one event per SetValue.
TEST(Meter, ValueAgainstThresholdsFiresEventsAndLightsLamps)
{
  struct Case {
    double value;
    int over, normal, under;
    bool highLit, lowLit;
  } cases[] = {
      {0.9, 1, 0, 0, true, false}, {0.5, 0, 1, 0, false, false}, {0.2, 0, 0, 1, false, true},
      {0.8, 1, 0, 0, true, false}, {0.1, 0, 0, 1, false, true},  {5, 1, 0, 0, true, false},
  };
  for (const Case& c : cases) {
    TMeter m(nullptr);
    m.SetLowThreshold(0.2);
    m.SetHighThreshold(0.8);
    Counts n(m);
    m.SetValue(c.value);
    EXPECT_EQ(n.over, c.over) << c.value;
    EXPECT_EQ(n.normal, c.normal) << c.value;
    EXPECT_EQ(n.under, c.under) << c.value;
    EXPECT_EQ(Pixel(m, kHighLampX, kLampY), c.highLit ? clRed : clGray) << c.value;
    EXPECT_EQ(Pixel(m, kLowLampX, kLampY), c.lowLit ? clRed : clGray) << c.value;
  }
}

// Setting 1 again after 5 was clamped to 1 stores no change, so it fires no event and no repaint.
TEST(Meter, ValueIsClampedAndAnUnchangedValueDoesNothing)
{
  TMeter m(nullptr);
  Counts n(m);
  m.SetValue(5);
  EXPECT_EQ(m.Value(), 1);
  EXPECT_EQ(n.over, 1);
  const int painted = n.rendered;
  m.SetValue(1);
  EXPECT_EQ(n.over, 1);
  EXPECT_EQ(n.rendered, painted);
  m.SetValue(-3);
  EXPECT_EQ(m.Value(), 0);
  m.SetValue(kMeterNaN);
  EXPECT_EQ(m.Value(), 0) << "not a number is ignored";
}

// Hiding the main needle stops its threshold events and lamps, but the pixel check at value 1
// still finds its lime body.
TEST(Meter, HiddenMainNeedleFiresNothingButIsDrawn)
{
  TMeter m(nullptr);
  m.NeedleLayout()->SetVisible(false);
  m.NeedleLayout()->SetThickness(10);
  m.NeedleLayout()->SetColorBody(clLime);
  Counts n(m);
  m.SetValue(1);
  EXPECT_EQ(n.over + n.normal + n.under, 0);
  EXPECT_EQ(Pixel(m, kHighLampX, kLampY), clGray);
  EXPECT_EQ(Pixel(m, kLowLampX, kLampY), clGray);
  const TPoint p = PointOf(m, 1, 50);
  EXPECT_TRUE(Near(m, p.X, p.Y, clLime));
}

// While the second needle is hidden, its value is stored but touches no event or lamp. Once
// visible, it drives them, which turns off the high lamp lit by the main needle. Its value is
// clamped too.
TEST(Meter, SecondNeedleSetsLampsOnlyWhileVisible)
{
  TMeter m(nullptr);
  m.SetLowThreshold(0.2);
  m.SetHighThreshold(0.8);
  Counts n(m);
  m.SetValue(0.9);
  m.SetValue2(0.5);  // hidden: the main needle keeps its lamp
  EXPECT_EQ(m.ValueSec(), 0.5);
  EXPECT_EQ(n.normal, 0);
  EXPECT_EQ(Pixel(m, kHighLampX, kLampY), clRed);

  m.NeedleLayoutSec()->SetVisible(true);
  m.SetValue2(0.1);
  EXPECT_EQ(n.under, 1);
  EXPECT_EQ(Pixel(m, kHighLampX, kLampY), clGray);
  EXPECT_EQ(Pixel(m, kLowLampX, kLampY), clRed);
  m.SetValue2(7);
  EXPECT_EQ(m.ValueSec(), 1);
}

// Raising the minimum to 5 past the maximum of 1 pushes the maximum to 6. The value and both
// thresholds are pulled up to 5. Lowering the maximum to -3 pulls the minimum to -4 in the same
// way.
TEST(Meter, RangeBoundsPushEachOtherAndPullValuesIn)
{
  TMeter m(nullptr);
  m.SetValue(0.5);
  m.SetMinValue(5);
  EXPECT_EQ(m.MeterMaxValue(), 6);
  EXPECT_EQ(m.Value(), 5);
  EXPECT_EQ(m.ThresholdLow(), 5);
  EXPECT_EQ(m.ThresholdHigh(), 5);

  m.SetMinValue(1e300);
  EXPECT_GT(m.MeterMaxValue(), 1e300) << "one unit lost in rounding still parts the bounds";
  m.SetMinValue(std::numeric_limits<double>::infinity());
  m.SetMaxValue(kMeterNaN);
  EXPECT_EQ(m.MeterMinValue(), 1e300) << "bounds that are not finite are ignored";

  TMeter k(nullptr);
  k.SetValue(0.5);
  k.SetMaxValue(-3);
  EXPECT_EQ(k.MeterMinValue(), -4);
  EXPECT_EQ(k.Value(), -3);
  EXPECT_EQ(k.ThresholdLow(), -3);
  EXPECT_EQ(k.ThresholdHigh(), -3);
}

TEST(Meter, ThresholdsStayOrderedAndSetTheLamps)
{
  TMeter m(nullptr);
  m.SetHighThreshold(0.6);
  m.SetValue(0.5);
  Counts n(m);
  m.SetLowThreshold(0.7);
  EXPECT_EQ(m.ThresholdHigh(), 0.7);
  EXPECT_EQ(n.under, 1);
  EXPECT_EQ(Pixel(m, kLowLampX, kLampY), clRed);

  m.SetHighThreshold(0.3);
  EXPECT_EQ(m.ThresholdLow(), 0.3);
  EXPECT_EQ(n.over, 1);
  EXPECT_EQ(Pixel(m, kHighLampX, kLampY), clRed);

  m.SetLowThreshold(-4);
  EXPECT_EQ(m.ThresholdLow(), 0);
  m.SetHighThreshold(9);
  EXPECT_EQ(m.ThresholdHigh(), 1);
}

// Each case sets a value out of bounds and expects the clamped one: ticks 2 to 21, decimals 0 to
// 4, head angle at most 180, needle length at most 100 percent, band width 0 to 100.
TEST(Meter, SettingsAreClamped)
{
  TMeter m(nullptr);
  const struct {
    const char* name;
    std::function<void(int)> set;
    std::function<double()> get;
    int value;
    double stored;
  } cases[] = {
      {"ticks low", [&](int v) { m.SetMeterNrTicks(v); }, [&] { return m.MeterNrTicks(); }, 1, 2},
      {"ticks high", [&](int v) { m.SetMeterNrTicks(v); }, [&] { return m.MeterNrTicks(); }, 50, 21},
      {"decimals", [&](int v) { m.SetMeterDecPlaces(v); }, [&] { return m.MeterDecPlaces(); }, 7, 4},
      {"decimals low", [&](int v) { m.SetMeterDecPlaces(v); }, [&] { return m.MeterDecPlaces(); }, -1, 0},
      {"head angle", [&](int v) { m.NeedleLayout()->SetHeadAngle(v); }, [&] { return m.NeedleLayout()->HeadAngle(); },
       200, 180},
      {"needle length", [&](int v) { m.NeedleLayout()->SetPercentNeedleLength(v); },
       [&] { return m.NeedleLayout()->PercentNeedleLength(); }, 150, 100},
      {"band width low", [&](int v) { m.SetScaleBkWidth(v); }, [&] { return m.ScaleBkWidth(); }, -5, 0},
      {"band width high", [&](int v) { m.SetScaleBkWidth(v); }, [&] { return m.ScaleBkWidth(); }, 101, 100},
  };
  for (const auto& c : cases) {
    c.set(c.value);
    EXPECT_EQ(c.get(), c.stored) << c.name;
  }
}

// The handler sees every label in drawing order; the default range 0 to 1 gives six labels in
// steps of 0.2, from the left. With -50 to 250, three ticks give steps of 100 starting at 0, and
// five ticks give steps of 50 starting at -50.
TEST(Meter, ScaleLabelsFollowTheTickSpacing)
{
  TMeter m(nullptr);
  std::vector<std::string> labels;
  std::vector<TPoint> corners;
  m.OnBeforeDrawScaleLabel = [&](TObject*, TCanvas*, std::string& label, int x, int y) {
    labels.push_back(label);
    corners.push_back({x, y});
  };
  m.Repaint();
  EXPECT_EQ(labels, (std::vector<std::string>{"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}));
  ASSERT_EQ(corners.size(), 6u);
  EXPECT_LT(corners.front().X, corners.back().X) << "minimum on the left";

  m.SetMinValue(-50);
  m.SetMaxValue(250);
  m.SetMeterDecPlaces(0);
  const struct {
    int ticks;
    std::vector<std::string> labels;
  } cases[] = {
      {3, {"0", "100", "200"}},  // the first major tick lies beyond the minimum
      {5, {"-50", "0", "50", "100", "150", "200", "250"}},
  };
  for (const auto& c : cases) {
    m.SetMeterNrTicks(c.ticks);
    labels.clear();
    m.Repaint();
    EXPECT_EQ(labels, c.labels) << c.ticks;
  }
}

// Needles are suppressed and the scale is lime, with its line and short ticks off, so black pixels
// in the upper band can only come from label text. The first count uses the meter's first
// painting; after the handler is set, Repaint is needed to apply it.
TEST(Meter, LabelHandlerMayChangeOrSuppressTheText)
{
  TMeter m(nullptr);
  m.SetColorScale(clLime);
  m.SetMeterShortTicks(false);
  m.SetMeterScaleLine(false);
  m.Font()->SetColor(clBlack);
  m.OnBeforeDrawNeedle = [](TObject*, TCanvas*, bool& drawn) { drawn = true; };
  auto inkInLabelRing = [&] {
    int ink = 0;
    for (int x = 40; x < 257; ++x)
      for (int y = 10; y < 80; ++y)
        if (Pixel(m, x, y) == clBlack)
          ++ink;
    return ink;
  };
  EXPECT_GT(inkInLabelRing(), 0);
  m.OnBeforeDrawScaleLabel = [](TObject*, TCanvas*, std::string& label, int, int) { label.clear(); };
  m.Repaint();
  EXPECT_EQ(inkInLabelRing(), 0);
}

// r is the full radius in pixels, and percent turns "pixels in from the rim" into a percent.
// Labels are 0.2 apart, so 0.6 has a major tick, 8 pixels long. 0.65, 0.45 and 0.1 have minor
// ticks, 4 pixels long. Turning short ticks off removes the minor ones; hiding the scale removes
// all of them.
TEST(Meter, MajorAndMinorTicksHaveTheirLengths)
{
  TMeter m(nullptr);
  m.SetMeterScaleLine(false);
  m.NeedleLayout()->SetVisible(false);
  m.SetValue(0);
  const double r = PointOf(m, 0, 0).Y - PointOf(m, 0.5, 100).Y;  // 175
  auto percent = [&](double inward) { return 100 * (r - inward) / r; };
  struct Case {
    double value;
    double inward;
    bool ink;
  } cases[] = {
      {0.6, 2, true}, {0.6, 6, true},  {0.6, 10, false},  // major: 8 pixels
      {0.65, 2, true}, {0.65, 6, false},                   // minor: 4 pixels
      {0.45, 2, true}, {0.1, 2, true},
  };
  for (const Case& c : cases) {
    const TPoint p = PointOf(m, c.value, percent(c.inward));
    EXPECT_EQ(Near(m, p.X, p.Y, clNavy), c.ink) << c.value << " at " << c.inward << " inward";
  }
  m.SetMeterShortTicks(false);
  const TPoint p = PointOf(m, 0.65, percent(2));
  EXPECT_FALSE(Near(m, p.X, p.Y, clNavy));
  m.SetScaleVisible(false);
  const TPoint q = PointOf(m, 0.6, percent(2));
  EXPECT_FALSE(Near(m, q.X, q.Y, clNavy));
}

// With thresholds 0.2 and 0.8 and a band 20 percent wide, the band at 90 percent is lime below,
// 0x0080FF between and red above. It still shows at 101 percent. At 70 and 50 percent the white
// dial shows.
TEST(Meter, RangeBandsColourTheRingByThreshold)
{
  TMeter m(nullptr);
  m.SetScaleVisible(false);
  m.NeedleLayout()->SetVisible(false);
  m.SetLowThreshold(0.2);
  m.SetHighThreshold(0.8);
  m.SetScaleBkWidth(20);
  m.SetScaleBkVisible(true);
  struct Case {
    double value, percent;
    TColor colour;
  } cases[] = {
      {0.1, 90, clLime}, {0.5, 90, 0x0080FF}, {0.9, 90, clRed}, {0.5, 101, 0x0080FF},
      {0.5, 70, clWhite}, {0.1, 50, clWhite},
  };
  for (const Case& c : cases) {
    const TPoint p = PointOf(m, c.value, c.percent);
    EXPECT_EQ(Pixel(m, p.X, p.Y), c.colour) << c.value << " at " << c.percent << "%";
  }
  m.SetScaleBkVisible(false);
  const TPoint p = PointOf(m, 0.1, 90);
  EXPECT_EQ(Pixel(m, p.X, p.Y), clWhite);
}

// An 8-pixel lime needle covers only its own value at half radius, and it reaches close to the
// rim.
TEST(Meter, NeedlePointsAtTheValue)
{
  for (double value : {0.0, 0.25, 0.5, 0.75, 1.0}) {
    TMeter m(nullptr);
    m.NeedleLayout()->SetThickness(8);
    m.NeedleLayout()->SetColorBody(clLime);
    m.SetValue(value);
    for (double other : {0.0, 0.25, 0.5, 0.75, 1.0}) {
      const TPoint p = PointOf(m, other, 50);
      EXPECT_EQ(Pixel(m, p.X, p.Y) == clLime, other == value) << "value " << value << ", looking at " << other;
    }
    const TPoint tip = PointOf(m, value, 100 * (175 - 4 - 10) / 175.0);
    EXPECT_TRUE(Near(m, tip.X, tip.Y, clLime)) << value;
  }
}

// The main needle stays at value 0 while the second shows 1. The shadow with dx -12 is found 12
// pixels right of the main needle's point. A handler that sets drawn to true suppresses both
// needles after the Repaint.
TEST(Meter, SecondNeedleShadowAndHandlerChangeWhatIsDrawn)
{
  TMeter m(nullptr);
  m.NeedleLayout()->SetThickness(8);
  m.NeedleLayout()->SetColorBody(clLime);
  m.NeedleLayoutSec()->SetThickness(8);
  m.NeedleLayoutSec()->SetColorBody(clFuchsia);
  m.NeedleLayoutSec()->SetVisible(true);
  m.SetValue2(1);
  const TPoint main = PointOf(m, 0, 50);
  const TPoint sec = PointOf(m, 1, 50);
  EXPECT_EQ(Pixel(m, main.X, main.Y), clLime);
  EXPECT_EQ(Pixel(m, sec.X, sec.Y), clFuchsia);

  m.NeedleLayout()->SetShadowDx(-12);
  m.NeedleLayout()->SetShadowColor(clAqua);
  EXPECT_EQ(Pixel(m, main.X + 12, main.Y), clAqua);

  m.OnBeforeDrawNeedle = [](TObject*, TCanvas*, bool& drawn) { drawn = true; };
  m.Repaint();
  EXPECT_NE(Pixel(m, main.X, main.Y), clLime);
  EXPECT_NE(Pixel(m, sec.X, sec.Y), clFuchsia);
}

// The writer copies the layout instead of keeping the pointer. The copy still repaints the meter
// once on a real change, and not at all when the same head size is set again.
TEST(Meter, NeedleLayoutWritersCopyAndRepaint)
{
  TMeter m(nullptr);
  Counts n(m);
  TNeedleLayout given;
  given.SetColorBody(clLime);
  given.SetThickness(8);
  given.SetVisible(true);
  m.SetNeedleLayoutSec(&given);
  EXPECT_NE(m.NeedleLayoutSec(), &given);
  EXPECT_TRUE(m.NeedleLayoutSec()->Visible());
  EXPECT_EQ(m.NeedleLayoutSec()->ColorBody(), clLime);
  const int painted = n.rendered;
  EXPECT_GT(painted, 0);
  m.NeedleLayoutSec()->SetHeadSize(12);
  EXPECT_EQ(n.rendered, painted + 1) << "the copied layout still reports to the meter";
  m.NeedleLayoutSec()->SetHeadSize(12);
  EXPECT_EQ(n.rendered, painted + 1);
}

// With teal as the cover colour, teal shows on the pivot cover, on the part below the pivot that
// joins the bottom rim, and on the side rim. A lamp switched off is white instead of gray. The 360
// layout covers a full disc.
TEST(Meter, LampsAndPivotCoverAreDrawn)
{
  TMeter m(nullptr);
  m.SetColorCover(clTeal);
  EXPECT_EQ(Pixel(m, kHighLampX, kLampY), clGray);
  const TPoint centre = PointOf(m, 0, 0);
  EXPECT_EQ(Pixel(m, centre.X, centre.Y - 10), clTeal) << "pivot cover";
  EXPECT_EQ(Pixel(m, centre.X, centre.Y + 5), clTeal) << "cover joins the bottom rim";
  EXPECT_EQ(Pixel(m, 3, 100), clTeal) << "side rim";
  m.SetLimWatchHighOn(false);
  EXPECT_EQ(Pixel(m, kHighLampX, kLampY), clWhite);
  m.SetAnchorCovered(false);
  EXPECT_NE(Pixel(m, centre.X, centre.Y - 10), clTeal);
  m.SetMeterLayout(mlCirc360);
  m.SetAnchorCovered(true);
  const TPoint c360 = PointOf(m, 0, 0);
  EXPECT_EQ(Pixel(m, c360.X + 10, c360.Y + 5), clTeal) << "full disc";
}

// Needles are suppressed, so lime pixels come only from the caption font. Their bounding box must
// be centred within 3 pixels of x 148, and within 6 pixels of 58 above the pivot. An empty label
// removes them all.
TEST(Meter, CaptionIsCentredAboveThePivotInItsOwnFont)
{
  TMeter m(nullptr);
  m.OnBeforeDrawNeedle = [](TObject*, TCanvas*, bool& drawn) { drawn = true; };
  TFont font;
  font.SetColor(clLime);
  font.SetHeight(-20);
  m.SetFontCaption(&font);
  m.SetUnitLabel("WWW");
  EXPECT_EQ(m.FontCaption()->Color(), clLime);
  // R = 175: the caption's middle about 58 pixels above the pivot at (148, 191).
  int left = 1000, right = -1, top = 1000, bottom = -1;
  for (int x = 20; x < 277; ++x)
    for (int y = 100; y < 180; ++y)
      if (Pixel(m, x, y) == clLime) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  ASSERT_GE(right, 0);
  EXPECT_NEAR((left + right) / 2.0, 148, 3);
  EXPECT_NEAR((top + bottom) / 2.0, 191 - 58, 6);
  m.SetUnitLabel("");
  int lime = 0;
  for (int x = left; x <= right; ++x)
    for (int y = top; y <= bottom; ++y)
      lime += Pixel(m, x, y) == clLime;
  EXPECT_EQ(lime, 0);
}

// Reads the outermost corner pixels, (0, 0) and (296, 208), of the default size for each style and
// colour scheme.
TEST(Meter, FrameUsesTheColourScheme)
{
  struct Case {
    TFrameStyle style;
    TColorScheme scheme;
    TColor topLeft, bottomRight;
  } cases[] = {
      {fsRaised, csBWG, clWhite, clGray},   {fsLowered, csBWG, clGray, clWhite},
      {fsSimple, csBWG, clWhite, clWhite},  {fsRaised, csSystem, ColorToRGB(clBtnHighlight), ColorToRGB(clBtnShadow)},
      {fsEmbossed, csBWG, clWhite, clGray}, {fsEngraved, csBWG, clGray, clWhite},
  };
  for (const Case& c : cases) {
    TMeter m(nullptr);
    m.SetColorCover(clTeal);
    m.SetColorScheme(c.scheme);
    m.SetFrameStyle(c.style);
    EXPECT_EQ(Pixel(m, 0, 0), c.topLeft) << int(c.style);
    EXPECT_EQ(Pixel(m, 296, 208), c.bottomRight) << int(c.style);
  }
}

// The prefix keeps these files apart from others in the shared temporary folder.
std::string TempPath(const std::string& name)
{
  return (std::filesystem::temp_directory_path() / ("meter_test_" + name)).string();
}

// Fills the whole picture with border and then the inside from 2 pixels in with fill, which leaves
// a 2-pixel border.
void WriteBitmap(const std::string& file, int w, int h, TColor fill, TColor border)
{
  TBitmap b(w, h);
  b.Canvas()->Brush()->SetColor(border);
  b.Canvas()->FillRect(Rect(0, 0, w, h));
  b.Canvas()->Brush()->SetColor(fill);
  b.Canvas()->FillRect(Rect(2, 2, w - 2, h - 2));
  b.SaveToFile(file);
}

// The 40 by 30 picture is all green. Simple draws it at its own size near the top-left, so (60,
// 100) shows the white dial. Stretch and tile cover that point. (292, 100) stays teal in tile
// mode.
TEST(Meter, BackgroundPictureFillsByMode)
{
  const std::string file = TempPath("bk.bmp");
  WriteBitmap(file, 40, 30, clGreen, clGreen);
  struct Case {
    TBkgFill mode;
    int x, y;
    TColor colour;
  } cases[] = {
      {bfSimple, 30, 20, clGreen}, {bfSimple, 60, 100, clWhite}, {bfStretch, 60, 100, clGreen},
      {bfTile, 60, 100, clGreen},  {bfTile, 292, 100, clTeal},
  };
  for (const Case& c : cases) {
    TMeter m(nullptr);
    m.SetColorCover(clTeal);
    m.SetScaleVisible(false);
    m.SetBkgndFillMode(c.mode);
    m.SetBackGroundImg(file);
    EXPECT_EQ(m.BackGroundImg(), file);
    EXPECT_EQ(Pixel(m, c.x, c.y), c.colour) << int(c.mode) << " at " << c.x << ", " << c.y;
  }
  std::filesystem::remove(file);
}

// A missing file, a file that is not a picture, and an empty name each leave both picture names
// empty and the dial white.
TEST(Meter, UnreadablePicturesClearTheirNames)
{
  const std::string junk = TempPath("junk.bmp");
  std::ofstream(junk) << "not a picture";
  for (const std::string& name : {TempPath("missing.bmp"), junk, std::string("")}) {
    TMeter m(nullptr);
    m.SetBackGroundImg(name);
    EXPECT_EQ(m.BackGroundImg(), "") << name;
    m.SetAnchorImage(name);
    EXPECT_EQ(m.AnchorImage(), "") << name;
    EXPECT_EQ(Pixel(m, 60, 100), clWhite);
  }
  std::filesystem::remove(junk);
}

// The 20 by 20 picture has a 2-pixel black border. 9 pixels from the centre falls in that border
// and shows the white dial; 7 pixels falls in the red fill.
TEST(Meter, PivotPictureKeepsItsBlackPixelsTransparent)
{
  const std::string file = TempPath("pivot.bmp");
  WriteBitmap(file, 20, 20, clRed, clBlack);
  TMeter m(nullptr);
  m.SetColorCover(clTeal);
  m.SetAnchorImage(file);
  EXPECT_EQ(m.AnchorImage(), file);
  const TPoint c = PointOf(m, 0, 0);
  EXPECT_EQ(Pixel(m, c.X, c.Y), clRed);
  EXPECT_EQ(Pixel(m, c.X + 9, c.Y - 9), clWhite) << "black corner shows the dial";
  EXPECT_EQ(Pixel(m, c.X + 7, c.Y - 7), clRed);
  std::filesystem::remove(file);
}

// The pivot picture is the program's 1x picture, its mask made from it: at a
// finer ratio both are enlarged alike, so its black pixels still show the dial.
TEST(Meter, PivotPictureKeepsItsBlackPixelsTransparentAtEveryRatio)
{
  const std::string file = TempPath("pivot_ratio.bmp");
  WriteBitmap(file, 20, 20, clRed, clBlack);
  for (double ratio : {1.5, 2.0}) {
    SCOPED_TRACE(ratio);
    TMeter m(nullptr);
    m.ControlBitmap()->SetDevicePixelRatio(ratio);
    m.SetColorCover(clTeal);
    m.SetAnchorImage(file);
    const TPoint c = PointOf(m, 0, 0);
    EXPECT_EQ(Pixel(m, c.X, c.Y), clRed);
    EXPECT_EQ(Pixel(m, c.X + 9, c.Y - 9), clWhite) << "black corner shows the dial";
    EXPECT_EQ(Pixel(m, c.X + 7, c.Y - 7), clRed);
  }
  std::filesystem::remove(file);
}

// Between BeginLoading and EndLoading, values are stored as given, without clamping or file
// checks. EndLoading settles them: minimum 10 pushes the maximum to 11, the value is clamped to
// 11, the low threshold is raised to 10, and the missing picture's name is cleared.
TEST(Meter, LoadingStoresFirstAndSettlesAtTheEnd)
{
  TMeter m(nullptr);
  m.BeginLoading();
  m.SetMinValue(10);
  m.SetMaxValue(5);
  m.SetValue(50);
  m.SetLowThreshold(-1);
  m.SetBackGroundImg(TempPath("missing.bmp"));
  EXPECT_EQ(m.Value(), 50);
  EXPECT_EQ(m.BackGroundImg(), TempPath("missing.bmp"));
  m.EndLoading();
  EXPECT_EQ(m.MeterMinValue(), 10);
  EXPECT_EQ(m.MeterMaxValue(), 11);
  EXPECT_EQ(m.Value(), 11);
  EXPECT_EQ(m.ThresholdLow(), 10);
  EXPECT_EQ(m.BackGroundImg(), "");
}

TEST(Meter, RimsMoveTheDial)
{
  TMeter m(nullptr);
  m.SetRimBottom(30);
  // A bottom rim of 30 moves the pivot up to y 209 - 30 - 8 = 171.
  EXPECT_EQ(PointOf(m, 0, 0), (TPoint{148, 209 - 30 - 8}));
}

// At 30 by 30 there is no radius, so nothing is drawn and no render event fires. The cases then
// try extreme and tiny ranges, a zero size and a wide, short size in all six layouts, with every
// optional part on. A case passes if painting does not fault. The maximum is set before the
// minimum, so a new minimum above the old maximum does not push it.
TEST(Meter, OddInputsPaintWithoutFault)
{
  TMeter tiny(nullptr);
  Counts n(tiny);
  tiny.SetBounds(0, 0, 30, 30);
  tiny.Repaint();
  EXPECT_EQ(n.rendered, 0) << "no radius, nothing drawn";

  const TMeterLayout layouts[] = {mlCirc90, mlCirc120, mlCirc180, mlCirc270, mlCirc300, mlCirc360};
  const struct {
    int w, h;
    double min, max, value;
  } cases[] = {
      {297, 209, -1e308, 1e308, 0}, {297, 209, 1e300, 1e300 + 1, 1e300}, {297, 209, 0, 1e-12, 5e-13},
      {60, 60, 0, 1, 0.5},          {0, 0, 0, 1, 0.5},                    {2000, 80, -5, 5, 3},
  };
  for (TMeterLayout layout : layouts) {
    for (const auto& c : cases) {
      TMeter m(nullptr);
      m.SetBounds(0, 0, c.w, c.h);
      m.SetMeterLayout(layout);
      m.SetScaleBkVisible(true);
      m.SetScaleBkWidth(30);
      m.SetUnitLabel("kPa");
      m.NeedleLayoutSec()->SetVisible(true);
      m.NeedleLayout()->SetShadowDx(3);
      m.SetMaxValue(c.max);
      m.SetMinValue(c.min);
      m.SetValue(c.value);
      m.SetValue2(c.value);
      m.SetMeterNrTicks(21);
      m.SetAnchorSize(-5);
      m.Repaint();
    }
  }
}

}  // namespace
