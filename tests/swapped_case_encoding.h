#ifndef TEVO_TESTS_SWAPPED_CASE_ENCODING_H_
#define TEVO_TESTS_SWAPPED_CASE_ENCODING_H_

#include <string>
#include <string_view>

#include "platform/text_encoding.h"

namespace tevo::testing {

// An encoding that writes ASCII letters with their case swapped: one in
// which ASCII is not its own bytes, so that whatever is given as ASCII
// bytes must go through the encoding too. Characters beyond ASCII become
// "?".
class SwappedCase : public TextEncoding {
 public:
  bool NarrowIsUtf8() override { return false; }
  std::string EncodeNarrow(std::u16string_view text) override {
    std::string bytes;
    for (const char16_t c : text) {
      const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
      bytes.push_back(c >= 0x80 ? '?'
                      : letter  ? static_cast<char>(c ^ 0x20)
                                : static_cast<char>(c));
    }
    return bytes;
  }
  std::u16string DecodeNarrow(std::string_view) override { return {}; }
};

}  // namespace tevo::testing

#endif  // TEVO_TESTS_SWAPPED_CASE_ENCODING_H_
