// The newest-first scan over a generated feed against the rules written out
// plainly (tests/reference/).
//
// Input: the choices that shape the feed and the scan (see
// GenerateScanInput), two bytes each; the first byte picks the size of the
// pieces in which the file is read back (4 to 67 bytes).
//
// Checked: ScanReports gives exactly the console lines, output lines,
// error line and newest slot of ReferenceScan; and, whatever the reference
// says, a measurement's time text is its own report's slot, which lies
// after LastMeasureTime, and each measurement's slot lies before the one of
// the measurement before it: one measurement a slot at most.

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/text.h"
#include "fuzz_check.h"
#include "reference/feed_generator.h"
#include "reference/reference_scan.h"
#include "reference/scan_as_run.h"
#include "report/report_fields.h"

namespace {

using tevo::reference::ScanOutcome;

// The slots of the measurements, from the data lines: each the slot of the
// report echoed before it, when the echo lines are on, and each earlier
// than the one before it, so that no slot has two.
void CheckTimes(const tevo::reference::ScanInput& input,
                const ScanOutcome& outcome) {
  if (!input.show_data) return;
  std::u16string echo;
  std::u16string previous;
  for (const std::u16string& line : outcome.console) {
    // The generator's stations are "X", their time groups after them.
    const std::u16string_view body = tevo::ReportBody(line);
    if (body.starts_with(u"X ")) echo = body;
    // A data line: a timestamp text, ", " and the two texts.
    if (line.size() < 26 || line[23] != u'Z' || line[24] != u',') continue;
    const std::u16string time = line.substr(0, 24);
    if (!previous.empty()) FUZZ_CHECK(time < previous);
    previous = time;
    if (input.show_info) {
      FUZZ_CHECK(echo.size() >= 8);
      FUZZ_CHECK(echo.substr(2, 6) ==
                 time.substr(8, 2) + time.substr(11, 2) + time.substr(14, 2));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t block_size = 4 + data[0] % 64;
  tevo::reference::ByteChoices choices(data + 1, size - 1);
  const tevo::reference::ScanInput input =
      tevo::reference::GenerateScanInput(choices);
  const ScanOutcome expected = tevo::reference::ReferenceScan(input);
  const ScanOutcome outcome = tevo::reference::ScanAsRun(input, block_size);
  FUZZ_CHECK(outcome.console == expected.console);
  FUZZ_CHECK(outcome.output == expected.output);
  FUZZ_CHECK(outcome.error == expected.error);
  FUZZ_CHECK(outcome.found_any == expected.found_any);
  FUZZ_CHECK(outcome.newest_measure_time == expected.newest_measure_time);
  if (outcome.found_any) {
    FUZZ_CHECK(outcome.newest_measure_time > input.last_measure_time);
  }
  CheckTimes(input, outcome);
  return 0;
}
