#ifndef TEVO_APP_SETTINGS_FILE_H_
#define TEVO_APP_SETTINGS_FILE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/settings_keys.h"
#include "common/date_time.h"
#include "common/error.h"
#include "common/regional_formats.h"
#include "delivery/replace_file.h"
#include "platform/platform.h"

namespace tevo {

// The settings file "tevo.ini", through the platform's functions for such
// files (Platform::profile). The first read takes the file as it is then
// (ProfileSnapshot), and every read after it is served from that until a
// write: a run reads its settings once, all of them from the same version
// of the file. A write looks at the file afresh and replaces it whole, so
// that a hand edit made meanwhile is kept and no run leaves it
// half-written; the read after a write takes the file anew.
class SettingsFile {
 public:
  // Touches no file.
  SettingsFile(Platform& platform, std::u16string path)
      : platform_(&platform), path_(std::move(path)) {}

  const std::u16string& path() const { return path_; }

  // The bytes of the file as the reads take them, and the error of reading
  // it (not_found for a missing one): `*content` is null unless it was read.
  OsError Content(const std::string** content) const;

  // The value of `key` in `section`, or `default_value` when the file, the
  // section or the key is missing. At most 2,047 code units.
  std::u16string ReadText(std::u16string_view section, std::u16string_view key,
                          std::u16string_view default_value) const;
  // The value as an integer text, else `default_value`.
  int32_t ReadNumber(std::u16string_view section, std::u16string_view key,
                     int32_t default_value) const;
  // False only for a value that reads as the number 0.
  bool ReadSwitch(std::u16string_view section, std::u16string_view key,
                  bool default_value) const;
  // The value as a regional text, else `default_value`, silently.
  DateTime ReadRegionalTime(std::u16string_view section,
                            std::u16string_view key, DateTime default_value,
                            const RegionalFormats& formats,
                            int current_year) const;

  // The same of `setting` in section main, with its default (Setting).
  std::u16string ReadText(const Setting& setting) const;
  int32_t ReadNumber(const Setting& setting) const;
  bool ReadSwitch(const Setting& setting) const;
  DateTime ReadRegionalTime(const Setting& setting,
                            const RegionalFormats& formats,
                            int current_year) const;

  // Sets `key` in `section`, creating the key, the section or the file as
  // needed and leaving every other line as it was. Raises
  // "EIniFileException" with "Unable to write to <path>" on failure.
  void WriteText(std::u16string_view section, std::u16string_view key,
                 std::u16string_view value);
  void WriteRegionalTime(std::u16string_view section, std::u16string_view key,
                         DateTime value, const RegionalFormats& formats);
  void WriteRegionalTime(const Setting& setting, DateTime value,
                         const RegionalFormats& formats);

  // The write of `value` to `setting` made ready, to be put in place by
  // Commit once the run has committed (PreparedSettingsWrite). Both raise
  // as WriteText does.
  class Prepared {
   public:
    void Commit(bool sync_folder);
    // See PreparedSettingsWrite::Keep.
    void Keep() {
      if (write_) write_->Keep();
    }
    // See PreparedSettingsWrite::StandInName.
    std::u16string StandInName() const {
      return write_ ? write_->StandInName() : std::u16string();
    }

   private:
    friend class SettingsFile;
    SettingsFile* file_ = nullptr;
    std::unique_ptr<PreparedSettingsWrite> write_;
  };
  Prepared PrepareText(const Setting& setting, std::u16string_view value);

 private:
  ProfileSnapshot& Snapshot() const;
  Error WriteError(OsError error) const;

  Platform* platform_;
  std::u16string path_;
  // Set together by the first read after a write.
  mutable std::unique_ptr<ProfileSnapshot> snapshot_;
  mutable OsError read_error_;
  mutable std::string content_;
};

}  // namespace tevo

#endif  // TEVO_APP_SETTINGS_FILE_H_
