#ifndef TEVO_OUTPUT_TIMESTAMP_TEXT_H_
#define TEVO_OUTPUT_TIMESTAMP_TEXT_H_

#include <cstddef>
#include <string>

#include "common/date_time.h"

namespace tevo {

// The value as the 24-character text YYYY-MM-DDTHH:MM:SS.mmmZ, taken to the
// nearest millisecond. The value is shown as it is: no zone is applied.
std::u16string TimestampText(DateTime value);

// Where the fields stand in a timestamp text, counted from 0, for a caller
// that writes some of them over: each as many digits as the layout shows.
struct TimestampLayout {
  static constexpr size_t kYear = 0;
  static constexpr size_t kMonth = 5;
  static constexpr size_t kDay = 8;
  static constexpr size_t kHour = 11;
  static constexpr size_t kMinute = 14;
  static constexpr size_t kSecond = 17;
  static constexpr size_t kMillisecond = 20;
  static constexpr size_t kLength = 24;
};

}  // namespace tevo

#endif  // TEVO_OUTPUT_TIMESTAMP_TEXT_H_
