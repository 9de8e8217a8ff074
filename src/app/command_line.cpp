/*
 * Turns the argument list into a CommandLine value and then acts on it as a run, a check, a help
 * or version text, or a refusal. ParseCommandLine matches arguments against the kOptions table,
 * whose entries hold small functions that check a value and store it in the CommandLine; parsing
 * uses no platform service. RunCommandLine parses first and branches on the action afterwards, so
 * a mistake in the last argument still stops a run that the first ones asked for. The name of the
 * settings file stays raw bytes until RunCommandLine has the platform turn it into text.
 */
#include "app/command_line.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/check.h"
#include "app/installation.h"
#include "app/run.h"
#include "app/run_state.h"
#include "common/text.h"

namespace tevo {

namespace {

// Bounds the loop in WaitSeconds and is printed in the refusal of --wait, so those two agree by
// themselves. HelpText spells the number out and has to be changed by hand.
constexpr int64_t kLongestWait = 86400;  // a day, in seconds

// The seconds of "--wait=SECONDS": digits only, up to a day.
std::optional<int64_t> WaitSeconds(std::string_view digits) {
  // Without this test the loop would not run at all and "--wait=" would count as 0 seconds.
  if (digits.empty()) return std::nullopt;
  int64_t seconds = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    seconds = seconds * 10 + (c - '0');
    // Tested after each digit so that a long string of digits cannot overflow: seconds is at most
    // 86400 before a step, which then gives at most 864009. "90000" is refused at its fifth digit,
    // while "0060" passes as 60.
    if (seconds > kLongestWait) return std::nullopt;
  }
  return seconds;
}

// What an option does to the command line, given its value (none when it
// takes one and the arguments ended before it); the reason of a refusal
// when the value is not one it takes.
using ApplyOption = std::optional<std::string> (*)(
    std::optional<std::string_view> value, CommandLine* command_line);

// One option as getopt_long knows it: its letter (0 for none), its long
// name without "--", and whether it takes a value.
struct Option {
  char letter;
  std::string_view name;
  // Decides whether the parser may consume the argument that follows; where it is false, a value
  // attached with "=" is refused.
  bool takes_value;
  // Called while arguments are still being read, so it only notes things in the CommandLine. The
  // text it returns becomes CommandLine::reason.
  ApplyOption apply;
};

// The order shows only in the list of an ambiguity message. Letters have to differ, since
// WithLetter returns the first match. An option given twice is applied twice: the last --wait or
// --config wins, but a bad value in an earlier one is still refused.
const Option kOptions[] = {
    {'n', "dry-run", false,
     [](std::optional<std::string_view>,
        CommandLine* command_line) -> std::optional<std::string> {
       command_line->run.dry_run = true;
       return std::nullopt;
     }},
    {0, "wait", true,
     [](std::optional<std::string_view> value,
        CommandLine* command_line) -> std::optional<std::string> {
       // Built before the value is looked at because both refusals begin with it: "--wait" as the
       // last argument gives it alone, "--wait=5m" adds ", not '5m'".
       std::string needs = "--wait needs a whole number of seconds from 0 to " +
                           std::to_string(kLongestWait);
       if (!value) return needs;
       const std::optional<int64_t> wait = WaitSeconds(*value);
       if (!wait) return needs + ", not '" + std::string(*value) + "'";
       command_line->run.lock_wait_seconds = *wait;
       return std::nullopt;
     }},
    {'c', "config", true,
     [](std::optional<std::string_view> value,
        CommandLine* command_line) -> std::optional<std::string> {
       // An empty name would stand for the default settings file.
       if (!value || value->empty()) {
         return "--config needs the name of a settings file";
       }
       command_line->config_argument = *value;
       return std::nullopt;
     }},
    {0, "check", false,
     [](std::optional<std::string_view>,
        CommandLine* command_line) -> std::optional<std::string> {
       command_line->run.check = true;
       return std::nullopt;
     }},
    {0, "accept-file", false,
     [](std::optional<std::string_view>,
        CommandLine* command_line) -> std::optional<std::string> {
       command_line->run.accept_file = true;
       return std::nullopt;
     }},
    {0, "strict", false,
     [](std::optional<std::string_view>,
        CommandLine* command_line) -> std::optional<std::string> {
       command_line->run.strict = true;
       return std::nullopt;
     }},
    {'h', "help", false,
     [](std::optional<std::string_view>,
        CommandLine* command_line) -> std::optional<std::string> {
       // Only the first of help and version sets the action, so "-Vh" prints the version. Either
       // one also wins over --check, whose flag RunCommandLine reads only for kRun.
       if (command_line->action == CommandLine::Action::kRun) {
         command_line->action = CommandLine::Action::kHelp;
       }
       return std::nullopt;
     }},
    {'V', "version", false,
     [](std::optional<std::string_view>,
        CommandLine* command_line) -> std::optional<std::string> {
       if (command_line->action == CommandLine::Action::kRun) {
         command_line->action = CommandLine::Action::kVersion;
       }
       return std::nullopt;
     }},
};

const Option* WithLetter(char letter) {
  for (const Option& option : kOptions) {
    // Options without a letter hold 0; the first test keeps a zero character in an argument from
    // matching them.
    if (option.letter != 0 && option.letter == letter) return &option;
  }
  return nullptr;
}

// The options whose long name `name` spells or begins: the one it spells
// alone, else every one it abbreviates.
std::vector<const Option*> Named(std::string_view name) {
  std::vector<const Option*> found;
  // Reached by an argument such as "--=x". Every name starts with the empty string, so without
  // this test the argument would be called ambiguous among all options, not unknown.
  if (name.empty()) return found;
  for (const Option& option : kOptions) {
    // An exact name drops what was gathered, so an option stays reachable even if a longer name
    // begins with it. "con" finds config alone; "c" finds config and check.
    if (option.name == name) return {&option};
    if (option.name.starts_with(name)) found.push_back(&option);
  }
  return found;
}

// `command_line` as read so far, ending in the refusal of `argument`.
CommandLine Refusal(CommandLine command_line, std::string_view argument,
                    std::string reason) {
  // Works on a copy of the caller's CommandLine. Options applied earlier stay set in it, but for
  // this action RunCommandLine uses only the reason.
  command_line.action = CommandLine::Action::kRefuse;
  command_line.refused = argument;
  command_line.reason = std::move(reason);
  return command_line;
}

std::string Unknown(std::string_view argument) {
  return "unknown argument '" + std::string(argument) + "'; see tevo --help";
}

std::string Ambiguous(std::string_view name,
                      const std::vector<const Option*>& options) {
  std::string could_be;
  for (size_t i = 0; i < options.size(); ++i) {
    // The last separator is " or ", those before it are commas: three names read "--a, --b or
    // --c", two read "--a or --b".
    if (i > 0) could_be += i + 1 < options.size() ? ", " : " or ";
    could_be += "--" + std::string(options[i]->name);
  }
  return "option '--" + std::string(name) + "' is ambiguous: it could be " +
         could_be + "; see tevo --help";
}

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string_view> arguments) {
  CommandLine command_line;
  bool options_ended = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // An option's value that is not in its argument is the next one, as
    // getopt takes it, whatever it looks like.
    const auto next = [&]() -> std::optional<std::string_view> {
      // Moves the index of the outer loop, so the value is not read again as an option of its own.
      if (i + 1 < arguments.size()) return arguments[++i];
      return std::nullopt;
    };
    // Applies `option`; false when it refused. Help and version are only
    // noted: they answer once every option is read, so that "--help -c
    // FILE" names FILE.
    const auto apply = [&](const Option& option,
                           std::optional<std::string_view> value) {
      if (std::optional<std::string> reason =
              option.apply(value, &command_line)) {
        // The refusal is tied to the argument that holds the option, even when the bad value came
        // from the one after it.
        command_line = Refusal(command_line, argument, std::move(*reason));
        return false;
      }
      return true;
    };
    // tevo takes no operand: not before "--", not after it, and neither
    // "-" nor "" (which getopt would take for operands).
    if (options_ended || argument.size() < 2 || argument[0] != '-') {
      return Refusal(command_line, argument, Unknown(argument));
    }
    // Seen here only where it is not a value: in "-c --" the two dashes are taken as the file
    // name. Once the options have ended, a further argument fails the test above.
    if (argument == "--") {
      options_ended = true;
    } else if (argument.starts_with("--")) {
      const std::string_view body = argument.substr(2);
      const size_t equals = body.find('=');
      // With no "=", equals is npos and this is the whole body. Only the first "=" splits, so
      // "--config=a=b" names the file "a=b".
      const std::string_view name = body.substr(0, equals);
      const std::vector<const Option*> named = Named(name);
      if (named.size() > 1) {
        return Refusal(command_line, argument, Ambiguous(name, named));
      }
      if (named.empty()) {
        return Refusal(command_line, argument, Unknown(argument));
      }
      // Looks for the "=" and not for text after it, so "--dry-run=" is refused just like
      // "--dry-run=1".
      if (equals != body.npos && !named[0]->takes_value) {
        return Refusal(command_line, argument,
                       "option '--" + std::string(named[0]->name) +
                           "' doesn't allow an argument; see tevo --help");
      }
      const Option& option = *named[0];
      std::optional<std::string_view> value;
      if (equals != body.npos) {
        // May be empty and is still a value: "--config=" does not go on to take the next argument,
        // and its apply function refuses the empty name.
        value = body.substr(equals + 1);
      } else if (option.takes_value) {
        value = next();
      }
      if (!apply(option, value)) return command_line;
    } else {
      // Letters grouped in one argument; one that takes a value takes the
      // rest of it, or the next argument when nothing is left.
      for (size_t k = 1; k < argument.size(); ++k) {
        const Option* option = WithLetter(argument[k]);
        if (option == nullptr) {
          return Refusal(command_line, argument, Unknown(argument));
        }
        std::optional<std::string_view> value;
        if (option->takes_value) {
          // In "-ncFILE", n is applied at k = 1 and c at k = 2 takes "FILE". An "=" has no meaning
          // here: "-c=FILE" names the file "=FILE".
          value = k + 1 < argument.size() ? argument.substr(k + 1) : next();
          // Ends the loop over the letters; otherwise the characters of the value would be read as
          // options too.
          k = argument.size();
        }
        if (!apply(*option, value)) return command_line;
      }
    }
  }
  return command_line;
}

