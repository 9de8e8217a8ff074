/*
 * Checks that TimestampText writes a DateTime, a count of days from 1899-12-30, with four-digit
 * years and rounded to the nearest millisecond.
 */
#include "output/timestamp_text.h"

#include <gtest/gtest.h>

#include "common/text.h"

namespace tevo {
namespace {

constexpr double kMs = 1.0 / kMsPerDay;

DateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0,
            int ms = 0) {
  return FromFields({y, mo, d, h, mi, s, ms});
}

TEST(TimestampText, Samples) {
  const struct {
    DateTime value;
    const char* text;
  } kCases[] = {
      {0.0, "1899-12-30T00:00:00.000Z"},
      {At(999, 1, 1), "0999-01-01T00:00:00.000Z"},
      {At(1, 1, 1), "0001-01-01T00:00:00.000Z"},
      {At(9999, 12, 31, 23, 59, 59, 999), "9999-12-31T23:59:59.999Z"},
      {At(2024, 1, 1) - 0.3 * kMs, "2024-01-01T00:00:00.000Z"},
      {At(2024, 1, 1, 10, 15) + 0.3 * kMs, "2024-01-01T10:15:00.000Z"},
      {At(2024, 1, 1, 10, 15) + 0.7 * kMs, "2024-01-01T10:15:00.001Z"},
      {-1.25, "1899-12-29T06:00:00.000Z"},
      {At(2024, 1, 12, 12), "2024-01-12T12:00:00.000Z"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Ascii(c.text), TimestampText(c.value)) << c.text;
  }
}

}  // namespace
}  // namespace tevo
