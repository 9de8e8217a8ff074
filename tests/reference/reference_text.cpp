/*
 * Replaces, splits and joins text by plain search, and shifts times through their millisecond
 * count. Output lines are made by chaining replacements, and no state is kept between calls.
 */
#include "reference/reference_text.h"

namespace tevo::reference {

std::u16string ReplaceAll(std::u16string_view text, std::u16string_view pattern,
                          std::u16string_view replacement) {
  std::u16string result;
  size_t start = 0;
  // An empty pattern would be found at the same place forever, so callers must pass at least one
  // character.
  for (size_t hit = text.find(pattern); hit != text.npos;
       start = hit + pattern.size(), hit = text.find(pattern, start)) {
    result.append(text.substr(start, hit - start));
    result.append(replacement);
  }
  result.append(text.substr(start));
  return result;
}

std::u16string RenderLine(std::u16string_view template_text,
                          std::u16string_view measure_time_text,
                          std::u16string_view temperature_text,
                          std::u16string_view dew_point_text) {
  std::u16string line = ReplaceAll(template_text, u"%dt%", measure_time_text);
  // The order shows in the result: "%d%te%p%" with an empty temperature becomes "%dp%", which the
  // next step then replaces.
  line = ReplaceAll(line, u"%te%", temperature_text);
  return ReplaceAll(line, u"%dp%", dew_point_text);
}

LineList SplitText(std::u16string_view text, std::u16string_view separator) {
  LineList list;
  size_t pos = 0;
  while (pos < text.size()) {
    // Without a further separator the piece runs to the end of the text. For "A " the position
    // becomes 2, the size, and the loop ends with no empty item.
    const size_t end = std::min(text.find(separator, pos), text.size());
    list.Add(text.substr(pos, end - pos));
    pos = end == text.size() ? end : end + separator.size();
  }
  return list;
}

std::u16string JoinedText(const LineList& list,
                          std::u16string_view line_break) {
  std::u16string text;
  for (int i = 0; i < list.Count(); ++i) {
    text.append(list.At(i));
    text.append(line_break);
  }
  return text;
}

DateTime MoveMs(DateTime value, int64_t span_ms) {
  return FromMsCount(ToMsCount(value) + span_ms);
}

}  // namespace tevo::reference
