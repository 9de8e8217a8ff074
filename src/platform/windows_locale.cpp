#include "platform/windows_locale.h"

#include <windows.h>

#include <cstddef>
#include <vector>

#include "platform/windows_files.h"

namespace tevo::windows {

namespace {

// A character item gives its one code unit. An empty answer counts as a
// failed one: a NUL separator would never match and would end C strings.
char16_t CharacterItem(const LocaleAnswer& answer, char16_t fallback) {
  if (!answer || answer->size() != 1) return fallback;
  return answer->front();
}

std::u16string TextItem(const LocaleAnswer& answer,
                        std::u16string_view fallback) {
  return answer ? *answer : std::u16string(fallback);
}

// Names fall back one by one, also when the locale leaves one empty, so that
// a name element of a pattern never writes nothing.
template <size_t N>
void NameItems(const std::array<LocaleAnswer, N>& answers,
               std::array<std::u16string, N>* names) {
  for (size_t i = 0; i < N; ++i) {
    if (answers[i] && !answers[i]->empty()) (*names)[i] = *answers[i];
  }
}

bool DropsEraLetters(uint16_t primary_language) {
  return primary_language == kLangChinese ||
         primary_language == kLangJapanese || primary_language == kLangKorean;
}

// The locale's short date pattern in the form whose "/" stands for the date
// separator. Era letters are dropped where the era calendars live, since
// the regional text has no era element.
std::u16string ShortDatePattern(const std::u16string& pattern,
                                char16_t date_separator, bool drop_era) {
  std::u16string result;
  result.reserve(pattern.size());
  for (char16_t c : pattern) {
    if (drop_era && (c == u'g' || c == u'G')) continue;
    result.push_back(c == date_separator ? u'/' : c);
  }
  return result;
}

}  // namespace

RegionalFormats MapWindowsLocale(const WindowsLocaleItems& items) {
  RegionalFormats formats;
  formats.DateSeparatorChar =
      CharacterItem(items.sdate, formats.DateSeparatorChar);
  if (items.sshortdate) {
    formats.ShortDatePattern =
        ShortDatePattern(*items.sshortdate, formats.DateSeparatorChar,
                         DropsEraLetters(items.primary_language));
  }
  formats.TimeSeparatorChar =
      CharacterItem(items.stime, formats.TimeSeparatorChar);
  formats.AmDesignator = TextItem(items.s1159, formats.AmDesignator);
  formats.PmDesignator = TextItem(items.s2359, formats.PmDesignator);
  formats.LongTimePattern = BuildLongTimePattern(
      TextItem(items.itlzero, u"0"), TextItem(items.itime, u"0"),
      TextItem(items.itimemarkposn, u"0"));
  formats.DecimalChar = CharacterItem(items.sdecimal, formats.DecimalChar);
  NameItems(items.day_names, &formats.DayNames);
  NameItems(items.abbrev_day_names, &formats.DayAbbreviations);
  NameItems(items.month_names, &formats.MonthNames);
  NameItems(items.abbrev_month_names, &formats.MonthAbbreviations);
  return formats;
}

namespace {

// Text items take a buffer of 256 code units, character items one of two:
// the character and its terminator, so a longer item fails.
LocaleAnswer LocaleItem(LCID locale, LCTYPE item, int buffer_size) {
  std::vector<wchar_t> buffer(static_cast<size_t>(buffer_size));
  const int copied = GetLocaleInfoW(locale, item, buffer.data(), buffer_size);
  if (copied <= 0) return std::nullopt;
  return Text(buffer.data(), static_cast<size_t>(copied - 1));
}

}  // namespace

WindowsLocaleItems ReadLocaleItems(LCID locale) {
  auto text = [locale](LCTYPE item) { return LocaleItem(locale, item, 256); };
  auto character = [locale](LCTYPE item) {
    return LocaleItem(locale, item, 2);
  };
  WindowsLocaleItems items;
  items.sdate = character(LOCALE_SDATE);
  items.sshortdate = text(LOCALE_SSHORTDATE);
  items.stime = character(LOCALE_STIME);
  items.s1159 = text(LOCALE_S1159);
  items.s2359 = text(LOCALE_S2359);
  items.itlzero = text(LOCALE_ITLZERO);
  items.itime = text(LOCALE_ITIME);
  items.itimemarkposn = text(LOCALE_ITIMEMARKPOSN);
  items.sdecimal = character(LOCALE_SDECIMAL);

  // Windows counts the week from Monday; the formats from Sunday.
  constexpr LCTYPE kDayNames[7] = {
      LOCALE_SDAYNAME7, LOCALE_SDAYNAME1, LOCALE_SDAYNAME2, LOCALE_SDAYNAME3,
      LOCALE_SDAYNAME4, LOCALE_SDAYNAME5, LOCALE_SDAYNAME6};
  constexpr LCTYPE kAbbrevDayNames[7] = {
      LOCALE_SABBREVDAYNAME7, LOCALE_SABBREVDAYNAME1, LOCALE_SABBREVDAYNAME2,
      LOCALE_SABBREVDAYNAME3, LOCALE_SABBREVDAYNAME4, LOCALE_SABBREVDAYNAME5,
      LOCALE_SABBREVDAYNAME6};
  constexpr LCTYPE kMonthNames[12] = {
      LOCALE_SMONTHNAME1,  LOCALE_SMONTHNAME2,  LOCALE_SMONTHNAME3,
      LOCALE_SMONTHNAME4,  LOCALE_SMONTHNAME5,  LOCALE_SMONTHNAME6,
      LOCALE_SMONTHNAME7,  LOCALE_SMONTHNAME8,  LOCALE_SMONTHNAME9,
      LOCALE_SMONTHNAME10, LOCALE_SMONTHNAME11, LOCALE_SMONTHNAME12};
  constexpr LCTYPE kAbbrevMonthNames[12] = {
      LOCALE_SABBREVMONTHNAME1,  LOCALE_SABBREVMONTHNAME2,
      LOCALE_SABBREVMONTHNAME3,  LOCALE_SABBREVMONTHNAME4,
      LOCALE_SABBREVMONTHNAME5,  LOCALE_SABBREVMONTHNAME6,
      LOCALE_SABBREVMONTHNAME7,  LOCALE_SABBREVMONTHNAME8,
      LOCALE_SABBREVMONTHNAME9,  LOCALE_SABBREVMONTHNAME10,
      LOCALE_SABBREVMONTHNAME11, LOCALE_SABBREVMONTHNAME12};
  for (size_t i = 0; i < 7; ++i) {
    items.day_names[i] = text(kDayNames[i]);
    items.abbrev_day_names[i] = text(kAbbrevDayNames[i]);
  }
  for (size_t i = 0; i < 12; ++i) {
    items.month_names[i] = text(kMonthNames[i]);
    items.abbrev_month_names[i] = text(kAbbrevMonthNames[i]);
  }
  items.primary_language = PRIMARYLANGID(LANGIDFROMLCID(locale));
  return items;
}

// Designators compare as the user's locale compares text without regard to
// case.
bool EqualIgnoringCaseForUser(std::u16string_view a, std::u16string_view b) {
  return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE,
                        reinterpret_cast<const wchar_t*>(a.data()),
                        static_cast<int>(a.size()),
                        reinterpret_cast<const wchar_t*>(b.data()),
                        static_cast<int>(b.size())) == CSTR_EQUAL;
}

}  // namespace tevo::windows
