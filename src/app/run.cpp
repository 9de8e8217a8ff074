#include "app/run.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "app/check.h"
#include "app/console.h"
#include "app/finish.h"
#include "app/output_path.h"
#include "app/redo_record.h"
#include "app/run_state.h"
#include "app/settings_check.h"
#include "app/state_file.h"
#include "common/error.h"
#include "common/text.h"
#include "output/render_line.h"
#include "output/timestamp_text.h"
#include "report/report_file.h"
#include "report/report_survey.h"
#include "report/scan.h"
#include "report/slot_search.h"

namespace tevo {
namespace {

// 1970-01-01, where file times count from, as a day number.
constexpr int64_t kUnixEpochDay = 25569;

// Console lines go to the console, output lines into the output file, and
// what the scan met into the run's findings.
class ConsoleAndOutputFile : public ScanListener {
 public:
  ConsoleAndOutputFile(Console& console, OutputFile& output,
                       RunFindings& findings, int slot_minutes,
                       bool keep_time_texts)
      : console_(console),
        output_(output),
        findings_(findings),
        slot_minutes_(slot_minutes),
        keep_time_texts_(keep_time_texts) {}
  void PrintLine(std::u16string_view line) override {
    console_.PrintLine(line);
  }
  void PrintAsciiLine(std::string_view line) override {
    console_.PrintAsciiLine(line);
  }
  char* AsciiLineRoom(size_t size) override {
    return console_.AsciiLineRoom(size);
  }
  void PrintAsciiLineInRoom(size_t size) override {
    console_.PrintAsciiLineInRoom(size);
  }
  void AddMeasurement(std::string_view measure_time_text,
                      std::string_view temperature_text,
                      std::string_view dew_point_text) override {
    output_.AddLine(measure_time_text, temperature_text, dew_point_text);
    ++findings_.measurements;
    if (keep_time_texts_) {
      if (findings_.measurements == 1) {
        findings_.newest_time_text = measure_time_text;
      }
      findings_.oldest_time_text = measure_time_text;
    }
  }
  void Visiting() override { ++findings_.visited; }
  void PassedOver(const TimeGroup& time) override {
    ++findings_.passed_over;
    if (time.Minute % slot_minutes_ != 0) ++findings_.passed_over_off_grid;
  }

