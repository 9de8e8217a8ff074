#include "app/settings_file.h"

#include <memory>
#include <optional>

#include "app/ini_text.h"
#include "common/error.h"
#include "common/integer_text.h"
#include "output/regional_text.h"

namespace tevo {

std::u16string SettingsFile::ReadText(std::u16string_view section,
                                      std::u16string_view key,
                                      std::u16string_view default_value) const {
  if (ProfileFunctions* system = platform_->profile_functions()) {
    return system->ReadText(path_, section, key, default_value);
  }
  std::string content;
  if (platform_->ReadWholeFile(path_, &content).ok()) {
    if (auto value = FindIniValue(content, section, key, *platform_)) {
      return *std::move(value);
    }
  }
  return std::u16string(default_value.substr(0, kMaxIniValueLength));
}

int32_t SettingsFile::ReadNumber(std::u16string_view section,
                                 std::u16string_view key,
                                 int32_t default_value) const {
  return ParseIntegerText(ReadText(section, key, u"")).value_or(default_value);
}

bool SettingsFile::ReadSwitch(std::u16string_view section,
                              std::u16string_view key,
                              bool default_value) const {
  return ReadNumber(section, key, default_value ? 1 : 0) != 0;
}

DateTime SettingsFile::ReadRegionalTime(std::u16string_view section,
                                        std::u16string_view key,
                                        DateTime default_value,
                                        const RegionalFormats& formats,
                                        int current_year) const {
  const std::u16string text = ReadText(section, key, u"");
  if (text.empty()) return default_value;
  return ParseRegionalTime(text, formats, current_year).value_or(default_value);
}

void SettingsFile::WriteText(std::u16string_view section,
                             std::u16string_view key,
                             std::u16string_view value) {
  const Error failure(kEIniFileException, u"Unable to write to " + path_);
  if (ProfileFunctions* system = platform_->profile_functions()) {
    if (!system->WriteText(path_, section, key, value).ok()) throw failure;
    return;
  }
  std::string old_content;
  std::optional<std::string_view> old;
  const OsError read = platform_->ReadWholeFile(path_, &old_content);
  if (read.ok()) {
    old = old_content;
  } else if (!platform_->IsNotFound(read)) {
    // A file that is there but cannot be read must not be replaced by one
    // that holds nothing but this key.
    throw failure;
  }
  const std::string content = SetIniValue(old, section, key, value, *platform_);
  std::unique_ptr<StagedFile> staged;
  if (!StageFile(*platform_, path_, content, &staged).ok()) throw failure;
  if (!staged->Commit().ok()) throw failure;
}

void SettingsFile::WriteRegionalTime(std::u16string_view section,
                                     std::u16string_view key, DateTime value,
                                     const RegionalFormats& formats) {
  WriteText(section, key, RegionalTimeText(value, formats));
}

}  // namespace tevo
