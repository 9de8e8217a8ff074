/*
 * Checks the character lookups IsLetterOrDigit and FoldCase with samples from several scripts and
 * from the edges of letter ranges.
 */
#include "output/unicode_tables.h"

#include <gtest/gtest.h>

namespace tevo {
namespace {

TEST(RegionalUnicodeTables, LetterOrDigit) {
  // Superscript two, a Roman numeral and fullwidth letters count too, not just plain letters and
  // decimal digits.
  for (char16_t c : {u'a', u'Z', u'0', u'9', u'\u00E9', u'\u0416', u'\u05D0',
                     u'\u0665', u'\u0966', u'\u3042', u'\u5E74', u'\uC6D4',
                     u'\u00B2', u'\u2160', u'\uFF21'}) {
    EXPECT_TRUE(IsLetterOrDigit(c)) << static_cast<int>(c);
  }
  // Combining marks and lone surrogate halves count as neither.
  for (char16_t c : {u'.', u'/', u'-', u' ', u'\t', u'%', u',', u'\u00B7',
                     u'\u2011', u'\u3001', u'\u066B', u'\u0301', u'\u0F0B',
                     char16_t{0xD800}, char16_t{0xDC00}, u'\uFFFD', u'\0'}) {
    EXPECT_FALSE(IsLetterOrDigit(c)) << static_cast<int>(c);
  }
}

// Folding leads to the small letter and also merges variants, such as the micro sign with Greek
// mu.
TEST(RegionalUnicodeTables, FoldCase) {
  EXPECT_EQ(u'a', FoldCase(u'A'));
  EXPECT_EQ(u'a', FoldCase(u'a'));
  EXPECT_EQ(u'@', FoldCase(u'@'));
  EXPECT_EQ(u'\u00FC', FoldCase(u'\u00DC'));  // Ü
  // This sign sits among capitals whose small forms lie 32 higher; shifting it likewise would give
  // the division sign.
  EXPECT_EQ(u'\u00D7', FoldCase(u'\u00D7'));  // ×
  EXPECT_EQ(u'\u00FF', FoldCase(u'\u0178'));  // Ÿ
  EXPECT_EQ(u's', FoldCase(u'\u017F'));       // long s
  EXPECT_EQ(u'\u0137', FoldCase(u'\u0136'));  // Ķ
  EXPECT_EQ(u'\u0138', FoldCase(u'\u0138'));  // ĸ has no case
  EXPECT_EQ(u'\u03BC', FoldCase(u'\u039C'));  // Μ
  EXPECT_EQ(u'\u03BC', FoldCase(u'\u00B5'));  // micro sign
  EXPECT_EQ(u'\u03C3', FoldCase(u'\u03C2'));  // final sigma
  EXPECT_EQ(u'\u0436', FoldCase(u'\u0416'));  // Ж
  EXPECT_EQ(u'\u0451', FoldCase(u'\u0401'));  // Ё
  EXPECT_EQ(u'\uFF41', FoldCase(u'\uFF21'));  // fullwidth A
  EXPECT_EQ(u'\u3042', FoldCase(u'\u3042'));
  EXPECT_EQ(char16_t{0xD800}, FoldCase(char16_t{0xD800}));
}

}  // namespace
}  // namespace tevo
