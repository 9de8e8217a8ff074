#ifndef TEVO_REPORT_SLOT_SEARCH_H_
#define TEVO_REPORT_SLOT_SEARCH_H_

#include "app/run_state.h"
#include "report/report_fields.h"

namespace tevo {

inline constexpr int kSlotSearchTries = 48;  // one day of half hours
inline constexpr int64_t kSlotMs = 30 * 60 * 1000;

// Moves SlotCursor back, half an hour at a time, to the slot whose day of
// the month, hour and minute are the report's, and sets MeasureTimeText to
// that slot's timestamp text. Every failed comparison moves the cursor, so
// after a search without a match the cursor stands 24 hours earlier and
// MeasureTimeText is unchanged.
void SeekSlot(RunState& state, const TimeGroup& group);

}  // namespace tevo

#endif  // TEVO_REPORT_SLOT_SEARCH_H_
