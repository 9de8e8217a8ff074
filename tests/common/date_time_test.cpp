/*
 * Checks the conversions between a DateTime, a fractional count of days from midnight of
 * 1899-12-30, and calendar fields. FromFields builds a value, ToFields reads it back, and
 * reference::MoveMs shifts it in between. Fields are compared where rounding to a millisecond is
 * allowed, raw values where the stored number itself matters. DayNumber and DayOfMonth work on
 * whole days and are held to fixed numbers and to ToFields.
 */
#include "common/date_time.h"

#include <gtest/gtest.h>

#include "reference/reference_text.h"

namespace tevo {
namespace {

using reference::MoveMs;

constexpr double kMs = 1.0 / kMsPerDay;

TEST(DateTime, FieldsRoundToTheNearestMillisecond) {
  const DateTime ten_fifteen = FromFields({2024, 1, 1, 10, 15, 0, 0});
  // 23:59:59.999 plus 0.6 ms lies 0.4 ms before midnight, so the carry must run through to the
  // year. In -1.25 the whole part goes back one day to 12-29, while the fraction 0.25 still counts
  // forward from midnight and gives 06:00.
  const struct {
    DateTime value;
    CalendarFields fields;
  } kCases[] = {
      {0.0, {1899, 12, 30, 0, 0, 0, 0}},
      {ten_fifteen + 0.3 * kMs, {2024, 1, 1, 10, 15, 0, 0}},
      {ten_fifteen + 0.7 * kMs, {2024, 1, 1, 10, 15, 0, 1}},
      // Less than half a millisecond before midnight is the next day, never
      // 24:00 or a second of 60.
      {FromFields({2024, 1, 1}) - 0.3 * kMs, {2024, 1, 1, 0, 0, 0, 0}},
      {FromFields({2023, 12, 31, 23, 59, 59, 999}) + 0.6 * kMs,
       {2024, 1, 1, 0, 0, 0, 0}},
      // Before the epoch the day counts back, the time forward.
      {-1.25, {1899, 12, 29, 6, 0, 0, 0}},
      {-0.5, {1899, 12, 30, 12, 0, 0, 0}},
      {1.75, {1899, 12, 31, 18, 0, 0, 0}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.fields, ToFields(c.value)) << c.value;
  }
}

TEST(DateTime, EndsOfTheRangeRoundTrip) {
  const CalendarFields kFields[] = {
      {1, 1, 1, 0, 0, 0, 0},
      {9999, 12, 31, 23, 59, 59, 999},
      {1899, 12, 29, 23, 59, 59, 999},
      {2024, 2, 29, 12, 34, 56, 789},
  };
  for (const auto& fields : kFields) {
    EXPECT_EQ(fields, ToFields(FromFields(fields))) << fields.year;
  }
  // A round trip would also pass if both directions shared a wrong sign rule, so one negative
  // value is pinned as a number.
  EXPECT_EQ(-1.25, FromFields({1899, 12, 29, 6, 0, 0, 0}));
}

TEST(DateTime, HalfHourMovesAreExactAcrossBoundaries) {
  constexpr int64_t kHalfHour = 30 * 60 * 1000;
  // Plain addition fails at the epoch: 0 less 1/48 is -0.0208, which reads as 00:30 on 12-30, not
  // as 23:30 the day before.
  const struct {
    CalendarFields from;
    int64_t steps;
    CalendarFields to;
  } kCases[] = {
      {{2024, 3, 1, 0, 0}, -1, {2024, 2, 29, 23, 30}},
      {{2023, 3, 1, 0, 0}, -1, {2023, 2, 28, 23, 30}},
      {{2023, 1, 1, 0, 30}, -2, {2022, 12, 31, 23, 30}},
      {{2024, 5, 1, 12, 0}, -48, {2024, 4, 30, 12, 0}},
      {{1899, 12, 30, 0, 0}, -1, {1899, 12, 29, 23, 30}},
      {{1899, 12, 29, 23, 30}, 1, {1899, 12, 30, 0, 0}},
      {{2024, 12, 31, 23, 30}, 1, {2025, 1, 1, 0, 0}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.to, ToFields(MoveMs(FromFields(c.from), c.steps * kHalfHour)))
        << c.from.year << "-" << c.from.month << "-" << c.from.day;
  }
}

TEST(DateTime, ManySmallMovesDoNotDrift) {
  DateTime value = FromFields({2024, 5, 1, 12, 0, 0, 0});
  // 100,000 half hours are 2083 days and 8 hours.
  for (int i = 0; i < 100'000; ++i) value = MoveMs(value, -30 * 60 * 1000);
  EXPECT_EQ((CalendarFields{2018, 8, 18, 4, 0, 0, 0}), ToFields(value));
  // ToFields would round a small error away; the raw values show it.
  EXPECT_EQ(value, FromFields({2018, 8, 18, 4, 0, 0, 0}));
}

TEST(DateTime, ValidDates) {
  EXPECT_TRUE(IsValidDate(2024, 2, 29));
  EXPECT_FALSE(IsValidDate(2023, 2, 29));
  EXPECT_FALSE(IsValidDate(1900, 2, 29));
  EXPECT_TRUE(IsValidDate(2000, 2, 29));
  EXPECT_FALSE(IsValidDate(2024, 4, 31));
  EXPECT_FALSE(IsValidDate(2024, 13, 1));
  EXPECT_FALSE(IsValidDate(0, 1, 1));
  EXPECT_FALSE(IsValidDate(10000, 1, 1));
  EXPECT_FALSE(IsValidDate(2024, 1, 0));
}

// The slot search's own calendar arithmetic, held to the calendar fields
// over every day of the range.
// The one calendar, also for the years past 9999 that a file time can
// hold on Windows.
TEST(DateTime, DayNumbers) {
  EXPECT_EQ(0, DayNumber(1899, 12, 30));
  EXPECT_EQ(-693593, DayNumber(1, 1, 1));
  EXPECT_EQ(-109205, DayNumber(1601, 1, 1));
  EXPECT_EQ(25569, DayNumber(1970, 1, 1));
  EXPECT_EQ(2958465, DayNumber(9999, 12, 31));
  EXPECT_EQ(10565736, DayNumber(30827, 12, 31));
  EXPECT_EQ(DayNumber(2024, 3, 1) - 1, DayNumber(2024, 2, 29));
}

TEST(DateTime, DayOfMonthOfEveryDay) {
  const int64_t first = static_cast<int64_t>(FromFields({1, 1, 1}));
  const int64_t last = static_cast<int64_t>(FromFields({9999, 12, 31}));
  for (int64_t day = first; day <= last; ++day) {
    // ASSERT stops at the first wrong day instead of reporting up to 3.6 million of them.
    ASSERT_EQ(ToFields(static_cast<DateTime>(day)).day, DayOfMonth(day))
        << "day " << day;
  }
}

}  // namespace
}  // namespace tevo
