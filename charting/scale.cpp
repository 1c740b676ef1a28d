/*
 * Draws numeric, logarithmic, time and date scales for a chart axis and records where each tick
 * and label landed. TScale holds the range, margins and label settings, and CalcCoefficients turns
 * them into factor_ and offset_, which ValueToPixel uses to map values to pixels. Paint draws
 * either straight onto a target canvas or into a bitmap that it then copies, and DrawScale clears
 * ticks_, drawnTexts_ and drawnTextRects_ before a one-off TScaleDrawing runs. That drawing picks
 * a date/time, seconds, logarithmic or linear walk, and each walk calls Record, Tick, Fire and
 * Label for every position in drawing order. Property writers recompute the mapping where it
 * changes and call RepaintScale, which does nothing while repaints are suspended.
 */
#include "charting/scale.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>

#include "base/stringl.h"
#include "numerics/math1.h"
#include "platform/datetime.h"
#include "platform/sysutils.h"

namespace vrk {

namespace {

// Record stops storing ticks once this many are held; ticks past it are still drawn, just not kept
// for TickValue.
constexpr int kTickCapacity = 250;
// Every tick walk stops after this many positions (more than any axis has
// pixels), so that no range or setting can hold a paint for long.
constexpr int kMaxWalkSteps = 4000;
// Linear and logarithmic label texts are cut to this many characters before the inscript is
// applied.
constexpr std::size_t kMaxLabelChars = 14;
// Widens range-end comparisons by about one part in a billion, so a value computed with rounding
// that should lie on an end still counts as inside.
constexpr double kNearOne = 0.999999999;
// Day positions closer than this (about a millisecond) count as equal.
constexpr double kDayTolerance = 1e-8;

// DateTimeWalk rejects ranges that start before this day, and DateOfDay clamps day numbers to this
// pair.
constexpr std::int64_t kFirstDay = -693593;  // 1 January of year 1
constexpr std::int64_t kLastDay = 2958465;   // 31 December 9999
// 24 * 60 * 60 * 100 = 8640000.
constexpr std::int64_t kHundredthsPerDay = 8640000;

// Tick lengths in pixels.
constexpr int kMajorHoriz = 7;
// kMajorVert is the major tick on vertical scales; kShortTick is the intermediate tick on both
// kinds.
constexpr int kMajorVert = 6;
constexpr int kShortTick = 4;

// Sets a flag for the lifetime of the scope.
class TFlag {
public:
  // Paint holds one of these on drawing_, so a paint that starts while another is running returns
  // at once; the destructor also clears the flag when an exception unwinds the scope.
  explicit TFlag(bool& flag) : flag_(flag) { flag_ = true; }
  ~TFlag() { flag_ = false; }
  TFlag(const TFlag&) = delete;
  TFlag& operator=(const TFlag&) = delete;

private:
  bool& flag_;
};

// a <= b, allowing for the rounding of a quotient that should equal b.
bool AtMost(double a, double b) { return a <= b * (1 + 1e-9); }

// Pads with leading zeros only up to digits, and keeps longer text whole: Padded(7, 2) is "07" and
// Padded(123, 2) is "123".
std::string Padded(std::int64_t value, int digits)
{
  std::string t = IntToStr(value);
  if (static_cast<int>(t.size()) < digits)
    t.insert(0, static_cast<std::size_t>(digits) - t.size(), '0');
  return t;
}

// C++ division truncates toward zero, while this rounds toward minus infinity: FloorDiv(-7, 2)
// gives q = -3, the remainder -1 is nonzero and the signs differ, so the result is -4.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The result takes the sign of b: FloorMod(-1, 7) = -1 - 7 * FloorDiv(-1, 7) = -1 + 7 = 6.
std::int64_t FloorMod(std::int64_t a, std::int64_t b) { return a - b * FloorDiv(a, b); }

// A zero separator character gives empty text, so the parts of a label run together.
std::string CharText(char c) { return c == 0 ? std::string() : std::string(1, c); }

// strff's exponent form with the two-digit exponent stands for decimals -1.
std::string NumberText(double x, int decimals) { return strff(x, 1, decimals == -1 ? -2 : decimals); }

// Item k (from 1) of the bar-separated list; beyond the last item the last one.
std::string UserTickItem(const std::string& items, int k)
{
  // Trace for "a|b|c": k = 2 moves start past the first bar and returns "b"; k = 5 runs out of
  // bars after two steps and returns "c".
  if (k < 1 || items.empty())
    return {};
  std::size_t start = 0;
  for (int i = 1; i < k; ++i) {
    const std::size_t bar = items.find('|', start);
    if (bar == std::string::npos)
      break;
    start = bar + 1;
  }
  const std::size_t bar = items.find('|', start);
  return items.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
}

std::string ApplyInscript(const std::string& inscript, const std::string& label)
{
  // An empty label stays empty, so the inscript never shows on its own.
  if (label.empty())
    return label;
  // Only the first '&' is replaced by the label, and without one the inscript becomes a prefix:
  // inscript "& s" with label "5" gives "5 s".
  const std::size_t amp = inscript.find('&');
  if (amp == std::string::npos)
    return inscript + label;
  return inscript.substr(0, amp) + label + inscript.substr(amp + 1);
}

std::string StripTrailingZeros(std::string text)
{
  // Text without a point, or in exponent form, is left alone; "2.500" becomes "2.5" and "3.000"
  // becomes "3".
  if (text.find('.') == std::string::npos || text.find_first_of("eE") != std::string::npos)
    return text;
  while (!text.empty() && text.back() == '0')
    text.pop_back();
  if (!text.empty() && text.back() == '.')
    text.pop_back();
  return text;
}

struct CalendarDate {
  int year = 1;
  int month = 1;
  int day = 1;
};

// The calendar date of a whole day number, kept inside years 1..9999.
CalendarDate DateOfDay(std::int64_t day)
{
  CalendarDate d;
  // A day outside the calendar is clamped to the first or last day before it is decoded, so
  // DecodeDate never sees it.
  DecodeDate(static_cast<double>(std::clamp(day, kFirstDay, kLastDay)), d.year, d.month, d.day);
  return d;
}

std::int64_t DayOf(int year, int month, int day) { return static_cast<std::int64_t>(EncodeDate(year, month, day)); }

// A day value split into its day and the time of day in hundredths of a second.
struct DayAndTime {
  std::int64_t day = 0;
  std::int64_t hundredths = 0;
};

DayAndTime SplitDayValue(double value)
{
  // Rounds to the nearest hundredth before splitting, so a value a hair below midnight lands at 0
  // on the next day. Examples: 1.75 gives a total of 15120000, which is day 1 at 6480000 (18:00);
  // -0.25 gives -2160000, which FloorDiv puts on day -1, also at 18:00.
  const std::int64_t total = Round(value * static_cast<double>(kHundredthsPerDay));
  DayAndTime t;
  t.day = FloorDiv(total, kHundredthsPerDay);
  t.hundredths = total - t.day * kHundredthsPerDay;
  return t;
}

// Seconds walk steps: step in seconds and the number of short intervals per step.
struct SecondsStep {
  double step;
  int divisor;
};
// Steps in seconds, from 1 ms up to one day. Entry 0 is a sentinel, so SecondsWalk's downward
// search ending at 0 means that no step fits. The divisor splits a step into short intervals: 30 s
// with 6 gives short ticks every 5 s.
constexpr SecondsStep kSecondsSteps[29] = {
    {0, 0},       {0.001, 5}, {0.002, 4}, {0.005, 5}, {0.01, 5},  {0.02, 4},  {0.05, 5},   {0.1, 5},
    {0.2, 4},     {0.5, 5},   {1, 5},     {2, 4},     {5, 5},     {10, 5},    {20, 4},     {30, 6},
    {60, 6},      {120, 6},   {180, 6},   {300, 5},   {600, 5},   {1200, 6},  {1800, 6},   {3600, 6},
    {7200, 4},    {14400, 4}, {21600, 6}, {43200, 6}, {86400, 6}};
// Index of the one-day step; SecondsWalk declines when it would pick this step or none.
constexpr int kLastSecondsStep = 28;
// Index of the 0.5 s step; steps at or below it give labels with milliseconds.
constexpr int kLastSubSecondStep = 9;

// Indexes kTimeUnits and decides how much of the time TimeLabel shows.
enum TimeUnit { tuHours, tuMinutes, tuSeconds, tuHundredths };

// perDay is how many units make a day. candidates are step sizes in that unit, and shortSteps[i]
// is the short interval for candidates[i]: 6 hours pairs with 2 hours.
struct TimeUnitSteps {
  double perDay;
  int candidates[6];
  int shortSteps[6];
};
// Each candidate divides its unit count per day (24, 1440, 86400, 8640000), so multiples of a
// major step counted from day 0 fall on the same times every day.
constexpr TimeUnitSteps kTimeUnits[4] = {
    {24, {1, 2, 3, 6, 8, 12}, {1, 1, 1, 2, 2, 3}},
    {1440, {1, 2, 5, 10, 20, 30}, {1, 1, 1, 2, 5, 10}},
    {86400, {1, 2, 5, 10, 20, 30}, {1, 1, 1, 2, 5, 10}},
    {8640000, {1, 2, 5, 10, 20, 50}, {1, 1, 1, 5, 10, 10}}};

// The largest of the candidates that is at most limit, else the first.
template <std::size_t N>
int LargestAtMost(const int (&candidates)[N], double limit, int* index = nullptr)
{
  // The loop keeps the last candidate that passes, which is the largest because the lists ascend;
  // if none passes, found stays 0. Example: day steps with limit 10 give 7. The index lets a
  // caller pick the matching short step.
  std::size_t found = 0;
  for (std::size_t i = 0; i < N; ++i)
    if (AtMost(candidates[i], limit))
      found = i;
  if (index)
    *index = static_cast<int>(found);
  return candidates[found];
}

}  // namespace

// ---- One drawing of a scale -----------------------------------------------------

class TScaleDrawing {
public:
  // lo_ and hi_ copy the range once per drawing. canvas_ is held as a pointer because Fire may
  // switch it to another canvas for the ticks that follow.
  TScaleDrawing(TScale& scale, TCanvas& canvas, int axis)
      : s_(scale), canvas_(&canvas), axis_(axis), horiz_(scale.Horizontal()), lo_(scale.rangeLow_),
        hi_(scale.rangeHigh_), minTicks_(scale.minTicks_)
  {
    // A horizontal scale asks for at least two and at most twenty intervals.
    if (horiz_ && minTicks_ != 0)
      minTicks_ = std::clamp(minTicks_, 2, 20);
  }

