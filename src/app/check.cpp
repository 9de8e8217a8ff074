/*
 * Makes a run of the program that is marked as dry, prints none of its console lines, and then
 * reports in plain lines what the next run would take and what stands in its way. CheckSetup
 * builds the run's context around a console that discards its text and a store of kept warnings,
 * then hands it to Check with a second console for the report. Check::Make lets RunSteps work on a
 * RunState first, because the later steps draw their conclusions from that state and from the kept
 * warnings. Problems gather in one attention list, and whether it is empty decides both the
 * closing line and the exit code.
 */
#include "app/check.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/output_path.h"
#include "app/run_state.h"
#include "app/run_steps.h"
#include "app/settings_check.h"
#include "app/settings_keys.h"
#include "app/settings_place.h"
#include "app/setup_targets.h"
#include "app/warnings.h"
#include "common/error.h"
#include "common/text.h"
#include "delivery/journal.h"
#include "delivery/redo_record.h"
#include "delivery/replace_file.h"
#include "delivery/state_file.h"
#include "output/timestamp_text.h"
#include "report/report_file.h"
#include "report/report_survey.h"

namespace tevo {
namespace {

// Where a check's run prints its console lines: nowhere.
class NoOutput : public OutputSink {
 public:
  bool IsTerminal() override { return false; }
  // Reports no error for the text it drops, so printing cannot be what makes the checked run fail.
  OsError Write(std::string_view) override { return {}; }
  std::u16string ErrorText(OsError) override { return {}; }
};

// The date of a time group that lies nearest `file_time`: in its month, the
// one before or the one after.
std::optional<DateTime> NearestDate(const TimeGroup& time, DateTime file_time) {
  const CalendarFields file = ToFields(file_time);
  std::optional<DateTime> nearest;
  // A time group has a day but no month, so three months are tried. With a file time of 1 March
  // 00:10 and a group of day 28, 23:50, the candidates are 28 February, 28 March and 28 April, and
  // February wins at 20 minutes away.
  for (int step = -1; step <= 1; ++step) {
    int year = file.year;
    int month = file.month + step;
    // January with step -1 gives month 0, which becomes December of the year before; the next line
    // does the same for December and the year after. The comma keeps both changes under the one
    // condition.
    if (month < 1) month += 12, --year;
    if (month > 12) month -= 12, ++year;
    const CalendarFields fields{year,        month, time.Day, time.Hour,
                                time.Minute, 0,     0};
    // Rejects values that fit no month before FromFields sees them. Day 31 passes here even in a
    // month of 30 days, and the month comparison below drops that candidate.
    if (time.Day < 1 || time.Day > 31 || time.Hour < 0 || time.Hour > 23 ||
        time.Minute < 0 || time.Minute > 59) {
      return std::nullopt;
    }
    const DateTime candidate = FromFields(fields);
    // A day the month lacks runs into the next month.
    if (ToFields(candidate).month != month) continue;
    // The comparison is strict, so of two dates equally far away the earlier one stays.
    if (!nearest ||
        std::abs(candidate - file_time) < std::abs(*nearest - file_time)) {
      nearest = candidate;
    }
  }
  // Set whenever the fields were in range, since three months in a row include one of 31 days.
  return nearest;
}

// Drops the sign, so the caller must say whether the span lies before or after. Division cuts
// down, and a larger unit starts at two of it: 119 gives "119 minutes", 120 gives "2 hours", 2879
// gives "47 hours" and 2880 gives "2 days".
std::u16string Span(int64_t minutes) {
  minutes = minutes < 0 ? -minutes : minutes;
  if (minutes < 120) return DecimalText(minutes) + u" minutes";
  if (minutes < 48 * 60) return DecimalText(minutes / 60) + u" hours";
  return DecimalText(minutes / (24 * 60)) + u" days";
}

// Holds the context and the report console by reference, so both must outlive it.
class Check {
 public:
  Check(RunContext& context, std::u16string settings_file, Console& report)
      : context_(context),
        settings_file_(std::move(settings_file)),
        report_(report) {}

