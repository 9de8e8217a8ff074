#ifndef TEVO_REPORT_SLOT_SEARCH_H_
#define TEVO_REPORT_SLOT_SEARCH_H_

#include <cstdint>
#include <optional>

#include "common/date_time.h"
#include "report/report_fields.h"

namespace tevo {

// The length of an observation slot in minutes when "SlotMinutes" names
// none that tevo takes: the half hour of a routine report.
inline constexpr int kDefaultSlotMinutes = 30;

// "SlotMinutes" as a run takes it: one of 1, 2, 3, 4, 5, 6, 10, 12, 15, 20,
// 30 and 60, which divide an hour, so that the slots of every hour and of
// every day lie alike; any other value is kDefaultSlotMinutes.
int SlotMinutesOrDefault(int32_t minutes);

// How far back a report may be placed after a gap in the feed: 27 days,
// shorter than any month, so that within it a day of the month, an hour
// and a minute name one slot at most.
inline constexpr int kGapDays = 27;

// `value` with its minute truncated to a multiple of `slot_minutes` and its
// second and millisecond set to 0: the slot the file time lies in.
DateTime TruncateToSlot(DateTime value, int slot_minutes);

// Where a report belongs, seen from the slot cursor, on linear milliseconds
// (see ToMsCount), the form in which the scan carries the cursor. The
// slots lie `slot_minutes` apart from the cursor back; a report's slot has
// its day of the month, hour and minute.
class SlotSearch {
 public:
  explicit SlotSearch(int slot_minutes = kDefaultSlotMinutes);

  // The latest of the slots of one day from `cursor_ms` back, the cursor
  // itself first, that is the report's: where the report is placed.
  std::optional<int64_t> SeekSlot(int64_t cursor_ms,
                                  const TimeGroup& group) const;

  // The latest of the report's slots that lies from one day to kGapDays
  // days before `cursor_ms`: where the report is placed after a gap, once
  // the report above it confirms the gap.
  std::optional<int64_t> SeekSlotAfterGap(int64_t cursor_ms,
                                          const TimeGroup& group) const;

  // Whether one of the slots after `after_ms` and not after `upto_ms`
  // (which the slots lie back from) is the report's.
  bool MatchesSlotBetween(int64_t after_ms, int64_t upto_ms,
                          const TimeGroup& group) const;

  int64_t slot_ms() const { return slot_ms_; }

 private:
  // How far back of `cursor_ms` the report's time of day lies, less than a
  // day; none when no slot has the report's hour and minute.
  std::optional<int64_t> BackToTimeOfDay(int64_t cursor_ms,
                                         const TimeGroup& group) const;
  bool HasDayOfMonth(int64_t slot_ms, int32_t day_of_month) const;
  // Whether the slot at `slot_ms` has the report's hour and minute.
  bool AtTimeOfDay(int64_t slot_ms, const TimeGroup& group) const;

  int64_t slot_ms_;
  // Reports come in day after day, so the day asked about is nearly always
  // the one asked about before.
  mutable int64_t last_day_ = 0;
  mutable int last_day_of_month_;
};

}  // namespace tevo

#endif  // TEVO_REPORT_SLOT_SEARCH_H_
