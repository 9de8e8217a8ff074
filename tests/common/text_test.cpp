/*
 * Checks UTF-8 conversion both ways, with U+FFFD replacing what cannot be converted.
 */
#include "common/text.h"

#include <gtest/gtest.h>

namespace tevo {
namespace {

TEST(Utf8, RoundTripAndReplacement) {
  EXPECT_EQ("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
            ToUtf8(u"\u00E9\u20AC\U0001F600"));
  EXPECT_EQ(u"\u00E9\u20AC\U0001F600",
            FromUtf8("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"));
  EXPECT_EQ(
      "a\xEF\xBF\xBD"
      "b",
      ToUtf8(u"a\xD800"
             u"b"));
  EXPECT_EQ(u"a\uFFFDb", FromUtf8("a\xB0"
                                  "b"));
  // Only the first unit is compared, leaving open how many replacements an encoded surrogate
  // gives.
  EXPECT_EQ(u"\uFFFD", FromUtf8("\xED\xA0\x80").substr(0, 1));
}

}  // namespace
}  // namespace tevo
