/*
 * Gathers the files of a run's setup, refuses a setup in which two of them are one file, and words
 * the warnings about a state that cannot be replaced or a file that is not the user's own.
 * KeepTargetsApart takes its list from SetupFiles, resolves every named path to a Place once, then
 * compares the places pair by pair and throws at the first match. Both state warnings go through
 * StateThere, which asks what replacing the state would meet, so they stay silent where there is
 * no state.
 */
#include "app/setup_targets.h"

#include <optional>

#include "app/output_path.h"
#include "app/settings_check.h"
#include "common/error.h"
#include "delivery/redo_record.h"
#include "delivery/replace_file.h"
#include "report/report_file.h"

namespace tevo {
namespace {

// Where a file is, for telling whether two names lead to one file: its
// identity where it exists, else its full path, links followed.
struct Place {
  std::optional<FileVersion> identity;
  std::u16string full_path;
};

Place PlaceOf(Platform& platform, const std::u16string& path) {
  Place place;
  FileTarget target;
  // When this fails, target.path cannot be relied on, so the full path is made from the name as
  // given.
  const bool found =
      WhatReplacingMeets(platform.replace_steps(), path, &target).ok();
  place.full_path = platform.FullPath(found ? target.path : path);
  FileVersion version;
  if (platform.FileVersionOf(path, &version).ok()) place.identity = version;
  return place;
}

bool SameFile(const Place& a, const Place& b) {
  // Two hard links have different full paths but agree in volume and file, so identity decides
  // where both have one. If either lacks it, only equal paths count as a match.
  if (a.identity && b.identity) {
    return a.identity->volume == b.identity->volume &&
           a.identity->file == b.identity->file;
  }
  return a.full_path == b.full_path;
}

std::u16string StateProblem(Platform& platform, std::u16string_view path,
                            OsError error) {
  return WarningText(
      Warning::kStateNotReplaced,
      {platform.FullPath(path), ErrorTextInLine(platform, error)});
}
}  // namespace

std::vector<SetupFile> SetupFiles(const RunContext& context,
                                  const RunState& state) {
  Platform& platform = context.platform;
  // The order decides which clash KeepTargetsApart reports first and which of the two names leads
  // its message.
  std::vector<SetupFile> files = {
      {u"the settings file", state.Settings.path()},
      {u"its state", StatePath(context, state)},
      {u"its redo record", RedoRecordPath(platform, state.Settings.path())}};
  for (const MeasurementTarget& target : MeasurementTargets(context, state)) {
    files.push_back({std::u16string(target.key), target.path});
  }
  files.push_back({u"data.metar", std::u16string(kReportFileName)});
  return files;
}

void KeepTargetsApart(const RunContext& context, const RunState& state) {
  Platform& platform = context.platform;
  const std::vector<SetupFile> files = SetupFiles(context, state);
  std::vector<Place> places;
  for (const SetupFile& file : files) {
    // The empty Place keeps places[i] in step with files[i]. Two empty ones would compare equal by
    // path, so both loops below must skip files without a path.
    places.push_back(file.path.empty() ? Place{}
                                       : PlaceOf(platform, file.path));
  }
  for (size_t i = 0; i < files.size(); ++i) {
    if (files[i].path.empty()) continue;
    for (size_t j = i + 1; j < files.size(); ++j) {
      if (files[j].path.empty() || !SameFile(places[i], places[j])) continue;
      throw Error(ErrorClass::kESetupError,
                  files[i].name + u" and " + files[j].name +
                      u" are one file, \"" + places[j].full_path +
                      u"\": a run would write one over the other; name "
                      u"two files in " +
                      std::u16string(SettingsFileName(state)));
    }
  }
}

namespace {

// What replacing the state meets: none where there is no state.
std::optional<FileTarget> StateThere(RunContext& context,
                                     const RunState& state) {
  FileTarget target;
  // A failed query counts as no state, the same as a target that does not exist.
  if (!WhatReplacingMeets(context.platform.replace_steps(),
                          StatePath(context, state), &target)
           .ok() ||
      !target.exists) {
    return std::nullopt;
  }
  return target;
}

}  // namespace

void WarnAboutUnreplaceableState(RunContext& context, const RunState& state) {
  const std::optional<FileTarget> target = StateThere(context, state);
  // A state can be there and still be replaceable; only a refusal is reported, with its error as
  // the reason.
  if (target && !target->refused.ok()) {
    context.warnings.Say(StateProblem(
        context.platform, StatePath(context, state), target->refused));
  }
}

std::u16string NotOwnText(Platform& platform, std::u16string_view what,
                          std::u16string_view path) {
  return WarningText(Warning::kNotOwnFile, {what, platform.FullPath(path)});
}
void WarnNotOwn(RunContext& context, std::u16string_view what,
                std::u16string_view path) {
  context.warnings.Say(NotOwnText(context.platform, what, path));
}

void WarnStateNotReplaced(RunContext& context, const RunState& state,
                          OsError error) {
  // Where there was none and none could be made, the run is as without
  // one; only one left as it was goes stale.
  if (StateThere(context, state)) {
    context.warnings.Say(
        StateProblem(context.platform, StatePath(context, state), error));
  }
}

}  // namespace tevo
