/*
 * Replays a scan of report bytes in memory and returns the console lines, output lines and result
 * it would give. ReferenceScan goes from the bottom line up, and one cursor ties its steps
 * together: WalkBack searches from it, and a placed report moves it back to its own slot. So slots
 * strictly fall after the first placement, and the tests for a taken slot and for order must come
 * before the move. An Error raised while a line is handled ends the scan and becomes text.
 */
#include "reference/reference_scan.h"

#include <optional>

#include "common/error.h"
#include "common/line_list.h"
#include "common/text.h"
#include "output/timestamp_text.h"
#include "reference/reference_fields.h"
#include "reference/reference_file.h"
#include "reference/reference_text.h"

namespace tevo::reference {
namespace {

// Of the slots `first` to `last` steps of `slot_minutes` back from
// `cursor`, the first whose day of the month, hour and minute are the
// report's.
std::optional<DateTime> WalkBack(DateTime cursor, const TimeGroup& time,
                                 int slot_minutes, int first, int last) {
  for (int step = first; step <= last; ++step) {
    // The 64-bit step matters: with one-minute slots the far search reaches 38,880 steps, and
    // times 60,000 that is 2,332,800,000 ms, too much for a 32-bit int.
    const DateTime slot =
        MoveMs(cursor, -int64_t{step} * slot_minutes * 60'000);
    const CalendarFields fields = ToFields(slot);
    if (fields.day == time.Day && fields.hour == time.Hour &&
        fields.minute == time.Minute) {
      return slot;
    }
  }
  return std::nullopt;
}

std::u16string ErrorLine(const Error& error) {
  return Ascii(ErrorClassName(error.error_class())) + u": " + error.message();
}

}  // namespace

ScanOutcome ReferenceScan(const ScanInput& input) {
  ScanOutcome outcome;
  const LineList lines =
      LineList::FromText(DecodeReportBytes(input.report_bytes));
  const int per_day = 24 * 60 / input.slot_minutes;
  DateTime cursor = input.slot_cursor;
  bool placed_any = false;
  std::u16string measure_time_text;
  const auto print = [&](std::u16string line) {
    outcome.console.push_back(std::move(line));
  };
  try {
    // The last list item is never read as a report, so a list of one line or none yields nothing.
    for (int index = lines.Count() - 2; index >= 0; --index) {
      const std::u16string line(lines.At(index));
      if (input.show_info) print(line);
      const LineList fields = ReportFields(line);
      const TimeGroup time = ReadTimeGroup(fields);
      std::optional<DateTime> slot =
          WalkBack(cursor, time, input.slot_minutes, 0, per_day - 1);
      if (!slot) {
        // With 30-minute slots the near search covers steps 0 to 47 and this one 48 to 1296. No
        // month is shorter than 28 days, so within this reach a day, hour and minute fit one slot
        // at most.
        slot =
            WalkBack(cursor, time, input.slot_minutes, per_day, 27 * per_day);
        if (slot && index > 0) {
          std::optional<TimeGroup> above;
          try {
            above = ReadTimeGroup(ReportFields(lines.At(index - 1)));
          } catch (const Error&) {
          }
          // An unreadable line above cannot confirm a far slot. Its error is swallowed here, as
          // that line raises it again if the scan reaches it.
          if (!above ||
              !WalkBack(*slot, *above, input.slot_minutes, 0, per_day - 1)) {
            slot.reset();
          }
        }
      }
      if (!slot) {
        if (input.show_info) print(u"No observation slot found for " + line);
        continue;
      }
      // Before the first placement the cursor is only a starting point, so a report may take that
      // very slot.
      if (placed_any && *slot == cursor) {
        if (input.show_info) {
          print(u"Slot already taken by a newer report: " + line);
        }
        continue;
      }
      // The slots after this one, up to the cursor: where the line above
      // must not belong.
      const int64_t between = (ToMsCount(cursor) - ToMsCount(*slot)) /
                              (input.slot_minutes * 60'000);
      if (index > 0 && between > 0) {
        std::optional<TimeGroup> above;
        try {
          above = ReadTimeGroup(ReportFields(lines.At(index - 1)));
        } catch (const Error&) {
        }
        // With the cursor at 12:00 and this report at 10:00, between is 4 and steps 0 to 3 cover
        // 12:00 to 10:30. A line above at 11:30 makes this one give way, and the cursor stays put
        // for it.
        if (above && WalkBack(cursor, *above, input.slot_minutes, 0,
                              static_cast<int>(between) - 1)) {
          if (input.show_info) print(u"Report out of order: " + line);
          continue;
        }
      }
      placed_any = true;
      cursor = *slot;
      measure_time_text = TimestampText(cursor);
      if (!(cursor > input.last_measure_time)) {
        if (input.show_info) {
          print(u"No new data or all data was seen earlier, exiting.");
        }
        break;
      }
      const std::optional<TemperatureGroup> group =
          FindTemperatureGroup(fields);
      if (!group) {
        if (input.show_info) {
          print(u"No temperature / dew point data found for " + line);
        }
        // The slot stays taken, though found_any does not count it.
        continue;
      }
      if (input.show_info) {
        print(group->FieldText + u", " + DecimalText(group->SlashPos) + u", " +
              group->TemperatureText + u", " + group->DewPointText);
      }
      if (input.show_data) {
        print(measure_time_text + u", " + group->TemperatureText + u", " +
              group->DewPointText);
      }
      std::u16string output =
          RenderLine(input.template_text, measure_time_text,
                     group->TemperatureText, group->DewPointText);
      if (input.show_info) print(output);
      outcome.output.push_back(std::move(output));
      if (!outcome.found_any) {
        outcome.found_any = true;
        outcome.newest_measure_time = cursor;
      }
    }
  } catch (const Error& error) {
    // The run ends with its error line: what was found is not kept.
    outcome.error = ErrorLine(error);
    // Console and output lines gathered before the error stay in the outcome.
    outcome.found_any = false;
    outcome.newest_measure_time = 0;
  }
  return outcome;
}

}  // namespace tevo::reference
