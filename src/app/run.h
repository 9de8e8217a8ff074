#ifndef TEVO_APP_RUN_H_
#define TEVO_APP_RUN_H_

#include "platform/platform.h"

namespace tevo {

// Exit codes of a run. Failed is ours: a run that ends in its error line, or
// whose standard output cannot be written, must not look like success.
enum ExitCode : int {
  kExitTaken = 0,       // new measurements were taken
  kExitNotNewer = 1,    // the report file is not newer than the last one
  kExitNothingNew = 2,  // no report file, or no new measurement in it
  kExitFailed = 3,
};

// One whole run, from reading the settings to the exit code. Every failure
// ends here: it is printed as the error line.
int RunTevo(Platform& platform);

}  // namespace tevo

#endif  // TEVO_APP_RUN_H_
