// Start-up, the gate, the finish and failures of the built executable.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/tevo_runner.h"
#include "utf16_bytes.h"

namespace tevo::testing {
namespace {

// Under en-US Windows narrows to code page 1252, which has no byte order mark.
constexpr const char* kBom = Platformed("\xEF\xBB\xBF", "");
constexpr char kReports[] =
    "ZZZZ 050930Z 24009KT 11/M01 Q1015\n"
    "ZZZZ 051000Z 25010KT 12/M02 Q1014\n"
    "ZZZZ 051030Z 25011KT 13/M02 Q1014\n";
constexpr char kQuietIni[] =
    "[main]\nConfShowInfo=0\nConfShowData=0\nTemplate=%dt% %te% %dp%\n"
    "OutFileName=out.txt\nLastMeasureTime=03/05/24 09:00:00\n";
// 2024-03-05 10:00 as the runs write it: in the C locale, and in Wine's
// en-US with its M/d/yyyy short date and 12-hour clock.
constexpr const char* kTenOClock =
    Platformed("03/05/24 10:00:00", "3/5/2024 10:00:00 AM");
constexpr const char* kExe = Platformed("tevo", "tevo.exe");
// What a run over kReports at 10:45 writes with kQuietIni.
const std::string kQuietOutput = std::string(kBom) +
                                 "2024-03-05T10:00:00.000Z 12 -02 \r\n"
                                 "2024-03-05T09:30:00.000Z 11 -01 \r\n";
const std::string kQuietIniAfter =
    "[main]\nConfShowInfo=0\nConfShowData=0\nTemplate=%dt% %te% %dp%\n"
    "OutFileName=out.txt\nLastMeasureTime=" +
    std::string(kTenOClock) + "\n";
// System error texts as the runs print them: glibc's, and Wine's wording of
// the Windows errors (Windows itself says "The system cannot find the path
// specified." and "Access is denied.").
constexpr const char* kNoSuchFolder =
    Platformed("No such file or directory", "Path not found");

TEST(RunControlE2E, NoReportFileEndsWithTwoAndWritesNothing) {
  TevoSandbox box;
  box.WriteIni("[main]\nOutFileName=out.txt\n");
  TevoSandbox::WriteFile(box.in_bin("out.txt"), "old");
  // A report file beside the executable does not count.
  TevoSandbox::WriteFile(box.in_bin("data.metar"), kReports);
  const RunResult result = box.Run();
  EXPECT_EQ(2, result.exit_code);
  EXPECT_EQ(
      "Template:  \r\n"
      "Last measure time:   1899-12-30T00:00:00.000Z\r\n",
      result.out);
  EXPECT_EQ("[main]\nOutFileName=out.txt\n", box.ReadFile(box.ini_path()));
  EXPECT_EQ("old", box.ReadFile(box.in_bin("out.txt")));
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

TEST(RunControlE2E, UnreadableLastMeasureTimeIsZeroAndSaidOnStandardError) {
  for (const std::string value : {"yesterday", "02/31/24", ""}) {
    TevoSandbox box;
    box.WriteIni("[main]\nOutFileName=out.txt\nLastMeasureTime=" + value +
                 "\n");
    const RunResult result = box.Run();
    EXPECT_EQ(
        "Template:  \r\n"
        "Last measure time:   1899-12-30T00:00:00.000Z\r\n",
        result.out);
    // Standard output is as before; the reason goes beside it, naming the
    // locale and the form it reads, on a line of its own among the others
    // this setup deserves (an empty template, no data.metar).
    const std::string said = "tevo: LastMeasureTime=" + value +
                             " cannot be read under the locale " +
                             Platformed<std::string>(kDefaultLocale, "");
    const size_t at = result.err.find("tevo: LastMeasureTime=");
    if (value.empty()) {
      EXPECT_EQ(std::string::npos, at) << result.err;
    } else {
      ASSERT_NE(std::string::npos, at) << result.err;
      const std::string line =
          result.err.substr(at, result.err.find('\n', at) - at);
      EXPECT_EQ(said, line.substr(0, said.size()));
      EXPECT_NE(std::string::npos,
                line.find(Platformed(", which writes 30 March 2023, "
                                     "23:00 as 03/30/23 23:00:00; ",
                                     ", which writes ")));
      EXPECT_EQ(std::string::npos,
                result.err.find("tevo: LastMeasureTime=", at + 1));
    }
  }
}

TEST(RunControlE2E, MissingSettingsFileIsCreatedWithTheOneKey) {
  TevoSandbox box;
  box.WriteReports(kReports, 2024, 3, 5, 10, 45);
  const RunResult result = box.Run();
  EXPECT_EQ(0, result.exit_code);
  EXPECT_EQ("[main]\r\nLastMeasureTime=" + std::string(kTenOClock) + "\r\n",
            box.ReadFile(box.ini_path()));
#ifndef _WIN32
  // Created like any new file of the user's: the mode the umask leaves.
  struct stat st;
  ASSERT_EQ(0, stat(box.ini_path().c_str(), &st));
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(0666u & ~mask, st.st_mode & 0777u);
#endif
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
                "LastMeasureTime=" + std::string(kTenOClock));
  EXPECT_EQ(IniAsWritten(after), IniAsWritten(box.ReadFile(box.ini_path())));
}

// A tevo.ini saved with the UTF-8 mark is UTF-8 text whatever the locale,
// on Windows too, where the system's functions would not know the mark:
// tevo reads it and writes it itself, keeping every byte, the blank line and
// the blanks around "=" among them.
TEST(RunControlE2E, SettingsFileWithTheUtf8Mark) {
  const struct {
    const char* locale;
    std::string output;  // the template's degree sign in the narrow encoding
  } kCases[] = {
#ifndef _WIN32
      {"C.UTF-8", std::string(kBom) + "\xC2\xB0"
                                      "C 12 \r\n"},
      // ASCII: one "?" for the one character.
      {"C", "?C 12 \r\n"},
#else
      // Code page 1252.
      {"en_US.UTF-8",
       "\xB0"
       "C 12 \r\n"},
#endif
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.locale);
    TevoSandbox box;
    const std::string ini =
        "\xEF\xBB\xBF[main]\nConfShowInfo = 0\nTemplate=\xC2\xB0"
        "C %te%\n\n"
        "OutFileName=out.txt\n\n[other]\n; \xC3\xBC\n";
    box.WriteIni(ini);
    box.WriteReports("ZZZZ 051000Z 12/M02\nlast\n", 2024, 3, 5, 10, 45);
    RunOptions options;
    options.locale = c.locale;
    const RunResult result = box.Run(options);
    EXPECT_EQ(0, result.exit_code) << result.out;
    EXPECT_EQ(c.output, box.ReadFile(box.in_bin("out.txt")));
    std::string after = ini;
    after.insert(after.find("\n\n[other]"),
                 "\nLastMeasureTime=" + std::string(kTenOClock));
    EXPECT_EQ(after, box.ReadFile(box.ini_path()));

    // The next run reads the time back.
    const RunResult next = box.Run(options);
    EXPECT_EQ(2, next.exit_code) << next.out;
    EXPECT_EQ(after, box.ReadFile(box.ini_path()));
  }
}

TEST(RunControlE2E, ReadOnlySettingsFileFailsAndChangesNothing) {
  TevoSandbox box;
  box.WriteIni(kQuietIni);
  TevoSandbox::WriteFile(box.in_bin("out.txt"), "old output");
  TevoSandbox::MakeReadOnly(box.ini_path());
  box.WriteReports(kReports, 2024, 3, 5, 10, 45);
  const RunResult result = box.Run();
  EXPECT_EQ(3, result.exit_code);
  EXPECT_EQ("EIniFileException: Unable to write to " + box.ini_path() + "\r\n",
            result.out);
  EXPECT_EQ(kQuietIni, box.ReadFile(box.ini_path()));
  EXPECT_EQ("old output", box.ReadFile(box.in_bin("out.txt")));
  EXPECT_EQ("out.txt " + std::string(kExe) + " tevo.ini",
            TevoSandbox::ListFolder(box.bin()));
}

TEST(RunControlE2E, OutputFileThatCannotBeCreatedLosesNothing) {
  TevoSandbox box;
  std::string ini = kQuietIni;
  ini.replace(ini.find("out.txt"), 7, "missing/out.txt");
  box.WriteIni(ini);
  box.WriteReports(kReports, 2024, 3, 5, 10, 45);
  const RunResult result = box.Run();
  EXPECT_EQ(3, result.exit_code);
  EXPECT_EQ("EFCreateError: Cannot create file \"" + box.in_bin("missing") +
                TevoSandbox::kSeparator + "out.txt\". " + kNoSuchFolder +
                "\r\n",
            result.out);
  EXPECT_EQ(ini, box.ReadFile(box.ini_path()));

  // Once the folder is there, the next run takes the same measurements.
  ASSERT_TRUE(std::filesystem::create_directory(box.in_bin("missing")));
  EXPECT_EQ(0, box.Run().exit_code);
  EXPECT_EQ(kQuietOutput, box.ReadFile(box.in_bin("missing/out.txt")));
}

// An absolute OutFileName names the output file as it stands; on Windows
// a drive path, with either separator.
TEST(RunControlE2E, AbsoluteOutFileNameStandsAsItIs) {
  TevoSandbox box;
  const std::string out = box.work() + TevoSandbox::kSeparator + "out.csv";
  std::vector<std::string> names = {out};
  if (TevoSandbox::kSeparator == '\\') {
    std::string forward = out;
    std::replace(forward.begin(), forward.end(), '\\', '/');
    names.push_back(forward);
  }
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::string ini = kQuietIni;
    ini.replace(ini.find("out.txt"), 7, name);
    box.WriteIni(ini);
    std::filesystem::remove(out);
    box.WriteReports(kReports, 2024, 3, 5, 10, 45);
    const RunResult result = box.Run();
    EXPECT_EQ(0, result.exit_code) << result.out;
    EXPECT_EQ(kQuietOutput, box.ReadFile(out));
    EXPECT_EQ(".tevo.ini.tevo-state " + std::string(kExe) + " tevo.ini",
              TevoSandbox::ListFolder(box.bin()));
  }

