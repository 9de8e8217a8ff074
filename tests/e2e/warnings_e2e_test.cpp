// What a run passes over quietly by the rules it keeps is said on standard
// error, one "tevo: " line each, once per run, while standard output and
// the exit code stay as they were (but for a report file out of reach);
// and `tevo --check` on a clean and on a broken station.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/tevo_runner.h"

namespace tevo::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// The last line is never taken, even though it ends in a line break, so a run over these three
// lines takes two measurements, 09:30 and 10:00. The 10:30 line only makes the 10:00 one takeable.
// Expected outputs below that show two measurements rest on this.
constexpr char kReports[] =
    "ZZZZ 050930Z 24009KT 11/M01 Q1015\n"
    "ZZZZ 051000Z 25010KT 12/M02 Q1014\n"
    "ZZZZ 051030Z 25011KT 13/M02 Q1014\n";
// Quiet, so that standard output holds only what a case is about.
constexpr char kQuietIni[] =
    "[main]\nConfShowInfo=0\nConfShowData=0\nTemplate=%dt% %te% %dp%\n"
    "OutFileName=out.txt\nLastMeasureTime=03/05/24 09:00:00\n";
// Cases that replace the OutFileName line expect this as their second line of standard error: with
// ConfShowData at 0 as well, the run has no place left to put its measurements.
constexpr char kGoesNowhere[] =
    "no OutFileName or HistoryFileName is set and ConfShowData is 0: the "
    "measurements a run takes go nowhere; set OutFileName or HistoryFileName";
// Shared by the empty report file and the FIFO without a writer, which must look the same to a
// run.
constexpr char kNoLineToTake[] =
    "data.metar holds no report line to take: its last line is never taken, "
    "as its writer may still be adding to it";

// `quiet` with the line that starts with `key` replaced by `line`.
std::string QuietIniWith(const std::string& key, const std::string& line) {
  std::string ini = kQuietIni;
  const size_t at = ini.find(key);
  const size_t end = ini.find('\n', at);
  return ini.substr(0, at) + line + ini.substr(end);
}

// The lines of standard error, each without "tevo: " and its line break;
// a line without the prefix is kept whole, so that it fails the test.
std::vector<std::string> ErrorLines(const std::string& err) {
  // An empty text gives no lines, and a closing line break adds no empty one, because the loop
  // ends once `begin` reaches the size. An empty line in between is kept as an empty string and so
  // counts in the callers' size check.
  std::vector<std::string> lines;
  size_t begin = 0;
  while (begin < err.size()) {
    const size_t end = err.find('\n', begin);
    // Without a line break left, `end` is npos and the count runs past the text; substr cuts it to
    // what remains.
    std::string line = err.substr(begin, end - begin);
    // 6 is the length of "tevo: ", blank included.
    if (line.starts_with("tevo: ")) line = line.substr(6);
    lines.push_back(line);
    // Must come before the step below: npos + 1 wraps to 0, and the loop would start again at the
    // first line for good.
    if (end == std::string::npos) break;
    begin = end + 1;
  }
  return lines;
}

// What a strict run of a trap does: takes nothing (exit 4, nothing
// stored), stores what it took as a plain run does and exits 4, or fails
// as a plain run does.
enum class Strict { kTakesNothing, kStoresThenFour, kFailsAsUsual };

