/*
 * Reads and writes the settings file through a snapshot that is taken on first use and dropped by
 * each write. The typed reads all narrow down to ReadText by section and key, and the forms that
 * take a Setting add section main and the default from its row. Writes go either straight through
 * WriteText or in two steps, PrepareText and then Prepared::Commit. Failed writes are raised,
 * while a failed read is kept and handed out by Content.
 */
#include "app/settings_file.h"

#include "common/error.h"
#include "common/integer_text.h"
#include "delivery/replace_file.h"
#include "output/regional_text.h"

namespace tevo {

// The const reads share this, which is why the cached members are mutable. A failed read is cached
// like a good one and is not tried again until a write drops the snapshot.
ProfileSnapshot& SettingsFile::Snapshot() const {
  if (!snapshot_) {
    content_.clear();
    read_error_ = platform_->ReadWholeFile(path_, &content_);
    // A null pointer tells the profile that the file was not read, which differs from a file that
    // is there but empty.
    snapshot_ = platform_->profile().Snapshot(
        path_, read_error_.ok() ? &content_ : nullptr);
  }
  return *snapshot_;
}

OsError SettingsFile::Content(const std::string** content) const {
  // Called for its effect: it sets content_ and read_error_. The pointer given out is to content_,
  // whose bytes the first read after a write replaces.
  Snapshot();
  *content = read_error_.ok() ? &content_ : nullptr;
  return read_error_;
}

std::u16string SettingsFile::ReadText(std::u16string_view section,
                                      std::u16string_view key,
                                      std::u16string_view default_value) const {
  return Snapshot().ReadText(section, key, default_value);
}

int32_t SettingsFile::ReadNumber(std::u16string_view section,
                                 std::u16string_view key,
                                 int32_t default_value) const {
  // A missing key reads as empty text, which is no number, so it takes the same way to the default
  // as a value like "abc".
  return ParseIntegerText(ReadText(section, key, u"")).value_or(default_value);
}

bool SettingsFile::ReadSwitch(std::u16string_view section,
                              std::u16string_view key,
                              bool default_value) const {
  // "0" is off and "2" is on; "no" is not a number, so with a default of true it becomes 1 and the
  // switch stays on.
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

std::u16string SettingsFile::ReadText(const Setting& setting) const {
  return ReadText(kMainSection, setting.name, setting.default_text);
}

int32_t SettingsFile::ReadNumber(const Setting& setting) const {
  return ReadNumber(kMainSection, setting.name, setting.default_number);
}

bool SettingsFile::ReadSwitch(const Setting& setting) const {
  return ReadSwitch(kMainSection, setting.name, setting.default_number != 0);
}

DateTime SettingsFile::ReadRegionalTime(const Setting& setting,
                                        const RegionalFormats& formats,
                                        int current_year) const {
  return ReadRegionalTime(kMainSection, setting.name, 0, formats, current_year);
}

void SettingsFile::WriteText(std::u16string_view section,
                             std::u16string_view key,
                             std::u16string_view value) {
  // Whether or not it succeeds, the file may have changed.
  snapshot_.reset();
  const OsError error =
      WriteSettingsText(*platform_, path_, section, key, value);
  // Raised after the snapshot is gone, so a caller that catches this and reads on gets the file as
  // it now is.
  if (!error.ok()) throw WriteError(error);
}

// Only builds the error; the callers throw it.
Error SettingsFile::WriteError(OsError error) const {
  return Error(
      ErrorClass::kEIniFileException, u"Unable to write to " + path_,
      FileErrorMessage(*platform_, u"Cannot write file", path_, error));
}

SettingsFile::Prepared SettingsFile::PrepareText(const Setting& setting,
                                                 std::u16string_view value) {
  // A read between this and the commit takes a new snapshot, which is why Commit drops it once
  // more.
  snapshot_.reset();
  Prepared prepared;
  // A plain pointer: this object must stay where it is for as long as the prepared write may be
  // committed.
  prepared.file_ = this;
  const OsError error = PreparedSettingsWrite::Prepare(
      *platform_, path_, std::u16string(kMainSection),
      std::u16string(setting.name), std::u16string(value), &prepared.write_);
  if (!error.ok()) throw WriteError(error);
  return prepared;
}

void SettingsFile::Prepared::Commit(bool sync_folder) {
  // Nothing was prepared, or it was committed before: a second call does nothing.
  if (!write_) return;
  file_->snapshot_.reset();
  const OsError error = write_->Commit(sync_folder);
  // Released before the error is raised, so a failed commit is not repeated by another call, and
  // StandInName is empty from here on.
  write_.reset();
  if (!error.ok()) throw file_->WriteError(error);
}

void SettingsFile::WriteRegionalTime(std::u16string_view section,
                                     std::u16string_view key, DateTime value,
                                     const RegionalFormats& formats) {
  WriteText(section, key, RegionalTimeText(value, formats));
}

void SettingsFile::WriteRegionalTime(const Setting& setting, DateTime value,
                                     const RegionalFormats& formats) {
  WriteRegionalTime(kMainSection, setting.name, value, formats);
}

}  // namespace tevo