  // A folder that is not there is named as the path stands.
  const std::string missing = box.root() + TevoSandbox::kSeparator + "missing" +
                              TevoSandbox::kSeparator + "out.csv";
  std::string ini = kQuietIni;
  ini.replace(ini.find("out.txt"), 7, missing);
  box.WriteIni(ini);
  const RunResult result = box.Run();
  EXPECT_EQ(3, result.exit_code);
  EXPECT_EQ("EFCreateError: Cannot create file \"" + missing + "\". " +
                kNoSuchFolder + "\r\n",
            result.out);
  EXPECT_EQ(ini, box.ReadFile(box.ini_path()));
}

TEST(RunControlE2E, OutputPathThatIsAFolderFailsBeforeAnythingIsStored) {
  TevoSandbox box;
  box.WriteIni(kQuietIni);
  ASSERT_TRUE(std::filesystem::create_directory(box.in_bin("out.txt")));
  box.WriteReports(kReports, 2024, 3, 5, 10, 45);
  const RunResult result = box.Run();
  EXPECT_EQ(3, result.exit_code);
  EXPECT_EQ("EFCreateError: Cannot create file \"" + box.in_bin("out.txt") +
                "\". " + Platformed("Is a directory", "Access denied") + "\r\n",
            result.out);
  EXPECT_EQ(kQuietIni, box.ReadFile(box.ini_path()));
}

