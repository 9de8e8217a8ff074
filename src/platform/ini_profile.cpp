/*
 * Reads and writes single values of initialization files, either with tevo's own parser or with
 * the system's functions. IniFileProfile's direct reads and its snapshots meet in ValueIn, which
 * looks the key up in content already in memory and falls back to the default. ProfileByMark
 * stands in front and chooses by the UTF-8 mark on each call, keeping no record of the choice, so
 * a file that gains or loses its mark changes sides at the next call.
 */
#include "platform/ini_profile.h"

#include <memory>
#include <optional>

#include "platform/ini_text.h"

namespace tevo {
namespace {

// The values of a file read once.
class IniContent : public ProfileSnapshot {
 public:
  // Keeps its own copy of the content but only a reference to the profile, which must therefore
  // outlive the snapshot.
  IniContent(IniFileProfile& profile, std::optional<std::string> content)
      : profile_(profile), content_(std::move(content)) {}
  std::u16string ReadText(std::u16string_view section, std::u16string_view key,
                          std::u16string_view default_value) override {
    // The text is parsed anew for each value; what the snapshot saves is reading the file again.
    return profile_.ValueIn(content_ ? &*content_ : nullptr, section, key,
                            default_value);
  }

 private:
  IniFileProfile& profile_;
  const std::optional<std::string> content_;
};

}  // namespace

std::unique_ptr<ProfileSnapshot> IniFileProfile::Snapshot(
    std::u16string_view, const std::string* content) {
  // Null becomes nullopt, not an empty string, so "not read" stays distinct until ValueIn.
  return std::make_unique<IniContent>(
      *this, content ? std::optional<std::string>(*content) : std::nullopt);
}

std::u16string IniFileProfile::ReadText(std::u16string_view path,
                                        std::u16string_view section,
                                        std::u16string_view key,
                                        std::u16string_view default_value) {
  std::string content;
  const bool read = platform_->ReadWholeFile(path, &content).ok();
  return ValueIn(read ? &content : nullptr, section, key, default_value);
}

std::u16string IniFileProfile::ValueIn(const std::string* content,
                                       std::u16string_view section,
                                       std::u16string_view key,
                                       std::u16string_view default_value) {
  // A key that is there with an empty value returns that empty text, not the default.
  if (content) {
    if (auto value =
            FindIniValue(*content, section, key, platform_->encoding())) {
      return *std::move(value);
    }
  }
  // The default is cut to the same length as a value found in the file.
  return std::u16string(default_value.substr(0, kMaxIniValueLength));
}

OsError IniFileProfile::WriteText(FileReplacement& replacement,
                                  std::u16string_view path,
                                  std::u16string_view section,
                                  std::u16string_view key,
                                  std::u16string_view value) {
  return replacement.ReplaceWith(
      path, [&](const std::optional<std::string>& old) {
        // With nullopt for `old`, SetIniValue starts from an empty file and returns just the
        // section line and the key line.
        return SetIniValue(old, section, key, value, platform_->encoding());
      });
}

bool ProfileByMark::Marked(std::u16string_view path, std::string* content) {
  return platform_.ReadWholeFile(path, content).ok() &&
         StartsWithUtf8Mark(*content);
}

// The file is read once to tell which functions it is for; tevo's own then
// take the value from what was read.
std::u16string ProfileByMark::ReadText(std::u16string_view path,
                                       std::u16string_view section,
                                       std::u16string_view key,
                                       std::u16string_view default_value) {
  std::string content;
  // A file that cannot be read counts as unmarked, so the system's functions settle the result.
  if (Marked(path, &content)) {
    return own_.ValueIn(&content, section, key, default_value);
  }
  return system_.ReadText(path, section, key, default_value);
}

std::unique_ptr<ProfileSnapshot> ProfileByMark::Snapshot(
    std::u16string_view path, const std::string* content) {
  if (content && StartsWithUtf8Mark(*content)) {
    // This snapshot refers to `own_`, so it must not outlive this object.
    return own_.Snapshot(path, content);
  }
  return system_.Snapshot(path, content);
}

OsError ProfileByMark::WriteText(FileReplacement& replacement,
                                 std::u16string_view path,
                                 std::u16string_view section,
                                 std::u16string_view key,
                                 std::u16string_view value) {
  // Read only to choose the writer; the text that gets edited is the one `replacement` hands to
  // the callback.
  std::string content;
  if (Marked(path, &content)) {
    return own_.WriteText(replacement, path, section, key, value);
  }
  return system_.WriteText(replacement, path, section, key, value);
}

}  // namespace tevo