 private:
  Console& console_;
  OutputFile& output_;
  RunFindings& findings_;
  const int slot_minutes_;
  const bool keep_time_texts_;
};

// Says what the rules of the report file's text hid from the scan: a file
// that is not UTF-8 or holds a zero byte, or one without a line to visit.
void SayWhatTheFileHid(RunContext& context, const ReportFile& lines,
                       const RunFindings& findings) {
  Warnings& warnings = context.warnings;
  if (lines.ill_formed_utf8() || lines.cut_at_zero()) {
    // Rare enough to be read once more, whole, to find where.
    std::string bytes;
    HiddenContent hidden;
    if (context.platform.ReadWholeFile(kReportFileName, &bytes).ok()) {
      hidden = FindHiddenContent(bytes);
    }
    if (lines.ill_formed_utf8()) {
      std::u16string where;
      if (hidden.ill_formed_offset) {
        char byte[8];
        std::snprintf(
            byte, sizeof byte, "0x%02X",
            static_cast<unsigned char>(bytes[*hidden.ill_formed_offset]));
        where = u": byte " + Ascii(byte) + u" at offset " +
                DecimalText(static_cast<int64_t>(*hidden.ill_formed_offset)) +
                u" (line " + DecimalText(hidden.ill_formed_line) + u")";
      }
      warnings.Say(u"data.metar is not UTF-8" + where +
                   u", so none of its reports is read; have its writer save "
                   u"it as UTF-8 (or with a UTF-16 byte-order mark)");
    }
    if (lines.cut_at_zero()) {
      warnings.Say(
          u"data.metar holds a zero byte" +
          (hidden.zero_line ? u" in line " + DecimalText(*hidden.zero_line)
                            : std::u16string()) +
          u", where its text ends: no line after it is read; remove it");
    }
    return;
  }
  if (findings.visited == 0) {
    warnings.Say(
        u"data.metar holds no report line to take: its last line is never "
        u"taken, as its writer may still be adding to it");
  }
}

// Says why most reports visited yielded nothing, where a run can tell.
void SayWhyPassedOver(RunContext& context, const RunState& state) {
  const RunFindings& findings = state.Findings;
  if (findings.passed_over < 2 ||
      findings.passed_over * 2 <= findings.visited) {
    return;
  }
  std::u16string text = DecimalText(findings.passed_over) + u" of the " +
                        DecimalText(findings.visited) +
                        u" reports visited were passed over: ";
  const std::u16string slots = DecimalText(state.SlotMinutes);
  if (findings.passed_over_off_grid * 2 > findings.passed_over) {
    text += u"most lie at minutes off the " + slots +
            u"-minute slots; set SlotMinutes=1 in " +
            std::u16string(SettingsFileName(state)) +
            u" to place each at its own minute";
  } else {
    // The order of the lines is seen only in all of them.
    PlatformFileOpener opener(context.platform,
                              std::u16string(kReportFileName));
    ReportFile lines(opener);
    const ReportSurvey survey = SurveyReports(lines, state.SlotMinutes);
    if (survey.going_back > survey.going_forward) {
      text +=
          u"data.metar lists the newest report first, and tevo takes the "
          u"newest from the bottom; turn it round (see "
          u"examples/feeds/oldest-first.sh)";
    } else {
      text +=
          u"their times lie after data.metar's last-write time, or far "
          u"before it; its writer should give the file the time of its "
          u"newest report (see examples/feeds/copy-keeping-time.sh)";
    }
  }
  context.warnings.Say(text);
}

void WarnWrittenUnderLocale(RunContext& context, const RunState& state,
                            std::u16string_view locale) {
  context.warnings.Say(std::u16string(SettingsFileName(state)) +
                       u" was written under the locale " +
                       std::u16string(locale) +
                       u"; its LastMeasureTime is read as tevo wrote it");
}

// "LastMeasureTime" of the settings file, and the record beside it where it
// holds the same text: then the value recorded counts, however this run's
// locale would read the text. Any other text (edited by hand, or stored by
// a run that ended before its record) is read as regional text.
void ReadLastMeasureTime(RunContext& context, RunState& state) {
  const std::u16string text =
      state.Settings.ReadText(u"main", u"LastMeasureTime", u"");
  state.Record = ReadState(context.platform, StatePath(context, state));
  if (state.Record && state.Record->LastMeasureTimeText != text) {
    state.Record.reset();
  }
  if (!state.Record) {
    state.LastMeasureTime = state.Settings.ReadRegionalTime(
        u"main", u"LastMeasureTime", 0, context.formats, context.current_year);
    return;
  }
  state.LastMeasureTime = state.Record->LastMeasureTime;
  if (!state.Record->Locale.empty() &&
      state.Record->Locale != context.platform.LocaleName()) {
    WarnWrittenUnderLocale(context, state, state.Record->Locale);
  }
}

// Whether the walk ended on a line other than the one taken last in the
// slot of LastMeasureTime: a file rewritten in place whose first part
// alone is there yet, its old lines matching slots after LastMeasureTime.
// The run then takes nothing; where the very same file is met again by
// the next run, it is taken as it is, so that a feed which corrected or
// dropped that line cannot stop the station.
bool DoesNotContinue(RunContext& context, RunState& state,
                     const ScanResult& result,
                     const std::optional<FileVersion>& version) {
  if (!state.Record || state.Record->NewestLine.empty() || !version ||
      !result.StopAtLastMeasure ||
      result.StopLine == state.Record->NewestLine ||
      state.Record->StoppedOn == version) {
    return false;
  }
  if (state.ShowInfo) {
    context.console.PrintLine(
        u"data.metar does not continue the reports taken before; nothing "
        u"taken this time.");
  }
  state.ExitCode = kExitNotNewer;
  if (!context.dry_run) {
    context.console.Flush();
    StateRecord record = *state.Record;
    record.StoppedOn = version;
    // Unwritten, the next run stops here as well, and tries again.
    WriteState(context.platform, StatePath(context, state), record);
  }
  return true;
}

// The settings the run goes by, read once, with what they deserve a word
// about.
void ReadSettings(RunContext& context, RunState& state) {
  SettingsFile& settings = state.Settings;
  state.TemplateText = settings.ReadText(u"main", u"Template", u"") + u" ";
  state.OutFileName = settings.ReadText(u"main", u"OutFileName", u"");
  state.HistoryFileName = settings.ReadText(u"main", u"HistoryFileName", u"");
  state.ShowInfo = settings.ReadSwitch(u"main", u"ConfShowInfo", true);
  state.ShowData = settings.ReadSwitch(u"main", u"ConfShowData", true);
  ReadLastMeasureTime(context, state);
  state.SlotMinutes = SlotMinutesOrDefault(
      settings.ReadNumber(u"main", u"SlotMinutes", kDefaultSlotMinutes));
  WarnAboutSettings(context, state);
}

// Whether the report file is there and newer than LastMeasureTime; sets the
// exit code of a run that ends here. The lines it prints come before the
// scan's.
bool PassGate(RunContext& context, RunState& state) {
  Console& console = context.console;
  if (state.ShowInfo) {
    console.PrintLine(u"Template: " + state.TemplateText);
    console.PrintLine(u"Last measure time:   " +
                      TimestampText(state.LastMeasureTime));
  }
  state.FoundAny = false;
  const std::optional<int64_t> unix_ms =
      context.platform.FileWriteTimeUnixMs(kReportFileName);
  if (!unix_ms) {
    // Only a file that is not there is none; one that is there but out of
    // reach (a loop of links, a folder that may not be searched) would
    // hold back every report without a word.
    FileVersion version;
    const OsError error =
        context.platform.FileVersionOf(kReportFileName, &version);
    if (!error.ok() && !error.not_found()) {
      throw Error(ErrorClass::kEFOpenError,
                  FileErrorMessage(context.platform, u"Cannot open file",
                                   kReportFileName, error));
    }
    state.Findings.report_missing = true;
    state.ExitCode = kExitNothingNew;
    return false;
  }
  state.FileWriteTimeUnixMs = *unix_ms;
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
    state.Findings.not_newer = true;
    state.ExitCode = kExitNotNewer;
    return false;
  }
  return true;
}

// The new reports of the file, each measurement into the output file's
// stand-in and the console. False where the run ends without storing
// anything: the file changed while it was read, or does not continue the
// reports taken before (exit code 1 then).
bool ScanReportFile(RunContext& context, RunState& state) {
  Console& console = context.console;
  const int64_t unix_ms = state.FileWriteTimeUnixMs;
  bool changed = false;
  std::optional<FileVersion> version;
  ScanResult result;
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
                  !HistoryPathOf(context, state).empty());
    ConsoleAndOutputFile sink(console, *state.Output, state.Findings,
                              state.SlotMinutes, context.check);
    try {
      ScanSettings scan_settings(line_template);
      scan_settings.ShowInfo = state.ShowInfo;
      scan_settings.ShowData = state.ShowData;
      scan_settings.LastMeasureTime = state.LastMeasureTime;
      scan_settings.SlotCursor = state.SlotCursor;
      scan_settings.SlotMinutes = state.SlotMinutes;
      result = ScanReports(lines, scan_settings, sink);
      changed = lines.Changed(unix_ms);
    } catch (const Error& error) {
      // A line that a writer cut or mixed while it was read is no fault of
      // the file's: the next run reads it whole. Any other failure, and
      // one of a file that stayed as it was, ends the run here.
      if (error.error_class() == ErrorClass::kEInOutError) throw;
      if (!lines.Changed(unix_ms)) {
        if (error.error_class() != ErrorClass::kEConvertError &&
            error.error_class() != ErrorClass::kEStringListError) {
          throw;
        }
        // The line that failed was the last one given.
        const int line = CountRemainingLines(lines) + 1;
        state.Findings.failed_line = line;
        state.Findings.failure = error.LineText();
        context.warnings.Say(
            u"data.metar line " + DecimalText(line) +
            u" cannot be read, and every run stops on it: mend or remove "
            u"that line");
        throw;
      }
      changed = true;
    }
    if (!changed) SayWhatTheFileHid(context, lines, state.Findings);
    state.FoundAny = result.FoundAny;
    state.NewestMeasureTime = result.NewestMeasureTime;
    state.NewestLine = result.NewestLine;
    version = lines.opened_version();
  }  // The report file is closed before the files are written.
  if (changed) {
    state.Findings.changed_while_read = true;
    // Nothing is stored, so the next run takes these reports.
    if (state.ShowInfo) {
      console.PrintLine(
          u"data.metar changed while it was read; nothing taken this time.");
    }
    state.ExitCode = kExitNotNewer;
    return false;
  }
  if (DoesNotContinue(context, state, result, version)) return false;
  SayWhyPassedOver(context, state);
  return true;
}

}  // namespace

