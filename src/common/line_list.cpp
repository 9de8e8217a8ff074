#include "common/line_list.h"

#include "common/error.h"
#include "common/text.h"

namespace tevo {

LineList LineList::FromText(std::u16string text) {
  LineList list;
  list.buffer_ = std::move(text);
  const std::u16string_view all = list.buffer_;
  size_t pos = 0;
  while (pos < all.size()) {
    size_t end = all.find_first_of(u"\r\n", pos);
    if (end == all.npos) end = all.size();
    list.bounds_.emplace_back(pos, end - pos);
    pos = end;
    if (pos < all.size() && all[pos] == u'\r') ++pos;
    if (pos < all.size() && all[pos] == u'\n') ++pos;
  }
  return list;
}

LineList LineList::Split(std::u16string_view text,
                         std::u16string_view separator) {
  LineList list;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(separator, pos);
    if (end == text.npos) end = text.size();
    list.Add(text.substr(pos, end - pos));
    pos = end == text.size() ? end : end + separator.size();
  }
  return list;
}

void LineList::Add(std::u16string_view line) {
  bounds_.emplace_back(buffer_.size(), line.size());
  buffer_.append(line);
}

std::u16string_view LineList::At(int index) const {
  if (index < 0 || index >= Count()) {
    throw Error(kEStringListError,
                u"List index out of bounds (" + DecimalText(index) + u")");
  }
  const auto [offset, length] = bounds_[static_cast<size_t>(index)];
  return std::u16string_view(buffer_).substr(offset, length);
}

std::u16string LineList::JoinedText(std::u16string_view line_break) const {
  std::u16string text;
  text.reserve(buffer_.size() + bounds_.size() * line_break.size());
  for (const auto& [offset, length] : bounds_) {
    text.append(buffer_, offset, length);
    text.append(line_break);
  }
  return text;
}

void LineList::Clear() {
  buffer_ = std::u16string();
  bounds_ = {};
}

}  // namespace tevo
