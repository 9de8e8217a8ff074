#include "common/line_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/error.h"
#include "line_list_items.h"

namespace tevo {
namespace {

using Strings = std::vector<std::u16string>;

TEST(LineList, FromTextBreaksAtCrLfOrCrLf) {
  const struct {
    std::u16string text;
    Strings lines;
  } kCases[] = {
      {u"", {}},
      {u"A\r\nB\r\n", {u"A", u"B"}},
      {u"A\nB", {u"A", u"B"}},
      {u"A\rB", {u"A", u"B"}},
      {u"A\n\rB", {u"A", u"", u"B"}},
      {u"A\r\n\r\nB", {u"A", u"", u"B"}},
      {u"A\r\n\r\n", {u"A", u""}},
      {u"\r\n", {u""}},
      {u"A", {u"A"}},
      {u"A\r\rB", {u"A", u"", u"B"}},
      {u"A\n\nB", {u"A", u"", u"B"}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.lines, testing::Items(LineList::FromText(c.text)));
  }
}

TEST(LineList, SplitAtSeparator) {
  const struct {
    std::u16string text;
    Strings items;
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
    EXPECT_EQ(c.items, testing::Items(LineList::Split(c.text, u" ")));
  }
}

TEST(LineList, IndexOutsideTheListRaises) {
  LineList list;
  list.Add(u"only");
  EXPECT_EQ(u"only", list.At(0));
  for (int index : {1, -1}) {
    try {
      list.At(index);
      ADD_FAILURE() << "no error for index " << index;
    } catch (const Error& error) {
      EXPECT_EQ("EStringListError", error.class_name());
      EXPECT_EQ(u"List index out of bounds (" +
                    std::u16string(index == 1 ? u"1" : u"-1") + u")",
                error.message());
    }
  }
}

TEST(LineList, JoinedTextEndsEveryLine) {
  LineList list;
  list.Add(u"a ");
  list.Add(u"");
  list.Add(u"c ");
  EXPECT_EQ(u"a \r\n\r\nc \r\n", list.JoinedText(u"\r\n"));
  EXPECT_EQ(u"", LineList().JoinedText(u"\r\n"));
}

}  // namespace
}  // namespace tevo
