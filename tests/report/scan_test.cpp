/*
 * Runs ScanReports over small report files held by a fake platform and checks what reaches a
 * listener. The scan visits lines from the bottom up, leaving out the last one, while a slot
 * search steps back in time from SlotCursor. A report is taken when its time falls on a slot, and
 * the scan ends at a report whose slot is not after LastMeasureTime. One listener keeps just the
 * temperatures, for the stop rule; the other also logs console lines, which show why a report was
 * passed over. Measurements are therefore listed newest first.
 */
#include "report/scan.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/date_time.h"
#include "common/error.h"
#include "common/text.h"
#include "fake_platform.h"
#include "output/render_line.h"
#include "reference/reference_text.h"

namespace tevo {
namespace {

using reference::MoveMs;

// Ignores both kinds of console line, so the stop rule tests depend on nothing but which reports
// were taken and in what order. The views passed in own no text, so each temperature is copied
// into a string that stays valid once the scan is over.
class Temperatures : public ScanListener {
 public:
  void PrintLine(std::u16string_view) override {}
  void PrintAsciiLine(std::string_view) override {}
  void AddMeasurement(std::string_view, std::string_view temperature_text,
                      std::string_view) override {
    taken.emplace_back(temperature_text);
  }
  std::vector<std::string> taken;
};

// Seconds and milliseconds are zero, so the result lies exactly on a minute, as the report times
// do, which carry only day, hour and minute.
DateTime At(int year, int month, int day, int hour, int minute) {
  return FromFields({year, month, day, hour, minute, 0, 0});
}

// The temperatures taken from `reports` (oldest first; the last is never
// visited) with the slot search starting at `cursor`.
std::vector<std::string> Scan(const std::string& reports, DateTime cursor,
                              DateTime last_measure_time) {
  testing::FakePlatform platform;
  // The file is stored under its full path while the opener gets the bare name, so the test relies
  // on that name being looked up in current_folder. The name has to be the same in both places.
  platform.files[platform.current_folder + u"data.metar"] = reports;
  PlatformFileOpener data(platform, u"data.metar");
  ReportFile lines(data);
  const LineTemplate line_template(u" ");
  ScanSettings settings(line_template);
  // Console output is switched off because Temperatures drops it anyway. SlotMinutes is not set,
  // so the results expected below rest on a default under which every half hour is a slot.
  settings.ShowInfo = false;
  settings.ShowData = false;
  settings.SlotCursor = cursor;
  settings.LastMeasureTime = last_measure_time;
  Temperatures listener;
  ScanReports(lines, settings, listener);
  return listener.taken;
}

using Taken = std::vector<std::string>;

// The stop rule compares date-time values. From 1899-12-30 on they grow
// with time, to the millisecond and between milliseconds; before it the
// time of day counts backwards, so an earlier time of the same day can be
// the larger value, and a slot later than LastMeasureTime may not lie
// after it.
TEST(ScanReports, StopsAtTheFirstSlotNotAfterLastMeasureTime) {
  // The temperatures number the reports from the oldest, so a result of 3, 2 shows the order of
  // the visits. Report 4 only fills the unvisited last line; with the cursor at 12:00, report 3 is
  // the first that can be taken.
  const std::string kMarch =
      "X 051100Z 1/0\nX 051130Z 2/0\nX 051200Z 3/0\nX 051230Z 4/0\n";
  const DateTime march_noon = At(2024, 3, 5, 12, 0);
  const DateTime half_past_eleven = At(2024, 3, 5, 11, 30);
  // Four tenths of a millisecond, as a fraction of a day. Rounded to the nearest millisecond,
  // 11:30 plus or minus this is 11:30 again, so the two rows that use it can differ only if the
  // values are compared unrounded: just below 11:30 the 11:30 slot is still after the limit and
  // report 2 is taken, just above it is not.
  const DateTime half_ms = 0.4 / kMsPerDay;
  // 1899-12-29 11:00 ... 12:30, which count -1.458 ... -1.521.
  const std::string kDayBefore =
      "X 291100Z 1/0\nX 291130Z 2/0\nX 291200Z 3/0\nX 291230Z 4/0\n";
  // The time of day adds to the size of the negative number, so noon is -1.5. 11:15 is -1.469,
  // which is larger, so the scan stops before taking anything. 12:15 is -1.510, which the slots at
  // 12:00, 11:30 and 11:00 all exceed, so all three are taken.
  const DateTime day_before_noon = At(1899, 12, 29, 12, 0);
  // 1899-12-29 23:00 to 1899-12-30 01:30, across the day the count starts.
  const std::string kAcrossZero =
      "X 292300Z 1/0\nX 292330Z 2/0\nX 300000Z 3/0\nX 300030Z 4/0\n"
      "X 300100Z 5/0\nX 300130Z 6/0\n";
  // Slots from 00:00 on count 0 or more and pass either limit. On the day before, 23:15 is -1.969
  // and 23:30 is -1.979, so 23:30 ends the scan after 5, 4 and 3. With the limit at 23:45, or
  // -1.990, both 23:30 and 23:00 (-1.958) are larger and are taken.
  const DateTime one_oclock = At(1899, 12, 30, 1, 0);
  const struct {
    const char* name;
    const std::string& reports;
    DateTime cursor;
    DateTime last_measure_time;
    Taken taken;
  } kCases[] = {
      {"on a slot", kMarch, march_noon, half_past_eleven, {"3"}},
      {"a millisecond before a slot",
       kMarch,
       march_noon,
       MoveMs(half_past_eleven, -1),
       {"3", "2"}},
      {"between milliseconds, after a slot",
       kMarch,
       march_noon,
       half_past_eleven + half_ms,
       {"3"}},
      {"between milliseconds, before a slot",
       kMarch,
       march_noon,
       half_past_eleven - half_ms,
       {"3", "2"}},
      {"at the start of the count", kMarch, march_noon, 0, {"3", "2", "1"}},
      {"before the start of the count",
       kMarch,
       march_noon,
       -5.25,
       {"3", "2", "1"}},
      {"after every slot", kMarch, march_noon, march_noon, {}},
      {"day before: 12:00 is not after 11:15",
       kDayBefore,
       day_before_noon,
       At(1899, 12, 29, 11, 15),
       {}},
      {"day before: 12:00 is not after 11:45",
       kDayBefore,
       day_before_noon,
       At(1899, 12, 29, 11, 45),
       {}},
      {"day before: every slot is after 12:15",
       kDayBefore,
       day_before_noon,
       At(1899, 12, 29, 12, 15),
       {"3", "2", "1"}},
      {"across the start: 23:30 is not after 23:15",
       kAcrossZero,
       one_oclock,
       At(1899, 12, 29, 23, 15),
       {"5", "4", "3"}},
      {"across the start: 23:00 is after 23:45",
       kAcrossZero,
       one_oclock,
       At(1899, 12, 29, 23, 45),
       {"5", "4", "3", "2", "1"}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.taken, Scan(c.reports, c.cursor, c.last_measure_time))
        << c.name;
  }
}

// What a scan with every console line on gave: the lines that say why a
// report yields nothing or the scan ends, the echo line of each visit
// written as "|", and the measurements.
class Log : public ScanListener {
 public:
  // Both kinds of line go through Add into one string, so the log also keeps their order relative
  // to each other.
  void PrintLine(std::u16string_view line) override { Add(ToUtf8(line)); }
  void PrintAsciiLine(std::string_view line) override { Add(line); }
  void AddMeasurement(std::string_view time, std::string_view temperature,
                      std::string_view dew_point) override {
    taken.push_back(std::string(time) + " " + std::string(temperature) + "/" +
                    std::string(dew_point));
  }
  // A message keeps its text and gets a bar after it, so a report that is echoed and then refused
  // reads as bar, message, bar. Lines with any other opening are dropped: a console message that
  // starts with a new word leaves no trace in the log until its prefix is added here.
  void Add(std::string_view line) {
    // The echo lines are the report lines, which all start with "X ".
    if (line.starts_with("X ")) {
      console += "|";
    } else if (line.starts_with("No ") || line.starts_with("Slot ") ||
               line.starts_with("Report ")) {
      console += std::string(line) + "|";
    }
  }
  std::string console;
  std::vector<std::string> taken;
};

// A report between slots is passed over without losing the ones above it: with half-hour slots
// back from 21:00, 20:50 has none, yet 20:30 above it is taken. A jump of days needs the line
// above to agree. After 12:00 on 5 March, 10:30 on the 3rd is accepted because 10:00 on the 3rd
// stands above it; after 12:30 on the 5th, 10:00 on the 3rd is refused because 12:00 on the 5th
// stands above it.
TEST(ScanReports, PlacesEachReportInItsOwnSlotOrPassesItOver) {
  const struct {
    const char* name;
    const char* reports;  // the last line is never visited
    CalendarFields cursor;
    // The second and third rows act as two runs in a row: the second ends with 20:30 as its newest
    // time, and the third starts with 20:30 here. It takes the 21:00 report and stops at 20:30, so
    // nothing is taken twice.
    CalendarFields last_measure;
    // Slots are counted back from the cursor. From 12:30 in steps of 30, 11:53 is never met; in
    // steps of 1 it is met after 37 steps. From 10:00 in steps of 60, 09:30 is passed over.
    int slot_minutes;
    std::vector<std::string> taken;
    // Each message follows the bar of the report it is about. In the list that runs newest first,
    // 10:00 is refused as out of order because 10:30 stands above it, then 10:30 because of 11:00;
    // only 11:00, the first line, is taken.
    std::string console;
    // The time of the newest measurement, not of the newest slot filled. In the row with NIL, that
    // line holds the 11:00 slot and blocks the repeat below it in time order, but it gives no
    // measurement, so 10:30 is expected. No value means that nothing was taken.
    std::optional<CalendarFields> newest;
  } kCases[] = {
      {"a special report at :50 in the middle",
       "X 032000Z 1/0\nX 032030Z 2/0\nX 032050Z 3/0\nX 032100Z 4/0\nX "
       "032130Z\n",
       {2024, 3, 3, 21, 0},
       {2024, 3, 3, 19, 30},
       30,
       {"2024-03-03T21:00:00.000Z 4/0", "2024-03-03T20:30:00.000Z 2/0",
        "2024-03-03T20:00:00.000Z 1/0"},
       "|"
       "|No observation slot found for X 032050Z 3/0|"
       "||",
       CalendarFields{2024, 3, 3, 21, 0}},
      {"a special report at :50 newest",
       "X 032000Z 1/0\nX 032030Z 2/0\nX 032050Z 3/0\nX 032100Z\n",
       {2024, 3, 3, 21, 0},
       {2024, 3, 3, 19, 30},
       30,
       {"2024-03-03T20:30:00.000Z 2/0", "2024-03-03T20:00:00.000Z 1/0"},
       "|No observation slot found for X 032050Z 3/0|||",
       CalendarFields{2024, 3, 3, 20, 30}},
      {"the report below the special report is taken by the next run",
       "X 032000Z 1/0\nX 032030Z 2/0\nX 032050Z 3/0\nX 032100Z 4/0\nX "
       "032130Z\n",
       {2024, 3, 3, 21, 30},
       {2024, 3, 3, 20, 30},
       30,
       {"2024-03-03T21:00:00.000Z 4/0"},
       "|"
       "|No observation slot found for X 032050Z 3/0|"
       "|No new data or all data was seen earlier, exiting.|",
       CalendarFields{2024, 3, 3, 21, 0}},
      {"a late correction in the middle",
       "X 192330Z 1/0\nX 200000Z 2/0\nX 181000Z 9/9\nX 200030Z 3/0\nX "
       "200100Z\n",
       {2024, 10, 20, 1, 0},
       {2024, 10, 19, 23, 0},
       30,
       {"2024-10-20T00:30:00.000Z 3/0", "2024-10-20T00:00:00.000Z 2/0",
        "2024-10-19T23:30:00.000Z 1/0"},
       "|"
       "|No observation slot found for X 181000Z 9/9|"
       "||",
       CalendarFields{2024, 10, 20, 0, 30}},
      {"a late correction newest",
       "X 200000Z 2/0\nX 200030Z 3/0\nX 181000Z 9/9\nX 200100Z\n",
       {2024, 10, 20, 0, 30},
       {2024, 10, 19, 23, 0},
       30,
       {"2024-10-20T00:30:00.000Z 3/0", "2024-10-20T00:00:00.000Z 2/0"},
       "|No observation slot found for X 181000Z 9/9|||",
       CalendarFields{2024, 10, 20, 0, 30}},
      {"a gap of two days, confirmed by the report above",
       "X 031000Z 1/0\nX 031030Z 2/0\nX 051200Z 3/0\nX 051230Z 4/0\nX "
       "051300Z\n",
       {2024, 3, 5, 13, 0},
       {2024, 3, 1, 0, 0},
       30,
       {"2024-03-05T12:30:00.000Z 4/0", "2024-03-05T12:00:00.000Z 3/0",
        "2024-03-03T10:30:00.000Z 2/0", "2024-03-03T10:00:00.000Z 1/0"},
       "||||",
       CalendarFields{2024, 3, 5, 12, 30}},
      {"a gap that reaches back to LastMeasureTime stops the scan",
       "X 031000Z 1/0\nX 031030Z 2/0\nX 051200Z 3/0\nX 051230Z\n",
       {2024, 3, 5, 12, 30},
       {2024, 3, 3, 10, 30},
       30,
       {"2024-03-05T12:00:00.000Z 3/0"},
       "||No new data or all data was seen earlier, exiting.|",
       CalendarFields{2024, 3, 5, 12, 0}},
      {"a gap at the first line needs no report above",
       "X 031000Z 1/0\nX 051200Z 3/0\nX 051230Z\n",
       {2024, 3, 5, 12, 30},
       {2024, 3, 1, 0, 0},
       30,
       {"2024-03-05T12:00:00.000Z 3/0", "2024-03-03T10:00:00.000Z 1/0"},
       "||",
       CalendarFields{2024, 3, 5, 12, 0}},
      {"a gap that the report above does not confirm",
       "X 030930Z 0/0\nX 031000Z 1/0\nX 220000Z 8/8\nX 051200Z 3/0\nX "
       "051230Z\n",
       {2024, 3, 5, 12, 30},
       {2024, 3, 1, 0, 0},
       30,
       {"2024-03-05T12:00:00.000Z 3/0", "2024-03-03T10:00:00.000Z 1/0",
        "2024-03-03T09:30:00.000Z 0/0"},
       "|"
       "|No observation slot found for X 220000Z 8/8|"
       "||",
       CalendarFields{2024, 3, 5, 12, 0}},
      // Reports more than 27 days older than the one after them have no
      // slot unless their day of the month comes up within 27 days.
      {"a gap of 30 days",
       "X 011000Z 1/0\nX 011030Z 2/0\nX 311200Z 3/0\nX 311230Z\n",
       {2024, 3, 31, 12, 30},
       {2024, 1, 1, 0, 0},
       30,
       {"2024-03-31T12:00:00.000Z 3/0"},
       "|"
       "|No observation slot found for X 011030Z 2/0|"
       "|No observation slot found for X 011000Z 1/0|",
       CalendarFields{2024, 3, 31, 12, 0}},
      {"a station at :53 in half-hour slots",
       "X 050953Z 1/0\nX 051053Z 2/0\nX 051153Z 3/0\nX 051253Z\n",
       {2024, 3, 5, 12, 30},
       {2024, 3, 1, 0, 0},
       30,
       {},
       "|No observation slot found for X 051153Z 3/0|"
       "|No observation slot found for X 051053Z 2/0|"
       "|No observation slot found for X 050953Z 1/0|",
       std::nullopt},
      {"a station at :53 in one-minute slots, a special report between",
       "X 050953Z 1/0\nX 051053Z 2/0\nX 051117Z 5/0\nX 051153Z 3/0\nX "
       "051253Z\n",
       {2024, 3, 5, 12, 30},
       {2024, 3, 1, 0, 0},
       1,
       {"2024-03-05T11:53:00.000Z 3/0", "2024-03-05T11:17:00.000Z 5/0",
        "2024-03-05T10:53:00.000Z 2/0", "2024-03-05T09:53:00.000Z 1/0"},
       "||||",
       CalendarFields{2024, 3, 5, 11, 53}},
      {"hourly slots",
       "X 050900Z 1/0\nX 050930Z 2/0\nX 051000Z 3/0\nX 051100Z\n",
       {2024, 3, 5, 10, 0},
       {2024, 3, 1, 0, 0},
       60,
       {"2024-03-05T10:00:00.000Z 3/0", "2024-03-05T09:00:00.000Z 1/0"},
       "||No observation slot found for X 050930Z 2/0||",
       CalendarFields{2024, 3, 5, 10, 0}},
      {"a list newest first: only the first line has no newer one above",
       "X 051100Z 3/0\nX 051030Z 2/0\nX 051000Z 1/0\nX 050930Z 0/0\n",
       {2024, 3, 5, 11, 0},
       {2024, 3, 1, 0, 0},
       30,
       {"2024-03-05T11:00:00.000Z 3/0"},
       "|Report out of order: X 051000Z 1/0|"
       "|Report out of order: X 051030Z 2/0|"
       "|",
       CalendarFields{2024, 3, 5, 11, 0}},
      {"a repeat at the cursor itself is the first placed and stands",
       "X 051030Z 1/0\nX 051100Z 2/0\nX 051100Z 3/0\nX 0511\n",
       {2024, 3, 5, 11, 0},
       {2024, 3, 1, 0, 0},
       30,
       {"2024-03-05T11:00:00.000Z 3/0", "2024-03-05T10:30:00.000Z 1/0"},
       "||Slot already taken by a newer report: X 051100Z 2/0||",
       CalendarFields{2024, 3, 5, 11, 0}},
      {"a line repeated with no temperature group still takes its slot",
       "X 051030Z 1/0\nX 051100Z 2/0\nX 051100Z NIL\nX 0511\n",
       {2024, 3, 5, 11, 0},
       {2024, 3, 1, 0, 0},
       30,
       {"2024-03-05T10:30:00.000Z 1/0"},
       "|No temperature / dew point data found for X 051100Z NIL|"
       "|Slot already taken by a newer report: X 051100Z 2/0||",
       CalendarFields{2024, 3, 5, 10, 30}},
      {"a stale repeat two days old: the line above confirms no gap",
       "X 031000Z 1/0\nX 051200Z 2/0\nX 031000Z 1/0\nX 051230Z 3/0\nX "
       "0513\n",
       {2024, 3, 5, 13, 0},
       {2024, 3, 1, 0, 0},
       30,
       {"2024-03-05T12:30:00.000Z 3/0", "2024-03-05T12:00:00.000Z 2/0",
        "2024-03-03T10:00:00.000Z 1/0"},
       "||No observation slot found for X 031000Z 1/0|||",
       CalendarFields{2024, 3, 5, 12, 30}},
      {"a correction a day and a half late is no slot's, not out of order",
       "X 041000Z 1/0\nX 042330Z 2/0\nX 050000Z 3/0\nX 031000Z 9/9\nX "
       "050030Z 4/0\nX 0501\n",
       {2024, 3, 5, 1, 0},
       {2024, 3, 1, 0, 0},
       30,
       {"2024-03-05T00:30:00.000Z 4/0", "2024-03-05T00:00:00.000Z 3/0",
        "2024-03-04T23:30:00.000Z 2/0", "2024-03-04T10:00:00.000Z 1/0"},
       "||No observation slot found for X 031000Z 9/9||||",
       CalendarFields{2024, 3, 5, 0, 30}},
      {"an old line logged again below newer ones, in one-minute slots",
       "X 051053Z 1/0\nX 051117Z 2/0\nX 051153Z 3/0\nX 051053Z 1/0\nX "
       "051253Z\n",
       {2024, 3, 5, 12, 0},
       {2024, 3, 1, 0, 0},
       1,
       {"2024-03-05T11:53:00.000Z 3/0", "2024-03-05T11:17:00.000Z 2/0",
        "2024-03-05T10:53:00.000Z 1/0"},
       "|Report out of order: X 051053Z 1/0||||",
       CalendarFields{2024, 3, 5, 11, 53}},
      {"the remarks hold no temperature group",
       "X 011255Z 13/ A2982 RMK AO2 PK WND 29036/2258\nX 011355Z\n",
       {2024, 3, 1, 13, 0},
       {2024, 2, 1, 0, 0},
       5,
       {},
       "|No temperature / dew point data found for X 011255Z 13/ A2982 RMK "
       "AO2 PK WND 29036/2258|",
       std::nullopt},
  };
  const LineTemplate line_template(u"%dt% %te%/%dp% ");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    testing::FakePlatform platform;
    platform.files[platform.current_folder + u"data.metar"] = c.reports;
    PlatformFileOpener data(platform, u"data.metar");
    ReportFile lines(data);
    ScanSettings settings(line_template);
    // ShowInfo stays at its default here, unlike in the stop rule test, since the log is to hold
    // the messages.
    settings.ShowData = false;
    settings.SlotCursor = FromFields(c.cursor);
    settings.LastMeasureTime = FromFields(c.last_measure);
    settings.SlotMinutes = c.slot_minutes;
    Log log;
    const ScanResult result = ScanReports(lines, settings, log);
    EXPECT_EQ(c.taken, log.taken);
    EXPECT_EQ(c.console, log.console);
    // FoundAny has to agree with the row in both directions. NewestMeasureTime is looked at only
    // when a measurement is expected, so its value after an empty scan is left open.
    EXPECT_EQ(c.newest.has_value(), result.FoundAny);
    if (c.newest) {
      EXPECT_EQ(*c.newest, ToFields(result.NewestMeasureTime));
    }
  }
}

// A line above whose time group cannot be read confirms no gap, even
// where the pieces it reads before the bad one would: the report below it
// is passed over, and the line fails on its own visit.
TEST(ScanReports, AnUnreadableLineAboveConfirmsNoGap) {
  // From 12:00 on the 7th, 12:30 on the 5th is a gap that the line above would have to confirm.
  // That line gives day 05 and hour 12, which would fit, but its minute is ZZ, so the gap stays
  // unconfirmed and 2/0 is refused.
  testing::FakePlatform platform;
  platform.files[platform.current_folder + u"data.metar"] =
      "X 051100Z 0/0\nX 0512ZZ 1/1\nX 051230Z 2/0\nX 071200Z 3/0\nX 0713";
  PlatformFileOpener data(platform, u"data.metar");
  ReportFile lines(data);
  const LineTemplate line_template(u"%dt% %te%/%dp% ");
  ScanSettings settings(line_template);
  settings.ShowData = false;
  // No visited report is at 12:30, so the search steps back one slot to 12:00, where 3/0 is taken.
  settings.SlotCursor = FromFields({2024, 3, 7, 12, 30});
  settings.LastMeasureTime = FromFields({2024, 3, 1});
  // Declared outside the try block so that what was logged before the error can still be checked
  // after it.
  Log log;
  try {
    ScanReports(lines, settings, log);
    // Reached only if the scan returns normally; without it the test would pass when no error is
    // thrown.
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(u"''ZZ'' is not a valid integer value", error.message());
  }
  EXPECT_EQ((std::vector<std::string>{"2024-03-07T12:00:00.000Z 3/0"}),
            log.taken);
  // The bars are the echoes of 3/0 and 2/0, the end of the message, and the echo of the unreadable
  // line. That last bar shows that the error comes from the line's own visit and not from the
  // earlier look at it for the gap. The 11:00 report above is never reached.
  EXPECT_EQ("||No observation slot found for X 051230Z 2/0||", log.console);
}

}  // namespace
}  // namespace tevo
