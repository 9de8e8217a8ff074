#include "common/text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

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

// Text of ASCII alone takes a shortcut, a byte a code unit; the first code
// unit beyond ASCII, U+0080, alone or among ASCII, must not.
TEST(Utf8, FirstCodeUnitBeyondAsciiIsEncoded) {
  const struct {
    std::u16string_view text;
    std::string_view utf8;
  } kCases[] = {
      {u"", ""},
      {u"\u007F", "\x7F"},
      {u"\u0080", "\xC2\x80"},
      {u"a\u0080b",
       "a\xC2\x80"
       "b"},
      {u"RKSI 250000Z 03007KT \u00FF", "RKSI 250000Z 03007KT \xC3\xBF"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.utf8, ToUtf8(c.text)) << ToUtf8(c.text);
    std::string appended = "x";
    AppendUtf8(c.text, &appended);
    EXPECT_EQ("x" + std::string(c.utf8), appended);
  }
}

}  // namespace
}  // namespace tevo
