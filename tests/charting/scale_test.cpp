/*
 * Tests TScale, an axis control that turns a value range into ticks, labels and a caption and
 * paints them to its own bitmap or to a target canvas. Settings are usually batched between
 * SuspendRepaint(true) and SuspendRepaint(false) so the scale paints once with all of them. Ticks
 * are computed by that paint and read back through NumTicks and TickValue, DrawnTexts and
 * DrawnTextRects, or the OnScaleTickDrawn callback that CollectTicks hooks for one forced repaint.
 * Cases cover defaults and clamps, range and logarithmic rules, Assign, value-to-pixel rounding,
 * linear, logarithmic, date and user-text labels, ranges that must not hang, and pixel checks of
 * the painted picture.
 */
#include "charting/scale.h"
#include "common/ratio_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace vrk;

namespace {

using Texts = std::vector<std::string>;

// TickValue counts from 1, so the list runs over 1..NumTicks and reflects the most recent paint.
std::vector<double> TickList(const TScale& s)
{
  std::vector<double> v;
  for (int i = 1; i <= s.NumTicks(); ++i)
    v.push_back(s.TickValue(i));
  return v;
}

// Sets the range with one repaint at the end.
void SetRange(TScale& s, double lo, double hi)
{
  s.SuspendRepaint(true);
  s.SetRangeLow(lo);
  s.SetRangeHigh(hi);
  s.SuspendRepaint(false);
}

// Value and pixel position as passed to OnScaleTickDrawn.
struct TickEvent {
  double value;
  int x;
  int y;
};

std::vector<TickEvent> CollectTicks(TScale& s)
{
  std::vector<TickEvent> events;
  // The handler captures the local vector by reference, so it is cleared again before returning;
  // otherwise a later paint would write to a destroyed vector.
  s.OnScaleTickDrawn = [&events](TObject*, TCanvas*&, TScaleType, double v, int x, int y) {
    events.push_back({v, x, y});
  };
  s.ForceRepaint();
  s.OnScaleTickDrawn = nullptr;
  return events;
}

// Equal only when the sizes match and every pixel agrees; returns at the first difference.
bool SamePixels(TBitmap& a, TBitmap& b)
{
  if (a.Width() != b.Width() || a.Height() != b.Height())
    return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.Canvas()->Pixels(x, y) != b.Canvas()->Pixels(x, y))
        return false;
  return true;
}

// ---- Properties ---------------------------------------------------------------------

TEST(ScaleProperties, StartsWithItsDefaults)
{
  // NumTicks is 0 because nothing has been painted yet; ticks are computed when the scale paints.
  TScale s(nullptr);
  EXPECT_EQ(s.Width(), 400);
  EXPECT_EQ(s.Height(), 400);
  EXPECT_EQ(s.RangeLow(), 0);
  EXPECT_EQ(s.RangeHigh(), 100);
  EXPECT_EQ(s.MinTicks(), 3);
  EXPECT_EQ(s.DecPlaces(), -2);
  EXPECT_EQ(s.ScaleType(), sctXB);
  EXPECT_EQ(s.LabelType(), ftNum);
  EXPECT_EQ(s.FrameStyle(), fsLowered);
  EXPECT_EQ(s.ColorBackGnd(), clBtnFace);
  EXPECT_EQ(s.MarginLeft(), 20);
  EXPECT_EQ(s.CaptionPosX(), 4);
  EXPECT_TRUE(s.ShortTicks());
  EXPECT_FALSE(s.Logarithmic());
  EXPECT_EQ(s.NumTicks(), 0);
  const TDTLabel& f = *s.DateFormat();
  EXPECT_EQ(f.TimeFormat(), tfHHMMSS);
  EXPECT_EQ(f.DateSeparator(), '-');
  EXPECT_EQ(f.TimeSeparator(), ':');
  EXPECT_EQ(f.YearLength(), ylYYYY);
  EXPECT_TRUE(f.MonthName());
  EXPECT_EQ(f.DateForTime(), dtOnePerDay);
  EXPECT_EQ(f.DateOrder(), doDDMMYY);
}

// Each case runs on a fresh scale. DecPlaces stays within -3..12, and MinTicks within 2..10 except
// 0, which is kept and gives unit steps in later tests. Margins do not go below 0, and choosing
// ftTime sets DecPlaces to 4.
TEST(ScaleProperties, WritersClampTheirValues)
{
  struct Case {
    const char* name;
    std::function<void(TScale&)> set;
    std::function<int(const TScale&)> get;
    int expected;
  };
  const Case cases[] = {
      {"DecPlaces 20", [](TScale& s) { s.SetDecPlaces(20); }, [](const TScale& s) { return s.DecPlaces(); }, 12},
      {"DecPlaces -7", [](TScale& s) { s.SetDecPlaces(-7); }, [](const TScale& s) { return s.DecPlaces(); }, -3},
      {"MinTicks 1", [](TScale& s) { s.SetMinTicks(1); }, [](const TScale& s) { return s.MinTicks(); }, 2},
      {"MinTicks 15", [](TScale& s) { s.SetMinTicks(15); }, [](const TScale& s) { return s.MinTicks(); }, 10},
      {"MinTicks 0", [](TScale& s) { s.SetMinTicks(0); }, [](const TScale& s) { return s.MinTicks(); }, 0},
      {"MarginTop -5", [](TScale& s) { s.SetMarginTop(-5); }, [](const TScale& s) { return s.MarginTop(); }, 0},
      {"MarginRight -1", [](TScale& s) { s.SetMarginRight(-1); }, [](const TScale& s) { return s.MarginRight(); }, 0},
      {"ftTime sets DecPlaces", [](TScale& s) { s.SetLabelType(ftTime); },
       [](const TScale& s) { return s.DecPlaces(); }, 4},
  };
  for (const Case& c : cases) {
    TScale s(nullptr);
    c.set(s);
    EXPECT_EQ(c.get(s), c.expected) << c.name;
  }
}

