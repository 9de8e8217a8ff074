#ifndef TEVO_PLATFORM_TEXT_ENCODING_H_
#define TEVO_PLATFORM_TEXT_ENCODING_H_

#include <string>
#include <string_view>

namespace tevo {

// The narrow encoding of the console, the output file and 8-bit settings
// text: what code that turns text into bytes or back needs of the system,
// and no more. Encoding replaces what it cannot hold with "?"; decoding
// turns what it cannot read into U+FFFD.
class TextEncoding {
 public:
  virtual ~TextEncoding() = default;

  virtual bool NarrowIsUtf8() = 0;
  virtual std::string EncodeNarrow(std::u16string_view text) = 0;
  virtual std::u16string DecodeNarrow(std::string_view bytes) = 0;
  // Console lines. On Windows a console has a code page of its own; here it
  // is the narrow encoding.
  virtual std::string EncodeConsole(std::u16string_view text) {
    return EncodeNarrow(text);
  }
  // The same, appended to `*out`: what a run writes line by line goes
  // through these, so that no line needs a string of its own.
  virtual void AppendNarrow(std::u16string_view text, std::string* out) {
    out->append(EncodeNarrow(text));
  }
  virtual void AppendConsole(std::u16string_view text, std::string* out) {
    out->append(EncodeConsole(text));
  }

  // Whether the encoding writes each ASCII character as its own byte, as
  // every encoding tevo meets does: then ASCII text, given as bytes, needs
  // no encoding.
  bool NarrowKeepsAscii() { return KeepsAscii(EncodeNarrow(AllAscii())); }
  bool ConsoleKeepsAscii() { return KeepsAscii(EncodeConsole(AllAscii())); }

 private:
  // U+0001 to U+007F.
  static std::u16string AllAscii() {
    std::u16string ascii;
    for (char16_t c = 1; c < 0x80; ++c) ascii.push_back(c);
    return ascii;
  }
  static bool KeepsAscii(const std::string& encoded) {
    const std::u16string ascii = AllAscii();
    return encoded == std::string(ascii.begin(), ascii.end());
  }
};

}  // namespace tevo

#endif  // TEVO_PLATFORM_TEXT_ENCODING_H_
