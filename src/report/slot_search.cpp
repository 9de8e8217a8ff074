#include "report/slot_search.h"

#include "output/timestamp_text.h"

namespace tevo {

void SeekSlot(RunState& state, const TimeGroup& group) {
  for (int tries = kSlotSearchTries; tries > 0; --tries) {
    const CalendarFields cursor = ToFields(state.SlotCursor);
    if (cursor.day == group.Day && cursor.hour == group.Hour &&
        cursor.minute == group.Minute) {
      state.MeasureTimeText = TimestampText(state.SlotCursor);
      return;
    }
    state.SlotCursor = MoveMs(state.SlotCursor, -kSlotMs);
  }
}

}  // namespace tevo
