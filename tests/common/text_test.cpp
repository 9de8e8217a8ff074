#include "common/text.h"

#include <gtest/gtest.h>

namespace tevo {
namespace {

TEST(ReplaceAll, Samples) {
  const struct {
    std::u16string text, pattern, replacement, result;
  } kCases[] = {
      {u"M05", u"M", u"-", u"-05"},
      {u"MM05", u"M", u"-", u"--05"},
      {u"m05", u"M", u"-", u"m05"},
      {u"abc", u"x", u"y", u"abc"},
      {u"", u"x", u"y", u""},
      // Left to right, never overlapping.
      {u"aaa", u"aa", u"b", u"ba"},
      // The replacement is not searched again.
      {u"ab", u"a", u"aa", u"aab"},
      // A removal that joins a new occurrence is not searched again.
      {u"%d%dt%t%", u"%dt%", u"", u"%dt%"},
      {u"%dt%dt%", u"%dt%", u"T", u"Tdt%"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.result, ReplaceAll(c.text, c.pattern, c.replacement));
  }
}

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
  EXPECT_EQ(u"\uFFFD", FromUtf8("\xED\xA0\x80").substr(0, 1));
}

}  // namespace
}  // namespace tevo
