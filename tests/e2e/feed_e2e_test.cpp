// Whole runs over report files in the shapes that real feeds deliver:
// special reports off the slots, late corrections, gaps, a station off the
// slots, a list newest first, a file stamped long after its reports, a
// remark with a slash pair. Each report is placed in its own slot or
// passed over with a line that says so; none is dated by another report's
// slot, and nothing is lost that a later run could take.

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "e2e/tevo_runner.h"

namespace tevo::testing {
namespace {

// Under en-US Windows narrows to code page 1252, which has no byte order mark.
constexpr const char* kBom = Platformed("\xEF\xBB\xBF", "");

struct Minute {
  int year, month, day, hour, minute;
};

// LastMeasureTime as a run in the default locale writes and reads it.
std::string Regional(const Minute& t) {
  char text[64];
#ifdef _WIN32
  if (t.hour == 0 && t.minute == 0) {
    std::snprintf(text, sizeof text, "%d/%d/%d", t.month, t.day, t.year);
  } else {
    std::snprintf(text, sizeof text, "%d/%d/%d %d:%02d:00 %s", t.month, t.day,
                  t.year, t.hour % 12 == 0 ? 12 : t.hour % 12, t.minute,
                  t.hour < 12 ? "AM" : "PM");
  }
#else
  if (t.hour == 0 && t.minute == 0) {
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", t.month, t.day,
                  t.year % 100);
  } else {
    std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d:00", t.month,
                  t.day, t.year % 100, t.hour, t.minute);
  }
#endif
  return text;
}

std::string Timestamp(const Minute& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:00.000Z", t.year,
                t.month, t.day, t.hour, t.minute);
  return text;
}

// The console lines of a report taken: the echo, the group, data and output
// lines.
std::string Taken(const std::string& line, const std::string& group,
                  const Minute& slot) {
  const size_t slash = group.find('/');
  const auto text = [](std::string part) {
    for (char& c : part) c = c == 'M' ? '-' : c;
    return part;
  };
  const std::string values =
      text(group.substr(0, slash)) + ", " + text(group.substr(slash + 1));
  return line + "\r\n" + group + ", " + std::to_string(slash + 1) + ", " +
         values + "\r\n" + Timestamp(slot) + ", " + values + "\r\n" +
         Timestamp(slot) + " " + text(group.substr(0, slash)) + " " +
         text(group.substr(slash + 1)) + " \r\n";
}
std::string Output(const std::string& group, const Minute& slot) {
  const size_t slash = group.find('/');
  std::string line = Timestamp(slot) + " " + group.substr(0, slash) + " " +
                     group.substr(slash + 1) + " \r\n";
  for (char& c : line) c = c == 'M' ? '-' : c;
  return line;
}
std::string PassedOver(const std::string& line) {
  return line + "\r\nNo observation slot found for " + line + "\r\n";
}

