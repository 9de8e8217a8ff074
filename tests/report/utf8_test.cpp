#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "reference/reference_file.h"
#include "utf8_validators.h"

namespace tevo {
namespace {

using std::string_literals::operator""s;

// Each row of the Unicode Standard's table of well-formed UTF-8 byte
// sequences, probed at the edges of its ranges and just outside them.
TEST(WellFormedUtf8, TableOfWellFormedSequences) {
  const struct {
    std::string bytes;
    bool well_formed;
  } kCases[] = {
      // U+0000..U+007F: 00..7F
      {""s, true},
      {"\x00"s, true},
      {"\x7F"s, true},
      // U+0080..U+07FF: C2..DF 80..BF
      {"\xC2\x80"s, true},
      {"\xDF\xBF"s, true},
      {"\xC0\x80"s, false},  // overlong U+0000
      {"\xC0\xAF"s, false},  // overlong "/"
      {"\xC1\xBF"s, false},  // overlong U+007F
      {"\xC2\x7F"s, false},
      {"\xC2\xC0"s, false},
      // U+0800..U+0FFF: E0 A0..BF 80..BF
      {"\xE0\xA0\x80"s, true},
      {"\xE0\xBF\xBF"s, true},
      {"\xE0\x80\x80"s, false},  // overlong
      {"\xE0\x9F\xBF"s, false},  // overlong U+07FF
      // U+1000..U+CFFF: E1..EC 80..BF 80..BF
      {"\xE1\x80\x80"s, true},
      {"\xEC\xBF\xBF"s, true},
      {"\xE1\x7F\x80"s, false},
      {"\xE1\x80\xC0"s, false},
      // U+D000..U+D7FF: ED 80..9F 80..BF
      {"\xED\x80\x80"s, true},
      {"\xED\x9F\xBF"s, true},
      {"\xED\xA0\x80"s, false},  // surrogate U+D800
      {"\xED\xBF\xBF"s, false},  // surrogate U+DFFF
      // U+E000..U+FFFF: EE..EF 80..BF 80..BF
      {"\xEE\x80\x80"s, true},
      {"\xEF\xBF\xBF"s, true},
      {"\xEF\xBB\xBF"s, true},  // a mark inside the text is a character
      // U+10000..U+3FFFF: F0 90..BF 80..BF 80..BF
      {"\xF0\x90\x80\x80"s, true},
      {"\xF0\xBF\xBF\xBF"s, true},
      {"\xF0\x80\x80\x80"s, false},  // overlong
      {"\xF0\x8F\xBF\xBF"s, false},  // overlong U+FFFF
      // U+40000..U+FFFFF: F1..F3 80..BF 80..BF 80..BF
      {"\xF1\x80\x80\x80"s, true},
      {"\xF3\xBF\xBF\xBF"s, true},
      {"\xF3\xBF\xBF\x7F"s, false},
      // U+100000..U+10FFFF: F4 80..8F 80..BF 80..BF
      {"\xF4\x80\x80\x80"s, true},
      {"\xF4\x8F\xBF\xBF"s, true},
      {"\xF4\x90\x80\x80"s, false},  // U+110000
      // Lead bytes that start nothing.
      {"\xF5\x80\x80\x80"s, false},
      {"\xF8\x88\x80\x80\x80"s, false},
      {"\xFE"s, false},
      {"\xFF"s, false},
      // Stray and missing continuation bytes, sequences cut off at the end.
      {"\x80"s, false},
      {"\xBF"s, false},
      {"A\x80Z"s, false},
      {"\xC2\x80\x80"s, false},
      {"\xC2"s, false},
      {"\xC2Z"s, false},
      {"\xE2\x82"s, false},
      {"\xE2\x82Z"s, false},
      {"\xF0\x9F\x8C"s, false},
      {"\xB0"s, false},  // a Latin-1 degree sign
      {"M05 12\xB0 M07"s, false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.well_formed, IsWellFormedUtf8(c.bytes))
        << ::testing::PrintToString(c.bytes);
    for (const auto& validator : testing::Utf8Validators()) {
      EXPECT_EQ(c.well_formed, validator.is_well_formed(c.bytes))
          << ::testing::PrintToString(c.bytes) << ", " << validator.name
          << " validator";
    }
  }
}

// ASCII is read in blocks of several bytes; a byte beyond ASCII must be
// judged and decoded alike at every offset within and after such a block.
TEST(WellFormedUtf8, EveryOffsetOfLongText) {
  const std::string ascii = "RKSI 250000Z 03007KT CAVOK M15/M25 Q1034 NOSIG";
  const std::u16string text = u"RKSI 250000Z 03007KT CAVOK M15/M25 Q1034 NOSIG";
  ASSERT_TRUE(IsWellFormedUtf8(ascii));
  for (size_t i = 0; i <= ascii.size(); ++i) {
    std::string bytes = ascii;
    bytes.insert(i, "\xB0");
    EXPECT_FALSE(IsWellFormedUtf8(bytes)) << "at " << i;
    bytes = ascii;
    bytes.insert(i, "\xC2\xB0");
    EXPECT_TRUE(IsWellFormedUtf8(bytes)) << "at " << i;
    std::u16string expected = text;
    expected.insert(i, u"\u00B0");
    EXPECT_EQ(expected, reference::DecodeReportBytes(bytes)) << "at " << i;
  }
}

// A sequence that the given bytes cut off is ill-formed even where the
// memory after them would complete it.
TEST(WellFormedUtf8, EndsWhereTheBytesEnd) {
  const std::string_view euro_sign = "\xE2\x82\xAC";
  EXPECT_TRUE(IsWellFormedUtf8(euro_sign));
  EXPECT_FALSE(IsWellFormedUtf8(euro_sign.substr(0, 2)));
  EXPECT_EQ(u"", reference::DecodeReportBytes(euro_sign.substr(0, 2)));
}

TEST(WellFormedUtf8, DecodesEachSequenceLength) {
  const struct {
    std::string bytes;
    std::u16string text;
  } kCases[] = {
      {"A"s, u"A"},
      {"\xC2\x80"s, u"\u0080"},
      {"\xC2\xB0"s, u"\u00B0"},
      {"\xDF\xBF"s, u"\u07FF"},
      {"\xE0\xA0\x80"s, u"\u0800"},
      {"\xEC\x9D\xB8"s, u"\uC778"},
      {"\xED\x9F\xBF"s, u"\uD7FF"},
      {"\xEF\xBF\xBF"s, u"\uFFFF"},
      {"\xF0\x90\x80\x80"s, u"\U00010000"},
      {"\xF0\x9F\x8C\xA1"s, u"\U0001F321"},
      {"\xF4\x8F\xBF\xBF"s, u"\U0010FFFF"},
      {"T \xC2\xB0 \xF0\x9F\x8C\xA1!"s, u"T \u00B0 \U0001F321!"},
  };
  for (const auto& validator : testing::Utf8Validators()) {
    for (const auto& c : kCases) {
      EXPECT_EQ(c.text,
                reference::DecodeReportBytes(c.bytes, validator.is_well_formed))
          << ::testing::PrintToString(c.bytes) << ", " << validator.name
          << " validator";
    }
  }
}

}  // namespace
}  // namespace tevo