  int Make() {
    RunState state(SettingsFile(context_.platform, settings_file_));
    Platform& platform = context_.platform;
    const std::string* content = nullptr;
    // Read before anything else, so that an unreadable settings file ends the check instead of
    // being judged as if it were empty. A missing file is let through and the run is still tried.
    const OsError error = state.Settings.Content(&content);
    if (!error.ok() && !error.not_found()) {
      report_.PrintLine(u"tevo --check: " +
                        FileErrorMessage(platform, u"Cannot read file",
                                         state.Settings.path(), error) +
                        u"; nothing checked");
      report_.Flush();
      return kExitFailed;
    }
    report_.PrintLine(u"Settings file: " +
                      platform.FullPath(state.Settings.path()));
    report_.PrintLine(u"Report file:   " + platform.FullPath(kReportFileName));
    std::optional<std::u16string> failure;
    try {
      RunSteps(context_, state);
    } catch (const Error& run_error) {
      // When the run stopped at a known report line, NextRun names that line and the reason, so
      // the failure is not kept here as well. That also leaves the survey below free to list the
      // unreadable lines.
      if (!state.Findings.failed_line) failure = run_error.LineText();
    }
    report_.PrintLine(TextFormLine(state));
    // Copied after RunSteps, so it holds what the run warned of; the checks below add to the copy
    // and not to the warnings themselves.
    std::vector<std::u16string> attention = context_.warnings.said();
    if (failure) attention.push_back(u"the next run fails: " + *failure);
    CheckWritable(state, &attention);
    CheckUnread(state, &attention);
    std::vector<std::u16string> notes;
    // Without a report file there is nothing to survey, and a run that failed for a reason other
    // than a report line may have left the state it needs unset.
    if (!state.Findings.report_missing && !failure) {
      SurveyFile(state, &attention, &notes);
    }
    for (const std::u16string& text : attention) {
      report_.PrintLine(u"Needs attention: " + text);
    }
    for (const std::u16string& text : context_.warnings.noted()) {
      report_.PrintLine(u"Note: " + text);
    }
    for (const std::u16string& text : notes) report_.PrintLine(text);
    report_.PrintLine(NewestTaken(state));
    report_.PrintLine(NextRun(state));
    report_.PrintLine(
        attention.empty()
            ? u"Nothing needs attention."
            : DecimalText(static_cast<int64_t>(attention.size())) +
                  (attention.size() == 1 ? u" thing needs attention."
                                         : u" things need attention."));
    report_.Flush();
    // Notes do not count here: a check that printed nothing but notes still returns kExitTaken.
    return attention.empty() ? kExitTaken : kExitNeedsAttention;
  }

 private:
  // Every file a run writes and every folder that gets a stand-in, as the
  // user making the check could write them: a check run as the service's
  // user finds what that user's runs would fail on.
  void CheckWritable(const RunState& state,
                     std::vector<std::u16string>* attention) {
    Platform& platform = context_.platform;
    const std::u16string state_path = StatePath(context_, state);
    // Each folder once, named by the first file that goes there.
    std::vector<SetupFile> folders;
    for (const SetupFile& file : SetupFiles(context_, state)) {
      // An empty path names no file to test, and the report file is read by a run, not written.
      if (file.path.empty() || file.path == kReportFileName) continue;
      std::u16string folder =
          FolderOfFile(context_.platform.replace_steps(), file.path);
      // A bare file name has no folder part, so it stands for the current folder.
      if (folder.empty()) folder = u".";
      // Folders are compared as text, so two spellings of one folder are tested separately. This
      // comes before the state file is passed over below, so the state's folder is still tested.
      if (std::none_of(folders.begin(), folders.end(),
                       [&](const SetupFile& f) { return f.path == folder; })) {
        folders.push_back({file.name, folder});
      }
      // The run said it of the state already.
      if (file.path == state_path) continue;
      FileTarget target;
      const OsError error =
          WhatReplacingMeets(platform.replace_steps(), file.path, &target);
      // Either looking at the target failed, or it worked and target.refused tells what a
      // replacement would run into. Both end in the same message.
      const OsError refused = error.ok() ? target.refused : error;
      if (refused.ok()) continue;
      attention->push_back(
          file.name + u", " + platform.FullPath(file.path) +
          u", cannot be written by this user: " +
          ErrorTextInLine(platform, refused) +
          u"; every run that takes measurements fails until it can");
    }
    for (const SetupFile& folder : folders) {
      // Tested apart from the files, because a file that can be replaced in place says nothing
      // about whether its folder takes a new one.
      const OsError error = platform.CheckFolderWritable(folder.path);
      if (error.ok()) continue;
      attention->push_back(
          u"the folder of " + folder.name + u", " +
          platform.FullPath(folder.path) +
          (error.not_found()
               ? u", does not exist"
               : u", takes no new file: " + ErrorTextInLine(platform, error)) +
          u"; every run that takes measurements fails until it does");
    }
  }