TEST(FeedE2E, EachReportInItsOwnSlotOrPassedOver) {
  const struct {
    const char* name;
    std::string reports;  // the last line is the one being written
    Minute file_time;
    Minute last_measure;
    int exit_code;
    std::string console;  // after the start-up lines
    std::optional<std::string> output;
    std::optional<Minute> stored;  // LastMeasureTime afterwards, if written
  } kCases[] = {
      {"a special report at :50 in the middle",
       "KMTO 032000Z 10/05\nKMTO 032030Z 11/05\nKMTO 032050Z 12/06\n"
       "KMTO 032100Z 13/06\nKMTO 0321",
       {2024, 3, 3, 21, 10},
       {2024, 3, 3, 19, 30},
       0,
       Taken("KMTO 032100Z 13/06", "13/06", {2024, 3, 3, 21, 0}) +
           PassedOver("KMTO 032050Z 12/06") +
           Taken("KMTO 032030Z 11/05", "11/05", {2024, 3, 3, 20, 30}) +
           Taken("KMTO 032000Z 10/05", "10/05", {2024, 3, 3, 20, 0}),
       Output("13/06", {2024, 3, 3, 21, 0}) +
           Output("11/05", {2024, 3, 3, 20, 30}) +
           Output("10/05", {2024, 3, 3, 20, 0}),
       Minute{2024, 3, 3, 21, 0}},
      {"a special report at :50 newest",
       "KMTO 032000Z 10/05\nKMTO 032030Z 11/05\nKMTO 032050Z 12/06\n"
       "KMTO 0321",
       {2024, 3, 3, 21, 5},
       {2024, 3, 3, 19, 30},
       0,
       PassedOver("KMTO 032050Z 12/06") +
           Taken("KMTO 032030Z 11/05", "11/05", {2024, 3, 3, 20, 30}) +
           Taken("KMTO 032000Z 10/05", "10/05", {2024, 3, 3, 20, 0}),
       Output("11/05", {2024, 3, 3, 20, 30}) +
           Output("10/05", {2024, 3, 3, 20, 0}),
       Minute{2024, 3, 3, 20, 30}},
      {"a late correction in the middle",
       "LEBL 192330Z 12/09\nLEBL 200000Z 11/08\nLEBL 181000Z 19/10\n"
       "LEBL 200030Z 11/07\nLEBL 2001",
       {2017, 10, 20, 0, 40},
       {2017, 10, 19, 23, 0},
       0,
       Taken("LEBL 200030Z 11/07", "11/07", {2017, 10, 20, 0, 30}) +
           PassedOver("LEBL 181000Z 19/10") +
           Taken("LEBL 200000Z 11/08", "11/08", {2017, 10, 20, 0, 0}) +
           Taken("LEBL 192330Z 12/09", "12/09", {2017, 10, 19, 23, 30}),
       Output("11/07", {2017, 10, 20, 0, 30}) +
           Output("11/08", {2017, 10, 20, 0, 0}) +
           Output("12/09", {2017, 10, 19, 23, 30}),
       Minute{2017, 10, 20, 0, 30}},
      {"a late correction newest",
       "LEBL 200000Z 11/08\nLEBL 200030Z 11/07\nLEBL 181000Z 19/10\n"
       "LEBL 2001",
       {2017, 10, 20, 0, 40},
       {2017, 10, 19, 23, 30},
       0,
       PassedOver("LEBL 181000Z 19/10") +
           Taken("LEBL 200030Z 11/07", "11/07", {2017, 10, 20, 0, 30}) +
           Taken("LEBL 200000Z 11/08", "11/08", {2017, 10, 20, 0, 0}),
       Output("11/07", {2017, 10, 20, 0, 30}) +
           Output("11/08", {2017, 10, 20, 0, 0}),
       Minute{2017, 10, 20, 0, 30}},
      {"a gap of two days",
       "RKSI 031000Z M01/M05\nRKSI 031030Z M02/M05\nRKSI 051200Z 03/M04\n"
       "RKSI 051230Z 04/M04\nRKSI 0513",
       {2023, 3, 5, 12, 40},
       {2023, 3, 3, 9, 30},
       0,
       Taken("RKSI 051230Z 04/M04", "04/M04", {2023, 3, 5, 12, 30}) +
           Taken("RKSI 051200Z 03/M04", "03/M04", {2023, 3, 5, 12, 0}) +
           Taken("RKSI 031030Z M02/M05", "M02/M05", {2023, 3, 3, 10, 30}) +
           Taken("RKSI 031000Z M01/M05", "M01/M05", {2023, 3, 3, 10, 0}),
       Output("04/M04", {2023, 3, 5, 12, 30}) +
           Output("03/M04", {2023, 3, 5, 12, 0}) +
           Output("M02/M05", {2023, 3, 3, 10, 30}) +
           Output("M01/M05", {2023, 3, 3, 10, 0}),
       Minute{2023, 3, 5, 12, 30}},
      // 27 days back is as far as a report is placed after a gap.
      {"a gap of 30 days",
       "RKSI 011000Z M01/M05\nRKSI 011030Z M02/M05\nRKSI 311200Z 03/M04\n"
       "RKSI 311230Z 04/M04\nRKSI 3113",
       {2023, 3, 31, 12, 40},
       {2023, 2, 1, 0, 0},
       0,
       Taken("RKSI 311230Z 04/M04", "04/M04", {2023, 3, 31, 12, 30}) +
           Taken("RKSI 311200Z 03/M04", "03/M04", {2023, 3, 31, 12, 0}) +
           PassedOver("RKSI 011030Z M02/M05") +
           PassedOver("RKSI 011000Z M01/M05"),
       Output("04/M04", {2023, 3, 31, 12, 30}) +
           Output("03/M04", {2023, 3, 31, 12, 0}),
       Minute{2023, 3, 31, 12, 30}},
      // Nothing can be placed in a half-hour slot (SlotMinutes=1 places
      // each report at its own minute).
      {"a station at :53",
       "KNUC 050953Z 13/09\nKNUC 051053Z 14/09\nKNUC 051153Z 15/09\n"
       "KNUC 0512",
       {2024, 3, 5, 12, 10},
       {2024, 3, 5, 0, 0},
       2,
       PassedOver("KNUC 051153Z 15/09") + PassedOver("KNUC 051053Z 14/09") +
           PassedOver("KNUC 050953Z 13/09"),
       std::nullopt,
       std::nullopt},
      // Only the second-oldest, the first visited, finds its slot; the
      // list must be turned round before tevo sees it.
      {"a list newest first",
       "LEBL 221100Z 17/10\nLEBL 221030Z 16/10\nLEBL 221000Z 15/10\n"
       "LEBL 220930Z 14/10\n",
       {2016, 12, 22, 11, 5},
       {2016, 12, 22, 0, 0},
       0,
       Taken("LEBL 221000Z 15/10", "15/10", {2016, 12, 22, 10, 0}) +
           PassedOver("LEBL 221030Z 16/10") + PassedOver("LEBL 221100Z 17/10"),
       Output("15/10", {2016, 12, 22, 10, 0}),
       Minute{2016, 12, 22, 10, 0}},
      // tevo cannot tell such a file from one whose station has been
      // silent for three days: it dates the reports by the file's time.
      // A copy must keep the time (cp -p, touch -r).
      {"a file stamped a year and three days after its reports",
       "RKSI 051000Z 02/M03\nRKSI 051030Z 03/M03\nRKSI 0511",
       {2024, 3, 8, 10, 45},
       {2023, 3, 5, 0, 0},
       0,
       Taken("RKSI 051030Z 03/M03", "03/M03", {2024, 3, 5, 10, 30}) +
           Taken("RKSI 051000Z 02/M03", "02/M03", {2024, 3, 5, 10, 0}),
       Output("03/M03", {2024, 3, 5, 10, 30}) +
           Output("02/M03", {2024, 3, 5, 10, 0}),
       Minute{2024, 3, 5, 10, 30}},
      // The body's group lacks its dew point; the peak wind in the remarks
      // is no temperature.
      {"a remark with a slash pair",
       "KNUC 011300Z 31006KT 10SM CLR 13/ A2982 RMK AO2 PK WND 29036/2258\n"
       "KNUC 0114",
       {2023, 1, 1, 13, 20},
       {2023, 1, 1, 0, 0},
       2,
       "KNUC 011300Z 31006KT 10SM CLR 13/ A2982 RMK AO2 PK WND 29036/2258\r\n"
       "No temperature / dew point data found for KNUC 011300Z 31006KT 10SM "
       "CLR 13/ A2982 RMK AO2 PK WND 29036/2258\r\n",
       std::nullopt,
       std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TevoSandbox box;
    const std::string ini =
        "[main]\r\nTemplate=%dt% %te% %dp%\r\nOutFileName=out.txt\r\n"
        "LastMeasureTime=" +
        Regional(c.last_measure) + "\r\n";
    box.WriteIni(ini);
    const Minute& t = c.file_time;
    box.WriteReports(c.reports, t.year, t.month, t.day, t.hour, t.minute);
    const RunResult result = box.Run();
    EXPECT_EQ(c.exit_code, result.exit_code) << result.err;
    char start[256];
    std::snprintf(start, sizeof start,
                  "Template: %%dt%% %%te%% %%dp%% \r\n"
                  "Last measure time:   %s\r\n"
                  "File date and time:  %04d-%02d-%02dT%02d:%02d:00.000Z\r\n"
                  "Truncated file time: %04d-%02d-%02dT%02d:%02d:00.000Z\r\n",
                  Timestamp(c.last_measure).c_str(), t.year, t.month, t.day,
                  t.hour, t.minute, t.year, t.month, t.day, t.hour,
                  t.minute - t.minute % 30);
    EXPECT_EQ(start + c.console, result.out);
    EXPECT_EQ(c.output ? std::optional(kBom + *c.output) : std::nullopt,
              box.ReadFile(box.in_bin("out.txt")));
    std::string stored = ini;
    if (c.stored) {
      stored.replace(stored.find("LastMeasureTime="), std::string::npos,
                     "LastMeasureTime=" + Regional(*c.stored) + "\r\n");
    }
    EXPECT_EQ(IniAsWritten(stored), IniAsWritten(box.ReadFile(box.ini_path())));
  }
}

}  // namespace
}  // namespace tevo::testing
