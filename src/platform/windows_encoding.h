#ifndef TEVO_PLATFORM_WINDOWS_ENCODING_H_
#define TEVO_PLATFORM_WINDOWS_ENCODING_H_

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/text_encoding.h"

namespace tevo::windows {

// Converts with the system's standard conversion and no flags, which puts
// the code page's default character in place of what it cannot hold (a lone
// surrogate becomes U+FFFD in UTF-8).
std::string EncodeWith(UINT code_page, std::u16string_view text);
std::u16string DecodeWith(UINT code_page, std::string_view bytes);

// The report file's UTF-8, judged by the system's decoder, told to fail on
// any ill-formed sequence rather than put U+FFFD in its place; it only
// measures, producing no text.
bool IsWellFormedUtf8BySystem(std::string_view bytes);

// The ANSI code page; for console lines the console's output code page when
// standard output is a console, fixed at the first line of the run.
class WindowsTextEncoding final : public TextEncoding {
 public:
  bool NarrowIsUtf8() override { return GetACP() == CP_UTF8; }
  std::string EncodeNarrow(std::u16string_view text) override {
    return EncodeWith(GetACP(), text);
  }
  std::u16string DecodeNarrow(std::string_view bytes) override {
    return DecodeWith(GetACP(), bytes);
  }
  std::string EncodeConsole(std::u16string_view text) override;

 private:
  std::optional<UINT> console_code_page_;
};

}  // namespace tevo::windows

#endif  // TEVO_PLATFORM_WINDOWS_ENCODING_H_
