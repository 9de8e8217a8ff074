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
  // nothing: RunCommandLine makes a check (check.h) of such a command
  // instead of a run, so that a run and a check each stand alone. RunTevo
  // does not read it.
  bool check = false;
  // A run that nobody watches: what a check would name as needing
  // attention ends it with kExitNeedsAttention, and what is known of it
  // before the scan makes it take nothing.
  bool strict = false;
  // Takes what is new in data.metar as it is, for this run, where it does
  // not continue the reports taken before (--accept-file).
  bool accept_file = false;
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

}  // namespace tevo

#endif  // TEVO_APP_RUN_H_
