// Time (seconds) and date/time tick walks of the scale.

#include "charting/scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/datetime.h"

using namespace vrk;

namespace {

using Texts = std::vector<std::string>;

// Scale settings for MakeScale. The defaults give date/time labels on an sctXB scale with at least
// three ticks and short ticks on. The cases in these tests call sctXB and sctXT horizontal and
// sctYL and sctYR vertical.
struct ScaleSetup {
  TFigType labelType = ftDateTime;
  TScaleType scaleType = sctXB;
  int minTicks = 3;
  bool shortTicks = true;
};

// The scale is built with a null owner. The label type, scale type, tick count and short ticks are
// set before the range, all inside SuspendRepaint(true)/(false). Callers read ticks and texts only
// after SuspendRepaint(false) has returned.
std::unique_ptr<TScale> MakeScale(double lo, double hi, const ScaleSetup& setup = {})
{
  auto s = std::make_unique<TScale>(nullptr);
  s->SuspendRepaint(true);
  s->SetLabelType(setup.labelType);
  s->SetScaleType(setup.scaleType);
  s->SetMinTicks(setup.minTicks);
  s->SetShortTicks(setup.shortTicks);
  s->SetRangeLow(lo);
  s->SetRangeHigh(hi);
  s->SuspendRepaint(false);
  return s;
}

// TickValue is 1-based, so this walks 1..NumTicks in the order the scale recorded them. Duplicates
// are kept, and a scale with no ticks gives an empty vector.
std::vector<double> TickValues(const TScale& s)
{
  std::vector<double> v;
  for (int i = 1; i <= s.NumTicks(); ++i)
    v.push_back(s.TickValue(i));
  return v;
}

// Date/time values count days, so one second is 1/86400 of a day. ftTime ranges are given in plain
// seconds instead: 0..3600 labels up to 01:00:00.
constexpr double kSecond = 1.0 / 86400;

// ---- Seconds --------------------------------------------------------------------------

TEST(ScaleSecondsWalk, Labels)
{
  struct Case {
    const char* name;
    double lo;
    double hi;
    Texts labels;
  };
  // Each case lists every drawn text in order. Ranges too long (ten days) or too short (two
  // milliseconds) for time steps come out as plain numbers instead.
  const Case cases[] = {
      {"an hour in 20-minute steps", 0, 3600, {" 00:00:00", " 00:20:00", " 00:40:00", " 01:00:00"}},
      {"half a second with milliseconds", 0, 0.5,
       {" 00:00:00.000", " 00:00:00.100", " 00:00:00.200", " 00:00:00.300", " 00:00:00.400", " 00:00:00.500"}},
      {"ten minutes in 3-minute steps", 0, 600, {" 00:00:00", " 00:03:00", " 00:06:00", " 00:09:00"}},
      {"ten hours", 0, 36000, {" 00:00:00", " 02:00:00", " 04:00:00", " 06:00:00", " 08:00:00", " 10:00:00"}},
      {"hours beyond a day", 90000, 97200, {" 25:00:00", " 25:30:00", " 26:00:00", " 26:30:00", " 27:00:00"}},
      {"negative times", -3600, 0, {"-01:00:00", "-00:40:00", "-00:20:00", " 00:00:00"}},
      // Both ends keep their ticks on a falling range as on a rising one.
      {"reversed", 3600, 0, {" 01:00:00", " 00:40:00", " 00:20:00", " 00:00:00"}},
      // The walk reaches the end tick even when it starts well after a step.
      {"start between steps", 1100, 4800, {" 00:20:00", " 00:40:00", " 01:00:00", " 01:20:00"}},
      // Time labels set four decimals, which the numbers keep.
      {"ten days fall back to numbers", 0, 864000,
       {"0.0", "200000.0000", "400000.0000", "600000.0000", "800000.0000"}},
      {"two milliseconds fall back to numbers", 0, 0.002,
       {"0.0000", "0.0005", "0.0010", "0.0015", "0.0020"}},
  };
  // Each case gets a fresh ftTime scale, so settings from one case cannot leak into the next.
  for (const Case& c : cases) {
    auto s = MakeScale(c.lo, c.hi, {.labelType = ftTime});
    EXPECT_EQ(s->DrawnTexts(), c.labels) << c.name;
  }
}

TEST(ScaleSecondsWalk, ShortTicksAreRecordedBeforeTheMajorOnes)
{
  auto s = MakeScale(0, 3600, {.labelType = ftTime});
  // The short ticks every 200 s come first: 0, 200, ..., 3600, which is 19 values. The majors
  // every 1200 s follow: 0, 1200, 2400, 3600. Positions shared by both walks appear twice, for 23
  // ticks in all.
  std::vector<double> expected;
  for (int v = 0; v <= 3600; v += 200)
    expected.push_back(v);
  for (int v = 0; v <= 3600; v += 1200)
    expected.push_back(v);
  EXPECT_EQ(TickValues(*s), expected);
}

TEST(ScaleSecondsWalk, NegativeStartKeepsItsFirstShortTicks)
{
  // Steps of 1200 s with short ticks every 200 s from -1000 on.
  auto s = MakeScale(-1000, 3000, {.labelType = ftTime});
  // The short ticks run from -1000 to 3000 in 200 s steps: (3000 + 1000) / 200 + 1 = 21. The
  // majors are the multiples of 1200 inside the range: 0, 1200 and 2400. That gives 21 + 3.
  ASSERT_EQ(s->NumTicks(), 21 + 3);
  EXPECT_EQ(s->TickValue(1), -1000);
  EXPECT_EQ(s->TickValue(21), 3000);
  // Only the three majors get labels; short ticks draw no text.
  EXPECT_EQ(s->DrawnTexts(), (Texts{" 00:00:00", " 00:20:00", " 00:40:00"}));
}

// ---- Date/time: messages --------------------------------------------------------------

TEST(ScaleDateTimeWalk, RangesWithoutTicksShowAMessage)
{
  const std::string invalid = "invalid DateTime scale";
  const std::string tooShort = "DateTime range is below 1 second";
  struct Case {
    const char* name;
    double lo;
    double hi;
    TScaleType type;
    std::string message;
  };
  // Each range here yields no ticks, and the scale draws a single message text instead. 0.0000005
  // days is about 0.043 s, below the one-second floor these horizontal and vertical cases share.
  const Case cases[] = {
      {"reversed", 10, 5, sctXB, invalid},
      {"before year 1", -693594, 0, sctXB, invalid},
      {"beyond 31 December 9999", 2958000, 2958466, sctYL, invalid},
      {"far beyond the calendar", 2900000, 3000000, sctXB, invalid},
      {"0.04 s on a horizontal scale", 0, 0.0000005, sctXB, tooShort},
      {"0.25 s on a horizontal scale", 0, 0.25 * kSecond, sctXT, tooShort},
      {"20 ms on a vertical scale", 0, 0.02 * kSecond, sctYR, tooShort},
  };
  // Only the scale type varies; the label type stays at the ftDateTime default.
  for (const Case& c : cases) {
    auto s = MakeScale(c.lo, c.hi, {.scaleType = c.type});
    EXPECT_EQ(s->DrawnTexts(), Texts{c.message}) << c.name;
    EXPECT_EQ(s->NumTicks(), 0) << c.name;
  }
}

TEST(ScaleDateTimeWalk, MessageIsCentredUnderTheAxis)
{
  // The reversed range 10..5 produces the "invalid" message rather than ticks.
  auto s = MakeScale(10, 5);
  s->SetTransparent(true);
  s->SetDirectPaint(true);
  // The bitmap is filled white so that any non-white pixel counts as drawn by the scale.
  TBitmap target(400, 400);
  target.Canvas()->Brush()->SetColor(clWhite);
  target.Canvas()->FillRect(Rect(0, 0, 400, 400));
  s->SetTargetCanvas(target.Canvas(), 0, 0);
  s->SetShowBaseLine(false);
  // The starting values lie outside the 400×400 bitmap, so the first inked pixel replaces each of
  // them.
  int left = 400;
  int right = -1;
  int top = 400;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 400; ++x)
      if (target.Canvas()->Pixels(x, y) != clWhite) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
      }
  // Axis at 379; the middle of 10..5 maps to the middle of the axis (200).
  EXPECT_GE(top, 379 + 7);
  // The horizontal midpoint of the inked area must fall within 3 px of the axis centre.
  EXPECT_NEAR((left + right) / 2.0, 200, 3);
}

