#ifndef TEVO_APP_RUN_H_
#define TEVO_APP_RUN_H_

#include "platform/platform.h"

namespace tevo {

// One whole run, from reading the settings to the exit code. Every failure
// ends here: it is printed as the error line. A dry run writes neither the
// output file nor tevo.ini (see RunContext::dry_run).
int RunTevo(Platform& platform, bool dry_run = false);

}  // namespace tevo

#endif  // TEVO_APP_RUN_H_
