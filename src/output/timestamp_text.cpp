#include "output/timestamp_text.h"

namespace tevo {
namespace {

// Writes `value` as `width` decimal digits ending just before `end`.
void PutDigits(int value, int width, char16_t* end) {
  for (int i = 0; i < width; ++i) {
    *--end = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  }
}

}  // namespace

std::u16string TimestampText(DateTime value) {
  const CalendarFields f = ToFields(value);
  std::u16string text = u"0000-00-00T00:00:00.000Z";
  char16_t* p = text.data();
  PutDigits(f.year, 4, p + 4);
  PutDigits(f.month, 2, p + 7);
  PutDigits(f.day, 2, p + 10);
  PutDigits(f.hour, 2, p + 13);
  PutDigits(f.minute, 2, p + 16);
  PutDigits(f.second, 2, p + 19);
  PutDigits(f.millisecond, 3, p + 23);
  return text;
}

}  // namespace tevo
