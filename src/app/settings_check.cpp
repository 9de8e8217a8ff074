/*
 * Tells the user what a run would pass over without a word in its settings file. WarnAboutSettings
 * asks SettingsFile for the file's raw bytes first: a missing file ends the check with one
 * warning, an unreadable one still has its values checked, and a file that was read has its names
 * checked and then its values. The names come from a listing of the bytes, because a read by key
 * cannot show a key nobody asks for. The values come through the same SettingsFile reads that
 * serve a run, so both see one version of the file.
 */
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

// Folds A to Z only; every other letter keeps its case. One code unit stays one, so a folded text
// has the length of its source.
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
  // One row of the edit distance table is enough: after pass i, row[j] is the distance from the
  // first i letters of a to the first j of b. Two swapped letters cost 2, as from "textfrom" to
  // "textform".
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // Saved before it is overwritten: the old row[j] is the diagonal neighbour of the next
      // column.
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

// Goes through the sections and keys in the order the listing gives them. An entry without a
// section is a key above the first header, and one without a key is a section header.
void WarnAboutNames(const std::string& content, std::u16string_view file_name,
                    RunContext& context) {
  std::vector<std::u16string_view> keys(std::begin(kSettingsKeys),
                                        std::end(kSettingsKeys));
  // Holds known keys only, as the file spells them, so a repeated unknown key is reported as
  // unknown each time and never as a second one.
  std::vector<std::u16string> keys_seen;
  Warnings& warnings = context.warnings;
  for (const IniName& name :
       ListIniNames(content, context.platform.encoding())) {
    const std::u16string line = DecimalText(name.line_number);
    if (!name.section) {
      warnings.Say(Warning::kKeyBeforeSection, {file_name, line, *name.key});
      continue;
    }
    const bool main = SameName(*name.section, kMainSection);
    if (!name.key) {
      if (main && !name.first_of_its_name) {
        warnings.Say(Warning::kSecondMain, {file_name, line});
      } else if (!main) {
        // The search inside the name catches what LikelyMeant misses: "my main part" is too many
        // letters off and does not start with "main". It needs the folded name, since kMainSection
        // is in small letters.
        const bool near_main =
            LikelyMeant(*name.section, {kMainSection}) ||
            FoldCase(*name.section).find(kMainSection) != std::u16string::npos;
        warnings.Say(
            near_main ? Warning::kOtherSectionNearMain : Warning::kOtherSection,
            {file_name, line, *name.section});
      }
      continue;
    }
    // Keys under another section or a repeated main are skipped, so that one wrong header does not
    // bring a warning for each key below it.
    if (!main || !name.first_of_its_name) continue;  // said of the section
    const auto known = std::find_if(
        keys.begin(), keys.end(),
        [&](std::u16string_view key) { return SameName(key, *name.key); });
    if (known == keys.end()) {
      if (const auto meant = LikelyMeant(*name.key, keys)) {
        warnings.Say(Warning::kUnknownKeyMeant,
                     {file_name, line, *name.key, *meant});
      } else {
        warnings.Say(Warning::kUnknownKey, {file_name, line, *name.key});
      }
    } else if (std::any_of(keys_seen.begin(), keys_seen.end(),
                           [&](const std::u16string& seen) {
                             return SameName(seen, *name.key);
                           })) {
      // Names the key as kSettingsKeys spells it, which may differ in case from the line in the
      // file.
      warnings.Say(Warning::kSecondKey, {file_name, line, *known});
    } else {
      keys_seen.push_back(*name.key);
    }
  }
}

