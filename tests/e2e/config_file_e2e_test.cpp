// A settings file named on the command line: one installed binary, any
// number of stations, each a folder of its own with its settings, its
// output file and its lock, none of them beside the executable.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/tevo_runner.h"

namespace tevo::testing {
namespace {

namespace fs = std::filesystem;

constexpr char kSep = TevoSandbox::kSeparator;
constexpr const char* kExe = Platformed("tevo", "tevo.exe");

// The three reports of 5 March 2024, and a last line never visited.
constexpr char kReports[] =
    "ZZZZ 050930Z 24009KT 11/M01 Q1015\n"
    "ZZZZ 051000Z 25010KT 12/M02 Q1014\n"
    "ZZZZ 051030Z 25011KT 13/M02 Q1014\n"
    "last\n";
// The byte-order mark of an output file under kDefaultLocale: UTF-8 here,
// the ANSI code page 1252 in Wine's en-US.
constexpr const char* kBom = Platformed("\xEF\xBB\xBF", "");
constexpr char kOutputLines[] =
    "2024-03-05T10:30:00.000Z 13 -02 \r\n"
    "2024-03-05T10:00:00.000Z 12 -02 \r\n"
    "2024-03-05T09:30:00.000Z 11 -01 \r\n";
// LastMeasureTime as the runs write it: in the C locale, and in Wine's
// en-US with its M/d/yyyy short date and 12-hour clock.
constexpr const char* kHalfPastTen =
    Platformed("03/05/24 10:30:00", "3/5/2024 10:30:00 AM");

// Settings that take the reports after 09:00 into `out`.
std::string Settings(const std::string& out) {
  return "[main]\nConfShowInfo=0\nConfShowData=0\nTemplate=%dt% %te% %dp%\n"
         "OutFileName=" +
         out + "\nLastMeasureTime=03/05/24 09:00:00\n";
}
std::string SettingsAfter(const std::string& out) {
  return "[main]\nConfShowInfo=0\nConfShowData=0\nTemplate=%dt% %te% %dp%\n"
         "OutFileName=" +
         out + "\nLastMeasureTime=" + kHalfPastTen + "\n";
}

// A sandbox with no tevo.ini beside the executable and a station folder
// etc/ beside bin/ and work/ for the settings file.
class ConfigSandbox : public TevoSandbox {
 public:
  ConfigSandbox() {
    fs::create_directory(etc());
    WriteReports(kReports, 2024, 3, 5, 10, 45);
  }
  std::string etc() const { return root() + kSep + "etc"; }
  std::string in_etc(const std::string& name) const {
    return etc() + kSep + name;
  }
};

// The user whom folder modes stop: root passes every mode, so it gives the
// run to `nobody`; anyone else runs it as is.
std::optional<RunOptions::Identity> Unprivileged() {
  if (!TevoSandbox::RunAsRoot()) return std::nullopt;
  return RunOptions::Identity{65534, 65534};
}

// Every spelling of the option, a path from the working folder or an
// absolute one, and an output file relative to the settings file's folder
// or absolute. The executable's folder takes nothing, even where it may
// not be written.
TEST(ConfigFileE2E, NamedSettingsFileServesInPlaceOfTevoIni) {
  const std::string rel = std::string("..") + kSep + "etc" + kSep + "st.ini";
  const struct {
    const char* name;
    std::vector<std::string> spelling;  // "@" stands for the path
    bool relative_path;
    bool absolute_out;
  } kCases[] = {
      {"-c FILE", {"-c", "@"}, false, false},
      {"-cFILE", {"-c@"}, false, false},
      {"--config=FILE", {"--config=@"}, false, false},
      {"--config FILE", {"--config", "@"}, false, false},
      {"relative path", {"--config", "@"}, true, false},
      {"relative -cFILE", {"-c@"}, true, false},
      {"absolute output", {"-c", "@"}, false, true},
      {"relative path, absolute output", {"--config=@"}, true, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ConfigSandbox box;
    const std::string other = box.root() + kSep + "elsewhere";
    fs::create_directory(other);
    const std::string out_name =
        c.absolute_out ? other + kSep + "out.csv" : "out.csv";
    const std::string out_path =
        c.absolute_out ? other + kSep + "out.csv" : box.in_etc("out.csv");
    TevoSandbox::WriteFile(box.in_etc("st.ini"), Settings(out_name));
    const std::string path = c.relative_path ? rel : box.in_etc("st.ini");
    std::vector<std::string> arguments;
    for (const std::string& part : c.spelling) {
      const size_t at = part.find('@');
      arguments.push_back(at == part.npos ? part : part.substr(0, at) + path);
    }
    const auto user = Unprivileged();
    if (user) box.GiveTo(user->uid, user->gid);
    if (TevoSandbox::Supports(Feature::kFileModes)) {
      fs::permissions(box.bin(), fs::perms(0555));
    }

    const RunResult taken = RunWith(box, arguments, user);
    EXPECT_EQ(0, taken.exit_code) << taken.out << taken.err;
    EXPECT_EQ("", taken.out);
    EXPECT_EQ(std::string(kBom) + kOutputLines, box.ReadFile(out_path));
    EXPECT_EQ(IniAsWritten(SettingsAfter(out_name)),
              IniAsWritten(box.ReadFile(box.in_etc("st.ini"))));
    // The next run reads what this one stored there: nothing newer.
    EXPECT_EQ(1, RunWith(box, arguments, user).exit_code);

    fs::permissions(box.bin(), fs::perms(0755));
    EXPECT_EQ(kExe, TevoSandbox::ListFolder(box.bin()));
    EXPECT_EQ("data.metar", TevoSandbox::ListFolder(box.work()));
    // The state of the settings lies beside them, as the lock does.
    EXPECT_EQ(c.absolute_out ? ".st.ini.tevo-state st.ini"
                             : ".st.ini.tevo-state out.csv st.ini",
              TevoSandbox::ListFolder(box.etc()));
  }
}

// Only the default tevo.ini may be missing: a named file that cannot be
// read is an error line and exit 3, and nothing is created or changed.
TEST(ConfigFileE2E, NamedSettingsFileThatCannotBeReadTouchesNothing) {
  const struct {
    const char* name;
    std::string file;  // under etc/
    std::vector<std::string> before;
    bool unreadable = false;
  } kCases[] = {
      {"missing", "st.ini", {}},
      {"missing, dry run", "st.ini", {"-n"}},
      {"its folder missing", std::string("gone") + kSep + "st.ini", {}},
      {"a folder", "sub", {}},
      {"unreadable", "st.ini", {}, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.unreadable && !TevoSandbox::Supports(Feature::kFileModes)) {
      // Windows' read-only attribute leaves a file readable.
      continue;
    }
    ConfigSandbox box;
    fs::create_directory(box.in_etc("sub"));
    box.WriteIni(Settings("out.csv"));
    TevoSandbox::WriteFile(box.in_bin("out.csv"), "old output");
    std::optional<RunOptions::Identity> user;
    if (c.unreadable) {
      TevoSandbox::WriteFile(box.in_etc(c.file), Settings("out.csv"));
      user = Unprivileged();
      if (user) box.GiveTo(user->uid, user->gid);
      fs::permissions(box.in_etc(c.file), fs::perms::none);
    }
    const std::string bin = TevoSandbox::ListFolder(box.bin());
    const std::string etc = TevoSandbox::ListFolder(box.etc());
    std::vector<std::string> arguments = c.before;
    arguments.push_back("--config=" + box.in_etc(c.file));

    const RunResult result = RunWith(box, arguments, user);
    EXPECT_EQ(3, result.exit_code);
    EXPECT_TRUE(result.out.starts_with("EFOpenError: Cannot open file \"" +
                                       box.in_etc(c.file) + "\". "))
        << result.out;
    EXPECT_TRUE(result.out.ends_with("\r\n")) << result.out;
    // The error line goes to standard error too.
    EXPECT_EQ("tevo: " + result.out.substr(0, result.out.size() - 2) + "\n",
              result.err);
    if (c.unreadable) {
      fs::permissions(box.in_etc(c.file), fs::perms(0644));
      EXPECT_EQ(Settings("out.csv"), box.ReadFile(box.in_etc(c.file)));
    }
    EXPECT_EQ(bin, TevoSandbox::ListFolder(box.bin()));
    EXPECT_EQ(etc, TevoSandbox::ListFolder(box.etc()));
    EXPECT_EQ("data.metar", TevoSandbox::ListFolder(box.work()));
    EXPECT_EQ(Settings("out.csv"), box.ReadFile(box.ini_path()));
    EXPECT_EQ("old output", box.ReadFile(box.in_bin("out.csv")));
  }
}

// A settings file whose path holds characters beyond ASCII, some of them
// beyond the ANSI code pages of Windows: the file the argument names is the
// one read and written, also where the locale's character set cannot
// hold them (the path's bytes are kept as they are).
TEST(ConfigFileE2E, PathBeyondAscii) {
  const struct {
    const char* locale;
    const char* bom;
  } kCases[] = {
      {kDefaultLocale, kBom},
      {"C", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.locale);
    // On Windows a run in another locale is started through a shell, which
    // takes the arguments in this process's code page.
    if (c.locale != std::string(kDefaultLocale) && Platformed(false, true)) {
      continue;
    }
    ConfigSandbox box;
    const std::u8string name = u8"Станция-Ж-é";
    const std::string name_bytes(name.begin(), name.end());
    const fs::path folder = fs::path(box.root()) / fs::path(name);
    ASSERT_TRUE(fs::create_directory(folder));
    {
      std::ofstream settings(folder / "st.ini", std::ios::binary);
      settings << Settings("out.csv");
    }
    RunOptions options;
    options.locale = c.locale;
    options.utf8_arguments = true;
    options.arguments = {"-c",
                         box.root() + kSep + name_bytes + kSep + "st.ini"};
    const RunResult result = box.Run(options);
    EXPECT_EQ(0, result.exit_code) << result.out << result.err;
    std::ifstream out(folder / "out.csv", std::ios::binary);
    std::stringstream bytes;
    bytes << out.rdbuf();
    EXPECT_EQ(std::string(c.bom) + kOutputLines, bytes.str());
    std::ifstream settings(folder / "st.ini", std::ios::binary);
    std::stringstream stored;
    stored << settings.rdbuf();
    EXPECT_EQ(IniAsWritten(SettingsAfter("out.csv")),
              IniAsWritten(stored.str()));
  }
}

// The help names the settings file that a run would use, named or not,
// whether it is there or not, and touches no file.
// What sends a user to the settings file names the one the run used.
TEST(ConfigFileE2E, WarningsNameTheSettingsFile) {
  ConfigSandbox box;
  box.WriteReports(
      "ZZZZ 050923Z 11/M01\nZZZZ 050953Z 12/M02\nZZZZ 051023Z 13/M02\n"
      "last\n",
      2024, 3, 5, 10, 45);
  TevoSandbox::WriteFile(box.in_etc("st.ini"),
                         "[main]\nTemplte=%dt%\nOutFileName=out.csv\n");
  const RunResult result = RunWith(box, {"-c", box.in_etc("st.ini")});
  EXPECT_EQ(2, result.exit_code) << result.out;
  EXPECT_EQ(
      "tevo: st.ini line 2: Templte is not a setting tevo reads; did you "
      "mean Template?\n"
      "tevo: 3 of the 3 reports visited were passed over: most lie at "
      "minutes off the 30-minute slots; set SlotMinutes=1 in st.ini to place "
      "each at its own minute\n",
      result.err);
}

TEST(ConfigFileE2E, HelpNamesTheSettingsFileARunWouldUse) {
  ConfigSandbox box;
  const std::string rel = std::string("..") + kSep + "etc" + kSep + "st.ini";
  const struct {
    std::vector<std::string> arguments;
    std::string names;
  } kCases[] = {
      {{"--help"},
       "  tevo.ini     beside the executable: " + box.ini_path() + "\n"},
      {{"-c", box.in_etc("st.ini"), "--help"},
       "  settings     -c, --config: " + box.in_etc("st.ini") + "\n"},
      {{"--config=" + rel, "-h"},
       "  settings     -c, --config: " + box.in_etc("st.ini") + "\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.arguments[0]);
    const RunResult result = RunWith(box, c.arguments);
    EXPECT_EQ(0, result.exit_code);
    EXPECT_NE(std::string::npos, result.out.find(c.names)) << result.out;
    EXPECT_EQ(kExe, TevoSandbox::ListFolder(box.bin()));
    EXPECT_EQ("", TevoSandbox::ListFolder(box.etc()));
  }
}

}  // namespace
}  // namespace tevo::testing
