#ifndef TEVO_APP_RUN_STATE_H_
#define TEVO_APP_RUN_STATE_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/console.h"
#include "app/output_file.h"
#include "app/settings_file.h"
#include "app/warnings.h"
#include "common/date_time.h"
#include "common/regional_formats.h"
#include "delivery/journal.h"
#include "delivery/state_file.h"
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
  // Ours: a strict run, or a check, met something that needs attention.
  kExitNeedsAttention = 4,
};

// What a run met on its way, for what it says on standard error after the
// scan and for a check's report.
struct RunFindings {
  bool report_missing = false;  // no data.metar
  bool not_newer = false;       // the gate ended the run
  bool changed_while_read = false;
  bool does_not_continue = false;  // and nothing was taken for it
  int64_t visited = 0;             // report lines visited
  int64_t passed_over = 0;         // of those, the reports that yielded nothing
  int64_t passed_over_off_grid = 0;  // of those, with a minute off the slots
  int64_t measurements = 0;
  // The time texts of the newest and the oldest measurement; kept in a
  // check only.
  std::string newest_time_text;
  std::string oldest_time_text;
  // The line whose error ended the scan, counted from 1, and that error.
  std::optional<int> failed_line;
  std::u16string failure;
};

// The record that every step of one run shares.
struct RunState {
  explicit RunState(SettingsFile settings) : Settings(std::move(settings)) {}

  SettingsFile Settings;
  std::u16string TemplateText;  // the "Template" setting and one blank
  std::u16string OutFileName;
  std::u16string HistoryFileName;
  TextForm Form = TextForm::kWindows;  // of the output file and the history
  bool ShowInfo = true;
  bool ShowData = true;
  DateTime LastMeasureTime = 0;
  int64_t FileWriteTimeUnixMs = 0;  // of data.metar, as the gate saw it
  DateTime FileTime = 0;
  int SlotMinutes = kDefaultSlotMinutes;  // see SlotMinutesOrDefault
  DateTime SlotCursor = 0;                // the file time truncated to its slot
  bool FoundAny = false;
  DateTime NewestMeasureTime = 0;  // meaningful once FoundAny
  std::u16string NewestLine;       // the report line of that measurement
  std::optional<std::u16string> NewestLineAbove;  // none at the file's top
  // The journal beside the settings file, as the run found it.
  std::optional<Journal> StationJournal;
  // Its newest state, where it holds the "LastMeasureTime" text that the
  // settings file holds, or the one the settings file held before it: then
  // the run that stored it ended before its settings write reached the
  // disk, which is made again (SettingsRedo).
  std::optional<StateRecord> Record;
  bool SettingsRedo = false;
  std::unique_ptr<OutputFile> Output;  // set once the scan begins
  int ExitCode = kExitTaken;
  RunFindings Findings;
};

// What a run works with besides its state: the system, the console and
// what was read of the machine once at start.
struct RunContext {
  Platform& platform;
  Console& console;
  Warnings& warnings;
  RegionalFormats formats;
  int current_year;
  // The folder of the settings file, ending in its separator: relative
  // paths of the settings are taken from here, and the lock is on it.
  std::u16string settings_folder;
  // Prints and exits as a run whose files can be written, but Finish tries
  // neither file: a template or a new tevo.ini can be tried safely.
  bool dry_run = false;
  // A check: a dry run whose console lines are dropped, that ends at a
  // report line it cannot read as it ends at the last line, and keeps what
  // it met for the check's report.
  bool check = false;
  // A strict run (RunOptions::strict): what needs attention before the
  // scan makes it take nothing.
  bool strict = false;
  // Takes what is new in data.metar as it is, whether or not it continues
  // the reports taken before (RunOptions::accept_file).
  bool accept_file = false;
};

}  // namespace tevo

#endif  // TEVO_APP_RUN_STATE_H_
