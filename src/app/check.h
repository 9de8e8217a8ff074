#ifndef TEVO_APP_CHECK_H_
#define TEVO_APP_CHECK_H_

#include <string_view>

#include "platform/platform.h"

namespace tevo {

// `tevo --check`: reads the settings and data.metar as a run would and
// writes nothing, then prints on standard output what needs attention (every
// warning a run would give, every report line that cannot be read with its
// number, most reports off the slots, a file time far from the newest
// report, a folder of a file to write that is missing or takes no file)
// and what the next run would take. Exit code 0 when nothing needs
// attention, kExitNeedsAttention when something does, 3 when the check
// could not be made (the settings cannot be read, standard output cannot
// be written, a settings file named by --config that cannot be read, no
// memory left).
// `config_file` is RunOptions::config_file.
int CheckSetup(Platform& platform, std::u16string_view config_file);

}  // namespace tevo

#endif  // TEVO_APP_CHECK_H_