  void Run();

private:
  void LinearTicks();
  int LinearDecimals() const;
  std::string LinearLabel(long double t, int decimals);
  void LogTicks();
  void LogCandidate(double v, int i, double decade, int decimals, double lo, double hi);
  bool SecondsWalk();
  void DateTimeWalk();
  void TimeOfDayWalk(TimeUnit unit, double step);
  void DayWalk(double step);
  void MonthWalk(int count);
  void YearWalk(int count);
  void Message(std::initializer_list<const char*> lines, const std::string& oneLine);

  std::string FinishLabel(const std::string& text);
  std::string TimeLabel(std::int64_t hundredths, TimeUnit unit) const;
  std::string DateText(const CalendarDate& d) const;
  std::string MonthText(int month) const;
  std::string YearText(int year) const;
  void DateLine(int p, std::int64_t day);

  void Record(double v);
  int Tick(double v, int length);
  void Fire(double v, int p);
  void Label(int p, const std::string& text, int linesOut = 0);
  int MajorLength() const { return horiz_ ? kMajorHoriz : kMajorVert; }

  TScale& s_;
  TCanvas* canvas_;
  int axis_;
  bool horiz_;
  double lo_;
  double hi_;
  int minTicks_;
  int labelCount_ = 0;
  bool dateDrawn_ = false;
  int lastDateDayOfMonth_ = 0;
};

// DateTime labels always use their own walk. Time labels fall back to the numeric walks when
// SecondsWalk declines, and the logarithmic setting then chooses between the log and linear walks.
void TScaleDrawing::Run()
{
  switch (s_.labelType_) {
    case ftDateTime:
      DateTimeWalk();
      return;
    case ftTime:
      if (SecondsWalk())
        return;
      break;
    default:
      break;
  }
  if (s_.logarithmic_)
    LogTicks();
  else
    LinearTicks();
}

void TScaleDrawing::Record(double v)
{
  // numTicks_ counts only stored ticks, so it stays equal to ticks_.size() as long as DrawScale
  // cleared both.
  if (s_.numTicks_ >= kTickCapacity)
    return;
  s_.ticks_.push_back(v);
  ++s_.numTicks_;
}

// The tick points from the axis into the control: up for sctXB, down for sctXT, right for sctYL
// and left for sctYR. It returns the pixel along the scale so that callers can place labels there.
int TScaleDrawing::Tick(double v, int length)
{
  const int p = s_.ValueToPixel(v);
  const int x = horiz_ ? p : axis_;
  const int y = horiz_ ? axis_ : p;
  int dx = 0;
  int dy = 0;
  switch (s_.scaleType_) {
    case sctXB: dy = -1; break;
    case sctXT: dy = 1; break;
    case sctYL: dx = 1; break;
    case sctYR: dx = -1; break;
  }
  canvas_->MoveTo(x, y);
  canvas_->LineTo(x + dx * length, y + dy * length);
  return p;
}

// The handler gets the tick's value and its point on the axis. Drawing then continues on whatever
// pointer is left in canvas after the call, unless that pointer is null.
void TScaleDrawing::Fire(double v, int p)
{
  if (!s_.OnScaleTickDrawn)
    return;
  TCanvas* canvas = canvas_;
  s_.OnScaleTickDrawn(&s_, canvas, s_.scaleType_, v, horiz_ ? p : axis_, horiz_ ? axis_ : p);
  if (canvas)
    canvas_ = canvas;
}

// A text beside the tick at p; linesOut moves it that many text heights
// further from the axis (horizontal) or up (vertical date lines).
void TScaleDrawing::Label(int p, const std::string& text, int linesOut)
{
  // Empty text records nothing. Each drawn text and its rectangle are appended, so drawnTexts_ and
  // drawnTextRects_ stay paired.
  if (text.empty())
    return;
  s_.drawnTexts_.push_back(text);
  const std::int64_t w = canvas_->TextWidth(text);
  std::int64_t left;
  std::int64_t top;
  if (horiz_) {
    const std::int64_t h = canvas_->TextHeight(text);
    // A top scale puts labels below the axis and its ticks, a bottom scale puts them above; each
    // linesOut adds one text height further from the axis.
    top = s_.scaleType_ == sctXT ? axis_ + kMajorHoriz + linesOut * h : axis_ - h - kMajorHoriz - linesOut * h;
    const std::int64_t width = s_.Width();
    // The label is centred on p but kept at least 2 px from the left edge: with w = 40 and p = 10,
    // min(8, 20) = 8 gives left = 2. Near the right edge it is pulled back instead: on a 400 px
    // scale with p = 390, 390 + 20 >= 398 gives left = 400 - 40 - 2 = 358.
    left = p - std::min<std::int64_t>(std::int64_t{p} - 2, w / 2);
    if (p + w / 2 >= width - 2)
      left = width - 2 * (w / 2) - 2;
  } else {
    const std::int64_t h = canvas_->TextHeight("0");
    // Vertical labels sit 8 px from the axis on the tick side; linesOut shifts them one text
    // height higher, so a date line sits above its time label.
    left = s_.scaleType_ == sctYL ? axis_ + 8 : axis_ - w - 8;
    top = linesOut == 0 ? p - h / 2 : p - 3 * (h / 2);
  }
  // Positions are worked out in 64 bits and clamped only when drawn, so far-off pixels cannot
  // overflow.
  canvas_->TextOut(ClampToInt(left), ClampToInt(top), text);
  s_.drawnTextRects_.push_back(Bounds(ClampToInt(left), ClampToInt(top), canvas_->TextWidth(text),
                                      canvas_->TextHeight(text)));
}

std::string TScaleDrawing::FinishLabel(const std::string& text)
{
  // Every label request is counted, including those whose text came out empty, so user text item k
  // always belongs to the k-th labelled tick.
  ++labelCount_;
  // For user text the computed number is dropped and no inscript is applied.
  if (s_.labelType_ == ftUserText)
    return UserTickItem(s_.userTickText_, labelCount_);
  return ApplyInscript(s_.scaleInscript_, text);
}

// ---- Linear ticks ------------------------------------------------------------------

int TScaleDrawing::LinearDecimals() const
{
  // Settings -2 and -3 choose automatically, and -1 means exponent form. With a range r from 100
  // up to 1e6, no decimals are shown; otherwise the count is 2 - round(ln r / 2.5), so r = 10
  // gives 2 - 1 = 1 and r = 0.01 gives 2 - (-2) = 4.
  const int dp = s_.decPlaces_;
  if (dp != -2 && dp != -3)
    return dp;
  const double r = std::fabs(hi_ - lo_);
  if (r >= 1e6 || r <= 1e-4)
    return -1;
  if (r >= 100)
    return 0;
  return 2 - RoundInt(std::log(r) / 2.5);
}

std::string TScaleDrawing::LinearLabel(long double t, int decimals)
{
  const double width = hi_ - lo_;
  std::string text;
  // A value below 1e-14 of the range width is rounding residue from the walk, so it prints as
  // zero; on ranges wider than 100000 the zero is fixed text instead of formatted.
  if (std::fabs(static_cast<double>(t) / width) < 1e-14) {
    if (std::fabs(width) <= 100000)
      text = NumberText(0, decimals);
    else
      text = decimals != 0 ? "0.0" : "0";
  } else {
    text = NumberText(static_cast<double>(t), decimals);
  }
  if (text.size() > kMaxLabelChars)
    text.resize(kMaxLabelChars);
  // With zero decimals, a tick that is not a whole number gets empty text, but FinishLabel still
  // counts it.
  if (s_.decPlaces_ == 0 && std::fabs(t - std::nearbyint(t)) > 1e-6L)
    text.clear();
  return FinishLabel(text);
}

void TScaleDrawing::LinearTicks()
{
  if (!std::isfinite(hi_ - lo_))
    return;
  long double first = 0;
  long double step = 0;
  int minor = 1;
  // CalcTickSpacing fills in the first major value, the major step and, as used below, the number
  // of short intervals per step.
  CalcTickSpacing(lo_, hi_, minTicks_, first, step, minor);
  if (step == 0 || !std::isfinite(first) || !std::isfinite(step))
    return;
  // dir flips the comparisons so that reversed ranges (hi below lo) walk downward the same way.
  const long double dir = hi_ > lo_ ? 1 : -1;
  if (s_.shortTicks_) {
    const long double shortStep = step / std::max(minor, 1);
    // Short ticks start one step before the first major, so short ticks between lo and the first
    // major are drawn too; they are recorded before any major tick.
    const long double start = first - step;
    const long double tolerance = 0.001L * std::fabs(shortStep);
    for (int j = 0; j < kMaxWalkSteps; ++j) {
      const long double t = start + j * shortStep;
      if (dir * t >= dir * lo_) {
        Record(static_cast<double>(t));
        Tick(static_cast<double>(t), kShortTick);
      }
      // Stops once the next position passes hi by more than 0.1 % of a short step; the negated
      // form also stops on NaN.
      if (!(dir * (start + (j + 1) * shortStep - hi_) <= tolerance))
        break;
    }
  }
  const int decimals = LinearDecimals();
  const long double tolerance = 0.001L * std::fabs(step);
  // Majors are drawn over any short ticks at the same pixels, and each major fires the handler
  // before its label is drawn.
  for (int k = 0; k < kMaxWalkSteps; ++k) {
    const long double t = first + k * step;
    // A unit step on a range shorter than one unit may start beyond its end.
    if (!(dir * (t - hi_) <= tolerance))
      break;
    Record(static_cast<double>(t));
    const int p = Tick(static_cast<double>(t), MajorLength());
    Fire(static_cast<double>(t), p);
    if (s_.labelType_ != ftNoFigs)
      Label(p, LinearLabel(t, decimals));
  }
}

// ---- Logarithmic ticks --------------------------------------------------------------

void TScaleDrawing::LogTicks()
{
  // Orders the ends, so a reversed range walks the same candidates.
  const double lo = std::min(lo_, hi_);
  const double hi = std::max(lo_, hi_);
  // A logarithmic axis has no ticks for ends at or below zero.
  if (!(lo >= 1e-100) || !std::isfinite(hi))
    return;
  // Under one decade there would be at most one power-of-ten tick, so the linear walk is used
  // instead.
  const double decades = std::fabs(std::log10(hi_ / lo_));
  if (decades < 1) {
    LinearTicks();
    return;
  }
  int decimals = s_.decPlaces_;
  // Automatic decimals: 0 when lo is at least 1, else 1 - round(log10 lo), so lo = 0.05 gives 1 -
  // (-1) = 2.
  if (decimals == -2) {
    if (hi - lo >= 1e6 || hi - lo <= 1e-4)
      decimals = -1;
    else if (lo >= 1)
      decimals = 0;
    else
      decimals = 1 - RoundInt(std::log10(std::fabs(lo)));
  }
  // The power of ten at or below a hair under lo: lo = 0.05 gives base 0.01, whose candidate 0.01
  // lies outside, while 0.02 to 0.09 and then 0.1 onward can be inside.
  const double base = std::pow(10.0, std::floor(std::log10(lo * kNearOne)));
  // Intermediate multiples 2 to 9 come only when more intervals are asked for than decades are
  // spanned: 5 over 3 decades gives 5 > 3.5. minTicks_ 0 never gives them.
  const bool subDecades = minTicks_ > decades + 0.5;
  double m = 1;
  // 10^-100 .. 10^308 spans about 410 decades.
  for (int guard = 0; guard < 1000; ++guard) {
    const double decade = base * m;
    LogCandidate(decade, 1, decade, decimals, lo, hi);
    if (subDecades)
      for (int i = 2; i <= 9; ++i)
        LogCandidate(i * decade, i, decade, decimals, lo, hi);
    m *= 10;
    // Stops once the next decade start passes hi, widened by a hair; the guard bounds the loop on
    // any range.
    if (hi < kNearOne * base * m)
      break;
  }
}

void TScaleDrawing::LogCandidate(double v, int i, double decade, int decimals, double lo, double hi)
{
  // Only candidates strictly inside the range, widened by a hair at each end, are drawn.
  if (!(lo * kNearOne < v && v < hi / kNearOne))
    return;
  // Only multiples 1, 2 and 5 of a decade get a major tick and a label. Other multiples fire the
  // handler even without a short tick on a horizontal scale, and on a vertical scale only when
  // short ticks are drawn, at major length.
  const bool labelled = i == 1 || i == 2 || i == 5;
  if (!labelled) {
    if (horiz_) {
      int p = s_.ValueToPixel(v);
      if (s_.shortTicks_) {
        Record(v);
        p = Tick(v, kShortTick);
      }
      Fire(v, p);
    } else if (s_.shortTicks_) {
      Record(v);
      Fire(v, Tick(v, kMajorVert));
    }
    return;
  }
  Record(v);
  const int p = Tick(v, MajorLength());
  Fire(v, p);
  if (s_.labelType_ == ftNoFigs)
    return;
  std::string text;
  // Setting -3 labels decades by their exponent alone (1000 gives "3"); the 2 and 5 ticks get
  // empty text but are still counted by FinishLabel.
  if (decimals == -3) {
    if (i == 1)
      text = IntToStr(RoundInt(std::log10(decade)));
  } else {
    text = NumberText(v, decimals);
    if (text.size() > kMaxLabelChars)
      text.resize(kMaxLabelChars);
    if (s_.decPlaces_ == -2)
      text = StripTrailingZeros(text);
  }
  Label(p, FinishLabel(text));
}

// ---- Seconds walk --------------------------------------------------------------------

bool TScaleDrawing::SecondsWalk()
{
  // Declines, handing back to the numeric walks, when minTicks_ is 0, the range is not finite, or
  // the wanted step is under 1 ms or reaches a day. Example: 120 s over 5 intervals wants 24 s;
  // the search steps down past 30 to 20 s with short steps of 5 s.
  const double range = std::fabs(hi_ - lo_);
  if (minTicks_ <= 0 || !std::isfinite(range))
    return false;
  const double wanted = range / minTicks_;
  int index = kLastSecondsStep;
  while (index > 0 && kSecondsSteps[index].step > wanted)
    --index;
  if (index <= 0 || index >= kLastSecondsStep)
    return false;

  const double dir = hi_ > lo_ ? 1 : -1;
  const double step = dir * kSecondsSteps[index].step;
  const double shortStep = step / kSecondsSteps[index].divisor;
  // The multiple of the step at or before the start, also for negative
  // starts; a start a hair before a multiple counts as on it.
  const double first = step * std::floor(lo_ / step + 1e-6);
  // Counts the short positions from first to hi, plus a margin of 5, capped at kMaxWalkSteps;
  // positions outside the range are filtered by inside.
  const double positions = std::trunc((hi_ - first) / shortStep) + 5;
  const int count = positions > 0 ? static_cast<int>(std::min<double>(positions, kMaxWalkSteps)) : 0;
  // Both ends widen by a hair, whichever way the range runs.
  const double a = std::min(lo_, hi_);
  const double b = std::max(lo_, hi_);
  // Widening toward minus infinity needs a multiply for a non-negative end and a divide for a
  // negative one, and the reverse at the high end.
  const double lowLimit = a >= 0 ? a * kNearOne : a / kNearOne;
  const double highLimit = b > 0 ? b / kNearOne : b * kNearOne;
  const auto inside = [&](double v) { return lowLimit <= v && v <= highLimit; };

  if (s_.shortTicks_) {
    for (int m = 0; m <= count; ++m) {
      const double v = first + m * shortStep;
      if (!inside(v))
        continue;
      Record(v);
      Fire(v, Tick(v, kShortTick));
    }
  }
  const bool millis = index <= kLastSubSecondStep;
  for (int m = 0; m <= count; ++m) {
    const double v = first + m * shortStep;
    const double q = v / step;
    // A position within 1 % of a whole number of steps, rounded half away from zero, is a major
    // tick; the rest were drawn as short ticks above.
    if (!(std::fabs(q - std::trunc(q + (q >= 0 ? 0.5 : -0.5))) <= 0.01) || !inside(v))
      continue;
    Record(v);
    const int p = Tick(v, MajorLength());
    // Rounded to what the label shows, so that 59.9999999 s reads 00:01:00.
    const std::int64_t ms = millis ? Round(std::fabs(v) * 1000) : 1000 * Round(std::fabs(v));
    // Values that are not negative, and negatives that round to zero, get a space where the minus
    // sign would go.
    std::string text = v < 0 && ms != 0 ? "-" : " ";
    text += Padded(ms / 3600000, 2) + ":" + Padded(ms / 60000 % 60, 2) + ":" + Padded(ms / 1000 % 60, 2);
    if (millis)
      text += "." + Padded(ms % 1000, 3);
    Label(p, text);
    // Here the handler runs after the label is drawn, unlike in the other walks.
    Fire(v, p);
  }
  return true;
}

// ---- Date/time walk -------------------------------------------------------------------

void TScaleDrawing::Message(std::initializer_list<const char*> lines, const std::string& oneLine)
{
  s_.drawnTexts_.push_back(oneLine);
  const double middle = (lo_ + hi_) / 2;
  int p;
  if (std::isfinite(middle)) {
    p = s_.ValueToPixel(middle);
  } else if (horiz_) {
    p = s_.marginLeft_ + (s_.Width() - s_.marginLeft_ - s_.marginRight_) / 2;
  } else {
    p = s_.marginTop_ + (s_.Height() - s_.marginTop_ - s_.marginBottom_) / 2;
  }
  if (horiz_) {
    const std::int64_t left = std::int64_t{p} - canvas_->TextWidth(oneLine) / 2;
    canvas_->TextOut(ClampToInt(left), axis_ + 7, oneLine);
    s_.drawnTextRects_.push_back(
        Bounds(ClampToInt(left), axis_ + 7, canvas_->TextWidth(oneLine), canvas_->TextHeight(oneLine)));
    return;
  }
  const std::int64_t h = canvas_->TextHeight("T");
  std::int64_t top = p - h;
  // Left starts at INT_MAX and Right at INT_MIN, so the min and max over the lines take the first
  // line's edges as their start; one rectangle covers all the lines.
  TRect all{INT_MAX, ClampToInt(top), INT_MIN, ClampToInt(top)};
  for (const char* line : lines) {
    const std::int64_t left = s_.scaleType_ == sctYL ? axis_ + 2 : axis_ - 2 - canvas_->TextWidth(line);
    canvas_->TextOut(ClampToInt(left), ClampToInt(top), line);
    all.Left = std::min(all.Left, ClampToInt(left));
    all.Right = std::max(all.Right, ClampToInt(left + canvas_->TextWidth(line)));
    top += h;
  }
  all.Bottom = ClampToInt(top);
  s_.drawnTextRects_.push_back(all);
}

void TScaleDrawing::DateTimeWalk()
{
  // Beyond 31 December 9999 the calendar ends and no walk could advance.
  if (!(hi_ >= lo_) || lo_ < kFirstDay || !(hi_ < kLastDay + 1)) {
    Message({"invalid", "DateTime", "scale"}, "invalid DateTime scale");
    return;
  }
  // Values are day numbers with the time of day as the fraction, so step is in days per interval.
  const int count = std::max(minTicks_, 1);
  const double step = (hi_ - lo_) / count;
  // Ticks below a hundredth of a second apart are refused; horizontal scales, which have less room
  // for long labels, also refuse ticks below one second apart.
  if (AtMost(step, 1.0 / 8640000) || (horiz_ && AtMost(step, 1.0 / 86400))) {
    Message({"DateTime", "range is", "below 1", "second"}, "DateTime range is below 1 second");
    return;
  }
  // Example: a two-day range with minTicks_ 8 gives step 0.25, which passes the 1-day test and is
  // labelled in hours. 0.041667 is about an hour; steps of 30 days or less walk days, and steps
  // over 366 walk years.
  if (AtMost(step, 1.0 / 86400))
    TimeOfDayWalk(tuHundredths, step);
  else if (AtMost(step, 1.0 / 1440))
    TimeOfDayWalk(tuSeconds, step);
  else if (AtMost(step, 0.041667))
    TimeOfDayWalk(tuMinutes, step);
  else if (AtMost(step, 1))
    TimeOfDayWalk(tuHours, step);
  else if (AtMost(step, 30))
    DayWalk(step);
  else if (step > 366)
    YearWalk(count);
  else
    MonthWalk(count);
}

void TScaleDrawing::TimeOfDayWalk(TimeUnit unit, double step)
{
  const TimeUnitSteps& steps = kTimeUnits[unit];
  const double u = steps.perDay;
  int index = 0;
  // Example in hours with step 0.25: u * step = 6 picks the candidate 6 at index 3, so major is
  // 6/24 and the short step is 2/24 of a day.
  const int q = LargestAtMost(steps.candidates, u * step, &index);
  const double major = q / u;
  const double shortStep = steps.shortSteps[index] / u;
  const double day = std::floor(lo_);
  // A hair below, so that a start on a tick is not pushed one unit on.
  std::int64_t c = static_cast<std::int64_t>(std::ceil(u * (lo_ - day) - 1e-3));
  // Rounds the unit count up to a multiple of q. With lo = 10.3, 24 * 0.3 = 7.2 rounds up to 8 and
  // then to 12, so the walk starts at day 10 at 12:00.
  c = (c + q - 1) / q * q;
  double start = day + c / u;
  // With short ticks the start moves back by short steps to at or before lo: 12:00 to 10:00 to
  // 08:00 to 06:00 for lo at 07:12, and positions before lo are then skipped.
  if (s_.shortTicks_)
    for (int guard = 0; guard < 100 && start > lo_; ++guard)
      start -= shortStep;
  const double walkStep = s_.shortTicks_ ? shortStep : major;
  for (int j = 0; j < kMaxWalkSteps; ++j) {
    const double pos = start + j * walkStep;
    if (!(pos - hi_ < kDayTolerance))
      break;
    if (pos < lo_ - kDayTolerance)
      continue;
    Record(pos);
    const double r = pos / major;
    // A position within a tenth of a major step of a multiple of it is major; the others are short
    // ticks without labels.
    if (s_.shortTicks_ && !(std::fabs(r - std::nearbyint(r)) <= 0.1)) {
      Fire(pos, Tick(pos, kShortTick));
      continue;
    }
    const int p = Tick(pos, MajorLength());
    const DayAndTime t = SplitDayValue(pos);
    Label(p, TimeLabel(t.hundredths, unit));
    // The date line is drawn one text line further out than the time label it belongs to.
    DateLine(p, t.day);
    Fire(pos, p);
  }
}

// hundredths is the time within a day (0 to 8639999); unit decides how many of its parts are
// shown.
std::string TScaleDrawing::TimeLabel(std::int64_t hundredths, TimeUnit unit) const
{
  const TDTLabel& f = *s_.dateFormat_;
  const std::string sep = CharText(f.TimeSeparator());
  const std::int64_t hour = hundredths / 360000;
  const std::string nn = Padded(hundredths / 6000 % 60, 2);
  const std::string ss = Padded(hundredths / 100 % 60, 2);
  const std::string zz = Padded(hundredths % 100, 2);
  switch (f.TimeFormat()) {
    // Example: 14:05 in minutes reads "14h05"; seconds join with the separator and hundredths with
    // a point.
    case tfHHhMM: {
      std::string t = IntToStr(hour) + "h";
      if (unit == tuHours)
        return t;
      t += nn;
      if (unit == tuMinutes)
        return t;
      t += sep + ss;
      return unit == tuSeconds ? t : t + "." + zz;
    }
    // Hour 0 reads 12am and hour 12 reads 12pm; seconds and hundredths follow with points, so
    // 14:30:15 in seconds reads "2:30.15pm" with ':' as separator.
    case tfAMPM: {
      const std::string marker = hour < 12 ? "am" : "pm";
      std::string t = IntToStr(hour % 12 == 0 ? 12 : hour % 12);
      if (unit != tuHours)
        t += sep + nn;
      if (unit == tuSeconds || unit == tuHundredths)
        t += "." + ss;
      if (unit == tuHundredths)
        t += "." + zz;
      return t + marker;
    }
    // Even in hours, this format shows minutes: 07:00.
    case tfHHMMSS:
    default: {
      std::string t = Padded(hour, 2) + sep + nn;
      if (unit == tuHours || unit == tuMinutes)
        return t;
      t += sep + ss;
      return unit == tuSeconds ? t : t + "." + zz;
    }
  }
}

std::string TScaleDrawing::MonthText(int month) const
{
  // The month is clamped to 1 to 12 before indexing the name table.
  if (s_.dateFormat_->MonthName())
    return std::string(MonthShort[lgEnglish][std::clamp(month, 1, 12)]);
  return Padded(month, 2);
}

std::string TScaleDrawing::YearText(int year) const
{
  // Year lengths other than two or four digits give empty text; DateText then drops the year
  // together with its separator.
  switch (s_.dateFormat_->YearLength()) {
    case ylYY: return Padded(year % 100, 2);
    case ylYYYY: return Padded(year, 4);
    default: return {};
  }
}

std::string TScaleDrawing::DateText(const CalendarDate& d) const
{
  const TDTLabel& f = *s_.dateFormat_;
  const std::string sep = CharText(f.DateSeparator());
  const std::string dd = Padded(d.day, 2);
  const std::string m = MonthText(d.month);
  const std::string y = YearText(d.year);
  switch (f.DateOrder()) {
    case doMMDDYY: return m + sep + dd + (y.empty() ? "" : sep + y);
    case doYYMMDD: return (y.empty() ? "" : y + sep) + m + sep + dd;
    case doDDMMYY:
    default: return dd + sep + m + (y.empty() ? "" : sep + y);
  }
}

// Whether a time label gets a date line below it: never, once per drawing, whenever the day of the
// month changes, or on every tick. dateDrawn_ and lastDateDayOfMonth_ last only for this drawing.
void TScaleDrawing::DateLine(int p, std::int64_t day)
{
  const CalendarDate d = DateOfDay(day);
  bool wanted = false;
  switch (s_.dateFormat_->DateForTime()) {
    case dtNone: break;
    case dtOnePedAdive: wanted = !dateDrawn_; break;
    case dtOnePerDay: wanted = !dateDrawn_ || d.day != lastDateDayOfMonth_; break;
    case dtAllTicks: wanted = true; break;
  }
  if (!wanted)
    return;
  dateDrawn_ = true;
  lastDateDayOfMonth_ = d.day;
  Label(p, DateText(d), 1);
}

void TScaleDrawing::DayWalk(double step)
{
  static constexpr int kDaySteps[] = {1, 2, 3, 7, 14, 28};
  // The largest of the day steps that fits, so a step of 10 days gives c = 7.
  const int c = LargestAtMost(kDaySteps, step);
  const CalendarDate startDate = DateOfDay(static_cast<std::int64_t>(std::floor(lo_)));
  const std::int64_t j1 = DayOf(startDate.year, 1, 1);
  // Counts whole c-day steps from 1 January of lo's year, e.g. lo at 45.5 days into the year with
  // c = 7 gives first at day 42, which is skipped below as lying before lo.
  const std::int64_t first = j1 + c * (Trunc(lo_ - static_cast<double>(j1)) / c);
  // Major ticks fall on the days congruent to first modulo c. Short ticks walk daily for c up to 7
  // and weekly above that, so c = 14 puts one short tick between majors.
  const std::int64_t r = FloorMod(first, c);
  const int walkStep = s_.shortTicks_ ? (c <= 7 ? 1 : 7) : c;
  const TDTLabel& f = *s_.dateFormat_;
  const std::string sep = CharText(f.DateSeparator());
  for (int j = 0; j < kMaxWalkSteps; ++j) {
    const std::int64_t day = first + std::int64_t{j} * walkStep;
    const double pos = static_cast<double>(day);
    if (!(pos - hi_ < kDayTolerance))
      break;
    if (pos < lo_ - kDayTolerance)
      continue;
    Record(pos);
    if (s_.shortTicks_ && FloorMod(day, c) != r) {
      Fire(pos, Tick(pos, kShortTick));
      continue;
    }
    const int p = Tick(pos, MajorLength());
    const CalendarDate d = DateOfDay(day);
    const std::string dd = Padded(d.day, 2);
    const std::string m = MonthText(d.month);
    const std::string y = YearText(d.year);
    switch (f.DateOrder()) {
      case doMMDDYY: Label(p, m + sep + dd + sep + y); break;
      case doYYMMDD: Label(p, y + sep + m + sep + dd); break;
      case doDDMMYY:
      default: Label(p, dd + sep + m + sep + y); break;
    }
    Fire(pos, p);
  }
}

void TScaleDrawing::MonthWalk(int count)
{
  static constexpr int kMonthSteps[] = {1, 2, 3, 4, 6};
  // Months are estimated at 30.4375 days (365.25 / 12): a 365-day range over 4 intervals gives
  // 3.0, so k = 3.
  const int k = LargestAtMost(kMonthSteps, (hi_ - lo_) / 30.4375 / count);
  const CalendarDate startDate = DateOfDay(static_cast<std::int64_t>(std::floor(lo_)));
  int year = startDate.year;
  int month = startDate.month;
  // Carries into the year: month 13 becomes January of the next year.
  const auto advance = [&](int months) {
    month += months;
    year += (month - 1) / 12;
    month = (month - 1) % 12 + 1;
  };
  // Ticks before the start are skipped anyway, so a start month that
  // already opens a step is kept.
  if (k > 1 && !s_.shortTicks_)
    while (month % k != 1)
      advance(1);
  const TDTLabel& f = *s_.dateFormat_;
  const std::string sep = CharText(f.DateSeparator());
  // Ticks sit on the first of each month; the first day of lo's own month usually lies before lo
  // and is skipped.
  for (int j = 0; j < kMaxWalkSteps && year <= 9999; ++j, advance(s_.shortTicks_ ? 1 : k)) {
    const double pos = static_cast<double>(DayOf(year, month, 1));
    if (!(pos - hi_ < kDayTolerance))
      break;
    if (pos < lo_ - kDayTolerance)
      continue;
    Record(pos);
    if (s_.shortTicks_ && k != 1 && month % k != 1) {
      Fire(pos, Tick(pos, kShortTick));
      continue;
    }
    const int p = Tick(pos, MajorLength());
    const std::string m = MonthText(month);
    const std::string y = YearText(year);
    Label(p, f.DateOrder() == doYYMMDD ? y + sep + m : m + sep + y);
    Fire(pos, p);
  }
}

void TScaleDrawing::YearWalk(int count)
{
  // Years per interval, at least 1. Example: 30 gives log10 1.477 and mantissa 3.0, so f = 2 and h
  // = 10 * 2 = 20 years, with short ticks every 10.
  const double a = std::max((hi_ - lo_) / 365.25 / count, 1.0);
  const double l = std::log10(a);
  const double mantissa = std::pow(10.0, l - std::trunc(l));
  const int f = mantissa >= 5 ? 5 : (mantissa >= 2 ? 2 : 1);
  const std::int64_t h = std::max<std::int64_t>(Round(std::pow(10.0, std::trunc(l)) * f), 1);
  std::int64_t s = h;
  // Short steps split h into fifths when f is 5 and halves otherwise: h = 500 gives s = 100.
  if (s_.shortTicks_ && h > 1)
    s = std::max<std::int64_t>(Round(static_cast<double>(h) / (f == 5 ? 5 : 2)), 1);
  const int y0 = DateOfDay(static_cast<std::int64_t>(std::floor(lo_))).year;
  // The first multiple of s at or after y0: y0 = 1987 with s = 10 gives 10 * (198 + 1) = 1990.
  // When lo lies after 1 January of that year, the walk moves on one more step.
  std::int64_t year = s * ((y0 - 1) / s + 1);
  if (year == y0 && lo_ > static_cast<double>(DayOf(y0, 1, 1)))
    year += s;
  for (int j = 0; j < kMaxWalkSteps && year <= 9999; ++j, year += s) {
    const double pos = static_cast<double>(DayOf(static_cast<int>(year), 1, 1));
    if (!(pos - hi_ < kDayTolerance))
      break;
    Record(pos);
    // Only years divisible by h are majors; because the walk starts at or after lo, no skip test
    // is needed here.
    if (s_.shortTicks_ && year % h != 0) {
      Fire(pos, Tick(pos, kShortTick));
      continue;
    }
    const int p = Tick(pos, MajorLength());
    switch (s_.dateFormat_->YearLength()) {
      case ylYY: Label(p, Padded(year % 100, 2)); break;
      case ylYYYY: Label(p, IntToStr(year)); break;
      default: break;
    }
    Fire(pos, p);
  }
}

// ---- TScale -------------------------------------------------------------------------

TScale::TScale(TComponent* owner) : TGraphicControl(owner), dateFormat_(std::make_unique<TDTLabel>())
{
  // The date format is set up before OnChange is hooked, so these calls cause no repaint.
  SetBounds(0, 0, 400, 400);
  dateFormat_->SetTimeFormat(tfHHMMSS);
  dateFormat_->SetDateSeparator('-');
  dateFormat_->SetTimeSeparator(':');
  dateFormat_->SetYearLength(ylYYYY);
  dateFormat_->SetMonthName(true);
  dateFormat_->SetDateForTime(dtOnePerDay);
  dateFormat_->SetDAteOrder(doDDMMYY);
  // The tick values take room when the scale is first drawn: a chart holds
  // 32 scales, most of them never shown.
  dateFormat_->OnChange = [this](TObject*) { RepaintScale(); };
  CalcCoefficients();
  suspended_ = false;
}

// Unhooks the handler before dateFormat_ is destroyed with the members, so a change during
// teardown cannot call back into this scale.
TScale::~TScale() { dateFormat_->OnChange = nullptr; }

void TScale::Assign(const TPersistent* source)
{
  // Sources that are not scales go to the base class.
  const auto* src = dynamic_cast<const TScale*>(source);
  if (!src) {
    TGraphicControl::Assign(source);
    return;
  }
  frameStyle_ = src->frameStyle_;
  colorBackGnd_ = src->colorBackGnd_;
  colorScale_ = src->colorScale_;
  frameEdge_ = src->frameEdge_;
  frameDark_ = src->frameDark_;
  frameLight_ = src->frameLight_;
  colorScheme_ = src->colorScheme_;
  OnScaleTickDrawn = src->OnScaleTickDrawn;
  logarithmic_ = src->logarithmic_;
  // factor_ and offset_ are copied rather than recomputed, so the pixel mapping is the source's.
  factor_ = src->factor_;
  offset_ = src->offset_;
  rangeLow_ = src->rangeLow_;
  rangeHigh_ = src->rangeHigh_;
  shortTicks_ = src->shortTicks_;
  numTicks_ = src->numTicks_;
  minTicks_ = src->minTicks_;
  decPlaces_ = src->decPlaces_;
  showBaseLine_ = src->showBaseLine_;
  transparent_ = src->transparent_;
  labelType_ = src->labelType_;
  {
    // One repaint at the end, not one for the date format on its own.
    TNotifyEvent onChange = std::move(dateFormat_->OnChange);
    dateFormat_->OnChange = nullptr;
    dateFormat_->Assign(src->dateFormat_.get());
    dateFormat_->OnChange = std::move(onChange);
  }
  marginTop_ = src->marginTop_;
  marginBottom_ = src->marginBottom_;
  marginLeft_ = src->marginLeft_;
  marginRight_ = src->marginRight_;
  captionPosX_ = src->captionPosX_;
  captionPosY_ = src->captionPosY_;
  userTickText_ = src->userTickText_;
  scaleInscript_ = src->scaleInscript_;
  ticks_ = src->ticks_;
  drawnTexts_ = src->drawnTexts_;
  drawnTextRects_ = src->drawnTextRects_;
  captionRect_ = src->captionRect_;
  caption_ = src->caption_;
  captionAnchor_ = src->captionAnchor_;
  captionAlignment_ = src->captionAlignment_;
  targetCanvas_ = src->targetCanvas_;
  targetX_ = src->targetX_;
  targetY_ = src->targetY_;
  scaleType_ = src->scaleType_;
  suspended_ = src->suspended_;
  RepaintScale();
}

// A scale destination takes its settings from this one through Assign.
void TScale::AssignTo(TPersistent* dest) const
{
  if (auto* scale = dynamic_cast<TScale*>(dest)) {
    scale->Assign(this);
    return;
  }
  TGraphicControl::AssignTo(dest);
}

void TScale::Loaded()
{
  TGraphicControl::Loaded();
  // CalcCoefficients does nothing while loading, so the mapping is computed here once all
  // properties are read; clearing streaming_ makes SetLogarithmic check the range from then on.
  CalcCoefficients();
  streaming_ = false;
  RepaintScale();
}

void TScale::SetBounds(int left, int top, int width, int height)
{
  // A size change changes the axis length, so the mapping is recomputed.
  TGraphicControl::SetBounds(left, top, width, height);
  CalcCoefficients();
  RepaintScale();
}

// ---- Property writers ------------------------------------------------------------------

void TScale::SetCaption(const std::string& value)
{
  caption_ = value;
  RepaintScale();
}

void TScale::SetCaptionPosX(int value)
{
  captionPosX_ = value;
  RepaintScale();
}

void TScale::SetCaptionPosY(int value)
{
  captionPosY_ = value;
  RepaintScale();
}

void TScale::SetCaptionAlignment(TAlignment value)
{
  captionAlignment_ = value;
  RepaintScale();
}

void TScale::SetCaptionAnchor(TScaleUnitAnchor value)
{
  captionAnchor_ = value;
  RepaintScale();
}

void TScale::SetColorBackGnd(TColor value)
{
  if (value == colorBackGnd_)
    return;
  colorBackGnd_ = value;
  RepaintScale();
}

void TScale::SetColorScale(TColor value)
{
  if (value == colorScale_)
    return;
  colorScale_ = value;
  RepaintScale();
}

void TScale::SetColorScheme(TColorScheme value)
{
  if (value == colorScheme_)
    return;
  colorScheme_ = value;
  // The frame colours are reset from the scheme, with a black edge, replacing any set before.
  frameEdge_ = clBlack;
  frameDark_ = SchemeShadowColor(value);
  frameLight_ = SchemeHighlightColor(value);
  RepaintScale();
}

void TScale::SetDateFormat(const TDTLabel* value)
{
  // Copying into the own format fires its OnChange, which repaints; null or the own format is
  // ignored.
  if (value && value != dateFormat_.get())
    dateFormat_->Assign(value);
}

void TScale::SetDecPlaces(int value)
{
  // -3 means exponent-only labels on logarithmic scales, -2 automatic, -1 exponent form.
  decPlaces_ = std::clamp(value, -3, 12);
  CalcCoefficients();
  RepaintScale();
}

void TScale::SetFrameStyle(TFrameStyle value)
{
  if (value == frameStyle_)
    return;
  frameStyle_ = value;
  RepaintScale();
}

void TScale::SetLabelType(TFigType value)
{
  labelType_ = value;
  // A date scale is always linear, and a time scale overwrites the decimal setting with 4.
  if (value == ftDateTime)
    logarithmic_ = false;
  if (value == ftTime)
    decPlaces_ = 4;
  CalcCoefficients();
  RepaintScale();
}

void TScale::SetLogarithmic(bool value)
{
  if (!value)
    logarithmic_ = false;
  else if (streaming_ || (rangeLow_ >= 1e-100 && rangeHigh_ >= 1e-100 && labelType_ != ftDateTime))
    logarithmic_ = true;
  CalcCoefficients();
  RepaintScale();
}

void TScale::SetMarginTop(int value)
{
  marginTop_ = std::max(value, 0);
  CalcCoefficients();
  RepaintScale();
}

void TScale::SetMarginBottom(int value)
{
  marginBottom_ = std::max(value, 0);
  CalcCoefficients();
  RepaintScale();
}

void TScale::SetMarginLeft(int value)
{
  marginLeft_ = std::max(value, 0);
  CalcCoefficients();
  RepaintScale();
}

void TScale::SetMarginRight(int value)
{
  marginRight_ = std::max(value, 0);
  CalcCoefficients();
  RepaintScale();
}

void TScale::SetMinTicks(int value)
{
  // 0 is kept as is; other values are clamped to 2..10.
  minTicks_ = value == 0 ? 0 : std::clamp(value, 2, 10);
  RepaintScale();
}

void TScale::SetRangeLow(double value)
{
  rangeLow_ = value;
  // Equal ends would make CalcCoefficients divide by zero, so the other end moves by one: with
  // high 5, setting low to 5 makes high 6.
  if (value == rangeHigh_)
    rangeHigh_ = value + 1;
  CalcCoefficients();
  RepaintScale();
}

void TScale::SetRangeHigh(double value)
{
  rangeHigh_ = value;
  if (value == rangeLow_)
    rangeLow_ = value - 1;
  CalcCoefficients();
  RepaintScale();
}

void TScale::SetShortTicks(bool value)
{
  if (value == shortTicks_)
    return;
  shortTicks_ = value;
  RepaintScale();
}

void TScale::SetShowBaseLine(bool value)
{
  showBaseLine_ = value;
  RepaintScale();
}

void TScale::SetScaleInscript(const std::string& value)
{
  scaleInscript_ = value;
  RepaintScale();
}

void TScale::SetScaleType(TScaleType value)
{
  if (value == scaleType_)
    return;
  scaleType_ = value;
  CalcCoefficients();
  RepaintScale();
}

void TScale::SetTransparent(bool value)
{
  transparent_ = value;
  RepaintScale();
}

void TScale::SetUserTickText(const std::string& value)
{
  userTickText_ = value;
  RepaintScale();
}

double TScale::TickValue(int i) const
{
  // Indexes from 1; positions outside the stored ticks give 0.
  if (i < 1 || i > numTicks_ || i > static_cast<int>(ticks_.size()))
    return 0;
  return ticks_[static_cast<std::size_t>(i - 1)];
}

// ---- Painting ----------------------------------------------------------------------------

void TScale::SuspendRepaint(bool suspend)
{
  if (suspend == suspended_)
    return;
  suspended_ = suspend;
  // Resuming repaints once to catch up on changes made while suspended.
  if (!suspend)
    RepaintScale();
}

void TScale::ForceRepaint()
{
  // Paints even while suspended, then restores the flag.
  const bool suspended = suspended_;
  suspended_ = false;
  PaintAtOnce();
  suspended_ = suspended;
}

void TScale::SetTargetCanvas(TCanvas* canvas, int x, int y)
{
  // A null canvas goes back to the control's own canvas and zeroes the offsets; no repaint
  // follows.
  targetCanvas_ = canvas;
  targetX_ = canvas ? x : 0;
  targetY_ = canvas ? y : 0;
}

void TScale::SetDirectPaint(bool directPaint)
{
  if (directPaint == directPaint_)
    return;
  directPaint_ = directPaint;
  RepaintScale();
}

void TScale::RepaintScale()
{
  if (suspended_)
    return;
  // A transparent scale waits for the platform's invalidation so that what lies behind it is drawn
  // first; opaque or direct painting draws at once.
  if (!transparent_ || directPaint_)
    PaintAtOnce();
  else
    Invalidate();
}

// A target canvas is drawn on directly; the control's own picture goes
// through the platform's paint, which clears it first.
void TScale::PaintAtOnce()
{
  if (targetCanvas_)
    Paint();
  else
    Repaint();
}

void TScale::CalcCoefficients()
{
  if (IsLoading() || rangeHigh_ == rangeLow_)
    return;
  const bool horiz = Horizontal();
  // The minus 1 maps lo to the first pixel inside the margin and hi to the last. Example: width
  // 400 with margins 10 gives 379; range 0..100 gives factor 3.79 and offset 10, so 100 maps to
  // 389.
  const int length = horiz ? Width() - marginLeft_ - marginRight_ - 1 : Height() - marginTop_ - marginBottom_ - 1;
  // Without room every value maps to the middle.
  if (length <= 0) {
    factor_ = 0;
    offset_ = (horiz ? Width() : Height()) / 2.0;
    return;
  }
  const double lo = rangeLow_;
  const double hi = rangeHigh_;
  if (!logarithmic_) {
    // The vertical factor is negative, so hi maps to the top margin and values grow upward.
    factor_ = horiz ? length / (hi - lo) : length / (lo - hi);
    offset_ = horiz ? marginLeft_ - lo * factor_ : marginTop_ - hi * factor_;
    return;
  }
  // A logarithmic range with an end at or below zero keeps the previous coefficients.
  if (!(lo > 0 && hi > 0))
    return;
  factor_ = horiz ? length / (std::log(hi) - std::log(lo)) : length / (std::log(lo) - std::log(hi));
  offset_ = horiz ? marginLeft_ - std::log(lo) * factor_ : marginTop_ - std::log(hi) * factor_;
}

int TScale::ValueToPixel(double value) const
{
  double p;
  if (!logarithmic_)
    p = factor_ * value + offset_;
  else if (value > 1e-100)
    p = factor_ * std::log(value) + offset_;
  else
    p = rangeHigh_ >= rangeLow_ ? 0 : Width();
  if (std::isnan(p))
    return 0;
  // NaN gives 0, and other values are clamped into int range before rounding.
  return RoundInt(std::clamp(p, -2147483647.0, 2147483647.0));
}

int TScale::AxisPosition(int offsetX, int offsetY) const
{
  // The offsets only matter when drawing onto a target canvas; the control's own bitmap is drawn
  // at 0, 0.
  switch (scaleType_) {
    case sctXB: return offsetY + Height() - marginBottom_ - 1;
    case sctXT: return offsetY + marginTop_;
    case sctYL: return offsetX + marginLeft_;
    case sctYR: return offsetX + Width() - marginRight_ - 1;
  }
  return 0;
}

void TScale::DrawBaseLine(TCanvas& canvas, int offsetX, int offsetY) const
{
  if (!showBaseLine_)
    return;
  const int a = AxisPosition(offsetX, offsetY);
  if (Horizontal()) {
    canvas.MoveTo(marginLeft_, a);
    canvas.LineTo(Width() - marginRight_ - 1, a);
  } else {
    canvas.MoveTo(a, marginTop_);
    canvas.LineTo(a, Height() - marginBottom_ - 1);
  }
}

void TScale::DrawCaption(TCanvas& canvas, int axis)
{
  // Cleared first, so a scale without a caption reports an empty rectangle.
  captionRect_ = {};
  if (caption_.empty())
    return;
  const bool horiz = Horizontal();
  const int marginLow = horiz ? marginLeft_ : marginTop_;
  const int marginHigh = horiz ? marginRight_ : marginBottom_;
  const int extent = horiz ? Width() : Height();
  int along = marginLow;
  // The caption anchors at the low margin, the centre between the margins, or the high end;
  // alignment then shifts x, even on vertical scales.
  if (captionAnchor_ == uaSclCenter)
    along = marginLow + (extent - marginLow - marginHigh) / 2;
  else if (captionAnchor_ == uaSclBotRgt)
    along = extent - marginHigh;
  int x = (horiz ? along : axis) + captionPosX_;
  const int y = (horiz ? axis : along) + captionPosY_;
  const int w = canvas.TextWidth(caption_);
  if (captionAlignment_ == taRightJustify)
    x -= w;
  else if (captionAlignment_ == taCenter)
    x -= w / 2;
  canvas.TextOut(x, y, caption_);
  captionRect_ = Bounds(x, y, w, canvas.TextHeight(caption_));
}

void TScale::DrawScale(TCanvas& canvas, int offsetX, int offsetY)
{
  // Labels keep their point size on paper.
  if (canvas.IsPrinter())
    canvas.Font()->SetSize(Font()->Size());
  canvas.Font()->SetColor(colorScale_);
  canvas.Brush()->SetStyle(transparent_ ? bsClear : bsSolid);
  // Each drawing starts with empty records, so TickValue and the text lists always describe the
  // latest drawing.
  numTicks_ = 0;
  ticks_.clear();
  drawnTexts_.clear();
  drawnTextRects_.clear();
  const int axis = AxisPosition(offsetX, offsetY);
  TScaleDrawing(*this, canvas, axis).Run();
  DrawCaption(canvas, axis);
}

void TScale::Paint()
{
  // No paint while loading, while suspended or while a paint is already running; a hidden scale is
  // painted only in the designer and not in direct paint mode.
  if (IsLoading() || suspended_ || drawing_)
    return;
  if (!Visible() && !(IsDesigning() && !directPaint_))
    return;
  const TFlag drawing(drawing_);
  TCanvas* canvas = targetCanvas_ ? targetCanvas_ : Canvas();
  const int x = targetCanvas_ ? targetX_ : 0;
  const int y = targetCanvas_ ? targetY_ : 0;
  canvas->SetFont(Font());
  if (OnBeforeScaleRendered)
    OnBeforeScaleRendered(this, canvas);
  // A transparent scale draws straight onto the canvas at the offsets, without background or
  // frame.
  if (transparent_) {
    canvas->Pen()->SetColor(colorScale_);
    DrawScale(*canvas, x, y);
    DrawBaseLine(*canvas, x, y);
    if (OnAfterScaleRendered)
      OnAfterScaleRendered(this, canvas);
    return;
  }
  // An opaque scale is built in a bitmap of its own size (background, scale, base line, handler,
  // then frame) and copied in one step; the frame comes after the handler so the handler cannot
  // cover it.
  TBitmap bitmap(Width(), Height());
  // At the ratio of the canvas it lands on, or its labels would be enlarged.
  bitmap.SetDevicePixelRatio(canvas->DevicePixelRatio());
  TCanvas& c = *bitmap.Canvas();
  c.SetFont(Font());
  c.Pen()->SetColor(colorBackGnd_);
  c.Brush()->SetColor(colorBackGnd_);
  c.Brush()->SetStyle(bsSolid);
  c.FillRect(Rect(0, 0, Width(), Height()));
  c.Pen()->SetColor(colorScale_);
  DrawScale(c, 0, 0);
  DrawBaseLine(c, 0, 0);
  if (OnAfterScaleRendered)
    OnAfterScaleRendered(this, &c);
  DrawFrame(c, frameStyle_, 0, 0, Width() - 1, Height() - 1, frameLight_, TColor{0xC0C0C0}, frameDark_, frameEdge_,
            frameEdge_);
  canvas->Draw(x, y, &bitmap);
}

TPoint TScale::MinimumSize() const
{
  // Sizes from a sample label "-0.00": three labels along the scale, plus ticks, label and caption
  // across it. Example: a 30 x 13 label with no caption on a horizontal scale gives 90 x 23.
  const TPoint label = TextExtent("-0.00");
  const int caption = caption_.empty() ? 0 : TextExtent(caption_).Y + 2;
  constexpr int kTicks = 8;
  if (Horizontal())
    return Point(3 * label.X, kTicks + label.Y + caption + 2);
  return Point(kTicks + label.X + caption + 2, 3 * label.Y);
}

}  // namespace vrk