  // A state or record that a run would pass over as not its own.
  void CheckUnread(const RunState& state,
                   std::vector<std::u16string>* attention) {
    Platform& platform = context_.platform;
    const std::u16string state_path = StatePath(context_, state);
    // As the run's reading of the settings found it.
    std::optional<Journal> read;
    // Uses the journal the run read, if there is one, so the check judges the same content.
    // Otherwise it is read now into `read`, which is declared outside the expression so that it
    // lives as long as this reference.
    const Journal& journal =
        state.StationJournal
            ? *state.StationJournal
            : read.emplace(Journal::Read(platform, state_path));
    OsError error = journal.read_error();
    const JournalEntry& newest = journal.newest();
    // One not its own the run said already.
    if (!error.not_found() && !error.not_own() &&
        (!error.ok() || (!newest.state && !newest.pending))) {
      // Reached when the state exists but cannot be read, or reads without error yet yields
      // neither a state nor a pending entry. A missing state is normal and stays silent.
      attention->push_back(
          u"the state " + platform.FullPath(state_path) +
          (error.ok()
               ? u" is not one tevo wrote"
               : u" cannot be read: " + ErrorTextInLine(platform, error)) +
          u"; runs pass it over, so a run under another locale may take every "
          u"report again; remove it");
    }
    const std::u16string record_path =
        RedoRecordPath(platform, state.Settings.path());
    // ParseRedoRecord takes these bytes by move and is reached only after a read without error, so
    // nothing may use them afterwards. The parsed record serves just to tell whether the file has
    // the right form.
    std::string bytes;
    error = platform.ReadOwnFile(record_path, &bytes);
    RedoRecord record;
    if (error.not_own()) {
      attention->push_back(
          NotOwnText(platform, u"the redo record", record_path));
    } else if (!error.not_found() &&
               (!error.ok() || !ParseRedoRecord(std::move(bytes), &record))) {
      attention->push_back(
          u"the redo record " + platform.FullPath(record_path) +
          (error.ok()
               ? u" is not one tevo wrote"
               : u" cannot be read: " + ErrorTextInLine(platform, error)) +
          u"; the delivery it may hold is not completed");
    }
  }

  void SurveyFile(const RunState& state, std::vector<std::u16string>* attention,
                  std::vector<std::u16string>* notes) {
    PlatformFileOpener opener(context_.platform,
                              std::u16string(kReportFileName));
    ReportFile lines(opener);
    // Reads data.metar again, independently of the run, so that lines the run never reached are
    // judged too.
    const ReportSurvey survey = SurveyReports(lines, state.SlotMinutes);
    for (const ReportSurvey::Unreadable& line : survey.unreadable) {
      attention->push_back(u"data.metar line " + DecimalText(line.line_number) +
                           u" cannot be read: " + line.text);
    }
    const std::u16string slots = DecimalText(state.SlotMinutes);
    if (survey.readable > 0) {
      notes->push_back(DecimalText(survey.off_grid) + u" of " +
                       DecimalText(survey.readable) + u" reports lie off the " +
                       slots + u"-minute slots.");
    }
    // More than half must be off the grid: 3 of 5 gives 6 > 5 and is told, 2 of 4 gives 4 > 4 and
    // is not. With no readable report it is 0 > 0, so nothing is said.
    if (survey.off_grid * 2 > survey.readable) {
      attention->push_back(u"most reports lie at minutes off the " + slots +
                           u"-minute slots, and a run passes them over; set " +
                           std::u16string(kSlotMinutes.name) + u"=1 in " +
                           std::u16string(SettingsFileName(state)));
    }
    // A majority decides, so a few reports out of order in a file listed oldest first do not raise
    // this, and a tie says nothing.
    if (survey.going_back > survey.going_forward) {
      attention->push_back(
          u"data.metar lists the newest report first, and a run takes the "
          u"newest from the bottom; turn it round (see "
          u"examples/feeds/oldest-first.sh)");
    }
    // What follows compares the file's time with its newest report, so it needs one to have been
    // found.
    if (!survey.first_visited) return;
    const std::optional<DateTime> newest =
        NearestDate(*survey.first_visited, state.FileTime);
    if (!newest) return;
    // DateTime counts in days, so a difference of 0.5 becomes 720 minutes. Rounding keeps a small
    // floating-point error from costing a minute.
    const auto gap = static_cast<int64_t>(
        std::llround((state.FileTime - *newest) * 24 * 60));
    const std::u16string time = u"data.metar's last-write time, " +
                                TimestampText(state.FileTime) + u", is ";
    // A negative gap means the report is later than the file: a file time of 12:00 and a report of
    // 12:20 give -20, told as "20 minutes before".
    if (gap < 0) {
      attention->push_back(
          time + Span(gap) +
          u" before its newest report (its second-to-last line): a run "
          u"passes that report over; its writer should give the file the "
          u"time of its newest report (see "
          u"examples/feeds/copy-keeping-time.sh)");
    } else if (gap >= 24 * 60) {
      // From a full day on, the gap needs attention: 1440 is told as "24 hours after", while 1439
      // becomes a mere note of 23 hours.
      attention->push_back(time + Span(gap) +
                           u" after its newest report (its second-to-last "
                           u"line): the feed has stopped, or the file's time "
                           u"is not its newest report's");
    } else {
      notes->push_back(time + Span(gap) +
                       u" after its newest report (its second-to-last line).");
    }
  }

