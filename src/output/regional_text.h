#ifndef TEVO_OUTPUT_REGIONAL_TEXT_H_
#define TEVO_OUTPUT_REGIONAL_TEXT_H_

#include <optional>
#include <string>
#include <string_view>

#include "common/date_time.h"
#include "common/regional_formats.h"

namespace tevo {

// The short date of `formats` and, unless the time is exactly midnight, one
// blank and the long time. Milliseconds are never written.
std::u16string RegionalTimeText(DateTime value, const RegionalFormats& formats);

// Reads a regional text back. `current_year` is the local year, used for
// two-digit years and dates without a year. Returns nullopt when the text
// is not readable.
std::optional<DateTime> ParseRegionalTime(std::u16string_view text,
                                          const RegionalFormats& formats,
                                          int current_year);

}  // namespace tevo

#endif  // TEVO_OUTPUT_REGIONAL_TEXT_H_