void RunSteps(RunContext& context, RunState& state) {
  ReadSettings(context, state);
  if (!context.dry_run && CompleteInterruptedRun(context, state)) return;
  if (!PassGate(context, state)) return;
  if (!ScanReportFile(context, state)) return;
  if (!state.FoundAny) {
    state.ExitCode = kExitNothingNew;
    return;
  }
  Finish(context, state);
}

namespace {

// The exclusive lock on the setup: the folder of its settings file. Not the
// file itself, which each run replaces by another one; two settings files
// in one folder take turns, since each run also clears what ended runs
// left in that folder.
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
  if (!error.cause().empty()) ReportOnStderr(platform, error.cause());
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

SettingsPlace SettingsPlaceOf(Platform& platform,
                              std::u16string_view config_file) {
  if (config_file.empty()) {
    const std::u16string folder = ExeFolderOf(platform);
    return {folder + u"tevo.ini", folder};
  }
  // The full path, so that the folder is known for a bare name too and the
  // error lines name the file as the lock and the writes see it. A named
  // file must be there and readable: a typing error must not start a new
  // setup that takes every report again.
  std::u16string file = platform.FullPath(config_file);
  std::string bytes;
  if (const OsError error = platform.ReadWholeFile(file, &bytes); !error.ok()) {
    throw Error(ErrorClass::kEFOpenError,
                FileErrorMessage(platform, u"Cannot open file", file, error));
  }
  const bool windows = platform.path_style() == PathStyle::kWindows;
  const size_t separator =
      windows ? file.find_last_of(u"\\/") : file.find_last_of(u'/');
  std::u16string folder = file.substr(0, separator + 1);
  return {std::move(file), std::move(folder)};
}

int RunTevo(Platform& platform, const RunOptions& options) {
  StandardOutput standard_output(platform);
  Console console(standard_output, platform.encoding());
  Warnings warnings(platform);
  if (options.check) {
    return CheckSetup(platform, options.config_file, console, warnings);
  }
  try {
    SettingsPlace settings = SettingsPlaceOf(platform, options.config_file);
    RunContext context{platform,
                       console,
                       warnings,
                       platform.LoadRegionalFormats(),
                       platform.CurrentLocalYear(),
                       std::move(settings.folder)};
    context.dry_run = options.dry_run;
    // Held until the run ends, so that a run overlapping another one sees
    // all of its result and never its middle.
    const std::unique_ptr<FolderLock> lock =
        LockSetup(platform, context.settings_folder, options.lock_wait_seconds);
    RunState state(SettingsFile(platform, std::move(settings.file)));
    RunSteps(context, state);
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
