#ifndef TEVO_TESTS_FAKE_PLATFORM_H_
#define TEVO_TESTS_FAKE_PLATFORM_H_

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "common/text.h"
#include "platform/ini_profile.h"
#include "platform/platform.h"

namespace tevo::testing {

// An in-memory platform: files are a map from path to bytes, the narrow
// encoding is UTF-8. It records the calls that change files, and a chosen
// call on a chosen path, or every call of a kind, can be made to fail.
class FakePlatform : public Platform, public ReplaceSteps {
 public:
  std::map<std::u16string, std::string> files;
  std::map<std::u16string, int64_t> write_times_unix_ms;
  std::u16string exe_folder = u"/opt/tevo/";
  std::u16string current_folder = u"/work/";
  std::string stdout_bytes;
  std::string stderr_bytes;
  bool stdout_is_console = false;
  RegionalFormats formats;
  int current_year = 2025;
  std::u16string locale_name = u"C";
  Utf8Validator validator = &IsWellFormedUtf8;
  // The settings file's functions, when not tevo's own.
  ProfileFunctions* system_profile = nullptr;
  // How many bytes were read at an offset, over all files: what reading
  // backwards from the end of a file cost.
  uint64_t bytes_read_at = 0;
  // Calls that look at a file or change one.
  int file_calls = 0;
  // How often each file was read whole.
  std::map<std::u16string, int> whole_reads;

  // Files that exist but must not be replaced.
  std::set<std::u16string> read_only;
  // Whether another process holds the lock of every folder.
  bool lock_held = false;

  // The calls that change files or take the lock, in order, each as its
  // name and full path: "create /opt/tevo/.out.txt.tevo-0123456789ab",
  // "write", "sync", "close", "rename <from> <to>", "sync-folder", "remove",
  // "lock". Writes to one file in a row are recorded once.
  std::vector<std::string> calls;

  // Failure injection: the errno that every such call fails with.
  int fail_read = 0;
  int fail_stage_create = 0;  // creating a new file, opening one to write
  int fail_stage_write = 0;   // writing to either
  int fail_commit = 0;        // renaming
  int fail_stdout = 0;
  int fail_read_at = 0;  // reading a file back from its end
  int fail_list = 0;     // listing a folder
  // And the one call named `call` (as recorded) whose recorded text
  // contains `path`.
  struct FailAt {
    std::string call;
    std::string path;
    int code;
  };
  std::vector<FailAt> fail_at;

  // A failure with `code`, an errno, read as the POSIX platform reads it.
  static OsError Failure(int code) {
    return {code, code == ENOENT   ? OsError::kNotFound
                  : code == EEXIST ? OsError::kAlreadyThere
                                   : OsError::kOther};
  }

  // The errno with which the executable's own path cannot be read, if any.
  int fail_exe_folder = 0;
  // The errno with which the current folder cannot be named, if any.
  int fail_current_folder = 0;

  OsError ExeFolder(std::u16string* folder) override {
    if (fail_exe_folder) return Failure(fail_exe_folder);
    *folder = exe_folder;
    return {};
  }
  PathStyle path_style() override { return PathStyle::kPosix; }
  ReplaceSteps& replace_steps() override { return *this; }
  std::u16string ArgumentText(std::string_view argument) override {
    return FromUtf8(argument);
  }

  // Relative paths from current_folder, "." and ".." folded.
  std::u16string FullPath(std::u16string_view path) override {
    const bool absolute = !path.empty() && path[0] == u'/';
    if (!absolute && fail_current_folder) {
      return u"<current folder unknown: error " +
             DecimalText(fail_current_folder) + u">/" + std::u16string(path);
    }
    return FoldDots(absolute ? std::u16string(path)
                             : current_folder + std::u16string(path));
  }

  std::optional<int64_t> FileWriteTimeUnixMs(
      std::u16string_view path) override {
    ++file_calls;
    auto it = write_times_unix_ms.find(FullPath(path));
    if (it == write_times_unix_ms.end()) return std::nullopt;
    return it->second;
  }

  OsError ReadWholeFile(std::u16string_view path, std::string* bytes) override {
    ++file_calls;
    ++whole_reads[FullPath(path)];
    if (fail_read) return Failure(fail_read);
    auto it = files.find(FullPath(path));
    if (it == files.end()) return Failure(ENOENT);
    *bytes = it->second;
    return {};
  }