TEST(RunControlE2E, WriteFailingHalfWayLeavesBothFilesAsTheyWere) {
  if (!TevoSandbox::Supports(Feature::kFileSizeLimit)) {
    GTEST_SKIP() << "no file size limit to cut the write here";
  }
  TevoSandbox box;
  box.WriteIni(kQuietIni);
  TevoSandbox::WriteFile(box.in_bin("out.txt"), "old output");
  box.WriteReports(kReports, 2024, 3, 5, 10, 45);
  RunOptions options;
  options.file_size_limit = 40;  // below the output's 71 bytes
  const RunResult result = box.Run(options);
  EXPECT_EQ(3, result.exit_code);
  EXPECT_EQ("EWriteError: Stream write error\r\n", result.out);
  EXPECT_EQ(kQuietIni, box.ReadFile(box.ini_path()));
  EXPECT_EQ("old output", box.ReadFile(box.in_bin("out.txt")));
  EXPECT_EQ("out.txt " + std::string(kExe) + " tevo.ini",
            TevoSandbox::ListFolder(box.bin()));
}

TEST(RunControlE2E, LongerOldOutputFileIsFullyReplacedKeepingItsMode) {
  TevoSandbox box;
  box.WriteIni(kQuietIni);
  const std::string out = box.in_bin("out.txt");
  TevoSandbox::WriteFile(out, std::string(10000, 'o'));
  namespace fs = std::filesystem;
  constexpr fs::perms kMode =
      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  const bool modes = TevoSandbox::Supports(Feature::kFileModes);
  if (modes) fs::permissions(out, kMode);
  box.WriteReports(kReports, 2024, 3, 5, 10, 45);
  EXPECT_EQ(0, box.Run().exit_code);
  EXPECT_EQ(kQuietOutput, box.ReadFile(out));
  EXPECT_EQ(IniAsWritten(kQuietIniAfter),
            IniAsWritten(box.ReadFile(box.ini_path())));
  if (modes) {
    EXPECT_EQ(kMode, fs::status(out).permissions() & fs::perms::all);
  }
}