  // As the run read LastMeasureTime: through the state where it counts.
  static std::u16string NewestTaken(const RunState& state) {
    // Zero stands for no measurement so far and must not be printed as a date.
    if (state.LastMeasureTime == 0) return u"No measurement taken yet.";
    return u"The newest measurement taken was made at " +
           TimestampText(state.LastMeasureTime) + u".";
  }

  // How a reader of the output file and the history must take them.
  std::u16string TextFormLine(const RunState& state) {
    if (state.Form == TextForm::kPlain) {
      return u"Text form:     plain: UTF-8 without a byte-order mark, LF "
             u"ending each line";
    }
    return std::u16string(u"Text form:     windows: the system's encoding") +
           (context_.platform.encoding().NarrowIsUtf8()
                ? u" (UTF-8, a byte-order mark first)"
                : u"") +
           u", a blank and CR LF ending each line; TextForm=plain writes "
           u"UTF-8 and LF";
  }

  // The first finding that applies gives the answer, so the order matters: reasons for which the
  // run stops or its result is unknown come before the count of measurements, which would mislead
  // in those cases.
  std::u16string NextRun(const RunState& state) {
    const RunFindings& findings = state.Findings;
    if (findings.report_missing) {
      return u"The next run takes nothing: there is no data.metar.";
    }
    if (findings.not_newer) {
      return u"The next run takes nothing: data.metar is not newer than "
             u"LastMeasureTime.";
    }
    if (findings.failed_line) {
      return u"The next run takes nothing: it stops at data.metar line " +
             DecimalText(*findings.failed_line) + u" (" + findings.failure +
             u").";
    }
    if (findings.changed_while_read) {
      return u"The next run is not known: data.metar changed while it was "
             u"read.";
    }
    if (findings.measurements == 0) {
      // Tells a feed that does not follow on from the earlier reports apart from one that merely
      // holds nothing new.
      return findings.does_not_continue
                 ? u"The next run takes nothing: data.metar does not "
                   u"continue the reports taken before."
                 : u"The next run takes nothing: no new measurement.";
    }
    // Built once for the two endings below. A single measurement names its time twice, as "1
    // measurement, from" that time "to" the same time.
    const std::u16string taken =
        DecimalText(findings.measurements) +
        (findings.measurements == 1 ? u" measurement" : u" measurements") +
        u", from " + Ascii(findings.oldest_time_text) + u" to " +
        Ascii(findings.newest_time_text);
    // Measurements were found, but a run without --accept-file would refuse them, so the line says
    // both what happens now and what the option would change.
    if (findings.does_not_continue) {
      return u"The next run takes nothing: data.metar does not continue the "
             u"reports taken before; with --accept-file it takes " +
             taken + u".";
    }
    return u"The next run takes " + taken + u".";
  }

  RunContext& context_;
  const std::u16string settings_file_;
  // The console the user reads; the one in context_ discards its text, so findings must be printed
  // here.
  Console& report_;
};

}  // namespace

int CheckSetup(Platform& platform, std::u16string_view config_file) {
  StandardOutput standard_output(platform);
  Console report(standard_output, platform.encoding());
  Warnings warnings(platform);
  NoOutput no_output;
  Console run_console(no_output, platform.encoding());
  // Must come before the run, so that its warnings are held for Make to fetch with said() and
  // noted() and to place among its own lines.
  warnings.KeepForReport();
  try {
    SettingsPlace settings = SettingsPlaceOf(platform, config_file);
    // The members are initialized in the order written here. Only the folder is moved out of
    // `settings`; the file name stays intact for the Check below.
    RunContext context{platform,
                       run_console,
                       warnings,
                       platform.LoadRegionalFormats(),
                       platform.CurrentLocalYear(),
                       std::move(settings.folder)};
    // Both flags must be set before Make, which passes this context to RunSteps.
    context.dry_run = true;
    context.check = true;
    return Check(context, std::move(settings.file), report).Make();
  } catch (const std::bad_alloc&) {
    // Saying more could take memory that is not there.
    platform.WriteStderr("tevo: out of memory\n");
    return kExitFailed;
  } catch (const Error& error) {
    // Standard output itself, or the survey's read of data.metar.
    platform.WriteStderr(
        "tevo: " + platform.encoding().EncodeNarrow(error.LineText()) + "\n");
    return kExitFailed;
  }
}

}  // namespace tevo
