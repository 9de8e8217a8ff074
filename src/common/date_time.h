#ifndef TEVO_COMMON_DATE_TIME_H_
#define TEVO_COMMON_DATE_TIME_H_

#include <cstdint>

namespace tevo {

// A calendar date and time of day without a zone: days since
// 1899-12-30 00:00:00.000, the fraction being the time of day. Before that
// day the day counts back while the time still counts forward, so -1.25 is
// 1899-12-29 06:00. Valid from 0001-01-01 to 9999-12-31 23:59:59.999.
using DateTime = double;

inline constexpr int64_t kMsPerDay = 86'400'000;

struct CalendarFields {
  int year = 1899;
  int month = 12;  // 1..12
  int day = 30;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;

  bool operator==(const CalendarFields&) const = default;
};

// The day number and the millisecond of the day, from the value rounded to
// the nearest millisecond (halves to even). All calendar fields come from
// this one count, so no field can overflow (no 24:00, no second 60).
struct DayAndMs {
  int64_t day;
  int64_t ms_of_day;  // 0 .. kMsPerDay-1
};
DayAndMs SplitDateTime(DateTime value);
// The same of linear milliseconds (see ToMsCount). Inline: the scan splits
// a count or two for every report.
inline DayAndMs SplitMsCount(int64_t ms_count) {
  int64_t day = ms_count / kMsPerDay;
  int64_t ms = ms_count % kMsPerDay;
  if (ms < 0) {
    ms += kMsPerDay;
    --day;
  }
  return {day, ms};
}

// Linear milliseconds since 1899-12-30 00:00:00.000 (negative before it).
int64_t ToMsCount(DateTime value);
DateTime FromMsCount(int64_t ms_count);

CalendarFields ToFields(DateTime value);

// The day of the month (1..31) of a day number (0 is 1899-12-30).
int DayOfMonth(int64_t day);

// The fields must form a valid date and time of day; see IsValidDate.
DateTime FromFields(const CalendarFields& fields);

// The day number (0 is 1899-12-30) of a date of the proleptic Gregorian
// calendar, for any year from -32767 to 32767.
int64_t DayNumber(int year, int month, int day);

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
// Year 1..9999, month 1..12, day within the month.
bool IsValidDate(int year, int month, int day);

}  // namespace tevo

#endif  // TEVO_COMMON_DATE_TIME_H_
