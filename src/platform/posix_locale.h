#ifndef TEVO_PLATFORM_POSIX_LOCALE_H_
#define TEVO_PLATFORM_POSIX_LOCALE_H_

#include <locale.h>

#include "output/regional_formats.h"

namespace tevo::posix {

// The items of `locale` that the regional formats are mapped from
// (MapPosixLocale), read with nl_langinfo_l and decoded from the locale's
// own codeset (its CODESET item). An item the locale lacks is empty.
PosixLocaleItems ReadPosixLocaleItems(locale_t locale);

}  // namespace tevo::posix

#endif  // TEVO_PLATFORM_POSIX_LOCALE_H_
