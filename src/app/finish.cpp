#include "app/finish.h"

#include "app/output_path.h"
#include "app/settings_keys.h"
#include "app/setup_targets.h"
#include "delivery/delivery.h"
#include "delivery/redo_record.h"
#include "delivery/replace_file.h"
#include "delivery/state_file.h"

namespace tevo {

namespace {

// The record beside the settings file, of what was just stored there. A
// record that cannot be written is left as it was: its text is not the one
// stored now, so the next run goes by the settings file alone, as it does
// without a record; a user hears of it, since the locale rule then lapses.
void StoreRecord(RunContext& context, const RunState& state) {
  StateRecord record;
  // As the next run will read it.
  record.LastMeasureTimeText = state.Settings.ReadText(kLastMeasureTime);
  record.LastMeasureTime = state.NewestMeasureTime;
  record.Locale = context.platform.LocaleName();
  record.NewestLine = state.NewestLine;
  record.NewestLineAbove = state.NewestLineAbove;
  record.NewestLineAboveKnown = true;
  const OsError error = WriteState(context.platform.replace_steps(),
                                   StatePath(context, state), record);
  if (!error.ok()) WarnStateNotReplaced(context, state, error);
}

// The redo record of what this run delivers, where a rename cannot deliver
// it at once; null where no record is needed.
std::unique_ptr<PendingRecord> WriteRedoRecord(RunContext& context,
                                               RunState& state) {
  OutputFile& output = *state.Output;
  std::unique_ptr<StagedFile> copy = output.TakeContentCopy();
  if (!copy) return nullptr;
  RedoRecord record;
  record.tag = DeliveryTag(state.NewestMeasureTime);
  record.mark_size = output.mark_size();
  // As the settings name it: a recovery goes by what they name then.
  record.history_path = state.HistoryFileName;
  return WriteRedoRecord(context.platform, std::move(copy), std::move(record),
                         output.content_size(), output.staged(),
                         output.redo_path(), HistoryPathOf(context, state));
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
  bool delivered = RedoInterruptedDelivery(context, state);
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
  // changes, so the next run takes these measurements again.
  context.console.Flush();
  if (context.dry_run) return;

  // Made ready, nothing yet stored: where a rename cannot deliver
  // everything at once (a history, an output file written in place), what
  // is left to do is on disk first; the output file is sealed and, until
  // it is in place, parked under a name that says which "LastMeasureTime"
  // it belongs to.
  const std::unique_ptr<PendingRecord> record = WriteRedoRecord(context, state);
  const std::unique_ptr<StagedFile> output = state.Output->Seal();
  if (output) {
    const OsError error = output->Park(DeliveryTag(state.NewestMeasureTime));
    if (!error.ok()) throw state.Output->CreateError(error);
  }

  // The one write that commits. Should it fail, `output` is discarded and
  // the old file stays.
  state.Settings.WriteRegionalTime(kLastMeasureTime, state.NewestMeasureTime,
                                   context.formats);

  // What follows, which the next run carries out should this one end.
  StoreRecord(context, state);
  if (record) record->MakeLive();
  if (output) {
    const OsError error = output->Commit();
    if (!error.ok()) throw state.Output->CreateError(error);
  }
  if (record) {
    DeliverFromRecord(context.platform, record->path(),
                      HistoryPathOf(context, state),
                      std::move(record->history));
  }
}

}  // namespace tevo
