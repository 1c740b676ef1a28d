/*
 * Converts between TDateTime day counts and calendar dates and times, formats them by a token
 * language, and reads and sets file modification times. Split is the one step from a TDateTime to
 * a whole day and a millisecond of that day: it checks the range and rounds, and DecodeDate,
 * DecodeTime, DayOfWeek and FormatDateTime all go through it. Dates cross to and from a day count
 * from 1 January 1970 by DaysFromCivil and CivilFromDays, offset by kUnixEpochDay. FormatDateTime
 * fills a DateParts once and AppendFormatted walks the format, recursing into the locale's
 * formats, which FromQtFormat first rewrites from Qt's letters into the same tokens.
 */
#include "platform/datetime.h"

#include "platform/datetime_p.h"
#include "platform/fileutils.h"
#include "platform/sysutils.h"

#include <QLocale>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <ctime>

namespace vrk {

namespace {

constexpr std::int64_t kMsPerDay = 86400000;
// The TDateTime day number of 1 January 1970; adding it turns a day count from 1970 into a
// TDateTime day, and subtracting it turns one back.
constexpr std::int64_t kUnixEpochDay = 25569;  // 1 January 1970
constexpr double kMinDateTime = -693593.0;     // 1 January 0001
constexpr double kMaxDateTime = 2958466.0;     // 1 January 10000

// Days from 1 January 1970 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
  // The year is counted from March so that the leap day falls at its end: January and February
  // belong to the year before. era is a 400-year block of 146097 days, floored for negative years;
  // yoe is the year within it and doy the day since 1 March. Worked: 1970-01-01 gives y 1969, era
  // 4, yoe 369, doy 306, doe 135080, and 4*146097+135080-719468 = 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day)
{
  // The reverse of DaysFromCivil: shift to the March-based count, find the era and the day within
  // it, then the year of the era (the divisions by 1460, 36524 and 146096 take out the leap days),
  // the day of that year and its month; the last two months of the March-based year are January
  // and February of the next one, hence the +1 to the year.
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

struct DayAndTime {
  std::int64_t day;  // days since 1899-12-30
  std::int64_t ms;   // milliseconds into the day
};

// Rejects NaN, infinities and values outside years 1..9999, then rounds the fraction to whole
// milliseconds. The time comes from the fraction's absolute value, keeping the sign rule for days
// before 1899-12-30: -1.25 gives day -1 and 21600000 ms, that is 6:00.
DayAndTime Split(TDateTime dt)
{
  if (!std::isfinite(dt) || dt <= kMinDateTime - 1 || dt >= kMaxDateTime)
    throw EConvertError("Invalid date and time value " + FloatToStr(dt));
  DayAndTime r{static_cast<std::int64_t>(std::trunc(dt)), 0};
  r.ms = std::llround(std::fabs(dt - std::trunc(dt)) * kMsPerDay);
  // 0.9999999 days is 86399999.99 ms, which rounds to 86400000: it becomes ms 0 of the next day,
  // so DecodeTime never yields hour 24.
  if (r.ms >= kMsPerDay) {
    r.ms -= kMsPerDay;
    ++r.day;
  }
  return r;
}

// Qt strings come back as UTF-8 std::string.
std::string S(const QString& s) { return s.toUtf8().toStdString(); }

}  // namespace

bool IsLeapYear(int year)
{
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInAMonth(int year, int month)
{
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12)
    return 0;
  // February gains a day in leap years; 1900 is not one, 2000 is.
  return kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

bool TryEncodeDate(int year, int month, int day, TDateTime& date)
{
  // A month outside 1..12 is caught here too: DaysInAMonth gives 0, so every day fails.
  if (year < 1 || year > 9999 || day < 1 || day > DaysInAMonth(year, month))
    return false;
  // 1970-01-01 gives 0 from DaysFromCivil, so its TDateTime is 25569.
  date = static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
                             kUnixEpochDay);
  return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
  TDateTime date = 0;
  if (!TryEncodeDate(year, month, day, date))
    throw EConvertError("Invalid argument to date encode (" + std::to_string(year) + "-" +
                        std::to_string(month) + "-" + std::to_string(day) + ")");
  return date;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& time)
{
  if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
    return false;
  // 6:00 is 21600000 ms, a quarter of the day: 0.25. The largest value, 23:59:59.999, is 86399999
  // and fits an int.
  time = static_cast<double>(((hour * 60 + min) * 60 + sec) * 1000 + msec) / kMsPerDay;
  return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec)
{
  TDateTime time = 0;
  if (!TryEncodeTime(hour, min, sec, msec, time))
    throw EConvertError("Invalid argument to time encode (" + std::to_string(hour) + ":" +
                        std::to_string(min) + ":" + std::to_string(sec) + "." + std::to_string(msec) + ")");
  return time;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec)
{
  const TDateTime date = EncodeDate(year, month, day);
  const TDateTime time = EncodeTime(hour, min, sec, msec);
  // 1899-12-29 at 6:00 is -1 - 0.25 = -1.25; adding would give -0.75, which Split reads as day 0
  // (30 December) at 18:00.
  return date < 0 ? date - time : date + time;
}

void DecodeDate(TDateTime dt, int& year, int& month, int& day)
{
  // Split's day counts from 1899-12-30; CivilFromDays wants days from 1970.
  CivilFromDays(Split(dt).day - kUnixEpochDay, year, month, day);
}

void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec)
{
  // Split keeps ms below 86400000, so the hour stays within 0..23.
  std::int64_t ms = Split(dt).ms;
  msec = static_cast<int>(ms % 1000);
  ms /= 1000;
  sec = static_cast<int>(ms % 60);
  ms /= 60;
  min = static_cast<int>(ms % 60);
  hour = static_cast<int>(ms / 60);
}

int DayOfWeek(TDateTime dt)
{
  const std::int64_t day = Split(dt).day;  // day 0 was a Saturday
  // The outer +7 and % 7 keep negative days within 0..6: day 0 gives 6 + 1 = 7 (Saturday), day 1
  // gives 1 (Sunday), day -1 gives 6.
  return static_cast<int>(((day + 6) % 7 + 7) % 7) + 1;
}

namespace detail {

TDateTime UnixToLocalDateTime(std::time_t seconds, long nanoseconds)
{
  std::tm local{};
  localtime_r(&seconds, &local);
  const TDateTime date = EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  const int sec = std::min(local.tm_sec, 59);  // a leap second counts as the one before
  // Nanoseconds are cut, not rounded, to milliseconds.
  const TDateTime time = EncodeTime(local.tm_hour, local.tm_min, sec, static_cast<int>(nanoseconds / 1000000));
  return date < 0 ? date - time : date + time;
}

}  // namespace detail

TDateTime Now()
{
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return detail::UnixToLocalDateTime(ts.tv_sec, ts.tv_nsec);
}

TDateTime Date()
{
  // Truncation keeps the whole day and drops the time of day.
  return std::trunc(Now());
}

TDateTime Time()
{
  const TDateTime now = Now();
  return now - std::trunc(now);
}

// ---- Names and locale formats --------------------------------------------------

namespace {

std::string MonthName(int month, QLocale::FormatType type)
{
  if (month < 1 || month > 12)
    return {};
  return S(QLocale().standaloneMonthName(month, type));
}

// Qt counts days of the week from Monday = 1 to Sunday = 7.
std::string DayName(int dayOfWeek, QLocale::FormatType type)
{
  if (dayOfWeek < 1 || dayOfWeek > 7)
    return {};
  // Our Sunday-first numbers map to Qt's: 1 (Sunday) becomes 7, and 2..7 become 1..6.
  return S(QLocale().dayName(dayOfWeek == 1 ? 7 : dayOfWeek - 1, type));
}

// The locale's formats are written in Qt's letters; these are rewritten into
// ours. Letters without a meaning there are quoted so they stay text here.
std::string FromQtFormat(const QString& qt)
{
  const std::string f = S(qt);
  std::string out;
  std::size_t i = 0;
  auto run = [&](char c) {
    std::size_t n = 0;
    while (i + n < f.size() && f[i + n] == c)
      ++n;
    return n;
  };
  while (i < f.size()) {
    const char c = f[i];
    // Qt's quoted text becomes double-quoted text; two quotes in a row become a quoted apostrophe.
    // A quote with no partner takes the rest of the format as text.
    if (c == '\'') {
      const std::size_t end = f.find('\'', i + 1);
      const std::size_t stop = end == std::string::npos ? f.size() : end;
      if (stop == i + 1)
        out += "\"'\"";
      else
        out += "\"" + f.substr(i + 1, stop - i - 1) + "\"";
      i = stop + 1;
      continue;
    }
    const std::size_t n = run(c);
    switch (c) {
    // Qt's M is the month and m the minute, ours m and n; runs longer than four are cut to four,
    // and a year run of three or more becomes yyyy.
    case 'd': out += std::string(std::min<std::size_t>(n, 4), 'd'); break;
    case 'M': out += std::string(std::min<std::size_t>(n, 4), 'm'); break;
    case 'y': out += n >= 3 ? "yyyy" : "yy"; break;
    case 'h': case 'H': out += n >= 2 ? "hh" : "h"; break;
    case 'm': out += n >= 2 ? "nn" : "n"; break;
    case 's': out += n >= 2 ? "ss" : "s"; break;
    case 'z': out += n >= 2 ? "zzz" : "z"; break;
    // The following P or p of Qt's "AP" or "ap" is skipped together with the run: "AP" becomes
    // "ampm", "ap" becomes "am/pm".
    case 'A': out += "ampm"; if (i + n < f.size() && f[i + n] == 'P') ++i; break;
    case 'a': out += "am/pm"; if (i + n < f.size() && f[i + n] == 'p') ++i; break;
    // The time zone is dropped; TrimRight then removes the space left before it at the end:
    // "h:mm:ss t" becomes "h:nn:ss".
    case 't': break;  // time zone: not shown
    default:
      // Other letters are quoted so that AppendFormatted copies them instead of reading them as
      // tokens.
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        out += "\"" + std::string(n, c) + "\"";
      else
        out += std::string(n, c);
    }
    i += n;
  }
  return TrimRight(out);
}

std::string ShortDateFormat() { return FromQtFormat(QLocale().dateFormat(QLocale::ShortFormat)); }
std::string LongDateFormat() { return FromQtFormat(QLocale().dateFormat(QLocale::LongFormat)); }
std::string ShortTimeFormat() { return FromQtFormat(QLocale().timeFormat(QLocale::ShortFormat)); }
std::string LongTimeFormat() { return FromQtFormat(QLocale().timeFormat(QLocale::LongFormat)); }

// Returns the first character of format, in the format's own order, that is one of candidates:
// "dd.MM.yyyy" with "/.-" gives '.'; fallback when none occurs.
char SeparatorIn(const QString& format, const char* candidates, char fallback)
{
  for (QChar c : format)
    for (const char* p = candidates; *p; ++p)
      if (c == QLatin1Char(*p))
        return *p;
  return fallback;
}

char DateSeparator() { return SeparatorIn(QLocale().dateFormat(QLocale::ShortFormat), "/.-", '/'); }
char TimeSeparator() { return SeparatorIn(QLocale().timeFormat(QLocale::LongFormat), ":.", ':'); }

std::string TwoDigits(int v)
{
  // Only a single digit is padded; values of 100 and above come out whole.
  return (v < 10 ? "0" : "") + std::to_string(v);
}

bool StartsWithNoCase(std::string_view s, std::size_t at, std::string_view token)
{
  // at must not exceed s.size(), or the unsigned subtraction wraps; both callers pass a position
  // inside the string.
  return s.size() - at >= token.size() && SameText(s.substr(at, token.size()), token);
}

// A twelve-hour marker anywhere after `from` switches the hours to the twelve-hour clock.
bool TwelveHourClockAfter(std::string_view format, std::size_t from)
{
  // Quoted text is skipped so a marker inside it does not count; an unclosed quote ends the search
  // with false. The match ignores case, so "AM/PM" counts.
  for (std::size_t i = from; i < format.size(); ++i) {
    const char c = format[i];
    if (c == '"' || c == '\'') {
      const std::size_t end = format.find(c, i + 1);
      if (end == std::string_view::npos)
        return false;
      i = end;
      continue;
    }
    if (StartsWithNoCase(format, i, "am/pm") || StartsWithNoCase(format, i, "a/p") ||
        StartsWithNoCase(format, i, "ampm"))
      return true;
  }
  return false;
}

struct DateParts {
  int year, month, day, hour, min, sec, msec, dayOfWeek;
  bool hasTime;
};

// A token is a run of one letter in any case: u is the upper-case letter and n the run length, so
// "dD" is a run of two. depth stops the recursion into the locale's formats: past two levels of
// nesting nothing more is written, so a locale format holding such a token cannot loop.
void AppendFormatted(std::string& out, std::string_view format, const DateParts& p, int depth)
{
  if (depth > 2)
    return;
  char lastToken = 0;  // the previous date or time token, for "m" after "h"
  std::size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    const char u = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    std::size_t n = 1;
    while (i + n < format.size() &&
           static_cast<char>(format[i + n] >= 'a' && format[i + n] <= 'z' ? format[i + n] - 32 : format[i + n]) == u)
      ++n;
    switch (u) {
    case '"':
    case '\'': {
      // Text runs up to the next quote of the same kind, or to the end.
      const std::size_t end = format.find(c, i + 1);
      const std::size_t stop = end == std::string_view::npos ? format.size() : end;
      out += format.substr(i + 1, stop - i - 1);
      i = stop + 1;
      continue;
    }
    case 'Y':
      // yy is the year modulo 100 with a leading zero; longer runs give at least four digits: year
      // 45 gives "0045".
      if (n <= 2) {
        out += TwoDigits(p.year % 100);
      } else {
        const std::string year = std::to_string(p.year);
        out += std::string(4 - std::min<std::size_t>(year.size(), 4), '0') + year;
      }
      break;
    case 'M':
      // After an hour token m and mm are minutes, while mmm and mmmm stay month names: "hh:mm"
      // shows minutes, since neither the colon nor plain text resets lastToken, but "h d m" shows
      // the month.
      if (lastToken == 'H' && n <= 2)
        out += n == 1 ? std::to_string(p.min) : TwoDigits(p.min);
      else if (n == 1)
        out += std::to_string(p.month);
      else if (n == 2)
        out += TwoDigits(p.month);
      else if (n == 3)
        out += ShortMonthName(p.month);
      else
        out += LongMonthName(p.month);
      break;
    case 'D':
      if (n == 1)
        out += std::to_string(p.day);
      else if (n == 2)
        out += TwoDigits(p.day);
      else if (n == 3)
        out += ShortDayName(p.dayOfWeek);
      else if (n == 4)
        out += LongDayName(p.dayOfWeek);
      else if (n == 5)
        AppendFormatted(out, ShortDateFormat(), p, depth + 1);
      else
        AppendFormatted(out, LongDateFormat(), p, depth + 1);
      break;
    case 'H': {
      int hour = p.hour;
      // The hours switch only when a marker follows somewhere later: with "h am/pm", 13:00 shows
      // 1, and both 0:00 and 12:00 show 12.
      if (TwelveHourClockAfter(format, i + n)) {
        hour %= 12;
        if (hour == 0)
          hour = 12;
      }
      out += n == 1 ? std::to_string(hour) : TwoDigits(hour);
      break;
    }
    case 'N':
      out += n == 1 ? std::to_string(p.min) : TwoDigits(p.min);
      break;
    case 'S':
      out += n == 1 ? std::to_string(p.sec) : TwoDigits(p.sec);
      break;
    case 'Z':
      if (n == 1) {
        out += std::to_string(p.msec);
      } else {
        const std::string ms = std::to_string(p.msec);
        // zzz pads to three digits: 7 ms gives "007".
        out += std::string(3 - ms.size(), '0') + ms;
      }
      break;
    case 'T':
      AppendFormatted(out, n == 1 ? ShortTimeFormat() : LongTimeFormat(), p, depth + 1);
      break;
    case 'C':
      AppendFormatted(out, ShortDateFormat(), p, depth + 1);
      // c leaves out the time for a value exactly at midnight.
      if (p.hasTime) {
        out += ' ';
        AppendFormatted(out, LongTimeFormat(), p, depth + 1);
      }
      break;
    case 'A': {
      const bool pm = p.hour >= 12;
      // The marker keeps the case written: at 13:00 "am/pm" writes "pm" and "AM/PM" writes "PM",
      // the offset 3 skipping "am/"; "a/p" writes one letter the same way, "ampm" the locale's
      // texts.
      if (StartsWithNoCase(format, i, "am/pm")) {
        std::string_view marker = format.substr(i + (pm ? 3 : 0), 2);
        out += marker;
        i += 5;
        continue;
      }
      if (StartsWithNoCase(format, i, "a/p")) {
        out += format[i + (pm ? 2 : 0)];
        i += 3;
        continue;
      }
      if (StartsWithNoCase(format, i, "ampm")) {
        out += S(pm ? QLocale().pmText() : QLocale().amText());
        i += 4;
        continue;
      }
      // An a that starts no marker is copied as it stands.
      out += format.substr(i, n);
      break;
    }
    case '/':
      out += std::string(n, DateSeparator());
      break;
    case ':':
      out += std::string(n, TimeSeparator());
      break;
    default:
      out += format.substr(i, n);
      i += n;
      continue;  // text does not interrupt "h" followed by "m"
    }
    // Separators leave lastToken unchanged, so "h:m" still reads minutes.
    if (u != '/' && u != ':')
      lastToken = u;
    i += n;
  }
}

}  // namespace