TEST(ScaleProperties, EqualRangeEndsAreSeparatedByOneUnit)
{
  // The end being set keeps its value and the other end moves one unit away: high 0 against low 0
  // pushes low to -1, and low 100 against high 100 pushes high to 101.
  TScale s(nullptr);
  s.SetRangeHigh(0);
  EXPECT_EQ(s.RangeLow(), -1);
  EXPECT_EQ(s.RangeHigh(), 0);

  TScale t(nullptr);
  t.SetRangeLow(100);
  EXPECT_EQ(t.RangeLow(), 100);
  EXPECT_EQ(t.RangeHigh(), 101);
}

TEST(ScaleProperties, LogarithmicSwitchFollowsRangeAndLoading)
{
  // Created in code, the scale never leaves its streaming state: any switch succeeds.
  TScale code(nullptr);
  code.SetRangeLow(-5);
  code.SetLogarithmic(true);
  EXPECT_TRUE(code.Logarithmic());

  // A loading pass takes the scale out of its streaming state. From then on the logarithmic switch
  // is refused with RangeLow 0 and with date/time labels, but accepted with RangeLow 1.
  TScale loaded(nullptr);
  loaded.BeginLoading();
  loaded.EndLoading();
  loaded.SetLogarithmic(true);  // RangeLow is 0
  EXPECT_FALSE(loaded.Logarithmic());
  loaded.SetRangeLow(1);
  loaded.SetLogarithmic(true);
  EXPECT_TRUE(loaded.Logarithmic());
  loaded.SetLogarithmic(false);
  loaded.SetLabelType(ftDateTime);
  loaded.SetLogarithmic(true);
  EXPECT_FALSE(loaded.Logarithmic());

  // Date/time labels switch the logarithmic axis off.
  code.SetRangeLow(1);
  code.SetLabelType(ftDateTime);
  EXPECT_FALSE(code.Logarithmic());
}

TEST(ScaleProperties, DateFormatIsCopiedAndRepaints)
{
  TScale s(nullptr);
  s.SetLabelType(ftDateTime);
  s.SetScaleType(sctYL);
  // A range of 0..0.75 day gives hourly ticks, so the first label reads as an hour.
  SetRange(s, 0, 0.75);  // hour ticks
  TDTLabel other;
  other.SetTimeFormat(tfHHhMM);
  other.SetDAteOrder(doYYMMDD);
  s.SetDateFormat(&other);
  // SetDateFormat copies the settings into the scale's own object rather than keeping the pointer.
  EXPECT_NE(s.DateFormat(), &other);
  EXPECT_EQ(s.DateFormat()->TimeFormat(), tfHHhMM);
  EXPECT_EQ(s.DateFormat()->DateOrder(), doYYMMDD);
  ASSERT_FALSE(s.DrawnTexts().empty());
  EXPECT_EQ(s.DrawnTexts()[0], "0h");  // repainted with the copied format

  s.DateFormat()->SetTimeFormat(tfAMPM);  // the owned format repaints by itself
  EXPECT_EQ(s.DrawnTexts()[0], "12am");
}

TEST(ScaleProperties, TickValueOutsideTheListIsZero)
{
  TScale s(nullptr);
  s.ForceRepaint();
  ASSERT_GT(s.NumTicks(), 0);
  EXPECT_EQ(s.TickValue(0), 0);
  EXPECT_EQ(s.TickValue(s.NumTicks() + 1), 0);
  EXPECT_EQ(s.TickValue(-3), 0);
}

TEST(ScaleProperties, AssignCopiesSettingsAndAssignToOthersFails)
{
  TScale a(nullptr);
  // Settings are batched so the scale paints once with all of them.
  a.SuspendRepaint(true);
  a.SetRangeLow(-3);
  a.SetRangeHigh(7);
  a.SetCaption("Volt");
  a.SetScaleType(sctYR);
  a.SetDecPlaces(3);
  a.SetMinTicks(5);
  a.SetUserTickText("a|b");
  a.SetScaleInscript("&V");
  a.SetColorScheme(csSystem);
  a.DateFormat()->SetDateSeparator('/');
  a.SuspendRepaint(false);

  TScale b(nullptr);
  b.Assign(&a);
  EXPECT_EQ(b.RangeLow(), -3);
  EXPECT_EQ(b.RangeHigh(), 7);
  EXPECT_EQ(b.Caption(), "Volt");
  EXPECT_EQ(b.ScaleType(), sctYR);
  EXPECT_EQ(b.DecPlaces(), 3);
  EXPECT_EQ(b.MinTicks(), 5);
  EXPECT_EQ(b.UserTickText(), "a|b");
  EXPECT_EQ(b.ScaleInscript(), "&V");
  EXPECT_EQ(b.ColorScheme(), csSystem);
  EXPECT_EQ(b.DateFormat()->DateSeparator(), '/');
  // Equal tick lists show that the copy also repaints with the new settings.
  EXPECT_EQ(TickList(b), TickList(a));

  // The generic copy asks the source, which hands itself to a scale only.
  TScale c(nullptr);
  c.TPersistent::Assign(&a);
  EXPECT_EQ(c.Caption(), "Volt");
  TPen pen;
  EXPECT_THROW(pen.Assign(&a), EAssignError);
}

