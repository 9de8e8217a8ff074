// The Windows platform's settings file: the private-profile functions.

#include "platform/windows_profile.h"

#include <windows.h>

#include <algorithm>
#include <optional>

#include "platform/windows_files.h"

namespace tevo::windows {
namespace {

OsError Write(std::u16string_view section, std::u16string_view key,
              std::u16string_view value, const std::wstring& file) {
  if (!WritePrivateProfileStringW(Wide(section).c_str(), Wide(key).c_str(),
                                  Wide(value).c_str(), file.c_str())) {
    return FailedCall();
  }
  // The system may hold the content back; this makes it write it out.
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, file.c_str());
  return {};
}

}  // namespace

std::u16string WindowsProfileFunctions::ReadText(
    std::u16string_view path, std::u16string_view section,
    std::u16string_view key, std::u16string_view default_value) {
  // 2,048 units: a value of up to 2,047 characters and its terminator.
  wchar_t buffer[2048];
  const DWORD copied = GetPrivateProfileStringW(
      Wide(section).c_str(), Wide(key).c_str(), Wide(default_value).c_str(),
      buffer, 2048, Wide(path).c_str());
  return Text(buffer, std::min<DWORD>(copied, 2047));
}

OsError WindowsProfileFunctions::WriteText(FileReplacement& replacement,
                                           std::u16string_view path,
                                           std::u16string_view section,
                                           std::u16string_view key,
                                           std::u16string_view value) {
  // The system takes 8-bit lines as C strings and writes the whole file
  // anew from them, so a zero byte would cut off the rest of its line:
  // every line of a UTF-16 file without its mark would be lost.
  const auto check = [](const std::optional<std::string>& old) {
    return old && old->find('\0') != std::string::npos &&
                   !old->starts_with("\xFF\xFE")
               ? OsError{ERROR_INVALID_DATA}
               : OsError{};
  };
  return replacement.ReplaceByEditing(
      path, check, [&](std::u16string_view file) {
        return Write(section, key, value, Wide(file));
      });
}

}  // namespace tevo::windows
