#include "app/finish.h"

#include "app/output_path.h"
#include "app/settings_keys.h"
#include "app/setup_targets.h"
#include "delivery/delivery.h"
#include "delivery/redo_record.h"
#include "delivery/replace_file.h"
#include "delivery/state_file.h"
#include "output/regional_text.h"

namespace tevo {

namespace {

// The state the journal keeps of what this run stores, `text` its
// "LastMeasureTime" as the next run will read it.
StateRecord NewState(RunContext& context, const RunState& state,
                     std::u16string text) {
  StateRecord record;
  record.LastMeasureTimeText = std::move(text);
  record.LastMeasureTime = state.NewestMeasureTime;
  record.Locale = context.platform.LocaleName();
  record.NewestLine = state.NewestLine;
  record.NewestLineAbove = state.NewestLineAbove;
  record.NewestLineAboveKnown = true;
  return record;
}

// What CompleteInterruptedRun does with a redo record: one of a run that
// stored its "LastMeasureTime" is carried out, one of any other is void
// and undone. True when the output file was written again.
bool RedoInterruptedDelivery(RunContext& context, RunState& state) {
  Platform& platform = context.platform;
  const std::u16string path = RedoRecordPath(platform, state.Settings.path());
  const InterruptedRecord found =
      RedoOutputOfRecord(platform, path, OutputPathOf(context, state),
                         DeliveryTag(state.LastMeasureTime));
  if (found.kind == InterruptedRecord::kNotOwn) {
    WarnNotOwn(context, u"the redo record", path);
  }
  if (found.kind != InterruptedRecord::kLive) return false;
  const RedoRecord& record = found.record;
  if (found.rewritten && state.ShowInfo) {
    context.console.PrintLine(
        u"Output file of an interrupted run put in place: " +
        platform.FullPath(record.output_path));
  }
  const std::u16string history = HistoryPathOf(context, state);
  CompleteRecord(platform, path, record, history);
  if (!record.history_path.empty() && !history.empty() && state.ShowInfo) {
    context.console.PrintLine(u"History of an interrupted run completed: " +
                              platform.FullPath(history));
  }
  return found.rewritten;
}

}  // namespace

bool CompleteInterruptedRun(RunContext& context, RunState& state) {
  Platform& platform = context.platform;
  const std::u16string output_path = OutputPathOf(context, state);
  const std::u16string record_path =
      RedoRecordPath(platform, state.Settings.path());
  // An earlier version's record first: its run came before any entry.
  bool delivered = RedoInterruptedDelivery(context, state);
  if (state.SettingsRedo) {
    // The run that committed ended before its settings write reached the
    // disk: written as it would have.
    state.Settings.WriteText(kMainSection, kLastMeasureTime.name,
                             state.Record->LastMeasureTimeText);
  }
  const std::u16string history = HistoryPathOf(context, state);
  const CompletedJournal completed =
      CompleteJournal(platform, *state.StationJournal, state.Record.has_value(),
                      output_path, history);
  if (completed.rewritten && state.ShowInfo) {
    context.console.PrintLine(
        u"Output file of an interrupted run put in place: " +
        platform.FullPath(output_path));
  }
  if (completed.history && state.ShowInfo) {
    context.console.PrintLine(u"History of an interrupted run completed: " +
                              platform.FullPath(history));
  }
  delivered = delivered || completed.rewritten;
  // LastMeasureTime as the run reads it: a missing or unreadable one is 0.
  bool parked = false;
  const OsError error = DeliverParkedAndRemoveLeftovers(
      platform.replace_steps(), output_path, DeliveryTag(state.LastMeasureTime),
      {state.Settings.path(), StatePath(context, state), record_path}, &parked);
  if (!error.ok()) {
    throw Error(
        ErrorClass::kEFCreateError,
        FileErrorMessage(platform, u"Cannot create file", output_path, error));
  }
  if (parked && state.ShowInfo) {
    context.console.PrintLine(
        u"Output file of an interrupted run put in place: " +
        platform.FullPath(output_path));
  }
  delivered = delivered || parked;
  return delivered;
}

void Finish(RunContext& context, RunState& state) {
  // A console that cannot be written stops the run before either file
  // changes, so that the next run takes these measurements again.
  context.console.Flush();
  if (context.dry_run) return;
  Platform& platform = context.platform;
  OutputFile& output = *state.Output;
  const std::u16string tag = DeliveryTag(state.NewestMeasureTime);
  const std::u16string history = HistoryPathOf(context, state);
  const std::u16string text =
      RegionalTimeText(state.NewestMeasureTime, context.formats);

  // Made ready, nothing yet stored: what the journal will have to deliver
  // (the history, opened and locked; the content, where no parked output
  // file holds it), the output file sealed and parked under a name that
  // says which "LastMeasureTime" it belongs to, and the settings file's
  // new content staged and synced.
  RunDelivery delivery(platform, *state.StationJournal,
                       NewState(context, state, text), tag);
  // Taken first: it writes out the last block.
  std::unique_ptr<StagedFile> copy = output.TakeContentCopy();
  delivery.Pend(std::move(copy), output.content_size(), output.mark_size(),
                state.HistoryFileName, history, output.staged());
  if (output.staged()) {
    delivery.TellGrowth(state.Record, *output.staged(), output.content_size());
  }
  const std::u16string text_before = state.Settings.ReadText(kLastMeasureTime);
  SettingsFile::Prepared settings =
      state.Settings.PrepareText(kLastMeasureTime, text);
  const std::unique_ptr<StagedFile> sealed = output.Seal();
  std::optional<std::u16string> parked_folder;
  if (sealed) {
    const OsError error = sealed->Park(tag);
    if (!error.ok()) throw output.CreateError(error);
    if (!sealed->in_place()) {
      delivery.ContentParkedAt(*sealed);
      parked_folder = FolderOfFile(platform.replace_steps(), sealed->name());
    }
  }

  // The one write that commits, once the names made beside the settings
  // file and the output file are on disk, and with them what the run
  // before put in place there. Where the settings file is written in
  // place, that write is the commit, after the journal.
  const std::u16string standin = settings.StandInName();
  delivery.SettingsStagedAs(standin, text_before);
  const std::u16string settings_folder =
      FolderOfFile(platform.replace_steps(), state.Settings.path());
  OsError journal_error;
  const bool journaled = delivery.Commit(settings_folder == parked_folder
                                             ? std::nullopt
                                             : std::optional(settings_folder),
                                         &journal_error);

  // What follows, which the next run carries out from the journal should
  // this one end, or fail here: what is staged stays for it. Without a
  // journal, the settings file is the commit.
  if (journaled) {
    if (!standin.empty()) settings.Keep();
    if (sealed && !sealed->in_place()) sealed->Keep();
  } else {
    WarnStateNotReplaced(context, state, journal_error);
  }
  const bool settings_commit = !journaled || standin.empty();
  settings.Commit(settings_commit);
  delivery.DeliverToHistory(history);
  if (sealed) {
    const OsError error = sealed->Commit(settings_commit);
    if (!error.ok()) throw output.CreateError(error);
  }
  delivery.MarkDelivered();
}

}  // namespace tevo
