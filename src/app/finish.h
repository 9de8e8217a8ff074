#ifndef TEVO_APP_FINISH_H_
#define TEVO_APP_FINISH_H_

#include <string>

#include "app/run_state.h"

namespace tevo {

// What a run does first, once it holds the lock and has read the settings
// (LastMeasureTime among them): what a run that ended after its commit
// left to deliver is delivered (its "LastMeasureTime", the history's
// lines, its output file put in place), and whatever else ended runs left
// beside the two files is removed. True when an output file was
// put in place: the run then ends, as the interrupted one would have, with
// exit code 0, so that a consumer that reads the output file after every
// run that exits with 0 sees those measurements before the next run
// replaces it.
bool CompleteInterruptedRun(RunContext& context, RunState& state);

// Stores NewestMeasureTime as "LastMeasureTime" and puts the output file
// in place, for a run that found new measurements (FoundAny). Neither file
// changes unless both can be written: both are staged and synced first,
// the output file parked under a name tied to the new "LastMeasureTime",
// then the journal's entry commits, and the two are put in place last. A
// run that ends after its commit leaves the rest to
// CompleteInterruptedRun.
void Finish(RunContext& context, RunState& state);

}  // namespace tevo

#endif  // TEVO_APP_FINISH_H_
