#include "report/slot_search.h"

#include <gtest/gtest.h>

namespace tevo {
namespace {

// The cursor carried from search to search, as the scan carries it.
class SlotSearchTest : public ::testing::Test {
 protected:
  void StartAt(const CalendarFields& cursor) { cursor_ = FromFields(cursor); }
  bool Seek(const TimeGroup& group) {
    const SlotMatch match = SeekSlot(cursor_, group);
    cursor_ = match.Cursor;
    return match.Matched;
  }
  CalendarFields Cursor() const { return ToFields(cursor_); }

  DateTime cursor_ = 0;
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

TEST_F(SlotSearchTest, WithoutAMatchTheCursorEndsADayBack) {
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
    CalendarFields day_back = ToFields(FromFields(c.cursor) - 1.0);
    EXPECT_EQ(day_back, Cursor())
        << c.report.Day << " " << c.report.Hour << ":" << c.report.Minute;
  }
  // 48 exact steps: second and millisecond stay 0.
  StartAt({2024, 5, 1, 12, 0});
  Seek({1, 12, 20});
  EXPECT_EQ((CalendarFields{2024, 4, 30, 12, 0, 0, 0}), Cursor());
  EXPECT_EQ(FromFields({2024, 4, 30, 12, 0, 0, 0}), cursor_);
}

TEST_F(SlotSearchTest, ConsecutiveLinesShareTheCursor) {
  StartAt({2024, 3, 5, 10, 30});
  EXPECT_TRUE(Seek({5, 10, 0}));
  EXPECT_TRUE(Seek({5, 10, 0}));  // same time group: no step
  EXPECT_EQ((CalendarFields{2024, 3, 5, 10, 0}), Cursor());
  EXPECT_TRUE(Seek({5, 9, 30}));  // half an hour older: one step
  EXPECT_EQ((CalendarFields{2024, 3, 5, 9, 30}), Cursor());
}

// The search as its rule states it: up to 48 comparisons of the cursor's
// day, hour and minute, each failed one moving the cursor half an hour back.
SlotMatch WalkBack(DateTime cursor, const TimeGroup& group) {
  for (int tries = kSlotSearchTries; tries > 0; --tries) {
    const CalendarFields fields = ToFields(cursor);
    if (fields.day == group.Day && fields.hour == group.Hour &&
        fields.minute == group.Minute) {
      return {cursor, true};
    }
    cursor = MoveMs(cursor, -kSlotMs);
  }
  return {cursor, false};
}

TEST(SeekSlot, FindsWhatWalkingBackFinds) {
  // Month and year ends, a leap day, and days before 1899-12-30, where the
  // encoding counts the time of day the other way.
  const CalendarFields kCursors[] = {
      {2024, 3, 1, 0, 0},   {2024, 3, 1, 23, 30}, {2023, 1, 1, 0, 30},
      {2024, 5, 1, 12, 0},  {2024, 2, 29, 0, 0},  {1899, 12, 29, 6, 0},
      {1899, 12, 30, 0, 0}, {1, 1, 2, 0, 0},      {2024, 3, 5, 10, 15},
  };
  for (const CalendarFields& start : kCursors) {
    const DateTime cursor = FromFields(start);
    for (int day = -1; day <= 32; ++day) {
      for (int hour = -1; hour <= 24; ++hour) {
        for (const int minute : {-30, 0, 15, 20, 30, 45, 59, 60}) {
          const TimeGroup group{day, hour, minute};
          const SlotMatch expected = WalkBack(cursor, group);
          const SlotMatch found = SeekSlot(cursor, group);
          ASSERT_EQ(expected.Matched, found.Matched)
              << start.year << "-" << start.month << "-" << start.day << " "
              << start.hour << ":" << start.minute << " for " << day << " "
              << hour << ":" << minute;
          ASSERT_EQ(expected.Cursor, found.Cursor);
        }
      }
    }
  }
}

}  // namespace
}  // namespace tevo