  OsError ReadSharedBytes(std::u16string_view path, uint64_t offset,
                          size_t size, std::string* bytes) override {
    ++file_calls;
    const auto it = files.find(FullPath(path));
    if (it == files.end()) return Failure(ENOENT);
    if (offset + size > it->second.size()) return {EIO, OsError::kCutShort};
    *bytes = it->second.substr(offset, size);
    return {};
  }

  // Files another user made: ReadOwnFile refuses them.
  std::set<std::u16string> foreign;
  OsError ReadOwnFile(std::u16string_view path, std::string* bytes) override {
    if (foreign.count(FullPath(path)) != 0) {
      ++file_calls;
      return {EPERM, OsError::kNotOwn};
    }
    return ReadWholeFile(path, bytes);
  }

  OsError OpenForReading(std::u16string_view path,
                         std::unique_ptr<ReadableFile>* file) override {
    std::string bytes;
    const OsError error = ReadWholeFile(path, &bytes);
    if (error.ok())
      *file = std::make_unique<FakeReadable>(this, FullPath(path));
    return error;
  }

  // Which file a path names, for FileVersionOf: a test that replaces a file
  // by another gives it a new number.
  std::map<std::u16string, uint64_t> file_numbers;
  // Called before each read at an offset: what a writer does while tevo
  // reads a file back from its end.
  std::function<void()> before_read_at;

  // The content is the file's as it is at each read, as when a writer
  // rewrites it in place while it is open.
  class FakeReadable : public ReadableFile {
   public:
    FakeReadable(FakePlatform* owner, std::u16string path)
        : owner_(owner), path_(std::move(path)) {}
    OsError Read(char* buffer, size_t size, size_t* got) override {
      const std::string& bytes = owner_->files[path_];
      *got = position_ < bytes.size() ? std::min(size, bytes.size() - position_)
                                      : 0;
      std::memcpy(buffer, bytes.data() + position_, *got);
      position_ += *got;
      return {};
    }
    OsError ReadAt(uint64_t offset, char* buffer, size_t size) override {
      if (owner_->before_read_at) owner_->before_read_at();
      if (owner_->fail_read_at) return Failure(owner_->fail_read_at);
      owner_->bytes_read_at += size;
      return ReadableBytes(owner_->files[path_]).ReadAt(offset, buffer, size);
    }
    bool Version(FileVersion* version) override {
      return owner_->FileVersionOf(path_, version).ok();
    }

   private:
    FakePlatform* owner_;
    std::u16string path_;
    size_t position_ = 0;
  };

  // Any change of a file's bytes changes its version.
  OsError FileVersionOf(std::u16string_view path,
                        FileVersion* version) override {
    ++file_calls;
    const std::u16string full = FullPath(path);
    const auto it = files.find(full);
    if (it == files.end()) return Failure(ENOENT);
    *version = {};
    const auto number = file_numbers.find(full);
    // Unless a test numbers it, a file is known by its path, so that two
    // paths are two files as on a disk.
    version->file = number == file_numbers.end()
                        ? std::hash<std::u16string>()(full)
                        : number->second;
    version->size = it->second.size();
    const auto time = write_times_unix_ms.find(full);
    version->write_time_unix_ms =
        time == write_times_unix_ms.end() ? 0 : time->second;
    version->change_time =
        static_cast<int64_t>(std::hash<std::string>()(it->second));
    return {};
  }

  class FakeWritable : public WritableFile {
   public:
    FakeWritable(FakePlatform* owner, std::u16string path)
        : owner_(owner), path_(std::move(path)) {}
    OsError Append(std::string_view bytes) override {
      const OsError error = WriteAt(position_, bytes);
      if (error.ok()) position_ += bytes.size();
      return error;
    }
    OsError WriteAt(uint64_t offset, std::string_view bytes) override {
      if (const OsError error = owner_->Call("write", path_); !error.ok()) {
        return error;
      }
      if (owner_->fail_stage_write) return Failure(owner_->fail_stage_write);
      std::string& content = owner_->files[path_];
      if (content.size() < offset + bytes.size()) {
        content.resize(offset + bytes.size());
      }
      content.replace(offset, bytes.size(), bytes);
      return {};
    }
    OsError Truncate(uint64_t length) override {
      if (const OsError error = owner_->Call("truncate", path_); !error.ok()) {
        return error;
      }
      owner_->files[path_].resize(length);
      return {};
    }
    OsError Sync() override {
      if (const OsError error = owner_->Call("sync", path_); !error.ok()) {
        return error;
      }
      owner_->disk.Synced(path_, owner_->files[path_]);
      return {};
    }
    OsError Close() override {
      if (closed_) return {};
      closed_ = true;
      return owner_->Call("close", path_);
    }
    // One process: no other run to wait for.
    OsError Lock() override { return {}; }

