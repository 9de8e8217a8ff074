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

// A line that 32-bit offsets cannot address ends the run in an error line,
// not in "out of memory" on standard error. The length is judged before a
// unit is read, so a view that claims it stands in for the 8 GB it would
// take.
TEST(LineList, TextTooLongToAddressRaises) {
  const char16_t unit = u'x';
  const std::u16string_view too_long(&unit, size_t{1} << 32);
  try {
    LineList().Add(too_long);
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(ErrorClass::kELineTooLong, error.error_class());
    EXPECT_EQ(
        u"Text of 4294967296 characters, more than 4294967295 can be held",
        error.message());
  }
}

}  // namespace
}  // namespace tevo
