#include "app/settings_check.h"

#include <algorithm>

#include "app/output_path.h"
#include "common/integer_text.h"
#include "common/text.h"
#include "output/regional_text.h"
#include "platform/ini_text.h"
#include "report/slot_search.h"

namespace tevo {
namespace {

char16_t Folded(char16_t c) {
  return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

std::u16string FoldCase(std::u16string_view text) {
  std::u16string folded(text);
  std::transform(folded.begin(), folded.end(), folded.begin(), Folded);
  return folded;
}

// Letters to insert, remove or change to make one text of the other.
size_t EditDistance(std::u16string_view a, std::u16string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1,
                         diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

bool SameName(std::u16string_view a, std::u16string_view b) {
  return FoldCase(a) == FoldCase(b);
}

std::u16string LineOf(std::u16string_view file_name, int number) {
  return std::u16string(file_name) + u" line " + DecimalText(number) + u": ";
}

void WarnAboutNames(const std::string& content, std::u16string_view file_name,
                    RunContext& context) {
  std::vector<std::u16string_view> keys(std::begin(kSettingsKeys),
                                        std::end(kSettingsKeys));
  std::vector<std::u16string> keys_seen;
  Warnings& warnings = context.warnings;
  for (const IniName& name :
       ListIniNames(content, context.platform.encoding())) {
    const std::u16string at = LineOf(file_name, name.line_number);
    if (!name.section) {
      warnings.Say(at + *name.key +
                   u"= stands before any section and is not read; move it "
                   u"under [main]");
      continue;
    }
    const bool main = SameName(*name.section, kMainSection);
    if (!name.key) {
      if (main && !name.first_of_its_name) {
        warnings.Say(at +
                     u"a second section [main] is not read, only the first; "
                     u"join the two");
      } else if (!main) {
        std::u16string text = at + u"section [" + *name.section +
                              u"] is not read, only [main] is";
        if (LikelyMeant(*name.section, {kMainSection}) ||
            FoldCase(*name.section).find(kMainSection) !=
                std::u16string::npos) {
          text += u"; did you mean [" + std::u16string(kMainSection) + u"]?";
        }
        warnings.Say(text);
      }
      continue;
    }
    if (!main || !name.first_of_its_name) continue;  // said of the section
    const auto known = std::find_if(
        keys.begin(), keys.end(),
        [&](std::u16string_view key) { return SameName(key, *name.key); });
    if (known == keys.end()) {
      std::u16string text = at + *name.key + u" is not a setting tevo reads";
      if (const auto meant = LikelyMeant(*name.key, keys)) {
        text += u"; did you mean " + std::u16string(*meant) + u"?";
      }
      warnings.Say(text);
    } else if (std::any_of(keys_seen.begin(), keys_seen.end(),
                           [&](const std::u16string& seen) {
                             return SameName(seen, *name.key);
                           })) {
      warnings.Say(at + u"a second " + std::u16string(*known) +
                   u" is not read, only the first; remove one of them");
    } else {
      keys_seen.push_back(*name.key);
    }
  }
}

// A switch whose value is not a number counts as its default, whatever it
// says.
void WarnAboutSwitch(const RunState& state, const Setting& setting,
                     Warnings& warnings) {
  const std::u16string value = state.Settings.ReadText(setting);
  if (value.empty() || ParseIntegerText(value)) return;
  const std::u16string name(setting.name);
  warnings.Say(name + u"=" + value + u" is not a number, so it counts as " +
               (setting.default_number != 0
                    ? u"1 (on); write " + name + u"=0 to turn it off"
                    : u"0 (off); write " + name + u"=1 to turn it on"));
}

// A template that names no value makes lines that say nothing: the same
// text for every measurement. Only a Template that is set: without one,
// the lines are the blank the specified default gives, and a misspelt key
// is said of itself.
void WarnAboutTemplate(const RunState& state, Warnings& warnings) {
  // No value the settings file can hold: the text of a missing key.
  constexpr std::u16string_view kUnset = u"\n";
  const std::u16string text =
      state.Settings.ReadText(kMainSection, kTemplate.name, kUnset);
  if (text == kUnset) return;
  for (const std::u16string_view placeholder : {u"%dt%", u"%te%", u"%dp%"}) {
    if (text.find(placeholder) != std::u16string::npos) return;
  }
  const std::u16string key(kTemplate.name);
  warnings.Say((text.empty() ? key + u" is empty"
                             : key + u"=" + text + u" holds no placeholder") +
               u": every line a run writes is the same text, without the time, "
               u"temperature or dew point; set " +
               key + u", as in " + key + u"=%dt%;%te%;%dp%");
}

void WarnAboutValues(RunContext& context, const RunState& state) {
  Warnings& warnings = context.warnings;
  WarnAboutTemplate(state, warnings);
  for (const Setting& setting : kSettings) {
    if (setting.kind == SettingKind::kSwitch) {
      WarnAboutSwitch(state, setting, warnings);
    }
  }
  const std::u16string slot_minutes = state.Settings.ReadText(kSlotMinutes);
  const std::optional<int32_t> minutes = ParseIntegerText(slot_minutes);
  if (!slot_minutes.empty() &&
      (!minutes || SlotMinutesOrDefault(*minutes) != *minutes)) {
    warnings.Say(std::u16string(kSlotMinutes.name) + u"=" + slot_minutes +
                 u" is not one of 1, 2, 3, 4, 5, 6, 10, 12, 15, 20, 30 and "
                 u"60: slots of " +
                 DecimalText(kDefaultSlotMinutes) + u" minutes are used");
  }
  const std::u16string last = state.Settings.ReadText(kLastMeasureTime);
  // A text tevo wrote itself counts by the value it recorded.
  if (!last.empty() && !state.Record &&
      !ParseRegionalTime(last, context.formats, context.current_year)) {
    WarnUnreadableLastMeasureTime(context, last);
  }
  const std::vector<MeasurementTarget> targets =
      MeasurementTargets(context, state);
  const bool no_target =
      std::all_of(targets.begin(), targets.end(),
                  [](const MeasurementTarget& t) { return t.path.empty(); });
  if (no_target && !state.ShowData) {
    std::u16string keys;
    for (const MeasurementTarget& target : targets) {
      keys += (keys.empty() ? u"" : u" or ") + std::u16string(target.key);
    }
    warnings.Say(u"no " + keys +
                 u" is set and ConfShowData is 0: the measurements a run "
                 u"takes go nowhere; set " +
                 keys);
  }
}

}  // namespace

std::u16string_view SettingsFileName(const RunState& state) {
  const std::u16string_view path = state.Settings.path();
  const size_t separator = path.find_last_of(u"\\/");
  return separator == path.npos ? path : path.substr(separator + 1);
}

std::optional<std::u16string_view> LikelyMeant(
    std::u16string_view written,
    const std::vector<std::u16string_view>& known) {
  const std::u16string folded = FoldCase(written);
  std::optional<std::u16string_view> best;
  size_t best_distance = 0;
  for (const std::u16string_view name : known) {
    const std::u16string candidate = FoldCase(name);
    const size_t distance = EditDistance(folded, candidate);
    const bool near = distance <= std::max<size_t>(2, candidate.size() / 4);
    const bool start = folded.size() >= 3 && (candidate.starts_with(folded) ||
                                              folded.starts_with(candidate));
    if ((near || start) && (!best || distance < best_distance)) {
      best = name;
      best_distance = distance;
    }
  }
  return best;
}

std::vector<MeasurementTarget> MeasurementTargets(const RunContext& context,
                                                  const RunState& state) {
  return {{kOutFileName.name, OutputPathOf(context, state)},
          {kHistoryFileName.name, HistoryPathOf(context, state)}};
}

SettingsRead WarnAboutSettings(RunContext& context, const RunState& state) {
  const std::string* content = nullptr;
  const std::u16string& path = state.Settings.path();
  const OsError error = state.Settings.Content(&content);
  if (error.not_found()) {
    context.warnings.Say(u"no settings file " +
                         context.platform.FullPath(path) +
                         u": every setting takes its default, and no output "
                         u"file is written");
    return SettingsRead::kMissing;
  }
  if (!error.ok()) {
    context.warnings.Say(
        FileErrorMessage(context.platform, u"Cannot read file", path, error) +
        u"; every setting takes its default");
    WarnAboutValues(context, state);
    return SettingsRead::kUnreadable;
  }
  WarnAboutNames(*content, SettingsFileName(state), context);
  WarnAboutValues(context, state);
  return SettingsRead::kRead;
}

void WarnUnreadableLastMeasureTime(RunContext& context,
                                   std::u16string_view text) {
  // A time of day and a day above 12, so that no field can be taken for
  // another.
  const DateTime sample = FromFields({2023, 3, 30, 23, 0, 0, 0});
  const std::u16string locale = context.platform.LocaleName();
  context.warnings.Say(
      std::u16string(kLastMeasureTime.name) + u"=" + std::u16string(text) +
      u" cannot be read under the locale " +
      (locale.empty() ? u"of this run" : locale) +
      u", which writes 30 March 2023, 23:00 as " +
      RegionalTimeText(sample, context.formats) +
      u"; every report counts as new. Run tevo under the locale that wrote "
      u"it, or write the time in this form");
}

}  // namespace tevo
