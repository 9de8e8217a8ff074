#include "platform/ini_profile.h"

#include <memory>
#include <optional>

#include "platform/ini_text.h"
#include "platform/replace_file.h"

namespace tevo {

std::u16string IniFileProfile::ReadText(std::u16string_view path,
                                        std::u16string_view section,
                                        std::u16string_view key,
                                        std::u16string_view default_value) {
  std::string content;
  if (platform_->ReadWholeFile(path, &content).ok()) {
    if (auto value =
            FindIniValue(content, section, key, platform_->encoding())) {
      return *std::move(value);
    }
  }
  return std::u16string(default_value.substr(0, kMaxIniValueLength));
}

OsError IniFileProfile::WriteText(std::u16string_view path,
                                  std::u16string_view section,
                                  std::u16string_view key,
                                  std::u16string_view value) {
  std::optional<std::string> old;
  if (const OsError error = ReadForReplacing(*platform_, path, &old);
      !error.ok()) {
    return error;
  }
  const std::string content =
      SetIniValue(old, section, key, value, platform_->encoding());
  std::unique_ptr<StagedFile> staged;
  const StageError staging = StageFile(*platform_, path, content, &staged);
  if (!staging.ok()) return staging.error;
  return staged->Commit();
}

ProfileFunctions& ProfileByMark::For(std::u16string_view path) {
  std::string content;
  const bool marked = platform_.ReadWholeFile(path, &content).ok() &&
                      StartsWithUtf8Mark(content);
  return marked ? static_cast<ProfileFunctions&>(own_) : system_;
}

std::u16string ProfileByMark::ReadText(std::u16string_view path,
                                       std::u16string_view section,
                                       std::u16string_view key,
                                       std::u16string_view default_value) {
  return For(path).ReadText(path, section, key, default_value);
}

OsError ProfileByMark::WriteText(std::u16string_view path,
                                 std::u16string_view section,
                                 std::u16string_view key,
                                 std::u16string_view value) {
  return For(path).WriteText(path, section, key, value);
}

}  // namespace tevo