// ---- Value to pixel ---------------------------------------------------------------------

TEST(ScaleMapping, TickPixelsRoundHalvesToEven)
{
  // 40 pixels without margins: the axis is 39 pixels long, so 0..78 maps
  // half a pixel per unit and every odd multiple of 5 falls on a half.
  struct Case {
    TScaleType type;
    double value;
    int x;
    int y;
  };
  // Halves go to the even pixel: 5 -> 2.5 -> 2, 15 -> 7.5 -> 8, 25 -> 12.5 -> 12 and 35 -> 17.5 ->
  // 18. Bottom scales draw at y 39 and top ones at y 0. On a left scale y = 39 - v / 2, so 5 ->
  // 36.5 -> 36 and 75 -> 1.5 -> 2; right scales draw at x 39.
  const Case cases[] = {
      {sctXB, 0, 0, 39},   {sctXB, 5, 2, 39},   {sctXB, 15, 8, 39},  {sctXB, 25, 12, 39}, {sctXB, 75, 38, 39},
      {sctXT, 5, 2, 0},    {sctXT, 35, 18, 0},  {sctXT, 70, 35, 0},
      {sctYL, 0, 0, 39},   {sctYL, 5, 0, 36},   {sctYL, 15, 0, 32},  {sctYL, 75, 0, 2},
      {sctYR, 5, 39, 36},  {sctYR, 25, 39, 26}, {sctYR, 45, 39, 16},
  };
  for (const Case& c : cases) {
    TScale s(nullptr);
    s.SuspendRepaint(true);
    s.SetBounds(0, 0, 40, 40);
    s.SetMarginLeft(0);
    s.SetMarginRight(0);
    s.SetMarginTop(0);
    s.SetMarginBottom(0);
    s.SetScaleType(c.type);
    s.SetMinTicks(10);  // step 5
    s.SetRangeHigh(78);
    s.SuspendRepaint(false);
    bool found = false;
    // Only ticks with the case's value are checked, and found confirms that at least one was
    // drawn.
    for (const TickEvent& e : CollectTicks(s)) {
      if (e.value != c.value)
        continue;
      found = true;
      EXPECT_EQ(e.x, c.x) << "type " << c.type << " value " << c.value;
      EXPECT_EQ(e.y, c.y) << "type " << c.type << " value " << c.value;
    }
    EXPECT_TRUE(found) << "type " << c.type << " value " << c.value;
  }
}

TEST(ScaleMapping, LogarithmicAndReversedAxes)
{
  // Each decade of 1..1000 takes 39 / 3 = 13 pixels, so 10 and 100 fall at 13 and 26, counted from
  // the bottom on a vertical scale (39 - 13 = 26). A falling range 78..0 puts 0 at the far end.
  // Value 5 sits 2.5 from it, which gives 36 on a bottom scale by the even-half rule and 2 on a
  // right one, and 75 sits at 37.5 -> 38.
  struct Case {
    TScaleType type;
    bool log;
    double lo;
    double hi;
    double value;
    int along;
  };
  // Width and height 40 without margins: axis length 39.
  const Case cases[] = {
      {sctXB, true, 1, 1000, 1, 0},     {sctXB, true, 1, 1000, 10, 13},   {sctXB, true, 1, 1000, 100, 26},
      {sctXB, true, 1, 1000, 1000, 39}, {sctYL, true, 1, 1000, 1, 39},    {sctYL, true, 1, 1000, 10, 26},
      {sctYL, true, 1, 1000, 1000, 0},  {sctXB, false, 78, 0, 0, 39},     {sctXB, false, 78, 0, 5, 36},
      {sctYR, false, 78, 0, 5, 2},      {sctYR, false, 78, 0, 75, 38},
  };
  for (const Case& c : cases) {
    TScale s(nullptr);
    s.SuspendRepaint(true);
    s.SetBounds(0, 0, 40, 40);
    s.SetMarginLeft(0);
    s.SetMarginRight(0);
    s.SetMarginTop(0);
    s.SetMarginBottom(0);
    s.SetScaleType(c.type);
    s.SetMinTicks(10);
    s.SetLogarithmic(c.log);
    s.SetRangeLow(c.lo);
    s.SetRangeHigh(c.hi);
    s.SuspendRepaint(false);
    bool found = false;
    // Horizontal types compare x, vertical ones y.
    const bool horiz = c.type == sctXB || c.type == sctXT;
    for (const TickEvent& e : CollectTicks(s)) {
      // A relative tolerance is used because logarithmic tick values come out of floating
      // arithmetic and may differ slightly from 10 or 100.
      if (std::fabs(e.value - c.value) > 1e-9 * c.value)
        continue;
      found = true;
      EXPECT_EQ(horiz ? e.x : e.y, c.along) << "type " << c.type << " value " << c.value;
    }
    EXPECT_TRUE(found) << "type " << c.type << " value " << c.value;
  }
}

