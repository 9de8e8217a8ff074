#ifndef TEVO_APP_RUN_H_
#define TEVO_APP_RUN_H_

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace tevo {

// How a run is asked to go.
struct RunOptions {
  // Writes neither the output file nor tevo.ini (see RunContext::dry_run).
  bool dry_run = false;
  // Reports what needs attention and what the next run would take, writing
  // nothing (see check.h).
  bool check = false;
  // A run that nobody watches: what a check would name as needing
  // attention ends it with kExitNeedsAttention, and what is known of it
  // before the scan makes it take nothing.
  bool strict = false;
  // How long a run waits for another one in the same setup to end before
  // it gives up: long enough for any run on a slow disk, short enough that
  // a scheduler hears of a run that hangs.
  int64_t lock_wait_seconds = 300;
  // The settings file a run uses (-c, --config): a path, relative ones from
  // the current folder, of a file that must exist. Empty for tevo.ini beside
  // the executable, which may be missing.
  std::u16string config_file = {};
};

// One whole run, from taking the setup's lock and reading the settings to
// the exit code. Every failure ends here: it is printed as the error line.
int RunTevo(Platform& platform, const RunOptions& options = {});

// Where a run's settings are: the file, and its folder.
struct SettingsPlace {
  std::u16string file;
  std::u16string folder;  // ends in its separator
};

// The settings file of `config_file` (RunOptions::config_file), made
// absolute, which must be there and readable, or tevo.ini beside the
// executable, which may be missing. Raises the open error for a named file
// that cannot be read, and the executable folder's error.
SettingsPlace SettingsPlaceOf(Platform& platform,
                              std::u16string_view config_file);

struct RunContext;
struct RunState;

// The steps of a run once it holds the lock: settings, gate, scan, finish.
// Failures are raised.
void RunSteps(RunContext& context, RunState& state);

}  // namespace tevo

#endif  // TEVO_APP_RUN_H_