// ---- Date/time: time of day --------------------------------------------------------------

TEST(ScaleDateTimeWalk, TimeOfDayLabelsAndDateLines)
{
  const double feb28y24 = EncodeDate(2024, 2, 28);
  const double feb28y23 = EncodeDate(2023, 2, 28);
  struct Case {
    const char* name;
    double lo;
    double hi;
    ScaleSetup setup;
    Texts texts;
  };
  // A date line follows the first label and every midnight label. For the leap year this puts
  // 29-Feb-2024 between the two midnights; the common year goes straight to 01-Mar-2023. Day 0
  // reads 30-Dec-1899, and -2 reads 28-Dec-1899.
  const Case cases[] = {
      {"hours over two days of a leap year", feb28y24, feb28y24 + 2, {},
       {"00:00", "28-Feb-2024", "12:00", "00:00", "29-Feb-2024", "12:00", "00:00", "01-Mar-2024"}},
      {"hours over two days of a common year", feb28y23, feb28y23 + 2, {},
       {"00:00", "28-Feb-2023", "12:00", "00:00", "01-Mar-2023", "12:00", "00:00", "02-Mar-2023"}},
      {"minutes from noon", feb28y24 + 0.5, feb28y24 + 0.5 + 1.0 / 24, {},
       {"12:00", "28-Feb-2024", "12:20", "12:40", "13:00"}},
      {"seconds", 0, 30 * kSecond, {}, {"00:00:00", "30-Dec-1899", "00:00:10", "00:00:20", "00:00:30"}},
      // Hundredths have two digits: 50 ms reads .05 and 100 ms .10.
      {"hundredths on a vertical scale", 0, 0.25 * kSecond, {.scaleType = sctYL},
       {"00:00:00.00", "30-Dec-1899", "00:00:00.05", "00:00:00.10", "00:00:00.15", "00:00:00.20", "00:00:00.25"}},
      {"0.04 s on a vertical scale", 0, 0.0000005, {.scaleType = sctYR},
       {"00:00:00.00", "30-Dec-1899", "00:00:00.01", "00:00:00.02", "00:00:00.03", "00:00:00.04"}},
      // A whole negative start is midnight of its own day, not of the next.
      {"whole negative start without short ticks", -2, -1.5, {.shortTicks = false},
       {"00:00", "28-Dec-1899", "03:00", "06:00", "09:00", "12:00"}},
  };
  // A fresh scale per case; the setup fields override the ScaleSetup defaults.
  for (const Case& c : cases) {
    auto s = MakeScale(c.lo, c.hi, c.setup);
    EXPECT_EQ(s->DrawnTexts(), c.texts) << c.name;
  }
}