TEST(ScaleMapping, ScaleNarrowerThanItsMarginsDrawsEveryTickAtItsMiddle)
{
  // A width of 30 leaves no room for an axis between the margins, so every tick is drawn at x 15,
  // half the width.
  TScale s(nullptr);
  s.SetBounds(0, 0, 30, 100);
  const auto events = CollectTicks(s);
  ASSERT_FALSE(events.empty());
  for (const TickEvent& e : events)
    EXPECT_EQ(e.x, 15) << e.value;
}

// ---- Linear ticks and labels ---------------------------------------------------------------

struct LabelCase {
  const char* name;
  double lo;
  double hi;
  int decPlaces;
  Texts labels;
};

TEST(ScaleLinearTicks, LabelsOfDefaultScales)
{
  // DecPlaces -2 chooses decimals from the range, and -1 forces exponent form with a space in
  // place of a plus sign. Fixed decimals are cut to 14 characters. Tiny ranges switch to exponent
  // form by themselves; in the wide range zero alone is written 0.0. With DecPlaces 0 the range
  // 0..1 shows only its whole ticks.
  const LabelCase cases[] = {
      {"0..100 without decimals", 0, 100, -2, {"0", "20", "40", "60", "80", "100"}},
      {"0..0.5 with two decimals", 0, 0.5, -2, {"0.00", "0.10", "0.20", "0.30", "0.40", "0.50"}},
      {"0..10 with one decimal", 0, 10, -2, {"0.0", "2.0", "4.0", "6.0", "8.0", "10.0"}},
      {"0..0.01 with four decimals", 0, 0.01, -2, {"0.0000", "0.0020", "0.0040", "0.0060", "0.0080", "0.0100"}},
      {"reversed 100..0", 100, 0, -2, {"100", "80", "60", "40", "20", "0"}},
      {"negative -1..0", -1, 0, -2, {"-1.00", "-0.80", "-0.60", "-0.40", "-0.20", "0.00"}},
      {"tiny range in exponent form", 0, 1e-5, -2,
       {" 0.0E+00", " 2.0E-06", " 4.0E-06", " 6.0E-06", " 8.0E-06", " 1.0E-05"}},
      {"wide range: zero is never in exponent form", -3e6, 3e6, -2,
       {"-3.0E+06", "-2.0E+06", "-1.0E+06", "0.0", " 1.0E+06", " 2.0E+06", " 3.0E+06"}},
      {"explicit exponent form", 0, 100, -1, {" 0.0E+00", " 2.0E+01", " 4.0E+01", " 6.0E+01", " 8.0E+01", " 1.0E+02"}},
      {"cut to 14 characters", 0, 100, 12,
       {"0.000000000000", "20.00000000000", "40.00000000000", "60.00000000000", "80.00000000000", "100.0000000000"}},
      {"no decimals hides fractional ticks", 0, 1, 0, {"0", "1"}},
  };
  for (const LabelCase& c : cases) {
    TScale s(nullptr);
    s.SetDecPlaces(c.decPlaces);
    SetRange(s, c.lo, c.hi);
    EXPECT_EQ(s.DrawnTexts(), c.labels) << c.name;
  }
}

TEST(ScaleLinearTicks, TickValuesWithShortTicks)
{
  TScale s(nullptr);
  // Short ticks come first in the list, every 5 from the low end, followed by the labelled ones
  // every 20, so each labelled value appears twice.
  SetRange(s, 0, 100);  // step 20, four short intervals
  std::vector<double> expected;
  for (int v = -20; v <= 100; v += 5)
    if (v >= 0)
      expected.push_back(v);
  for (int v = 0; v <= 100; v += 20)
    expected.push_back(v);
  EXPECT_EQ(TickList(s), expected);

  // The switch repaints by itself, so the list is rebuilt without ForceRepaint.
  s.SetShortTicks(false);
  EXPECT_EQ(TickList(s), (std::vector<double>{0, 20, 40, 60, 80, 100}));
}

TEST(ScaleLinearTicks, ReversedRangeWithUnitSteps)
{
  // A unit step on a falling range walks down and ends.
  TScale s(nullptr);
  // MinTicks 0 selects a step of one unit.
  s.SetShortTicks(false);
  s.SetMinTicks(0);
  SetRange(s, 5, 0);
  EXPECT_EQ(TickList(s), (std::vector<double>{5, 4, 3, 2, 1, 0}));
  EXPECT_EQ(s.DrawnTexts(), (Texts{"5.0", "4.0", "3.0", "2.0", "1.0", "0.0"}));
}

TEST(ScaleLinearTicks, UnitStepOnASubUnitRangeStaysInside)
{
  TScale s(nullptr);
  s.SetShortTicks(false);
  s.SetMinTicks(0);
  // No whole number lies in 0.2..0.7, so there are no ticks and no labels.
  SetRange(s, 0.2, 0.7);
  EXPECT_EQ(s.NumTicks(), 0);
  EXPECT_TRUE(s.DrawnTexts().empty());
}

