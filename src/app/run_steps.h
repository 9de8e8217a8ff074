#ifndef TEVO_APP_RUN_STEPS_H_
#define TEVO_APP_RUN_STEPS_H_

#include "app/run_state.h"

namespace tevo {

// The steps of a run once it holds the lock: settings, gate, scan, finish.
// Failures are raised. A run and a check both go through them, so that a
// check finds what the next run meets.
void RunSteps(RunContext& context, RunState& state);

}  // namespace tevo

#endif  // TEVO_APP_RUN_STEPS_H_