TEST(ScaleDateTimeWalk, HourTicksWithShortTicks)
{
  const double day = EncodeDate(2024, 2, 28);
  // Two days in 3-hour steps give 2 / 0.125 = 16 intervals, so 17 ticks. Unlike the seconds walk,
  // a major and a short tick at the same time are recorded once here.
  auto s = MakeScale(day, day + 2);  // majors every 12 h, short ticks every 3 h
  ASSERT_EQ(s->NumTicks(), 17);
  for (int i = 1; i <= 17; ++i)
    EXPECT_DOUBLE_EQ(s->TickValue(i), day + (i - 1) * 0.125) << i;
}

TEST(ScaleDateTimeWalk, TimeFormats)
{
  // 13:05:07 as a fraction of a day: 47107 seconds times kSecond.
  const double t130507 = (13 * 3600 + 5 * 60 + 7) * kSecond;
  struct Case {
    const char* name;
    double lo;
    double hi;
    TScaleType type;
    // Each entry is the first label under the matching entry of formats, by index.
    Texts firstLabels;  // tfHHMMSS, tfHHhMM, tfAMPM
  };
  const Case cases[] = {
      {"hours", 13.0 / 24, 13.0 / 24 + 0.5, sctXB, {"15:00", "15h", "3pm"}},
      {"minutes", 13.0 / 24 + 5.0 / 1440, 13.0 / 24 + 5.0 / 1440 + 1.0 / 24, sctXB, {"13:20", "13h20", "1:20pm"}},
      {"seconds", t130507, t130507 + 30 * kSecond, sctXB, {"13:05:10", "13h05:10", "1:05.10pm"}},
      {"hundredths", t130507 + 0.25 * kSecond, t130507 + 0.5 * kSecond, sctYL,
       {"13:05:07.25", "13h05:07.25", "1:05.07.25pm"}},
      {"midnight on the twelve-hour clock", 0, 0.75, sctXB, {"00:00", "0h", "12am"}},
  };
  // Each index f selects both the format set below and the expected label firstLabels[f].
  const TTimeFormat formats[] = {tfHHMMSS, tfHHhMM, tfAMPM};
  for (const Case& c : cases) {
    for (int f = 0; f < 3; ++f) {
      // A new scale per format, so the time format is the only change from the defaults.
      auto s = MakeScale(c.lo, c.hi, {.scaleType = c.type});
      // The format is changed after the range is set, and DrawnTexts must reflect the change.
      s->DateFormat()->SetTimeFormat(formats[f]);
      // This guard stops the index [0] below from reading an empty vector.
      ASSERT_FALSE(s->DrawnTexts().empty()) << c.name;
      EXPECT_EQ(s->DrawnTexts()[0], c.firstLabels[f]) << c.name << " format " << f;
    }
  }
}

