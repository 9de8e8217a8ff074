#ifndef TEVO_APP_SETUP_TARGETS_H_
#define TEVO_APP_SETUP_TARGETS_H_

#include <string>
#include <vector>

#include "app/run_state.h"

namespace tevo {

// One file that a run reads or writes, as the run resolves it.
struct SetupFile {
  std::u16string name;  // as a user knows it: a setting's key, "data.metar"
  std::u16string path;  // empty where the settings name none
};

// Every file of the run's setup: the settings file, its state and redo
// record, the output file, the history and data.metar.
std::vector<SetupFile> SetupFiles(const RunContext& context,
                                  const RunState& state);

// Raises ESetupError naming the first two files of SetupFiles that are one
// file (the same file where both exist, links followed; the same full path
// where one does not yet), since a run would write one over the other: an
// output file that is the history empties the history every run, one that
// is the settings file destroys the settings.
void KeepTargetsApart(const RunContext& context, const RunState& state);

// Says, before anything is taken, that the state beside the settings file
// cannot be replaced by the user running tevo (another user's file, a
// read-only one, a folder in its place): left stale, it no longer keeps
// a locale change from taking every report again.
void WarnAboutUnreplaceableState(RunContext& context, const RunState& state);

// Says that the state or record (`what`) at `path` is not this user's own
// and is not read: another user's file in a shared folder, one that others
// may write, or a link.
void WarnNotOwn(RunContext& context, std::u16string_view what,
                std::u16string_view path);
std::u16string NotOwnText(Platform& platform, std::u16string_view what,
                          std::u16string_view path);

// The same for a state that a run failed to replace.
void WarnStateNotReplaced(RunContext& context, const RunState& state,
                          OsError error);

}  // namespace tevo

#endif  // TEVO_APP_SETUP_TARGETS_H_
