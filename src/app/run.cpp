#include "app/run.h"

#include <exception>
#include <memory>
#include <new>

#include "app/console.h"
#include "app/finish.h"
#include "app/redo_record.h"
#include "app/run_state.h"
#include "common/error.h"
#include "common/text.h"
#include "output/render_line.h"
#include "output/timestamp_text.h"
#include "report/report_file.h"
#include "report/scan.h"
#include "report/slot_search.h"

namespace tevo {
namespace {

// 1970-01-01, where file times count from, as a day number.
constexpr int64_t kUnixEpochDay = 25569;

// Console lines go to the console, output lines into the output file.
class ConsoleAndOutputFile : public ScanListener {
 public:
  ConsoleAndOutputFile(Console& console, OutputFile& output)
      : console_(console), output_(output) {}
  void PrintLine(std::u16string_view line) override {
    console_.PrintLine(line);
  }
  void PrintAsciiLine(std::string_view line) override {
    console_.PrintAsciiLine(line);
  }
  void AddMeasurement(std::string_view measure_time_text,
                      std::string_view temperature_text,
                      std::string_view dew_point_text) override {
    output_.AddLine(measure_time_text, temperature_text, dew_point_text);
  }

 private:
  Console& console_;
  OutputFile& output_;
};

void Run(RunContext& context, RunState& state) {
  SettingsFile& settings = state.Settings;
  state.TemplateText = settings.ReadText(u"main", u"Template", u"") + u" ";
  state.OutFileName = settings.ReadText(u"main", u"OutFileName", u"");
  state.HistoryFileName = settings.ReadText(u"main", u"HistoryFileName", u"");
  state.ShowInfo = settings.ReadSwitch(u"main", u"ConfShowInfo", true);
  state.ShowData = settings.ReadSwitch(u"main", u"ConfShowData", true);
  state.LastMeasureTime = settings.ReadRegionalTime(
      u"main", u"LastMeasureTime", 0, context.formats, context.current_year);
  state.SlotMinutes = SlotMinutesOrDefault(
      settings.ReadNumber(u"main", u"SlotMinutes", kDefaultSlotMinutes));
  if (!context.dry_run && CompleteInterruptedRun(context, state)) return;
  Console& console = context.console;
  if (state.ShowInfo) console.PrintLine(u"Template: " + state.TemplateText);

  if (state.ShowInfo) {
    console.PrintLine(u"Last measure time:   " +
                      TimestampText(state.LastMeasureTime));
  }

  state.FoundAny = false;
  const std::optional<int64_t> unix_ms =
      context.platform.FileWriteTimeUnixMs(kReportFileName);
  if (!unix_ms) {
    Finish(context, state);
    return;
  }
  state.FileTime = FromMsCount(*unix_ms + kUnixEpochDay * kMsPerDay);
  if (state.ShowInfo) {
    console.PrintLine(u"File date and time:  " + TimestampText(state.FileTime));
  }

  state.SlotCursor = TruncateToSlot(state.FileTime, state.SlotMinutes);
  if (state.ShowInfo) {
    console.PrintLine(u"Truncated file time: " +
                      TimestampText(state.SlotCursor));
  }

  if (!(state.SlotCursor > state.LastMeasureTime)) {
    if (state.ShowInfo) console.PrintLine(u"No new data, exiting.");
    state.ExitCode = kExitNotNewer;
    return;
  }

  bool changed = false;
  {
    PlatformFileOpener report_file(context.platform,
                                   std::u16string(kReportFileName));
    ReportFile lines(report_file);
    const LineTemplate line_template(state.TemplateText);
    // A dry run tries no file, so not even a stand-in is made.
    state.Output =
        context.dry_run
            ? std::make_unique<OutputFile>(context.platform, std::u16string(),
                                           line_template)
            : std::make_unique<OutputFile>(
                  context.platform, OutputPathOf(context, state), line_template,
                  RedoRecordPath(context.platform, state.Settings.path()),
                  !HistoryPathOf(context, context.exe_folder, state).empty());
    ConsoleAndOutputFile sink(console, *state.Output);
    ScanResult result;
    try {
      ScanSettings scan_settings(line_template);
      scan_settings.ShowInfo = state.ShowInfo;
      scan_settings.ShowData = state.ShowData;
      scan_settings.LastMeasureTime = state.LastMeasureTime;
      scan_settings.SlotCursor = state.SlotCursor;
      scan_settings.SlotMinutes = state.SlotMinutes;
      result = ScanReports(lines, scan_settings, sink);
      changed = lines.Changed(*unix_ms);
    } catch (const Error& error) {
      // A line that a writer cut or mixed while it was read is no fault of
      // the file's: the next run reads it whole. Any other failure, and
      // one of a file that stayed as it was, ends the run here.
      if (error.error_class() == ErrorClass::kEInOutError ||
          !lines.Changed(*unix_ms)) {
        throw;
      }
      changed = true;
    }
    state.FoundAny = result.FoundAny;
    state.NewestMeasureTime = result.NewestMeasureTime;
  }  // The report file is closed before the files are written.
  if (changed) {
    // Nothing is stored, so the next run takes these reports.
    if (state.ShowInfo) {
      console.PrintLine(
          u"data.metar changed while it was read; nothing taken this time.");
    }
    state.ExitCode = kExitNotNewer;
    return;
  }
  Finish(context, state);
}

// The exclusive lock on the setup: the folder of tevo.ini.
std::unique_ptr<FolderLock> LockSetup(Platform& platform,
                                      std::u16string_view folder,
                                      int64_t wait_seconds) {
  std::unique_ptr<FolderLock> lock;
  const OsError error = platform.LockFolder(folder, wait_seconds * 1000, &lock);
  if (!error.ok()) {
    throw Error(ErrorClass::kEFOpenError,
                FileErrorMessage(platform, u"Cannot open file", folder, error));
  }
  if (!lock) {
    throw Error(ErrorClass::kELockTimeout,
                u"Another run still holds \"" + platform.FullPath(folder) +
                    u"\" after " + DecimalText(wait_seconds) + u" s");
  }
  return lock;
}

// Tells why the run stopped when standard output cannot take even that.
void ReportOnStderr(Platform& platform, std::u16string_view text) {
  platform.WriteStderr("tevo: " + platform.encoding().EncodeNarrow(text) +
                       "\n");
}

// The error line of a failed run, on standard output where it can go.
int Failed(Platform& platform, Console& console, const Error& error) {
  if (error.error_class() == ErrorClass::kEInOutError) {
    ReportOnStderr(platform, error.LineText());
    return kExitFailed;
  }
  try {
    console.PrintLine(error.LineText());
    console.Flush();
  } catch (const Error& console_error) {
    ReportOnStderr(platform, error.LineText());
    ReportOnStderr(platform, console_error.LineText());
  }
  return kExitFailed;
}

std::u16string ExeFolderOf(Platform& platform) {
  std::u16string folder;
  if (const OsError error = platform.ExeFolder(&folder); !error.ok()) {
    // Without it there is no tevo.ini to read or write: a run in some other
    // folder would read and store another setup's.
    throw Error(ErrorClass::kEExeFolderError,
                u"Cannot find the folder of the running executable, where "
                u"tevo.ini is. " +
                    ErrorTextInLine(platform, error));
  }
  return folder;
}

}  // namespace

int RunTevo(Platform& platform, const RunOptions& options) {
  StandardOutput standard_output(platform);
  Console console(standard_output, platform.encoding());
  try {
    RunContext context{platform, console, platform.LoadRegionalFormats(),
                       platform.CurrentLocalYear(), ExeFolderOf(platform)};
    context.dry_run = options.dry_run;
    // Held until the run ends, so that a run overlapping another one sees
    // all of its result and never its middle.
    const std::unique_ptr<FolderLock> lock =
        LockSetup(platform, context.exe_folder, options.lock_wait_seconds);
    RunState state(SettingsFile(platform, context.exe_folder + u"tevo.ini"));
    Run(context, state);
    console.Flush();
    return state.ExitCode;
  } catch (const Error& error) {
    return Failed(platform, console, error);
  } catch (const std::bad_alloc&) {
    // Saying more could take memory that is not there.
    ReportOnStderr(platform, u"out of memory");
    return kExitFailed;
  } catch (const std::exception& exception) {
    // A library's failure (a random device that cannot be read, a length
    // beyond a container's) ends the run as any other, in an error line.
    return Failed(
        platform, console,
        Error(ErrorClass::kEUnexpectedError, FromUtf8(exception.what())));
  } catch (...) {
    return Failed(
        platform, console,
        Error(ErrorClass::kEUnexpectedError, u"a failure of an unknown kind"));
  }
}

}  // namespace tevo
