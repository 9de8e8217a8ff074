// The arguments of the built executable: help and version, which touch no
// file, refusals, and a dry run, which writes no file.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/tevo_runner.h"

namespace tevo::testing {
namespace {

// Reports of March 5 at 09:30, 10:00 and 10:30. With a last time of 09:00 a run puts out the first
// two; the 10:30 report on the last line is not in its output.
constexpr char kReports[] =
    "ZZZZ 050930Z 24009KT 11/M01 Q1015\n"
    "ZZZZ 051000Z 25010KT 12/M02 Q1014\n"
    "ZZZZ 051030Z 25011KT 13/M02 Q1014\n";
constexpr char kIni[] =
    "[main]\nConfShowInfo=0\nTemplate=%dt% %te% %dp%\nOutFileName=out.txt\n"
    "LastMeasureTime=03/05/24 09:00:00\n";
constexpr char kOldOutput[] = "old output";
// What a run prints for kReports and kIni: the newest first, each line ended by CR LF, and M02 in
// a report written as -02.
constexpr char kDataLines[] =
    "2024-03-05T10:00:00.000Z, 12, -02\r\n"
    "2024-03-05T09:30:00.000Z, 11, -01\r\n";
constexpr const char* kExe = Platformed("tevo", "tevo.exe");

// A sandbox in which a run would take two measurements, replace out.txt
// and store LastMeasureTime.
void Prepare(const TevoSandbox& box, const std::string& ini = kIni) {
  // The settings are a parameter so that a test can change them and still pass the same text to
  // ExpectUntouched afterwards.
  box.WriteIni(ini);
  TevoSandbox::WriteFile(box.in_bin("out.txt"), kOldOutput);
  box.WriteReports(kReports, 2024, 3, 5, 10, 45);
}

// Both folders hold what Prepare put there, as it was.
void ExpectUntouched(const TevoSandbox& box, const std::string& ini = kIni) {
  EXPECT_EQ(ini, box.ReadFile(box.ini_path()));
  EXPECT_EQ(kOldOutput, box.ReadFile(box.in_bin("out.txt")));
  EXPECT_EQ("out.txt " + std::string(kExe) + " tevo.ini",
            TevoSandbox::ListFolder(box.bin()));
  EXPECT_EQ("data.metar", TevoSandbox::ListFolder(box.work()));
}

// One sandbox serves all the cases, since none of them may change it; it is checked after each
// case, so a failure points to the arguments that caused it.
TEST(CommandLineE2E, AnswersAndRefusalsTouchNoFile) {
  TevoSandbox box;
  Prepare(box);
  const std::string version = std::string("tevo ") + TEVO_VERSION + "\n";
  const std::string help_start =
      "Usage: tevo -c FILE [-n] [--strict] [--accept-file] [--wait=SECONDS]\n";
  // Help or version among the arguments wins over the options before it, as in "-nV". A shortened
  // name is taken when only one option starts with it: "--vers" is --version, while "--c" fits
  // both --config and --check and is refused. 99999 is a whole number but above the limit of
  // 86400. Refusals end with 3 and print to standard error alone.
  const struct {
    std::vector<std::string> arguments;
    int exit_code;
    std::string out;  // for help, how it starts
    std::string err;
  } kCases[] = {
      {{"--help"}, 0, help_start, ""},
      {{"-h"}, 0, help_start, ""},
      {{"-n", "--help"}, 0, help_start, ""},
      {{"--version"}, 0, version, ""},
      {{"-V"}, 0, version, ""},
      {{"--bogus"},
       3,
       "",
       "tevo: unknown argument '--bogus'; see tevo --help\n"},
      {{"data.metar"},
       3,
       "",
       "tevo: unknown argument 'data.metar'; see tevo --help\n"},
      {{"-n", "extra"},
       3,
       "",
       "tevo: unknown argument 'extra'; see tevo --help\n"},
      // Grouped letters, abbreviated names and "--", as GNU tools read
      // them; after "--" nothing is an option.
      {{"-nV"}, 0, version, ""},
      {{"-nh"}, 0, help_start, ""},
      {{"--vers"}, 0, version, ""},
      {{"--", "-V"}, 3, "", "tevo: unknown argument '-V'; see tevo --help\n"},
      {{"-nx"}, 3, "", "tevo: unknown argument '-nx'; see tevo --help\n"},
      {{"--c"},
       3,
       "",
       "tevo: option '--c' is ambiguous: it could be --config or --check; "
       "see tevo --help\n"},
      {{"-c"}, 3, "", "tevo: --config needs the name of a settings file\n"},
      {{"--dry-run=1"},
       3,
       "",
       "tevo: option '--dry-run' doesn't allow an argument; see tevo "
       "--help\n"},
      {{"with blank"},
       3,
       "",
       "tevo: unknown argument 'with blank'; see tevo --help\n"},
      {{"--wait=abc"},
       3,
       "",
       "tevo: --wait needs a whole number of seconds from 0 to 86400, not "
       "'abc'\n"},
      {{"-n", "--wait=99999"},
       3,
       "",
       "tevo: --wait needs a whole number of seconds from 0 to 86400, not "
       "'99999'\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.arguments[0]);
    const RunResult result = RunWith(box, c.arguments);
    EXPECT_EQ(c.exit_code, result.exit_code);
    // Help is compared by its start only, because further down it names the sandbox's own settings
    // file, whose path is looked for separately.
    if (c.out == help_start) {
      EXPECT_TRUE(result.out.starts_with(help_start)) << result.out;
      // It names the settings file that a run would use.
      EXPECT_NE(std::string::npos,
                result.out.find(": " + box.ini_path() + "\n"))
          << result.out;
    } else {
      EXPECT_EQ(c.out, result.out);
    }
    EXPECT_EQ(c.err, result.err);
    ExpectUntouched(box);
  }
  // The measurements are still there to take.
  EXPECT_EQ(0, box.Run().exit_code);
  EXPECT_NE(kOldOutput, box.ReadFile(box.in_bin("out.txt")));
}

// A dry run prints what a run prints and ends with its exit code; the run
// that follows it finds everything as it was.
TEST(CommandLineE2E, DryRunEndsAsTheRunAfterItWithoutWritingAFile) {
  // One case for each exit code from 0 to 3, with a second one for 0. At a last time of 10:30 the
  // run stops with 1; at 09:30, with the 09:30 report as the only one, it ends with 2; "xx" where
  // the day belongs gives 3.
  const struct {
    const char* name;
    std::string ini;
    std::string reports;  // instead of kReports when not empty
    int exit_code;
  } kCases[] = {
      {"measurements taken", kIni, "", 0},
      {"shown line by line",
       "[main]\nTemplate=%te%\nOutFileName=out.txt\n"
       "LastMeasureTime=03/05/24 09:00:00\n",
       "", 0},
      {"stopped at the gate",
       "[main]\nOutFileName=out.txt\nLastMeasureTime=03/05/24 10:30:00\n", "",
       1},
      {"nothing new",
       "[main]\nOutFileName=out.txt\nLastMeasureTime=03/05/24 09:30:00\n",
       "ZZZZ 050930Z 24009KT 11/M01 Q1015\nlast\n", 2},
      {"a report line that cannot be read", kIni,
       "ZZZZ xx1000Z 25010KT 12/M02 Q1014\nlast\n", 3},
  };
  for (const auto& c : kCases) {
    // The short form, the long one, an abbreviation and the letter given twice must all mean the
    // same.
    for (const char* option : {"-n", "--dry-run", "--dry", "-nn"}) {
      SCOPED_TRACE(std::string(c.name) + " " + option);
      // A new sandbox for each spelling, because the real run at the end of the loop changes the
      // files.
      TevoSandbox box;
      Prepare(box, c.ini);
      if (!c.reports.empty()) {
        box.WriteReports(c.reports, 2024, 3, 5, 10, 45);
      }
      // The dry run has to come first: the real one stores a new LastMeasureTime, after which the
      // same reports would give another result.
      const RunResult dry = RunWith(box, {option});
      EXPECT_EQ(c.exit_code, dry.exit_code);
      // The error line goes to standard error too.
      EXPECT_EQ(c.exit_code == 3 ? "tevo: data.metar line 1 cannot be read, "
                                   "and every run stops on it: mend or "
                                   "remove that line\n"
                                   "tevo: EConvertError: ''xx'' is not a "
                                   "valid integer value\n"
                                 : "",
                dry.err);
      ExpectUntouched(box, c.ini);

      const RunResult real = box.Run();
      EXPECT_EQ(c.exit_code, real.exit_code);
      EXPECT_EQ(real.out, dry.out);
      EXPECT_EQ(real.err, dry.err);
    }
  }
}

// The limit of the promise that a dry run ends as the real run does: it does not try to write, so
// a missing folder or a read-only settings file goes unnoticed. It ends with 0 where the real run
// ends with 3.
TEST(CommandLineE2E, DryRunDoesNotTryTheFiles) {
  const struct {
    const char* name;
    std::string ini;
    bool read_only_ini;
  } kCases[] = {
      {"output folder missing",
       "[main]\nConfShowInfo=0\nTemplate=%dt% %te% %dp%\n"
       "OutFileName=missing/out.txt\nLastMeasureTime=03/05/24 09:00:00\n",
       false},
      {"read-only tevo.ini", kIni, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TevoSandbox box;
    Prepare(box, c.ini);
    // Only after Prepare, which has to write the settings file itself.
    if (c.read_only_ini) TevoSandbox::MakeReadOnly(box.ini_path());
    const RunResult dry = RunWith(box, {"--dry-run"});
    EXPECT_EQ(0, dry.exit_code);
    EXPECT_EQ(kDataLines, dry.out);
    ExpectUntouched(box, c.ini);

    const RunResult real = box.Run();
    EXPECT_EQ(3, real.exit_code);
    // The real run prints its data lines before it fails on the files, so its output only starts
    // with them.
    EXPECT_TRUE(real.out.starts_with(kDataLines)) << real.out;
  }
}

}  // namespace
}  // namespace tevo::testing
