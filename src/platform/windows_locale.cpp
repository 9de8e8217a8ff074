#include "platform/windows_locale.h"

#include <cstddef>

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

}  // namespace tevo::windows
