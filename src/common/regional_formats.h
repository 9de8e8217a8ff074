#ifndef TEVO_COMMON_REGIONAL_FORMATS_H_
#define TEVO_COMMON_REGIONAL_FORMATS_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tevo {

// The user's regional date and time formats, loaded once per run. The
// initial values are the fallbacks used when the locale gives nothing.
struct RegionalFormats {
  char16_t DateSeparatorChar = u'/';
  // "/" stands for DateSeparatorChar.
  std::u16string ShortDatePattern = u"m/d/yy";
  char16_t TimeSeparatorChar = u':';
  std::u16string AmDesignator = u"am";
  std::u16string PmDesignator = u"pm";
  // ":" stands for TimeSeparatorChar. Built by BuildLongTimePattern.
  std::u16string LongTimePattern = u"h:mm:ss AMPM";
  char16_t DecimalChar = u'.';
  uint16_t YearWindow = 50;
  // Compares designators without regard to case. Null: by simple Unicode
  // case folding from a fixed table. Windows sets the user's locale's own
  // comparison.
  bool (*EqualIgnoringCase)(std::u16string_view, std::u16string_view) = nullptr;
  std::array<std::u16string, 7> DayNames = {
      u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
      u"Thursday", u"Friday", u"Saturday"};
  std::array<std::u16string, 7> DayAbbreviations = {
      u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
  std::array<std::u16string, 12> MonthNames = {
      u"January",   u"February", u"March",    u"April",
      u"May",       u"June",     u"July",     u"August",
      u"September", u"October",  u"November", u"December"};
  std::array<std::u16string, 12> MonthAbbreviations = {
      u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
      u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
};

// The long time pattern from the three numeric locale items: leading zero
// of the hour, 24-hour clock, designator before the hour. Each item is read
// as an integer text; one that is not counts as 0.
std::u16string BuildLongTimePattern(std::u16string_view leading_zero,
                                    std::u16string_view clock_24h,
                                    std::u16string_view designator_first);

}  // namespace tevo

#endif  // TEVO_COMMON_REGIONAL_FORMATS_H_