   private:
    FakePlatform* owner_;
    std::u16string path_;
    uint64_t position_ = 0;
    bool closed_ = false;
  };

  OsError FindTarget(std::u16string_view path, FileTarget* target) override {
    ++file_calls;
    const std::u16string full = FullPath(path);
    target->path = full;
    const auto it = files.find(full);
    target->exists = it != files.end();
    target->replaceable = true;
    target->size = target->exists ? it->second.size() : 0;
    target->refused = read_only.contains(full) ? OsError{EACCES} : OsError{};
    return {};
  }

  OsError CreateNewFile(std::u16string_view path, std::u16string_view,
                        std::unique_ptr<WritableFile>* file) override {
    const std::u16string full = FullPath(path);
    if (const OsError error = Call("create", full); !error.ok()) return error;
    if (fail_stage_create) return Failure(fail_stage_create);
    if (files.contains(full)) return Failure(EEXIST);
    if (missing_folders.contains(FolderPart(full))) return Failure(ENOENT);
    if (takes_no_new_file.contains(FolderPart(full))) return Failure(EACCES);
    files[full];
    disk.Created(full);
    *file = std::make_unique<FakeWritable>(this, full);
    return {};
  }

  OsError OpenExistingFile(std::u16string_view path,
                           std::unique_ptr<WritableFile>* file) override {
    const std::u16string full = FullPath(path);
    if (const OsError error = Call("open", full); !error.ok()) return error;
    if (fail_stage_create) return Failure(fail_stage_create);
    if (!files.contains(full)) return Failure(ENOENT);
    *file = std::make_unique<FakeWritable>(this, full);
    return {};
  }

  OsError RenameFile(std::u16string_view from,
                     std::u16string_view to) override {
    const std::u16string source = FullPath(from);
    const std::u16string target = FullPath(to);
    if (const OsError error = Call("rename", source, target); !error.ok()) {
      return error;
    }
    if (fail_commit) return Failure(fail_commit);
    const auto it = files.find(source);
    if (it == files.end()) return Failure(ENOENT);
    std::string content = std::move(it->second);
    files.erase(it);
    files[target] = std::move(content);
    disk.Renamed(source, target);
    return {};
  }

  OsError SyncFolder(std::u16string_view folder) override {
    const std::u16string full = FullPath(folder);
    if (const OsError error = Call("sync-folder", full); !error.ok()) {
      return error;
    }
    disk.FolderSynced(full);
    return {};
  }

  OsError RemoveFile(std::u16string_view path) override {
    const std::u16string full = FullPath(path);
    if (const OsError error = Call("remove", full); !error.ok()) return error;
    if (!files.erase(full)) return Failure(ENOENT);
    disk.Removed(full);
    return {};
  }

  // Folders in which no file can be created, as where tevo may write a
  // file but not the folder it is in.
  std::set<std::u16string> takes_no_new_file;
  // Folders that are not there, each ending in "/"; every other folder is.
  std::set<std::u16string> missing_folders;

  static std::u16string FolderPart(std::u16string_view path) {
    return std::u16string(path.substr(0, path.rfind(u'/') + 1));
  }

  // As creating a file in `folder` would fail, without creating one.
  OsError CheckFolderWritable(std::u16string_view folder) override {
    ++file_calls;
    std::u16string full = FullPath(folder);
    if (!full.ends_with(u'/')) full += u'/';
    if (missing_folders.contains(full)) return Failure(ENOENT);
    if (takes_no_new_file.contains(full)) return Failure(EACCES);
    return {};
  }

  // What a power failure leaves, where a test asks for it (Disk::Start):
  // each file is a node that names lead to, as on a real disk. A file's
  // content survives as it was when last synced, a folder's names as they
  // were when it was last synced; what changed since may have reached the
  // disk or not, in any mix that a real disk can leave (CrashStates).
  struct Disk {
    struct NameChange {
      std::u16string name;  // made, removed, or renamed to `to`
      std::u16string to;
      uint64_t node = 0;  // of a name made
      enum Kind { kMade, kRemoved, kRenamed } kind = kMade;
    };
    bool on = false;
    uint64_t next_node = 1;
    std::map<std::u16string, uint64_t> names;          // as processes see them
    std::map<std::u16string, uint64_t> durable_names;  // as the disk has them
    std::map<uint64_t, std::string> durable_content;
    // By folder, in order: a journal keeps them so.
    std::map<std::u16string, std::vector<NameChange>> unsynced;