TEST(ScaleDateTimeWalk, DateLineChoicesAndForms)
{
  const double day = EncodeDate(2024, 2, 28);
  struct Case {
    const char* name;
    std::function<void(TDTLabel&)> set;
    Texts texts;
  };
  // The same two-day range is used throughout. dtNone drops every date, dtOnePedAdive keeps only
  // the first, and dtAllTicks adds a date after every label, the noon ticks included.
  const Case cases[] = {
      {"no date", [](TDTLabel& f) { f.SetDateForTime(dtNone); }, {"00:00", "12:00", "00:00", "12:00", "00:00"}},
      {"one date", [](TDTLabel& f) { f.SetDateForTime(dtOnePedAdive); },
       {"00:00", "28-Feb-2024", "12:00", "00:00", "12:00", "00:00"}},
      {"every tick", [](TDTLabel& f) { f.SetDateForTime(dtAllTicks); },
       {"00:00", "28-Feb-2024", "12:00", "28-Feb-2024", "00:00", "29-Feb-2024", "12:00", "29-Feb-2024", "00:00",
        "01-Mar-2024"}},
      {"month first", [](TDTLabel& f) { f.SetDateForTime(dtOnePedAdive); f.SetDAteOrder(doMMDDYY); },
       {"00:00", "Feb-28-2024", "12:00", "00:00", "12:00", "00:00"}},
      {"year first, two digits, month number",
       [](TDTLabel& f) {
         // With year first, a two-digit year, a month number and a '.' separator, 28-Feb-2024
         // reads 24.02.28.
         f.SetDateForTime(dtOnePedAdive);
         f.SetDAteOrder(doYYMMDD);
         f.SetYearLength(ylYY);
         f.SetMonthName(false);
         f.SetDateSeparator('.');
       },
       {"00:00", "24.02.28", "12:00", "00:00", "12:00", "00:00"}},
      {"no year", [](TDTLabel& f) { f.SetDateForTime(dtOnePedAdive); f.SetYearLength(ylNone); },
       {"00:00", "28-Feb", "12:00", "00:00", "12:00", "00:00"}},
      {"no year, year first", [](TDTLabel& f) {
         f.SetDateForTime(dtOnePedAdive);
         f.SetYearLength(ylNone);
         f.SetDAteOrder(doYYMMDD);
       },
       {"00:00", "Feb-28", "12:00", "00:00", "12:00", "00:00"}},
  };
  for (const Case& c : cases) {
    auto s = MakeScale(day, day + 2);
    // DateFormat gives the scale's date label settings; each case edits them after MakeScale has
    // set the range.
    c.set(*s->DateFormat());
    EXPECT_EQ(s->DrawnTexts(), c.texts) << c.name;
  }
}

