#pragma once

#include <string>
#include <string_view>

namespace vrk {

// Days since 30 December 1899; the fraction is the time of day. Before that
// day the integral part still is the day and the fraction's absolute value the
// time (-1.25 is 29 December 1899, 6:00). Years 1 to 9999 are valid.
using TDateTime = double;

// Whether the year of the Gregorian calendar has 366 days.
bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);  // 0 for a month outside 1..12

// EConvertError for a date or time that does not exist.
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeDate(int year, int month, int day, TDateTime& date);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
// As EncodeTime, false instead of raising.
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& time);
// Date and time together, with the sign rule above for days before 1899-12-30.
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);

// Times are rounded to the millisecond (23:59:59.9996 is the next day's
// midnight). EConvertError for NaN, infinities and days outside years 1..9999.
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec);
int DayOfWeek(TDateTime dt);  // 1 = Sunday .. 7 = Saturday

TDateTime Now();   // local time
TDateTime Date();  // today at midnight
TDateTime Time();  // the time of day

// Formats by the tokens (any case):
//   d dd ddd dddd    day, two-digit day, short and long day name
//   ddddd dddddd     short and long date format of the locale
//   m mm mmm mmmm    month, two-digit month, short and long month name
//                    (minutes when right after an hour token)
//   yy yyyy          year in two or four digits
//   h hh n nn s ss   hour, minute, second, without and with a leading zero
//   z zzz            milliseconds without and with leading zeros
//   am/pm a/p ampm   twelve-hour clock for the hours, with the marker in the
//                    case written ("ampm" the locale's texts)
//   c                short date and, unless midnight, long time
//   t tt             short and long time format of the locale
//   / :              the locale's date and time separators
//   "..." '...'      text as it stands
// Other characters are copied. An empty format means "c". Month and day names
// come from the user's locale.
std::string FormatDateTime(std::string_view format, TDateTime dt);

// Month 1..12 and day of the week 1 (Sunday)..7 names of the user's locale.
std::string ShortMonthName(int month);
std::string LongMonthName(int month);
std::string ShortDayName(int dayOfWeek);
// The day's full English name, dayOfWeek 1..7 from Sunday.
std::string LongDayName(int dayOfWeek);

// Last modification of a file in local time, -1 when it does not exist.
TDateTime FileAge(const std::string& fileName);
// Sets the modification date; 0 on success, else an error number.
int FileSetDate(const std::string& fileName, TDateTime age);

}  // namespace vrk