TEST(ScaleLinearTicks, InscriptAndUserTexts)
{
  struct Case {
    const char* name;
    TFigType type;
    const char* inscript;
    const char* userText;
    Texts labels;
  };
  // An ampersand in the inscript is replaced by the number; otherwise the number follows the
  // inscript. User texts, split at '|', ignore the inscript. The last item fills any remaining
  // ticks, and an empty last item leaves them without text.
  const Case cases[] = {
      {"ampersand marks the label", ftNum, "t=&s", "", {"t=0s", "t=20s", "t=40s", "t=60s", "t=80s", "t=100s"}},
      {"without ampersand the label follows", ftNum, "Hz", "", {"Hz0", "Hz20", "Hz40", "Hz60", "Hz80", "Hz100"}},
      {"user texts, the last one repeats", ftUserText, "x&", "A|B|C", {"A", "B", "C", "C", "C", "C"}},
      {"an empty last item", ftUserText, "", "A|B|", {"A", "B"}},
      {"no figures", ftNoFigs, "", "", {}},
  };
  for (const Case& c : cases) {
    TScale s(nullptr);
    s.SuspendRepaint(true);
    s.SetLabelType(c.type);
    s.SetScaleInscript(c.inscript);
    s.SetUserTickText(c.userText);
    s.SuspendRepaint(false);
    EXPECT_EQ(s.DrawnTexts(), c.labels) << c.name;
  }
}

TEST(ScaleLinearTicks, NumTicksStopsAt250WhileDrawingGoesOn)
{
  TScale s(nullptr);
  s.SetShortTicks(false);
  s.SetMinTicks(0);
  // With 1000 unit steps, every tick is drawn and reported, but only the first 250 values, 0..249,
  // are kept for TickValue.
  SetRange(s, 0, 999);
  const auto events = CollectTicks(s);
  EXPECT_EQ(events.size(), 1000u);
  EXPECT_EQ(s.NumTicks(), 250);
  EXPECT_EQ(s.TickValue(250), 249);
  EXPECT_EQ(s.TickValue(251), 0);
}

// ---- Logarithmic ticks -------------------------------------------------------------------

TEST(ScaleLogTicks, LabelsByDecadesAndSubdivisions)
{
  struct Case {
    const char* name;
    double lo;
    double hi;
    int minTicks;
    int decPlaces;
    Texts labels;
  };
  // Over three decades, MinTicks 3 gives decades only and 5 adds the 2 and 5 steps; over two
  // decades, MinTicks 3 already adds them. DecPlaces -3 writes each decade as its exponent, and a
  // range under one decade falls back to linear ticks.
  const Case cases[] = {
      {"decades only", 1, 1000, 3, -2, {"1", "10", "100", "1000"}},
      {"with 2 and 5", 1, 1000, 5, -2, {"1", "2", "5", "10", "20", "50", "100", "200", "500", "1000"}},
      {"below one, trailing zeros removed", 0.01, 10, 3, -2, {"0.01", "0.1", "1", "10"}},
      {"exponents", 1, 1000, 5, -3, {"0", "1", "2", "3"}},
      {"fixed decimals keep their zeros", 1, 100, 3, 1, {"1.0", "2.0", "5.0", "10.0", "20.0", "50.0", "100.0"}},
      {"less than a decade is linear", 2, 10, 3, -2, {"2.0", "4.0", "6.0", "8.0", "10.0"}},
  };
  for (const Case& c : cases) {
    TScale s(nullptr);
    s.SuspendRepaint(true);
    s.SetLogarithmic(true);
    s.SetMinTicks(c.minTicks);
    s.SetDecPlaces(c.decPlaces);
    s.SetRangeLow(c.lo);
    s.SetRangeHigh(c.hi);
    s.SuspendRepaint(false);
    EXPECT_EQ(s.DrawnTexts(), c.labels) << c.name;
  }
}

TEST(ScaleLogTicks, ShortTicksByOrientation)
{
  // recorded is NumTicks and events is the callback count. A bottom scale reports all 28 ticks
  // even with short ticks off while keeping only the 10 labelled ones; a left scale drops the
  // short ones from both.
  struct Case {
    TScaleType type;
    bool shortTicks;
    int recorded;
    std::size_t events;
  };
  // 1..1000 with MinTicks 5: 10 labelled candidates and 18 short ones.
  const Case cases[] = {
      {sctXB, true, 28, 28},
      {sctXB, false, 10, 28},  // short ticks still report themselves
      {sctYL, true, 28, 28},
      {sctYL, false, 10, 10},
  };
  for (const Case& c : cases) {
    TScale s(nullptr);
    s.SuspendRepaint(true);
    s.SetScaleType(c.type);
    s.SetShortTicks(c.shortTicks);
    s.SetLogarithmic(true);
    s.SetMinTicks(5);
    s.SetRangeLow(1);
    s.SetRangeHigh(1000);
    s.SuspendRepaint(false);
    EXPECT_EQ(CollectTicks(s).size(), c.events) << c.type << " " << c.shortTicks;
    EXPECT_EQ(s.NumTicks(), c.recorded) << c.type << " " << c.shortTicks;
  }
}

// ---- Odd ranges --------------------------------------------------------------------------

