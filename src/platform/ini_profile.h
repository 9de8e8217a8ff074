#ifndef TEVO_PLATFORM_INI_PROFILE_H_
#define TEVO_PLATFORM_INI_PROFILE_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace tevo {

// tevo's own reader and writer of initialization files (ini_text.h), with
// the rules of the system's functions it stands in for: a missing file,
// section or key reads as the default, a write replaces the file whole
// (through the FileReplacement it is handed), and a file that is there but
// cannot be read is never replaced by one that holds nothing but the key
// written.
class IniFileProfile : public ProfileFunctions {
 public:
  explicit IniFileProfile(Platform* platform) : platform_(platform) {}

  std::u16string ReadText(std::u16string_view path, std::u16string_view section,
                          std::u16string_view key,
                          std::u16string_view default_value) override;
  OsError WriteText(FileReplacement& replacement, std::u16string_view path,
                    std::u16string_view section, std::u16string_view key,
                    std::u16string_view value) override;
  std::unique_ptr<ProfileSnapshot> Snapshot(
      std::u16string_view path, const std::string* content) override;

  // ReadText of a file already read as `content`, null for one that could
  // not be read.
  std::u16string ValueIn(const std::string* content,
                         std::u16string_view section, std::u16string_view key,
                         std::u16string_view default_value);

 private:
  Platform* platform_;
};

// The system's functions, but for a file that starts with the UTF-8 mark,
// which they do not know: that one tevo reads and writes itself, every other
// byte of it kept.
class ProfileByMark : public ProfileFunctions {
 public:
  ProfileByMark(Platform& platform, ProfileFunctions& system)
      : platform_(platform), system_(system), own_(&platform) {}

  std::u16string ReadText(std::u16string_view path, std::u16string_view section,
                          std::u16string_view key,
                          std::u16string_view default_value) override;
  OsError WriteText(FileReplacement& replacement, std::u16string_view path,
                    std::u16string_view section, std::u16string_view key,
                    std::u16string_view value) override;
  // The content read tells which functions it is for.
  std::unique_ptr<ProfileSnapshot> Snapshot(
      std::u16string_view path, const std::string* content) override;

 private:
  // Whether the file at `path`, read into `*content`, starts with the mark.
  bool Marked(std::u16string_view path, std::string* content);

  Platform& platform_;
  ProfileFunctions& system_;
  IniFileProfile own_;
};

}  // namespace tevo

#endif  // TEVO_PLATFORM_INI_PROFILE_H_
