#include "report/slot_search.h"

#include <algorithm>
#include <array>

namespace tevo {

namespace {

constexpr std::array<int, 12> kSlotMinutes = {1,  2,  3,  4,  5,  6,
                                              10, 12, 15, 20, 30, 60};

}  // namespace

int SlotMinutesOrDefault(int32_t minutes) {
  return std::find(kSlotMinutes.begin(), kSlotMinutes.end(), minutes) !=
                 kSlotMinutes.end()
             ? minutes
             : kDefaultSlotMinutes;
}

DateTime TruncateToSlot(DateTime value, int slot_minutes) {
  CalendarFields fields = ToFields(value);
  fields.minute -= fields.minute % slot_minutes;
  fields.second = 0;
  fields.millisecond = 0;
  return FromFields(fields);
}

SlotSearch::SlotSearch(int slot_minutes)
    : slot_ms_(int64_t{slot_minutes} * 60'000),
      last_day_of_month_(DayOfMonth(0)) {}

std::optional<int64_t> SlotSearch::BackToTimeOfDay(
    int64_t cursor_ms, const TimeGroup& group) const {
  if (group.Hour < 0 || group.Hour > 23 || group.Minute < 0 ||
      group.Minute > 59) {
    return std::nullopt;
  }
  // The slots tried keep the cursor's seconds and milliseconds and cover
  // each time of day at most once a day, so only the one that many slots
  // back can have the report's hour and minute.
  const int64_t ms_of_day = SplitMsCount(cursor_ms).ms_of_day;
  const int64_t wanted =
      (group.Hour * 60LL + group.Minute) * 60'000 + ms_of_day % 60'000;
  int64_t back = (ms_of_day - wanted) % kMsPerDay;
  if (back < 0) back += kMsPerDay;
  if (back % slot_ms_ != 0) return std::nullopt;
  return back;
}

bool SlotSearch::HasDayOfMonth(int64_t slot_ms, int32_t day_of_month) const {
  const int64_t day = SplitMsCount(slot_ms).day;
  if (day != last_day_) {
    last_day_ = day;
    last_day_of_month_ = DayOfMonth(day);
  }
  return last_day_of_month_ == day_of_month;
}

bool SlotSearch::AtTimeOfDay(int64_t slot_ms, const TimeGroup& group) const {
  if (group.Hour < 0 || group.Hour > 23 || group.Minute < 0 ||
      group.Minute > 59) {
    return false;
  }
  // The slots keep the cursor's seconds and milliseconds, which a report
  // does not state.
  return SplitMsCount(slot_ms).ms_of_day / 60'000 ==
         group.Hour * 60LL + group.Minute;
}

std::optional<int64_t> SlotSearch::SeekSlot(int64_t cursor_ms,
                                            const TimeGroup& group) const {
  // A feed without gaps puts nearly every report in the slot just before
  // the cursor. When that slot has the report's time of day, no other slot
  // within the day has it, so it alone decides.
  const int64_t before = cursor_ms - slot_ms_;
  if (AtTimeOfDay(before, group)) {
    if (!HasDayOfMonth(before, group.Day)) return std::nullopt;
    return before;
  }
  const std::optional<int64_t> back = BackToTimeOfDay(cursor_ms, group);
  if (!back) return std::nullopt;
  const int64_t slot = cursor_ms - *back;
  if (!HasDayOfMonth(slot, group.Day)) return std::nullopt;
  return slot;
}

std::optional<int64_t> SlotSearch::SeekSlotAfterGap(
    int64_t cursor_ms, const TimeGroup& group) const {
  const std::optional<int64_t> back = BackToTimeOfDay(cursor_ms, group);
  if (!back) return std::nullopt;
  // The report's time of day one day and more back, the latest first, up
  // to kGapDays days.
  for (int64_t slot = cursor_ms - *back - kMsPerDay;
       slot >= cursor_ms - kGapDays * kMsPerDay; slot -= kMsPerDay) {
    if (HasDayOfMonth(slot, group.Day)) return slot;
  }
  return std::nullopt;
}

bool SlotSearch::MatchesSlotBetween(int64_t after_ms, int64_t upto_ms,
                                    const TimeGroup& group) const {
  if (upto_ms - after_ms <= slot_ms_) {
    // The common case, a report placed one slot before the cursor: only
    // `upto_ms` itself lies between.
    return upto_ms > after_ms && AtTimeOfDay(upto_ms, group) &&
           HasDayOfMonth(upto_ms, group.Day);
  }
  const std::optional<int64_t> back = BackToTimeOfDay(upto_ms, group);
  if (!back) return false;
  // The report's time of day, the latest first, one day apart.
  for (int64_t slot = upto_ms - *back; slot > after_ms; slot -= kMsPerDay) {
    if (HasDayOfMonth(slot, group.Day)) return true;
  }
  return false;
}

}  // namespace tevo
