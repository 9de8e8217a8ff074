#ifndef TEVO_APP_COMMAND_LINE_H_
#define TEVO_APP_COMMAND_LINE_H_

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/run.h"
#include "platform/platform.h"

namespace tevo {

// What the arguments ask for.
struct CommandLine {
  enum class Action { kRun, kHelp, kVersion, kRefuse };
  Action action = Action::kRun;
  // How the run goes: --dry-run, --wait, --config and --check.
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
// as getopt_long does: the first that is not understood is refused, and
// help or version answer at once, whatever follows them. Short options may
// be grouped ("-nV"), one that takes a value takes the rest of its argument
// or the next one ("-cFILE", "-c FILE"); a long option may be abbreviated
// to any beginning that names it alone ("--dry", "--conf=FILE"), and takes
// its value after "=" or as the next argument; "--" ends the options. No
// argument is an operand: tevo takes none. A file name is kept as its
// bytes (see CommandLine::config_argument).
CommandLine ParseCommandLine(std::span<const std::string_view> arguments);

// Where the manual and the examples were installed.
struct Installation {
  std::u16string prefix;
  // The manual's file: man1/tevo.1, or man1/tevo.1.gz as a package has it.
  std::u16string manual;
};

// The usage text that -h and --help print; `settings_file` is the settings
// file a run would use, `named` whether an option named it (else it is
// tevo.ini beside the executable), `installation` the one whose manual and
// examples it names, none when it is not known.
std::u16string HelpText(std::u16string_view settings_file, bool named,
                        const std::optional<Installation>& installation);

// The installation that the running executable belongs to, where its manual
// is: the prefix of an executable in <prefix>/bin/ beside which the manual
// is installed (the prefix given to `cmake --install`), else the prefix
// configured when it was built (a copy of the executable in a station's
// folder, or a package's /usr), else none (a copy of a binary installed
// elsewhere, or one not installed at all).
std::optional<Installation> FindInstallation(Platform& platform,
                                             std::u16string_view exe_folder);

// What the process does for its arguments, ending in its exit code: a run
// (dry or not), or an answer of help, version or refusal that touches no
// file at all.
int RunCommandLine(Platform& platform,
                   std::span<const std::string_view> arguments);

}  // namespace tevo

#endif  // TEVO_APP_COMMAND_LINE_H_
