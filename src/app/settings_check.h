#ifndef TEVO_APP_SETTINGS_CHECK_H_
#define TEVO_APP_SETTINGS_CHECK_H_

#include <array>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/run_state.h"
#include "app/settings_keys.h"
#include "app/warnings.h"

namespace tevo {

// The names of the keys of section main that a run reads (kSettings), the
// ones a misspelt key is likely to mean.
inline constexpr auto kSettingsKeys = [] {
  std::array<std::u16string_view, std::size(kSettings)> names;
  for (size_t i = 0; i < names.size(); ++i) names[i] = kSettings[i].name;
  return names;
}();

// A file that the measurements of a run go into, as the settings name it.
struct MeasurementTarget {
  std::u16string_view key;  // the setting that names it
  std::u16string path;      // empty when the setting names none
};

// Every file that the settings send measurements to, named or not, so that
// a further kind is one more entry (and one more name in the text of
// Warning::kGoesNowhere).
std::vector<MeasurementTarget> MeasurementTargets(const RunContext& context,
                                                  const RunState& state);

// The settings file's own name ("tevo.ini", or the one --config names), as
// the lines that send a user to it name it.
std::u16string_view SettingsFileName(const RunState& state);

// How the settings file could be read.
enum class SettingsRead { kRead, kMissing, kUnreadable };

// Says what a run of these settings passes over quietly: a missing or
// unreadable settings file, a section or key that is not read (with the
// one likely meant), a value that falls back to its default, and
// measurements that would go nowhere. `state` holds the settings as read.
SettingsRead WarnAboutSettings(RunContext& context, const RunState& state);

// Says that the "LastMeasureTime" text `text` cannot be read under this
// locale, with the locale's name and the form it expects, so that every
// report counts as new.
void WarnUnreadableLastMeasureTime(RunContext& context,
                                   std::u16string_view text);

// The known name that `written` likely means: the same but for case, a
// few letters off, or the start of it; nullopt when none is near.
std::optional<std::u16string_view> LikelyMeant(
    std::u16string_view written, const std::vector<std::u16string_view>& known);

}  // namespace tevo

#endif  // TEVO_APP_SETTINGS_CHECK_H_
