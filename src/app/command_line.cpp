#include "app/command_line.h"

#include <optional>
#include <string>
#include <utility>

#include "app/run.h"
#include "app/run_state.h"
#include "common/text.h"

namespace tevo {

namespace {

constexpr int64_t kLongestWait = 86400;  // a day, in seconds
constexpr std::string_view kWait = "--wait";
constexpr std::string_view kConfig = "--config";

// The seconds of "--wait=SECONDS": digits only, up to a day.
std::optional<int64_t> WaitSeconds(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  int64_t seconds = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    seconds = seconds * 10 + (c - '0');
    if (seconds > kLongestWait) return std::nullopt;
  }
  return seconds;
}

// `command_line` as read so far, ending in the refusal of `argument`.
CommandLine Refusal(CommandLine command_line, std::string_view argument,
                    std::string reason) {
  command_line.action = CommandLine::Action::kRefuse;
  command_line.refused = argument;
  command_line.reason = std::move(reason);
  return command_line;
}

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string_view> arguments) {
  CommandLine command_line;
  const std::string wait_needs =
      "--wait needs a whole number of seconds from 0 to " +
      std::to_string(kLongestWait);
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument == "-n" || argument == "--dry-run") {
      command_line.run.dry_run = true;
    } else if (argument == kWait || argument.starts_with("--wait=")) {
      // "--wait=SECONDS", or "--wait SECONDS" as getopt takes an option's
      // value.
      std::string_view value;
      if (argument.size() > kWait.size()) {
        value = argument.substr(kWait.size() + 1);
      } else if (i + 1 < arguments.size()) {
        value = arguments[++i];
      } else {
        return Refusal(command_line, argument, wait_needs);
      }
      const std::optional<int64_t> wait = WaitSeconds(value);
      if (!wait) {
        return Refusal(command_line, argument,
                       wait_needs + ", not '" + std::string(value) + "'");
      }
      command_line.run.lock_wait_seconds = *wait;
    } else if (argument.starts_with("-c") || argument == kConfig ||
               argument.starts_with("--config=")) {
      // "-c FILE", "-cFILE", "--config=FILE" and "--config FILE", as getopt
      // takes them.
      std::string_view value;
      bool given = true;
      if (argument.starts_with("--config=")) {
        value = argument.substr(kConfig.size() + 1);
      } else if (argument.starts_with("-c") && argument.size() > 2) {
        value = argument.substr(2);
      } else if (i + 1 < arguments.size()) {
        value = arguments[++i];
      } else {
        given = false;
      }
      // An empty name would silently mean the default tevo.ini.
      if (!given || value.empty()) {
        return Refusal(
            command_line, argument,
            std::string(argument.starts_with("--") ? kConfig : "-c") +
                " needs the name of a settings file");
      }
      command_line.config_argument = value;
    } else if (argument == "-h" || argument == "--help") {
      command_line.action = CommandLine::Action::kHelp;
      return command_line;
    } else if (argument == "-V" || argument == "--version") {
      command_line.action = CommandLine::Action::kVersion;
      return command_line;
    } else {
      return Refusal(
          command_line, argument,
          "unknown argument '" + std::string(argument) + "'; see tevo --help");
    }
  }
  return command_line;
}

namespace {

// `folder` of the installation at `prefix`: GNUInstallDirs gives folders
// relative to the prefix unless set absolute.
std::u16string UnderPrefix(std::u16string_view prefix,
                           std::string_view folder) {
  return folder.starts_with('/')
             ? Ascii(folder)
             : std::u16string(prefix) + u"/" + Ascii(folder);
}

bool HasManual(Platform& platform, std::u16string_view prefix) {
  FileVersion version;
  return platform
      .FileVersionOf(UnderPrefix(prefix, TEVO_INSTALL_MANDIR) + u"/man1/tevo.1",
                     &version)
      .ok();
}

}  // namespace

std::optional<std::u16string> InstalledPrefix(Platform& platform,
                                              std::u16string_view exe_folder) {
  // A binary in <prefix>/<bindir>/, beside which the manual lies.
  const std::u16string bin = Ascii(TEVO_INSTALL_BINDIR);
  if (exe_folder.size() >= bin.size() + 2) {
    const std::u16string_view folder =
        exe_folder.substr(0, exe_folder.size() - 1);
    if (folder.ends_with(bin) &&
        folder[folder.size() - bin.size() - 1] == exe_folder.back()) {
      const std::u16string prefix(
          folder.substr(0, folder.size() - bin.size() - 1));
      if (HasManual(platform, prefix)) return prefix;
    }
  }
  const std::u16string configured = Ascii(TEVO_INSTALL_PREFIX);
  if (HasManual(platform, configured)) return configured;
  return std::nullopt;
}

