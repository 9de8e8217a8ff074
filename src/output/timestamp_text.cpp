#include "output/timestamp_text.h"

#include <cstdio>

#include "common/text.h"

namespace tevo {

std::u16string TimestampText(DateTime value) {
  const CalendarFields f = ToFields(value);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ",
                f.year, f.month, f.day, f.hour, f.minute, f.second,
                f.millisecond);
  return Ascii(text);
}

}  // namespace tevo
