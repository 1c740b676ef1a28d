/*
 * Tests the date and time helpers, which store a TDateTime as a double: the whole part counts days
 * from 1899-12-30 and the fraction is the time of day. Encode and decode cases check exact day
 * numbers, rejected dates, rounding to the millisecond, and negative values, where the fraction is
 * read apart from the sign. Formatting tests fix the default QLocale in SetUp, so names are
 * English unless a test switches locale, and each test that does sets it back. The file tests
 * check FileAge and FileSetDate against a temporary directory.
 */
#include "platform/datetime.h"
#include "platform/sysutils.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>

namespace vrk {
namespace {

TEST(EncodeDate, DaysSinceTheEpoch)
{
  struct Case {
    int y, m, d;
    double days;
  };
  // 1900-03-01 is 61: 2 days to 1900-01-01, then 31 for January and 28 for February, because 1900
  // is not a leap year.
  const Case cases[] = {
      {1899, 12, 30, 0},       {1899, 12, 31, 1},    {1900, 1, 1, 2},
      {1899, 12, 29, -1},      {1900, 3, 1, 61},     {2000, 2, 29, 36585},
      {2000, 3, 1, 36586},     {2024, 3, 5, 45356},  {1, 1, 1, -693593},
      {9999, 12, 31, 2958465}, {1600, 2, 29, -109512},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.days) << c.y << "-" << c.m << "-" << c.d;
    int y = 0, m = 0, d = 0;
    DecodeDate(c.days, y, m, d);
    EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d) << c.days;
  }
}

TEST(EncodeDate, InvalidDatesAreRefused)
{
  struct Case {
    int y, m, d;
  };
  const Case cases[] = {{2001, 2, 29}, {1900, 2, 29}, {2100, 2, 29}, {2000, 13, 1}, {2000, 0, 1},
                        {2000, 4, 31}, {2000, 1, 0},  {0, 1, 1},     {10000, 1, 1}};
  for (const auto& c : cases) {
    TDateTime dt = 123;
    // A failed TryEncodeDate leaves the output untouched, so dt must still be 123.
    EXPECT_FALSE(TryEncodeDate(c.y, c.m, c.d, dt)) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(dt, 123);
    EXPECT_THROW(EncodeDate(c.y, c.m, c.d), EConvertError);
  }
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EConvertError);
}

TEST(EncodeDate, EveryDayRoundTrips)
{
  // Steps a week at a time across the whole range, from 0001-01-01 (-693593) to 9999-12-31
  // (2958465).
  for (int day = -693593; day <= 2958465; day += 7) {
    int y = 0, m = 0, d = 0;
    DecodeDate(day, y, m, d);
    ASSERT_EQ(EncodeDate(y, m, d), day) << y << "-" << m << "-" << d;
  }
}

TEST(Calendar, LeapYearsAndMonthLengths)
{
  struct Case {
    int year;
    bool leap;
  };
  for (const Case c : {Case{1900, false}, Case{2000, true}, Case{2024, true}, Case{2023, false}, Case{1600, true},
                       Case{4, true}})
    EXPECT_EQ(IsLeapYear(c.year), c.leap) << c.year;
  EXPECT_EQ(DaysInAMonth(2024, 2), 29);
  EXPECT_EQ(DaysInAMonth(2023, 2), 28);
  EXPECT_EQ(DaysInAMonth(2023, 4), 30);
  EXPECT_EQ(DaysInAMonth(2023, 12), 31);
  // Month 13 gives 0 instead of raising.
  EXPECT_EQ(DaysInAMonth(2023, 13), 0);
}

TEST(DecodeTime, FractionIsTheTimeOfDay)
{
  struct Case {
    const char* name;
    TDateTime dt;
    int y, mo, d, h, mi, s, ms;
  };
  // For -1.25 the date uses day -1, 1899-12-29, and the time uses the 0.25 fraction without its
  // sign, giving 06:00. The case -2 + 0.2 ms truncates to day -1 with a fraction just under a
  // whole day. Its expected day zero at midnight shows that fraction rounding up to a full day and
  // carrying the day toward zero.
  const Case cases[] = {
      {"epoch", 0.0, 1899, 12, 30, 0, 0, 0, 0},
      {"noon", 45356.5, 2024, 3, 5, 12, 0, 0, 0},
      {"before the epoch", -1.25, 1899, 12, 29, 6, 0, 0, 0},
      {"day zero, negative fraction", -0.75, 1899, 12, 30, 18, 0, 0, 0},
      {"rounded to the millisecond", 0.5 + 0.4 / 86400000.0, 1899, 12, 30, 12, 0, 0, 0},
      {"last millisecond", 1 - 1.0 / 86400000.0, 1899, 12, 30, 23, 59, 59, 999},
      {"rounds up into the next day", 1 - 0.4 / 86400000.0, 1899, 12, 31, 0, 0, 0, 0},
      {"negative rounds up too", -2 + 0.2 / 86400000.0, 1899, 12, 30, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    int y, mo, d, h, mi, s, ms;
    DecodeDate(c.dt, y, mo, d);
    DecodeTime(c.dt, h, mi, s, ms);
    EXPECT_EQ((std::vector<int>{y, mo, d, h, mi, s, ms}),
              (std::vector<int>{c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms}))
        << c.name;
  }
  EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
  EXPECT_EQ(EncodeDateTime(2024, 3, 5, 12, 0, 0, 0), 45356.5);
  EXPECT_DOUBLE_EQ(EncodeTime(18, 30, 0, 0), 0.7708333333333334);
  int y, mo, d;
  // NaN, and days past either end of the range, are refused.
  EXPECT_THROW(DecodeDate(std::nan(""), y, mo, d), EConvertError);
  EXPECT_THROW(DecodeDate(3e6, y, mo, d), EConvertError);
  EXPECT_THROW(DecodeDate(-693595, y, mo, d), EConvertError);
}

TEST(DayOfWeek, SundayIsOne)
{
  struct Case {
    TDateTime dt;
    int day;
  };
  // Day 0 is a Saturday (7). For -1.9 the day truncates toward zero to -1, a Friday (6).
  for (const Case c : {Case{0, 7}, Case{1, 1}, Case{-1, 6}, Case{-1.9, 6}, Case{EncodeDate(1970, 1, 1), 5},
                       Case{EncodeDate(2024, 3, 5) + 0.99, 3}, Case{EncodeDate(1, 1, 1), 2}})
    EXPECT_EQ(DayOfWeek(c.dt), c.day) << c.dt;
}

TEST(Now, DateAndTimeAddUp)
{
  const TDateTime before = Now();
  const TDateTime date = Date();
  const TDateTime time = Time();
  EXPECT_GT(before, EncodeDate(2020, 1, 1));
  EXPECT_EQ(date, std::trunc(date));
  EXPECT_GE(time, 0);
  EXPECT_LT(time, 1);
  // Date and Time are read after Now, so they may differ from it by a moment; a 2-second slack
  // allows for that.
  EXPECT_NEAR(date + time, before, 2.0 / 86400);
}

class FormatDateTimeTest : public testing::Test {
protected:
  // Restores the C locale before each test, since NamesFollowTheLocale changes the process-wide
  // default.
  void SetUp() override { QLocale::setDefault(QLocale::c()); }
  const TDateTime afternoon = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);
};

