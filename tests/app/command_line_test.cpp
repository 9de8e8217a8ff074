/*
 * Checks how an argument list is read and what the program then does. The first tests call
 * ParseCommandLine alone: tables pair argument lists with the action, the run options and, for a
 * refusal, the reason. The later tests hand arguments to RunCommandLine with a fake platform and
 * look at the exit code, the output, the files and the log of calls. Their fixture is a platform
 * on which a plain run would write files, so files left unchanged tell something about the option
 * under test.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "fake_platform.h"

namespace tevo {
namespace {

using Action = CommandLine::Action;

// The arguments as the parser reads them, and under its own trace.
CommandLine Parse(const std::vector<std::string_view>& arguments) {
  return ParseCommandLine(arguments);
}

// Brackets keep the arguments apart in a failure message: "-n" and "--" give [-n][--], one empty
// argument gives [], and an empty list gives nothing.
std::string Trace(const std::vector<std::string_view>& arguments) {
  std::string trace;
  for (const std::string_view argument : arguments) {
    trace += "[" + std::string(argument) + "]";
  }
  return trace;
}

TEST(ParseCommandLine, ReadsTheArgumentsFromLeftToRight) {
  const struct {
    std::vector<std::string_view> arguments;
    Action action;
    // Compared for refusals too, because what was read before the refused part stays set: "-n
    // tevo.ini" is refused with dry_run true, and so is "-nx", where the n counts before the x is
    // refused.
    bool dry_run;
    // The argument whole and as it was given: for "-nx" it is the group and not the x, and for
    // "--dry=1" it is the short spelling, although the reason names --dry-run in full.
    std::string refused;
    // Why, where it is not an unknown argument.
    std::string reason = "";
  } kCases[] = {
      {{}, Action::kRun, false, ""},
      {{"-n"}, Action::kRun, true, ""},
      {{"--dry-run"}, Action::kRun, true, ""},
      {{"-n", "--dry-run"}, Action::kRun, true, ""},
      {{"-h"}, Action::kHelp, false, ""},
      {{"--help"}, Action::kHelp, false, ""},
      {{"-V"}, Action::kVersion, false, ""},
      {{"--version"}, Action::kVersion, false, ""},
      // Every argument is read before any answers: the first of help and
      // version answers, unless an argument anywhere is refused.
      {{"--help", "--bogus"}, Action::kRefuse, false, "--bogus"},
      {{"-n", "-V", "-h"}, Action::kVersion, true, ""},
      {{"-h", "-n", "-V"}, Action::kHelp, true, ""},
      {{"--bogus", "--help"}, Action::kRefuse, false, "--bogus"},
      {{"-Vx"}, Action::kRefuse, false, "-Vx"},
      {{"-xV"}, Action::kRefuse, false, "-xV"},
      // Grouped letters, abbreviated names and "--", as getopt_long reads
      // them.
      {{"-nV"}, Action::kVersion, true, ""},
      {{"-nh"}, Action::kHelp, true, ""},
      {{"-nn"}, Action::kRun, true, ""},
      {{"--dry"}, Action::kRun, true, ""},
      {{"--d"}, Action::kRun, true, ""},
      {{"--h"}, Action::kHelp, false, ""},
      {{"--vers"}, Action::kVersion, false, ""},
      {{"--"}, Action::kRun, false, ""},
      {{"-n", "--"}, Action::kRun, true, ""},
      {{"--", "-n"}, Action::kRefuse, false, "-n"},
      {{"--", "--"}, Action::kRefuse, false, "--"},
      {{"--", "--help"}, Action::kRefuse, false, "--help"},
      // No file names, no values where none is taken, and the options'
      // spelling counts.
      {{"data.metar"}, Action::kRefuse, false, "data.metar"},
      {{"-n", "tevo.ini"}, Action::kRefuse, true, "tevo.ini"},
      {{"-n", "--", "tevo.ini"}, Action::kRefuse, true, "tevo.ini"},
      {{"-nx"}, Action::kRefuse, true, "-nx"},
      {{"--dry-runs"}, Action::kRefuse, false, "--dry-runs"},
      // A value for an option that takes none is refused as getopt_long
      // refuses it, by the option's whole name.
      {{"--dry-run=1"},
       Action::kRefuse,
       false,
       "--dry-run=1",
       "option '--dry-run' doesn't allow an argument; see tevo --help"},
      {{"--dry=1"},
       Action::kRefuse,
       false,
       "--dry=1",
       "option '--dry-run' doesn't allow an argument; see tevo --help"},
      {{"--help=all"},
       Action::kRefuse,
       false,
       "--help=all",
       "option '--help' doesn't allow an argument; see tevo --help"},
      {{"--dry-run="},
       Action::kRefuse,
       false,
       "--dry-run=",
       "option '--dry-run' doesn't allow an argument; see tevo --help"},
      {{"--=all"}, Action::kRefuse, false, "--=all"},
      {{"-H"}, Action::kRefuse, false, "-H"},
      {{"-v"}, Action::kRefuse, false, "-v"},
      {{"--HELP"}, Action::kRefuse, false, "--HELP"},
      {{"--Dry"}, Action::kRefuse, false, "--Dry"},
      {{"-dry-run"}, Action::kRefuse, false, "-dry-run"},
      {{"---dry-run"}, Action::kRefuse, false, "---dry-run"},
      {{"/?"}, Action::kRefuse, false, "/?"},
      {{"-"}, Action::kRefuse, false, "-"},
      {{""}, Action::kRefuse, false, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(Trace(c.arguments));
    const CommandLine command_line = Parse(c.arguments);
    EXPECT_EQ(command_line.action, c.action);
    EXPECT_EQ(command_line.run.dry_run, c.dry_run);
    EXPECT_EQ(command_line.refused, c.refused);
    // A wrong action is already reported above, so the reason is compared only when both sides are
    // refusals.
    if (c.action == Action::kRefuse && command_line.action == Action::kRefuse) {
      // An empty reason in the table stands for the usual sentence around the refused argument:
      // "-H" gives "unknown argument '-H'; see tevo --help".
      EXPECT_EQ(command_line.reason,
                c.reason.empty()
                    ? "unknown argument '" + c.refused + "'; see tevo --help"
                    : c.reason);
    }
  }
}

// --st is enough to name --strict, and the option has no short letter, so -s is refused.
TEST(ParseCommandLine, ReadsStrictWithWhatItGoesWith) {
  const struct {
    std::vector<std::string_view> arguments;
    bool strict;
    std::string refused;
  } kCases[] = {
      {{"--strict"}, true, ""},
      {{"--st", "-c", "a.ini"}, true, ""},
      {{"-c", "a.ini", "--strict", "--wait=60"}, true, ""},
      {{"-c", "a.ini"}, false, ""},
      {{"--strict=1"}, true, "--strict=1"},
      {{"-s"}, false, "-s"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(Trace(c.arguments));
    const CommandLine command_line = Parse(c.arguments);
    EXPECT_EQ(command_line.refused, c.refused);
    // strict is not compared for a refusal, so the true beside "--strict=1" has no effect.
    if (c.refused.empty()) {
      EXPECT_EQ(command_line.run.strict, c.strict);
    }
  }
}

TEST(ParseCommandLine, ReadsTheSettingsFileAndTheCheck) {
  const struct {
    std::vector<std::string_view> arguments;
    Action action;
    std::string config_file;  // as the argument's bytes
    // The check is a kind of run and not an action of its own: the action stays kRun and this
    // option is set beside it, also together with -n.
    bool check;
    bool dry_run;
    std::string reason = "";  // of a refusal
  } kCases[] = {
      {{"-c", "a.ini"}, Action::kRun, "a.ini", false, false},
      {{"-ca.ini"}, Action::kRun, "a.ini", false, false},
      {{"-nc", "a.ini"}, Action::kRun, "a.ini", false, true},
      {{"-nca.ini"}, Action::kRun, "a.ini", false, true},
      // The rest of a group is the file name, not more letters.
      {{"-cnV"}, Action::kRun, "nV", false, false},
      {{"--config=/srv/metar/LEBL/tevo.ini"},
       Action::kRun,
       "/srv/metar/LEBL/tevo.ini",
       false,
       false},
      {{"--config", "station.ini"}, Action::kRun, "station.ini", false, false},
      {{"--conf=a.ini"}, Action::kRun, "a.ini", false, false},
      {{"--co", "a.ini"}, Action::kRun, "a.ini", false, false},
      // The next argument is the value, whatever it looks like.
      {{"-c", "-n"}, Action::kRun, "-n", false, false},
      {{"--config", "--"}, Action::kRun, "--", false, false},
      {{"--config=a=b.ini"}, Action::kRun, "a=b.ini", false, false},
      {{"-c", "Zürich.ini"}, Action::kRun, "Zürich.ini", false, false},
      {{"-c", "a.ini", "-c", "b.ini"}, Action::kRun, "b.ini", false, false},
      {{"-c", "a.ini", "--config=b.ini"}, Action::kRun, "b.ini", false, false},
      {{"-n", "-c", "/srv/metar/LEBL/tevo.ini", "--wait=5"},
       Action::kRun,
       "/srv/metar/LEBL/tevo.ini",
       false,
       true},
      {{"--config=with blank.ini"},
       Action::kRun,
       "with blank.ini",
       false,
       false},
      // Help still answers, and knows which file a run would use.
      {{"-c", "a.ini", "--help"}, Action::kHelp, "a.ini", false, false},
      {{"--help", "-c", "a.ini"}, Action::kHelp, "a.ini", false, false},
      {{"-hca.ini"}, Action::kHelp, "a.ini", false, false},
      {{"--help", "-c"},
       Action::kRefuse,
       "",
       false,
       false,
       "--config needs the name of a settings file"},
      {{"--configs=a.ini"},
       Action::kRefuse,
       "",
       false,
       false,
       "unknown argument '--configs=a.ini'; see tevo --help"},
      {{"-C", "a.ini"},
       Action::kRefuse,
       "",
       false,
       false,
       "unknown argument '-C'; see tevo --help"},
      {{"--check"}, Action::kRun, "", true, false},
      {{"--ch", "-c", "a.ini"}, Action::kRun, "a.ini", true, false},
      {{"--check", "-n"}, Action::kRun, "", true, true},
      {{"-c"},
       Action::kRefuse,
       "",
       false,
       false,
       "--config needs the name of a settings file"},
      {{"-n", "--config"},
       Action::kRefuse,
       "",
       false,
       true,
       "--config needs the name of a settings file"},
      {{"--config="},
       Action::kRefuse,
       "",
       false,
       false,
       "--config needs the name of a settings file"},
      {{"-c", ""},
       Action::kRefuse,
       "",
       false,
       false,
       "--config needs the name of a settings file"},
      {{"--check=yes"},
       Action::kRefuse,
       "",
       false,
       false,
       "option '--check' doesn't allow an argument; see tevo --help"},
      // "--c" could be either.
      {{"--c"},
       Action::kRefuse,
       "",
       false,
       false,
       "option '--c' is ambiguous: it could be --config or --check; see tevo "
       "--help"},
      {{"--c=a.ini"},
       Action::kRefuse,
       "",
       false,
       false,
       "option '--c' is ambiguous: it could be --config or --check; see tevo "
       "--help"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(Trace(c.arguments));
    const CommandLine command_line = Parse(c.arguments);
    EXPECT_EQ(command_line.action, c.action);
    // The last file named wins, so "-c a.ini --config=b.ini" gives b.ini. The name is kept as
    // typed, with no folder put in front of it; the refused cases here expect it empty.
    EXPECT_EQ(command_line.config_argument, c.config_file);
    EXPECT_EQ(command_line.run.check, c.check);
    EXPECT_EQ(command_line.run.dry_run, c.dry_run);
    // Compared in each case, so an accepted list must leave the reason empty. For "--c" it has to
    // name both options that begin that way, while --co and --ch fit one each.
    EXPECT_EQ(command_line.reason, c.reason);
  }
}

TEST(ParseCommandLine, ReadsHowLongToWaitForAnotherRun) {
  const struct {
    std::vector<std::string_view> arguments;
    Action action;
    // 300 is what stays when no value is accepted, as the refusals show. Leading zeros do no harm,
    // so a long row of them ending in 1 is one second, while a row of nines too long for 64 bits
    // must be refused and not wrap round into the range.
    int64_t wait_seconds;
    // An option at the end of the list, with no value to take, gets the sentence without "not
    // ..."; an empty value, as in "--wait=", gets it with empty quotes.
    const char* reason = "";  // of a refusal
  } kCases[] = {
      {{"--wait=0"}, Action::kRun, 0},
      {{"--wait=7"}, Action::kRun, 7},
      {{"--wait=86400"}, Action::kRun, 86400},
      {{"--wait=00300"}, Action::kRun, 300},
      {{"--wait=0000000000000000000000001"}, Action::kRun, 1},
      // A day at most, in whole seconds: a value that is none is refused as
      // such.
      {{"--wait=86401"},
       Action::kRefuse,
       300,
       "--wait needs a whole number of seconds from 0 to 86400, not '86401'"},
      {{"--wait=99999999999999999999999"},
       Action::kRefuse,
       300,
       "--wait needs a whole number of seconds from 0 to 86400, not "
       "'99999999999999999999999'"},
      {{"--wait="},
       Action::kRefuse,
       300,
       "--wait needs a whole number of seconds from 0 to 86400, not ''"},
      {{"--wait=abc"},
       Action::kRefuse,
       300,
       "--wait needs a whole number of seconds from 0 to 86400, not 'abc'"},
      {{"--wait=-1"},
       Action::kRefuse,
       300,
       "--wait needs a whole number of seconds from 0 to 86400, not '-1'"},
      {{"--wait=1.5"},
       Action::kRefuse,
       300,
       "--wait needs a whole number of seconds from 0 to 86400, not '1.5'"},
      {{"--wait=5s"},
       Action::kRefuse,
       300,
       "--wait needs a whole number of seconds from 0 to 86400, not '5s'"},
      // Or as the next argument, as getopt takes an option's value.
      {{"--wait", "5"}, Action::kRun, 5},
      {{"--wait", "-n"},
       Action::kRefuse,
       300,
       "--wait needs a whole number of seconds from 0 to 86400, not '-n'"},
      {{"--wait"},
       Action::kRefuse,
       300,
       "--wait needs a whole number of seconds from 0 to 86400"},
      {{"--waits=5"},
       Action::kRefuse,
       300,
       "unknown argument '--waits=5'; see tevo --help"},
      {{"-w5"},
       Action::kRefuse,
       300,
       "unknown argument '-w5'; see tevo --help"},
      // Abbreviated, with its value either way.
      {{"--wa=9"}, Action::kRun, 9},
      {{"--w", "9"}, Action::kRun, 9},
      {{"--wai"},
       Action::kRefuse,
       300,
       "--wait needs a whole number of seconds from 0 to 86400"},
      {{"--wai=x"},
       Action::kRefuse,
       300,
       "--wait needs a whole number of seconds from 0 to 86400, not 'x'"},
      {{"-n", "--wait=5", "--wait", "7"}, Action::kRun, 7},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(Trace(c.arguments));
    const CommandLine command_line = Parse(c.arguments);
    EXPECT_EQ(command_line.action, c.action);
    // When --wait is given twice the later value counts: 5 and then 7 gives 7.
    EXPECT_EQ(command_line.run.lock_wait_seconds, c.wait_seconds);
    EXPECT_EQ(command_line.reason, c.reason);
  }
}

// A platform on which a run would take a measurement, write the output file
// and store LastMeasureTime.
class CommandLineTest : public ::testing::Test {
 protected:
  CommandLineTest() {
    // No LastMeasureTime is stored, so the report below counts as new, and the relative output
    // name lands at /opt/tevo/out.txt.
    platform_.files[u"/opt/tevo/tevo.ini"] = "[main]\nOutFileName=out.txt\n";
    // The second line stands in the place of the last line, which a run leaves alone. Without it
    // the report would be that line and there would be nothing to take.
    platform_.files[u"/work/data.metar"] = "ZZZZ 051000Z 12/M02\nlast\n";
    // 2024-03-05 10:45 UTC.
    platform_.write_times_unix_ms[u"/work/data.metar"] = 1709635500000;
  }

  int Run(std::vector<std::string_view> arguments) {
    return RunCommandLine(platform_, arguments);
  }

  // GoogleTest builds a new fixture object for each test, so changes do not pass from test to
  // test. Within one test the output and the counters add up, so a loop has to clear the output
  // before its next call.
  testing::FakePlatform platform_;
};

TEST_F(CommandLineTest, AnswersWithoutTouchingAFile) {
  const std::string version = std::string("tevo ") + TEVO_VERSION + "\n";
  const struct {
    std::string_view argument;
    int exit_code;
    std::string out;
    std::string err;
  } kCases[] = {
      {"--version", 0, version, ""},
      {"-V", 0, version, ""},
      {"--bogus", 3, "", "tevo: unknown argument '--bogus'; see tevo --help\n"},
      {"data.metar", 3, "",
       "tevo: unknown argument 'data.metar'; see tevo --help\n"},
  };
  const auto files_before = platform_.files;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.argument);
    // The cases share one platform, so the output of the case before must go or the exact
    // comparisons below would fail.
    platform_.stdout_bytes.clear();
    platform_.stderr_bytes.clear();
    EXPECT_EQ(Run({c.argument}), c.exit_code);
    // An answer goes to standard output and a refusal to standard error, with the other stream
    // left empty.
    EXPECT_EQ(platform_.stdout_bytes, c.out);
    EXPECT_EQ(platform_.stderr_bytes, c.err);
  }
  // The counter is not reset between the cases, so zero here covers the four together.
  EXPECT_EQ(platform_.file_calls, 0);
  EXPECT_EQ(platform_.files, files_before);
}

TEST_F(CommandLineTest, HelpSaysWhereTheFilesAreAndWhatTheExitCodesMean) {
  // Both spellings run on the one platform and its counter of file calls runs on: two looks for
  // each help, for the plain and the compressed manual, make up the limit of 4 below.
  for (const std::string_view argument : {"-h", "--help"}) {
    SCOPED_TRACE(argument);
    platform_.stdout_bytes.clear();
    EXPECT_EQ(Run({argument}), 0);
    const std::string& help = platform_.stdout_bytes;
    EXPECT_TRUE(
        help.starts_with("Usage: tevo -c FILE [-n] [--strict] [--accept-file] "
                         "[--wait=SECONDS]\n"))
        << help;
    // The line break in front of the exit codes ties them to the start of a line, so the same
    // words in the middle of another line do not count.
    for (const char* part :
         {"/opt/tevo/tevo.ini\n", "data.metar   in the current folder",
          "-n, --dry-run", "writes neither file", "does not try whether",
          "--wait=SECONDS", "-h, --help", "-V, --version",
          "\n  0  new measurements", "\n  1  data.metar",
          "\n  2  no data.metar", "\n  3  the run failed", "\n  4  --strict",
          "--strict       exit 4", "Manual:    man "}) {
      EXPECT_NE(help.find(part), std::string::npos) << part;
    }
    // Fits a terminal of 80 columns.
    size_t begin = 0;
    // Measures each line in bytes and without its break; 79 leaves the last of the 80 columns
    // free.
    for (size_t end; (end = help.find('\n', begin)) != help.npos;
         begin = end + 1) {
      EXPECT_LE(end - begin, 79u) << help.substr(begin, end - begin);
    }
    // Holds only if the text ends in a line break. Anything behind the last break would have left
    // the loop unmeasured.
    EXPECT_EQ(begin, help.size());
  }
  EXPECT_EQ(platform_.stderr_bytes, "");
  // Each help looks only whether the manual is where it would name it,
  // as installed or compressed.
  EXPECT_LE(platform_.file_calls, 4);
  EXPECT_TRUE(platform_.calls.empty());
}

// The help names the manual and the examples where they were installed:
// beside an executable in <prefix>/bin/ when the manual is there (the
// prefix given at install), else where the build was meant to install them
// (a copy of the executable in a station's folder), when the manual is
// there; else no folder, rather than an empty one.
TEST_F(CommandLineTest, HelpSaysWhereTheManualAndExamplesAre) {
  const std::string configured = TEVO_INSTALL_PREFIX;
  // Expected when no manual is found: the page is named without a folder, and the examples by
  // their place under an unnamed prefix.
  const std::string kNowhere =
      "Manual:    man tevo\n"
      "Examples:  share/doc/tevo/examples/ where tevo was installed\n";
  // Builds the two lines as help prints them. The suffix goes on the manual alone: at("/opt/tevo",
  // ".gz") names /opt/tevo/share/man/man1/tevo.1.gz, and the examples in
  // /opt/tevo/share/doc/tevo/examples/.
  const auto at = [](const std::string& prefix, const char* suffix = "") {
    return "Manual:    man " + prefix + "/share/man/man1/tevo.1" + suffix +
           "\n"
           "Examples:  " +
           prefix + "/share/doc/tevo/examples/\n";
  };
  const struct {
    const char16_t* exe_folder;
    bool manual_there;             // under /opt/tevo and /srv/metar
    bool manual_where_configured;  // under the configured prefix
    std::string names;
    const char* manual = "tevo.1";  // its file name, where it is
  } kCases[] = {
      // Compressed, as a package installs it.
      {u"/opt/tevo/bin/", true, true, at("/opt/tevo", ".gz"), "tevo.1.gz"},
      {u"/srv/metar/LEBL/", false, true, at(configured, ".gz"), "tevo.1.gz"},
      {u"/opt/tevo/bin/", true, true, at("/opt/tevo")},
      {u"/opt/tevo/bin/", true, false, at("/opt/tevo")},
      {u"/opt/tevo/bin/", false, true, at(configured)},
      {u"/srv/metar/LEBL/", true, true, at(configured)},
      {u"/opt/tevo/sbin/", true, true, at(configured)},
      {u"/opt/tevo/bin/", false, false, kNowhere},
      {u"/srv/metar/LEBL/", true, false, kNowhere},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(ToUtf8(c.exe_folder));
    testing::FakePlatform platform;
    platform.exe_folder = c.exe_folder;
    const std::string manual = std::string("/share/man/man1/") + c.manual;
    // The manual is put under both prefixes at once. From /srv/metar/LEBL/ or /opt/tevo/sbin/
    // there is then a manual one level up that must not be named, because the folder is not called
    // bin; those cases expect the configured prefix or none.
    if (c.manual_there) {
      platform.files[FromUtf8("/opt/tevo" + manual)] = ".TH TEVO 1";
      platform.files[FromUtf8("/srv/metar" + manual)] = ".TH TEVO 1";
    }
    // When both manuals are there, an executable in bin/ names its own prefix, so this one counts
    // only where that search finds nothing.
    if (c.manual_where_configured) {
      platform.files[FromUtf8(configured + manual)] = ".TH TEVO 1";
    }
    const auto files = platform.files;
    EXPECT_EQ(RunCommandLine(platform, std::vector<std::string_view>{"-h"}), 0);
    // Looks for both lines as one piece, so the examples must follow the manual directly.
    EXPECT_NE(platform.stdout_bytes.find(c.names), std::string::npos)
        << platform.stdout_bytes;
    EXPECT_EQ(files, platform.files);
  }
}

TEST_F(CommandLineTest, HelpNamesTheSettingsFileARunWouldUse) {
  // The files named with -c are not in the fake, yet help answers with 0, because their paths are
  // worked out and not looked up. From the current folder, /work, "../srv/./LEBL.ini" becomes
  // /srv/LEBL.ini.
  const struct {
    std::vector<std::string_view> arguments;
    std::string names;
  } kCases[] = {
      {{"--help"},
       "  tevo.ini     beside the executable: /opt/tevo/tevo.ini\n"},
      {{"-c", "station.ini", "--help"},
       "  settings     -c, --config: /work/station.ini\n"},
      {{"--config=../srv/./LEBL.ini", "-h"},
       "  settings     -c, --config: /srv/LEBL.ini\n"},
      {{"-c/srv/metar/LEBL/tevo.ini", "-h"},
       "  settings     -c, --config: /srv/metar/LEBL/tevo.ini\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.arguments[0]);
    platform_.stdout_bytes.clear();
    EXPECT_EQ(Run(c.arguments), 0);
    EXPECT_NE(platform_.stdout_bytes.find(c.names), std::string::npos)
        << platform_.stdout_bytes;
  }
  // Not even a named file is looked at.
  EXPECT_TRUE(platform_.calls.empty());
}

// The named settings file's folder is the setup: its relative output file,
// its lock. The settings beside the executable stay as they are.
TEST_F(CommandLineTest, NamedSettingsFileServesInPlaceOfTevoIni) {
  // There is no LastMeasureTime in this text, so finding one after the run shows that the time was
  // stored in this file.
  platform_.files[u"/srv/metar/LEBL/station.ini"] =
      "[main]\nOutFileName=out.txt\nConfShowInfo=0\nTemplate=%te%\n";
  // auto makes a copy here. A reference would follow the file, and the comparison after the run
  // would hold whatever was written.
  const auto tevo_ini = platform_.files[u"/opt/tevo/tevo.ini"];
  EXPECT_EQ(Run({"--config", "../srv/metar/LEBL/station.ini"}), 0);
  // The output opens with the UTF-8 byte order mark. The literal is split behind it because a hex
  // escape runs on over any hex digits that follow, so the 12 would be read as part of it. That 12
  // is the temperature from 12/M02.
  EXPECT_EQ(platform_.files[u"/srv/metar/LEBL/out.txt"],
            "\xEF\xBB\xBF"
            "12 \r\n");
  EXPECT_NE(
      platform_.files[u"/srv/metar/LEBL/station.ini"].find("LastMeasureTime="),
      std::string::npos);
  EXPECT_EQ(platform_.files[u"/opt/tevo/tevo.ini"], tevo_ini);
  // Asked with contains, since operator[] would add an empty entry for a file that is not there.
  EXPECT_FALSE(platform_.files.contains(u"/opt/tevo/out.txt"));
  ASSERT_FALSE(platform_.calls.empty());
  // The lock is the first step in the log, and it is on the folder of the named settings file, not
  // on the executable's.
  EXPECT_EQ(platform_.calls.front(), "lock /srv/metar/LEBL/");
}

TEST_F(CommandLineTest, NamedSettingsFileThatCannotBeReadTouchesNothing) {
  const struct {
    const char* name;
    std::string_view argument;
    // 0 lets reads succeed, so the first case fails because its file is not there. The second
    // names a file that does exist, so its error 13 comes from the read.
    int fail_read;
    // Expected on standard output and ending in CR LF, unlike a refused argument, which is told on
    // standard error with a plain LF.
    std::string line;
  } kCases[] = {
      {"missing", "--config=/srv/gone.ini", 0,
       "EFOpenError: Cannot open file \"/srv/gone.ini\". error 2\r\n"},
      {"unreadable", "--config=/opt/tevo/tevo.ini", EACCES,
       "EFOpenError: Cannot open file \"/opt/tevo/tevo.ini\". error 13\r\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    testing::FakePlatform platform;
    // The setup is copied into a platform of its own, so a read failure set for one case does not
    // reach the next, and platform_ stays untouched as the measure for the comparison below.
    platform.files = platform_.files;
    platform.write_times_unix_ms = platform_.write_times_unix_ms;
    platform.fail_read = c.fail_read;
    EXPECT_EQ(
        RunCommandLine(platform, std::vector<std::string_view>{c.argument}), 3);
    EXPECT_EQ(platform.stdout_bytes, c.line);
    EXPECT_EQ(platform.files, platform_.files);
    // An empty log means that the folder was not even locked when the settings could not be read.
    EXPECT_TRUE(platform.calls.empty());
  }
}

TEST_F(CommandLineTest, AnswerThatCannotBeWrittenFails) {
  // EPIPE is error 32 on Linux, the number in the message. The message goes to standard error, as
  // the stream that failed cannot carry it.
  platform_.fail_stdout = EPIPE;
  EXPECT_EQ(Run({"--version"}), 3);
  EXPECT_EQ(platform_.stderr_bytes,
            "tevo: Cannot write to standard output. error 32\n");
}

TEST_F(CommandLineTest, DryRunTakesTheMeasurementButWritesNoFile) {
  const auto files_before = platform_.files;
  EXPECT_EQ(Run({"--dry-run"}), 0);
  // Made from 051000Z and 12/M02: the report gives day, hour and minute, the year and month are
  // those of the file's last-write time, and M02 is written as -02.
  EXPECT_NE(platform_.stdout_bytes.find("2024-03-05T10:00:00.000Z, 12, -02"),
            std::string::npos)
      << platform_.stdout_bytes;
  EXPECT_EQ(platform_.files, files_before);

  // The same platform run without the option does change files, which shows that the dry run had
  // something to write and left the measurement to be taken.
  EXPECT_EQ(Run({}), 0);
  EXPECT_NE(platform_.files, files_before);
}

}  // namespace
}  // namespace tevo
