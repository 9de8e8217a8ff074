// The whole run of the built executable over report files.

#include <gtest/gtest.h>

#include "e2e/tevo_runner.h"

namespace tevo::testing {
namespace {

// Under en-US Windows narrows to code page 1252, which has no byte order mark.
constexpr const char* kBom = Platformed("\xEF\xBB\xBF", "");

// 2024-03-05 10:00 as the runs write it: in the C locale, and in Wine's
// en-US with its M/d/yyyy short date and 12-hour clock.
constexpr const char* kTenOClock =
    Platformed("03/05/24 10:00:00", "3/5/2024 10:00:00 AM");
// The executable as it lies in the sandbox's bin folder.
constexpr const char* kExe = Platformed("tevo", "tevo.exe");

// The stored 09:00 is the stop mark: a run works back through the reports until it meets one no
// newer than this. CRLF endings and key order matter, because the settings file is later compared
// byte for byte.
constexpr char kExampleIni[] =
    "[main]\r\n"
    "Template=%dt%;%te%;%dp%\r\n"
    "OutFileName=out.txt\r\n"
    "LastMeasureTime=03/05/24 09:00:00\r\n";

// Oldest first, while a run visits from the bottom up and skips the last line. So 10:30 is never
// printed, 10:00 yields 12 and -02, 09:30 has no temperature group and is passed over, and 09:00
// equals the stored time and ends the run.
constexpr char kExampleReports[] =
    "ZZZZ 050900Z 24008KT 10/05 Q1015\n"
    "ZZZZ 050930Z 24009KT 9999 Q1015\n"
    "ZZZZ 051000Z 25010KT 12/M02 Q1014\n"
    "ZZZZ 051030Z 25011KT 13/M02 Q1014\n";

// Two runs share one sandbox, so the second starts from the time the first stored. The reports are
// not touched in between, which makes the stored time the only thing that can stop the second run
// from taking 10:00 again.
TEST(ScanE2E, WorkedExampleAndTheSecondRunOverTheSameFile) {
  TevoSandbox box;
  box.WriteIni(kExampleIni);
  // The odd seconds and milliseconds show that the file time is printed in full, then cut down to
  // the half hour: 10:47:12.345 becomes 10:30.
  box.WriteReports(kExampleReports, 2024, 3, 5, 10, 47, 12, 345);

  RunResult first = box.Run();
  EXPECT_EQ(0, first.exit_code) << first.err;
  EXPECT_EQ(
      "Template: %dt%;%te%;%dp% \r\n"
      "Last measure time:   2024-03-05T09:00:00.000Z\r\n"
      "File date and time:  2024-03-05T10:47:12.345Z\r\n"
      "Truncated file time: 2024-03-05T10:30:00.000Z\r\n"
      "ZZZZ 051000Z 25010KT 12/M02 Q1014\r\n"
      "12/M02, 3, 12, -02\r\n"
      "2024-03-05T10:00:00.000Z, 12, -02\r\n"
      "2024-03-05T10:00:00.000Z;12;-02 \r\n"
      "ZZZZ 050930Z 24009KT 9999 Q1015\r\n"
      "No temperature / dew point data found for "
      "ZZZZ 050930Z 24009KT 9999 Q1015\r\n"
      "ZZZZ 050900Z 24008KT 10/05 Q1015\r\n"
      "No new data or all data was seen earlier, exiting.\r\n",
      first.out);
  EXPECT_EQ("", first.err);
  // A missing file reads as nullopt, which never equals a string, so this also proves that the
  // file exists.
  EXPECT_EQ(std::string(kBom) + "2024-03-05T10:00:00.000Z;12;-02 \r\n",
            box.ReadFile(box.in_bin("out.txt")));
  // Only the value of LastMeasureTime may change. It becomes 10:00, the time of the newest
  // measurement taken, not the 10:30 of the truncated file time.
  EXPECT_EQ(
      "[main]\r\n"
      "Template=%dt%;%te%;%dp%\r\n"
      "OutFileName=out.txt\r\n"
      "LastMeasureTime=" +
          std::string(kTenOClock) + "\r\n",
      box.ReadFile(box.ini_path()));

  // The first report visited, 10:00, now equals the stored time, so the run stops there with exit
  // code 2, having taken nothing.
  RunResult second = box.Run();
  EXPECT_EQ(2, second.exit_code);
  EXPECT_EQ(
      "Template: %dt%;%te%;%dp% \r\n"
      "Last measure time:   2024-03-05T10:00:00.000Z\r\n"
      "File date and time:  2024-03-05T10:47:12.345Z\r\n"
      "Truncated file time: 2024-03-05T10:30:00.000Z\r\n"
      "ZZZZ 051000Z 25010KT 12/M02 Q1014\r\n"
      "No new data or all data was seen earlier, exiting.\r\n",
      second.out);
  // A run without new data neither empties the output file nor appends to it.
  EXPECT_EQ(std::string(kBom) + "2024-03-05T10:00:00.000Z;12;-02 \r\n",
            box.ReadFile(box.in_bin("out.txt")));
  // Nothing may be left beside the two folders, and in bin only the state and the output file have
  // joined the executable and its settings.
  EXPECT_EQ("bin work", box.ListFolder(box.root()));
  EXPECT_EQ(".tevo.ini.tevo-state out.txt " + std::string(kExe) + " tevo.ini",
            box.ListFolder(box.bin()));
}

// Console lines after the four start-up lines, for a run with only the data
// lines switched on.
TEST(ScanE2E, Cases) {
  const struct {
    const char* name;
    // The last line is not visited, so an empty file and a file of one report both give nothing to
    // do. A line such as "last" fills that place where every report above it should be open to a
    // visit.
    const char* reports;
    // In these rows 0 means that at least one measurement was taken, 2 that none was and no error
    // arose, and 3 that a visited line raised an error.
    int exit_code;
    const char* console;  // after the start-up lines
    const char* output;   // nullptr: no output file
    // Moves the stored time from 5 March 09:00 to 4 March 09:00. The report 041020Z needs this:
    // against the later time it would be older than the stop mark, and the row could not tell
    // passing over from stopping. Rows that leave it out get false.
    bool last_measure_a_day_earlier = false;
  } kCases[] = {
      {"no line", "", 2, "", nullptr},
      {"one line", "ZZZZ 051000Z 25010KT 12/M02 Q1014\n", 2, "", nullptr},
      {"two lines: only the first visited",
       "ZZZZ 051000Z 25010KT 12/M02 Q1014\nZZZZ 051030Z 13/M02\n", 0,
       "ZZZZ 051000Z 25010KT 12/M02 Q1014\r\n"
       "12/M02, 3, 12, -02\r\n"
       "2024-03-05T10:00:00.000Z, 12, -02\r\n"
       "2024-03-05T10:00:00.000Z 12 -02 \r\n",
       "2024-03-05T10:00:00.000Z 12 -02 \r\n"},
      {"an empty last line is the one not visited",
       "ZZZZ 051000Z 25010KT 12/M02 Q1014\n\n", 0,
       "ZZZZ 051000Z 25010KT 12/M02 Q1014\r\n"
       "12/M02, 3, 12, -02\r\n"
       "2024-03-05T10:00:00.000Z, 12, -02\r\n"
       "2024-03-05T10:00:00.000Z 12 -02 \r\n",
       "2024-03-05T10:00:00.000Z 12 -02 \r\n"},
      {"newer line without a group above an older one with a group",
       "ZZZZ 050930Z 11/M03\nZZZZ 051000Z 9999\nlast\n", 0,
       "ZZZZ 051000Z 9999\r\n"
       "No temperature / dew point data found for ZZZZ 051000Z 9999\r\n"
       "ZZZZ 050930Z 11/M03\r\n"
       "11/M03, 3, 11, -03\r\n"
       "2024-03-05T09:30:00.000Z, 11, -03\r\n"
       "2024-03-05T09:30:00.000Z 11 -03 \r\n",
       "2024-03-05T09:30:00.000Z 11 -03 \r\n"},
      {"a visited empty line fails after its echo",
       "ZZZZ 051000Z 12/M02\n\nlast\n", 3,
       "\r\nEStringListError: List index out of bounds (1)\r\n", nullptr},
      {"a malformed line below the stop is never visited",
       "garbage\nZZZZ 050800Z 10/05\nZZZZ 051000Z 12/M02\nlast\n", 0,
       "ZZZZ 051000Z 12/M02\r\n"
       "12/M02, 3, 12, -02\r\n"
       "2024-03-05T10:00:00.000Z, 12, -02\r\n"
       "2024-03-05T10:00:00.000Z 12 -02 \r\n"
       "ZZZZ 050800Z 10/05\r\n"
       "No new data or all data was seen earlier, exiting.\r\n",
       "2024-03-05T10:00:00.000Z 12 -02 \r\n"},
      // Such a report has no slot: it is passed over, yielding nothing, and
      // the cursor stays for the report above it.
      {"a minute off the slots is passed over",
       "ZZZZ 041020Z 08/01\nZZZZ 051000Z 12/M02\nlast\n", 0,
       "ZZZZ 051000Z 12/M02\r\n"
       "12/M02, 3, 12, -02\r\n"
       "2024-03-05T10:00:00.000Z, 12, -02\r\n"
       "2024-03-05T10:00:00.000Z 12 -02 \r\n"
       "ZZZZ 041020Z 08/01\r\n"
       "No observation slot found for ZZZZ 041020Z 08/01\r\n",
       "2024-03-05T10:00:00.000Z 12 -02 \r\n", true},
      {"a first line off the slots is passed over",
       "ZZZZ 051020Z 12/M02\nlast\n", 2,
       "ZZZZ 051020Z 12/M02\r\n"
       "No observation slot found for ZZZZ 051020Z 12/M02\r\n",
       nullptr, true},
      {"a conversion error names the piece",
       "ZZZZ 05100Z 12/M02\nZZZZ 0510ZZ 12/M02\nlast\n", 3,
       "ZZZZ 0510ZZ 12/M02\r\n"
       "EConvertError: ''ZZ'' is not a valid integer value\r\n",
       nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // A fresh sandbox for each row, since a stored time or output file left by the row before
    // would change the result.
    TevoSandbox box;
    const std::string ini =
        std::string("[main]\nTemplate=%dt% %te% %dp%\nOutFileName=out.txt\n") +
        (c.last_measure_a_day_earlier ? "LastMeasureTime=03/04/24 09:00:00\n"
                                      : "LastMeasureTime=03/05/24 09:00:00\n");
    box.WriteIni(ini);
    box.WriteReports(c.reports, 2024, 3, 5, 10, 40);
    const RunResult result = box.Run();
    EXPECT_EQ(c.exit_code, result.exit_code) << result.err;
    // The file time is 10:40 in every row, so the stored time is the only start-up line that
    // varies.
    const std::string start =
        std::string("Template: %dt% %te% %dp% \r\n") +
        (c.last_measure_a_day_earlier
             ? "Last measure time:   2024-03-04T09:00:00.000Z\r\n"
             : "Last measure time:   2024-03-05T09:00:00.000Z\r\n") +
        "File date and time:  2024-03-05T10:40:00.000Z\r\n"
        "Truncated file time: 2024-03-05T10:30:00.000Z\r\n";
    // The whole output is compared, so a line too many, such as the echo of a report that should
    // not be visited, fails the row.
    EXPECT_EQ(start + c.console, result.out);
    const auto output = box.ReadFile(box.in_bin("out.txt"));
    // nullopt means that no file was made, which differs from an empty one: a run that takes
    // nothing must not create the output file.
    if (c.output == nullptr) {
      EXPECT_EQ(std::nullopt, output);
    } else {
      EXPECT_EQ(std::string(kBom) + c.output, output);
    }
    // After exit code 2 or 3 the settings must be unchanged to the byte, LF endings included. Had
    // the stored time moved on, the next run would skip reports that were never taken.
    if (c.exit_code != 0) {
      EXPECT_EQ(ini, box.ReadFile(box.ini_path()));
    }
  }
}

// With ConfShowInfo=0 the start-up lines, the echo of each report and the notice about a missing
// group all vanish, while the lines with the measured values stay.
TEST(ScanE2E, InfoOffDataOnPrintsOnlyTheDataLines) {
  TevoSandbox box;
  // There is no LastMeasureTime here, so no stored time stops the run and it goes back to the
  // first line.
  box.WriteIni("[main]\nConfShowInfo=0\nTemplate=%te%\n");
  // Two reports share 10:00. The lower is visited first and gives -01 and -04, the one above it
  // has no group and is passed over silently, and 09:30 follows.
  box.WriteReports(
      "ZZZZ 050930Z 11/M03\nZZZZ 051000Z 9999\nZZZZ 051000Z M01/M04\nlast\n",
      2024, 3, 5, 10, 0);
  const RunResult result = box.Run();
  EXPECT_EQ(0, result.exit_code);
  EXPECT_EQ(
      "2024-03-05T10:00:00.000Z, -01, -04\r\n"
      "2024-03-05T09:30:00.000Z, 11, -03\r\n",
      result.out);
  // No output file name: only the settings file and the record beside it
  // are written.
  EXPECT_EQ(".tevo.ini.tevo-state " + std::string(kExe) + " tevo.ini",
            TevoSandbox::ListFolder(box.bin()));
  // The run adds the missing LastMeasureTime key. It holds 10:00, the newest time taken, although
  // 09:30 was taken last.
  EXPECT_EQ(IniAsWritten("[main]\nConfShowInfo=0\nTemplate=%te%\n"
                         "LastMeasureTime=" +
                         std::string(kTenOClock) + "\n"),
            IniAsWritten(box.ReadFile(box.ini_path())));
}

}  // namespace
}  // namespace tevo::testing
