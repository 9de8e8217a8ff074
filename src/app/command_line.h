#ifndef TEVO_APP_COMMAND_LINE_H_
#define TEVO_APP_COMMAND_LINE_H_

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/installation.h"
#include "app/run.h"
#include "platform/platform.h"

namespace tevo {

// What the arguments ask for.
struct CommandLine {
  enum class Action { kRun, kHelp, kVersion, kRefuse };
  Action action = Action::kRun;
  // How the run goes: --dry-run, --wait, --config, --check and --strict.
  RunOptions run;
  // The settings file that -c or --config names, as the argument's bytes
  // (Platform::ArgumentText makes it the path of RunOptions::config_file);
  // empty for the default one.
  std::string config_argument;
  // For kRefuse: the argument that is not understood, and why, as the line
  // on standard error says it (without "tevo: ").
  std::string refused;
  std::string reason;
};

// Reads the arguments (without the program's name) from left to right,
// as getopt_long does: the first that is not understood is refused. Every
// argument is read before any is acted on: help or version (the first of
// them given) answers for the settings file that the whole command line
// names, and an argument after them that is not understood is refused. Short
// options may be grouped ("-nV"), one that takes a value takes the rest of its
// argument or the next one ("-cFILE", "-c FILE"); a long option may be
// abbreviated to any beginning that names it alone ("--dry", "--conf=FILE"),
// and takes its value after "=" or as the next argument; "--" ends the options.
// No argument is an operand: tevo takes none. A file name is kept as its bytes
// (see CommandLine::config_argument).
CommandLine ParseCommandLine(std::span<const std::string_view> arguments);

// The usage text that -h and --help print; `settings_file` is the settings
// file a run would use, `named` whether an option named it (else it is
// tevo.ini beside the executable), `installation` the one whose manual and
// examples it names, none when it is not known.
std::u16string HelpText(std::u16string_view settings_file, bool named,
                        const std::optional<Installation>& installation);

// What the process does for its arguments, ending in its exit code: a run
// (dry or not), a check, or an answer of help, version or refusal that
// touches no file at all.
int RunCommandLine(Platform& platform,
                   std::span<const std::string_view> arguments);

}  // namespace tevo

#endif  // TEVO_APP_COMMAND_LINE_H_
