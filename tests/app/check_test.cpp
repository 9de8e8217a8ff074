/*
 * Runs CheckSetup on a fake platform whose files live in memory, and compares its output, its exit
 * code and the files it leaves with what is expected. One table does most of the work: a case
 * starts from a setup in which nothing needs attention, its own function changes that setup, and
 * the output is split into lines and sorted into findings and the rest. The constants below hold
 * the starting setup, and the times and counts in the expected sentences follow from them, so a
 * changed report or file time shifts many cases. A second test covers memory running out.
 */
#include "app/check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "common/date_time.h"
#include "delivery/state_file.h"
#include "fake_platform.h"

namespace tevo {
namespace {

// The settings sit beside the executable and the reports in the folder the run is started in, so a
// relative OutFileName lands in /opt/tevo/ while data.metar is looked for in /work/.
constexpr char16_t kIni[] = u"/opt/tevo/tevo.ini";
constexpr char16_t kOut[] = u"/opt/tevo/out.txt";
constexpr char16_t kState[] = u"/opt/tevo/.tevo.ini.tevo-state";
constexpr char16_t kRedo[] = u"/opt/tevo/.tevo.ini.tevo-redo";
constexpr char16_t kReports[] = u"/work/data.metar";
// 2024-03-05 10:45 UTC.
constexpr int64_t kFileTime = 1709635500000;
constexpr int64_t kMsPerMinute = 60 * 1000;

// Quiet, so that standard output holds only what a case is about, and
// taken up to 09:00 of the day of the reports.
constexpr char kIniText[] =
    "[main]\nConfShowInfo=0\nConfShowData=0\nTemplate=%dt% %te% %dp%\n"
    "OutFileName=out.txt\nLastMeasureTime=3/5/24 9:00:00 am\n";
// The last line is never taken: its writer may still be adding to it.
constexpr char kReportText[] =
    "ZZZZ 050930Z 24009KT 11/M01 Q1015\n"
    "ZZZZ 051000Z 25010KT 12/M02 Q1014\n"
    "ZZZZ 051030Z 25011KT 13/M02 Q1014\n";

// kIniText with the line of `key` replaced by `line`, or `line` added
// where it has none; an empty `line` removes the key.
std::string IniWith(const std::string& key, const std::string& line) {
  std::string ini = kIniText;
  // The line break before the key and the sign after it make the whole name match: SlotMinute does
  // not find a SlotMinutes line. A key on the very first line would be missed, but that line is
  // [main].
  const size_t at = ini.find("\n" + key + "=");
  if (at == std::string::npos) return ini + line + "\n";
  const size_t end = ini.find('\n', at + 1);
  // Keeps the break in front of the key and drops the one behind it, so a removed key leaves no
  // blank line. For LastMeasureTime, the last line, end + 1 is the size of the text and the second
  // substr gives an empty string.
  return ini.substr(0, at + 1) + (line.empty() ? "" : line + "\n") +
         ini.substr(end + 1);
}

// The lines of standard output, without their line breaks.
std::vector<std::string> LinesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t from = 0;
  // Splits at CR LF pairs, so a lone LF stays inside its line and shows up as a mismatch. Blank
  // lines are kept as empty strings.
  for (size_t end; (end = bytes.find("\r\n", from)) != std::string::npos;
       from = end + 2) {
    lines.push_back(bytes.substr(from, end - from));
  }
  // Text that ends in a line break adds no empty line here, so lines.back() is the last line
  // printed.
  if (from < bytes.size()) lines.push_back(bytes.substr(from));
  return lines;
}

bool IsFinding(const std::string& line) {
  // The closing sentence, such as "1 thing needs attention.", has neither prefix, so it is not
  // taken for a finding.
  return line.starts_with("Needs attention: ") || line.starts_with("Note: ");
}

// Each finding of a check, as its line says it, and what the check's exit
// code makes of it: 0 where nothing needs attention (a note needs none), 4
// where something does, 3 where the check could not be made. The check
// writes nothing in any case.
TEST(CheckTest, EachFindingIsItsLineAndItsExitCode) {
  // Follows from kReportText and a LastMeasureTime of 09:00: 09:30 and 10:00 are new, and 10:30 is
  // the last line, which is left.
  const std::string take_two =
      "The next run takes 2 measurements, from 2024-03-05T09:30:00.000Z to "
      "2024-03-05T10:00:00.000Z.";
  const std::string every_run_fails =
      "; every run that takes measurements fails until it does";
  const struct {
    const char* name;
    // Runs after the shared setup is in place, so it may replace, add or erase parts of it.
    std::function<void(testing::FakePlatform&)> setup;
    int exit_code;
    // Every "Needs attention: " and "Note: " line, in order.
    std::vector<std::string> findings;
    // Further lines the case is about, in order among the others.
    std::vector<std::string> told;
    // The last line on standard output.
    std::string last;
    // Empty stands for no named file: the check then reads tevo.ini beside the executable.
    std::u16string config_file = u"";
    std::string stderr_bytes = "";
  } kCases[] = {
      {"a clean setup",
       [](testing::FakePlatform&) {},
       0,
       {},
       {"0 of 3 reports lie off the 30-minute slots.",
        "data.metar's last-write time, 2024-03-05T10:45:00.000Z, is 45 "
        "minutes after its newest report (its second-to-last line).",
        "The newest measurement taken was made at 2024-03-05T09:00:00.000Z.",
        take_two},
       "Nothing needs attention."},
      {"a slot length tevo does not take, said by the run",
       [](testing::FakePlatform& p) {
         p.files[kIni] = IniWith("SlotMinutes", "SlotMinutes=45");
       },
       4,
       {"Needs attention: SlotMinutes=45 is not one of 1, 2, 3, 4, 5, 6, 10, "
        "12, 15, 20, 30 and 60: slots of 30 minutes are used"},
       {take_two},
       "1 thing needs attention."},
      {"a switch that is not a number, said by the run",
       [](testing::FakePlatform& p) {
         p.files[kIni] = IniWith("ConfShowData", "ConfShowData=no");
       },
       4,
       {"Needs attention: ConfShowData=no is not a number, so it counts as 1 "
        "(on); write ConfShowData=0 to turn it off"},
       {take_two},
       "1 thing needs attention."},
      {"a key tevo does not read, said by the run",
       [](testing::FakePlatform& p) {
         p.files[kIni] = IniWith("SlotMinute", "SlotMinute=30");
       },
       4,
       {"Needs attention: tevo.ini line 7: SlotMinute is not a setting tevo "
        "reads; did you mean SlotMinutes?"},
       {take_two},
       "1 thing needs attention."},
      {"a record written under another locale: a note, and its time counts",
       [](testing::FakePlatform& p) {
         StateRecord record;
         // The text equals the one in kIniText, while the time stored with it is 09:30 and not
         // 09:00. The expected 09:30 can therefore come only from the record, and one report,
         // 10:00, is left to take.
         record.LastMeasureTimeText = u"3/5/24 9:00:00 am";
         record.LastMeasureTime = FromFields({2024, 3, 5, 9, 30, 0, 0});
         record.Locale = u"de_DE.UTF-8";
         p.files[kState] = StateText(record);
       },
       0,
       {"Note: tevo.ini was written under the locale de_DE.UTF-8; its "
        "LastMeasureTime is read as tevo wrote it"},
       {"The newest measurement taken was made at 2024-03-05T09:30:00.000Z.",
        "The next run takes 1 measurement, from 2024-03-05T10:00:00.000Z to "
        "2024-03-05T10:00:00.000Z."},
       "Nothing needs attention."},
      {"no measurement taken yet",
       [](testing::FakePlatform& p) {
         p.files[kIni] = IniWith("LastMeasureTime", "");
       },
       0,
       {},
       {"No measurement taken yet.", take_two},
       "Nothing needs attention."},
      {"everything taken already",
       [](testing::FakePlatform& p) {
         // 10:00 is the newest report a run can take, as 10:30 is on the last line. The file's
         // time, 10:45, is still newer, so the reason given is that there is no new measurement.
         p.files[kIni] =
             IniWith("LastMeasureTime", "LastMeasureTime=3/5/24 10:00:00 am");
       },
       0,
       {},
       {"The newest measurement taken was made at 2024-03-05T10:00:00.000Z.",
        "The next run takes nothing: no new measurement."},
       "Nothing needs attention."},
      {"a file not newer than LastMeasureTime",
       [](testing::FakePlatform& p) {
         // 10:30 is the start of the 30-minute slot that holds the file's 10:45, and the file
         // counts as not newer although its time is 15 minutes later.
         p.files[kIni] =
             IniWith("LastMeasureTime", "LastMeasureTime=3/5/24 10:30:00 am");
       },
       0,
       {},
       {"The newest measurement taken was made at 2024-03-05T10:30:00.000Z.",
        "The next run takes nothing: data.metar is not newer than "
        "LastMeasureTime."},
       "Nothing needs attention."},
      {"a report line that stops every run",
       [](testing::FakePlatform& p) {
         // The second report's time group is one digit short: cut in pairs, 01123Z gives 01, 12
         // and 3Z, and 3Z is the text the error quotes. Two findings name the line, one for the
         // run that stops there and one for the line itself.
         p.files[kReports] =
             "ZZZZ 050930Z 24009KT 11/M01 Q1015\n"
             "SAOR 01123Z 25010KT 12/M02 Q1014\n"
             "ZZZZ 051030Z 25011KT 13/M02 Q1014\n";
       },
       4,
       {"Needs attention: data.metar line 2 cannot be read, and every run "
        "stops on it: mend or remove that line",
        "Needs attention: data.metar line 2 cannot be read: SAOR 01123Z "
        "25010KT 12/M02 Q1014"},
       {"The next run takes nothing: it stops at data.metar line 2 "
        "(EConvertError: ''3Z'' is not a valid integer value)."},
       "2 things need attention."},
      {"a line above the reports taken, which no run reaches",
       [](testing::FakePlatform& p) {
         p.files[kReports] =
             std::string("\nZZZZ 050900Z 24009KT 10/M01 Q1015\n") + kReportText;
       },
       4,
       {"Needs attention: data.metar line 1 cannot be read: "},
       {"0 of 4 reports lie off the 30-minute slots.", take_two},
       "1 thing needs attention."},
      {"most reports off the slots",
       [](testing::FakePlatform& p) {
         // Minute 53 misses the slots at 00 and 30. The run visits two reports, as the last line
         // is left, while the count of reports off the slots includes that line: 2 of 2 in one
         // sentence, 3 of 3 in the other.
         p.files[kReports] =
             "KXYZ 050853Z 24009KT 11/M01\n"
             "KXYZ 050953Z 24009KT 11/M01\n"
             "KXYZ 051053Z 25010KT 12/M02\n";
       },
       4,
       {"Needs attention: 2 of the 2 reports visited were passed over: most "
        "lie at minutes off the 30-minute slots; set SlotMinutes=1 in "
        "tevo.ini to place each at its own minute",
        "Needs attention: most reports lie at minutes off the 30-minute "
        "slots, and a run passes them over; set SlotMinutes=1 in tevo.ini"},
       {"3 of 3 reports lie off the 30-minute slots.",
        "The next run takes nothing: no new measurement."},
       "2 things need attention."},
      {"the newest report first",
       [](testing::FakePlatform& p) {
         // The last line is now the 09:00 report. Of the other three, visited from the bottom up,
         // 09:30 and 10:00 are passed over and 10:30 is taken.
         p.files[kReports] =
             "ZZZZ 051030Z 25011KT 13/M02 Q1014\n"
             "ZZZZ 051000Z 25010KT 12/M02 Q1014\n"
             "ZZZZ 050930Z 24009KT 11/M01 Q1015\n"
             "ZZZZ 050900Z 24009KT 10/M01 Q1015\n";
       },
       4,
       {"Needs attention: 2 of the 3 reports visited were passed over: "
        "data.metar lists the newest report first, and tevo takes the newest "
        "from the bottom; turn it round (see examples/feeds/oldest-first.sh)",
        "Needs attention: data.metar lists the newest report first, and a "
        "run takes the newest from the bottom; turn it round (see "
        "examples/feeds/oldest-first.sh)"},
       {"The next run takes 1 measurement, from 2024-03-05T10:30:00.000Z to "
        "2024-03-05T10:30:00.000Z."},
       "2 things need attention."},
      {"reports after the file's time",
       [](testing::FakePlatform& p) {
         // Against a file time of 10:45, 11:00 and 11:30 lie ahead and 09:30 does not. The
         // second-to-last line, 11:30, gives the 45 minutes; the 12:00 line plays no part.
         p.files[kReports] =
             "ZZZZ 050930Z 24009KT 11/M01 Q1015\n"
             "ZZZZ 051100Z 25010KT 12/M02 Q1014\n"
             "ZZZZ 051130Z 25011KT 13/M02 Q1014\n"
             "ZZZZ 051200Z 25011KT 13/M02 Q1014\n";
       },
       4,
       {"Needs attention: 2 of the 3 reports visited were passed over: their "
        "times lie after data.metar's last-write time, or far before it; its "
        "writer should give the file the time of its newest report (see "
        "examples/feeds/copy-keeping-time.sh)",
        "Needs attention: data.metar's last-write time, "
        "2024-03-05T10:45:00.000Z, is 45 minutes before its newest report "
        "(its second-to-last line): a run passes that report over; its "
        "writer should give the file the time of its newest report (see "
        "examples/feeds/copy-keeping-time.sh)"},
       {"The next run takes 1 measurement, from 2024-03-05T09:30:00.000Z to "
        "2024-03-05T09:30:00.000Z."},
       "2 things need attention."},
      {"a file time before its newest report",
       [](testing::FakePlatform& p) {
         // 10:45 less 60 minutes is 09:45, which is 15 minutes before the 10:00 report on the
         // second-to-last line. That leaves 09:30 to take.
         p.write_times_unix_ms[kReports] = kFileTime - 60 * kMsPerMinute;
       },
       4,
       {"Needs attention: data.metar's last-write time, "
        "2024-03-05T09:45:00.000Z, is 15 minutes before its newest report "
        "(its second-to-last line): a run passes that report over; its "
        "writer should give the file the time of its newest report (see "
        "examples/feeds/copy-keeping-time.sh)"},
       {"The next run takes 1 measurement, from 2024-03-05T09:30:00.000Z to "
        "2024-03-05T09:30:00.000Z."},
       "1 thing needs attention."},
      {"a file time a day after its newest report",
       [](testing::FakePlatform& p) {
         // The file is now 24 hours and 45 minutes newer than the 10:00 report, told in whole
         // hours as 24. The reports are still new to the run, so its two measurements stand.
         p.write_times_unix_ms[kReports] = kFileTime + 24 * 60 * kMsPerMinute;
       },
       4,
       {"Needs attention: data.metar's last-write time, "
        "2024-03-06T10:45:00.000Z, is 24 hours after its newest report (its "
        "second-to-last line): the feed has stopped, or the file's time is "
        "not its newest report's"},
       {take_two},
       "1 thing needs attention."},
      {"a missing output folder",
       [](testing::FakePlatform& p) {
         p.files[kIni] = IniWith("OutFileName", "OutFileName=gone/out.txt");
         // The relative name is resolved against the folder of the settings file, and the entry
         // here has to be spelled like the result, with the closing slash.
         p.missing_folders.insert(u"/opt/tevo/gone/");
       },
       4,
       {"Needs attention: the folder of OutFileName, /opt/tevo/gone/, does "
        "not exist" +
        every_run_fails},
       {take_two},
       "1 thing needs attention."},
      {"a missing history folder",
       [](testing::FakePlatform& p) {
         p.files[kIni] =
             IniWith("HistoryFileName", "HistoryFileName=old/history.csv");
         p.missing_folders.insert(u"/opt/tevo/old/");
       },
       4,
       {"Needs attention: the folder of HistoryFileName, /opt/tevo/old/, "
        "does not exist" +
        every_run_fails},
       {take_two},
       "1 thing needs attention."},
      {"a settings folder that takes no new file",
       [](testing::FakePlatform& p) {
         // What fails here is making a new file in the folder; no finding about writing tevo.ini
         // itself is expected. Error 13 is EACCES on Linux.
         p.takes_no_new_file.insert(u"/opt/tevo/");
       },
       4,
       {"Needs attention: the folder of the settings file, /opt/tevo/, takes "
        "no new file: error 13" +
        every_run_fails},
       {take_two},
       "1 thing needs attention."},
      {"an output file and a settings file this user cannot write",
       [](testing::FakePlatform& p) {
         // The starting setup has no output file, so one is put there for the check to find
         // unwritable. The settings file's finding comes first.
         p.files[kOut] = "old output";
         p.read_only = {kOut, kIni};
       },
       4,
       {"Needs attention: the settings file, /opt/tevo/tevo.ini, cannot be "
        "written by this user: error 13; every run that takes measurements "
        "fails until it can",
        "Needs attention: OutFileName, /opt/tevo/out.txt, cannot be written "
        "by this user: error 13; every run that takes measurements fails "
        "until it can"},
       {take_two},
       "2 things need attention."},
      {"a state this user cannot replace, said by the run",
       [](testing::FakePlatform& p) {
         // The record agrees with tevo.ini on text and time, so the one finding comes from the
         // state file being read-only.
         StateRecord record;
         record.LastMeasureTimeText = u"3/5/24 9:00:00 am";
         record.LastMeasureTime = FromFields({2024, 3, 5, 9, 0, 0, 0});
         record.Locale = u"C";
         p.files[kState] = StateText(record);
         p.read_only = {kState};
       },
       4,
       {"Needs attention: the state /opt/tevo/.tevo.ini.tevo-state cannot be "
        "replaced by this user (error 13), so it no longer says how "
        "LastMeasureTime was written and a run under another locale may take "
        "every report again; give it to the user that runs tevo, or remove "
        "it"},
       {take_two},
       "1 thing needs attention."},
      {"a state and a redo record that tevo did not write",
       [](testing::FakePlatform& p) {
         // Neither text can be read as a record. The run goes on without them, so it still takes
         // two measurements.
         p.files[kState] = "not a state";
         p.files[kRedo] = "not a record";
       },
       4,
       {"Needs attention: the state /opt/tevo/.tevo.ini.tevo-state is not one "
        "tevo wrote; runs pass it over, so a run under another locale may "
        "take every report again; remove it",
        "Needs attention: the redo record /opt/tevo/.tevo.ini.tevo-redo is "
        "not one tevo wrote; the delivery it may hold is not completed"},
       {take_two},
       "2 things need attention."},
      {"no data.metar",
       [](testing::FakePlatform& p) {
         // The file and its time are erased together, so that no trace of data.metar is left in
         // the fake.
         p.files.erase(kReports);
         p.write_times_unix_ms.erase(kReports);
       },
       4,
       {"Needs attention: there is no /work/data.metar: nothing to take; tevo "
        "takes the reports of data.metar in the folder it is started in"},
       {"The next run takes nothing: there is no data.metar."},
       "1 thing needs attention."},
      {"targets that collide",
       [](testing::FakePlatform& p) {
         // Resolved against the settings folder, this is the settings file itself. The run fails
         // on it, so the case lists no line about measurements.
         p.files[kIni] = IniWith("OutFileName", "OutFileName=tevo.ini");
       },
       4,
       {"Needs attention: the next run fails: ESetupError: the settings file "
        "and OutFileName are one file, \"/opt/tevo/tevo.ini\": a run would "
        "write one over the other; name two files in tevo.ini"},
       {},
       "1 thing needs attention."},
      {"settings that cannot be read",
       [](testing::FakePlatform& p) { p.fail_read = EACCES; },
       3,
       {},
       {},
       "tevo --check: Cannot read file \"/opt/tevo/tevo.ini\". error 13; "
       "nothing checked"},
      {"a named settings file that is not there",
       [](testing::FakePlatform&) {},
       3,
       {},
       {},
       "",
       u"/srv/station.ini",
       "tevo: EFOpenError: Cannot open file \"/srv/station.ini\". error 2\n"},
      {"standard output that cannot be written",
       [](testing::FakePlatform& p) { p.fail_stdout = EPIPE; },
       3,
       {},
       {},
       "",
       u"",
       "tevo: EInOutError: Cannot write to standard output. error 32\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    testing::FakePlatform platform;
    platform.files[kIni] = kIniText;
    platform.files[kReports] = kReportText;
    platform.write_times_unix_ms[kReports] = kFileTime;
    c.setup(platform);
    // Copied after the setup, so the case's own changes belong to what must stay the same.
    const auto files_before = platform.files;

    EXPECT_EQ(c.exit_code, CheckSetup(platform, c.config_file));

    EXPECT_EQ(c.stderr_bytes, platform.stderr_bytes);
    const std::vector<std::string> lines = LinesOf(platform.stdout_bytes);
    // With exit code 3 the output may be empty, as when standard output fails, so the two opening
    // lines are asked for in the other cases alone.
    if (c.exit_code != 3) {
      // Ends the whole test if it fails, since reading lines[1] of a shorter list would be
      // undefined.
      ASSERT_GE(lines.size(), 2u) << platform.stdout_bytes;
      EXPECT_EQ("Settings file: /opt/tevo/tevo.ini", lines[0]);
      EXPECT_EQ("Report file:   /work/data.metar", lines[1]);
    }
    std::vector<std::string> findings;
    for (const std::string& line : lines) {
      if (IsFinding(line)) findings.push_back(line);
    }
    EXPECT_EQ(c.findings, findings) << platform.stdout_bytes;
    auto from = lines.begin();
    for (const std::string& line : c.told) {
      // The search resumes behind the last match, which holds the told lines to their order. A
      // line that is not found leaves `from` in place, so the lines after it are still looked for.
      const auto at = std::find(from, lines.end(), line);
      EXPECT_NE(lines.end(), at) << line << "\nin\n" << platform.stdout_bytes;
      if (at != lines.end()) from = at + 1;
    }
    EXPECT_EQ(c.last, lines.empty() ? "" : lines.back());
    // A check writes nothing, not even a stand-in it removes again.
    EXPECT_EQ(files_before, platform.files);
    // The fake logs the taking of a lock here, so an empty list also means that the check took
    // none.
    EXPECT_EQ(std::vector<std::string>{}, platform.calls);
  }
}

// A machine that runs out of memory as soon as the check reads the locale.
class OutOfMemoryPlatform : public testing::FakePlatform {
 public:
  // Thrown inside CheckSetup, which has to turn it into an exit code and a message; an exception
  // that got out would fail the test.
  RegionalFormats LoadRegionalFormats() override { throw std::bad_alloc(); }
};

TEST(CheckTest, OutOfMemoryIsACheckThatCouldNotBeMade) {
  OutOfMemoryPlatform platform;
  platform.files[u"/opt/tevo/tevo.ini"] = "[main]\nOutFileName=out.txt\n";
  EXPECT_EQ(3, CheckSetup(platform, u""));
  EXPECT_EQ("tevo: out of memory\n", platform.stderr_bytes);
  // Not even the two lines that open other checks are expected when memory runs out at this point.
  EXPECT_EQ("", platform.stdout_bytes);
}

}  // namespace
}  // namespace tevo
