// ParseIntegerText against a second reading of the integer text syntax built
// on std::from_chars.
//
// Input: the first byte chooses how the rest becomes text: even, each byte
// one code unit (mostly ASCII, the interesting part); odd, UTF-16 LE byte
// pairs (full-width digits and other look-alikes must be refused).
//
// Checked: both readings agree on whether the text is an integer text and on
// its value; more blanks in front change nothing, a blank at the end makes
// any text fail, and the decimal text of a value reads back as that value.

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "common/integer_text.h"
#include "common/text.h"
#include "fuzz_check.h"

namespace {

std::u16string TextFromInput(const uint8_t* data, size_t size) {
  std::u16string text;
  if (size == 0) return text;
  if ((data[0] & 1) == 0) {
    for (size_t i = 1; i < size; ++i) text.push_back(data[i]);
  } else {
    for (size_t i = 1; i + 1 < size; i += 2) {
      text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    }
  }
  return text;
}

std::optional<int32_t> Reference(std::u16string_view text) {
  // Every character the syntax allows is ASCII.
  std::string ascii;
  for (char16_t c : text) {
    if (c > 0x7F) return std::nullopt;
    ascii.push_back(static_cast<char>(c));
  }
  std::string_view rest = ascii;
  rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
  bool negative = false;
  if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
    negative = rest[0] == '-';
    rest.remove_prefix(1);
  }
  int base = 10;
  for (std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
    if (rest.starts_with(prefix)) {
      base = 16;
      rest.remove_prefix(prefix.size());
      break;
    }
  }
  // from_chars into an unsigned type takes digits only (no sign, no blank,
  // no prefix); all of the rest must be digits.
  if (rest.empty()) return std::nullopt;
  uint64_t magnitude = 0;
  const char* const end = rest.data() + rest.size();
  const auto [stop, error] = std::from_chars(rest.data(), end, magnitude, base);
  if (error != std::errc() || stop != end) return std::nullopt;
  if (base == 16) {
    if (magnitude > 0xFFFFFFFFu) return std::nullopt;
    uint32_t bits = static_cast<uint32_t>(magnitude);
    if (negative) bits = ~bits + 1;
    return static_cast<int32_t>(bits);
  }
  if (magnitude > (negative ? 2147483648u : 2147483647u)) return std::nullopt;
  const int64_t value = static_cast<int64_t>(magnitude);
  return static_cast<int32_t>(negative ? -value : value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string text = TextFromInput(data, size);
  const std::optional<int32_t> value = tevo::ParseIntegerText(text);
  const std::optional<int32_t> expected = Reference(text);
  if (value != expected) {
    std::fprintf(stderr, "text \"%s\": got %s%d, expected %s%d\n",
                 tevo::fuzz::Escaped(text).c_str(), value ? "" : "none ",
                 value.value_or(0), expected ? "" : "none ",
                 expected.value_or(0));
  }
  FUZZ_CHECK(value == expected);

  FUZZ_CHECK(tevo::ParseIntegerText(u"  " + text) == value);
  FUZZ_CHECK(!tevo::ParseIntegerText(text + u" "));
  if (value)
    FUZZ_CHECK(tevo::ParseIntegerText(tevo::DecimalText(*value)) == value);
  return 0;
}
