#ifndef TEVO_REPORT_SLOT_SEARCH_H_
#define TEVO_REPORT_SLOT_SEARCH_H_

#include <cstdint>

#include "common/date_time.h"
#include "report/report_fields.h"

namespace tevo {

inline constexpr int kSlotSearchTries = 48;  // one day of half hours
inline constexpr int64_t kSlotMs = 30 * 60 * 1000;

// Where a slot search leaves the cursor.
struct SlotMatch {
  DateTime Cursor = 0;
  bool Matched = false;
};

// The latest of the 48 half-hour slots from `cursor` back (the cursor
// itself first) whose day of the month, hour and minute are the report's:
// the report's slot. Without one, the cursor one day back, the slot where
// 48 failed comparisons would have moved it.
SlotMatch SeekSlot(DateTime cursor, const TimeGroup& group);

// The same on linear milliseconds (see ToMsCount), the form in which the
// scan carries the cursor from report to report.
struct SlotMatchMs {
  int64_t CursorMs = 0;
  bool Matched = false;
};
SlotMatchMs SeekSlotMs(int64_t cursor_ms, const TimeGroup& group);

}  // namespace tevo

#endif  // TEVO_REPORT_SLOT_SEARCH_H_
