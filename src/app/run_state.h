#ifndef TEVO_APP_RUN_STATE_H_
#define TEVO_APP_RUN_STATE_H_

#include <memory>
#include <string>

#include "app/console.h"
#include "app/output_file.h"
#include "app/settings_file.h"
#include "common/date_time.h"
#include "common/regional_formats.h"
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

// The record that every step of one run shares.
struct RunState {
  explicit RunState(SettingsFile settings) : Settings(std::move(settings)) {}

  SettingsFile Settings;
  std::u16string TemplateText;  // the "Template" setting and one blank
  std::u16string OutFileName;
  bool ShowInfo = true;
  bool ShowData = true;
  DateTime LastMeasureTime = 0;
  DateTime FileTime = 0;
  DateTime SlotCursor = 0;  // the truncated file time, a half-hour slot
  bool FoundAny = false;
  DateTime NewestMeasureTime = 0;      // meaningful once FoundAny
  std::unique_ptr<OutputFile> Output;  // set once the scan begins
  int ExitCode = kExitTaken;
};

// What a run works with besides its state: the system, the console and
// what was read of the machine once at start.
struct RunContext {
  Platform& platform;
  Console& console;
  RegionalFormats formats;
  int current_year;
  std::u16string ExeFolder;
  // Prints and exits as a run whose files can be written, but Finish tries
  // neither file: a template or a new tevo.ini can be tried safely.
  bool dry_run = false;
};

// The path of the output file that the settings name; empty for none.
std::u16string OutputPathOf(const RunContext& context, const RunState& state);

// What a run does first, once it holds the lock and has read the settings:
// the output file of a run that ended after storing its "LastMeasureTime"
// is put in place, and whatever else ended runs left beside the two files
// is removed.
void CompleteInterruptedRun(RunContext& context, RunState& state);

// Stores NewestMeasureTime as "LastMeasureTime" and puts the output file
// in place, or sets exit code 2 when nothing was found. Neither file
// changes unless both can be written: the output file is sealed first and
// parked under a name tied to the new "LastMeasureTime", which is written
// next, and the output file is put in place last. A run that ends between
// the two leaves the parked file for CompleteInterruptedRun.
void Finish(RunContext& context, RunState& state);

}  // namespace tevo

#endif  // TEVO_APP_RUN_STATE_H_