std::u16string HelpText(std::u16string_view settings_file, bool named,
                        const std::optional<Installation>& installation) {
  // Named only where they are, so that a copy of a binary installed
  // elsewhere sends nobody to an empty folder.
  const std::u16string where =
      installation
          ? u"Manual:    man " + installation->manual +
                u"\n"
                u"Examples:  " +
                UnderPrefix(installation->prefix, TEVO_INSTALL_DOCDIR) +
                u"/examples/\n"
          : u"Manual:    man tevo\n"
            u"Examples:  share/doc/tevo/examples/ where tevo was "
            u"installed\n";
  const std::u16string settings =
      named ? u"  settings     -c, --config: " + std::u16string(settings_file) +
                  u"\n"
            : u"  tevo.ini     beside the executable: " +
                  std::u16string(settings_file) + u"\n";
  // The options and the range of --wait are written out by hand, so a change to kOptions or
  // kLongestWait has to be repeated here.
  return u"Usage: tevo -c FILE [-n] [--strict] [--accept-file] "
         u"[--wait=SECONDS]\n"
         u"       tevo [-n] [--strict] [--accept-file] [--wait=SECONDS]\n"
         u"       tevo [-c FILE] --check\n"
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
         u"  --check        print what needs attention and what the next run "
         u"would take;\n"
         u"                 writes nothing (exit 0: all well, 4: see what it "
         u"says)\n"
         u"  --strict       exit 4 where a check would find something "
         u"needing attention;\n"
         u"                 what is found before the reports are read makes "
         u"the run\n"
         u"                 take nothing (for runs that nobody watches)\n"
         u"  --accept-file  take what is new in data.metar as it is, where it "
         u"does not\n"
         u"                 continue the reports taken before (for this run "
         u"only)\n"
         u"  --wait=SECONDS how long to wait for another run in the same "
         u"setup to end\n"
         u"                 (0 to 86400; 300 when not given); then the run "
         u"fails\n"
         u"  -c FILE, --config=FILE\n"
         u"                 the settings file in place of tevo.ini beside the "
         u"executable;\n"
         u"                 it must exist; an installed tevo needs it\n"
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
         u"  4  --strict: something needs attention (said on standard error)\n"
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
  // A printed answer shares the exit code of a run that took measurements.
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
      // A check is given the settings file alone: --dry-run, --strict, --accept-file and --wait
      // are accepted beside it but do not reach it.
      return options.check ? CheckSetup(platform, options.config_file)
                           : RunTevo(platform, options);
    }
    case CommandLine::Action::kHelp: {
      std::u16string exe_folder;
      const OsError error = platform.ExeFolder(&exe_folder);
      // A failure to find the folder does not end the help: the search gets an empty folder, and
      // the error is shown below only if no option named a settings file.
      const std::optional<Installation> installation =
          FindInstallation(platform, error.ok() ? exe_folder : u"");
      if (!command_line.config_argument.empty()) {
        return Answer(platform,
                      HelpText(platform.FullPath(platform.ArgumentText(
                                   command_line.config_argument)),
                               true, installation));
      }
      if (!error.ok()) {
        return Answer(platform, HelpText(u"<not found: " +
                                             ErrorTextInLine(platform, error) +
                                             u">/tevo.ini",
                                         false, installation));
      }
      // Joined without a separator, so the folder has to end in one.
      return Answer(platform,
                    HelpText(exe_folder + u"tevo.ini", false, installation));
    }
    case CommandLine::Action::kVersion:
      return Answer(platform, u"tevo " + Ascii(TEVO_VERSION) + u"\n");
    case CommandLine::Action::kRefuse:
      // The reason can hold the argument's own bytes, which go out as they came, without passing
      // through the encoding.
      platform.WriteStderr("tevo: " + command_line.reason + "\n");
      return kExitFailed;
  }
  // Each case above returns; this gives a result for a value outside the enumeration.
  return kExitFailed;
}

}  // namespace tevo