TEST(ScaleOddRanges, NoRangeHangsOrBreaksAPaint)
{
  // Each case is painted on a bottom scale and on a left scale; the check is that the paint
  // returns with NumTicks within its 250 cap.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    double lo;
    double hi;
    bool log;
    TFigType type;
    int minTicks;
  };
  const Case cases[] = {
      {"NaN low", nan, 100, false, ftNum, 3},
      {"NaN high", 0, nan, false, ftNum, 3},
      {"infinite", -inf, inf, false, ftNum, 3},
      {"1e300 wide", -1e300, 1e300, false, ftNum, 3},
      {"largest doubles", -1.7e308, 1.7e308, false, ftNum, 3},
      {"unit steps over 1e300", 0, 1e300, false, ftNum, 0},
      {"one ulp", 1e20, std::nextafter(1e20, 2e20), false, ftNum, 3},
      {"negative logarithmic", -1000, -1, true, ftNum, 3},
      {"zero to positive logarithmic", 0, 1000, true, ftNum, 3},
      {"denormal logarithmic", 5e-324, 1, true, ftNum, 3},
      {"huge logarithmic", 1e-100, 1e300, true, ftNum, 5},
      {"time NaN", nan, 10, false, ftTime, 3},
      {"time huge", -1e300, 1e300, false, ftTime, 3},
      {"time with unit steps", 0, 5000, false, ftTime, 0},
      {"date NaN", nan, 10, false, ftDateTime, 3},
      {"date infinite", 0, inf, false, ftDateTime, 3},
      {"date beyond year 9999", 2900000, 3000000, false, ftDateTime, 3},
      {"date from year 1 to 9999", -693593, 2958465.5, false, ftDateTime, 2},
      {"date with unit steps", 0, 3000, false, ftDateTime, 0},
      {"date on a logarithmic axis", 1, 50000, true, ftDateTime, 3},
      {"time far from zero", 1e15, 1e15 + 3600, false, ftTime, 3},
  };
  for (const Case& c : cases) {
    for (TScaleType type : {sctXB, sctYL}) {
      TScale s(nullptr);
      s.SuspendRepaint(true);
      s.SetScaleType(type);
      s.SetLogarithmic(c.log);
      s.SetMinTicks(c.minTicks);
      s.SetRangeLow(c.lo);
      s.SetRangeHigh(c.hi);
      s.SetLabelType(c.type);
      // Set again because date/time labels switch the logarithmic axis off; a scale created in
      // code accepts the switch, so this restores it for the date-on-log case.
      s.SetLogarithmic(c.log);
      s.SuspendRepaint(false);
      EXPECT_LE(s.NumTicks(), 250) << c.name;
    }
  }
}

TEST(ScaleOddRanges, YearsUpToTheEndOfTheCalendar)
{
  TScale s(nullptr);
  s.SetLabelType(ftDateTime);
  SetRange(s, 2922000, 2958465.5);  // year 9900 to the last day of 9999
  ASSERT_GT(s.NumTicks(), 0);
  // The last tick stays within the last day, and its label is the year 9980.
  EXPECT_LE(s.TickValue(s.NumTicks()), 2958465.5);
  EXPECT_EQ(s.DrawnTexts().back(), "9980");
}

// ---- Painting ----------------------------------------------------------------------------

// Opaque, the scale paints through a picture of its own: at the ratio of the
// canvas it lands on, its own or one the program gives, its labels are set
// at full resolution.
TEST(ScalePainting, AtRatioTwoTheLabelsAreNotEnlarged)
{
  for (const bool onTarget : {false, true}) {
    SCOPED_TRACE(onTarget ? "on a target canvas" : "on its own");
    // Builds one scale at the given pixel ratio. It either paints straight onto the target canvas
    // or draws its own bitmap onto the target afterwards, and test::DrawnAtRatioTwo judges the
    // pair.
    const auto paint = [&](double ratio, TBitmap& target) {
      TScale s(nullptr);
      s.SuspendRepaint(true);
      s.SetBounds(0, 0, 200, 120);
      s.SetColor(clWhite);
      s.SetScaleType(sctXB);
      s.SetCaption("Volt");
      s.ControlBitmap()->SetDevicePixelRatio(ratio);
      target.SetPixelFormat(pf32bit);
      target.SetDevicePixelRatio(ratio);
      target.SetSize(200, 120);
      if (onTarget)
        s.SetTargetCanvas(target.Canvas(), 0, 0);
      s.SuspendRepaint(false);
      s.ForceRepaint();
      if (!onTarget)
        target.Canvas()->Draw(0, 0, s.ControlBitmap());
    };
    TBitmap one, two;
    paint(1, one);
    paint(2, two);
    EXPECT_TRUE(test::DrawnAtRatioTwo(one, two));
  }
}

TEST(ScalePainting, TargetCanvasGivesTheSamePixels)
{
  // For each orientation, opaque and transparent, painting into a white target at offset (0, 0)
  // must match the scale's own picture copied onto a fresh bitmap.
  for (bool transparent : {false, true}) {
    for (TScaleType type : {sctXB, sctXT, sctYL, sctYR}) {
      TScale s(nullptr);
      s.SuspendRepaint(true);
      s.SetBounds(0, 0, 200, 120);
      s.SetColor(clWhite);
      s.SetScaleType(type);
      s.SetCaption("Volt");
      s.SetTransparent(transparent);
      s.SuspendRepaint(false);
      s.ForceRepaint();
      TBitmap own(200, 120);
      own.Canvas()->Draw(0, 0, s.ControlBitmap());

      TBitmap target(200, 120);
      target.Canvas()->Brush()->SetColor(clWhite);
      target.Canvas()->FillRect(Rect(0, 0, 200, 120));
      s.SetTargetCanvas(target.Canvas(), 0, 0);
      s.ForceRepaint();
      EXPECT_TRUE(SamePixels(own, target)) << "transparent " << transparent << " type " << type;
    }
  }
}

