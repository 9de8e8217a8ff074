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
std::string OutOfOrder(const std::string& line) {
  return line + "\r\nReport out of order: " + line + "\r\n";
}
std::string SlotTaken(const std::string& line) {
  return line + "\r\nSlot already taken by a newer report: " + line + "\r\n";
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
    int slot_minutes = 30;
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
      // Each line but the first has a newer one above it, so only the
      // first is taken, in its own slot; the list must be turned round
      // before tevo sees it.
      {"a list newest first",
       "LEBL 221100Z 17/10\nLEBL 221030Z 16/10\nLEBL 221000Z 15/10\n"
       "LEBL 220930Z 14/10\n",
       {2016, 12, 22, 11, 5},
       {2016, 12, 22, 0, 0},
       0,
       OutOfOrder("LEBL 221000Z 15/10") + OutOfOrder("LEBL 221030Z 16/10") +
           Taken("LEBL 221100Z 17/10", "17/10", {2016, 12, 22, 11, 0}),
       Output("17/10", {2016, 12, 22, 11, 0}),
       Minute{2016, 12, 22, 11, 0}},
      // One measurement per slot: the line lower in the file, the later
      // one, stands.
      {"a line repeated at the bottom",
       "LEBL 221000Z 15/10\nLEBL 221030Z 16/10\nLEBL 221030Z 16/10\n"
       "LEBL 2211",
       {2016, 12, 22, 11, 5},
       {2016, 12, 22, 0, 0},
       0,
       Taken("LEBL 221030Z 16/10", "16/10", {2016, 12, 22, 10, 30}) +
           SlotTaken("LEBL 221030Z 16/10") +
           Taken("LEBL 221000Z 15/10", "15/10", {2016, 12, 22, 10, 0}),
       Output("16/10", {2016, 12, 22, 10, 30}) +
           Output("15/10", {2016, 12, 22, 10, 0}),
       Minute{2016, 12, 22, 10, 30}},
      {"a line repeated in the middle",
       "LEBL 220930Z 14/10\nLEBL 221000Z 15/10\nLEBL 221000Z 15/10\n"
       "LEBL 221030Z 16/10\nLEBL 2211",
       {2016, 12, 22, 11, 5},
       {2016, 12, 22, 0, 0},
       0,
       Taken("LEBL 221030Z 16/10", "16/10", {2016, 12, 22, 10, 30}) +
           Taken("LEBL 221000Z 15/10", "15/10", {2016, 12, 22, 10, 0}) +
           SlotTaken("LEBL 221000Z 15/10") +
           Taken("LEBL 220930Z 14/10", "14/10", {2016, 12, 22, 9, 30}),
       Output("16/10", {2016, 12, 22, 10, 30}) +
           Output("15/10", {2016, 12, 22, 10, 0}) +
           Output("14/10", {2016, 12, 22, 9, 30}),
       Minute{2016, 12, 22, 10, 30}},
      {"an original above its correction",
       "METAR WSSS 031100Z 25/22 Q1010=\nMETAR WSSS 031130Z 26/22 Q1010=\n"
       "METAR COR WSSS 031130Z 27/21 Q1010=\nMETAR WSSS 0312",
       {2024, 3, 3, 12, 5},
       {2024, 3, 3, 0, 0},
       0,
       Taken("METAR COR WSSS 031130Z 27/21 Q1010=", "27/21",
             {2024, 3, 3, 11, 30}) +
           SlotTaken("METAR WSSS 031130Z 26/22 Q1010=") +
           Taken("METAR WSSS 031100Z 25/22 Q1010=", "25/22",
                 {2024, 3, 3, 11, 0}),
       Output("27/21", {2024, 3, 3, 11, 30}) +
           Output("25/22", {2024, 3, 3, 11, 0}),
       Minute{2024, 3, 3, 11, 30}},
      // Placed first, the old line would leave the two newer ones no slot.
      {"an old report logged again below two newer ones",
       "WSSS 132300Z 10/05\nWSSS 132330Z 11/05\nWSSS 140000Z 12/05\n"
       "WSSS 132300Z 10/05\nWSSS 140030Z 13/05\n",
       {2024, 3, 14, 0, 35},
       {2024, 3, 13, 22, 0},
       0,
       OutOfOrder("WSSS 132300Z 10/05") +
           Taken("WSSS 140000Z 12/05", "12/05", {2024, 3, 14, 0, 0}) +
           Taken("WSSS 132330Z 11/05", "11/05", {2024, 3, 13, 23, 30}) +
           Taken("WSSS 132300Z 10/05", "10/05", {2024, 3, 13, 23, 0}),
       Output("12/05", {2024, 3, 14, 0, 0}) +
           Output("11/05", {2024, 3, 13, 23, 30}) +
           Output("10/05", {2024, 3, 13, 23, 0}),
       Minute{2024, 3, 14, 0, 0}},
      // A run that comes only now, LastMeasureTime before the late
      // correction: the reports stored between it and its slot are taken.
      {"a correction stored 3 hours late",
       "LEBL 051000Z 10/05\nLEBL 051030Z 11/05\nLEBL 051100Z 12/05\n"
       "LEBL 051130Z 13/05\nLEBL 051200Z 14/05\nLEBL 051230Z 15/05\n"
       "LEBL 051300Z 16/05\nMETAR COR LEBL 051030Z 19/05=\n"
       "LEBL 051330Z 17/05\nLEBL 0514",
       {2024, 3, 5, 14, 5},
       {2024, 3, 5, 9, 30},
       0,
       Taken("LEBL 051330Z 17/05", "17/05", {2024, 3, 5, 13, 30}) +
           OutOfOrder("METAR COR LEBL 051030Z 19/05=") +
           Taken("LEBL 051300Z 16/05", "16/05", {2024, 3, 5, 13, 0}) +
           Taken("LEBL 051230Z 15/05", "15/05", {2024, 3, 5, 12, 30}) +
           Taken("LEBL 051200Z 14/05", "14/05", {2024, 3, 5, 12, 0}) +
           Taken("LEBL 051130Z 13/05", "13/05", {2024, 3, 5, 11, 30}) +
           Taken("LEBL 051100Z 12/05", "12/05", {2024, 3, 5, 11, 0}) +
           Taken("LEBL 051030Z 11/05", "11/05", {2024, 3, 5, 10, 30}) +
           Taken("LEBL 051000Z 10/05", "10/05", {2024, 3, 5, 10, 0}),
       Output("17/05", {2024, 3, 5, 13, 30}) +
           Output("16/05", {2024, 3, 5, 13, 0}) +
           Output("15/05", {2024, 3, 5, 12, 30}) +
           Output("14/05", {2024, 3, 5, 12, 0}) +
           Output("13/05", {2024, 3, 5, 11, 30}) +
           Output("12/05", {2024, 3, 5, 11, 0}) +
           Output("11/05", {2024, 3, 5, 10, 30}) +
           Output("10/05", {2024, 3, 5, 10, 0}),
       Minute{2024, 3, 5, 13, 30}},
      // Nothing fires where every report has a slot of its own.
      {"a special report at :50 in one-minute slots",
       "KMTO 032000Z 10/05\nKMTO 032030Z 11/05\nSPECI KMTO 032050Z 12/06\n"
       "KMTO 032100Z 13/06\nKMTO 0321",
       {2024, 3, 3, 21, 10},
       {2024, 3, 3, 19, 30},
       0,
       Taken("KMTO 032100Z 13/06", "13/06", {2024, 3, 3, 21, 0}) +
           Taken("SPECI KMTO 032050Z 12/06", "12/06", {2024, 3, 3, 20, 50}) +
           Taken("KMTO 032030Z 11/05", "11/05", {2024, 3, 3, 20, 30}) +
           Taken("KMTO 032000Z 10/05", "10/05", {2024, 3, 3, 20, 0}),
       Output("13/06", {2024, 3, 3, 21, 0}) +
           Output("12/06", {2024, 3, 3, 20, 50}) +
           Output("11/05", {2024, 3, 3, 20, 30}) +
           Output("10/05", {2024, 3, 3, 20, 0}),
       Minute{2024, 3, 3, 21, 0},
       1},
      // A line above whose time group cannot be read (its minute) puts
      // nothing out of order, however its day and hour would match; it
      // fails on its own visit.
      {"a line above with no readable time group",
       "LEBL 2211ZZ 9/9\nLEBL 221000Z 15/10\nLEBL 2211",
       {2016, 12, 22, 11, 5},
       {2016, 12, 22, 0, 0},
       3,
       Taken("LEBL 221000Z 15/10", "15/10", {2016, 12, 22, 10, 0}) +
           "LEBL 2211ZZ 9/9\r\n"
           "EConvertError: ''ZZ'' is not a valid integer value\r\n",
       std::nullopt,
       std::nullopt},
      {"a repeat, a stale repeat and a correction in hourly slots",
       "KNUC 050900Z 09/01\nKNUC 051000Z 10/01\nKNUC 050900Z 09/01\n"
       "KNUC 051100Z 11/01\nKNUC 051100Z 11/01\n"
       "METAR COR KNUC 051100Z 12/02=\nKNUC 0512",
       {2024, 3, 5, 12, 10},
       {2024, 3, 5, 8, 0},
       0,
       Taken("METAR COR KNUC 051100Z 12/02=", "12/02", {2024, 3, 5, 11, 0}) +
           SlotTaken("KNUC 051100Z 11/01") + SlotTaken("KNUC 051100Z 11/01") +
           OutOfOrder("KNUC 050900Z 09/01") +
           Taken("KNUC 051000Z 10/01", "10/01", {2024, 3, 5, 10, 0}) +
           Taken("KNUC 050900Z 09/01", "09/01", {2024, 3, 5, 9, 0}),
       Output("12/02", {2024, 3, 5, 11, 0}) +
           Output("10/01", {2024, 3, 5, 10, 0}) +
           Output("09/01", {2024, 3, 5, 9, 0}),
       Minute{2024, 3, 5, 11, 0},
       60},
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
        "[main]\r\nTemplate=%dt% %te% %dp%\r\nOutFileName=out.txt\r\n" +
        (c.slot_minutes == 30
             ? std::string()
             : "SlotMinutes=" + std::to_string(c.slot_minutes) + "\r\n") +
        "LastMeasureTime=" + Regional(c.last_measure) + "\r\n";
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
                  t.minute - t.minute % c.slot_minutes);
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

