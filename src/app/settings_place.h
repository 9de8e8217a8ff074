#ifndef TEVO_APP_SETTINGS_PLACE_H_
#define TEVO_APP_SETTINGS_PLACE_H_

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace tevo {

// Where a run's or a check's settings are: the file, and its folder.
struct SettingsPlace {
  std::u16string file;
  std::u16string folder;  // ends in its separator
};

// The settings file of `config_file` (RunOptions::config_file), made
// absolute, which must be there and readable, or tevo.ini beside the
// executable, which may be missing. Raises the open error for a named file
// that cannot be read, and the executable folder's error.
SettingsPlace SettingsPlaceOf(Platform& platform,
                              std::u16string_view config_file);

}  // namespace tevo

#endif  // TEVO_APP_SETTINGS_PLACE_H_
