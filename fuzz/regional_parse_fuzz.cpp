// ParseRegionalTime on arbitrary text.
//
// Input: the last bytes choose the formats and the current year (1 to 9999);
// the rest is the text, UTF-8 decoded leniently.
//
// Checked: a value read lies within the range of the date-time value
// (0001-01-01 00:00:00.000 to 9999-12-31 23:59:59.999, in the order of
// time, not of the encoded number, which runs backwards within a day before
// 1899-12-30), its calendar fields are all in range and give the value back
// exactly, and a text without any digit is never readable.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "common/date_time.h"
#include "common/text.h"
#include "fuzz_check.h"
#include "output/regional_text.h"
#include "regional_format_set.h"

namespace {

using tevo::CalendarFields;

const int64_t kFirstMs = tevo::ToMsCount(tevo::FromFields({1, 1, 1}));
const int64_t kLastMs =
    tevo::ToMsCount(tevo::FromFields({9999, 12, 31, 23, 59, 59, 999}));

bool HasDigit(std::u16string_view text) {
  return text.find_first_of(u"0123456789") != text.npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  const auto& set = tevo::fuzz::FormatSet();
  const auto& formats =
      set[provider.ConsumeIntegralInRange<size_t>(0, set.size() - 1)].formats;
  const int current_year = provider.ConsumeIntegralInRange<int>(1, 9999);
  const std::u16string text =
      tevo::FromUtf8(provider.ConsumeRemainingBytesAsString());

  const std::optional<tevo::DateTime> value =
      tevo::ParseRegionalTime(text, formats, current_year);
  if (!value) return 0;

  FUZZ_CHECK(HasDigit(text));
  const int64_t ms = tevo::ToMsCount(*value);
  FUZZ_CHECK(ms >= kFirstMs && ms <= kLastMs);
  const CalendarFields fields = tevo::ToFields(*value);
  FUZZ_CHECK(tevo::IsValidDate(fields.year, fields.month, fields.day));
  FUZZ_CHECK(fields.hour >= 0 && fields.hour < 24);
  FUZZ_CHECK(fields.minute >= 0 && fields.minute < 60);
  FUZZ_CHECK(fields.second >= 0 && fields.second < 60);
  FUZZ_CHECK(fields.millisecond >= 0 && fields.millisecond < 1000);
  FUZZ_CHECK(tevo::FromFields(fields) == *value);
  return 0;
}
