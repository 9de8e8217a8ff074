#include "app/finish.h"

#include <cstdio>

#include "app/output_path.h"
#include "app/state_file.h"
#include "common/text.h"
#include "platform/replace_file.h"

namespace tevo {

namespace {

// The name part that ties the output file of a run to the
// "LastMeasureTime" it stores: the slot's date, hour and minute.
std::u16string DeliveryTag(DateTime slot) {
  const CalendarFields fields = ToFields(slot);
  char tag[32];
  std::snprintf(tag, sizeof tag, "%04d%02d%02d%02d%02d", fields.year,
                fields.month, fields.day, fields.hour, fields.minute);
  return Ascii(tag);
}

// The record beside the settings file, of what was just stored there. A
// record that cannot be written is left as it was: its text is not the one
// stored now, so the next run goes by the settings file alone, as it does
// without a record.
void StoreRecord(RunContext& context, const RunState& state) {
  StateRecord record;
  // As the next run will read it.
  record.LastMeasureTimeText =
      state.Settings.ReadText(u"main", u"LastMeasureTime", u"");
  record.LastMeasureTime = state.NewestMeasureTime;
  record.Locale = context.platform.LocaleName();
  record.NewestLine = state.NewestLine;
  WriteState(context.platform, StatePath(context, state), record);
}

}  // namespace

std::u16string StatePath(const RunContext& context, const RunState& state) {
  return StatePathOf(state.Settings.path(), context.platform.path_style());
}

std::u16string OutputPathOf(const RunContext& context, const RunState& state) {
  if (state.OutFileName.empty()) return std::u16string();
  return OutputFilePath(context.settings_folder, state.OutFileName,
                        context.platform.path_style());
}

bool CompleteInterruptedRun(RunContext& context, RunState& state) {
  Platform& platform = context.platform;
  const std::u16string output_path = OutputPathOf(context, state);
  bool delivered = false;
  if (!output_path.empty()) {
    // LastMeasureTime as the run reads it: a missing or unreadable one is 0.
    const OsError error = DeliverParked(
        platform, output_path, DeliveryTag(state.LastMeasureTime), &delivered);
    if (!error.ok()) {
      throw Error(ErrorClass::kEFCreateError,
                  FileErrorMessage(platform, u"Cannot create file", output_path,
                                   error));
    }
    if (delivered && state.ShowInfo) {
      context.console.PrintLine(
          u"Output file of an interrupted run put in place: " +
          platform.FullPath(output_path));
    }
    RemoveLeftovers(platform, {output_path, state.Settings.path(),
                               StatePath(context, state)});
  } else {
    RemoveLeftovers(platform,
                    {state.Settings.path(), StatePath(context, state)});
  }
  return delivered;
}

void Finish(RunContext& context, RunState& state) {
  if (!state.FoundAny) {
    state.ExitCode = kExitNothingNew;
    return;
  }
  // A console that cannot be written stops the run before either file
  // changes, so the next run takes these measurements again.
  context.console.Flush();
  if (context.dry_run) return;

  const std::unique_ptr<StagedFile> output = state.Output->Seal();
  if (output) {
    // From here until it is in place, a run that ends leaves the output
    // under a name that says which "LastMeasureTime" it belongs to.
    const OsError error = output->Park(DeliveryTag(state.NewestMeasureTime));
    if (!error.ok()) throw state.Output->CreateError(error);
  }

  // Should this fail, `output` is discarded and the old file stays.
  state.Settings.WriteRegionalTime(u"main", u"LastMeasureTime",
                                   state.NewestMeasureTime, context.formats);
  StoreRecord(context, state);

  if (output) {
    const OsError error = output->Commit();
    if (!error.ok()) throw state.Output->CreateError(error);
  }
}

}  // namespace tevo