TEST_F(FormatDateTimeTest, Tokens)
{
  struct Case {
    const char* format;
    const char* text;
  };
  // An "m" right after an "h" is the minute, so "hh:mm" gives 14:07, but "mm hh" gives the month.
  // Quoted text is copied, and letters that are not tokens pass through as they are. The 45 ms
  // prints as 045 with "zzz" and as 45 with "z".
  const Case cases[] = {
      {"yyyy-mm-dd", "2024-03-05"},
      {"d/m/yy", "5/3/24"},
      {"YYYY.MM.DD", "2024.03.05"},
      {"y", "24"},
      {"dd mmm yyyy", "05 Mar 2024"},
      {"dddd, d mmmm", "Tuesday, 5 March"},
      {"ddd", "Tue"},
      {"mmm-dd, yyyy", "Mar-05, 2024"},
      {"hh:nn:ss.zzz", "14:07:09.045"},
      {"h:n:s.z", "14:7:9.45"},
      {"hh:mm", "14:07"},  // m after h is the minute
      {"h mm", "14 07"},
      {"mm hh", "03 14"},
      {"h:nn am/pm", "2:07 pm"},
      {"hh AM/PM", "02 PM"},
      {"h A/P", "2 P"},
      {"h:nn ampm", "2:07 PM"},
      {"'day' d", "day 5"},
      {"\"yyyy\" yyyy", "yyyy 2024"},
      {"ddddd", "5 Mar 2024"},
      {"c", "5 Mar 2024 14:07:09"},
      {"", "5 Mar 2024 14:07:09"},
      {"tt", "14:07:09"},
      {"x-q", "x-q"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatDateTime(c.format, afternoon), c.text) << c.format;
}

TEST_F(FormatDateTimeTest, TwelveHourClockAndMidnight)
{
  struct Case {
    int hour;
    const char* text;
  };
  for (const Case c : {Case{0, "12 am"}, Case{11, "11 am"}, Case{12, "12 pm"}, Case{23, "11 pm"}})
    EXPECT_EQ(FormatDateTime("h am/pm", EncodeTime(c.hour, 0, 0, 0)), c.text) << c.hour;
  // At exactly midnight, "c" prints only the date.
  EXPECT_EQ(FormatDateTime("c", EncodeDate(2024, 3, 5)), "5 Mar 2024");  // no time at midnight
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", -1.25), "1899-12-29 06:00");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd", EncodeDate(1, 1, 1)), "0001-01-01");
  EXPECT_THROW(FormatDateTime("yyyy", std::numeric_limits<double>::infinity()), EConvertError);
}

TEST_F(FormatDateTimeTest, NamesFollowTheLocale)
{
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(FormatDateTime("mmmm", afternoon), "März");
  // Under the German locale, "/" becomes the locale's date separator ".".
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy", afternoon), "05.03.2024");
  EXPECT_EQ(LongDayName(1), "Sonntag");
  QLocale::setDefault(QLocale::c());
  EXPECT_EQ(ShortMonthName(12), "Dec");
  // An out-of-range month gives an empty name instead of raising.
  EXPECT_EQ(ShortMonthName(13), "");
  EXPECT_EQ(ShortDayName(7), "Sat");
}

TEST(FileAge, ModificationDate)
{
  std::string pattern = (std::filesystem::temp_directory_path() / "vrk-age-XXXXXX").string();
  // mkdtemp fills in the XXXXXX of the pattern and creates a new private directory.
  const std::string dir = mkdtemp(pattern.data());
  const std::string name = dir + "/f.txt";
  // A missing file gives -1.
  EXPECT_EQ(FileAge(name), -1);
  std::ofstream(name) << "x";
  EXPECT_NEAR(FileAge(name), Now(), 60.0 / 86400);
  const TDateTime when = EncodeDateTime(2001, 7, 14, 9, 30, 15, 250);
  EXPECT_EQ(FileSetDate(name, when), 0);
  // The date set comes back to within half a millisecond, written in days.
  EXPECT_NEAR(FileAge(name), when, 0.5 / 86400000);
  // A path that does not exist gives a nonzero result.
  EXPECT_NE(FileSetDate(dir + "/missing", when), 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vrk
