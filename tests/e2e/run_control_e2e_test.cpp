// Start-up, the gate, the finish and failures of the built executable.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "e2e/tevo_runner.h"

namespace tevo::testing {
namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";
constexpr char kReports[] =
    "ZZZZ 050930Z 24009KT 11/M01 Q1015\n"
    "ZZZZ 051000Z 25010KT 12/M02 Q1014\n"
    "ZZZZ 051030Z 25011KT 13/M02 Q1014\n";
constexpr char kQuietIni[] =
    "[main]\nConfShowInfo=0\nConfShowData=0\nTemplate=%dt% %te% %dp%\n"
    "OutFileName=out.txt\nLastMeasureTime=03/05/24 09:00:00\n";
// What a run over kReports at 10:45 writes with kQuietIni.
constexpr char kQuietOutput[] =
    "\xEF\xBB\xBF"
    "2024-03-05T10:00:00.000Z 12 -02 \r\n"
    "2024-03-05T09:30:00.000Z 11 -01 \r\n";
constexpr char kQuietIniAfter[] =
    "[main]\nConfShowInfo=0\nConfShowData=0\nTemplate=%dt% %te% %dp%\n"
    "OutFileName=out.txt\nLastMeasureTime=03/05/24 10:00:00\n";

TEST(RunControlE2E, NoReportFileEndsWithTwoAndWritesNothing) {
  TevoSandbox box;
  box.WriteIni("[main]\nOutFileName=out.txt\n");
  TevoSandbox::WriteFile(box.bin() + "/out.txt", "old");
  // A report file beside the executable does not count.
  TevoSandbox::WriteFile(box.bin() + "/data.metar", kReports);
  const RunResult result = box.Run();
  EXPECT_EQ(2, result.exit_code);
  EXPECT_EQ(
      "Template:  \r\n"
      "Last measure time:   1899-12-30T00:00:00.000Z\r\n",
      result.out);
  EXPECT_EQ("[main]\nOutFileName=out.txt\n", box.ReadFile(box.ini_path()));
  EXPECT_EQ("old", box.ReadFile(box.bin() + "/out.txt"));
}

TEST(RunControlE2E, TruncationAndTheGate) {
  const struct {
    int hour, minute, second, millisecond;
    const char* last_measure;  // regional text in the C locale
    int exit_code;
    const char* lines;  // from line 2 on
  } kCases[] = {
      {10, 29, 59, 999, "03/05/24 10:00:00", 1,
       "Last measure time:   2024-03-05T10:00:00.000Z\r\n"
       "File date and time:  2024-03-05T10:29:59.999Z\r\n"
       "Truncated file time: 2024-03-05T10:00:00.000Z\r\n"
       "No new data, exiting.\r\n"},
      {10, 30, 0, 0, "03/05/24 10:30:00", 1,
       "Last measure time:   2024-03-05T10:30:00.000Z\r\n"
       "File date and time:  2024-03-05T10:30:00.000Z\r\n"
       "Truncated file time: 2024-03-05T10:30:00.000Z\r\n"
       "No new data, exiting.\r\n"},
      {23, 59, 59, 999, "03/06/24", 1,
       "Last measure time:   2024-03-06T00:00:00.000Z\r\n"
       "File date and time:  2024-03-05T23:59:59.999Z\r\n"
       "Truncated file time: 2024-03-05T23:30:00.000Z\r\n"
       "No new data, exiting.\r\n"},
      // A second earlier than the slot passes the gate; the scan then stops
      // at the first report, whose slot is not newer.
      {10, 30, 0, 0, "03/05/24 10:29:59", 2,
       "Last measure time:   2024-03-05T10:29:59.000Z\r\n"
       "File date and time:  2024-03-05T10:30:00.000Z\r\n"
       "Truncated file time: 2024-03-05T10:30:00.000Z\r\n"
       "ZZZZ 051000Z 25010KT 12/M02 Q1014\r\n"
       "No new data or all data was seen earlier, exiting.\r\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.last_measure);
    TevoSandbox box;
    const std::string ini =
        std::string("[main]\nLastMeasureTime=") + c.last_measure + "\n";
    box.WriteIni(ini);
    box.WriteReports(kReports, 2024, 3, 5, c.hour, c.minute, c.second,
                     c.millisecond);
    const RunResult result = box.Run();
    EXPECT_EQ(c.exit_code, result.exit_code);
    EXPECT_EQ(std::string("Template:  \r\n") + c.lines, result.out);
    EXPECT_EQ(ini, box.ReadFile(box.ini_path()));
  }
}

TEST(RunControlE2E, SwitchValues) {
  const struct {
    const char* value;
    bool on;
  } kCases[] = {
      {"0", false},   {"00", false}, {"-0", false},        {"+0", false},
      {"0x0", false}, {"$0", false}, {" 0 ", false},       {"1", true},
      {"-1", true},   {"yes", true}, {"false", true},      {"off", true},
      {"1.0", true},  {"", true},    {"2147483648", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    TevoSandbox box;
    box.WriteIni(std::string("[MAIN]\nconFShowInfo=") + c.value +
                 "\nLastMeasureTime=03/05/24 10:30:00\n");
    box.WriteReports(kReports, 2024, 3, 5, 10, 30);
    const RunResult result = box.Run();
    EXPECT_EQ(1, result.exit_code);
    EXPECT_EQ(c.on, !result.out.empty()) << result.out;
  }
}

TEST(RunControlE2E, TemplateTrimmingQuotesAndLength) {
  const std::string long_value(3000, 'x');
  const struct {
    std::string value;
    std::string line;
  } kCases[] = {
      {"   abc   ", "Template: abc \r\n"},
      {"\"   abc   \"", "Template:    abc    \r\n"},
      {"'   abc   '", "Template:    abc    \r\n"},
      {"\t\"a\" ", "Template: a \r\n"},
      {"\"abc", "Template: \"abc \r\n"},
      {long_value, "Template: " + std::string(2047, 'x') + " \r\n"},
  };
  for (const auto& c : kCases) {
    TevoSandbox box;
    box.WriteIni("[main]\nTemplate=" + c.value + "\nConfShowData=0\n");
    const RunResult result = box.Run();
    EXPECT_EQ(2, result.exit_code);
    EXPECT_EQ(c.line, result.out.substr(0, result.out.find('\n') + 1));
  }
}

TEST(RunControlE2E, UnreadableLastMeasureTimeIsZeroSilently) {
  for (const char* value : {"yesterday", "02/31/24", ""}) {
    TevoSandbox box;
    box.WriteIni(std::string("[main]\nConfShowData=0\nLastMeasureTime=") +
                 value + "\n");
    const RunResult result = box.Run();
    EXPECT_EQ(
        "Template:  \r\n"
        "Last measure time:   1899-12-30T00:00:00.000Z\r\n",
        result.out);
    EXPECT_EQ("", result.err);
  }
}

TEST(RunControlE2E, MissingSettingsFileIsCreatedWithTheOneKey) {
  TevoSandbox box;
  box.WriteReports(kReports, 2024, 3, 5, 10, 45);
  const RunResult result = box.Run();
  EXPECT_EQ(0, result.exit_code);
  EXPECT_EQ("[main]\r\nLastMeasureTime=03/05/24 10:00:00\r\n",
            box.ReadFile(box.ini_path()));
  struct stat st;
  ASSERT_EQ(0, stat(box.ini_path().c_str(), &st));
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(0666u & ~mask, st.st_mode & 0777u);
}

TEST(RunControlE2E, OtherSectionsAndCommentsSurviveTheWrite) {
  TevoSandbox box;
  const std::string before =
      "; tevo settings\r\n"
      "[other]\r\nLastMeasureTime=keep me\r\n\r\n"
      "[Main]\r\n"
      "ConfShowInfo = 0   ; not a number: stays on\r\n"
      "ConfShowData=0\r\n"
      "lastmeasuretime = 03/05/24 09:00:00\n"
      "# comment\r\n"
      "OutFileName=\r\n\r\n"
      "[last]\r\nx=1";
  box.WriteIni(before);
  box.WriteReports(kReports, 2024, 3, 5, 10, 45);
  const RunResult result = box.Run();
  EXPECT_EQ(0, result.exit_code);
  std::string after = before;
  after.replace(after.find("lastmeasuretime"),
                std::string("lastmeasuretime = 03/05/24 09:00:00").size(),
                "LastMeasureTime=03/05/24 10:00:00");
  EXPECT_EQ(after, box.ReadFile(box.ini_path()));
}

TEST(RunControlE2E, ReadOnlySettingsFileFailsAndChangesNothing) {
  TevoSandbox box;
  box.WriteIni(kQuietIni);
  TevoSandbox::WriteFile(box.bin() + "/out.txt", "old output");
  ASSERT_EQ(0, chmod(box.ini_path().c_str(), 0444));
  box.WriteReports(kReports, 2024, 3, 5, 10, 45);
  const RunResult result = box.Run();
  EXPECT_EQ(3, result.exit_code);
  EXPECT_EQ("EIniFileException: Unable to write to " + box.ini_path() + "\r\n",
            result.out);
  EXPECT_EQ(kQuietIni, box.ReadFile(box.ini_path()));
  EXPECT_EQ("old output", box.ReadFile(box.bin() + "/out.txt"));
  EXPECT_EQ("out.txt tevo tevo.ini", TevoSandbox::ListFolder(box.bin()));
}

TEST(RunControlE2E, OutputFileThatCannotBeCreatedLosesNothing) {
  TevoSandbox box;
  std::string ini = kQuietIni;
  ini.replace(ini.find("out.txt"), 7, "missing/out.txt");
  box.WriteIni(ini);
  box.WriteReports(kReports, 2024, 3, 5, 10, 45);
  const RunResult result = box.Run();
  EXPECT_EQ(3, result.exit_code);
  EXPECT_EQ("EFCreateError: Cannot create file \"" + box.bin() +
                "/missing/out.txt\". No such file or directory\r\n",
            result.out);
  EXPECT_EQ(ini, box.ReadFile(box.ini_path()));

  // Once the folder is there, the next run takes the same measurements.
  ASSERT_EQ(0, mkdir((box.bin() + "/missing").c_str(), 0755));
  EXPECT_EQ(0, box.Run().exit_code);
  EXPECT_EQ(kQuietOutput, box.ReadFile(box.bin() + "/missing/out.txt"));
}

TEST(RunControlE2E, OutputPathThatIsAFolderFailsBeforeAnythingIsStored) {
  TevoSandbox box;
  box.WriteIni(kQuietIni);
  ASSERT_EQ(0, mkdir((box.bin() + "/out.txt").c_str(), 0755));
  box.WriteReports(kReports, 2024, 3, 5, 10, 45);
  const RunResult result = box.Run();
  EXPECT_EQ(3, result.exit_code);
  EXPECT_EQ("EFCreateError: Cannot create file \"" + box.bin() +
                "/out.txt\". Is a directory\r\n",
            result.out);
  EXPECT_EQ(kQuietIni, box.ReadFile(box.ini_path()));
}

TEST(RunControlE2E, WriteFailingHalfWayLeavesBothFilesAsTheyWere) {
  TevoSandbox box;
  box.WriteIni(kQuietIni);
  TevoSandbox::WriteFile(box.bin() + "/out.txt", "old output");
  box.WriteReports(kReports, 2024, 3, 5, 10, 45);
  RunOptions options;
  options.file_size_limit = 40;  // below the output's 71 bytes
  const RunResult result = box.Run(options);
  EXPECT_EQ(3, result.exit_code);
  EXPECT_EQ("EWriteError: Stream write error\r\n", result.out);
  EXPECT_EQ(kQuietIni, box.ReadFile(box.ini_path()));
  EXPECT_EQ("old output", box.ReadFile(box.bin() + "/out.txt"));
  EXPECT_EQ("out.txt tevo tevo.ini", TevoSandbox::ListFolder(box.bin()));
}

TEST(RunControlE2E, LongerOldOutputFileIsFullyReplacedKeepingItsMode) {
  TevoSandbox box;
  box.WriteIni(kQuietIni);
  const std::string out = box.bin() + "/out.txt";
  TevoSandbox::WriteFile(out, std::string(10000, 'o'));
  ASSERT_EQ(0, chmod(out.c_str(), 0640));
  box.WriteReports(kReports, 2024, 3, 5, 10, 45);
  EXPECT_EQ(0, box.Run().exit_code);
  EXPECT_EQ(kQuietOutput, box.ReadFile(out));
  EXPECT_EQ(kQuietIniAfter, box.ReadFile(box.ini_path()));
  struct stat st;
  ASSERT_EQ(0, stat(out.c_str(), &st));
  EXPECT_EQ(0640u, st.st_mode & 0777u);
}

TEST(RunControlE2E, SymbolicLinksStayAndTheirTargetsAreReplaced) {
  TevoSandbox box;
  const std::string target = box.root() + "/real.ini";
  TevoSandbox::WriteFile(target, kQuietIni);
  ASSERT_EQ(0, symlink("../real.ini", box.ini_path().c_str()));
  ASSERT_EQ(0, symlink("../out-target.txt", (box.bin() + "/out.txt").c_str()));
  box.WriteReports(kReports, 2024, 3, 5, 10, 45);
  EXPECT_EQ(0, box.Run().exit_code);
  EXPECT_EQ(kQuietIniAfter, box.ReadFile(target));
  EXPECT_EQ(kQuietOutput, box.ReadFile(box.root() + "/out-target.txt"));
  struct stat st;
  ASSERT_EQ(0, lstat(box.ini_path().c_str(), &st));
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(RunControlE2E, StandardOutputThatCannotBeWrittenFailsTheRun) {
  for (const bool closed : {false, true}) {
    SCOPED_TRACE(closed ? "closed" : "/dev/full");
    TevoSandbox box;
    std::string ini = kQuietIni;
    ini.replace(ini.find("ConfShowData=0"), 14, "ConfShowData=1");
    box.WriteIni(ini);
    box.WriteReports(kReports, 2024, 3, 5, 10, 45);
    RunOptions options;
    options.close_stdout = closed;
    options.stdout_path = "/dev/full";
    const RunResult result = box.Run(options);
    EXPECT_EQ(3, result.exit_code);
    EXPECT_EQ(0, result.signal);
    EXPECT_NE(std::string::npos, result.err.find("tevo: EInOutError"))
        << result.err;
    // Nothing is stored, so the next run takes the same measurements.
    EXPECT_EQ(ini, box.ReadFile(box.ini_path()));
    EXPECT_EQ(std::nullopt, box.ReadFile(box.bin() + "/out.txt"));
  }
}

TEST(RunControlE2E, ReportFileThatCannotBeOpened) {
  TevoSandbox box;
  box.WriteIni("[main]\nConfShowInfo=0\n");
  ASSERT_EQ(0, mkdir(box.report_path().c_str(), 0755));
  const RunResult result = box.Run();
  EXPECT_EQ(3, result.exit_code);
  EXPECT_EQ("EFOpenError: Cannot open file \"" + box.report_path() +
                "\". Is a directory\r\n",
            result.out);
}

TEST(RunControlE2E, NarrowEncodingFollowsTheLocale) {
  const struct {
    const char* locale;
    std::string console_line;  // line 1
    std::string output;
  } kCases[] = {
      {"C.UTF-8",
       "Template: \xC2\xB0"
       "C %te% \r\n",
       std::string(kBom) + "\xC2\xB0"
                           "C 12 \r\n"},
      {"C", "Template: ?C %te% \r\n", "?C 12 \r\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.locale);
    TevoSandbox box;
    // UTF-16 settings text, so that the template reads alike in every
    // locale.
    const std::u16string ini =
        u"\uFEFF[main]\r\nTemplate=\u00B0C %te%\r\nOutFileName=o.txt\r\n";
    box.WriteIni(
        std::string(reinterpret_cast<const char*>(ini.data()), ini.size() * 2));
    box.WriteReports("ZZZZ 051000Z 12/M02\nlast\n", 2024, 3, 5, 10, 0);
    RunOptions options;
    options.locale = c.locale;
    const RunResult result = box.Run(options);
    EXPECT_EQ(0, result.exit_code);
    EXPECT_EQ(c.console_line, result.out.substr(0, result.out.find('\n') + 1));
    EXPECT_EQ(c.output, box.ReadFile(box.bin() + "/o.txt"));
  }
}

}  // namespace
}  // namespace tevo::testing
