#ifndef TEVO_REPORT_SCAN_H_
#define TEVO_REPORT_SCAN_H_

#include "app/run_state.h"

namespace tevo {

// The work of a run that passed the gate: loads the report file and visits
// its lines from the second-to-last upwards (a line further down is a newer
// report), taking each report's temperature group until the first report
// that is not newer than LastMeasureTime. Ends by calling Finish, unless a
// failure unwinds through it.
void ScanReports(RunContext& context, RunState& state);

}  // namespace tevo

#endif  // TEVO_REPORT_SCAN_H_