TEST(RunControlE2E, SymbolicLinksStayAndTheirTargetsAreReplaced) {
  if (!TevoSandbox::Supports(Feature::kSymbolicLinks)) {
    GTEST_SKIP() << "no symbolic links that an unprivileged test can make here";
  }
  namespace fs = std::filesystem;
  TevoSandbox box;
  const std::string target = box.root() + "/real.ini";
  TevoSandbox::WriteFile(target, kQuietIni);
  fs::create_symlink("../real.ini", box.ini_path());
  fs::create_symlink("../out-target.txt", box.in_bin("out.txt"));
  box.WriteReports(kReports, 2024, 3, 5, 10, 45);
  EXPECT_EQ(0, box.Run().exit_code);
  EXPECT_EQ(kQuietIniAfter, box.ReadFile(target));
  EXPECT_EQ(kQuietOutput, box.ReadFile(box.root() + "/out-target.txt"));
  EXPECT_TRUE(fs::is_symlink(box.ini_path()));
}

// A run that stored LastMeasureTime and ended before putting its output in
// place left it parked beside the link's target, where the output goes:
// the next run finds it there and delivers it, the link staying a link.
TEST(RunControlE2E, InterruptedDeliveryThroughASymbolicLinkIsCompleted) {
  if (!TevoSandbox::Supports(Feature::kSymbolicLinks)) {
    GTEST_SKIP() << "no symbolic links that an unprivileged test can make here";
  }
  namespace fs = std::filesystem;
  TevoSandbox box;
  box.WriteIni(kQuietIniAfter);
  const std::string target = box.root() + "/out-target.txt";
  TevoSandbox::WriteFile(target, "old output");
  fs::create_symlink("../out-target.txt", box.in_bin("out.txt"));
  const std::string parked =
      box.root() + "/.out-target.txt.tevo-pending-202403051000";
  TevoSandbox::WriteFile(parked, kQuietOutput);
  box.WriteReports(kReports, 2024, 3, 5, 10, 45);
  const RunResult result = box.Run();
  EXPECT_EQ(0, result.exit_code) << result.out << result.err;
  EXPECT_EQ("", result.out);
  EXPECT_EQ(kQuietOutput, box.ReadFile(target));
  EXPECT_TRUE(fs::is_symlink(box.in_bin("out.txt")));
  EXPECT_EQ(std::nullopt, box.ReadFile(parked));
  EXPECT_EQ(IniAsWritten(kQuietIniAfter),
            IniAsWritten(box.ReadFile(box.ini_path())));
}

