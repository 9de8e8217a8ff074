#include "app/settings_file.h"

#include <memory>
#include <optional>

#include "app/ini_text.h"
#include "common/error.h"
#include "common/integer_text.h"
#include "output/regional_text.h"
#include "platform/replace_file.h"

namespace tevo {

namespace {

// The system's functions for a file read as `content` (when `read` is ok),
// or null where tevo reads and writes it itself: on a system without them,
// and for a file with the UTF-8 mark, which they do not know.
ProfileFunctions* SystemFunctionsFor(Platform& platform, OsError read,
                                     std::string_view content) {
  if (read.ok() && StartsWithUtf8Mark(content)) return nullptr;
  return platform.profile_functions();
}

}  // namespace

std::u16string SettingsFile::ReadText(std::u16string_view section,
                                      std::u16string_view key,
                                      std::u16string_view default_value) const {
  std::string content;
  const OsError read = platform_->ReadWholeFile(path_, &content);
  if (ProfileFunctions* system =
          SystemFunctionsFor(*platform_, read, content)) {
    return system->ReadText(path_, section, key, default_value);
  }
  if (read.ok()) {
    if (auto value =
            FindIniValue(content, section, key, platform_->encoding())) {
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
  const Error failure(ErrorClass::kEIniFileException,
                      u"Unable to write to " + path_);
  std::optional<std::string> old;
  const OsError read = ReadForReplacing(*platform_, path_, &old);
  if (ProfileFunctions* system =
          SystemFunctionsFor(*platform_, read, old.value_or(""))) {
    if (!system->WriteText(path_, section, key, value).ok()) throw failure;
    return;
  }
  if (!read.ok()) throw failure;
  const std::string content =
      SetIniValue(old, section, key, value, platform_->encoding());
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
