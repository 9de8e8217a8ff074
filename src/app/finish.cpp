#include "app/run_state.h"

namespace tevo {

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

  // Should this fail, `output` is discarded and the old file stays.
  state.Settings.WriteRegionalTime(u"main", u"LastMeasureTime",
                                   state.NewestMeasureTime, context.formats);

  if (output) {
    const OsError error = output->Commit();
    if (!error.ok()) throw state.Output->CreateError(error);
  }
}

}  // namespace tevo