TEST(RunControlE2E, StandardOutputThatCannotBeWrittenFailsTheRun) {
  if (!TevoSandbox::Supports(Feature::kCloseStdout)) {
    GTEST_SKIP() << "standard output cannot be closed for a child here";
  }
  const struct {
    const char* name;
    bool closed;
    bool broken_pipe;
    const char* path;   // for standard output when it is not closed
    const char* error;  // the system's text for the failed write
  } kCases[] = {
      // On Windows the read end of a pipe.
      {"closed", true, false, "",
       Platformed("Bad file descriptor", "Access denied")},
      {"a device that takes no byte", false, false, "/dev/full",
       "No space left on device"},
      // Without SIGPIPE ignored, the run would die by the signal.
      {"a pipe whose reader has gone", false, true, "", "Broken pipe"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    if (!c.closed && !c.broken_pipe &&
        !TevoSandbox::Supports(Feature::kFullDevice)) {
      continue;
    }
    if (c.broken_pipe && !TevoSandbox::Supports(Feature::kBrokenPipe)) {
      continue;
    }
    TevoSandbox box;
    std::string ini = kQuietIni;
    ini.replace(ini.find("ConfShowData=0"), 14, "ConfShowData=1");
    box.WriteIni(ini);
    box.WriteReports(kReports, 2024, 3, 5, 10, 45);
    RunOptions options;
    options.close_stdout = c.closed;
    options.broken_pipe_stdout = c.broken_pipe;
    options.stdout_path = c.path;
    const RunResult result = box.Run(options);
    EXPECT_EQ(3, result.exit_code);
    EXPECT_EQ(0, result.signal);
    const std::string line =
        std::string("tevo: EInOutError: Cannot write to standard output. ") +
        c.error;
    EXPECT_EQ(line + "\n", result.err);
    // Nothing is stored, so the next run takes the same measurements.
    EXPECT_EQ(ini, box.ReadFile(box.ini_path()));
    EXPECT_EQ(std::nullopt, box.ReadFile(box.in_bin("out.txt")));
  }
}

TEST(RunControlE2E, ReportFileThatCannotBeOpened) {
  TevoSandbox box;
  box.WriteIni("[main]\nConfShowInfo=0\n");
  ASSERT_TRUE(std::filesystem::create_directory(box.report_path()));
  const RunResult result = box.Run();
  EXPECT_EQ(3, result.exit_code);
  EXPECT_EQ("EFOpenError: Cannot open file \"" + box.report_path() + "\". " +
                Platformed("Is a directory", "Access denied") + "\r\n",
            result.out);
}

// The writer of data.metar may still hold it open for writing. On Windows
// tevo shares the file for reading only, so that it never reads a file
// that is being changed: the run fails and the next one, after the writer
// is done, takes the reports. POSIX has no such lock.
TEST(RunControlE2E, ReportFileHeldOpenByItsWriter) {
  TevoSandbox box;
  box.WriteIni(kQuietIni);
  box.WriteReports(kReports, 2024, 3, 5, 10, 45);
  {
    std::ofstream writer(box.report_path(), std::ios::binary | std::ios::app);
    ASSERT_TRUE(writer);
    box.SetReportTime(2024, 3, 5, 10, 45);
    const RunResult held = box.Run();
    EXPECT_EQ(Platformed(0, 3), held.exit_code);
    EXPECT_EQ(Platformed(std::string(), "EFOpenError: Cannot open file \"" +
                                            box.report_path() +
                                            "\". Sharing violation\r\n"),
              held.out);
  }
  const RunResult after = box.Run();
  EXPECT_EQ(Platformed(2, 0), after.exit_code);
  EXPECT_EQ(kQuietOutput, box.ReadFile(box.in_bin("out.txt")));
  EXPECT_EQ(IniAsWritten(kQuietIniAfter),
            IniAsWritten(box.ReadFile(box.ini_path())));
}

TEST(RunControlE2E, NarrowEncodingFollowsTheLocale) {
  const struct {
    const char* locale;
    std::string console_line;  // line 1
    std::string output;
  } kCases[] = {
#ifndef _WIN32
      {"C.UTF-8",
       "Template: \xC2\xB0"
       "C %te% \r\n",
       std::string(kBom) + "\xC2\xB0"
                           "C 12 \r\n"},
      {"C", "Template: ?C %te% \r\n", "?C 12 \r\n"},
#else
      // The ANSI code page of the locale, with no byte order mark: 1252 and
      // 932 (Shift JIS).
      {"en_US.UTF-8",
       "Template: \xB0"
       "C %te% \r\n",
       "\xB0"
       "C 12 \r\n"},
      {"ja_JP.UTF-8",
       "Template: \x81\x8B"
       "C %te% \r\n",
       "\x81\x8B"
       "C 12 \r\n"},
#endif
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.locale);
    if (c.locale != std::string(kDefaultLocale) &&
        !TevoSandbox::Supports(Feature::kChildLocale)) {
      GTEST_SKIP() << "runs cannot be given a locale here";
    }
    TevoSandbox box;
    // UTF-16 settings text, so that the template reads alike in every
    // locale.
    const std::u16string ini =
        u"\uFEFF[main]\r\nTemplate=\u00B0C %te%\r\nOutFileName=o.txt\r\n";
    box.WriteIni(Utf16Bytes(ini));
    box.WriteReports("ZZZZ 051000Z 12/M02\nlast\n", 2024, 3, 5, 10, 0);
    RunOptions options;
    options.locale = c.locale;
    const RunResult result = box.Run(options);
    EXPECT_EQ(0, result.exit_code);
    EXPECT_EQ(c.console_line, result.out.substr(0, result.out.find('\n') + 1));
    EXPECT_EQ(c.output, box.ReadFile(box.in_bin("o.txt")));
  }
}

}  // namespace
}  // namespace tevo::testing
