#ifndef TEVO_TESTS_REFERENCE_SCAN_AS_RUN_H_
#define TEVO_TESTS_REFERENCE_SCAN_AS_RUN_H_

#include "reference/reference_scan.h"

namespace tevo::reference {

// The scan that a run runs, ScanReports over the report file read back
// from its end in pieces of `block_size` bytes, in the form of
// ReferenceScan's outcome: its console lines as text, and each measurement
// rendered by the template as the output file gets it.
ScanOutcome ScanAsRun(const ScanInput& input, size_t block_size = 256 * 1024);

}  // namespace tevo::reference

#endif  // TEVO_TESTS_REFERENCE_SCAN_AS_RUN_H_
