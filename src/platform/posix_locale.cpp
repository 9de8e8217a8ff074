#include "platform/posix_locale.h"

#include <langinfo.h>

#include <string>

#include "platform/posix_encoding.h"

namespace tevo::posix {

PosixLocaleItems ReadPosixLocaleItems(locale_t locale) {
  const char* codeset_item = nl_langinfo_l(CODESET, locale);
  const std::string codeset = codeset_item ? codeset_item : "";
  auto item = [&](nl_item which) {
    const char* value = nl_langinfo_l(which, locale);
    return value ? DecodeText(value, codeset) : std::u16string();
  };
  PosixLocaleItems items;
  items.d_fmt = item(D_FMT);
  items.t_fmt = item(T_FMT);
  items.t_fmt_ampm = item(T_FMT_AMPM);
  items.am_str = item(AM_STR);
  items.pm_str = item(PM_STR);
  items.radixchar = item(RADIXCHAR);
  static constexpr nl_item kDay[] = {DAY_1, DAY_2, DAY_3, DAY_4,
                                     DAY_5, DAY_6, DAY_7};
  static constexpr nl_item kAbDay[] = {ABDAY_1, ABDAY_2, ABDAY_3, ABDAY_4,
                                       ABDAY_5, ABDAY_6, ABDAY_7};
  static constexpr nl_item kMon[] = {MON_1, MON_2,  MON_3,  MON_4,
                                     MON_5, MON_6,  MON_7,  MON_8,
                                     MON_9, MON_10, MON_11, MON_12};
  static constexpr nl_item kAbMon[] = {ABMON_1, ABMON_2,  ABMON_3,  ABMON_4,
                                       ABMON_5, ABMON_6,  ABMON_7,  ABMON_8,
                                       ABMON_9, ABMON_10, ABMON_11, ABMON_12};
  for (size_t k = 0; k < 7; ++k) {
    items.day[k] = item(kDay[k]);
    items.abday[k] = item(kAbDay[k]);
  }
  for (size_t k = 0; k < 12; ++k) {
    items.mon[k] = item(kMon[k]);
    items.abmon[k] = item(kAbMon[k]);
  }
  return items;
}

}  // namespace tevo::posix
