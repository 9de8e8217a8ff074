/*
 * Builds a timestamp by writing the fields of the value as zero-padded digits over a text that
 * already holds the separators.
 */
#include "output/timestamp_text.h"

namespace tevo {
namespace {

// Writes `value` as `width` decimal digits ending just before `end`.
void PutDigits(int value, int width, char16_t* end) {
  // Fills from the last digit backwards, so 7 with width 3 gives "007" and digits beyond the width
  // are dropped.
  for (int i = 0; i < width; ++i) {
    *--end = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  }
}

}  // namespace

std::u16string TimestampText(DateTime value) {
  using L = TimestampLayout;
  const CalendarFields f = ToFields(value);
  std::u16string text = u"0000-00-00T00:00:00.000Z";
  char16_t* p = text.data();
  PutDigits(f.year, 4, p + L::kYear + 4);
  PutDigits(f.month, 2, p + L::kMonth + 2);
  PutDigits(f.day, 2, p + L::kDay + 2);
  PutDigits(f.hour, 2, p + L::kHour + 2);
  PutDigits(f.minute, 2, p + L::kMinute + 2);
  PutDigits(f.second, 2, p + L::kSecond + 2);
  PutDigits(f.millisecond, 3, p + L::kMillisecond + 3);
  return text;
}

}  // namespace tevo
