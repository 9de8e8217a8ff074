// The Windows platform's text encodings: code pages through the system.

#include "platform/windows_encoding.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "platform/windows_files.h"

namespace tevo::windows {

std::string EncodeWith(UINT code_page, std::u16string_view text) {
  std::string bytes;
  // The calls take int lengths; blocks never split a surrogate pair.
  constexpr size_t kBlock = 1u << 28;
  while (!text.empty()) {
    size_t length = std::min(text.size(), kBlock);
    if (length < text.size() && text[length] >= 0xDC00 &&
        text[length] <= 0xDFFF) {
      --length;
    }
    const std::wstring block = Wide(text.substr(0, length));
    text.remove_prefix(length);
    const int size = WideCharToMultiByte(code_page, 0, block.data(),
                                         static_cast<int>(length), nullptr, 0,
                                         nullptr, nullptr);
    if (size <= 0) continue;
    const size_t start = bytes.size();
    bytes.resize(start + static_cast<size_t>(size));
    WideCharToMultiByte(code_page, 0, block.data(), static_cast<int>(length),
                        bytes.data() + start, size, nullptr, nullptr);
  }
  return bytes;
}

bool IsWellFormedUtf8BySystem(std::string_view bytes) {
  // The call takes int lengths. A block ends before a lead byte, so that no
  // well-formed sequence is split and no ill-formed one made whole.
  constexpr size_t kBlock = 1u << 30;
  while (!bytes.empty()) {
    size_t length = std::min(bytes.size(), kBlock);
    while (length < bytes.size() && length > kBlock - 4 &&
           (static_cast<unsigned char>(bytes[length]) & 0xC0) == 0x80) {
      --length;
    }
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                            static_cast<int>(length), nullptr, 0) <= 0) {
      return false;
    }
    bytes.remove_prefix(length);
  }
  return true;
}

std::u16string DecodeWith(UINT code_page, std::string_view bytes) {
  if (bytes.empty()) return std::u16string();
  // Settings text, far below the 2 GiB that the call can take.
  const int length = static_cast<int>(std::min<size_t>(bytes.size(), INT_MAX));
  const int size =
      MultiByteToWideChar(code_page, 0, bytes.data(), length, nullptr, 0);
  if (size <= 0) return std::u16string();
  std::vector<wchar_t> buffer(static_cast<size_t>(size));
  MultiByteToWideChar(code_page, 0, bytes.data(), length, buffer.data(), size);
  return Text(buffer.data(), buffer.size());
}

std::string WindowsTextEncoding::EncodeConsole(std::u16string_view text) {
  if (!console_code_page_) {
    const bool console =
        GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_CHAR;
    UINT code_page = console ? GetConsoleOutputCP() : 0;
    // No console attached to the process after all.
    if (code_page == 0) code_page = GetACP();
    console_code_page_ = code_page;
  }
  return EncodeWith(*console_code_page_, text);
}

}  // namespace tevo::windows
