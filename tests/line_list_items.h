#ifndef TEVO_TESTS_LINE_LIST_ITEMS_H_
#define TEVO_TESTS_LINE_LIST_ITEMS_H_

#include <string>
#include <vector>

#include "common/line_list.h"

namespace tevo::testing {

// The items of `list`, in a form that test expectations can spell out.
inline std::vector<std::u16string> Items(const LineList& list) {
  std::vector<std::u16string> items;
  for (int i = 0; i < list.Count(); ++i) items.emplace_back(list.At(i));
  return items;
}

}  // namespace tevo::testing

#endif  // TEVO_TESTS_LINE_LIST_ITEMS_H_