std::u16string HelpText(std::u16string_view settings_file, bool named,
                        const std::optional<std::u16string>& prefix) {
  // Named only where they are, so that a copy of a binary installed
  // elsewhere sends nobody to an empty folder.
  const std::u16string where =
      prefix ? u"Manual:    man " + UnderPrefix(*prefix, TEVO_INSTALL_MANDIR) +
                   u"/man1/tevo.1\n"
                   u"Examples:  " +
                   UnderPrefix(*prefix, TEVO_INSTALL_DOCDIR) + u"/examples/\n"
             : u"Manual:    man tevo\n"
               u"Examples:  share/doc/tevo/examples/ where tevo was "
               u"installed\n";
  const std::u16string settings =
      named ? u"  settings     -c, --config: " + std::u16string(settings_file) +
                  u"\n"
            : u"  tevo.ini     beside the executable: " +
                  std::u16string(settings_file) + u"\n";
  return u"Usage: tevo [-n] [--wait=SECONDS]\n"
         u"       tevo -c FILE [-n] [--wait=SECONDS]\n"
         u"       tevo -h | -V\n"
         u"\n"
         u"Takes the reports of data.metar in the current folder that are "
         u"new since the\n"
         u"last run, writes one line per temperature and dew-point "
         u"measurement into the\n"
         u"output file and stores the time of the newest one in the settings "
         u"file.\n"
         u"\n" +
         settings +
         u"  data.metar   in the current folder\n"
         u"  output file  OutFileName of the settings: an absolute path, or "
         u"one\n"
         u"               relative to the folder of the settings file\n"
         u"\n"
         u"Options:\n"
         u"  -n, --dry-run  a whole run that writes neither file; it does not "
         u"try whether\n"
         u"                 they can be written\n"
         u"  --wait=SECONDS how long to wait for another run in the same "
         u"setup to end\n"
         u"                 (0 to 86400; 300 when not given); then the run "
         u"fails\n"
         u"  -c FILE, --config=FILE\n"
         u"                 the settings file in place of tevo.ini beside the "
         u"executable;\n"
         u"                 it must exist\n"
         u"  -h, --help     print this text\n"
         u"  -V, --version  print the version\n"
         u"\n"
         u"Exit codes:\n"
         u"  0  new measurements were taken and written (or an interrupted "
         u"run's put in\n"
         u"     place)\n"
         u"  1  data.metar is not newer than the last measurement, or it "
         u"changed while it\n"
         u"     was read\n"
         u"  2  no data.metar, or no new measurement in it\n"
         u"  3  the run failed (its error line says why), or an argument was "
         u"refused\n"
         u"\n"
         u"Run every time under the same locale (LC_ALL): tevo.ini keeps the "
         u"time in its\n"
         u"format.\n"
         u"\n" +
         where + u"           (tevo.ini, feed recipes, systemd units)\n";
}

namespace {

// Help and version go to standard output; a failed write is said on
// standard error, like a run's.
int Answer(Platform& platform, std::u16string_view text) {
  const OsError error =
      platform.WriteStdout(platform.encoding().EncodeConsole(text));
  if (error.ok()) return kExitTaken;
  platform.WriteStderr(
      "tevo: " +
      platform.encoding().EncodeNarrow(u"Cannot write to standard output. " +
                                       ErrorTextInLine(platform, error)) +
      "\n");
  return kExitFailed;
}

}  // namespace

int RunCommandLine(Platform& platform,
                   std::span<const std::string_view> arguments) {
  const CommandLine command_line = ParseCommandLine(arguments);
  switch (command_line.action) {
    case CommandLine::Action::kRun: {
      RunOptions options = command_line.run;
      if (!command_line.config_argument.empty()) {
        options.config_file =
            platform.ArgumentText(command_line.config_argument);
      }
      return RunTevo(platform, options);
    }
    case CommandLine::Action::kHelp: {
      std::u16string exe_folder;
      const OsError error = platform.ExeFolder(&exe_folder);
      const std::optional<std::u16string> prefix =
          InstalledPrefix(platform, error.ok() ? exe_folder : u"");
      if (!command_line.config_argument.empty()) {
        return Answer(platform,
                      HelpText(platform.FullPath(platform.ArgumentText(
                                   command_line.config_argument)),
                               true, prefix));
      }
      if (!error.ok()) {
        return Answer(platform, HelpText(u"<not found: " +
                                             ErrorTextInLine(platform, error) +
                                             u">/tevo.ini",
                                         false, prefix));
      }
      return Answer(platform,
                    HelpText(exe_folder + u"tevo.ini", false, prefix));
    }
    case CommandLine::Action::kVersion:
      return Answer(platform, u"tevo " + Ascii(TEVO_VERSION) + u"\n");
    case CommandLine::Action::kRefuse:
      platform.WriteStderr("tevo: " + command_line.reason + "\n");
      return kExitFailed;
  }
  return kExitFailed;
}

}  // namespace tevo
