// RegionalTimeText, then ParseRegionalTime, must give the value back to the
// second: milliseconds are never written and the second is cut.
//
// Input: chooses the formats (those that read their own text back), the
// current year (100 to 9999), the day and either a half-hour slot (the
// values the program stores) or any millisecond of the day.
//
// The year window: a pattern with a one- or two-letter year writes the last
// two digits, and the reading puts them into the hundred years that start
// at the current year minus YearWindow (T). Only years from T to T+99 can
// come back, so for such a pattern the day is drawn from those years (cut to
// 1..9999). A current year below 100 would make T negative, where the window
// no longer starts at T; such years are left out.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/date_time.h"
#include "fuzz_check.h"
#include "output/regional_text.h"
#include "regional_format_set.h"

namespace {

using tevo::kMsPerDay;

// Whether the year element of a short date pattern has at most two letters.
bool HasTwoDigitYear(std::u16string_view pattern) {
  const size_t first = pattern.find_first_of(u"yY");
  if (first == pattern.npos) return false;
  const size_t end = pattern.find_first_not_of(u"yY", first);
  return (end == pattern.npos ? pattern.size() : end) - first <= 2;
}

int64_t DayNumber(int year, int month, int day) {
  return tevo::SplitDateTime(tevo::FromFields({year, month, day})).day;
}

const std::vector<const tevo::fuzz::NamedFormats*>& RoundTripping() {
  static const std::vector<const tevo::fuzz::NamedFormats*> set = [] {
    std::vector<const tevo::fuzz::NamedFormats*> formats;
    for (const auto& named : tevo::fuzz::FormatSet()) {
      if (named.round_trips) formats.push_back(&named);
    }
    return formats;
  }();
  return set;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  const std::vector<const tevo::fuzz::NamedFormats*>& set = RoundTripping();
  const tevo::fuzz::NamedFormats& chosen =
      *set[provider.ConsumeIntegralInRange<size_t>(0, set.size() - 1)];
  const tevo::RegionalFormats& formats = chosen.formats;
  const int current_year = provider.ConsumeIntegralInRange<int>(100, 9999);

  int first_year = 1;
  int last_year = 9999;
  if (HasTwoDigitYear(formats.ShortDatePattern)) {
    const int window_start = current_year - formats.YearWindow;
    first_year = std::max(first_year, window_start);
    last_year = std::min(last_year, window_start + 99);
  }
  const int64_t day = provider.ConsumeIntegralInRange<int64_t>(
      DayNumber(first_year, 1, 1), DayNumber(last_year, 12, 31));
  const int64_t ms_of_day =
      provider.ConsumeBool()
          ? provider.ConsumeIntegralInRange<int64_t>(0, 47) * 1'800'000
          : provider.ConsumeIntegralInRange<int64_t>(0, kMsPerDay - 1);

  const tevo::DateTime value = tevo::FromMsCount(day * kMsPerDay + ms_of_day);
  const int64_t expected = day * kMsPerDay + ms_of_day / 1000 * 1000;
  const std::u16string text = tevo::RegionalTimeText(value, formats);
  const std::optional<tevo::DateTime> read =
      tevo::ParseRegionalTime(text, formats, current_year);
  if (!read || tevo::ToMsCount(*read) != expected) {
    std::fprintf(stderr,
                 "formats %s, year %d: \"%s\" read as %s%lld ms, "
                 "expected %lld ms\n",
                 chosen.name, current_year, tevo::fuzz::Escaped(text).c_str(),
                 read ? "" : "nothing, ",
                 read ? static_cast<long long>(tevo::ToMsCount(*read)) : 0LL,
                 static_cast<long long>(expected));
  }
  FUZZ_CHECK(read.has_value());
  FUZZ_CHECK(tevo::ToMsCount(*read) == expected);
  return 0;
}