TEST(ScalePainting, OpaqueScaleCopiesItsPictureToTheTargetOffset)
{
  TScale s(nullptr);
  s.SetBounds(0, 0, 100, 60);
  TBitmap target(150, 100);
  target.Canvas()->Brush()->SetColor(clWhite);
  target.Canvas()->FillRect(Rect(0, 0, 150, 100));
  s.SetTargetCanvas(target.Canvas(), 30, 20);
  s.ForceRepaint();
  // The lowered frame starts with its dark edge at the top left.
  EXPECT_EQ(target.Canvas()->Pixels(29, 19), clWhite);
  EXPECT_EQ(target.Canvas()->Pixels(30, 20), 0x808080);
  // A 100 x 60 scale at offset (30, 20) ends at (129, 79), where the light edge of the frame lies;
  // inside is the default background clBtnFace.
  EXPECT_EQ(target.Canvas()->Pixels(30 + 99, 20 + 59), 0xFFFFFF);
  EXPECT_EQ(target.Canvas()->Pixels(30 + 50, 20 + 50), ColorToRGB(clBtnFace));
}

TEST(ScalePainting, TransparentScaleOffsetsOnlyAcrossTheAxis)
{
  TScale s(nullptr);
  s.SuspendRepaint(true);
  s.SetBounds(0, 0, 100, 60);
  s.SetTransparent(true);
  s.SetDirectPaint(true);
  s.SuspendRepaint(false);
  TBitmap target(200, 200);
  s.SetTargetCanvas(target.Canvas(), 30, 50);
  const auto events = CollectTicks(s);
  ASSERT_FALSE(events.empty());
  // Tick x 20 is the left margin with no x offset. The y value is the target offset 50 plus the
  // control's axis row 60 - 1 - 20 = 39.
  EXPECT_EQ(events.front().x, 20);          // along the axis: the control's own pixels
  EXPECT_EQ(events.front().y, 50 + 60 - 21);  // across: the target offset added
}

TEST(ScalePainting, EventsSuspendAndForcedRepaint)
{
  // Each setter paints once, raising the before and after events. While suspended, setters do not
  // paint, but ForceRepaint still does, and lifting the suspension paints once more. An invisible
  // scale does not paint even when forced.
  TScale s(nullptr);
  std::vector<std::string> log;
  s.OnBeforeScaleRendered = [&log](TObject*, TCanvas*) { log.push_back("before"); };
  s.OnAfterScaleRendered = [&log](TObject*, TCanvas*) { log.push_back("after"); };
  s.SetCaption("a");
  EXPECT_EQ(log, (std::vector<std::string>{"before", "after"}));

  log.clear();
  s.SuspendRepaint(true);
  s.SetCaption("b");
  s.SetRangeHigh(50);
  EXPECT_TRUE(log.empty());
  s.ForceRepaint();
  EXPECT_EQ(log.size(), 2u);
  s.SetCaption("c");
  EXPECT_EQ(log.size(), 2u);  // still suspended
  s.SuspendRepaint(false);
  EXPECT_EQ(log.size(), 4u);

  log.clear();
  s.SetVisible(false);
  s.ForceRepaint();
  EXPECT_TRUE(log.empty());
}

TEST(ScalePainting, TicksAndLabelsPointAwayFromTheAxis)
{
  // 200 x 200 with margins 20: the axis lies at 179 (bottom, right) or 20.
  struct Case {
    TScaleType type;
    int axis;
    int towards;  // +1: labels at larger coordinates than the axis
  };
  const Case cases[] = {{sctXB, 179, -1}, {sctXT, 20, 1}, {sctYL, 20, 1}, {sctYR, 179, -1}};
  for (const Case& c : cases) {
    TScale s(nullptr);
    s.SuspendRepaint(true);
    s.SetBounds(0, 0, 200, 200);
    s.SetColor(clWhite);
    s.SetTransparent(true);
    s.SetDirectPaint(true);
    s.SetScaleType(c.type);
    s.SuspendRepaint(false);
    const bool horiz = c.type == sctXB || c.type == sctXT;
    // Non-white pixels are measured across the axis. More than 7 on the label side counts as label
    // ink, and any pixel on the other side is counted and must stay at 0.
    int beyondTicks = 0;
    int wrongSide = 0;
    TCanvas& canvas = *s.ControlBitmap()->Canvas();
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x) {
        if (canvas.Pixels(x, y) == clWhite)
          continue;
        const int across = (horiz ? y : x) - c.axis;
        if (across * c.towards > 7)
          ++beyondTicks;
        if (across * c.towards < 0)
          ++wrongSide;
      }
    EXPECT_GT(beyondTicks, 0) << c.type;
    EXPECT_EQ(wrongSide, 0) << c.type;
  }
}

