/*
 * Serves bytes in memory as a file, and gives the platform layer its shared defaults and error
 * wording. The file and output adapters forward each call to a Platform they hold by reference, so
 * it must outlive them. A settings snapshot likewise calls back into the profile it came from, and
 * keeps what it has read. Failure messages all pass through one trimming step, so they can stand
 * inside a line.
 */
#include "platform/platform.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tevo {

// The position never passes the end, so the subtraction cannot wrap: with 10 bytes and the
// position at 8, asking for 4 gives 2, and the next read gives 0.
OsError ReadableBytes::Read(char* buffer, size_t size, size_t* got) {
  *got = std::min(size, bytes_.size() - position_);
  std::memcpy(buffer, bytes_.data() + position_, *got);
  position_ += *got;
  return {};
}

OsError ReadableBytes::ReadAt(uint64_t offset, char* buffer, size_t size) {
  // Compared in two steps because `offset + size` could overflow. With 10 bytes, 4 at offset 8
  // fails since only 2 remain; nothing is copied then.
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

namespace {

// Each key read through the profile's ReadText once, when first asked for.
class KeptProfileValues : public ProfileSnapshot {
 public:
  KeptProfileValues(ProfileFunctions& profile, std::u16string_view path)
      : profile_(profile), path_(path) {}
  std::u16string ReadText(std::u16string_view section, std::u16string_view key,
                          std::u16string_view default_value) override {
    for (const Kept& kept : kept_) {
      // The default is part of the match, as a missing key yields it: another default needs its
      // own read.
      if (kept.section == section && kept.key == key &&
          kept.default_value == default_value) {
        return kept.value;
      }
    }
    kept_.push_back({std::u16string(section), std::u16string(key),
                     std::u16string(default_value),
                     profile_.ReadText(path_, section, key, default_value)});
    return kept_.back().value;
  }

 private:
  struct Kept {
    std::u16string section, key, default_value, value;
  };
  ProfileFunctions& profile_;
  const std::u16string path_;
  std::vector<Kept> kept_;
};

}  // namespace

std::unique_ptr<ProfileSnapshot> ProfileFunctions::Snapshot(
    std::u16string_view path, const std::string*) {
  return std::make_unique<KeptProfileValues>(*this, path);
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
  // The first test takes blanks, CR, LF and other control characters below the blank; DEL lies
  // above it. "Access is denied.\r\n" becomes "Access is denied".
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
