// The plain readings that the tests hold the run's code to.

#include "reference/reference_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "line_list_items.h"

namespace tevo::reference {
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

TEST(SplitText, SplitsAtEverySeparator) {
  const struct {
    std::u16string text;
    std::vector<std::u16string> items;
  } kCases[] = {
      {u"EDDF 121220Z 12/08", {u"EDDF", u"121220Z", u"12/08"}},
      {u"A  B", {u"A", u"", u"B"}},
      {u" A", {u"", u"A"}},
      {u"A ", {u"A"}},
      {u"A  ", {u"A", u""}},
      {u" ", {u""}},
      {u"", {}},
      {u"A\tB", {u"A\tB"}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.items, tevo::testing::Items(SplitText(c.text, u" ")));
  }
}

TEST(JoinedText, EndsEveryLine) {
  LineList list;
  list.Add(u"a ");
  list.Add(u"");
  list.Add(u"c ");
  EXPECT_EQ(u"a \r\n\r\nc \r\n", JoinedText(list, u"\r\n"));
  EXPECT_EQ(u"", JoinedText(LineList(), u"\r\n"));
}

}  // namespace
}  // namespace tevo::reference