TEST(ScaleDateTimeWalk, DateLineStandsOneLineFurtherOut)
{
  // On a bottom scale the labels stand above the axis and the date line
  // one text height above them.
  auto s = MakeScale(0, 0.75);
  // This setup matches MessageIsCentredUnderTheAxis, but short ticks are turned off and the test
  // calls ForceRepaint itself.
  s->SetTransparent(true);
  s->SetDirectPaint(true);
  s->SetShowBaseLine(false);
  s->SetShortTicks(false);
  TBitmap target(400, 400);
  target.Canvas()->Brush()->SetColor(clWhite);
  target.Canvas()->FillRect(Rect(0, 0, 400, 400));
  s->SetTargetCanvas(target.Canvas(), 0, 0);
  s->ForceRepaint();
  // Label and date rows are both one text height tall.
  const int h = target.Canvas()->TextHeight("00:00");
  // Only the leftmost 60 columns are scanned, where the first label and its date line fall. The
  // range covers rows from top up to, but not including, bottom.
  const auto inked = [&](int top, int bottom) {
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < 60; ++x)
        if (target.Canvas()->Pixels(x, y) != clWhite)
          return true;
    return false;
  };
  // Labels end 7 px above the axis at 379, so they start h px higher again.
  const int labelTop = 379 - h - 7;
  EXPECT_TRUE(inked(labelTop, labelTop + h));
  EXPECT_TRUE(inked(labelTop - h, labelTop));
  // Nothing may be drawn above the date line.
  EXPECT_FALSE(inked(0, labelTop - h));
}

// ---- Date/time: days, months, years ----------------------------------------------------------

