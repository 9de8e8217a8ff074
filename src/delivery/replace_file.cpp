#include "delivery/replace_file.h"

#include <algorithm>
#include <cerrno>
#include <random>
#include <utility>
#include <vector>

#include "common/fast_bytes.h"

namespace tevo {
namespace {

constexpr std::u16string_view kNewMark = u".tevo-";
constexpr std::u16string_view kParkedMark = u".tevo-pending-";

// Where the folder part of `path` ends: after its last separator ("/", and
// on Windows also "\" and the ":" of a drive); 0 for a bare name.
size_t NameStart(ReplaceSteps& platform, std::u16string_view path) {
  const std::u16string_view separators =
      platform.path_style() == PathStyle::kWindows ? u"\\/:" : u"/";
  const size_t cut = path.find_last_of(separators);
  return cut == path.npos ? 0 : cut + 1;
}

std::u16string FolderOf(ReplaceSteps& platform, std::u16string_view path) {
  return std::u16string(path.substr(0, NameStart(platform, path)));
}

// ".<name><suffix>" in the folder of `target`.
std::u16string Beside(ReplaceSteps& platform, std::u16string_view target,
                      std::u16string_view suffix) {
  const size_t start = NameStart(platform, target);
  return std::u16string(target.substr(0, start)) + u"." +
         std::u16string(target.substr(start)) + std::u16string(suffix);
}

std::u16string HexDigits(uint64_t value, int count) {
  std::u16string digits(static_cast<size_t>(count), u'0');
  for (int i = count - 1; i >= 0; --i, value >>= 4) {
    digits[static_cast<size_t>(i)] = u"0123456789abcdef"[value & 15];
  }
  return digits;
}

// Creates the new file beside `target` that the content goes into, under a
// name that no other process picks at the same moment.
OsError CreateBeside(ReplaceSteps& platform, const FileTarget& target,
                     std::u16string* name,
                     std::unique_ptr<WritableFile>* file) {
  static std::mt19937_64 engine{std::random_device{}()};
  OsError error;
  for (int attempt = 0; attempt < 100; ++attempt) {
    *name = Beside(platform, target.path,
                   std::u16string(kNewMark) + HexDigits(engine(), 12));
    error = platform.CreateNewFile(
        *name, target.exists ? std::u16string_view(target.path) : u"", file);
    if (!error.already_there()) break;
  }
  return error;
}

// Puts what was written into the file at `path` through another handle on
// disk.
OsError SyncFile(ReplaceSteps& platform, std::u16string_view path) {
  std::unique_ptr<WritableFile> file;
  OsError error = platform.OpenExistingFile(path, &file);
  if (error.ok()) error = file->Sync();
  if (file) {
    const OsError closed = file->Close();
    if (error.ok()) error = closed;
  }
  return error;
}

bool AllOf(std::u16string_view text, bool (*pred)(char16_t)) {
  return !text.empty() && std::all_of(text.begin(), text.end(), pred);
}

bool IsHexDigit(char16_t c) { return IsDigit(c) || (c >= u'a' && c <= u'f'); }

bool IsAlphanumeric(char16_t c) {
  return IsDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Whether `name` is one that a run leaves beside the file whose names
// start with `prefix`: twelve hex digits, as CreateBeside names them, or
// the six letters and digits of older builds, or parked content.
bool IsLeftover(std::u16string_view name, std::u16string_view prefix) {
  if (!name.starts_with(prefix)) return false;
  const std::u16string_view rest = name.substr(prefix.size());
  const std::u16string_view random =
      rest.starts_with(kNewMark) ? rest.substr(kNewMark.size()) : u"";
  const bool is_new = (random.size() == 12 && AllOf(random, IsHexDigit)) ||
                      (random.size() == 6 && AllOf(random, IsAlphanumeric));
  const bool is_parked = rest.starts_with(kParkedMark) &&
                         AllOf(rest.substr(kParkedMark.size()), IsDigit);
  return is_new || is_parked;
}

}  // namespace

StagedFile::StagedFile(ReplaceSteps& platform, FileTarget target,
                       std::u16string name, std::unique_ptr<WritableFile> file)
    : platform_(platform),
      target_(std::move(target)),
      in_place_(false),
      name_(std::move(name)),
      file_(std::move(file)) {}

StagedFile::StagedFile(ReplaceSteps& platform, FileTarget target,
                       std::unique_ptr<WritableFile> file)
    : platform_(platform),
      target_(std::move(target)),
      in_place_(true),
      file_(std::move(file)) {}

StagedFile::~StagedFile() {
  if (file_) {
    // Dropped before Commit: a grown file gets its old length back.
    if (grown_ && !kept_) file_->Truncate(static_cast<uint64_t>(OldSize()));
    file_->Close();
  }
  if (!name_.empty() && !kept_) platform_.RemoveFile(name_);
}

int64_t StagedFile::OldSize() const {
  return target_.exists && target_.replaceable
             ? static_cast<int64_t>(target_.size)
             : -1;
}

OsError StagedFile::Append(std::string_view bytes) {
  if (!in_place_) return file_->Append(bytes);
  content_.append(bytes);
  return {};
}

OsError StagedFile::WriteAt(uint64_t offset, std::string_view bytes) {
  return in_place_ ? OsError{EINVAL} : file_->WriteAt(offset, bytes);
}

OsError StagedFile::Truncate(uint64_t length) {
  return in_place_ ? OsError{EINVAL} : file_->Truncate(length);
}

OsError StagedFile::Seal() {
  if (in_place_) {
    const OsError error = ClaimLength();
    // On disk before the run goes on to the next file.
    return error.ok() ? SyncInPlace() : error;
  }
  OsError error = file_->Sync();
  const OsError closed = file_->Close();
  file_.reset();
  return error.ok() ? closed : error;
}

// Only a regular file is synced: a device or a pipe keeps nothing to sync,
// and most refuse the call.
OsError StagedFile::SyncInPlace() {
  return OldSize() < 0 ? OsError{} : file_->Sync();
}

// A regular file grows to its new length before the run goes on: a full
// disk then fails here, with the file as it was, and not the overwrite on
// Commit, which would leave it half-written after the rest of the run has
// gone ahead.
OsError StagedFile::ClaimLength() {
  const int64_t old_size = OldSize();
  if (old_size < 0 || static_cast<int64_t>(content_.size()) <= old_size) {
    return {};
  }
  grown_ = true;  // in part, perhaps, even when the write fails
  return file_->WriteAt(
      static_cast<uint64_t>(old_size),
      std::string_view(content_).substr(static_cast<size_t>(old_size)));
}

OsError StagedFile::Park(std::u16string_view tag) {
  if (in_place_) return {};
  const std::u16string parked = ParkedName(platform_, target_.path, tag);
  if (const OsError error = platform_.RenameFile(name_, parked); !error.ok()) {
    return error;
  }
  name_ = parked;
  parked_ = true;
  // The next run must find it under this name, or the measurements it holds
  // would be stored as taken and never delivered.
  return platform_.SyncFolder(FolderOf(platform_, parked));
}

OsError StagedFile::Commit(bool sync_folder) {
  if (!in_place_) {
    const OsError error = platform_.RenameFile(name_, target_.path);
    // Either gone, or parked and left for DeliverParked.
    if (error.ok() || parked_) name_.clear();
    if (!error.ok()) return error;
    // The content is in place now, whatever becomes of the sync: failing
    // here would only make the caller undo what cannot be undone. The
    // folder is synced for a power failure, where a lost rename leaves the
    // old file, or the parked one that the next run delivers.
    if (sync_folder) platform_.SyncFolder(FolderOf(platform_, target_.path));
    return {};
  }
  const int64_t old_size = OldSize();
  OsError error;
  if (old_size < 0) {
    error = file_->Append(content_);
  } else {
    // The part past the old length is written already, so this overwrite
    // takes no new space and cannot run into a full disk half-way.
    const int64_t length = static_cast<int64_t>(content_.size());
    error = file_->WriteAt(
        0, std::string_view(content_).substr(
               0, static_cast<size_t>(std::min(length, old_size))));
    if (error.ok() && length < old_size) {
      error = file_->Truncate(static_cast<uint64_t>(length));
    }
  }
  // Once the run has ended, no power failure may take back part of it.
  if (error.ok()) error = SyncInPlace();
  grown_ = false;
  const OsError closed = file_->Close();
  file_.reset();
  return error.ok() ? closed : error;
}

OsError WhatReplacingMeets(ReplaceSteps& platform, std::u16string_view path,
                           FileTarget* target) {
  return platform.FindTarget(path, target);
}

OsError BeginReplacing(ReplaceSteps& platform, std::u16string_view path,
                       std::unique_ptr<StagedFile>* staged) {
  FileTarget target;
  if (const OsError error = platform.FindTarget(path, &target); !error.ok()) {
    return error;
  }
  if (!target.refused.ok()) return target.refused;
  std::unique_ptr<WritableFile> file;
  if (target.replaceable) {
    std::u16string name;
    const OsError error = CreateBeside(platform, target, &name, &file);
    if (error.ok()) {
      *staged = std::make_unique<StagedFile>(platform, std::move(target),
                                             std::move(name), std::move(file));
      return {};
    }
    // A folder that takes no new file can still hold a writable file.
    if (!target.exists) return error;
  }
  if (const OsError error = platform.OpenExistingFile(target.path, &file);
      !error.ok()) {
    return error;
  }
  *staged = std::make_unique<StagedFile>(platform, std::move(target),
                                         std::move(file));
  return {};
}

StageError StageFile(ReplaceSteps& platform, std::u16string_view path,
                     std::string_view content,
                     std::unique_ptr<StagedFile>* staged) {
  std::unique_ptr<StagedFile> file;
  if (const OsError error = BeginReplacing(platform, path, &file);
      !error.ok()) {
    return {StageError::kCreate, error};
  }
  OsError error = file->Append(content);
  if (error.ok()) error = file->Seal();
  if (!error.ok()) return {StageError::kWrite, error};
  *staged = std::move(file);
  return {};
}

OsError ReadForReplacing(Platform& platform, std::u16string_view path,
                         std::optional<std::string>* content) {
  std::string bytes;
  const OsError error = platform.ReadWholeFile(path, &bytes);
  if (error.ok()) {
    *content = std::move(bytes);
  } else {
    content->reset();
    if (!error.not_found()) return error;
  }
  return {};
}

namespace {

// The copy of `path` that `edit` changed, staged and synced, ready to be
// put in place; `*staged` stays null where no copy can stand in for the
// file, which must then be edited in place, and nothing is done.
OsError StageEditedCopy(
    Platform& platform, std::u16string_view path,
    const std::function<OsError(const std::optional<std::string>& old)>& check,
    const std::function<OsError(std::u16string_view file)>& edit,
    FileTarget* target, std::unique_ptr<StagedFile>* staged) {
  ReplaceSteps& steps = platform.replace_steps();
  if (const OsError error = steps.FindTarget(path, target); !error.ok()) {
    return error;
  }
  if (!target->refused.ok()) return target->refused;
  std::optional<std::string> old;
  if (const OsError error = ReadForReplacing(platform, target->path, &old);
      !error.ok()) {
    return error;
  }
  if (const OsError error = check(old); !error.ok()) return error;

  std::unique_ptr<StagedFile> copy;
  const StageError copied =
      StageFile(steps, target->path, old.value_or(""), &copy);
  if (!copied.ok()) return copied.error;
  // Nothing was written yet where it is in place.
  if (copy->in_place()) return {};
  if (const OsError error = edit(copy->name()); !error.ok()) return error;
  // What the edit wrote is on disk before the copy replaces the file.
  if (const OsError error = SyncFile(steps, copy->name()); !error.ok()) {
    return error;
  }
  *staged = std::move(copy);
  return {};
}

}  // namespace

OsError ReplaceByEditing(
    Platform& platform, std::u16string_view path,
    const std::function<OsError(const std::optional<std::string>& old)>& check,
    const std::function<OsError(std::u16string_view file)>& edit) {
  FileTarget target;
  std::unique_ptr<StagedFile> staged;
  if (const OsError error =
          StageEditedCopy(platform, path, check, edit, &target, &staged);
      !error.ok()) {
    return error;
  }
  if (staged) return staged->Commit();
  // The edit goes into the file itself, which is on disk before the run
  // goes on.
  if (const OsError error = edit(target.path); !error.ok()) return error;
  return target.exists && target.replaceable
             ? SyncFile(platform.replace_steps(), target.path)
             : OsError{};
}

OsError StagedReplacement::ReplaceWith(
    std::u16string_view path,
    const std::function<std::string(const std::optional<std::string>& old)>&
        content) {
  std::optional<std::string> old;
  if (const OsError error = ReadForReplacing(platform_, path, &old);
      !error.ok()) {
    return error;
  }
  std::unique_ptr<StagedFile> staged;
  const StageError staging =
      StageFile(platform_.replace_steps(), path, content(old), &staged);
  if (!staging.ok()) return staging.error;
  return staged->Commit();
}

OsError StagedReplacement::ReplaceByEditing(
    std::u16string_view path,
    const std::function<OsError(const std::optional<std::string>& old)>& check,
    const std::function<OsError(std::u16string_view file)>& edit) {
  return tevo::ReplaceByEditing(platform_, path, check, edit);
}

OsError WriteSettingsText(Platform& platform, std::u16string_view path,
                          std::u16string_view section, std::u16string_view key,
                          std::u16string_view value) {
  StagedReplacement replacement(platform);
  return platform.profile().WriteText(replacement, path, section, key, value);
}

namespace {

// What the platform's settings functions hand over, staged and kept for
// PreparedSettingsWrite::Commit rather than put in place at once.
class PreparedReplacement : public FileReplacement {
 public:
  explicit PreparedReplacement(Platform& platform) : platform_(platform) {}
  OsError ReplaceWith(
      std::u16string_view path,
      const std::function<std::string(const std::optional<std::string>& old)>&
          content) override {
    std::optional<std::string> old;
    if (const OsError error = ReadForReplacing(platform_, path, &old);
        !error.ok()) {
      return error;
    }
    const StageError staging =
        StageFile(platform_.replace_steps(), path, content(old), &staged);
    return staging.error;
  }
  OsError ReplaceByEditing(
      std::u16string_view path,
      const std::function<OsError(const std::optional<std::string>& old)>&
          check,
      const std::function<OsError(std::u16string_view file)>& edit) override {
    FileTarget target;
    const OsError error =
        StageEditedCopy(platform_, path, check, edit, &target, &staged);
    edit_in_place = error.ok() && !staged;
    return error;
  }