// The start-up lines of a run with the template "%dt% %te% %dp%".
std::string StartLines(const Minute& last_measure, const Minute& file_time,
                       int slot_minutes) {
  const Minute& t = file_time;
  return "Template: %dt% %te% %dp% \r\nLast measure time:   " +
         Timestamp(last_measure) + "\r\nFile date and time:  " + Timestamp(t) +
         "\r\nTruncated file time: " +
         Timestamp({t.year, t.month, t.day, t.hour,
                    t.minute - t.minute % slot_minutes}) +
         "\r\n";
}

// Report lines as archives and services keep them, with a report type word,
// a correction mark, both, and the end mark "=": the words and the mark are
// passed over before the fields are read, while the console shows each
// line as it stands.
TEST(FeedE2E, TypeWordsAndTheEndMark) {
  const struct {
    const char* name;
    std::string reports;  // the last line is the one being written
    int exit_code;
    std::string console;  // after the start-up lines
    std::optional<std::string> output;
  } kCases[] = {
      {"each word alone, the end mark on the group or after it",
       "METAR LEBL 221000Z 12/08\nSPECI LEBL 221030Z 13/08=\n"
       "COR LEBL 221100Z 14/08 =\nLEBL 221130Z 15/08 NOSIG=\nLEBL 2212",
       0,
       Taken("LEBL 221130Z 15/08 NOSIG=", "15/08", {2016, 12, 22, 11, 30}) +
           Taken("COR LEBL 221100Z 14/08 =", "14/08", {2016, 12, 22, 11, 0}) +
           Taken("SPECI LEBL 221030Z 13/08=", "13/08", {2016, 12, 22, 10, 30}) +
           Taken("METAR LEBL 221000Z 12/08", "12/08", {2016, 12, 22, 10, 0}),
       Output("15/08", {2016, 12, 22, 11, 30}) +
           Output("14/08", {2016, 12, 22, 11, 0}) +
           Output("13/08", {2016, 12, 22, 10, 30}) +
           Output("12/08", {2016, 12, 22, 10, 0})},
      {"words combined, a report of nothing (NIL)",
       "METAR COR LEBL 221000Z 31012KT 9999 FEW030 M01/M06 Q1035 NOSIG=\n"
       "COR METAR LEBL 221030Z NIL=\nMETAR LEBL 2211",
       0,
       "COR METAR LEBL 221030Z NIL=\r\n"
       "No temperature / dew point data found for COR METAR LEBL 221030Z "
       "NIL=\r\n" +
           Taken("METAR COR LEBL 221000Z 31012KT 9999 FEW030 M01/M06 Q1035 "
                 "NOSIG=",
                 "M01/M06", {2016, 12, 22, 10, 0}),
       Output("M01/M06", {2016, 12, 22, 10, 0})},
      // The line is the word alone: it has no station and no time group.
      {"a line that is only METAR",
       "LEBL 221000Z 12/08\nMETAR\nLEBL 221030Z 13/08\nLEBL 2211", 3,
       Taken("LEBL 221030Z 13/08", "13/08", {2016, 12, 22, 10, 30}) +
           "METAR\r\nEStringListError: List index out of bounds (1)\r\n",
       std::nullopt},
      {"a word not at the start, or not alone, is the station",
       "LEBL METAR 221000Z 12/08\nMETAR= LEBL 221000Z 12/08\nLEBL 2211", 3,
       "METAR= LEBL 221000Z 12/08\r\n"
       "EConvertError: ''LE'' is not a valid integer value\r\n",
       std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TevoSandbox box;
    const std::string ini =
        "[main]\r\nTemplate=%dt% %te% %dp%\r\nOutFileName=out.txt\r\n"
        "LastMeasureTime=" +
        Regional({2016, 12, 22, 0, 0}) + "\r\n";
    box.WriteIni(ini);
    box.WriteReports(c.reports, 2016, 12, 22, 11, 35);
    const RunResult result = box.Run();
    EXPECT_EQ(c.exit_code, result.exit_code) << result.err;
    EXPECT_EQ(StartLines({2016, 12, 22, 0, 0}, {2016, 12, 22, 11, 35}, 30) +
                  c.console,
              result.out);
    EXPECT_EQ(c.output ? std::optional(kBom + *c.output) : std::nullopt,
              box.ReadFile(box.in_bin("out.txt")));
    if (c.exit_code != 0) {
      EXPECT_EQ(ini, box.ReadFile(box.ini_path()));
    }
  }
}

// SlotMinutes sets the length of a slot: the file time is truncated to it,
// and reports are placed in slots that far apart. With 1, a station that
// reports at :53, with special reports between, has each report at its
// own minute; with 30, or a value tevo does not take, all is half-hourly.
TEST(FeedE2E, SlotMinutes) {
  const std::string kNuc =
      "KNUC 050953Z 13/09\nKNUC 051017Z 12/09\nKNUC 051053Z 14/09\n"
      "KNUC 051132Z 15/10\nKNUC 051153Z 15/09\nKNUC 0512";
  const std::string kHalfHourly =
      "LEBL 050900Z 10/05\nLEBL 050922Z 11/05\nLEBL 050930Z 12/05\n"
      "LEBL 051000Z 13/05\nLEBL 051020Z 14/05\nLEBL 051030Z 15/05\n"
      "LEBL 0511";
  const std::string kAsSpecified =
      "2024-03-05T10:30:00.000Z, 15, 05\r\n"
      "2024-03-05T10:00:00.000Z, 13, 05\r\n"
      "2024-03-05T09:30:00.000Z, 12, 05\r\n"
      "2024-03-05T09:00:00.000Z, 10, 05\r\n";
  const struct {
    const char* setting;  // the line in tevo.ini, or none
    std::string reports;
    Minute file_time;
    int exit_code;
    std::string data_lines;
  } kCases[] = {
      {"SlotMinutes=1",
       kNuc,
       {2024, 3, 5, 12, 7},
       0,
       "2024-03-05T11:53:00.000Z, 15, 09\r\n"
       "2024-03-05T11:32:00.000Z, 15, 10\r\n"
       "2024-03-05T10:53:00.000Z, 14, 09\r\n"
       "2024-03-05T10:17:00.000Z, 12, 09\r\n"
       "2024-03-05T09:53:00.000Z, 13, 09\r\n"},
      {"SlotMinutes=5",
       kHalfHourly,
       {2024, 3, 5, 10, 47},
       0,
       "2024-03-05T10:30:00.000Z, 15, 05\r\n"
       "2024-03-05T10:20:00.000Z, 14, 05\r\n"
       "2024-03-05T10:00:00.000Z, 13, 05\r\n"
       "2024-03-05T09:30:00.000Z, 12, 05\r\n"
       "2024-03-05T09:00:00.000Z, 10, 05\r\n"},
      {"SlotMinutes=60",
       kHalfHourly,
       {2024, 3, 5, 10, 47},
       0,
       "2024-03-05T10:00:00.000Z, 13, 05\r\n"
       "2024-03-05T09:00:00.000Z, 10, 05\r\n"},
      {"SlotMinutes=30", kHalfHourly, {2024, 3, 5, 10, 47}, 0, kAsSpecified},
      {nullptr, kHalfHourly, {2024, 3, 5, 10, 47}, 0, kAsSpecified},
      {"SlotMinutes=0", kHalfHourly, {2024, 3, 5, 10, 47}, 0, kAsSpecified},
      {"SlotMinutes=7", kHalfHourly, {2024, 3, 5, 10, 47}, 0, kAsSpecified},
      {"SlotMinutes=-30", kHalfHourly, {2024, 3, 5, 10, 47}, 0, kAsSpecified},
      {"SlotMinutes=ten", kHalfHourly, {2024, 3, 5, 10, 47}, 0, kAsSpecified},
      {"SlotMinutes=", kHalfHourly, {2024, 3, 5, 10, 47}, 0, kAsSpecified},
      {"SlotMinutes=1440", kNuc, {2024, 3, 5, 12, 7}, 2, ""},
      {"slotminutes=0x1",
       kNuc,
       {2024, 3, 5, 12, 7},
       0,
       "2024-03-05T11:53:00.000Z, 15, 09\r\n"
       "2024-03-05T11:32:00.000Z, 15, 10\r\n"
       "2024-03-05T10:53:00.000Z, 14, 09\r\n"
       "2024-03-05T10:17:00.000Z, 12, 09\r\n"
       "2024-03-05T09:53:00.000Z, 13, 09\r\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.setting ? c.setting : "no SlotMinutes");
    TevoSandbox box;
    box.WriteIni(std::string("[main]\nConfShowInfo=0\nTemplate=%dt%\n") +
                 (c.setting ? std::string(c.setting) + "\n" : ""));
    const Minute& t = c.file_time;
    box.WriteReports(c.reports, t.year, t.month, t.day, t.hour, t.minute);
    const RunResult result = box.Run();
    EXPECT_EQ(c.exit_code, result.exit_code) << result.err;
    EXPECT_EQ(c.data_lines, result.out);
  }
}

// The gate truncates the file time to a multiple of the slot's minutes.
TEST(FeedE2E, TruncationAtEachSlotLength) {
  const struct {
    int slot_minutes;
    int minute;  // of 10:59:59.999
  } kCases[] = {{1, 59},  {2, 58},  {3, 57},  {4, 56},  {5, 55},  {6, 54},
                {10, 50}, {12, 48}, {15, 45}, {20, 40}, {30, 30}, {60, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.slot_minutes);
    TevoSandbox box;
    box.WriteIni("[main]\nConfShowData=0\nSlotMinutes=" +
                 std::to_string(c.slot_minutes) + "\n");
    box.WriteReports("X 011000Z 1/1\nX 0111", 2024, 3, 1, 10, 59, 59, 999);
    const RunResult result = box.Run();
    char truncated[64];
    std::snprintf(truncated, sizeof truncated,
                  "Truncated file time: 2024-03-01T10:%02d:00.000Z\r\n",
                  c.minute);
    EXPECT_NE(std::string::npos, result.out.find(truncated)) << result.out;
    EXPECT_NE(std::string::npos,
              result.out.find("File date and time:  "
                              "2024-03-01T10:59:59.999Z\r\n"));
  }
}

}  // namespace
}  // namespace tevo::testing
