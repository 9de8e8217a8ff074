#ifndef TEVO_OUTPUT_TIMESTAMP_TEXT_H_
#define TEVO_OUTPUT_TIMESTAMP_TEXT_H_

#include <string>

#include "common/date_time.h"

namespace tevo {

// The value as the 24-character text YYYY-MM-DDTHH:MM:SS.mmmZ, taken to the
// nearest millisecond. The value is shown as it is: no zone is applied.
std::u16string TimestampText(DateTime value);

}  // namespace tevo

#endif  // TEVO_OUTPUT_TIMESTAMP_TEXT_H_
