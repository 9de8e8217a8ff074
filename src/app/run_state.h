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
#include "report/slot_search.h"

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
  std::u16string HistoryFileName;
  bool ShowInfo = true;
  bool ShowData = true;
  DateTime LastMeasureTime = 0;
  DateTime FileTime = 0;
  int SlotMinutes = kDefaultSlotMinutes;  // see SlotMinutesOrDefault
  DateTime SlotCursor = 0;                // the file time truncated to its slot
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
  std::u16string exe_folder;  // ends in its separator
  // Prints and exits as a run whose files can be written, but Finish tries
  // neither file: a template or a new tevo.ini can be tried safely.
  bool dry_run = false;
};

}  // namespace tevo

#endif  // TEVO_APP_RUN_STATE_H_