    // Everything there now is on the disk.
    void Start(const std::map<std::u16string, std::string>& now) {
      *this = Disk();
      on = true;
      for (const auto& [name, content] : now) {
        names[name] = next_node;
        durable_names[name] = next_node;
        durable_content[next_node++] = content;
      }
    }
    void Created(const std::u16string& name) {
      if (!on) return;
      names[name] = next_node;
      durable_content[next_node] = "";
      unsynced[FolderPart(name)].push_back(
          {name, u"", next_node++, NameChange::kMade});
    }
    void Renamed(const std::u16string& from, const std::u16string& to) {
      if (!on || !names.contains(from)) return;
      names[to] = names[from];
      names.erase(from);
      unsynced[FolderPart(to)].push_back({from, to, 0, NameChange::kRenamed});
    }
    void Removed(const std::u16string& name) {
      if (!on) return;
      names.erase(name);
      unsynced[FolderPart(name)].push_back(
          {name, u"", 0, NameChange::kRemoved});
    }
    void Synced(const std::u16string& name, const std::string& content) {
      if (on && names.contains(name)) durable_content[names[name]] = content;
    }
    static void Apply(const NameChange& change,
                      std::map<std::u16string, uint64_t>* durable) {
      switch (change.kind) {
        case NameChange::kMade:
          (*durable)[change.name] = change.node;
          break;
        case NameChange::kRemoved:
          durable->erase(change.name);
          break;
        case NameChange::kRenamed:
          if (durable->contains(change.name)) {
            (*durable)[change.to] = (*durable)[change.name];
            durable->erase(change.name);
          }
          break;
      }
    }
    void FolderSynced(const std::u16string& folder) {
      if (!on) return;
      for (const NameChange& change : unsynced[folder]) {
        Apply(change, &durable_names);
      }
      unsynced.erase(folder);
    }

    // Every state a power failure now can leave, given `files` as
    // processes see them: for each folder, its unsynced name changes up to
    // any point; for each file, its synced content, its content now, or a
    // torn mix of the two (the new content up to half-way between where
    // they first differ and the longer one's end, the old one beyond).
    // Files that the disk does not know of (written by the test) stay as
    // they are.
    std::vector<std::map<std::u16string, std::string>> CrashStates(
        const std::map<std::u16string, std::string>& present) const {
      std::map<uint64_t, std::string> content_now;
      for (const auto& [name, node] : names) {
        const auto it = present.find(name);
        if (it != present.end()) content_now[node] = it->second;
      }
      std::map<std::u16string, std::string> untracked;
      for (const auto& [name, content] : present) {
        if (!names.contains(name)) untracked[name] = content;
      }
      std::vector<std::map<std::u16string, uint64_t>> name_sets = {
          durable_names};
      for (const auto& [folder, changes] : unsynced) {
        std::vector<std::map<std::u16string, uint64_t>> longer;
        for (const auto& base : name_sets) {
          std::map<std::u16string, uint64_t> set = base;
          longer.push_back(set);
          for (const NameChange& change : changes) {
            Apply(change, &set);
            longer.push_back(set);
          }
        }
        name_sets = std::move(longer);
      }
      std::vector<std::map<std::u16string, std::string>> states;
      for (const auto& set : name_sets) {
        std::vector<std::map<std::u16string, std::string>> partial = {
            untracked};
        for (const auto& [name, node] : set) {
          const std::string& old = durable_content.at(node);
          std::vector<std::string> options = {old};
          const auto now = content_now.find(node);
          if (now != content_now.end() && now->second != old) {
            const std::string& fresh = now->second;
            options.push_back(fresh);
            size_t same = 0;
            while (same < old.size() && same < fresh.size() &&
                   old[same] == fresh[same]) {
              ++same;
            }
            const size_t half =
                same + (std::max(old.size(), fresh.size()) - same) / 2;
            std::string torn = fresh.substr(0, std::min(half, fresh.size()));
            if (old.size() > half) torn += old.substr(half);
            if (torn != old && torn != fresh) options.push_back(torn);
          }
          std::vector<std::map<std::u16string, std::string>> grown;
          for (const auto& state : partial) {
            for (const std::string& option : options) {
              grown.push_back(state);
              grown.back()[name] = option;
            }
          }
          partial = std::move(grown);
        }
        for (auto& state : partial) {
          if (std::find(states.begin(), states.end(), state) == states.end()) {
            states.push_back(std::move(state));
          }
        }
      }
      return states;
    }
  };
  Disk disk;
  // The disk as it was at the kill (kill_at_call).
  std::optional<Disk> disk_at_kill;

