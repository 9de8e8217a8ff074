#ifndef TEVO_PLATFORM_POSIX_LOCALE_H_
#define TEVO_PLATFORM_POSIX_LOCALE_H_

#include <locale.h>

#include <array>
#include <string>

#include "common/regional_formats.h"

namespace tevo {

// The items of a POSIX locale (nl_langinfo), already decoded to UTF-16.
struct PosixLocaleItems {
  std::u16string d_fmt;
  std::u16string t_fmt;
  std::u16string t_fmt_ampm;
  std::u16string am_str;
  std::u16string pm_str;
  std::u16string radixchar;
  std::array<std::u16string, 7> day;     // DAY_1..DAY_7, Sunday first
  std::array<std::u16string, 7> abday;   // ABDAY_1..ABDAY_7
  std::array<std::u16string, 12> mon;    // MON_1..MON_12
  std::array<std::u16string, 12> abmon;  // ABMON_1..ABMON_12
};

// Maps a POSIX locale onto RegionalFormats so that the regional text it
// writes reads back to the second (see DESIGN.md, "Regional formats from a
// POSIX locale").
RegionalFormats MapPosixLocale(const PosixLocaleItems& items);

namespace posix {

// The items of `locale` that the regional formats are mapped from
// (MapPosixLocale), read with nl_langinfo_l and decoded from the locale's
// own codeset (its CODESET item). An item the locale lacks is empty.
PosixLocaleItems ReadPosixLocaleItems(locale_t locale);

}  // namespace posix
}  // namespace tevo

#endif  // TEVO_PLATFORM_POSIX_LOCALE_H_
