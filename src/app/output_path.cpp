/*
 * Builds the paths of a run's files from its settings, as text alone: whether a file exists is not
 * looked at. The output file and the history share one rule, OutputFilePath, while the state
 * record's path follows from the settings file's own.
 */
#include "app/output_path.h"

#include "app/run_state.h"
#include "delivery/state_file.h"

namespace tevo {
namespace {

bool IsWindowsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool IsAsciiLetter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsAbsolute(std::u16string_view name, PathStyle style) {
  if (style == PathStyle::kPosix) return name.starts_with(u'/');
  // The size is tested first, so that the indexes stay in range; "C:x" fails at name[2].
  const bool drive = name.size() >= 3 && IsAsciiLetter(name[0]) &&
                     name[1] == u':' && IsWindowsSeparator(name[2]);
  const bool unc = name.size() >= 2 && IsWindowsSeparator(name[0]) &&
                   IsWindowsSeparator(name[1]);
  return drive || unc;
}

}  // namespace

std::u16string OutputFilePath(std::u16string_view folder,
                              std::u16string_view name, PathStyle style) {
  if (IsAbsolute(name, style)) return std::u16string(name);
  // No separator is added, so `folder` must end in one: "/srv/" and "a/out.txt" give
  // "/srv/a/out.txt".
  return std::u16string(folder) + std::u16string(name);
}

std::u16string OutputPathOf(const RunContext& context, const RunState& state) {
  // Returned before the join, which would make the bare folder pass for a file.
  if (state.OutFileName.empty()) return std::u16string();
  return OutputFilePath(context.settings_folder, state.OutFileName,
                        context.platform.path_style());
}

std::u16string HistoryPathOf(const RunContext& context, const RunState& state) {
  if (state.HistoryFileName.empty()) return std::u16string();
  return OutputFilePath(context.settings_folder, state.HistoryFileName,
                        context.platform.path_style());
}

std::u16string StatePath(const RunContext& context, const RunState& state) {
  return StatePathOf(state.Settings.path(), context.platform.path_style());
}

}  // namespace tevo
