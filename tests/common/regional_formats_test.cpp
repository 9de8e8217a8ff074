#include "common/regional_formats.h"

#include <gtest/gtest.h>

namespace tevo {
namespace {

TEST(RegionalFormats, BuildLongTimePattern) {
  EXPECT_EQ(u"h:mm:ss", BuildLongTimePattern(u"0", u"1", u"0"));
  EXPECT_EQ(u"hh:mm:ss", BuildLongTimePattern(u"1", u"1", u"0"));
  EXPECT_EQ(u"h:mm:ss AMPM", BuildLongTimePattern(u"0", u"0", u"0"));
  EXPECT_EQ(u"hh:mm:ss AMPM", BuildLongTimePattern(u"1", u"0", u"0"));
  EXPECT_EQ(u"AMPM h:mm:ss", BuildLongTimePattern(u"0", u"0", u"1"));
  EXPECT_EQ(u"AMPM hh:mm:ss", BuildLongTimePattern(u"1", u"0", u"1"));
  // The designator position does not matter on the 24-hour clock.
  EXPECT_EQ(u"hh:mm:ss", BuildLongTimePattern(u"1", u"1", u"1"));
  // Any integer text other than 0; anything else counts as 0.
  EXPECT_EQ(u"AMPM hh:mm:ss", BuildLongTimePattern(u" -2", u"$0", u"0x10"));
  EXPECT_EQ(u"hh:mm:ss", BuildLongTimePattern(u"007", u"2", u"0"));
  EXPECT_EQ(u"h:mm:ss AMPM", BuildLongTimePattern(u"yes", u"1 ", u"x"));
  EXPECT_EQ(u"h:mm:ss AMPM", BuildLongTimePattern(u"", u"", u""));
}

}  // namespace
}  // namespace tevo
