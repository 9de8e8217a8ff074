/*
 * Fills WindowsLocaleItems by hand and checks the RegionalFormats that MapWindowsLocale makes of
 * them, so the results do not depend on the settings of the machine. An item is either a text or
 * nullopt for a failed query, and much of the testing is about which answers count as usable and
 * which give way to a fallback. Tests that vary a few items start from UnitedStates() and
 * overwrite those.
 */
#include "platform/windows_locale.h"

#include <gtest/gtest.h>

#include "common/text.h"

namespace tevo::windows {
namespace {

// The answers of an English (United States) locale.
WindowsLocaleItems UnitedStates() {
  WindowsLocaleItems items;
  items.sdate = u"/";
  items.sshortdate = u"M/d/yyyy";
  items.stime = u":";
  items.s1159 = u"AM";
  items.s2359 = u"PM";
  items.itlzero = u"0";
  items.itime = u"0";
  items.itimemarkposn = u"0";
  items.sdecimal = u".";
  // Month names and both sets of abbreviations are left unset, so they come from the fallbacks
  // unless a test sets them.
  items.day_names = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                     u"Thursday", u"Friday", u"Saturday"};
  items.primary_language = 0x09;
  return items;
}

TEST(MapWindowsLocale, TakesTheItemsAsTheyAre) {
  WindowsLocaleItems items;
  // The separators and the decimal sign all differ from the fallbacks '/', ':' and '.', so a
  // fallback taken by mistake would show.
  items.sdate = u".";
  items.sshortdate = u"dd.MM.yyyy";
  items.stime = u"-";
  items.s1159 = u"vorm.";
  items.s2359 = u"";
  items.itlzero = u"1";
  items.itime = u"1";
  items.itimemarkposn = u"0";
  items.sdecimal = u",";
  items.day_names = {u"Sonntag",    u"Montag",  u"Dienstag", u"Mittwoch",
                     u"Donnerstag", u"Freitag", u"Samstag"};
  items.abbrev_day_names = {u"So", u"Mo", u"Di", u"Mi", u"Do", u"Fr", u"Sa"};
  items.month_names = {u"Januar",    u"Februar", u"März",     u"April",
                       u"Mai",       u"Juni",    u"Juli",     u"August",
                       u"September", u"Oktober", u"November", u"Dezember"};
  items.abbrev_month_names = {u"Jan", u"Feb", u"Mär", u"Apr", u"Mai", u"Jun",
                              u"Jul", u"Aug", u"Sep", u"Okt", u"Nov", u"Dez"};
  items.primary_language = 0x07;

  const RegionalFormats formats = MapWindowsLocale(items);
  EXPECT_EQ(u'.', formats.DateSeparatorChar);
  // The locale's "." is replaced by "/" in the pattern, while DateSeparatorChar keeps the real
  // character.
  EXPECT_EQ(u"dd/MM/yyyy", formats.ShortDatePattern);
  EXPECT_EQ(u'-', formats.TimeSeparatorChar);
  EXPECT_EQ(u"vorm.", formats.AmDesignator);
  // An empty designator is a valid answer, not a failed one.
  EXPECT_EQ(u"", formats.PmDesignator);
  EXPECT_EQ(u"hh:mm:ss", formats.LongTimePattern);
  EXPECT_EQ(u',', formats.DecimalChar);
  // None of the items set above supplies this value.
  EXPECT_EQ(50, formats.YearWindow);
  EXPECT_EQ(u"Sonntag", formats.DayNames[0]);
  EXPECT_EQ(u"Samstag", formats.DayNames[6]);
  EXPECT_EQ(u"So", formats.DayAbbreviations[0]);
  EXPECT_EQ(u"Dezember", formats.MonthNames[11]);
  EXPECT_EQ(u"Mär", formats.MonthAbbreviations[2]);
}

TEST(MapWindowsLocale, FailedItemsTakeTheFallbacks) {
  // Default-constructed items hold no answers, which is the same as every query having failed.
  const RegionalFormats formats = MapWindowsLocale(WindowsLocaleItems());
  EXPECT_EQ(u'/', formats.DateSeparatorChar);
  // The month is a lower-case m here, unlike the M in the patterns that locales supply; the
  // comparison is exact.
  EXPECT_EQ(u"m/d/yy", formats.ShortDatePattern);
  EXPECT_EQ(u':', formats.TimeSeparatorChar);
  EXPECT_EQ(u"am", formats.AmDesignator);
  EXPECT_EQ(u"pm", formats.PmDesignator);
  // Each of the three numbers reads as "0": 12-hour clock, no leading zero,
  // designator after the time.
  EXPECT_EQ(u"h:mm:ss AMPM", formats.LongTimePattern);
  EXPECT_EQ(u'.', formats.DecimalChar);
  // A default RegionalFormats is the source of the fallback names, so the two must agree entry for
  // entry.
  const RegionalFormats fallback;
  EXPECT_EQ(fallback.DayNames, formats.DayNames);
  EXPECT_EQ(fallback.DayAbbreviations, formats.DayAbbreviations);
  EXPECT_EQ(fallback.MonthNames, formats.MonthNames);
  EXPECT_EQ(fallback.MonthAbbreviations, formats.MonthAbbreviations);
  EXPECT_EQ(u"Sunday", formats.DayNames[0]);
  EXPECT_EQ(u"Jan", formats.MonthAbbreviations[0]);
}

struct CharacterCase {
  LocaleAnswer answer;  // given for all three character items
  char16_t date_separator;
  char16_t time_separator;
  char16_t decimal;
};

// A character item of more than one character fails in its two-unit
// buffer, so the reader hands over nullopt; an empty one has no character.
TEST(MapWindowsLocale, CharacterItemsNeedExactlyOneCodeUnit) {
  // The comma is one code unit and is taken for all three items. The other rows have none, zero or
  // two units, and there each item goes back to its own fallback.
  const CharacterCase kCases[] = {
      {u",", u',', u',', u','},
      {std::nullopt, u'/', u':', u'.'},
      {u"", u'/', u':', u'.'},
      {u". ", u'/', u':', u'.'},
  };
  for (const CharacterCase& c : kCases) {
    WindowsLocaleItems items = UnitedStates();
    items.sdate = c.answer;
    items.stime = c.answer;
    items.sdecimal = c.answer;
    const RegionalFormats formats = MapWindowsLocale(items);
    const std::string shown = c.answer ? ToUtf8(*c.answer) : "(failed)";
    EXPECT_EQ(c.date_separator, formats.DateSeparatorChar) << shown;
    EXPECT_EQ(c.time_separator, formats.TimeSeparatorChar) << shown;
    EXPECT_EQ(c.decimal, formats.DecimalChar) << shown;
  }
}

struct PatternCase {
  const char16_t* separator;  // nullptr: the item failed
  const char16_t* pattern;
  uint16_t primary_language;
  const char16_t* expected;
};

TEST(MapWindowsLocale, ShortDatePattern) {
  // Only the letters g and G are removed, not the spaces around them: "gg y/M/d" becomes " y/M/d"
  // under 0x11, and "yyyy-MM-dd ggg" under 0x12 keeps its last space. Under 0x09 and 0x0C the
  // letters stay.
  const PatternCase kCases[] = {
      {u"/", u"M/d/yyyy", 0x09, u"M/d/yyyy"},
      {u".", u"dd.MM.yyyy", 0x07, u"dd/MM/yyyy"},
      {u"-", u"yyyy-MM-dd", 0x1D, u"yyyy/MM/dd"},
      // Every separator, also inside quoted text; a "/" that the locale
      // writes besides its separator then also stands for the separator.
      {u"-", u"dd-MM-yyyy '-' g", 0x09, u"dd/MM/yyyy '/' g"},
      {u".", u"d/M.yyyy", 0x09, u"d/M/yyyy"},
      // A separator of two characters fails, so "/" stands for nothing in
      // the pattern and the locale's own separator stays as text.
      {nullptr, u"dd. MM. yyyy", 0x1B, u"dd. MM. yyyy"},
      // The era letters go for Chinese, Japanese and Korean only.
      {u"/", u"gg y/M/d", 0x11, u" y/M/d"},
      {u"/", u"Gyyyy/M/d", 0x04, u"yyyy/M/d"},
      {u"-", u"yyyy-MM-dd ggg", 0x12, u"yyyy/MM/dd "},
      {u"/", u"gg y/M/d", 0x09, u"gg y/M/d"},
      {u"/", u"dd/MM/yyyy g", 0x0C, u"dd/MM/yyyy g"},
  };
  for (const PatternCase& c : kCases) {
    WindowsLocaleItems items = UnitedStates();
    // nullptr has to become nullopt explicitly, since building a text from a null pointer is
    // undefined.
    items.sdate = c.separator ? LocaleAnswer(c.separator) : std::nullopt;
    items.sshortdate = c.pattern;
    items.primary_language = c.primary_language;
    EXPECT_EQ(std::u16string(c.expected),
              MapWindowsLocale(items).ShortDatePattern)
        << ToUtf8(c.pattern);
  }
}

TEST(MapWindowsLocale, AFailedShortDateKeepsTheFallback) {
  WindowsLocaleItems items = UnitedStates();
  // The separator and the language are ones that would alter a pattern from the locale; the
  // fallback must come through unaltered.
  items.sdate = u"-";
  items.sshortdate = std::nullopt;
  items.primary_language = 0x11;
  EXPECT_EQ(u"m/d/yy", MapWindowsLocale(items).ShortDatePattern);
}

struct TimeCase {
  LocaleAnswer itlzero;
  LocaleAnswer itime;
  LocaleAnswer itimemarkposn;
  const char16_t* expected;
};

TEST(MapWindowsLocale, LongTimePatternFromTheThreeNumbers) {
  // itlzero "1" gives hh instead of h, itime "1" drops the designator, and itimemarkposn "1" puts
  // it in front. Without a designator its position has no effect, so "1", "1", "1" gives plain
  // hh:mm:ss. With itime failed, "1", nullopt, "1" reads as "1", "0", "1" and gives AMPM hh:mm:ss.
  const TimeCase kCases[] = {
      {u"0", u"0", u"0", u"h:mm:ss AMPM"},
      {u"1", u"0", u"0", u"hh:mm:ss AMPM"},
      {u"0", u"0", u"1", u"AMPM h:mm:ss"},
      {u"1", u"0", u"1", u"AMPM hh:mm:ss"},
      {u"0", u"1", u"0", u"h:mm:ss"},
      {u"1", u"1", u"1", u"hh:mm:ss"},
      // A failed item reads as "0", each on its own.
      {std::nullopt, u"1", u"0", u"h:mm:ss"},
      {u"1", std::nullopt, u"1", u"AMPM hh:mm:ss"},
      {u"1", u"0", std::nullopt, u"hh:mm:ss AMPM"},
  };
  for (const TimeCase& c : kCases) {
    WindowsLocaleItems items = UnitedStates();
    items.itlzero = c.itlzero;
    items.itime = c.itime;
    items.itimemarkposn = c.itimemarkposn;
    EXPECT_EQ(std::u16string(c.expected),
              MapWindowsLocale(items).LongTimePattern)
        << ToUtf8(c.expected);
  }
}

TEST(MapWindowsLocale, NamesFallBackOneByOne) {
  WindowsLocaleItems items = UnitedStates();
  // A failed name and an empty one are both replaced, at their own index only: entries 1 and 2
  // become Monday and Tuesday between the German names. This differs from the designators, where
  // an empty text is kept.
  items.day_names = {u"So", std::nullopt, u"", u"Mi", u"Do", u"Fr", u"Sa"};
  items.month_names[0] = u"Jänner";
  items.month_names[11] = u"";
  items.abbrev_day_names[3] = u"Mi";
  items.abbrev_month_names[4] = std::nullopt;
  const RegionalFormats formats = MapWindowsLocale(items);
  const std::array<std::u16string, 7> kDays = {
      u"So", u"Monday", u"Tuesday", u"Mi", u"Do", u"Fr", u"Sa"};
  // Comparing the whole array also shows that the neighbours of a replaced name are not shifted.
  EXPECT_EQ(kDays, formats.DayNames);
  EXPECT_EQ(u"Jänner", formats.MonthNames[0]);
  EXPECT_EQ(u"February", formats.MonthNames[1]);
  EXPECT_EQ(u"December", formats.MonthNames[11]);
  EXPECT_EQ(u"Mi", formats.DayAbbreviations[3]);
  EXPECT_EQ(u"Tue", formats.DayAbbreviations[2]);
  EXPECT_EQ(u"May", formats.MonthAbbreviations[4]);
}

}  // namespace
}  // namespace tevo::windows
