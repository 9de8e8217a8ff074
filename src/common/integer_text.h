#ifndef TEVO_COMMON_INTEGER_TEXT_H_
#define TEVO_COMMON_INTEGER_TEXT_H_

#include <cstdint>
#include <optional>
#include <string_view>

namespace tevo {

// The one syntax in which whole numbers are read: leading blanks (U+0020),
// at most one sign, then a hexadecimal number after "$", "x", "X", "0x" or
// "0X" (at most FFFFFFFF, taken as two's complement, negated after "-") or a
// decimal number within the signed 32-bit range. Nothing may follow.
// Returns nullopt when `text` is not an integer text.
std::optional<int32_t> ParseIntegerText(std::u16string_view text);

}  // namespace tevo

#endif  // TEVO_COMMON_INTEGER_TEXT_H_
