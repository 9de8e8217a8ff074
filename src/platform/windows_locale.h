#ifndef TEVO_PLATFORM_WINDOWS_LOCALE_H_
#define TEVO_PLATFORM_WINDOWS_LOCALE_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "common/regional_formats.h"

namespace tevo::windows {

// What GetLocaleInfoW answered for one item: the text it copied, without
// the terminator, or nullopt when the call failed. Character items are read
// into a buffer of two code units, so one of more than one character fails.
using LocaleAnswer = std::optional<std::u16string>;

// The answers for every item that RegionalFormats is made of. Kept apart
// from the calls so that the mapping can be tested with any locale.
struct WindowsLocaleItems {
  LocaleAnswer sdate;  // character item
  LocaleAnswer sshortdate;
  LocaleAnswer stime;  // character item
  LocaleAnswer s1159;
  LocaleAnswer s2359;
  LocaleAnswer itlzero;
  LocaleAnswer itime;
  LocaleAnswer itimemarkposn;
  LocaleAnswer sdecimal;                         // character item
  std::array<LocaleAnswer, 7> day_names;         // Sunday first
  std::array<LocaleAnswer, 7> abbrev_day_names;  // Sunday first
  std::array<LocaleAnswer, 12> month_names;
  std::array<LocaleAnswer, 12> abbrev_month_names;
  // PRIMARYLANGID of the locale; Chinese, Japanese and Korean lose the era
  // letters of their short date pattern.
  uint16_t primary_language = 0;
};

// Primary language identifiers (winnt.h) whose era letters are dropped.
inline constexpr uint16_t kLangChinese = 0x04;
inline constexpr uint16_t kLangJapanese = 0x11;
inline constexpr uint16_t kLangKorean = 0x12;

// RegionalFormats from the answers. A failed item takes the fallback that
// RegionalFormats starts with (for the long time pattern each of its three
// numbers reads as "0"), and so does an empty character item, which has no
// character to give, and an empty day or month name.
RegionalFormats MapWindowsLocale(const WindowsLocaleItems& items);

// The items of the Windows locale `locale` (an LCID), read from the system.
WindowsLocaleItems ReadLocaleItems(unsigned long locale);

// Designators compare as the user's locale compares text without regard to
// case.
bool EqualIgnoringCaseForUser(std::u16string_view a, std::u16string_view b);

}  // namespace tevo::windows

#endif  // TEVO_PLATFORM_WINDOWS_LOCALE_H_