TEST(ScaleDateTimeWalk, CalendarLabels)
{
  const double jan1y23 = EncodeDate(2023, 1, 1);
  const double jan1y24 = EncodeDate(2024, 1, 1);
  const double jan1y25 = EncodeDate(2025, 1, 1);
  struct Case {
    const char* name;
    double lo;
    double hi;
    ScaleSetup setup;
    Texts labels;
    int numTicks;
  };
  // numTicks counts short ticks as well. Daily ticks from 1 to 15 Jan give 15, and monthly ticks
  // over a year give 13. Five-year ticks from 2000 to 2030 give 7, or 4 majors without short
  // ticks. Starting mid-month or mid-year moves the first tick to the next step boundary:
  // Mar-2023, or 2005 with yearly short ticks from 2001, which is 30 ticks.
  const Case cases[] = {
      {"days in threes", jan1y23, jan1y23 + 14, {},
       {"01-Jan-2023", "04-Jan-2023", "07-Jan-2023", "10-Jan-2023", "13-Jan-2023"}, 15},
      {"every second day over a leap day", EncodeDate(2024, 2, 26), EncodeDate(2024, 3, 3), {},
       {"26-Feb-2024", "28-Feb-2024", "01-Mar-2024", "03-Mar-2024"}, 7},
      {"every second day in a common year", EncodeDate(2023, 2, 26), EncodeDate(2023, 3, 4), {},
       {"26-Feb-2023", "28-Feb-2023", "02-Mar-2023", "04-Mar-2023"}, 7},
      {"a common year in quarters", jan1y23, jan1y24, {},
       {"Jan-2023", "Apr-2023", "Jul-2023", "Oct-2023", "Jan-2024"}, 13},
      // Starting on the first of a step month keeps that month.
      {"quarters without short ticks", jan1y23, jan1y24, {.shortTicks = false},
       {"Jan-2023", "Apr-2023", "Jul-2023", "Oct-2023", "Jan-2024"}, 5},
      {"a leap year in thirds", jan1y24, jan1y25, {}, {"Jan-2024", "May-2024", "Sep-2024", "Jan-2025"}, 13},
      {"months from mid-month", EncodeDate(2023, 2, 15), EncodeDate(2023, 11, 15), {.shortTicks = false},
       {"Mar-2023", "May-2023", "Jul-2023", "Sep-2023", "Nov-2023"}, 5},
      {"three decades", EncodeDate(2000, 1, 1), EncodeDate(2030, 1, 1), {}, {"2000", "2010", "2020", "2030"}, 7},
      {"three decades without short ticks", EncodeDate(2000, 1, 1), EncodeDate(2030, 1, 1), {.shortTicks = false},
       {"2000", "2010", "2020", "2030"}, 4},
      {"years from mid-year", EncodeDate(2000, 6, 1), EncodeDate(2030, 6, 1), {},
       {"2005", "2010", "2015", "2020", "2025", "2030"}, 30},
  };
  for (const Case& c : cases) {
    auto s = MakeScale(c.lo, c.hi, c.setup);
    EXPECT_EQ(s->DrawnTexts(), c.labels) << c.name;
    // Each case checks the tick count too, since short ticks add ticks but no texts.
    EXPECT_EQ(s->NumTicks(), c.numTicks) << c.name;
  }
}

TEST(ScaleDateTimeWalk, CalendarLabelForms)
{
  const double jan1y23 = EncodeDate(2023, 1, 1);
  struct Case {
    const char* name;
    double lo;
    double hi;
    std::function<void(TDTLabel&)> set;
    std::string first;
  };
  // Each case checks only the first label, across day, month and year ranges.
  const Case cases[] = {
      {"day, month first", jan1y23, jan1y23 + 14, [](TDTLabel& f) { f.SetDAteOrder(doMMDDYY); }, "Jan-01-2023"},
      {"day, year first", jan1y23, jan1y23 + 14, [](TDTLabel& f) { f.SetDAteOrder(doYYMMDD); }, "2023-Jan-01"},
      {"day without year keeps both separators", jan1y23, jan1y23 + 14,
       [](TDTLabel& f) { f.SetYearLength(ylNone); }, "01-Jan-"},
      {"month, year first", jan1y23, jan1y23 + 365, [](TDTLabel& f) { f.SetDAteOrder(doYYMMDD); }, "2023-Jan"},
      {"month number, two-digit year", jan1y23, jan1y23 + 365,
       [](TDTLabel& f) {
         // A month number with a two-digit year turns Jan-2023 into 01-23.
         f.SetMonthName(false);
         f.SetYearLength(ylYY);
       },
       "01-23"},
      {"year, two digits", EncodeDate(2000, 1, 1), EncodeDate(2030, 1, 1),
       [](TDTLabel& f) { f.SetYearLength(ylYY); }, "00"},
      {"year, none", EncodeDate(2000, 1, 1), EncodeDate(2030, 1, 1), [](TDTLabel& f) { f.SetYearLength(ylNone); },
       ""},
  };
  for (const Case& c : cases) {
    auto s = MakeScale(c.lo, c.hi);
    c.set(*s->DateFormat());
    // An empty text list becomes an empty string below. This check is what separates a scale that
    // drew nothing from one whose first label is blank.
    EXPECT_GT(s->NumTicks(), 0) << c.name;
    EXPECT_EQ(s->DrawnTexts().empty() ? std::string() : s->DrawnTexts().front(), c.first) << c.name;
  }
}

}  // namespace
