#include "report/slot_search.h"

namespace tevo {

SlotMatch SeekSlot(DateTime cursor, const TimeGroup& group) {
  const SlotMatchMs match = SeekSlotMs(ToMsCount(cursor), group);
  return {FromMsCount(match.CursorMs), match.Matched};
}

SlotMatchMs SeekSlotMs(int64_t start, const TimeGroup& group) {
  const int64_t day_back = start - kSlotSearchTries * kSlotMs;
  if (group.Hour < 0 || group.Hour > 23 || group.Minute < 0 ||
      group.Minute > 59) {
    return {day_back, false};
  }
  // The slots tried keep the cursor's seconds and milliseconds and cover
  // each time of day at most once, so only one of them can have the
  // report's hour and minute: the one that many half hours back.
  const int64_t ms_of_day = SplitMsCount(start).ms_of_day;
  const int64_t wanted =
      (group.Hour * 60LL + group.Minute) * 60'000 + ms_of_day % 60'000;
  int64_t back = (ms_of_day - wanted) % kMsPerDay;
  if (back < 0) back += kMsPerDay;
  if (back % kSlotMs != 0) return {day_back, false};
  const int64_t slot = start - back;
  const int64_t day = SplitMsCount(slot).day;
  // Reports come in day after day, so the day asked about is nearly
  // always the one asked about before.
  thread_local int64_t last_day = 0;
  thread_local int last_day_of_month = DayOfMonth(0);
  if (day != last_day) {
    last_day = day;
    last_day_of_month = DayOfMonth(day);
  }
  if (last_day_of_month != group.Day) return {day_back, false};
  return {slot, true};
}

}  // namespace tevo
