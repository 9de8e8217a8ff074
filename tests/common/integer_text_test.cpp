/*
 * Holds ParseIntegerText to a table of accepted and refused texts. Leading blanks, one sign and
 * the hex prefixes $, x and 0x are accepted; a trailing blank or any other leftover character
 * yields nullopt, as does a number out of range.
 */
#include "common/integer_text.h"

#include <gtest/gtest.h>

#include "common/text.h"

namespace tevo {
namespace {

TEST(IntegerText, Samples) {
  // Decimal text must fit int32_t with its sign, while hex text may fill all 32 bits and is read
  // as a bit pattern: $FFFFFFFF is -1, and negating that gives 1.
  const struct {
    const char* text;
    std::optional<int32_t> value;
  } kCases[] = {
      {"0", 0},
      {"12", 12},
      {"08", 8},
      {"-05", -5},
      {"+12", 12},
      {"  7", 7},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"00000000002147483647", 2147483647},
      {"$0C", 12},
      {"x0A", 10},
      {"X1f", 31},
      {"0x10", 16},
      {"0X10", 16},
      {"-$10", -16},
      {"$FFFFFFFF", -1},
      {"-$FFFFFFFF", 1},
      {"$80000000", INT32_MIN},
      {"$000000000FF", 255},
      // Not integer texts.
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"$", std::nullopt},
      {"0x", std::nullopt},
      {"-x", std::nullopt},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"$100000000", std::nullopt},
      {"12 ", std::nullopt},
      {"1.0", std::nullopt},
      {"1e3", std::nullopt},
      {"+-1", std::nullopt},
      {"--1", std::nullopt},
      {"- 1", std::nullopt},
      {"\t1", std::nullopt},
      {"0x0x1", std::nullopt},
      {"$G", std::nullopt},
      {"2,147", std::nullopt},
      {"yes", std::nullopt},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.value, ParseIntegerText(Ascii(c.text))) << '"' << c.text << '"';
  }
}

TEST(IntegerText, OnlyAsciiDigitsCount) {
  EXPECT_EQ(std::nullopt, ParseIntegerText(u"\uFF11"));   // fullwidth one
  EXPECT_EQ(std::nullopt, ParseIntegerText(u"\u00A01"));  // no-break space
}

}  // namespace
}  // namespace tevo
