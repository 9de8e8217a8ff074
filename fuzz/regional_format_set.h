#ifndef TEVO_FUZZ_REGIONAL_FORMAT_SET_H_
#define TEVO_FUZZ_REGIONAL_FORMAT_SET_H_

#include <string>
#include <vector>

#include "common/regional_formats.h"
#include "platform/posix_locale.h"

namespace tevo::fuzz {

struct NamedFormats {
  const char* name;
  RegionalFormats formats;
  // Whether RegionalTimeText of any value is read back by ParseRegionalTime
  // to the second (for a two-digit year: within the year window).
  bool round_trips;
};

inline RegionalFormats Made(std::u16string short_date, char16_t date_separator,
                            std::u16string long_time,
                            char16_t time_separator = u':',
                            std::u16string am = u"am",
                            std::u16string pm = u"pm",
                            char16_t decimal = u'.') {
  RegionalFormats formats;
  formats.ShortDatePattern = std::move(short_date);
  formats.DateSeparatorChar = date_separator;
  formats.LongTimePattern = std::move(long_time);
  formats.TimeSeparatorChar = time_separator;
  formats.AmDesignator = std::move(am);
  formats.PmDesignator = std::move(pm);
  formats.DecimalChar = decimal;
  return formats;
}

inline RegionalFormats Mapped(std::u16string d_fmt, std::u16string t_fmt,
                              std::u16string t_fmt_ampm, std::u16string am,
                              std::u16string pm, std::u16string radix) {
  PosixLocaleItems items;
  items.d_fmt = std::move(d_fmt);
  items.t_fmt = std::move(t_fmt);
  items.t_fmt_ampm = std::move(t_fmt_ampm);
  items.am_str = std::move(am);
  items.pm_str = std::move(pm);
  items.radixchar = std::move(radix);
  return MapPosixLocale(items);
}

// Formats made by hand, covering each order of the date fields, both year
// widths, both places of the designator and separators other than "/" and
// ":", and formats mapped from the items of real POSIX locales as glibc
// gives them. The last ones write month names, which cannot be read back.
inline const std::vector<NamedFormats>& FormatSet() {
  static const std::vector<NamedFormats> set = {
      {"fallback m/d/yy", RegionalFormats{}, true},
      {"dd.MM.yyyy 24h", Made(u"dd/MM/yyyy", u'.', u"hh:mm:ss"), true},
      {"MM/dd/yy 12h",
       Made(u"MM/dd/yy", u'/', u"h:mm:ss AMPM", u':', u"AM", u"PM"), true},
      {"d/M/yyyy designator first",
       Made(u"d/M/yyyy", u'/', u"AMPM h:mm:ss", u':', u"上午", u"下午"), true},
      {"yyyy-MM-dd decimal comma",
       Made(u"yyyy/MM/dd", u'-', u"hh:mm:ss", u':', u"", u"", u','), true},
      {"d.M.yy time with points",
       Made(u"d/M/yy", u'.', u"h:mm:ss", u'.', u"", u"", u','), true},
      {"weekday before the date",
       Made(u"dddd dd/MM/yyyy", u'/', u"hh:mm:ss AMPM", u':', u"AM", u"PM"),
       true},
      {"de_DE", Mapped(u"%d.%m.%Y", u"%T", u"", u"", u"", u","), true},
      {"en_US", Mapped(u"%m/%d/%Y", u"%r", u"%I:%M:%S %p", u"AM", u"PM", u"."),
       true},
      {"ja_JP",
       Mapped(u"%Y年%m月%d日", u"%H時%M分%S秒", u"%p%I時%M分%S秒", u"午前",
              u"午後", u"."),
       true},
      {"en_GB",
       Mapped(u"%d/%m/%y", u"%T", u"%l:%M:%S %P %Z", u"am", u"pm", u"."), true},
      {"ko_KR",
       Mapped(u"%Y년 %m월 %d일", u"%H시 %M분 %S초", u"%p %I시 %M분 %S초",
              u"오전", u"오후", u"."),
       true},
      {"fi_FI", Mapped(u"%d.%m.%Y", u"%H.%M.%S", u"", u"", u"", u","), true},
      {"bg_BG", Mapped(u"%e.%m.%Y", u"%k:%M:%S", u"", u"", u"", u","), true},
      {"POSIX",
       Mapped(u"%m/%d/%y", u"%H:%M:%S", u"%I:%M:%S %p", u"AM", u"PM", u"."),
       true},
      // A 12-hour clock whose designator leads, through %r.
      {"zh_CN with %r",
       Mapped(u"%Y年%m月%d日", u"%r", u"%p %I时%M分%S秒", u"上午", u"下午",
              u"."),
       true},
      {"dd-MMM-yy names", Made(u"dd-MMM-yy", u'/', u"hh:mm:ss"), false},
      {"MMMM d, yyyy names",
       Made(u"MMMM d', 'yyyy", u'/', u"h:mm:ss AMPM", u':', u"AM", u"PM"),
       false},
  };
  return set;
}

}  // namespace tevo::fuzz

#endif  // TEVO_FUZZ_REGIONAL_FORMAT_SET_H_
