// The scan that runs, held to the rules written out plainly (reference/):
// every console line, output line and outcome the same, on real reports
// and on generated feeds of every shape.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "common/text.h"
#include "output/timestamp_text.h"
#include "reference/feed_generator.h"
#include "reference/reference_scan.h"
#include "reference/scan_as_run.h"

namespace tevo::reference {
namespace {

std::string ReadData(const std::string& name) {
  std::ifstream file(std::string(TEVO_SOURCE_DIR) + "/tests/data/" + name,
                     std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

std::string Described(const ScanInput& input) {
  return "slot minutes " + std::to_string(input.slot_minutes) + ", cursor " +
         ToUtf8(TimestampText(input.slot_cursor)) + ", last measure " +
         ToUtf8(TimestampText(input.last_measure_time)) + ", file:\n" +
         input.report_bytes;
}

void ExpectSameAsReference(const ScanInput& input) {
  const ScanOutcome expected = ReferenceScan(input);
  // Small pieces, so that lines fall across them.
  for (const size_t block_size : {size_t{256} * 1024, size_t{7}}) {
    const ScanOutcome outcome = ScanAsRun(input, block_size);
    ASSERT_EQ(expected.console, outcome.console) << Described(input);
    ASSERT_EQ(expected.output, outcome.output) << Described(input);
    ASSERT_EQ(expected.error, outcome.error) << Described(input);
    ASSERT_EQ(expected.found_any, outcome.found_any) << Described(input);
    ASSERT_EQ(expected.newest_measure_time, outcome.newest_measure_time)
        << Described(input);
  }
}

TEST(ScanAgainstReference, FiveWeeksOfARealStation) {
  ScanInput input;
  input.report_bytes = ReadData("station-RKSI.txt");
  input.template_text = u"%dt%;%te%;%dp% ";
  const struct {
    CalendarFields cursor;
    CalendarFields last_measure;
    int slot_minutes;
  } kCases[] = {
      {{2023, 3, 3, 23, 30}, {1899, 12, 30}, 30},
      {{2023, 3, 3, 23, 30}, {2023, 2, 14, 12, 0}, 30},
      {{2023, 3, 3, 23, 30}, {2023, 3, 3, 22, 0}, 30},
      {{2023, 3, 3, 23, 0}, {1899, 12, 30}, 60},
      {{2023, 3, 3, 23, 45}, {2023, 2, 1, 0, 0}, 15},
      {{2023, 3, 3, 23, 30}, {2023, 2, 25, 0, 0}, 1},
      // The file's time days after its newest report, and before it.
      {{2023, 3, 6, 10, 0}, {2023, 2, 25, 0, 0}, 30},
      {{2023, 3, 2, 10, 0}, {2023, 2, 25, 0, 0}, 30},
  };
  for (const auto& c : kCases) {
    input.slot_cursor = FromFields(c.cursor);
    input.last_measure_time = FromFields(c.last_measure);
    input.slot_minutes = c.slot_minutes;
    ExpectSameAsReference(input);
  }
}

TEST(ScanAgainstReference, GeneratedFeeds) {
  for (uint32_t seed = 0; seed < 500; ++seed) {
    SCOPED_TRACE(seed);
    SeededChoices choices(seed);
    ExpectSameAsReference(GenerateScanInput(choices));
  }
}

}  // namespace
}  // namespace tevo::reference