  std::unique_ptr<StagedFile> staged;
  bool edit_in_place = false;

 private:
  Platform& platform_;
};

}  // namespace

PreparedSettingsWrite::~PreparedSettingsWrite() = default;

OsError PreparedSettingsWrite::Prepare(
    Platform& platform, std::u16string path, std::u16string section,
    std::u16string key, std::u16string value,
    std::unique_ptr<PreparedSettingsWrite>* prepared) {
  PreparedReplacement replacement(platform);
  if (const OsError error =
          platform.profile().WriteText(replacement, path, section, key, value);
      !error.ok()) {
    return error;
  }
  auto write = std::unique_ptr<PreparedSettingsWrite>(
      new PreparedSettingsWrite(platform, std::move(path), std::move(section),
                                std::move(key), std::move(value)));
  write->staged_ = std::move(replacement.staged);
  write->edit_in_place_ = replacement.edit_in_place;
  *prepared = std::move(write);
  return {};
}

std::u16string PreparedSettingsWrite::StandInName() const {
  if (!staged_ || staged_->in_place()) return {};
  const std::u16string& name = staged_->name();
  return name.substr(FolderOf(platform_.replace_steps(), name).size());
}

OsError PreparedSettingsWrite::Commit(bool sync_folder) {
  if (staged_) {
    const OsError error = staged_->Commit(sync_folder);
    staged_.reset();
    return error;
  }
  if (edit_in_place_) {
    edit_in_place_ = false;
    return WriteSettingsText(platform_, path_, section_, key_, value_);
  }
  return {};
}

std::u16string FolderOfFile(ReplaceSteps& platform, std::u16string_view path) {
  return FolderOf(platform, path);
}

std::u16string NameBeside(ReplaceSteps& platform, std::u16string_view path,
                          std::u16string_view suffix) {
  return Beside(platform, path, suffix);
}

std::u16string ParkedName(ReplaceSteps& platform, std::u16string_view target,
                          std::u16string_view tag) {
  return Beside(platform, target,
                std::u16string(kParkedMark) + std::u16string(tag));
}

OsError DeliverParked(ReplaceSteps& platform, std::u16string_view path,
                      std::u16string_view tag, bool* delivered) {
  *delivered = false;
  // A file that cannot be reached has nothing parked beside it: no run
  // could have put it there. Replacing it fails in its own time.
  FileTarget target;
  if (!platform.FindTarget(path, &target).ok()) return {};
  const std::u16string parked = ParkedName(platform, target.path, tag);
  const OsError error = platform.RenameFile(parked, target.path);
  if (error.not_found()) return {};
  if (!error.ok()) return error;
  *delivered = true;
  platform.SyncFolder(FolderOf(platform, target.path));
  return {};
}

OsError DeliverParkedAndRemoveLeftovers(
    ReplaceSteps& platform, std::u16string_view path, std::u16string_view tag,
    std::initializer_list<std::u16string_view> others, bool* delivered) {
  *delivered = false;
  // Each file resolved once, each folder listed once.
  struct Folder {
    std::u16string path;
    std::vector<std::u16string> prefixes;
    std::vector<std::u16string> names;
    bool listed = false;
  };
  std::vector<Folder> folders;
  auto folder_of = [&](const std::u16string& target_path) -> Folder& {
    std::u16string folder = FolderOf(platform, target_path);
    auto it = std::find_if(folders.begin(), folders.end(),
                           [&](const Folder& f) { return f.path == folder; });
    if (it != folders.end()) return *it;
    folders.push_back({std::move(folder), {}, {}, false});
    Folder& added = folders.back();
    added.listed = platform.ListFolder(added.path, &added.names).ok();
    return added;
  };
  auto add = [&](std::u16string_view file, std::u16string* target_path) {
    FileTarget target;
    // A file that cannot be reached has nothing beside it: no run could
    // have put it there. Replacing it fails in its own time.
    if (!platform.FindTarget(file, &target).ok()) return false;
    Folder& folder = folder_of(target.path);
    folder.prefixes.push_back(
        Beside(platform, target.path, u"").substr(folder.path.size()));
    if (target_path) *target_path = std::move(target.path);
    return true;
  };

  std::u16string parked_name;  // within its folder, once delivered
  std::u16string target_path;
  if (!path.empty() && add(path, &target_path)) {
    const std::u16string parked = ParkedName(platform, target_path, tag);
    const Folder& folder = folder_of(target_path);
    const std::u16string name = parked.substr(folder.path.size());
    // Only where the listing shows it, or cannot tell.
    if (!folder.listed || std::find(folder.names.begin(), folder.names.end(),
                                    name) != folder.names.end()) {
      const OsError error = platform.RenameFile(parked, target_path);
      if (!error.ok() && !error.not_found()) return error;
      if (error.ok()) {
        *delivered = true;
        parked_name = name;
        platform.SyncFolder(folder.path);
      }
    }
  }
  for (const std::u16string_view other : others) add(other, nullptr);
  for (const Folder& folder : folders) {
    if (!folder.listed) continue;
    for (const std::u16string& name : folder.names) {
      if (name == parked_name) continue;
      for (const std::u16string& prefix : folder.prefixes) {
        if (IsLeftover(name, prefix)) {
          platform.RemoveFile(folder.path + name);
          break;
        }
      }
    }
  }
  return {};
}

void RemoveLeftovers(ReplaceSteps& platform,
                     std::initializer_list<std::u16string_view> paths) {
  // With no file to deliver, all that is left is the removal.
  bool delivered = false;
  DeliverParkedAndRemoveLeftovers(platform, u"", u"", paths, &delivered);
}

}  // namespace tevo
