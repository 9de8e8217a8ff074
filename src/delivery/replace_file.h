#ifndef TEVO_DELIVERY_REPLACE_FILE_H_
#define TEVO_DELIVERY_REPLACE_FILE_H_

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace tevo {

// Replacing a file so that no instant leaves it half-written, written once
// over the platform's small steps, as LevelDB's SetCurrentFile sits on its
// Env. The new content goes into a new file beside the old one, named
// ".<name>.tevo-<12 hex digits>" and made with the old file's permissions,
// and is synced; a rename then puts it in place, and the folder is synced
// so that the rename survives a power failure.
//
// Where no file can stand in for the old one (a device, a folder that takes
// no new file), the old file is written in place instead. A regular file is
// then first grown to its new length, so that a full disk fails before
// anything else of the run has gone ahead; the rest is overwritten when the
// content is put in place, which takes no new space. Each of the two steps
// is synced before the caller goes on, so that the files of a run reach the
// disk in the order the run writes them, and all of them before it ends.
//
// A folder, a read-only file and a symbolic link that the platform refuses
// to follow (Platform::FindTarget) are refused with the error that creating
// the file there gives, before anything is made.

// Where staging a file failed: creating its stand-in or writing it.
struct StageError {
  enum Step { kNone, kCreate, kWrite };
  Step step = kNone;
  OsError error;
  bool ok() const { return step == kNone; }
};

// New content for a file, written block by block and put in place whole.
// Destroying one that is not committed discards it: the file stays as it
// was, and nothing is left beside it.
class StagedFile {
 public:
  // Content written into `file`, the new file `name` beside `target`.
  StagedFile(ReplaceSteps& platform, FileTarget target, std::u16string name,
             std::unique_ptr<WritableFile> file);
  // Content written into `target` itself, open as `file`.
  StagedFile(ReplaceSteps& platform, FileTarget target,
             std::unique_ptr<WritableFile> file);
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile();

  OsError Append(std::string_view bytes);
  // Writes over what was appended, or sets the new content's length, in a
  // stand-in beside the file; not for a file written in place.
  OsError WriteAt(uint64_t offset, std::string_view bytes);
  OsError Truncate(uint64_t length);
  // Completes the content: once this succeeds it is on disk, and Commit
  // needs no more space. Nothing may be appended after it.
  OsError Seal();
  // Renames the sealed content to ParkedName(`tag`), where a later run
  // finds it should this one end before Commit (see DeliverParked). Does
  // nothing where the file is written in place.
  OsError Park(std::u16string_view tag);
  // Puts the sealed content in place of the file's. Parked content that
  // cannot be put in place stays parked, since what it belongs to may be
  // stored already. The folder is synced after the rename unless
  // `sync_folder` is false: where the caller syncs it itself, checked, or
  // where no crash outcome depends on the rename surviving a power failure.
  OsError Commit(bool sync_folder = true);
  // Leaves the content beside the file, where a later run finds it, when
  // this one is destroyed: for a run that has committed to delivering it.
  void Keep() { kept_ = true; }

  // Whether the content goes into the file itself, not beside it.
  bool in_place() const { return in_place_; }
  // The file beside the target that holds the content until Commit.
  const std::u16string& name() const { return name_; }
  // The file the content is for: a link's target where the path is a link.
  const std::u16string& target_path() const { return target_.path; }
  // The length of the old file where it is a regular one, else -1.
  int64_t OldSize() const;

 private:
  OsError ClaimLength();
  OsError SyncInPlace();

  ReplaceSteps& platform_;
  const FileTarget target_;
  const bool in_place_;
  std::u16string name_;  // empty in place, and once committed
  bool parked_ = false;
  std::unique_ptr<WritableFile> file_;
  std::string content_;  // in place only
  bool grown_ = false;
  bool kept_ = false;
};

// What replacing `path` would meet, looked at before anything is made:
// the file itself (a link's target), whether it is there, and the error a
// replacement would be refused with (FileTarget). For those that only
// judge a file a run will write, so that they see it as the replacement
// will.
OsError WhatReplacingMeets(ReplaceSteps& platform, std::u16string_view path,
                           FileTarget* target);

// Begins new content for `path`. On success `*staged` is set; a failure is
// the error of creating the file.
OsError BeginReplacing(ReplaceSteps& platform, std::u16string_view path,
                       std::unique_ptr<StagedFile>* staged);

// Stages the whole of `content` as the new content of `path`, sealed and
// ready to commit.
StageError StageFile(ReplaceSteps& platform, std::u16string_view path,
                     std::string_view content,
                     std::unique_ptr<StagedFile>* staged);

// The content of `path` that a replacement starts from: nullopt where the
// file is not there. A file that is there but cannot be read is an error,
// so that it is never replaced by one that knows nothing of its content.
OsError ReadForReplacing(Platform& platform, std::u16string_view path,
                         std::optional<std::string>* content);

// Replaces `path` with a copy of it changed by `edit`, which writes the
// copy through its path, as a system function that writes files itself
// does; the copy is synced once `edit` is done. The old content (see
// ReadForReplacing) is first shown to `check`, which may refuse it.
OsError ReplaceByEditing(
    Platform& platform, std::u16string_view path,
    const std::function<OsError(const std::optional<std::string>& old)>& check,
    const std::function<OsError(std::u16string_view file)>& edit);

// The FileReplacement that the platform's settings functions are handed:
// ReadForReplacing and StageFile, and ReplaceByEditing.
class StagedReplacement : public FileReplacement {
 public:
  explicit StagedReplacement(Platform& platform) : platform_(platform) {}
  OsError ReplaceWith(
      std::u16string_view path,
      const std::function<std::string(const std::optional<std::string>& old)>&
          content) override;
  OsError ReplaceByEditing(
      std::u16string_view path,
      const std::function<OsError(const std::optional<std::string>& old)>&
          check,
      const std::function<OsError(std::u16string_view file)>& edit) override;

 private:
  Platform& platform_;
};

// Sets `key` in `section` of the settings file at `path` through the
// platform's settings functions, replaced as StagedReplacement does it.
OsError WriteSettingsText(Platform& platform, std::u16string_view path,
                          std::u16string_view section, std::u16string_view key,
                          std::u16string_view value);

// A settings write made ready before the commit of a run and put in place
// after it: the new content staged and synced beside the file (or, in
// place, the file grown to its new length), so that a settings file that
// cannot be written or a full disk fails the run before anything is
// stored. Where the system edits the file itself and no copy can stand in
// for it, the edit is made in place at Commit.
class PreparedSettingsWrite {
 public:
  static OsError Prepare(Platform& platform, std::u16string path,
                         std::u16string section, std::u16string key,
                         std::u16string value,
                         std::unique_ptr<PreparedSettingsWrite>* prepared);
  ~PreparedSettingsWrite();
  PreparedSettingsWrite(const PreparedSettingsWrite&) = delete;
  PreparedSettingsWrite& operator=(const PreparedSettingsWrite&) = delete;

  // Puts the new content in place, the folder synced after the rename with
  // `sync_folder`. Once only.
  OsError Commit(bool sync_folder);
  // The name (without its folder) of the file beside the settings file that
  // holds the new content until Commit; empty where it is written in place.
  std::u16string StandInName() const;
  // See StagedFile::Keep.
  void Keep() {
    if (staged_) staged_->Keep();
  }

 private:
  PreparedSettingsWrite(Platform& platform, std::u16string path,
                        std::u16string section, std::u16string key,
                        std::u16string value)
      : platform_(platform),
        path_(std::move(path)),
        section_(std::move(section)),
        key_(std::move(key)),
        value_(std::move(value)) {}

  Platform& platform_;
  const std::u16string path_, section_, key_, value_;
  std::unique_ptr<StagedFile> staged_;
  bool edit_in_place_ = false;
};

// The folder part of `path`, with its last separator; empty for a bare name.
std::u16string FolderOfFile(ReplaceSteps& platform, std::u16string_view path);

// The file ".<name><suffix>" beside the file `path` names.
std::u16string NameBeside(ReplaceSteps& platform, std::u16string_view path,
                          std::u16string_view suffix);

// The name, beside `target`, of content parked for `tag`.
std::u16string ParkedName(ReplaceSteps& platform, std::u16string_view target,
                          std::u16string_view tag);

// Puts content parked beside `path` for `tag` in place of the file, and
// sets `*delivered` when there was such content.
OsError DeliverParked(ReplaceSteps& platform, std::u16string_view path,
                      std::u16string_view tag, bool* delivered);

// What a run that holds the lock of its setup does first, in one look at
// each file and one listing of each folder: DeliverParked for `path` and
// `tag` (nothing where `path` is empty, and no rename tried where the
// listing shows nothing parked), then RemoveLeftovers for `path` and
// `others`. A failed delivery is the error, and nothing is removed.
OsError DeliverParkedAndRemoveLeftovers(
    ReplaceSteps& platform, std::u16string_view path, std::u16string_view tag,
    std::initializer_list<std::u16string_view> others, bool* delivered);

// Removes what an ended run can have left beside each of `paths`: new
// files not yet in place and content parked for any tag. Only for a run
// that holds the lock of its setup, so that no other run is writing them;
// failures are left for the next run.
void RemoveLeftovers(ReplaceSteps& platform,
                     std::initializer_list<std::u16string_view> paths);

}  // namespace tevo

#endif  // TEVO_DELIVERY_REPLACE_FILE_H_