std::string ShortMonthName(int month) { return MonthName(month, QLocale::ShortFormat); }
std::string LongMonthName(int month) { return MonthName(month, QLocale::LongFormat); }
std::string ShortDayName(int dayOfWeek) { return DayName(dayOfWeek, QLocale::ShortFormat); }
std::string LongDayName(int dayOfWeek) { return DayName(dayOfWeek, QLocale::LongFormat); }

std::string FormatDateTime(std::string_view format, TDateTime dt)
{
  const DayAndTime split = Split(dt);
  DateParts p{};
  CivilFromDays(split.day - kUnixEpochDay, p.year, p.month, p.day);
  // DecodeTime splits dt again and gets the same milliseconds as split.
  DecodeTime(dt, p.hour, p.min, p.sec, p.msec);
  p.dayOfWeek = DayOfWeek(dt);
  // Only a value with no milliseconds into the day counts as midnight for the c token.
  p.hasTime = split.ms != 0;
  std::string out;
  AppendFormatted(out, format.empty() ? std::string_view("c") : format, p, 0);
  return out;
}

// ---- File dates ------------------------------------------------------------------

TDateTime FileAge(const std::string& fileName)
{
  struct stat st {};
  // Any failure of stat, not only a missing file, gives -1.
  if (::stat(SetDirSeparators(fileName).c_str(), &st) != 0)
    return -1;
  return detail::UnixToLocalDateTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
}

