#ifndef TEVO_TESTS_REFERENCE_REFERENCE_SCAN_H_
#define TEVO_TESTS_REFERENCE_REFERENCE_SCAN_H_

#include <string>
#include <string_view>
#include <vector>

#include "common/date_time.h"
#include "common/line_list.h"

namespace tevo::reference {

// What a scan is given.
struct ScanInput {
  std::string report_bytes;  // the whole of data.metar
  bool show_info = true;
  bool show_data = true;
  std::u16string template_text = u" ";  // the setting and its blank
  DateTime last_measure_time = 0;
  DateTime slot_cursor = 0;
  int slot_minutes = 30;
};

// What a scan gave, or how far it got before its error.
struct ScanOutcome {
  std::vector<std::u16string> console;
  std::vector<std::u16string> output;  // newest first
  bool found_any = false;  // false, like the next, once an error is raised
  DateTime newest_measure_time = 0;
  std::u16string error;  // class name, ": " and message; empty for none

  bool operator==(const ScanOutcome&) const = default;
};

// The newest-first scan as its rules state them, in the plainest way: the
// file decoded whole and split into lines, each line split into its
// fields (ReportFields), slots compared one at a time from the cursor back,
// every output line rendered by replacing the placeholders. A report is
// placed in the latest of the day's slots from the cursor back that has its
// day of the month, hour and minute; else in the latest such slot from one
// day to 27 days back, when the line above it has a time group that is
// placed within the day before that slot, or there is no line above; else
// it is passed over. Slow, and so only for checking the scan that runs.
ScanOutcome ReferenceScan(const ScanInput& input);

}  // namespace tevo::reference

#endif  // TEVO_TESTS_REFERENCE_REFERENCE_SCAN_H_
