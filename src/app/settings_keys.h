#ifndef TEVO_APP_SETTINGS_KEYS_H_
#define TEVO_APP_SETTINGS_KEYS_H_

#include <cstdint>
#include <string_view>

#include "report/slot_search.h"

namespace tevo {

// The one section of the settings file that tevo reads and writes.
inline constexpr std::u16string_view kMainSection = u"main";

// How a setting's text is read.
enum class SettingKind {
  kText,    // as it stands
  kSwitch,  // off only for a value that reads as the number 0
  kNumber,  // an integer text
  kTime,    // a regional date and time text
};

// A key of section main. Its default is what a missing key counts as, and
// for a switch or a number also a value that is not a number: the text of
// a kText, the number of a kSwitch (1 on, 0 off) or a kNumber. A kTime that
// is missing or unreadable counts as 0, before any report.
struct Setting {
  std::u16string_view name;
  SettingKind kind;
  std::u16string_view default_text = {};
  int32_t default_number = 0;
};

// Every key that a run reads, and only those: the warnings name any other
// key in section main as one tevo does not read, and warn of a switch by
// its kind alone. A new setting is one more row.
inline constexpr Setting kSettings[] = {
    {u"Template", SettingKind::kText, u""},
    {u"OutFileName", SettingKind::kText, u""},
    {u"HistoryFileName", SettingKind::kText, u""},
    {u"ConfShowInfo", SettingKind::kSwitch, {}, 1},
    {u"ConfShowData", SettingKind::kSwitch, {}, 1},
    {u"LastMeasureTime", SettingKind::kTime},
    {u"SlotMinutes", SettingKind::kNumber, {}, kDefaultSlotMinutes},
    {u"TextForm", SettingKind::kText, u""},
};

// The row of kSettings named `name`: a name that is not there fails the
// build, so that code and table cannot drift apart.
consteval const Setting& SettingNamed(std::u16string_view name) {
  for (const Setting& setting : kSettings) {
    if (setting.name == name) return setting;
  }
  throw "not a row of kSettings";
}

// The rows that code reads by name.
inline constexpr const Setting& kTemplate = SettingNamed(u"Template");
inline constexpr const Setting& kOutFileName = SettingNamed(u"OutFileName");
inline constexpr const Setting& kHistoryFileName =
    SettingNamed(u"HistoryFileName");
inline constexpr const Setting& kConfShowInfo = SettingNamed(u"ConfShowInfo");
inline constexpr const Setting& kConfShowData = SettingNamed(u"ConfShowData");
inline constexpr const Setting& kLastMeasureTime =
    SettingNamed(u"LastMeasureTime");
inline constexpr const Setting& kSlotMinutes = SettingNamed(u"SlotMinutes");
inline constexpr const Setting& kTextForm = SettingNamed(u"TextForm");

}  // namespace tevo

#endif  // TEVO_APP_SETTINGS_KEYS_H_
