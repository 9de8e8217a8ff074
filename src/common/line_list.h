#ifndef TEVO_COMMON_LINE_LIST_H_
#define TEVO_COMMON_LINE_LIST_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tevo {

// An ordered list of texts indexed from 0. All lines share one buffer, so a
// list of a million report lines costs one allocation plus two offsets per
// line rather than one string object each.
class LineList {
 public:
  LineList() = default;

  // Takes `text` as the buffer and splits it into lines at CR, LF or CR LF;
  // a break at the very end makes no empty last line.
  static LineList FromText(std::u16string text);

  // Splits `text` at every occurrence of the non-empty `separator`; a
  // trailing separator adds no empty last item, an empty text gives none.
  static LineList Split(std::u16string_view text,
                        std::u16string_view separator);

  void Add(std::u16string_view line);

  int Count() const { return static_cast<int>(bounds_.size()); }
  bool IsEmpty() const { return bounds_.empty(); }

  // Raises "EStringListError" with "List index out of bounds (<index>)" for
  // an index that the list does not hold.
  std::u16string_view At(int index) const;

  // Every line followed by `line_break`, in list order.
  std::u16string JoinedText(std::u16string_view line_break) const;

  void Clear();

 private:
  std::u16string buffer_;
  std::vector<std::pair<size_t, size_t>> bounds_;  // offset, length
};

}  // namespace tevo

#endif  // TEVO_COMMON_LINE_LIST_H_