int FileSetDate(const std::string& fileName, TDateTime age)
{
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  try {
    // NaN, infinities and years outside 1..9999 give EINVAL before anything touches the file.
    DecodeDate(age, y, mo, d);
    DecodeTime(age, h, mi, s, ms);
  } catch (const EConvertError&) {
    return EINVAL;
  }
  std::tm local{};
  local.tm_year = y - 1900;
  local.tm_mon = mo - 1;
  local.tm_mday = d;
  local.tm_hour = h;
  local.tm_min = mi;
  local.tm_sec = s;
  // -1 lets mktime work out itself whether daylight saving time applies.
  local.tm_isdst = -1;
  errno = 0;
  const std::time_t t = std::mktime(&local);
  // mktime may return -1 for the valid second before the epoch, so only -1 together with an errno
  // counts as failure.
  if (t == static_cast<std::time_t>(-1) && errno != 0)
    return EINVAL;
  timespec times[2];
  // UTIME_OMIT leaves the access time as it is; times[1] sets the modification time, milliseconds
  // included.
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = t;
  times[1].tv_nsec = static_cast<long>(ms) * 1000000;
  if (::utimensat(AT_FDCWD, SetDirSeparators(fileName).c_str(), times, 0) != 0)
    return errno;
  return 0;
}

}  // namespace vrk
