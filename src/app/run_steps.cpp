#include "app/run_steps.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "app/console.h"
#include "app/finish.h"
#include "app/output_path.h"
#include "app/settings_check.h"
#include "app/settings_keys.h"
#include "app/setup_targets.h"
#include "common/error.h"
#include "common/text.h"
#include "delivery/redo_record.h"
#include "delivery/state_file.h"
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
      warnings.Say(Warning::kNotUtf8, {where});
    }
    if (lines.cut_at_zero()) {
      warnings.Say(
          Warning::kZeroByte,
          {hidden.zero_line ? u" in line " + DecimalText(*hidden.zero_line)
                            : std::u16string()});
    }
    return;
  }
  if (findings.visited == 0) {
    warnings.Say(Warning::kNoLineToTake);
  }
}

// Says why most reports visited yielded nothing, where a run can tell.
void SayWhyPassedOver(RunContext& context, const RunState& state) {
  const RunFindings& findings = state.Findings;
  if (findings.passed_over < 2 ||
      findings.passed_over * 2 <= findings.visited) {
    return;
  }
  const std::u16string passed_over = DecimalText(findings.passed_over);
  const std::u16string visited = DecimalText(findings.visited);
  if (findings.passed_over_off_grid * 2 > findings.passed_over) {
    context.warnings.Say(Warning::kPassedOverOffTheSlots,
                         {passed_over, visited, DecimalText(state.SlotMinutes),
                          SettingsFileName(state)});
    return;
  }
  // The order of the lines is seen only in all of them.
  PlatformFileOpener opener(context.platform, std::u16string(kReportFileName));
  ReportFile lines(opener);
  const ReportSurvey survey = SurveyReports(lines, state.SlotMinutes);
  context.warnings.Say(survey.going_back > survey.going_forward
                           ? Warning::kPassedOverNewestFirst
                           : Warning::kPassedOverFileTime,
                       {passed_over, visited});
}

void WarnWrittenUnderLocale(RunContext& context, const RunState& state,
                            std::u16string_view locale) {
  // The run is right as it is: a strict run that stopped on it would never
  // store the text under this locale, and so never stop stopping.
  context.warnings.Note(WarningText(Warning::kWrittenUnderLocale,
                                    {SettingsFileName(state), locale}));
}

// "LastMeasureTime" of the settings file, and the journal's state where it
// holds the same text, or where the run that stored it committed and ended
// before its settings write: then the value recorded counts, however this
// run's locale would read the text. Any other text (edited by hand, or stored
// by a run that could not write the journal) is read as regional text.
void ReadLastMeasureTime(RunContext& context, RunState& state) {
  const std::u16string text = state.Settings.ReadText(kLastMeasureTime);
  state.StationJournal =
      Journal::Read(context.platform, StatePath(context, state));
  if (state.StationJournal->read_error().not_own()) {
    WarnNotOwn(context, u"the state", StatePath(context, state));
  }
  state.Record = state.StationJournal->newest().state;
  state.SettingsRedo = state.Record &&
                       state.Record->LastMeasureTimeText != text &&
                       SettingsWriteLeftUndone(context.platform, *state.Record,
                                               state.Settings.path(), text);
  if (state.Record && state.Record->LastMeasureTimeText != text &&
      !state.SettingsRedo) {
    state.Record.reset();
  }
  if (!state.Record) {
    state.LastMeasureTime = state.Settings.ReadRegionalTime(
        kLastMeasureTime, context.formats, context.current_year);
    return;
  }
  state.LastMeasureTime = state.Record->LastMeasureTime;
  if (!state.Record->Locale.empty() &&
      state.Record->Locale != context.platform.LocaleName()) {
    WarnWrittenUnderLocale(context, state, state.Record->Locale);
  }
}

