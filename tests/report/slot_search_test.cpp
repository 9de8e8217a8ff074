#include "report/slot_search.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <tuple>

#include "reference/reference_text.h"

namespace tevo {
namespace {

using reference::MoveMs;

// The cursor carried from search to search, as the scan carries it.
class SlotSearchTest : public ::testing::Test {
 protected:
  void StartAt(const CalendarFields& cursor) {
    cursor_ = ToMsCount(FromFields(cursor));
  }
  // Moves the cursor to the report's slot, if it has one.
  bool Seek(const TimeGroup& group) {
    const std::optional<int64_t> slot = SlotSearch().SeekSlot(cursor_, group);
    if (slot) cursor_ = *slot;
    return slot.has_value();
  }
  CalendarFields Cursor() const { return ToFields(FromMsCount(cursor_)); }

  int64_t cursor_ = 0;
};

TEST_F(SlotSearchTest, MatchesTheLatestSlotWithTheReportsDayHourAndMinute) {
  const struct {
    CalendarFields cursor;
    TimeGroup report;
    CalendarFields slot;
  } kCases[] = {
      // Match at the first comparison: the cursor does not move.
      {{2024, 3, 5, 10, 30}, {5, 10, 30}, {2024, 3, 5, 10, 30}},
      {{2024, 3, 5, 10, 30}, {5, 10, 0}, {2024, 3, 5, 10, 0}},
      // Leap day and year end.
      {{2024, 3, 1, 0, 0}, {29, 23, 30}, {2024, 2, 29, 23, 30}},
      {{2023, 1, 1, 0, 30}, {31, 23, 30}, {2022, 12, 31, 23, 30}},
      // 23:30 back is the 48th comparison, after 47 steps.
      {{2024, 3, 5, 10, 30}, {4, 11, 0}, {2024, 3, 4, 11, 0}},
  };
  for (const auto& c : kCases) {
    StartAt(c.cursor);
    EXPECT_TRUE(Seek(c.report));
    EXPECT_EQ(c.slot, Cursor());
  }
}

// A report that has no slot within the day is passed over: the cursor
// stays for the next one, rather than falling a day back and dating the
// reports after it by another report's slot.
TEST_F(SlotSearchTest, WithoutAMatchTheCursorStays) {
  const struct {
    CalendarFields cursor;
    TimeGroup report;
  } kCases[] = {
      {{2024, 3, 5, 10, 30}, {4, 10, 30}},  // exactly 24 hours back
      {{2024, 3, 5, 10, 30}, {5, 10, 20}},  // minute off the slots
      {{2024, 3, 5, 10, 30}, {5, 11, 0}},   // half an hour newer
      {{2024, 5, 1, 0, 0}, {31, 23, 30}},   // April has 30 days
      {{2024, 3, 5, 10, 30}, {0, 10, 0}},  {{2024, 3, 5, 10, 30}, {5, 24, 0}},
      {{2024, 3, 5, 10, 30}, {5, 10, 60}}, {{2024, 3, 5, 10, 30}, {-5, 10, 0}},
      {{2024, 5, 1, 12, 0}, {99, 99, 99}},
  };
  for (const auto& c : kCases) {
    StartAt(c.cursor);
    EXPECT_FALSE(Seek(c.report));
    EXPECT_EQ(c.cursor, Cursor())
        << c.report.Day << " " << c.report.Hour << ":" << c.report.Minute;
  }
}

TEST_F(SlotSearchTest, ConsecutiveLinesShareTheCursor) {
  StartAt({2024, 3, 5, 10, 30});
  EXPECT_TRUE(Seek({5, 10, 0}));
  EXPECT_TRUE(Seek({5, 10, 0}));  // same time group: no step
  EXPECT_EQ((CalendarFields{2024, 3, 5, 10, 0}), Cursor());
  EXPECT_TRUE(Seek({5, 9, 30}));  // half an hour older: one step
  EXPECT_EQ((CalendarFields{2024, 3, 5, 9, 30}), Cursor());
}

// The searches as their rules state them, a slot at a time from the cursor
// back: of steps `first` to `last` of `slot_minutes`, the first slot with
// each day of the month, hour and minute.
using FirstSlots = std::map<std::tuple<int, int, int>, DateTime>;
FirstSlots WalkBack(DateTime cursor, int slot_minutes, int first, int last) {
  FirstSlots slots;
  for (int step = first; step <= last; ++step) {
    const DateTime slot =
        MoveMs(cursor, -int64_t{step} * slot_minutes * 60'000);
    const CalendarFields fields = ToFields(slot);
    slots.emplace(std::tuple(fields.day, fields.hour, fields.minute), slot);
  }
  return slots;
}

std::optional<DateTime> Find(const FirstSlots& slots, const TimeGroup& group) {
  const auto it = slots.find({group.Day, group.Hour, group.Minute});
  if (it == slots.end()) return std::nullopt;
  return it->second;
}

std::optional<DateTime> InDateTime(std::optional<int64_t> slot_ms) {
  if (!slot_ms) return std::nullopt;
  return FromMsCount(*slot_ms);
}

TEST(SlotSearch, FindsWhatWalkingBackFinds) {
  // Month and year ends, a leap day, and days before 1899-12-30, where the
  // encoding counts the time of day the other way.
  const CalendarFields kCursors[] = {
      {2024, 3, 1, 0, 0},   {2024, 3, 1, 23, 30}, {2023, 1, 1, 0, 30},
      {2024, 5, 1, 12, 0},  {2024, 2, 29, 0, 0},  {1899, 12, 29, 6, 0},
      {1899, 12, 30, 0, 0}, {1, 2, 2, 0, 0},      {2024, 3, 5, 10, 15},
  };
  for (const int slot_minutes : {30, 60, 15, 1}) {
    const SlotSearch search(slot_minutes);
    const int per_day = 24 * 60 / slot_minutes;
    for (const CalendarFields& start : kCursors) {
      const DateTime cursor = TruncateToSlot(FromFields(start), slot_minutes);
      const int64_t cursor_ms = ToMsCount(cursor);
      const FirstSlots within_day =
          WalkBack(cursor, slot_minutes, 0, per_day - 1);
      const FirstSlots after_gap =
          WalkBack(cursor, slot_minutes, per_day, kGapDays * per_day);
      for (int day = -1; day <= 32; ++day) {
        for (int hour = -1; hour <= 24; ++hour) {
          for (const int minute : {-30, 0, 15, 20, 30, 45, 53, 59, 60}) {
            const TimeGroup group{day, hour, minute};
            SCOPED_TRACE(::testing::Message()
                         << slot_minutes << " minutes from " << start.year
                         << "-" << start.month << "-" << start.day << " "
                         << start.hour << ":" << start.minute << " for " << day
                         << " " << hour << ":" << minute);
            ASSERT_EQ(Find(within_day, group),
                      InDateTime(search.SeekSlot(cursor_ms, group)));
            ASSERT_EQ(Find(after_gap, group),
                      InDateTime(search.SeekSlotAfterGap(cursor_ms, group)));
          }
        }
      }
    }
  }
}

TEST(SlotSearch, AfterAGapReachesTwentySevenDaysBack) {
  const SlotSearch search;
  const int64_t cursor = ToMsCount(FromFields({2024, 3, 5, 10, 30}));
  const auto after_gap = [&](const TimeGroup& group) {
    const std::optional<int64_t> slot = search.SeekSlotAfterGap(cursor, group);
    return slot ? std::optional(ToFields(FromMsCount(*slot))) : std::nullopt;
  };
  // A day back is the first slot after a gap, the one the day's search
  // never compares; 27 days back the last.
  EXPECT_EQ((CalendarFields{2024, 3, 4, 10, 30}), after_gap({4, 10, 30}));
  EXPECT_EQ((CalendarFields{2024, 3, 3, 11, 0}), after_gap({3, 11, 0}));
  EXPECT_EQ((CalendarFields{2024, 2, 7, 10, 30}), after_gap({7, 10, 30}));
  EXPECT_EQ((CalendarFields{2024, 2, 7, 11, 0}), after_gap({7, 11, 0}));
  EXPECT_EQ(std::nullopt, after_gap({7, 10, 0}));  // 27 days and a half hour
  // Within the day, or a month back: no slot after a gap.
  EXPECT_EQ(std::nullopt, after_gap({5, 10, 0}));
  EXPECT_EQ(std::nullopt, after_gap({5, 11, 0}));
  EXPECT_EQ(std::nullopt, after_gap({5, 10, 20}));
}

TEST(SlotMinutes, OnlyTheDivisorsOfAnHourTakeEffect) {
  for (const int minutes : {1, 2, 3, 4, 5, 6, 10, 12, 15, 20, 30, 60}) {
    EXPECT_EQ(minutes, SlotMinutesOrDefault(minutes));
  }
  for (const int minutes : {0, -30, 7, 8, 9, 45, 90, 120, 1440}) {
    EXPECT_EQ(30, SlotMinutesOrDefault(minutes)) << minutes;
  }
}

TEST(TruncateToSlot, CutsTheMinuteToAMultipleOfTheSlot) {
  const DateTime time = FromFields({2024, 3, 5, 10, 59, 59, 999});
  const struct {
    int slot_minutes;
    int minute;
  } kCases[] = {{1, 59},  {5, 55},  {6, 54}, {15, 45},
                {20, 40}, {30, 30}, {60, 0}};
  for (const auto& c : kCases) {
    EXPECT_EQ((CalendarFields{2024, 3, 5, 10, c.minute, 0, 0}),
              ToFields(TruncateToSlot(time, c.slot_minutes)))
        << c.slot_minutes;
  }
}

}  // namespace
}  // namespace tevo
