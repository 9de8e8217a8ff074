#ifndef TEVO_TESTS_UTF16_BYTES_H_
#define TEVO_TESTS_UTF16_BYTES_H_

#include <string>
#include <string_view>

namespace tevo::testing {

// The code units of `text` as bytes, low byte first unless `big_endian`,
// without a byte-order mark: report and settings files as other programs
// save them.
inline std::string Utf16Bytes(std::u16string_view text,
                              bool big_endian = false) {
  std::string bytes;
  for (const char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += big_endian ? high : low;
    bytes += big_endian ? low : high;
  }
  return bytes;
}

}  // namespace tevo::testing

#endif  // TEVO_TESTS_UTF16_BYTES_H_
