#include "common/unicode_tables.h"

#include <gtest/gtest.h>

namespace tevo {
namespace {

TEST(RegionalUnicodeTables, LetterOrDigit) {
  for (char16_t c : {u'a', u'Z', u'0', u'9', u'\u00E9', u'\u0416', u'\u05D0',
                     u'\u0665', u'\u0966', u'\u3042', u'\u5E74', u'\uC6D4',
                     u'\u00B2', u'\u2160', u'\uFF21'}) {
    EXPECT_TRUE(IsLetterOrDigit(c)) << static_cast<int>(c);
  }
  for (char16_t c : {u'.', u'/', u'-', u' ', u'\t', u'%', u',', u'\u00B7',
                     u'\u2011', u'\u3001', u'\u066B', u'\u0301', u'\u0F0B',
                     char16_t{0xD800}, char16_t{0xDC00}, u'\uFFFD', u'\0'}) {
    EXPECT_FALSE(IsLetterOrDigit(c)) << static_cast<int>(c);
  }
}

TEST(RegionalUnicodeTables, FoldCase) {
  EXPECT_EQ(u'a', FoldCase(u'A'));
  EXPECT_EQ(u'a', FoldCase(u'a'));
  EXPECT_EQ(u'@', FoldCase(u'@'));
  EXPECT_EQ(u'\u00FC', FoldCase(u'\u00DC'));  // Ü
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

// The tables are generated (tools/gen_unicode_tables.py). A range that a new
// generator loses, or shifts by one, shows at its ends: each range here is
// given by its first and last code unit, and the code units just outside it
// are neither letters nor digits.
TEST(RegionalUnicodeTables, LetterOrDigitRangeEnds) {
  struct Range {
    char16_t first;
    char16_t last;
    const char* what;
  };
  constexpr Range kRanges[] = {
      {0x0030, 0x0039, "ASCII digits, the first range"},
      {0x05D0, 0x05EA, "Hebrew letters"},
      {0x0620, 0x064A, "Arabic letters up to yeh"},
      {0x0660, 0x0669, "Arabic-Indic digits"},
      {0x066E, 0x066F, "Arabic dotless beh and qaf"},
      {0x0671, 0x06D3, "Arabic letters from alef wasla"},
      {0x0966, 0x096F, "Devanagari digits"},
      {0x4E00, 0xA48C, "CJK ideographs and Yi syllables"},
      {0xAC00, 0xD7A3, "Hangul syllables"},
      {0xFFDA, 0xFFDC, "halfwidth Hangul, the last range"},
  };
  for (const Range& range : kRanges) {
    SCOPED_TRACE(range.what);
    EXPECT_FALSE(IsLetterOrDigit(static_cast<char16_t>(range.first - 1)));
    EXPECT_TRUE(IsLetterOrDigit(range.first));
    EXPECT_TRUE(IsLetterOrDigit(range.last));
    EXPECT_FALSE(IsLetterOrDigit(static_cast<char16_t>(range.last + 1)));
  }
}

// The ends of fold runs, and the code units beside them that keep their
// case: runs of every code unit and of every other one, runs that meet,
// and the folds that come from the lower case.
TEST(RegionalUnicodeTables, FoldRunEnds) {
  struct Case {
    char16_t c;
    char16_t folded;
    const char* what;
  };
  constexpr Case kCases[] = {
      {0x00BF, 0x00BF, "inverted question mark, before the Latin-1 letters"},
      {0x00C0, 0x00E0, "A with grave"},
      {0x00D6, 0x00F6, "O with diaeresis"},
      {0x00D8, 0x00F8, "O with stroke, after the multiplication sign"},
      {0x00DE, 0x00FE, "thorn"},
      {0x00DF, 0x00DF, "sharp s folds to two characters"},
      {0x0100, 0x0101, "A with macron, every other code unit from here"},
      {0x0101, 0x0101, "a with macron"},
      {0x012E, 0x012F, "I with ogonek, end of the run"},
      {0x0130, 0x0130, "I with dot above: two characters either way"},
      {0x0391, 0x03B1, "Alpha"},
      {0x03A1, 0x03C1, "Rho"},
      {0x03A2, 0x03A2, "unassigned, between Rho and Sigma"},
      {0x03A3, 0x03C3, "Sigma"},
      {0x03AB, 0x03CB, "Upsilon with dialytika, end of the capitals"},
      {0x03AC, 0x03AC, "alpha with tonos"},
      {0x03FF, 0x037D, "reversed dotted lunate Sigma"},
      {0x0400, 0x0450, "Ie with grave"},
      {0x040F, 0x045F, "Dzhe, where the next run meets"},
      {0x0410, 0x0430, "Cyrillic A"},
      {0x042F, 0x044F, "Ya"},
      {0x0430, 0x0430, "Cyrillic a"},
      {0x0530, 0x0530, "unassigned, before Armenian"},
      {0x0531, 0x0561, "Armenian Ayb"},
      {0x0556, 0x0586, "Armenian Feh"},
      {0x0557, 0x0557, "unassigned, after Armenian"},
      {0x10A0, 0x2D00, "Georgian An"},
      {0x10C5, 0x2D25, "Georgian Hoe"},
      {0x10C6, 0x10C6, "unassigned, after Georgian"},
      {0x13A0, 0x13A0, "Cherokee capitals are their own fold"},
      {0x13F8, 0x13F0, "Cherokee small ye"},
      {0xAB70, 0x13A0, "Cherokee small a"},
      {0xABBF, 0x13EF, "Cherokee small ya"},
      {0xABC0, 0xABC0, "Meetei Mayek"},
      {0x1E9E, 0x00DF, "capital sharp s: its lower case"},
      {0x1F88, 0x1F80, "alpha with psili and prosgegrammeni: its lower case"},
      {0x2C2F, 0x2C5F, "last Glagolitic capital"},
      {0x2C30, 0x2C30, "first Glagolitic small letter"},
      {0xFF20, 0xFF20, "fullwidth commercial at"},
      {0xFF3A, 0xFF5A, "fullwidth Z"},
      {0xFF3B, 0xFF3B, "fullwidth left square bracket"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.folded, FoldCase(c.c)) << c.what;
  }
}

}  // namespace
}  // namespace tevo
