/*
 * Checks RegionalTimeText, which writes a DateTime by regional settings, and ParseRegionalTime,
 * which reads text by them, mostly as a pair. Tests start from the settings of DayFirst,
 * MonthFirst12 or DesignatorFirst, which return a fresh copy that a test may alter. Reading goes
 * through Parse, which fixes the current year at kYear, so that results don't depend on the day
 * the tests run. The Expect helpers compare texts rather than values and name the text read when
 * they fail. Writing can't always be reversed: milliseconds are cut, and month names or a
 * two-character date separator give text that is not readable.
 */
#include "output/regional_text.h"

#include <gtest/gtest.h>

#include "common/text.h"
#include "output/timestamp_text.h"

namespace tevo {
namespace {

constexpr int kYear = 2025;  // the current local year of these tests

// The time defaults to midnight, which RegionalTimeText writes as the date alone; a test that
// wants a time in the text must pass one.
DateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0,
            int ms = 0) {
  return FromFields({y, mo, d, h, mi, s, ms});
}

// Day first with ".", 24-hour clock.
RegionalFormats DayFirst() {
  RegionalFormats f;
  // The "/" in a pattern stands for DateSeparatorChar, so this one gives 30.12.2023, with dots.
  f.ShortDatePattern = u"dd/MM/yyyy";
  f.DateSeparatorChar = u'.';
  f.TimeSeparatorChar = u':';
  // The first two flags give a 24-hour clock with two-digit hours here, 9 o'clock being "09"; both
  // "0", as in MonthFirst12, give the 12-hour clock without a leading zero. The third, "1" in
  // DesignatorFirst, puts the designator before the time.
  f.LongTimePattern = BuildLongTimePattern(u"1", u"1", u"0");
  f.AmDesignator = u"";
  f.PmDesignator = u"";
  f.DecimalChar = u',';
  return f;
}

// Month first with "/", 12-hour clock, the designator after the time.
RegionalFormats MonthFirst12() {
  RegionalFormats f;
  f.ShortDatePattern = u"M/d/yyyy";
  f.DateSeparatorChar = u'/';
  f.TimeSeparatorChar = u':';
  f.LongTimePattern = BuildLongTimePattern(u"0", u"0", u"0");
  f.AmDesignator = u"AM";
  f.PmDesignator = u"PM";
  return f;
}

// As MonthFirst12, the designator before the time.
RegionalFormats DesignatorFirst() {
  RegionalFormats f = MonthFirst12();
  f.LongTimePattern = BuildLongTimePattern(u"0", u"0", u"1");
  return f;
}

std::optional<DateTime> Parse(std::u16string_view text,
                              const RegionalFormats& f) {
  return ParseRegionalTime(text, f, kYear);
}

// Compares as timestamp texts, which show a failure readably.
std::u16string Shown(std::optional<DateTime> value) {
  // The fallback can't equal a timestamp, so a text that fails to parse also fails ExpectReads,
  // without an empty optional being dereferenced.
  return value ? TimestampText(*value) : u"(not readable)";
}

void ExpectReads(std::u16string_view text, const RegionalFormats& f,
                 DateTime expected) {
  EXPECT_EQ(TimestampText(expected), Shown(Parse(text, f))) << ToUtf8(text);
}

void ExpectUnreadable(std::u16string_view text, const RegionalFormats& f) {
  EXPECT_EQ(u"(not readable)", Shown(Parse(text, f))) << ToUtf8(text);
}

// The value must be in whole seconds, as the written text drops milliseconds. With a two-digit
// year in the pattern, it must also lie in the year window, or it comes back a century off.
void ExpectRoundTrip(DateTime value, const RegionalFormats& f) {
  const std::u16string text = RegionalTimeText(value, f);
  EXPECT_EQ(TimestampText(value), Shown(Parse(text, f))) << ToUtf8(text);
}

TEST(RegionalText, SpecExamplesDayFirst) {
  const RegionalFormats f = DayFirst();
  EXPECT_EQ(u"30.12.2023 22:30:00",
            RegionalTimeText(At(2023, 12, 30, 22, 30), f));
  EXPECT_EQ(u"30.12.2023", RegionalTimeText(At(2023, 12, 30), f));
  EXPECT_EQ(u"05.03.2024 09:05:07",
            RegionalTimeText(At(2024, 3, 5, 9, 5, 7), f));
  ExpectRoundTrip(At(2023, 12, 30, 22, 30), f);
  ExpectRoundTrip(At(2024, 3, 5, 9, 5, 7), f);
}

TEST(RegionalText, SpecExamplesMonthFirst12Hour) {
  const RegionalFormats f = MonthFirst12();
  EXPECT_EQ(u"12/30/2023 10:30:00 PM",
            RegionalTimeText(At(2023, 12, 30, 22, 30), f));
  EXPECT_EQ(u"12/30/2023 12:05:00 AM",
            RegionalTimeText(At(2023, 12, 30, 0, 5), f));
  EXPECT_EQ(u"3/5/2024 9:30:00 AM", RegionalTimeText(At(2024, 3, 5, 9, 30), f));
  ExpectRoundTrip(At(2023, 12, 30, 22, 30), f);
  ExpectRoundTrip(At(2023, 12, 30, 0, 5), f);
  ExpectRoundTrip(At(2024, 3, 5, 9, 30), f);
}

TEST(RegionalText, MidnightIsTheDateAlone) {
  for (const RegionalFormats& f :
       {DayFirst(), MonthFirst12(), DesignatorFirst()}) {
    const DateTime midnight = At(2023, 12, 30);
    const std::u16string text = RegionalTimeText(midnight, f);
    EXPECT_EQ(std::u16string::npos, text.find(u' ')) << ToUtf8(text);
    ExpectRoundTrip(midnight, f);
  }
}

// Whether the time is left out depends on the whole value, not on the digits shown: one
// millisecond past midnight still writes 00:00:00. That millisecond is lost in the text, so
// reading gives midnight itself.
TEST(RegionalText, OneMillisecondAfterMidnight) {
  const DateTime value = At(2023, 12, 30, 0, 0, 0, 1);
  EXPECT_EQ(u"30.12.2023 00:00:00", RegionalTimeText(value, DayFirst()));
  EXPECT_EQ(u"12/30/2023 12:00:00 AM", RegionalTimeText(value, MonthFirst12()));
  EXPECT_EQ(u"12/30/2023 AM 12:00:00",
            RegionalTimeText(value, DesignatorFirst()));
  for (const RegionalFormats& f :
       {DayFirst(), MonthFirst12(), DesignatorFirst()}) {
    ExpectReads(RegionalTimeText(value, f), f, At(2023, 12, 30));
  }
}

TEST(RegionalText, TwelveHourClockAroundMidnightAndNoon) {
  const RegionalFormats f = MonthFirst12();
  EXPECT_EQ(u"12/30/2023 12:30:00 AM",
            RegionalTimeText(At(2023, 12, 30, 0, 30), f));
  EXPECT_EQ(u"12/30/2023 12:30:00 PM",
            RegionalTimeText(At(2023, 12, 30, 12, 30), f));
  EXPECT_EQ(u"12/30/2023 11:59:59 PM",
            RegionalTimeText(At(2023, 12, 30, 23, 59, 59), f));
  EXPECT_EQ(u"12/30/2023 1:00:00 PM",
            RegionalTimeText(At(2023, 12, 30, 13), f));
  // Hours 11 and 23 are both written as 11, so only the designator tells them apart on reading; 0
  // and 12 are both written as 12, where AM must give 0 and PM must stay 12.
  for (int hour : {0, 11, 12, 13, 23}) {
    ExpectRoundTrip(At(2023, 12, 30, hour, 30), f);
    ExpectRoundTrip(At(2023, 12, 30, hour, 30), DesignatorFirst());
  }
}

TEST(RegionalText, DesignatorBeforeTheTime) {
  const RegionalFormats f = DesignatorFirst();
  EXPECT_EQ(u"12/30/2023 PM 10:30:00",
            RegionalTimeText(At(2023, 12, 30, 22, 30), f));
  ExpectRoundTrip(At(2023, 12, 30, 22, 30), f);
  ExpectReads(u"12/30/2023 PM 10:30", f, At(2023, 12, 30, 22, 30));
  ExpectReads(u"12/30/2023 pm 10:30", f, At(2023, 12, 30, 22, 30));
  ExpectReads(u"12/30/2023 AM 12:30", f, At(2023, 12, 30, 0, 30));
  // The designator may also follow the time.
  ExpectReads(u"12/30/2023 10:30 PM", f, At(2023, 12, 30, 22, 30));
  // Typed after the date with the other settings too.
  ExpectReads(u"30.12.2023 PM 10:30", DayFirst(), At(2023, 12, 30, 22, 30));
}

TEST(RegionalText, DesignatorsIgnoreCaseAndEmptyOnesNeverMatch) {
  RegionalFormats f = MonthFirst12();
  f.AmDesignator = u"πμ";
  f.PmDesignator = u"μμ";
  EXPECT_EQ(u"12/30/2023 10:30:00 μμ",
            RegionalTimeText(At(2023, 12, 30, 22, 30), f));
  // The settings hold small Greek letters and the text capital ones, so ignoring case must work
  // beyond ASCII.
  ExpectReads(u"12/30/2023 10:30:00 ΜΜ", f, At(2023, 12, 30, 22, 30));
  ExpectReads(u"12/30/2023 10:30:00 Πμ", f, At(2023, 12, 30, 10, 30));
  // "AM" and "PM" are always designators.
  ExpectReads(u"12/30/2023 10:30:00 Pm", f, At(2023, 12, 30, 22, 30));
  // Empty designators: only "AM" and "PM".
  ExpectReads(u"30.12.2023 10:30 pm", DayFirst(), At(2023, 12, 30, 22, 30));
  // Had the empty PmDesignator matched here, the time would be 22:30. Text after the time that is
  // no designator is ignored, and the hour stands as written.
  ExpectReads(u"30.12.2023 10:30 x", DayFirst(), At(2023, 12, 30, 10, 30));
}

// A year of one or two digits falls in the hundred years that start YearWindow years before the
// current one. With the current year 2025, the default window runs from 1975 to 2074, so 74 gives
// 2074 and 75 gives 1975; a YearWindow of 10 moves it to 2015 to 2114.
TEST(RegionalText, TwoDigitYearWindow) {
  RegionalFormats f = DayFirst();
  f.ShortDatePattern = u"dd/MM/yy";
  ExpectReads(u"30.12.74", f, At(2074, 12, 30));
  ExpectReads(u"30.12.75", f, At(1975, 12, 30));
  ExpectReads(u"30.12.00", f, At(2000, 12, 30));
  ExpectReads(u"30.12.99", f, At(1999, 12, 30));
  ExpectReads(u"30.12.5", f, At(2005, 12, 30));
  // Leading zeros count as digits: three digits are taken unchanged.
  ExpectReads(u"30.12.075", f, At(75, 12, 30));
  EXPECT_EQ(u"30.12.23 22:30:00",
            RegionalTimeText(At(2023, 12, 30, 22, 30), f));
  ExpectRoundTrip(At(2023, 12, 30, 22, 30), f);
  // The window moves with YearWindow and the current year.
  f.YearWindow = 10;
  ExpectReads(u"30.12.14", f, At(2114, 12, 30));
  ExpectReads(u"30.12.15", f, At(2015, 12, 30));
}

TEST(RegionalText, DayAndMonthWithoutYear) {
  ExpectReads(u"30.12", DayFirst(), At(kYear, 12, 30));
  ExpectReads(u"30.12 10:30", DayFirst(), At(kYear, 12, 30, 10, 30));
  ExpectReads(u"12/30", MonthFirst12(), At(kYear, 12, 30));
  RegionalFormats ymd = DayFirst();
  ymd.ShortDatePattern = u"yyyy/MM/dd";
  // Without a year, the pattern's order of month and day still holds: yyyy/MM/dd leaves the month
  // first, so 12 is the month and 30 the day.
  ExpectReads(u"12.30", ymd, At(kYear, 12, 30));
  ExpectUnreadable(u"29.02", DayFirst());  // 2025 is no leap year
}

TEST(RegionalText, TimeAlone) {
  // A time without a date gets day zero of DateTime, 30 December 1899, not the current day.
  ExpectReads(u"10:30", DayFirst(), At(1899, 12, 30, 10, 30));
  ExpectReads(u"  10:30:15  ", DayFirst(), At(1899, 12, 30, 10, 30, 15));
  ExpectReads(u"10:30 PM", MonthFirst12(), At(1899, 12, 30, 22, 30));
  ExpectReads(u"PM 10:30", MonthFirst12(), At(1899, 12, 30, 22, 30));
  // A time alone allows no other words around it, whereas text before or after a date is skipped
  // (see TextAroundTheDateAndTime).
  ExpectUnreadable(u"10:30 tomorrow", DayFirst());
  ExpectUnreadable(u"at 10:30", DayFirst());
  ExpectUnreadable(u"", DayFirst());
  ExpectUnreadable(u"no digits", DayFirst());
}

TEST(RegionalText, TextAroundTheDateAndTime) {
  const RegionalFormats f = DayFirst();
  ExpectReads(u"30.12.2023 then nothing", f, At(2023, 12, 30));
  ExpectReads(u"Last: 30.12.2023 22:30:15", f, At(2023, 12, 30, 22, 30, 15));
  // Reading ends after the seconds, so the later 7 is not taken for milliseconds; those must
  // follow DecimalChar.
  ExpectReads(u"30.12.2023 22:30:15 and 7 more", f,
              At(2023, 12, 30, 22, 30, 15));
  ExpectReads(u"30.12.2023 22:30", f, At(2023, 12, 30, 22, 30));
  ExpectReads(u"30.12.2023 22", f, At(2023, 12, 30, 22));
  ExpectReads(u"30 . 12 . 2023 . 22 : 30", f, At(2023, 12, 30, 22, 30));
  // A lone last digit after the date is read as the hour.
  ExpectReads(u"30.12.2023 9", f, At(2023, 12, 30, 9));
  // A number stops at 9999: the rest is the next number.
  ExpectReads(u"30.12.20231", f, At(2023, 12, 30, 1));
}

TEST(RegionalText, Millisecond) {
  const RegionalFormats f = DayFirst();  // DecimalChar ","
  // The digits after DecimalChar are a count of milliseconds, not a decimal fraction: ",5" is 5
  // ms, not 500. Hence 1000 is out of range, and a DecimalChar with no digits after it spoils the
  // whole text.
  ExpectReads(u"30.12.2023 22:30:15,5", f, At(2023, 12, 30, 22, 30, 15, 5));
  ExpectReads(u"30.12.2023 22:30:15,999", f, At(2023, 12, 30, 22, 30, 15, 999));
  ExpectUnreadable(u"30.12.2023 22:30:15,1000", f);
  ExpectUnreadable(u"30.12.2023 22:30:15,", f);
  // Never written, the second cut.
  EXPECT_EQ(u"30.12.2023 10:15:30",
            RegionalTimeText(At(2023, 12, 30, 10, 15, 30, 999), f));
}

TEST(RegionalText, Unreadable) {
  ExpectUnreadable(u"31.02.2023", DayFirst());
  ExpectUnreadable(u"29.02.2023", DayFirst());
  ExpectReads(u"29.02.2024", DayFirst(), At(2024, 2, 29));
  ExpectUnreadable(u"30.13.2023", DayFirst());
  ExpectUnreadable(u"00.12.2023", DayFirst());
  ExpectUnreadable(u"30.12.2023 24:00:00", DayFirst());
  ExpectUnreadable(u"30.12.2023 22:60:00", DayFirst());
  ExpectUnreadable(u"30.12.2023 22:30:60", DayFirst());
  ExpectUnreadable(u"30.12.2023 22:", DayFirst());
  ExpectUnreadable(u"30.12.", DayFirst());
  // With a designator the hour must be from 1 to 12. Neither 13 PM nor 0 AM is quietly turned into
  // a 24-hour time.
  ExpectUnreadable(u"12/30/2023 13:00:00 PM", MonthFirst12());
  ExpectUnreadable(u"12/30/2023 0:30:00 AM", MonthFirst12());
  ExpectUnreadable(u"12/30/2023 PM 13:00", DesignatorFirst());
}

TEST(RegionalText, DayFirstTextReadWithMonthFirstSettings) {
  const RegionalFormats day_first = DayFirst();
  RegionalFormats month_first = DayFirst();
  month_first.ShortDatePattern = u"MM/dd/yyyy";
  const std::u16string small =
      RegionalTimeText(At(2024, 3, 5, 9, 30), day_first);
  // The wrong order goes unnoticed when both numbers can be months: 05.03.2024 reads as 3 May. In
  // the next check 30 would be the month, so the text is refused.
  ExpectReads(small, month_first, At(2024, 5, 3, 9, 30));
  ExpectUnreadable(RegionalTimeText(At(2023, 12, 30, 22, 30), day_first),
                   month_first);
  // Another separator: not readable at all.
  ExpectUnreadable(small, MonthFirst12());
}

TEST(RegionalText, TwoCharacterDateSeparatorIsNotReadable) {
  // A locale whose separator is ". " keeps it in its pattern; the separator
  // item itself falls back to "/".
  RegionalFormats f = DayFirst();
  f.ShortDatePattern = u"dd. MM. yyyy";
  f.DateSeparatorChar = u'/';
  const std::u16string text = RegionalTimeText(At(2024, 3, 5, 9, 30), f);
  EXPECT_EQ(u"05. 03. 2024 09:30:00", text);
  ExpectUnreadable(text, f);
  // The date alone fails too, so it is the separator, not the time after it, that makes the text
  // unreadable.
  ExpectUnreadable(RegionalTimeText(At(2024, 3, 5), f), f);
}

TEST(RegionalText, MonthNamesAreNotReadable) {
  RegionalFormats f = DayFirst();
  f.ShortDatePattern = u"dd-MMM-yy";
  f.DateSeparatorChar = u'-';
  const std::u16string text = RegionalTimeText(At(2024, 3, 5, 9, 30), f);
  EXPECT_EQ(u"05-Mar-24 09:30:00", text);
  // The whole text is refused: the legible 09:30:00 is not taken as a time alone.
  ExpectUnreadable(text, f);
}

TEST(RegionalText, EveryElement) {
  RegionalFormats f = MonthFirst12();
  f.DateSeparatorChar = u'.';
  f.TimeSeparatorChar = u'h';
  f.AmDesignator = u"vorm.";
  f.PmDesignator = u"nachm.";
  const DateTime value = At(2024, 3, 5, 15, 7, 9);  // a Tuesday
  // Writes a midnight value, so the result is the date pattern's output with no time after it. It
  // changes the shared f, as does the lambda for times below.
  auto write = [&](std::u16string pattern) {
    f.ShortDatePattern = std::move(pattern);
    return RegionalTimeText(At(2024, 3, 5), f);
  };
  EXPECT_EQ(u"5 05 Tue Tuesday", write(u"d dd ddd dddd"));
  EXPECT_EQ(u"5 05 Tue", write(u"D DD DdD"));
  EXPECT_EQ(u"3 03 Mar March March", write(u"m mm mmm mmmm mmmmm"));
  EXPECT_EQ(u"24 24 2024 2024", write(u"y yy yyy yyyy"));
  EXPECT_EQ(u"3.5.24", write(u"M/D/YY"));
  // Inside quotes nothing is replaced: "/" and ":" stay although the separators are "." and "h",
  // and the other kind of quote is plain text.
  EXPECT_EQ(u"a d/m: x 'y'", write(u"\"a d/m: x\" \"'y'\""));
  EXPECT_EQ(u"x\"y 5", write(u"'x\"y' d"));
  EXPECT_EQ(u"5 of 3, week gtz", write(u"d 'of' m, week gtz"));
  // A quote that never closes runs to the end of the pattern, and its quote mark is dropped.
  EXPECT_EQ(u"5 rest", write(u"d 'rest"));
  // A short date pattern's "m" is the month, even after an hour element;
  // without "AMPM" in the pattern its hour is on the 24-hour clock.
  EXPECT_EQ(u"0 03", write(u"h mm"));

  // This pattern has no space, so the first space in the text is the one before the time, which is
  // where the next lambda cuts.
  f.ShortDatePattern = u"d/m/yyyy";
  auto time = [&](std::u16string pattern) {
    f.LongTimePattern = std::move(pattern);
    const std::u16string text = RegionalTimeText(value, f);
    return text.substr(text.find(u' ') + 1);
  };
  EXPECT_EQ(u"03h07h09 nachm.", time(u"hh:mm:ss AMPM"));
  EXPECT_EQ(u"nachm. 3h07h09", time(u"ampm h:mm:ss"));
  EXPECT_EQ(u"15h07h09", time(u"hh:mm:ss"));
  EXPECT_EQ(u"15h7h9", time(u"H:M:S"));
  EXPECT_EQ(u"15 07 09", time(u"HH MM SS"));
  // "mm" after the seconds is the month again; "AM/PM" is no element, its
  // "M"s being months.
  EXPECT_EQ(u"09 03 A3.P3", time(u"ss mm AM/PM"));
  // Quoted text is no element: a quoted "AMPM" leaves the 24-hour clock,
  // and so does one after a quote that never closes; one after a closed
  // quote still sets the 12-hour clock.
  EXPECT_EQ(u"15h07h09 ampm", time(u"hh:mm:ss 'ampm'"));
  EXPECT_EQ(u"15h07h09 AMPM", time(u"hh:mm:ss \"AMPM\""));
  EXPECT_EQ(u"15h07h09 ampm", time(u"hh:mm:ss 'ampm"));
  EXPECT_EQ(u"at 03h07h09 nachm.", time(u"'at' hh:mm:ss ampm"));
}

TEST(RegionalText, DatesBefore1900AndSmallYears) {
  const RegionalFormats f = DayFirst();
  // Years below 1000 are written with four digits, such as 0999, and so are read unchanged instead
  // of through the two-digit window.
  ExpectRoundTrip(At(1850, 6, 15, 10, 30), f);
  ExpectRoundTrip(At(1899, 12, 29, 6), f);
  ExpectRoundTrip(At(1, 1, 1, 0, 0, 1), f);
  ExpectRoundTrip(At(999, 1, 1, 12), f);
  ExpectRoundTrip(At(9999, 12, 31, 23, 59, 59), f);
  EXPECT_EQ(u"01.01.0999 12:00:00", RegionalTimeText(At(999, 1, 1, 12), f));
  // Before day zero the fraction still counts forward from midnight while the day is negative:
  // -1.25 is one day back, at a quarter of the day, 06:00.
  EXPECT_EQ(TimestampText(-1.25), Shown(Parse(u"29.12.1899 06:00", f)));
}

TEST(RegionalText, WeekdayNamesInTheDatePattern) {
  RegionalFormats f = DesignatorFirst();
  // A weekday element must not count as the day when the order is worked out: with "dddd,
  // M/d/yyyy" that would read 3/5/2024 as 3 May and refuse 11/23/2024. With the weekday last, its
  // name stands between the date and the designator, which must still be found.
  for (const char16_t* pattern : {u"dddd, M/d/yyyy", u"ddd, M/d/yyyy",
                                  u"M/d/yyyy dddd", u"ddd d/M/yyyy ddd"}) {
    f.ShortDatePattern = pattern;
    for (const DateTime value :
         {At(2024, 3, 5), At(2024, 3, 5, 9, 30), At(2024, 11, 23, 15)}) {
      ExpectRoundTrip(value, f);
    }
  }
  f = DayFirst();
  f.ShortDatePattern = u"dd/MM/yyyy dddd";
  ExpectRoundTrip(At(2024, 3, 5, 9, 30), f);
}

}  // namespace
}  // namespace tevo
