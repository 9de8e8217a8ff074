#ifndef TEVO_COMMON_INTEGER_TEXT_H_
#define TEVO_COMMON_INTEGER_TEXT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tevo {

namespace integer_text_internal {
// ParseIntegerText for what the fast path below does not take.
std::optional<int32_t> ParseAnyIntegerText(std::u16string_view text);
std::optional<int32_t> ParseAnyIntegerText(std::string_view ascii);

// Nearly every text read is a few plain digits, perhaps after a "-", which
// cannot overflow; a report line has five of them, so this stays inline.
template <typename Char>
std::optional<int32_t> ParseIntegerText(std::basic_string_view<Char> text) {
  const size_t sign = !text.empty() && text[0] == Char('-') ? 1 : 0;
  if (text.size() > sign && text.size() <= 9) {
    int32_t value = 0;
    size_t i = sign;
    while (i < text.size() && text[i] >= Char('0') && text[i] <= Char('9')) {
      value = value * 10 + static_cast<int32_t>(text[i++] - Char('0'));
    }
    if (i == text.size()) return sign ? -value : value;
  }
  return ParseAnyIntegerText(text);
}
}  // namespace integer_text_internal

// The one syntax in which whole numbers are read: leading blanks (U+0020),
// at most one sign, then a hexadecimal number after "$", "x", "X", "0x" or
// "0X" (at most FFFFFFFF, taken as two's complement, negated after "-") or a
// decimal number within the signed 32-bit range. Nothing may follow.
// Returns nullopt when `text` is not an integer text.
inline std::optional<int32_t> ParseIntegerText(std::u16string_view text) {
  return integer_text_internal::ParseIntegerText(text);
}
// The same for ASCII text as its bytes, each byte a code unit.
inline std::optional<int32_t> ParseIntegerText(std::string_view ascii) {
  return integer_text_internal::ParseIntegerText(ascii);
}

}  // namespace tevo

#endif  // TEVO_COMMON_INTEGER_TEXT_H_