// A switch whose value is not a number counts as its default, whatever it
// says.
void WarnAboutSwitch(const RunState& state, const Setting& setting,
                     Warnings& warnings) {
  // A switch has no default text, so a missing key and an empty value both read as empty and stay
  // quiet.
  const std::u16string value = state.Settings.ReadText(setting);
  if (value.empty() || ParseIntegerText(value)) return;
  warnings.Say(Warning::kSwitchNotANumber, {setting.name, value, setting.name});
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
  // One placeholder is enough, and case counts: a template with only "%DT%" is warned about.
  for (const std::u16string_view placeholder : {u"%dt%", u"%te%", u"%dp%"}) {
    if (text.find(placeholder) != std::u16string::npos) return;
  }
  if (text.empty()) {
    warnings.Say(Warning::kTemplateEmpty);
  } else {
    warnings.Say(Warning::kTemplateWithoutPlaceholder, {text});
  }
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
  // A number is accepted when SlotMinutesOrDefault hands it back unchanged. The test for a missing
  // number comes first, because *minutes may only be read when there is one.
  if (!slot_minutes.empty() &&
      (!minutes || SlotMinutesOrDefault(*minutes) != *minutes)) {
    warnings.Say(Warning::kSlotMinutesFallback,
                 {slot_minutes, DecimalText(kDefaultSlotMinutes)});
  }
  const std::u16string form = state.Settings.ReadText(kTextForm);
  if (!form.empty() && !TextFormNamed(form)) {
    warnings.Say(Warning::kTextFormFallback, {form});
  }
  const std::u16string last = state.Settings.ReadText(kLastMeasureTime);
  // A text tevo wrote itself counts by the value it recorded.
  if (!last.empty() && !state.Record &&
      !ParseRegionalTime(last, context.formats, context.current_year)) {
    WarnUnreadableLastMeasureTime(context, last);
  }
  const std::vector<MeasurementTarget> targets =
      MeasurementTargets(context, state);
  // One named file is enough to keep this quiet, and so is ShowData.
  const bool no_target =
      std::all_of(targets.begin(), targets.end(),
                  [](const MeasurementTarget& t) { return t.path.empty(); });
  if (no_target && !state.ShowData) warnings.Say(Warning::kGoesNowhere);
}

}  // namespace

std::u16string_view SettingsFileName(const RunState& state) {
  // The result is a view into the path that state.Settings owns, so it must not outlive that
  // object.
  const std::u16string_view path = state.Settings.path();
  const size_t separator = path.find_last_of(u"\\/");
  // "C:\station\tevo.ini" gives "tevo.ini"; a path without a separator is already the name.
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
    // The allowance grows with the known name: 2 edits for "Template" (8 / 4 = 2), 3 for
    // "HistoryFileName" (15 / 4 = 3), and never below 2.
    const bool near = distance <= std::max<size_t>(2, candidate.size() / 4);
    // An abbreviation may be many edits away, so a shared start counts as well, in either
    // direction. It takes three letters, or a single one would match a name.
    const bool start = folded.size() >= 3 && (candidate.starts_with(folded) ||
                                              folded.starts_with(candidate));
    // Only a smaller distance replaces the best, so the earlier name wins a tie: "conf" is 8 edits
    // from both ConfShowInfo and ConfShowData, and ConfShowInfo is returned.
    if ((near || start) && (!best || distance < best_distance)) {
      // Keeps the caller's view and not the folded copy, which ends with this pass. The text
      // behind `known` must therefore outlive the result.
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
  // This fills the snapshot that the value checks below read from. The bytes stay owned by the
  // settings object.
  const OsError error = state.Settings.Content(&content);
  if (error.not_found()) {
    context.warnings.Say(Warning::kNoSettingsFile,
                         {context.platform.FullPath(path)});
    return SettingsRead::kMissing;
  }
  if (!error.ok()) {
    context.warnings.Say(
        Warning::kSettingsUnreadable,
        {FileErrorMessage(context.platform, u"Cannot read file", path, error)});
    // The names cannot be listed without the bytes, but the values are still checked as the reads
    // return them.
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
  // The sample is written with the formats of this run, so the user sees the order and separators
  // to type. A locale without a name is described in words instead.
  context.warnings.Say(Warning::kUnreadableLastMeasureTime,
                       {text, locale.empty() ? u"of this run" : locale,
                        RegionalTimeText(sample, context.formats)});
}

}  // namespace tevo