// Without --strict, each trap gives exactly the plain run's standard output
// and exit code, and its line on standard error; with it, the run that
// nobody watches ends in 4.
TEST(WarningsE2E, EachTrapIsSaidOnceBesideTheOutputOfTheRules) {
  // What ConfShowData prints for kReports, newest first. Only the case with ConfShowData=no
  // expects it, as that value counts as on, while kQuietIni turns the data off.
  const std::string ten_to_nine_thirty_data =
      "2024-03-05T10:00:00.000Z, 12, -02\r\n"
      "2024-03-05T09:30:00.000Z, 11, -01\r\n";
  const struct {
    const char* name;
    std::string ini;  // none written when empty
    std::string reports;
    // A negative value means that no data.metar is written at all. Empty `reports` with a minute
    // of 0 or more is another case: a file that is there but holds nothing. The first expects
    // "there is no ", the second kNoLineToTake.
    int minute;  // of the file time, 2024-03-05 10:mm
    // Compared in full, unlike the lines of standard error, so a warning that strayed to standard
    // output would fail the case.
    std::string out;
    // Of the plain run: 0 when it took measurements, 2 when it took none, 3 when it stopped on an
    // error. The strict run's code follows from `strict` below.
    int exit_code;
    // Each the start of one line of standard error, in order.
    std::vector<std::string> said;
    // The default suits most cases. The fields are filled by position, so a case that sets the
    // folder flag after it has to spell this one out as well.
    Strict strict = Strict::kTakesNothing;
    // Made before the run: a folder in the place of tevo.ini's state.
    bool folder_for_state = false;
  } kCases[] = {
      {"no tevo.ini",
       "",
       kReports,
       45,
       "Template:  \r\n"
       "Last measure time:   1899-12-30T00:00:00.000Z\r\n"
       "File date and time:  2024-03-05T10:45:00.000Z\r\n"
       "Truncated file time: 2024-03-05T10:30:00.000Z\r\n"
       "ZZZZ 051000Z 25010KT 12/M02 Q1014\r\n"
       "12/M02, 3, 12, -02\r\n"
       "2024-03-05T10:00:00.000Z, 12, -02\r\n"
       " \r\n"
       "ZZZZ 050930Z 24009KT 11/M01 Q1015\r\n"
       "11/M01, 3, 11, -01\r\n"
       "2024-03-05T09:30:00.000Z, 11, -01\r\n"
       " \r\n",
       0,
       {"no settings file "}},
      {"OutFile for OutFileName",
       QuietIniWith("OutFileName", "OutFile=x"),
       kReports,
       45,
       "",
       0,
       {"tevo.ini line 5: OutFile is not a setting tevo reads; did you mean "
        "OutFileName?",
        kGoesNowhere}},
      {"a section of another name",
       "[main]\nConfShowInfo=0\nConfShowData=0\n[Main settings]\n"
       "OutFileName=out.txt\n",
       kReports,
       45,
       "",
       0,
       {"tevo.ini line 4: section [Main settings] is not read, only [main] "
        "is; did you mean [main]?",
        kGoesNowhere}},
      {"a key misspelt",
       QuietIniWith("Template", "Templte=%dt%"),
       kReports,
       45,
       "",
       0,
       {"tevo.ini line 4: Templte is not a setting tevo reads; did you mean "
        "Template?"}},
      {"a slot length tevo does not take",
       std::string(kQuietIni) + "SlotMinutes=45\n",
       kReports,
       45,
       "",
       0,
       {"SlotMinutes=45 is not one of 1, 2, 3, 4, 5, 6, 10, 12, 15, 20, 30 "
        "and 60: slots of 30 minutes are used"}},
      {"a text form tevo does not know",
       std::string(kQuietIni) + "TextForm=unix\n",
       kReports,
       45,
       "",
       0,
       {"TextForm=unix is neither plain nor windows: the output file and the "
        "history are written in the windows form"}},
      {"a switch that is no number",
       QuietIniWith("ConfShowData", "ConfShowData=no"),
       kReports,
       45,
       ten_to_nine_thirty_data,
       0,
       {"ConfShowData=no is not a number, so it counts as 1 (on); write "
        "ConfShowData=0 to turn it off"}},
      {"a Windows-1252 letter in a remark",
       kQuietIni,
       "ZZZZ 050930Z 24009KT 11/M01 Q1015\n"
       "ZZZZ 051000Z 25010KT 12/M02 Q1014 RMK caf\xE9\n"
       "ZZZZ 051030Z 25011KT 13/M02 Q1014\n",
       45,
       "",
       2,
       {"data.metar is not UTF-8: byte 0xE9 at offset 75 (line 2), so none "
        "of its reports is read"}},
      {"a zero byte in the middle",
       kQuietIni,
       "ZZZZ 050930Z 24009KT 11/M01 Q1015\n"
       "ZZZZ 051000Z 25010KT 12/M02 Q1014\n"
       "ZZZZ 0510\0"
       "30Z 25011KT 13/M02 Q1014\n"
       "ZZZZ 051100Z 25011KT 14/M02 Q1014\n"s,
       45,
       "",
       0,
       {"data.metar holds a zero byte in line 3, where its text ends: no line "
        "after it is read; remove it"}},
      {"an empty file", kQuietIni, "", 45, "", 2, {kNoLineToTake}},
      {"a garbled line",
       kQuietIni,
       "ZZZZ 050930Z 24009KT 11/M01 Q1015\n"
       "SAOR 01123Z 25010KT 12/M02 Q1014\n"
       "ZZZZ 051030Z 25011KT 13/M02 Q1014\n",
       45,
       "EConvertError: ''3Z'' is not a valid integer value\r\n",
       3,
       {"data.metar line 2 cannot be read, and every run stops on it: mend "
        "or remove that line",
        "EConvertError: ''3Z'' is not a valid integer value"},
       Strict::kFailsAsUsual},
      {"a station that reports at :53",
       kQuietIni,
       "KXYZ 050853Z 24009KT 11/M01\n"
       "KXYZ 050953Z 24009KT 11/M01\n"
       "KXYZ 051053Z 25010KT 12/M02\n"
       "KXYZ 051153Z 25011KT 13/M02\n",
       58,
       "",
       2,
       {"3 of the 3 reports visited were passed over: most lie at minutes "
        "off the 30-minute slots; set SlotMinutes=1 in tevo.ini"},
       Strict::kStoresThenFour},
      {"a newest-first list",
       kQuietIni,
       "ZZZZ 051030Z 25011KT 13/M02 Q1014\n"
       "ZZZZ 051000Z 25010KT 12/M02 Q1014\n"
       "ZZZZ 050930Z 24009KT 11/M01 Q1015\n"
       "ZZZZ 050900Z 24009KT 10/M01 Q1015\n",
       45,
       "",
       0,
       {"2 of the 3 reports visited were passed over: data.metar lists the "
        "newest report first"},
       Strict::kStoresThenFour},
      {"an empty template",
       QuietIniWith("Template", "Template="),
       kReports,
       45,
       "",
       0,
       {"Template is empty: every line a run writes is the same text, "
        "without the time, temperature or dew point; set Template, as in "
        "Template=%dt%;%te%;%dp%"}},
      {"a template without a placeholder",
       QuietIniWith("Template", "Template=temperature"),
       kReports,
       45,
       "",
       0,
       {"Template=temperature holds no placeholder: every line a run writes "
        "is the same text"}},
      {"no data.metar", kQuietIni, "", -1, "", 2, {"there is no "}},
      {"a folder in the place of the state",
       kQuietIni,
       kReports,
       45,
       "",
       0,
       {"the state "},
       Strict::kTakesNothing,
       true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Both boxes are filled by the same steps, so that any difference between the plain and the
    // strict run comes from the option alone.
    const auto set_up = [&c](const TevoSandbox& box) {
      if (!c.ini.empty()) box.WriteIni(c.ini);
      if (c.minute >= 0) {
        box.WriteReports(c.reports, 2024, 3, 5, 10, c.minute);
      }
      if (c.folder_for_state)
        fs::create_directory(box.in_bin(".tevo.ini.tevo-state"));
    };
    TevoSandbox box;
    set_up(box);
    const RunResult result = box.Run();
    EXPECT_EQ(c.exit_code, result.exit_code);
    EXPECT_EQ(c.out, result.out);
    const std::vector<std::string> lines = ErrorLines(result.err);
    // The loop below indexes `said` by the lines found, so the counts must agree first. This is
    // also what catches a warning said twice or one nobody expected. As an ASSERT it leaves the
    // whole test, so the cases after a failing one do not run.
    ASSERT_EQ(c.said.size(), lines.size()) << result.err;
    for (size_t i = 0; i < lines.size(); ++i) {
      // Only the start is compared, which lets an entry stop before a path that differs from box
      // to box, as "no settings file " does. A line shorter than its entry is simply unequal.
      EXPECT_EQ(c.said[i], lines[i].substr(0, c.said[i].size()));
    }

    // A box of its own, because the plain run has already stored its results in the first one, and
    // those would change what a second run finds new. The first box is left as it is, for the
    // comparison in kStoresThenFour.
    TevoSandbox strict_box;
    set_up(strict_box);
    // Has to be taken after the set-up and before the run, as kTakesNothing compares against it.
    const std::string before = TevoSandbox::ListFolder(strict_box.bin());
    RunOptions options;
    options.arguments = {"--strict"};
    const RunResult strict = strict_box.Run(options);
    const std::vector<std::string> strict_lines = ErrorLines(strict.err);
    // Guards the access to the first line below. Only that first line is checked for the strict
    // run; what else it says is left open here.
    ASSERT_FALSE(strict_lines.empty());
    EXPECT_EQ(c.said[0], strict_lines[0].substr(0, c.said[0].size()));
    // The plain exit code may be 0 or 2 where the strict one is 4: the reports at :53 go from 2 to
    // 4, the newest-first list from 0 to 4. A garbled line keeps its 3, since the run had already
    // failed.
    switch (c.strict) {
      case Strict::kTakesNothing:
        EXPECT_EQ(4, strict.exit_code);
        EXPECT_EQ(before, TevoSandbox::ListFolder(strict_box.bin()));
        // For the case without a settings file the expected value is an empty optional: the strict
        // run must not have created one. For the others the text must be the very one written by
        // the set-up.
        EXPECT_EQ(c.ini.empty() ? std::nullopt : std::optional(c.ini),
                  TevoSandbox::ReadFile(strict_box.ini_path()));
        break;
      case Strict::kStoresThenFour:
        EXPECT_EQ(4, strict.exit_code);
        EXPECT_EQ(c.out, strict.out);
        // The measure here is the plain run's box rather than the state before: being strict
        // changes the exit code but not what is stored.
        EXPECT_EQ(TevoSandbox::ListFolder(box.bin()),
                  TevoSandbox::ListFolder(strict_box.bin()));
        EXPECT_EQ(TevoSandbox::ReadFile(box.ini_path()),
                  TevoSandbox::ReadFile(strict_box.ini_path()));
        break;
      case Strict::kFailsAsUsual:
        // The table's own values hold, so the error wins over the 4 that a warning would give.
        EXPECT_EQ(c.exit_code, strict.exit_code);
        EXPECT_EQ(c.out, strict.out);
        break;
    }
  }
}

// A report file that cannot be opened is an error with exit code 3, while one that is missing is
// only a warning with exit code 2, as in the table above.
TEST(WarningsE2E, ReportFileInALoopOfLinksIsAnError) {
  if (!TevoSandbox::Supports(Feature::kSymbolicLinks)) {
    GTEST_SKIP() << "no symbolic links";
  }
  TevoSandbox box;
  box.WriteIni(kQuietIni);
  // The target is a relative name, looked up in the link's own folder, so the link leads back to
  // itself and can never be resolved.
  fs::create_symlink("data.metar", box.report_path());
  const RunResult result = box.Run();
  EXPECT_EQ(3, result.exit_code);
  const std::string line = "EFOpenError: Cannot open file \"" +
                           box.report_path() +
                           "\". Too many levels of symbolic links";
  // The two streams differ in form: standard output has the bare line ended by CR LF, standard
  // error the "tevo: " prefix and LF alone.
  EXPECT_EQ(line + "\r\n", result.out);
  // The error line goes to standard error too, where a scheduler looks.
  EXPECT_EQ("tevo: " + line + "\n", result.err);
  // A run that failed leaves the settings text as it was, LastMeasureTime included.
  EXPECT_EQ(kQuietIni, TevoSandbox::ReadFile(box.ini_path()));
}

// A FIFO that no process writes is read as empty, at once: the run never
// waits for a writer while it holds the setup's lock. (A run that waited
// would meet the test's own time limit.)
TEST(WarningsE2E, ReportFileThatIsAFifoWithoutWriterDoesNotHoldTheRun) {
  // Support for file modes is taken as the sign that mkfifo can be used.
  if (!TevoSandbox::Supports(Feature::kFileModes)) {
    GTEST_SKIP() << "no FIFO to make here";
  }
  TevoSandbox box;
  box.WriteIni(kQuietIni);
  // The quotes keep a path with blanks in one piece for the shell. Without the FIFO the rest would
  // only test a missing file, hence the ASSERT.
  ASSERT_EQ(0, system(("mkfifo '" + box.report_path() + "'").c_str()));
  const RunResult result = box.Run();
  // Checked beside the exit code, to tell a run that ended by itself from one that was killed.
  EXPECT_EQ(0, result.signal);
  EXPECT_EQ(2, result.exit_code);
  EXPECT_EQ("", result.out);
  EXPECT_EQ("tevo: "s + kNoLineToTake + "\n", result.err);
}

// A full disk under the output file: the error line stays as it is, and
// standard error has it too, then names the file and the system's reason.
TEST(WarningsE2E, FullDiskSaysTheFileAndTheCause) {
  if (!TevoSandbox::Supports(Feature::kFileSizeLimit)) {
    GTEST_SKIP() << "no per-process file size limit to fill the disk with";
  }
  TevoSandbox box;
  box.WriteIni(kQuietIni);
  box.WriteReports(kReports, 2024, 3, 5, 10, 45);
  RunOptions options;
  // The time stamp alone is 24 characters long, so a limit of 20 stops the write within the first
  // line. A larger value must stay below the full output, or the run would succeed.
  options.file_size_limit = 20;  // the output is 60 bytes
  const RunResult result = box.Run(options);
  EXPECT_EQ(3, result.exit_code);
  EXPECT_EQ("EWriteError: Stream write error\r\n", result.out);
  // Two lines in a fixed order: first the one standard output also has, without a reason, then the
  // one with the path and the system's words for the failure.
  EXPECT_EQ(
      "tevo: EWriteError: Stream write error\n"
      "tevo: Cannot write file \"" +
          box.in_bin("out.txt") + "\". File too large\n",
      result.err);
  // The measurements did not reach the output file, so LastMeasureTime must still stand at 09:00.
  EXPECT_EQ(kQuietIni, TevoSandbox::ReadFile(box.ini_path()));
}

RunOptions CheckOptions() {
  RunOptions options;
  options.arguments = {"--check"};
  return options;
}

// What `tevo --check` prints of the run it stands for, and its exit code.
struct Checked {
  const char* name;
  // Written as it is in every case, and compared with the file after the check to show that
  // nothing was changed.
  std::string ini;
  // Unlike in the table of traps, an empty text here stands for a missing file, not for an empty
  // one.
  std::string reports;  // no data.metar when empty
  // 0 when nothing needs attention, 4 as soon as one thing does, whether or not the next run would
  // still take measurements.
  int exit_code;
  // Lines it must print, each in full but for the line break.
  std::vector<std::string> lines;
};

TEST(WarningsE2E, CheckSaysWhatNeedsAttentionAndWritesNothing) {
  // Names the oldest and the newest measurement of kReports that count as new after 09:00. The
  // cases that still expect it beside a "Needs attention" line show that such a finding need not
  // stop a run.
  const std::string take_two =
      "The next run takes 2 measurements, from 2024-03-05T09:30:00.000Z to "
      "2024-03-05T10:00:00.000Z.";
  // The counts have different bases. "Visited" leaves out the last line, "lie off the slots"
  // includes it: three reports at :53 give 2 of 2 visited, but 3 of 3 off the slots. The 45
  // minutes of the first case run from 10:00, the newest report that can be taken, to the file
  // time 10:45. Two bad lines make 3 things, as the line that stops the run is named once for
  // stopping it and once with its text.
  const Checked kCases[] = {
      {"a clean station",
       kQuietIni,
       kReports,
       0,
       {"0 of 3 reports lie off the 30-minute slots.",
        "data.metar's last-write time, 2024-03-05T10:45:00.000Z, is 45 "
        "minutes after its newest report (its second-to-last line).",
        take_two, "Nothing needs attention."}},
      {"the plain text form",
       std::string(kQuietIni) + "TextForm=plain\n",
       kReports,
       0,
       {"Text form:     plain: UTF-8 without a byte-order mark, LF ending "
        "each line",
        take_two, "Nothing needs attention."}},
      {"a text form tevo does not know",
       std::string(kQuietIni) + "TextForm=Unix\n",
       kReports,
       4,
       {"Text form:     windows: the system's encoding"s +
            Platformed(" (UTF-8, a byte-order mark first)", "") +
            ", a blank and CR LF ending each line; TextForm=plain writes "
            "UTF-8 and LF",
        "Needs attention: TextForm=Unix is neither plain nor windows: the "
        "output file and the history are written in the windows form",
        take_two, "1 thing needs attention."}},
      {"a slot length tevo does not take",
       std::string(kQuietIni) + "SlotMinutes=45\n",
       kReports,
       4,
       {"Needs attention: SlotMinutes=45 is not one of 1, 2, 3, 4, 5, 6, 10, "
        "12, 15, 20, 30 and 60: slots of 30 minutes are used",
        take_two, "1 thing needs attention."}},
      {"two bad lines",
       kQuietIni,
       "ZZZZ 050900Z 24009KT 10/M01 Q1015\n"
       "\n"
       "ZZZZ 050930Z 24009KT 11/M01 Q1015\n"
       "SAOR 01123Z 25010KT 12/M02 Q1014\n"
       "ZZZZ 051030Z 25011KT 13/M02 Q1014\n",
       4,
       {"Needs attention: data.metar line 4 cannot be read, and every run "
        "stops on it: mend or remove that line",
        "Needs attention: data.metar line 2 cannot be read: ",
        "Needs attention: data.metar line 4 cannot be read: SAOR 01123Z "
        "25010KT 12/M02 Q1014",
        "The next run takes nothing: it stops at data.metar line 4 "
        "(EConvertError: ''3Z'' is not a valid integer value).",
        "3 things need attention."}},
      {"a missing output folder",
       QuietIniWith("OutFileName", "OutFileName=gone/out.txt"),
       kReports,
       4,
       {"Needs attention: the folder of OutFileName, <bin>gone" +
            std::string(1, TevoSandbox::kSeparator) +
            ", does not exist; every run that takes measurements fails until "
            "it does",
        take_two, "1 thing needs attention."}},
      {"a missing history folder",
       std::string(kQuietIni) + "HistoryFileName=old/history.csv\n",
       kReports,
       4,
       {"Needs attention: the folder of HistoryFileName, <bin>old" +
            std::string(1, TevoSandbox::kSeparator) +
            ", does not exist; every run that takes measurements fails until "
            "it does",
        take_two, "1 thing needs attention."}},
      {"reports at :53",
       kQuietIni,
       "KXYZ 050853Z 24009KT 11/M01\n"
       "KXYZ 050953Z 24009KT 11/M01\n"
       "KXYZ 051053Z 25010KT 12/M02\n",
       4,
       {"Needs attention: 2 of the 2 reports visited were passed over: most "
        "lie at minutes off the 30-minute slots; set SlotMinutes=1 in "
        "tevo.ini to place each at its own minute",
        "Needs attention: most reports lie at minutes off the 30-minute "
        "slots, and a run passes them over; set SlotMinutes=1 in tevo.ini",
        "3 of 3 reports lie off the 30-minute slots.",
        "The next run takes nothing: no new measurement.",
        "2 things need attention."}},
      {"no data.metar",
       kQuietIni,
       "",
       4,
       {"Needs attention: there is no ",
        "data.metar: nothing to take; tevo takes the reports of data.metar "
        "in the folder it is started in",
        "The next run takes nothing: there is no data.metar.",
        "1 thing needs attention."}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TevoSandbox box;
    box.WriteIni(c.ini);
    if (!c.reports.empty()) box.WriteReports(c.reports, 2024, 3, 5, 10, 45);
    // Both folders are listed once the set-up is complete, so that its own files are not taken for
    // something the check left behind.
    const std::string bin_before = TevoSandbox::ListFolder(box.bin());
    const std::string work_before = TevoSandbox::ListFolder(box.work());
    const RunResult result = box.Run(CheckOptions());
    EXPECT_EQ(c.exit_code, result.exit_code) << result.out;
    // A check reports its findings on standard output as "Needs attention" lines, so standard
    // error stays empty even where a real run would warn.
    EXPECT_EQ("", result.err);
    EXPECT_TRUE(result.out.starts_with(
        "Settings file: " + box.ini_path() +
        "\r\nReport file:   " + box.report_path() + "\r\n"))
        << result.out;
    // The end of the last match. Searching from there makes the order of the expected lines count
    // and keeps one piece of output from serving two of them.
    size_t from = 0;
    // A copy, as the placeholder is replaced in it. The table is built before any box exists, so
    // it cannot hold the real folder; 5 is the length of "<bin>".
    for (std::string line : c.lines) {
      if (const size_t at = line.find("<bin>"); at != std::string::npos) {
        line.replace(at, 5, box.bin() + TevoSandbox::kSeparator);
      }
      const size_t at = result.out.find(line, from);
      EXPECT_NE(std::string::npos, at) << line << "\nin\n" << result.out;
      // After a miss the position stays where it was, so one missing line does not make all later
      // ones fail with it.
      if (at != std::string::npos) from = at + line.size();
    }
    // The last entry must be the closing line of the output in full. It is taken from the table
    // unchanged, so it may not hold "<bin>", and `lines` may not be empty, as back() needs an
    // element.
    EXPECT_TRUE(result.out.ends_with(c.lines.back() + "\r\n"));
    // Nothing written, nothing left behind.
    EXPECT_EQ(c.ini, TevoSandbox::ReadFile(box.ini_path()));
    EXPECT_EQ(bin_before, TevoSandbox::ListFolder(box.bin()));
    EXPECT_EQ(work_before, TevoSandbox::ListFolder(box.work()));
  }
}

// A settings file that is there but cannot be read leaves nothing to
// check: a run would take every default.
TEST(WarningsE2E, CheckThatCannotReadItsSettingsEndsWithThree) {
  TevoSandbox box;
  // A folder under the settings file's name exists but cannot be read as a file, on any system and
  // without changing permissions.
  fs::create_directory(box.ini_path());
  box.WriteReports(kReports, 2024, 3, 5, 10, 45);
  const RunResult result = box.Run(CheckOptions());
  // 3 and not 4: the check itself failed, which is something else than a check that found things
  // to attend to. The single line expected below also shows that no findings are printed, although
  // a good report file is there.
  EXPECT_EQ(3, result.exit_code);
  EXPECT_EQ("tevo --check: Cannot read file \"" + box.ini_path() + "\". " +
                Platformed("Is a directory", "Access denied") +
                "; nothing checked\r\n",
            result.out);
}

}  // namespace
}  // namespace tevo::testing