TEST(ScalePainting, CaptionAnchorAndAlignment)
{
  // A bottom scale of 300 x 100 with margins 20: axis at y 79; the caption
  // hangs below it at CaptionPosY, where neither ticks nor labels go.
  struct Case {
    TScaleUnitAnchor anchor;
    TAlignment alignment;
    int x;  // where the aligned edge (or the centre) of the text is expected
  };
  // For 300 wide with margins 20 the anchors lie at 20, 150 and 280, and each expected edge adds
  // CaptionPosX 4. A right-justified caption at the centre anchor therefore ends at 154.
  const Case cases[] = {
      {uaSclTopLft, taLeftJustify, 20 + 4},  {uaSclCenter, taCenter, 20 + 130 + 4},
      {uaSclBotRgt, taRightJustify, 280 + 4}, {uaSclCenter, taRightJustify, 154},
  };
  for (const Case& c : cases) {
    TScale s(nullptr);
    s.SuspendRepaint(true);
    s.SetBounds(0, 0, 300, 100);
    s.SetColor(clWhite);
    s.SetTransparent(true);
    s.SetDirectPaint(true);
    s.SetShowBaseLine(false);
    s.SetCaption("WWWW");
    s.SetCaptionAnchor(c.anchor);
    s.SetCaptionAlignment(c.alignment);
    s.SuspendRepaint(false);
    TBitmap* picture = s.ControlBitmap();
    int left = 300;
    int right = -1;
    int top = 100;
    // Only rows below axis row 79 are scanned. The caption must start at least 4 rows under the
    // axis, and the aligned edge may be off by up to 2 pixels.
    for (int y = 80; y < 100; ++y)
      for (int x = 0; x < 300; ++x)
        if (picture->Canvas()->Pixels(x, y) != clWhite) {
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
        }
    ASSERT_GE(right, 0) << c.anchor << " " << c.alignment;
    EXPECT_GE(top, 79 + 4);
    const int edge = c.alignment == taLeftJustify ? left : c.alignment == taRightJustify ? right : (left + right) / 2;
    EXPECT_NEAR(edge, c.x, 2) << c.anchor << " " << c.alignment;
  }
}

TEST(ScalePainting, TickHandlerMayRedirectTheCanvas)
{
  TScale s(nullptr);
  s.SetTransparent(true);
  s.SetDirectPaint(true);
  TBitmap other(400, 400);
  other.Canvas()->Brush()->SetColor(clWhite);
  other.Canvas()->FillRect(Rect(0, 0, 400, 400));
  // The handler receives the canvas by reference and swaps in another bitmap's canvas, so the
  // tick's label lands on that bitmap.
  s.OnScaleTickDrawn = [&other](TObject*, TCanvas*& canvas, TScaleType, double, int, int) {
    canvas = other.Canvas();
  };
  s.ForceRepaint();
  // The first label goes where the handler pointed, above the tick at x 20.
  bool inked = false;
  // The window lies above axis row 379 of the default 400 x 400 bottom scale, around the first
  // tick at x 20.
  for (int y = 340; y < 373; ++y)
    for (int x = 15; x < 30; ++x)
      inked = inked || other.Canvas()->Pixels(x, y) != clWhite;
  EXPECT_TRUE(inked);
}

}  // namespace

TEST(ScalePainting, TextRectsHoldEveryLabelAndTheCaption)
{
  // 200 x 200 with margins 20: the axis lies at 179 (bottom, right) or 20;
  // ticks reach 7 pixels from it, beyond lie only texts.
  struct Case {
    TScaleType type;
    int axis;
  };
  const Case cases[] = {{sctXB, 179}, {sctXT, 20}, {sctYL, 20}, {sctYR, 179}};
  // DrawnTextRects gives one rectangle per label. Together with CaptionRect, every ink pixel
  // farther than 7 from the axis must fall in one of them, and each rectangle must hold some ink.
  // The range 0..-1000 falls and gives wide negative labels.
  for (const Case& c : cases) {
    TScale s(nullptr);
    s.SuspendRepaint(true);
    s.SetBounds(0, 0, 200, 200);
    s.SetColor(clWhite);
    s.SetTransparent(true);
    s.SetDirectPaint(true);
    s.SetScaleType(c.type);
    s.SetRangeHigh(-1000);  // wide labels, the lowest at the edge
    s.SetCaption("mV");
    s.SuspendRepaint(false);
    std::vector<TRect> rects = s.DrawnTextRects();
    ASSERT_EQ(rects.size(), s.DrawnTexts().size()) << c.type;
    ASSERT_GE(rects.size(), 3u) << c.type;
    rects.push_back(s.CaptionRect());
    TCanvas& canvas = *s.ControlBitmap()->Canvas();
    const bool horiz = c.type == sctXB || c.type == sctXT;
    std::vector<int> ink(rects.size(), 0);
    int stray = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x) {
        if (canvas.Pixels(x, y) == clWhite)
          continue;
        bool inside = false;
        for (std::size_t k = 0; k < rects.size(); ++k)
          if (PtInRect(rects[k], Point(x, y))) {
            ++ink[k];
            inside = true;
          }
        if (!inside && std::abs((horiz ? y : x) - c.axis) > 7)
          ++stray;
      }
    EXPECT_EQ(stray, 0) << c.type << ": text drawn outside its recorded place";
    for (std::size_t k = 0; k < rects.size(); ++k)
      EXPECT_GT(ink[k], 0) << c.type << " text " << k;
  }
}
