#ifndef TEVO_PLATFORM_POSIX_ENCODING_H_
#define TEVO_PLATFORM_POSIX_ENCODING_H_

#include <string>
#include <string_view>

#include "platform/text_encoding.h"

namespace tevo::posix {

// Whether a codeset name (as nl_langinfo(CODESET) gives it) names UTF-8:
// "UTF-8", "utf8", "UTF_8" and the like, in any case.
bool IsUtf8Codeset(std::string_view codeset);

// Text in the codeset. UTF-8 codesets directly (a lone surrogate becomes
// U+FFFD); any other through iconv, each character that the codeset cannot
// hold becoming "?". A codeset that iconv does not know is taken as ASCII.
std::string EncodeText(std::u16string_view text, const std::string& codeset);

// Bytes in the codeset as text. UTF-8 codesets leniently (each ill-formed
// sequence becomes U+FFFD); any other through iconv, each byte at which it
// cannot decode becoming U+FFFD and decoding going on after that byte (an
// incomplete sequence at the end becomes one U+FFFD). A codeset that iconv
// does not know is taken as ASCII.
std::u16string DecodeText(std::string_view bytes, const std::string& codeset);

// The narrow encoding of a codeset, as nl_langinfo(CODESET) names it.
class PosixTextEncoding final : public TextEncoding {
 public:
  explicit PosixTextEncoding(std::string codeset)
      : codeset_(std::move(codeset)), utf8_(IsUtf8Codeset(codeset_)) {}

  bool NarrowIsUtf8() override { return utf8_; }
  std::string EncodeNarrow(std::u16string_view text) override {
    return EncodeText(text, codeset_);
  }
  std::u16string DecodeNarrow(std::string_view bytes) override {
    return DecodeText(bytes, codeset_);
  }
  void AppendNarrow(std::u16string_view text, std::string* out) override;
  void AppendConsole(std::u16string_view text, std::string* out) override {
    AppendNarrow(text, out);
  }

 private:
  std::string codeset_;
  bool utf8_;
};

}  // namespace tevo::posix

#endif  // TEVO_PLATFORM_POSIX_ENCODING_H_
