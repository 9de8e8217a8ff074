/*
 * Checks how MapPosixLocale turns strftime-style locale strings into the patterns, separators and
 * names of RegionalFormats. Each test starts from the items built by CItems, overrides the fields
 * it is about and compares the mapped result. The items are filled in by hand, so the outcome does
 * not depend on the locales installed on the machine.
 */
#include <gtest/gtest.h>

#include "common/text.h"
#include "platform/posix_locale.h"

namespace tevo {
namespace {

// The day and month names are left unset, so a test that starts from here sees the fallback names
// unless it fills them in.
PosixLocaleItems CItems() {
  PosixLocaleItems items;
  items.d_fmt = u"%m/%d/%y";
  items.t_fmt = u"%H:%M:%S";
  items.t_fmt_ampm = u"%I:%M:%S %p";
  items.am_str = u"AM";
  items.pm_str = u"PM";
  items.radixchar = u".";
  return items;
}

struct DateCase {
  const char16_t* d_fmt;
  const char16_t* pattern;
  char16_t separator;
};

// Only the order of the fields, their padding and one separator survive. A month given by name
// becomes MM, a weekday is dropped, and %e or the "-" flag gives a single letter where other forms
// give two. The separator has to be a single character that is neither a letter nor a digit, with
// spaces beside it ignored: "%d. %m. %y" gives ".", while "%d-.%m-.%Y" has two characters between
// its fields and falls back to "/".
TEST(MapPosixLocale, MapsTheDateFormat) {
  const DateCase kCases[] = {
      // The examples of DESIGN.md.
      {u"%d.%m.%Y", u"dd/MM/yyyy", u'.'},
      {u"%m/%d/%y", u"MM/dd/yy", u'/'},
      {u"%d. %m. %y", u"dd/MM/yy", u'.'},
      {u"%Y年%m月%d日", u"yyyy/MM/dd", u'/'},
      {u"%d. %b %Y", u"dd/MM/yyyy", u'.'},
      {u"%A %e %B %Y", u"d/MM/yyyy", u'/'},
      // Expansions, flags and modifiers.
      {u"%D", u"MM/dd/yy", u'/'},
      {u"%F", u"yyyy/MM/dd", u'-'},
      {u"%-d/%-m/%y", u"d/M/yy", u'/'},
      {u"%_d-%0m-%Ey", u"dd/MM/yy", u'-'},
      {u"%Od-%Om-%Oy", u"dd/MM/yy", u'-'},
      {u"%e-%m-%Y", u"d/MM/yyyy", u'-'},
      {u"%d %b, %Y", u"dd/MM/yyyy", u'/'},
      {u"%b %d %Y", u"MM/dd/yyyy", u'/'},
      {u"%h-%d-%Y", u"MM/dd/yyyy", u'-'},
      {u"%d/%m-%Y", u"dd/MM/yyyy", u'/'},
      {u"%a, %Y.eko %bren %da", u"yyyy/MM/dd", u'/'},
      {u"%Y%%%m%%%d", u"yyyy/MM/dd", u'%'},
      {u"%Y%t%m%t%d", u"yyyy/MM/dd", u'\t'},
      {u"%d\u2011%m\u2011%Y", u"dd/MM/yyyy", u'\u2011'},
      // Letters and digits are no separators.
      {u"%dx%mx%Y", u"dd/MM/yyyy", u'/'},
      {u"%d\u0665%m\u0665%Y", u"dd/MM/yyyy", u'/'},
      {u"%Y년 %m월 %d일", u"yyyy/MM/dd", u'/'},
      {u"%d-.%m-.%Y", u"dd/MM/yyyy", u'/'},
      {u"%d%m%Y", u"dd/MM/yyyy", u'/'},
      // Other orders become year-month-day.
      {u"%Y.%d.%m", u"yyyy/MM/dd", u'.'},
      {u"%m.%Y.%d", u"yyyy/MM/dd", u'.'},
      {u"%OC%Oy %b %Od %A", u"yy/MM/dd", u'/'},
      {u"%d %Y %m", u"yyyy/MM/dd", u'/'},
  };
  for (const DateCase& c : kCases) {
    // A fresh set for each case keeps one case's format out of the next.
    PosixLocaleItems items = CItems();
    items.d_fmt = c.d_fmt;
    const RegionalFormats f = MapPosixLocale(items);
    EXPECT_EQ(c.pattern, f.ShortDatePattern) << ToUtf8(c.d_fmt);
    EXPECT_EQ(c.separator, f.DateSeparatorChar) << ToUtf8(c.d_fmt);
  }
}

// A month name counts as a month, so "%m/%d/%y %B" has two of them and is rejected, just as "%d %m
// %y %Y" is for its two years.
TEST(MapPosixLocale, DateFormatWithoutOneOfEachFieldFallsBack) {
  // A field missing or doubled.
  for (const char16_t* d_fmt :
       {u"", u"%x", u"%d.%m", u"%d.%m.%Y %d", u"%C %y %m", u"%d %m %y %Y",
        u"%A, %d %B", u"%m/%d/%y %B"}) {
    PosixLocaleItems items = CItems();
    items.d_fmt = d_fmt;
    const RegionalFormats f = MapPosixLocale(items);
    // The fallback differs from MM/dd/yy, the mapping of the format CItems supplies, so a fallback
    // cannot be mistaken for a normal result.
    EXPECT_EQ(u"m/d/yy", f.ShortDatePattern) << ToUtf8(d_fmt);
    EXPECT_EQ(u'/', f.DateSeparatorChar) << ToUtf8(d_fmt);
  }
}

struct TimeCase {
  const char16_t* t_fmt;
  const char16_t* t_fmt_ampm;
  const char16_t* am;
  const char16_t* pm;
  const char16_t* pattern;
  char16_t separator;
};

TEST(MapPosixLocale, MapsTheTimeFormat) {
  const TimeCase kCases[] = {
      {u"%H:%M:%S", u"", u"AM", u"PM", u"hh:mm:ss", u':'},
      {u"%T", u"", u"", u"", u"hh:mm:ss", u':'},
      {u"%R", u"", u"", u"", u"hh:mm:ss", u':'},
      {u"%k:%M:%S", u"", u"", u"", u"h:mm:ss", u':'},
      {u"%-H:%M", u"", u"", u"", u"h:mm:ss", u':'},
      {u"%OH:%OM:%OS", u"", u"", u"", u"hh:mm:ss", u':'},
      {u"%H.%M.%S", u"", u"", u"", u"hh:mm:ss", u'.'},
      {u"kl. %H.%M %z", u"", u"", u"", u"hh:mm:ss", u'.'},
      {u"%H時%M分%S秒", u"", u"午前", u"午後", u"hh:mm:ss", u':'},
      {u"%H시 %M분 %S초", u"", u"", u"", u"hh:mm:ss", u':'},
      {u"%H : %M", u"", u"", u"", u"hh:mm:ss", u':'},
      {u"%H h %M", u"", u"", u"", u"hh:mm:ss", u':'},
      // The 12-hour clock, designator after or before the hour.
      {u"%I:%M:%S %p", u"", u"AM", u"PM", u"hh:mm:ss AMPM", u':'},
      {u"%l:%M:%S %p", u"", u"AM", u"PM", u"h:mm:ss AMPM", u':'},
      {u"%-I.%M %P", u"", u"am", u"pm", u"h:mm:ss AMPM", u'.'},
      {u"%Z %I:%M:%S %p", u"", u"AM", u"PM", u"hh:mm:ss AMPM", u':'},
      {u"%p%I.%M.%S %Z", u"", u"AM", u"PM", u"AMPM hh:mm:ss", u'.'},
      {u"%P %l:%M", u"", u"am", u"pm", u"AMPM h:mm:ss", u':'},
      {u"%I:%M:%S", u"", u"AM", u"PM", u"hh:mm:ss AMPM", u':'},
      // Without both designators: the 24-hour clock.
      {u"%I:%M:%S %p", u"", u"", u"", u"hh:mm:ss", u':'},
      {u"%l:%M:%S %p", u"", u"AM", u"", u"h:mm:ss", u':'},
      {u"%p %I:%M:%S", u"", u"", u"PM", u"hh:mm:ss", u':'},
      // %r is T_FMT_AMPM, or %I:%M:%S %p when that is empty.
      {u"%r", u"%I:%M:%S %p", u"AM", u"PM", u"hh:mm:ss AMPM", u':'},
      {u"%r", u"", u"AM", u"PM", u"hh:mm:ss AMPM", u':'},
      {u"%r", u"%p %l.%M.%S", u"AM", u"PM", u"AMPM h:mm:ss", u'.'},
      {u"%r", u"%T", u"AM", u"PM", u"hh:mm:ss", u':'},
      {u"%r", u"%r", u"AM", u"PM", u"hh:mm:ss AMPM", u':'},
      {u"%r", u"%Ie%M:%S %p", u"AM", u"PM", u"hh:mm:ss AMPM", u':'},
      // T_FMT_AMPM alone does not matter.
      {u"%H:%M:%S", u"%p %I:%M:%S", u"AM", u"PM", u"hh:mm:ss", u':'},
      // No hour.
      {u"", u"", u"AM", u"PM", u"hh:mm:ss", u':'},
      {u"%M.%S %p", u"", u"AM", u"PM", u"hh:mm:ss", u':'},
      {u"%X", u"", u"AM", u"PM", u"hh:mm:ss", u':'},
  };
  for (const TimeCase& c : kCases) {
    PosixLocaleItems items = CItems();
    items.t_fmt = c.t_fmt;
    items.t_fmt_ampm = c.t_fmt_ampm;
    items.am_str = c.am;
    items.pm_str = c.pm;
    const RegionalFormats f = MapPosixLocale(items);
    EXPECT_EQ(c.pattern, f.LongTimePattern) << ToUtf8(c.t_fmt);
    EXPECT_EQ(c.separator, f.TimeSeparatorChar) << ToUtf8(c.t_fmt);
    // The designators are passed on even where the pattern has no AMPM, as in the "%l:%M:%S %p"
    // case with AM set and PM empty.
    EXPECT_EQ(c.am, f.AmDesignator);
    EXPECT_EQ(c.pm, f.PmDesignator);
  }
}

TEST(MapPosixLocale, TheCLocale) {
  const RegionalFormats f = MapPosixLocale(CItems());
  EXPECT_EQ(u"MM/dd/yy", f.ShortDatePattern);
  EXPECT_EQ(u'/', f.DateSeparatorChar);
  EXPECT_EQ(u':', f.TimeSeparatorChar);
  EXPECT_EQ(u"hh:mm:ss", f.LongTimePattern);
  EXPECT_EQ(u"AM", f.AmDesignator);
  EXPECT_EQ(u"PM", f.PmDesignator);
  EXPECT_EQ(u'.', f.DecimalChar);
  // CItems supplies nothing for this field, so 50 is what the mapping itself puts there.
  EXPECT_EQ(50, f.YearWindow);
  // Empty names take the fallbacks.
  EXPECT_EQ(u"Sunday", f.DayNames[0]);
  // Days count from Sunday at 0 to Saturday at 6, and months from January at 0 to December at 11.
  EXPECT_EQ(u"Sat", f.DayAbbreviations[6]);
  EXPECT_EQ(u"December", f.MonthNames[11]);
  EXPECT_EQ(u"Jan", f.MonthAbbreviations[0]);
}

// Fallbacks apply entry by entry: with only day[1] filled in, index 1 is Montag and index 0 is
// still Sunday.
TEST(MapPosixLocale, DecimalCharAndNames) {
  PosixLocaleItems items = CItems();
  items.radixchar = u",";
  items.day[1] = u"Montag";
  items.abday[1] = u"Mo";
  items.mon[2] = u"März";
  items.abmon[2] = u"Mär";
  RegionalFormats f = MapPosixLocale(items);
  EXPECT_EQ(u',', f.DecimalChar);
  EXPECT_EQ(u"Montag", f.DayNames[1]);
  EXPECT_EQ(u"Sunday", f.DayNames[0]);
  EXPECT_EQ(u"Mo", f.DayAbbreviations[1]);
  EXPECT_EQ(u"März", f.MonthNames[2]);
  EXPECT_EQ(u"Mär", f.MonthAbbreviations[2]);
  EXPECT_EQ(u"Apr", f.MonthAbbreviations[3]);
  // The decimal character is a single code unit, so an empty or longer string gives "." and is not
  // cut to its first character.
  for (const char16_t* radix : {u"", u"..", u"\u066B\u066B"}) {
    items.radixchar = radix;
    EXPECT_EQ(u'.', MapPosixLocale(items).DecimalChar) << ToUtf8(radix);
  }
  // One code unit is accepted even outside ASCII, so the doubled string above failed for its
  // length and not for the character.
  items.radixchar = u"\u066B";
  EXPECT_EQ(u'\u066B', MapPosixLocale(items).DecimalChar);
}

}  // namespace
}  // namespace tevo
