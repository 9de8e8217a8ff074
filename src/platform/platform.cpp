#include "platform/platform.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tevo {

OsError ReadableBytes::Read(char* buffer, size_t size, size_t* got) {
  *got = std::min(size, bytes_.size() - position_);
  std::memcpy(buffer, bytes_.data() + position_, *got);
  position_ += *got;
  return {};
}

OsError ReadableBytes::ReadAt(uint64_t offset, char* buffer, size_t size) {
  if (offset > bytes_.size() || size > bytes_.size() - offset) {
    return cut_short_;
  }
  std::memcpy(buffer, bytes_.data() + offset, size);
  return {};
}

OsError PlatformFileOpener::Open(std::unique_ptr<ReadableFile>* file) {
  return platform_.OpenForReading(path_, file);
}

OsError PlatformFileOpener::VersionOfName(FileVersion* version) {
  return platform_.FileVersionOf(path_, version);
}

Utf8Validator PlatformFileOpener::utf8_validator() {
  return platform_.utf8_validator();
}

std::u16string PlatformFileOpener::OpenErrorMessage(OsError error) {
  return FileErrorMessage(platform_, u"Cannot open file", path_, error);
}

bool StandardOutput::IsTerminal() { return platform_.StdoutIsConsole(); }

OsError StandardOutput::Write(std::string_view bytes) {
  return platform_.WriteStdout(bytes);
}

std::u16string StandardOutput::ErrorText(OsError error) {
  return ErrorTextInLine(platform_, error);
}

OsError Platform::CheckFolderWritable(std::u16string_view folder) {
  FileVersion version;
  return FileVersionOf(folder, &version);
}

Platform& DefaultPlatform() {
  static const std::unique_ptr<Platform> platform = NewSystemPlatform();
  return *platform;
}

std::u16string ErrorTextInLine(Platform& platform, OsError error) {
  std::u16string text = platform.ErrorText(error);
  while (!text.empty() && (text.back() <= u' ' || text.back() == u'.' ||
                           text.back() == u'\x7F')) {
    text.pop_back();
  }
  return text;
}

std::u16string FileErrorMessage(Platform& platform, std::u16string_view what,
                                std::u16string_view path, OsError error) {
  return std::u16string(what) + u" \"" + platform.FullPath(path) + u"\". " +
         ErrorTextInLine(platform, error);
}

}  // namespace tevo