  OsError ListFolder(std::u16string_view folder,
                     std::vector<std::u16string>* names) override {
    if (fail_list) return Failure(fail_list);
    const std::u16string prefix = FullPath(folder);
    names->clear();
    for (const auto& [path, content] : files) {
      if (path.starts_with(prefix) &&
          path.find(u'/', prefix.size()) == path.npos) {
        names->push_back(path.substr(prefix.size()));
      }
    }
    return {};
  }

  // Folders locked now, each by one lock.
  std::set<std::u16string> locked;

  class FakeLock : public FolderLock {
   public:
    FakeLock(FakePlatform* owner, std::u16string folder)
        : owner_(owner), folder_(std::move(folder)) {
      owner_->locked.insert(folder_);
    }
    ~FakeLock() override { owner_->locked.erase(folder_); }

   private:
    FakePlatform* owner_;
    std::u16string folder_;
  };

  // No waiting: a lock that is held is held all the wait long.
  OsError LockFolder(std::u16string_view folder, int64_t,
                     std::unique_ptr<FolderLock>* lock) override {
    const std::u16string full = FullPath(folder);
    if (const OsError error = Call("lock", full); !error.ok()) return error;
    if (!lock_held && !locked.contains(full)) {
      *lock = std::make_unique<FakeLock>(this, full);
    }
    return {};
  }

  // The calls recorded, a new file's random part written as "NEW".
  std::vector<std::string> Steps() const {
    static const std::regex kRandom(R"(\.tevo-[0-9a-f]{12})");
    std::vector<std::string> steps;
    for (const std::string& call : calls) {
      steps.push_back(std::regex_replace(call, kRandom, ".tevo-NEW"));
    }
    return steps;
  }

  // The paths of the files held, sorted.
  std::vector<std::u16string> Names() const {
    std::vector<std::u16string> names;
    for (const auto& [name, content] : files) names.push_back(name);
    return names;
  }

  // A kill: the files as they were when `calls` held this many calls, the
  // instant at which the run died. Whatever the run did after it is for
  // the test to undo (files = *files_at_kill).
  std::optional<size_t> kill_at_call;
  std::optional<std::map<std::u16string, std::string>> files_at_kill;

  // Records a call and says whether fail_at fails it.
  OsError Call(const std::string& name, std::u16string_view path,
               std::u16string_view other = u"") {
    if (kill_at_call && calls.size() == *kill_at_call && !files_at_kill) {
      files_at_kill = files;
      disk_at_kill = disk;
    }
    std::string text = name + " " + ToUtf8(path);
    if (!other.empty()) {
      // Appended in two steps: GCC 12 warns of " " + text, wrongly.
      text += ' ';
      text += ToUtf8(other);
    }
    if (name != "write" || calls.empty() || calls.back() != text) {
      calls.push_back(text);
    }
    for (auto it = fail_at.begin(); it != fail_at.end(); ++it) {
      if (it->call == name && text.find(it->path) != text.npos) {
        const int code = it->code;
        fail_at.erase(it);
        return Failure(code);
      }
    }
    return {};
  }

  std::u16string ErrorText(OsError error) override {
    return u"error " + DecimalText(error.code) + u".\n";
  }

  bool StdoutIsConsole() override { return stdout_is_console; }
  OsError WriteStdout(std::string_view bytes) override {
    if (fail_stdout) return {fail_stdout};
    stdout_bytes.append(bytes);
    return {};
  }
  void WriteStderr(std::string_view bytes) override {
    stderr_bytes.append(bytes);
  }

  // UTF-8, as under a UTF-8 locale.
  class Utf8Encoding : public TextEncoding {
   public:
    bool NarrowIsUtf8() override { return true; }
    std::string EncodeNarrow(std::u16string_view text) override {
      return ToUtf8(text);
    }
    std::u16string DecodeNarrow(std::string_view bytes) override {
      return FromUtf8(bytes);
    }
  };
  Utf8Encoding utf8_encoding;
  TextEncoding& encoding() override { return utf8_encoding; }

  Utf8Validator utf8_validator() override { return validator; }

  // Made anew for each call, so that a copy of the fake uses its own files.
  IniFileProfile own_profile{this};
  ProfileFunctions& profile() override {
    if (system_profile) return *system_profile;
    own_profile = IniFileProfile(this);
    return own_profile;
  }

  RegionalFormats LoadRegionalFormats() override { return formats; }
  std::u16string LocaleName() override { return locale_name; }
  int CurrentLocalYear() override { return current_year; }
};

}  // namespace tevo::testing

#endif  // TEVO_TESTS_FAKE_PLATFORM_H_
