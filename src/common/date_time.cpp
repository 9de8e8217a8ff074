#include "common/date_time.h"

#include <chrono>
#include <cstdlib>

namespace tevo {
namespace {

constexpr std::chrono::sys_days kEpoch =
    std::chrono::year{1899} / std::chrono::December / 30;

// Day number and time of day back to the encoded value: for days before the
// epoch the time of day is subtracted, as the encoding demands.
DateTime Encode(int64_t day, int64_t ms_of_day) {
  const double fraction = static_cast<double>(ms_of_day) / kMsPerDay;
  const auto whole = static_cast<double>(day);
  return day < 0 ? whole - fraction : whole + fraction;
}

// The nearest whole number, a half to the even one: what nearbyint gives
// under the default rounding mode, without a call into the maths library
// for every value a run converts. Exact for the range of date-time values,
// far below 2^53 milliseconds.
int64_t RoundHalfToEven(double x) {
  const auto whole = static_cast<int64_t>(x);  // toward zero
  const double rest = x - static_cast<double>(whole);
  if (rest > 0.5 || (rest == 0.5 && (whole & 1) != 0)) return whole + 1;
  if (rest < -0.5 || (rest == -0.5 && (whole & 1) != 0)) return whole - 1;
  return whole;
}

}  // namespace

DayAndMs SplitDateTime(DateTime value) {
  const int64_t m = RoundHalfToEven(value * kMsPerDay);
  return {m / kMsPerDay, std::llabs(m % kMsPerDay)};
}

int64_t ToMsCount(DateTime value) {
  const DayAndMs parts = SplitDateTime(value);
  return parts.day * kMsPerDay + parts.ms_of_day;
}

DateTime FromMsCount(int64_t ms_count) {
  const DayAndMs parts = SplitMsCount(ms_count);
  return Encode(parts.day, parts.ms_of_day);
}

CalendarFields ToFields(DateTime value) {
  const DayAndMs parts = SplitDateTime(value);
  const std::chrono::year_month_day ymd{kEpoch + std::chrono::days{parts.day}};
  const int64_t ms = parts.ms_of_day;
  return {
      .year = static_cast<int>(ymd.year()),
      .month = static_cast<int>(static_cast<unsigned>(ymd.month())),
      .day = static_cast<int>(static_cast<unsigned>(ymd.day())),
      .hour = static_cast<int>(ms / 3'600'000),
      .minute = static_cast<int>(ms / 60'000 % 60),
      .second = static_cast<int>(ms / 1000 % 60),
      .millisecond = static_cast<int>(ms % 1000),
  };
}

int DayOfMonth(int64_t day) {
  // The slot search asks this for every report, so it is the bare
  // arithmetic of a proleptic Gregorian calendar whose years begin in March
  // (leap days last), over 400-year eras of 146,097 days.
  // Day 0, 1899-12-30, is day 693,899 after 0000-03-01.
  const int64_t from_march_0000 = day + 693'899;
  const int64_t era =
      (from_march_0000 >= 0 ? from_march_0000 : from_march_0000 - 146'096) /
      146'097;
  const int64_t day_of_era = from_march_0000 - era * 146'097;
  const int64_t year_of_era = (day_of_era - day_of_era / 1460 +
                               day_of_era / 36'524 - day_of_era / 146'096) /
                              365;
  const int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t month_from_march = (5 * day_of_year + 2) / 153;
  return static_cast<int>(day_of_year - (153 * month_from_march + 2) / 5 + 1);
}

int64_t DayNumber(int year, int month, int day) {
  const std::chrono::sys_days date =
      std::chrono::year{year} /
      std::chrono::month{static_cast<unsigned>(month)} /
      std::chrono::day{static_cast<unsigned>(day)};
  return (date - kEpoch).count();
}

DateTime FromFields(const CalendarFields& f) {
  const int64_t day = DayNumber(f.year, f.month, f.day);
  const int64_t ms =
      ((f.hour * 60LL + f.minute) * 60 + f.second) * 1000 + f.millisecond;
  return Encode(day, ms);
}

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30,
                                  31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValidDate(int year, int month, int day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= DaysInMonth(year, month);
}

}  // namespace tevo
