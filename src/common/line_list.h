#ifndef TEVO_COMMON_LINE_LIST_H_
#define TEVO_COMMON_LINE_LIST_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tevo {

// Raises "EStringListError" with "List index out of bounds (<index>)", the
// error of reading an index that a list does not hold.
[[noreturn]] void RaiseListIndexError(int index);

// An ordered list of texts indexed from 0. Lines live in a few large
// buffers, so a list of a million report lines costs a few allocations and
// twelve bytes per line rather than one string object each, and growing it
// never copies what it holds.
class LineList {
 public:
  LineList() = default;

  // Takes `text` as the buffer and splits it into lines at CR, LF or CR LF;
  // a break at the very end makes no empty last line.
  static LineList FromText(std::u16string text);

  void Add(std::u16string_view line);

  int Count() const { return static_cast<int>(bounds_.size()); }

  // Raises "EStringListError" with "List index out of bounds (<index>)" for
  // an index that the list does not hold.
  std::u16string_view At(int index) const;

 private:
  // Buffers are appended to up to this size, then a new one is begun.
  static constexpr size_t kChunkSize = 1 << 20;

  struct Bounds {
    uint32_t chunk;
    uint32_t offset;
    uint32_t length;
  };

  void AddFromText(std::u16string_view text);

  std::vector<std::u16string> chunks_;
  std::vector<Bounds> bounds_;
};

}  // namespace tevo

#endif  // TEVO_COMMON_LINE_LIST_H_
