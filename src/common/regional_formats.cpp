/*
 * Builds the long time pattern from three locale items: "1", "0", "0" give "hh:mm:ss AMPM".
 */
#include "common/regional_formats.h"

#include "common/integer_text.h"

namespace tevo {

std::u16string BuildLongTimePattern(std::u16string_view leading_zero,
                                    std::u16string_view clock_24h,
                                    std::u16string_view designator_first) {
  // An item that is not an integer text counts as 0.
  auto read = [](std::u16string_view item) {
    return ParseIntegerText(item).value_or(0);
  };
  const std::u16string hour = read(leading_zero) != 0 ? u"hh" : u"h";
  std::u16string pattern = hour + u":mm:ss";
  // The designator's place counts only on a 12-hour clock: "1", "1", "1" give plain "hh:mm:ss".
  if (read(clock_24h) == 0) {
    if (read(designator_first) != 0) {
      pattern = u"AMPM " + pattern;
    } else {
      pattern += u" AMPM";
    }
  }
  return pattern;
}

}  // namespace tevo