// Whether the walk ended in the slot of LastMeasureTime on a report other
// than the one taken last, and other than a correction of it in place (the
// line above it the one that was above the line taken): a file rewritten in
// place whose first part alone is there yet, its old lines matching slots
// after LastMeasureTime. The run then takes nothing, however often it
// meets the file, unless told to take it as it is.
bool DoesNotContinue(RunContext& context, RunState& state,
                     const ScanResult& result) {
  const std::optional<StateRecord>& record = state.Record;
  if (!record || record->NewestLine.empty() || !result.StopAtLastMeasure ||
      result.StopLine == record->NewestLine ||
      (record->NewestLineAboveKnown &&
       result.StopLineAbove == record->NewestLineAbove)) {
    return false;
  }
  if (context.accept_file) {
    context.warnings.Note(WarningText(Warning::kAcceptedAsItIs, {}));
    return false;
  }
  state.Findings.does_not_continue = true;
  if (state.ShowInfo) {
    context.console.PrintLine(
        u"data.metar does not continue the reports taken before; nothing "
        u"taken this time.");
  }
  context.warnings.Say(Warning::kDoesNotContinue);
  state.ExitCode = kExitNotNewer;
  return true;
}

// The settings the run goes by, read once, with what they deserve a word
// about.
void ReadSettings(RunContext& context, RunState& state) {
  SettingsFile& settings = state.Settings;
  state.TemplateText = settings.ReadText(kTemplate) + u" ";
  state.OutFileName = settings.ReadText(kOutFileName);
  state.HistoryFileName = settings.ReadText(kHistoryFileName);
  state.Form =
      TextFormNamed(settings.ReadText(kTextForm)).value_or(TextForm::kWindows);
  state.ShowInfo = settings.ReadSwitch(kConfShowInfo);
  state.ShowData = settings.ReadSwitch(kConfShowData);
  ReadLastMeasureTime(context, state);
  state.SlotMinutes = SlotMinutesOrDefault(settings.ReadNumber(kSlotMinutes));
  WarnAboutSettings(context, state);
  WarnAboutUnreplaceableState(context, state);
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
    context.warnings.Say(Warning::kNoReportFile,
                         {context.platform.FullPath(kReportFileName)});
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
  ScanResult result;
  {
    PlatformFileOpener report_file(context.platform,
                                   std::u16string(kReportFileName));
    ReportFile lines(report_file);
    const LineTemplate line_template(state.TemplateText);
    // The blank that ends every line of the windows form would end every
    // field a Unix tool cuts from a plain line; it can be part of no
    // placeholder, so the line without it is the template without it.
    const LineTemplate file_template(
        state.Form == TextForm::kPlain
            ? std::u16string_view(state.TemplateText)
                  .substr(0, state.TemplateText.size() - 1)
            : std::u16string_view(state.TemplateText));
    // A dry run tries no file, so not even a stand-in is made.
    state.Output =
        context.dry_run
            ? std::make_unique<OutputFile>(context.platform, std::u16string(),
                                           file_template)
            : std::make_unique<OutputFile>(
                  context.platform, OutputPathOf(context, state), file_template,
                  StatePath(context, state),
                  !HistoryPathOf(context, state).empty(), state.Form);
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
        context.warnings.Say(Warning::kLineStopsEveryRun, {DecimalText(line)});
        throw;
      }
      changed = true;
    }
    if (!changed) SayWhatTheFileHid(context, lines, state.Findings);
    state.FoundAny = result.FoundAny;
    state.NewestMeasureTime = result.NewestMeasureTime;
    state.NewestLine = result.NewestLine;
    state.NewestLineAbove = result.NewestLineAbove;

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
  return !DoesNotContinue(context, state, result);
}

// Whether a strict run ends here, taking nothing: something that needs
// attention was said before anything was stored.
bool StopsStrict(const RunContext& context) {
  return context.strict && context.warnings.any();
}

}  // namespace

void RunSteps(RunContext& context, RunState& state) {
  ReadSettings(context, state);
  KeepTargetsApart(context, state);
  if (StopsStrict(context)) return;
  if (!context.dry_run && CompleteInterruptedRun(context, state)) return;
  if (!PassGate(context, state)) return;
  if (!ScanReportFile(context, state) || StopsStrict(context)) return;
  // Known only once the scan is done: what it took is stored all the same.
  SayWhyPassedOver(context, state);
  if (!state.FoundAny) {
    state.ExitCode = kExitNothingNew;
    return;
  }
  Finish(context, state);
}

}  // namespace tevo
