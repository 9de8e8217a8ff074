/*
 * Reads the whole-number texts that the inline fast path does not settle, such as those with
 * leading blanks, a "+", a hexadecimal prefix or more than nine characters, and turns away
 * malformed ones. A single pass skips blanks, takes one sign, chooses the base from the prefix and
 * gathers digits in 64 bits; the byte overload widens its text and takes the same path.
 */
#include "common/integer_text.h"

#include "common/text.h"

namespace tevo {
namespace {

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

namespace integer_text_internal {

std::optional<int32_t> ParseAnyIntegerText(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }
  const std::u16string_view rest = text.substr(i);

  size_t prefix = 0;
  if (rest.starts_with(u"0x") || rest.starts_with(u"0X")) {
    prefix = 2;
  } else if (!rest.empty() &&
             (rest[0] == u'$' || rest[0] == u'x' || rest[0] == u'X')) {
    prefix = 1;
  }

  if (prefix > 0) {
    const std::u16string_view digits = rest.substr(prefix);
    if (digits.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char16_t c : digits) {
      const int d = HexDigit(c);
      if (d < 0) return std::nullopt;
      value = value * 16 + static_cast<uint64_t>(d);
      // Tested after each digit, so the value stays below 2^36 and no length of text can wrap it;
      // leading zeros cost nothing.
      if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    // The 32 bits are a two's-complement value; negation wraps like it.
    uint32_t bits = static_cast<uint32_t>(value);
    // "-$1" becomes FFFFFFFF, which is -1.
    if (negative) bits = 0u - bits;
    return static_cast<int32_t>(bits);
  }

  if (rest.empty()) return std::nullopt;
  int64_t value = 0;
  for (char16_t c : rest) {
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c - u'0');
    // 2^31 passes here because "-2147483648" needs it; without a minus the test below refuses it.
    if (value > 2147483648LL) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > 2147483647LL) return std::nullopt;
  return static_cast<int32_t>(value);
}

std::optional<int32_t> ParseAnyIntegerText(std::string_view ascii) {
  return ParseAnyIntegerText(Ascii(ascii));
}

}  // namespace integer_text_internal

}  // namespace tevo
