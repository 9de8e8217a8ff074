#ifndef TEVO_APP_OUTPUT_PATH_H_
#define TEVO_APP_OUTPUT_PATH_H_

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace tevo {

// The path of the output file named `name` by the "OutFileName" setting. An
// absolute name stands as it is: "/" first in `style` kPosix; a drive path
// ("C:\x", "C:/x") or a UNC path ("\\server\share\x", "//server/share/x") in
// kWindows. Any other name is joined to `folder` as text, so that it
// may also hold sub-folders, and a name that is only rooted ("\x") or only
// on a drive ("C:x") is no exception.
std::u16string OutputFilePath(std::u16string_view folder,
                              std::u16string_view name, PathStyle style);

struct RunContext;
struct RunState;

// The path of the output file that the run's settings name
// ("OutFileName"), by OutputFilePath from the settings file's folder;
// empty for none.
std::u16string OutputPathOf(const RunContext& context, const RunState& state);

// The path of the history that the settings name ("HistoryFileName"), by
// the same rule; empty for none.
std::u16string HistoryPathOf(const RunContext& context, const RunState& state);

// The path of the record kept beside the settings file (state_file.h).
std::u16string StatePath(const RunContext& context, const RunState& state);

}  // namespace tevo

#endif  // TEVO_APP_OUTPUT_PATH_H_
