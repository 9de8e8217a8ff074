#include "common/line_list.h"

#include <algorithm>
#include <limits>

#include "common/error.h"
#include "common/text.h"

namespace tevo {
namespace {

constexpr size_t kMaxOffset = std::numeric_limits<uint32_t>::max();

// The end of the line that starts at `pos`: the next CR or LF, or the end.
size_t LineEnd(std::u16string_view text, size_t pos) {
  // Whole blocks without a break are skipped in a loop that the compiler
  // vectorises; loading a large report file spends its time here.
  // Both breaks are below U+000E, so a block whose smallest code unit is
  // above that holds neither.
  constexpr size_t kBlock = 16;
  while (pos + kBlock <= text.size()) {
    char16_t smallest = text[pos];
    for (size_t j = 1; j < kBlock; ++j) {
      smallest = std::min(smallest, text[pos + j]);
    }
    if (smallest <= u'\r') break;
    pos += kBlock;
  }
  while (pos < text.size() && text[pos] != u'\r' && text[pos] != u'\n') ++pos;
  return pos;
}

// A line, or a text split into items, that offsets of 32 bits cannot
// address: only a UTF-16 report file of more than 8 GB holds one.
[[noreturn]] void RaiseTooLong(size_t length) {
  throw Error(ErrorClass::kELineTooLong,
              u"Text of " + DecimalText(static_cast<int64_t>(length)) +
                  u" characters, more than " +
                  DecimalText(static_cast<int64_t>(kMaxOffset)) +
                  u" can be held");
}

}  // namespace

void RaiseListIndexError(int index) {
  throw Error(ErrorClass::kEStringListError,
              u"List index out of bounds (" + DecimalText(index) + u")");
}

LineList LineList::FromText(std::u16string text) {
  LineList list;
  if (text.size() > kMaxOffset) {
    // Too long to be addressed in place: copy the lines into chunks.
    list.AddFromText(text);
    return list;
  }
  const std::u16string_view all = text;
  size_t pos = 0;
  while (pos < all.size()) {
    const size_t end = LineEnd(all, pos);
    list.bounds_.push_back(
        {0, static_cast<uint32_t>(pos), static_cast<uint32_t>(end - pos)});
    pos = end;
    if (pos < all.size() && all[pos] == u'\r') ++pos;
    if (pos < all.size() && all[pos] == u'\n') ++pos;
  }
  list.chunks_.push_back(std::move(text));
  return list;
}

void LineList::AddFromText(std::u16string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = LineEnd(text, pos);
    Add(text.substr(pos, end - pos));
    pos = end;
    if (pos < text.size() && text[pos] == u'\r') ++pos;
    if (pos < text.size() && text[pos] == u'\n') ++pos;
  }
}

void LineList::Add(std::u16string_view line) {
  if (line.size() > kMaxOffset) RaiseTooLong(line.size());
  // A chunk takes lines up to kChunkSize code units (a longer line gets one
  // of its own), so growing the list never moves what it already holds.
  if (chunks_.empty() || (!chunks_.back().empty() &&
                          chunks_.back().size() + line.size() > kChunkSize)) {
    chunks_.emplace_back();
  }
  std::u16string& chunk = chunks_.back();
  bounds_.push_back({static_cast<uint32_t>(chunks_.size() - 1),
                     static_cast<uint32_t>(chunk.size()),
                     static_cast<uint32_t>(line.size())});
  chunk.append(line);
}

std::u16string_view LineList::At(int index) const {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  const Bounds& b = bounds_[static_cast<size_t>(index)];
  return std::u16string_view(chunks_[b.chunk]).substr(b.offset, b.length);
}

}  // namespace tevo
