/*
 * Runs FindHiddenContent over a table of byte strings and compares the place of the first
 * ill-formed UTF-8 byte and the line of the first zero character. A mark at the start decides how
 * the bytes are read.
 */
#include "report/report_survey.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

namespace tevo {
namespace {

TEST(FindHiddenContent, FirstBadByteAndZeroWithTheirLines) {
  const struct {
    const char* name;
    std::string bytes;
    // Counted from the very first byte, mark included: three mark bytes and the A put the bad byte
    // at 4.
    std::optional<uint64_t> offset;
    int line;  // of the bad byte
    // In UTF-16 only a whole zero unit counts, not the zero half of an A.
    std::optional<int> zero_line;
  } kCases[] = {
      {"clean", "A 1\nB 2\n", std::nullopt, 0, std::nullopt},
      {"Latin-1 in line 2", "A 1\r\nB caf\xE9\r\n", 10, 2, std::nullopt},
      {"after the mark",
       "\xEF\xBB\xBF"
       "A\xFF",
       4, 1, std::nullopt},
      {"well-formed UTF-8", "A caf\xC3\xA9\n", std::nullopt, 0, std::nullopt},
      {"an encoded surrogate", "A\n\n\xED\xA0\x80", 3, 3, std::nullopt},
      {"a sequence cut off", "A\rB\xE2\x82", 3, 2, std::nullopt},
      {"a zero in line 3", "A\nB\nC\0D\n"s, std::nullopt, 0, 3},
      {"UTF-16 with a zero in line 2",
       "\xFF\xFE"
       "A\0\n\0\0\0"s,
       std::nullopt, 0, 2},
      {"UTF-16 without one", "\xFE\xFF\0A\0\n"s, std::nullopt, 0, std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const HiddenContent hidden = FindHiddenContent(c.bytes);
    EXPECT_EQ(c.offset, hidden.ill_formed_offset);
    // Rows without a bad byte hold 0 only as a filler.
    if (c.offset) {
      EXPECT_EQ(c.line, hidden.ill_formed_line);
    }
    EXPECT_EQ(c.zero_line, hidden.zero_line);
  }
}

}  // namespace
}  // namespace tevo
