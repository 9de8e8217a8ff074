// The platform on Linux and other POSIX systems.

#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <vector>

#include "common/text.h"
#include "platform/ini_profile.h"
#include "platform/platform.h"
#include "platform/posix_encoding.h"
#include "platform/posix_locale.h"

namespace tevo {
namespace {

// The locale's categories that tevo reads: the codeset, the date, time and
// number formats, and the language of the system's error messages.
constexpr int kCategoriesUsed[] = {LC_CTYPE, LC_TIME, LC_NUMERIC, LC_MESSAGES};

// Keeps descriptors 0 to 2 taken: a file opened later must never become
// standard output by accident. A closed standard output is replaced by a
// read-only /dev/null, so that writing to it fails instead of vanishing.
void OccupyStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", O_RDONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

// The error of the call that just failed.
OsError Errno() {
  const int code = errno;
  return {code, code == ENOENT   ? OsError::kNotFound
                : code == EEXIST ? OsError::kAlreadyThere
                                 : OsError::kOther};
}

// Writes all of `bytes`, going on after short writes and interruptions.
OsError WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return Errno();
    }
    if (written == 0) return {EIO};
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return {};
}

// Writes all of `bytes` at `offset`, leaving the file offset alone.
OsError WriteAllAt(int fd, std::string_view bytes, off_t offset) {
  while (!bytes.empty()) {
    const ssize_t written = pwrite(fd, bytes.data(), bytes.size(), offset);
    if (written < 0) {
      if (errno == EINTR) continue;
      return Errno();
    }
    if (written == 0) return {EIO};
    bytes.remove_prefix(static_cast<size_t>(written));
    offset += written;
  }
  return {};
}

// The folder part of `path`, its "/" included; empty for a bare name, as
// delivery/replace_file.h and the Windows platform have it.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Whether a symbolic link may be followed, by the kernel's rule for links
// in shared folders (fs.protected_symlinks): in a world-writable folder with
// the sticky bit, only a link of the user's own or of the folder's owner.
// Without the rule, anyone who can write to /tmp could make tevo, run by
// another user, replace a file of that user's through a link.
bool MayFollow(const std::string& link, const struct stat& link_st) {
  const std::string folder_path = FolderOf(link);
  struct stat folder;
  if (stat(folder_path.empty() ? "." : folder_path.c_str(), &folder) != 0) {
    return false;
  }
  const bool shared =
      (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return !shared || link_st.st_uid == geteuid() ||
         link_st.st_uid == folder.st_uid;
}

// Follows symbolic links in the last component so that replacing the file
// replaces the link's target and the link stays. A dangling link resolves
// to the path its target would have. A link that may not be followed fails
// as creating a file there fails.
// Where the last look at `*path` saw no link, `*seen` says what it saw:
// true with `*st` filled for a file there, false for none (as stat would
// say), so that it need not be looked at again; nullopt otherwise.
OsError FollowLinks(std::string* path, struct stat* st,
                    std::optional<bool>* seen) {
  seen->reset();
  for (int depth = 0; depth < 40; ++depth) {
    if (lstat(path->c_str(), st) != 0) {
      *seen = false;
      break;
    }
    if (!S_ISLNK(st->st_mode)) {
      *seen = true;
      break;
    }
    if (!MayFollow(*path, *st)) return {EACCES};
    std::vector<char> target(4096);
    const ssize_t length =
        readlink(path->c_str(), target.data(), target.size());
    if (length < 0 || static_cast<size_t>(length) >= target.size()) break;
    std::string next(target.data(), static_cast<size_t>(length));
    *path = next.starts_with('/') ? next : FolderOf(*path) + next;
  }
  return {};
}

// A file written through its descriptor.
class PosixWritableFile : public WritableFile {
 public:
  explicit PosixWritableFile(int fd) : fd_(fd) {}
  ~PosixWritableFile() override { Close(); }

  OsError Append(std::string_view bytes) override {
    return WriteAll(fd_, bytes);
  }
  OsError WriteAt(uint64_t offset, std::string_view bytes) override {
    return WriteAllAt(fd_, bytes, static_cast<off_t>(offset));
  }
  OsError Truncate(uint64_t length) override {
    return ftruncate(fd_, static_cast<off_t>(length)) == 0 ? OsError{}
                                                           : Errno();
  }
  OsError Sync() override { return fsync(fd_) == 0 ? OsError{} : Errno(); }
  OsError Close() override {
    if (fd_ < 0) return {};
    const int closed = close(fd_);
    fd_ = -1;
    return closed == 0 ? OsError{} : Errno();
  }
  OsError Lock() override {
    while (flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) return Errno();
    }
    return {};
  }

 private:
  int fd_;
};

// The folder whose lock the process holds, open as `fd`: syncing and
// listing it goes through that descriptor rather than opening the folder
// again for each call.
struct HeldFolder {
  std::string path;
  int fd = -1;
};

// The lock of flock, which the kernel gives up with the descriptor.
class PosixFolderLock : public FolderLock {
 public:
  PosixFolderLock(int fd, HeldFolder* held) : fd_(fd), held_(held) {}
  ~PosixFolderLock() override {
    if (held_->fd == fd_) *held_ = HeldFolder();
    close(fd_);
  }

 private:
  int fd_;
  HeldFolder* held_;
};

int64_t MonotonicMs() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

FileVersion VersionOf(const struct stat& st) {
  FileVersion version;
  version.volume = static_cast<uint64_t>(st.st_dev);
  version.file = static_cast<uint64_t>(st.st_ino);
  version.size = static_cast<uint64_t>(st.st_size);
  version.write_time_unix_ms = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000 +
                               st.st_mtim.tv_nsec / 1'000'000;
  version.write_time_rest = st.st_mtim.tv_nsec % 1'000'000;
  version.change_time =
      static_cast<int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 +
      st.st_ctim.tv_nsec;
  return version;
}

// A regular file, read through its descriptor.
class PosixReadableFile : public ReadableFile {
 public:
  explicit PosixReadableFile(int fd) : fd_(fd) {}
  ~PosixReadableFile() override { close(fd_); }

  OsError Read(char* buffer, size_t size, size_t* got) override {
    for (;;) {
      const ssize_t n = read(fd_, buffer, size);
      if (n >= 0) {
        *got = static_cast<size_t>(n);
        return {};
      }
      if (errno != EINTR) return Errno();
    }
  }

  OsError ReadAt(uint64_t offset, char* buffer, size_t size) override {
    while (size > 0) {
      const ssize_t n = pread(fd_, buffer, size, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Errno();
      if (n == 0) return {EIO, OsError::kCutShort};
      buffer += n;
      size -= static_cast<size_t>(n);
      offset += static_cast<uint64_t>(n);
    }
    return {};
  }

  bool Version(FileVersion* version) override {
    struct stat st;
    if (fstat(fd_, &st) != 0) return false;
    *version = VersionOf(st);
    return true;
  }

 private:
  int fd_;
};

class PosixPlatform : public Platform, public ReplaceSteps {
 public:
  // The narrow encoding is the codeset of the process's locale, as
  // SetUpProcess left it.
  PosixPlatform()
      : encoding_(
            std::make_unique<posix::PosixTextEncoding>(nl_langinfo(CODESET))) {}

  OsError ExeFolder(std::u16string* folder) override {
    std::vector<char> buffer(4096);
    for (;;) {
      const ssize_t length =
          readlink("/proc/self/exe", buffer.data(), buffer.size());
      if (length < 0) return Errno();
      if (static_cast<size_t>(length) < buffer.size()) {
        *folder = PathText(
            FolderOf(std::string(buffer.data(), static_cast<size_t>(length))));
        return {};
      }
      buffer.resize(buffer.size() * 2);
    }
  }

  PathStyle path_style() override { return PathStyle::kPosix; }
  ReplaceSteps& replace_steps() override { return *this; }

  std::u16string ArgumentText(std::string_view argument) override {
    return PathText(argument);
  }

  std::u16string FullPath(std::u16string_view path) override {
    std::u16string joined(path);
    if (!path.starts_with(u'/')) {
      std::vector<char> cwd(4096);
      char* got;
      while ((got = getcwd(cwd.data(), cwd.size())) == nullptr &&
             errno == ERANGE) {
        cwd.resize(cwd.size() * 2);
      }
      if (got == nullptr) {
        return u"<current folder unknown: " + ErrorTextInLine(*this, Errno()) +
               u">/" + joined;
      }
      joined = PathText(cwd.data()) + u"/" + joined;
    }
    return FoldDots(joined);
  }

  std::optional<int64_t> FileWriteTimeUnixMs(
      std::u16string_view path) override {
    struct stat st;
    if (stat(NativePath(path).c_str(), &st) != 0) return std::nullopt;
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000 +
           st.st_mtim.tv_nsec / 1'000'000;
  }

  OsError FileVersionOf(std::u16string_view path,
                        FileVersion* version) override {
    struct stat st;
    if (stat(NativePath(path).c_str(), &st) != 0) return Errno();
    *version = VersionOf(st);
    return {};
  }

  OsError ReadWholeFile(std::u16string_view path, std::string* bytes) override {
    const int fd = OpenToRead(path);
    if (fd < 0) return Errno();
    const OsError error = ReadAll(fd, bytes);
    close(fd);
    return error;
  }

  OsError ReadOwnFile(std::u16string_view path, std::string* bytes) override {
    // Not followed: a link is the planted file's own way in.
    const int fd = open(NativePath(path).c_str(),
                        O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) {
      return errno == ELOOP ? OsError{ELOOP, OsError::kNotOwn} : Errno();
    }
    struct stat st;
    OsError error;
    if (fstat(fd, &st) != 0) {
      error = Errno();
    } else if (S_ISDIR(st.st_mode)) {
      error = {EISDIR};  // nothing to carry out, and no file to replace
    } else if (!S_ISREG(st.st_mode) ||
               (st.st_uid != geteuid() && st.st_uid != 0) ||
               (st.st_mode & S_IWOTH) != 0) {
      error = {EPERM, OsError::kNotOwn};
    } else {
      error = ReadAll(fd, bytes);
    }
    close(fd);
    return error;
  }

  OsError ReadSharedBytes(std::u16string_view path, uint64_t offset,
                          size_t size, std::string* bytes) override {
    const int fd = OpenToRead(path);
    if (fd < 0) return Errno();
    PosixReadableFile file(fd);
    bytes->assign(size, '\0');
    return file.ReadAt(offset, bytes->data(), size);
  }

  OsError OpenForReading(std::u16string_view path,
                         std::unique_ptr<ReadableFile>* file) override {
    const int fd = OpenToRead(path);
    if (fd < 0) return Errno();
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      *file = std::make_unique<PosixReadableFile>(fd);
      return {};
    }
    std::string bytes;
    const OsError error = ReadAll(fd, &bytes);
    close(fd);
    if (error.ok()) *file = std::make_unique<ReadableBytes>(std::move(bytes));
    return error;
  }

  OsError FindTarget(std::u16string_view path, FileTarget* target) override {
    std::string resolved = NativePath(path);
    struct stat st;
    std::optional<bool> seen;
    if (const OsError error = FollowLinks(&resolved, &st, &seen); !error.ok()) {
      return error;
    }
    target->path = PathText(resolved);
    target->exists = seen ? *seen : stat(resolved.c_str(), &st) == 0;
    target->replaceable = !target->exists || S_ISREG(st.st_mode);
    target->size = target->exists && S_ISREG(st.st_mode)
                       ? static_cast<uint64_t>(st.st_size)
                       : 0;
    target->refused = {};
    if (target->exists && S_ISDIR(st.st_mode)) {
      target->refused = {EISDIR};
    } else if (target->exists && S_ISREG(st.st_mode) &&
               ((st.st_mode & 0222) == 0 ||
                access(resolved.c_str(), W_OK) != 0)) {
      // Read-only means no write bit at all, so that root, whom the modes
      // do not stop, is refused too, as a read-only file is on Windows.
      target->refused = {EACCES};
    }
    return {};
  }

  OsError CreateNewFile(std::u16string_view path, std::u16string_view like,
                        std::unique_ptr<WritableFile>* file) override {
    const std::string native = NativePath(path);
    // The mode a new file gets from the umask, unless it replaces one.
    const int fd =
        open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC,
             0666);
    if (fd < 0) return Errno();
    auto created = std::make_unique<PosixWritableFile>(fd);
    struct stat st;
    if (!like.empty() && stat(NativePath(like).c_str(), &st) == 0) {
      if (fchmod(fd, st.st_mode & 07777) != 0) {
        const OsError error = Errno();
        created.reset();
        unlink(native.c_str());
        return error;
      }
      // Only root can give the file to the old one's owner; others keep
      // theirs.
      if (st.st_uid != geteuid() || st.st_gid != getegid()) {
        if (fchown(fd, st.st_uid, st.st_gid) != 0) { /* best effort */
        }
      }
    }
    *file = std::move(created);
    return {};
  }

  OsError OpenExistingFile(std::u16string_view path,
                           std::unique_ptr<WritableFile>* file) override {
    // A FIFO that no process reads fails at once (ENXIO) instead of holding
    // the run, and the lock, until one does; the writes then block as usual.
    const int fd = open(NativePath(path).c_str(),
                        O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return Errno();
    const int flags = fcntl(fd, F_GETFL);
    if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
      const OsError error = Errno();
      close(fd);
      return error;
    }
    *file = std::make_unique<PosixWritableFile>(fd);
    return {};
  }

  OsError RenameFile(std::u16string_view from,
                     std::u16string_view to) override {
    if (rename(NativePath(from).c_str(), NativePath(to).c_str()) != 0) {
      return Errno();
    }
    return {};
  }

  OsError SyncFolder(std::u16string_view folder) override {
    const int held = HeldDescriptor(folder);
    const int fd = held >= 0 ? held : OpenFolder(folder);
    if (fd < 0) return Errno();
    OsError error;
    // EINVAL: a file system that keeps no folder to sync.
    if (fsync(fd) != 0 && errno != EINVAL) error = Errno();
    if (fd != held) close(fd);
    return error;
  }

  OsError RemoveFile(std::u16string_view path) override {
    return unlink(NativePath(path).c_str()) == 0 ? OsError{} : Errno();
  }

  OsError ListFolder(std::u16string_view folder,
                     std::vector<std::u16string>* names) override {
    DIR* dir = nullptr;
    if (const int held = HeldDescriptor(folder); held >= 0) {
      // A copy of the descriptor, which closedir closes; it shares the
      // position, so the listing starts from the top.
      const int fd = fcntl(held, F_DUPFD_CLOEXEC, 0);
      if (fd < 0) return Errno();
      dir = fdopendir(fd);
      if (dir == nullptr) {
        const OsError error = Errno();
        close(fd);
        return error;
      }
      rewinddir(dir);
    } else {
      dir = opendir(folder.empty() ? "." : NativePath(folder).c_str());
    }
    if (dir == nullptr) return Errno();
    names->clear();
    errno = 0;
    while (const struct dirent* entry = readdir(dir)) {
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") names->push_back(PathText(name));
    }
    const OsError error = Errno();
    closedir(dir);
    return error;
  }

  OsError LockFolder(std::u16string_view folder, int64_t wait_ms,
                     std::unique_ptr<FolderLock>* lock) override {
    const int fd = OpenFolder(folder);
    if (fd < 0) return Errno();
    const int64_t deadline = MonotonicMs() + wait_ms;
    for (;;) {
      if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        *lock = std::make_unique<PosixFolderLock>(fd, &held_);
        held_ = {NativePath(folder), fd};
        return {};
      }
      if (errno != EWOULDBLOCK && errno != EINTR) {
        const OsError error = Errno();
        close(fd);
        return error;
      }
      const int64_t left = deadline - MonotonicMs();
      if (left <= 0) {
        close(fd);
        return {};
      }
      const int64_t pause = std::min<int64_t>(left, 20);
      const struct timespec nap = {0, static_cast<long>(pause) * 1'000'000};
      nanosleep(&nap, nullptr);
    }
  }

  std::u16string ErrorText(OsError error) override {
    return encoding_->DecodeNarrow(std::strerror(error.code));
  }

  bool StdoutIsConsole() override { return isatty(STDOUT_FILENO) == 1; }

  OsError WriteStdout(std::string_view bytes) override {
    return WriteAll(STDOUT_FILENO, bytes);
  }

  void WriteStderr(std::string_view bytes) override {
    WriteAll(STDERR_FILENO, bytes);
  }

  TextEncoding& encoding() override { return *encoding_; }

  Utf8Validator utf8_validator() override { return &IsWellFormedUtf8; }

  ProfileFunctions& profile() override { return profile_; }

  RegionalFormats LoadRegionalFormats() override {
    // The codeset decodes the items of time and numbers.
    constexpr int kMask = LC_CTYPE_MASK | LC_TIME_MASK | LC_NUMERIC_MASK;
    locale_t locale = newlocale(kMask, "", nullptr);
    if (locale == nullptr) locale = newlocale(kMask, "C", nullptr);
    if (locale == nullptr) return RegionalFormats();
    RegionalFormats formats =
        MapPosixLocale(posix::ReadPosixLocaleItems(locale));
    freelocale(locale);
    return formats;
  }

  std::u16string LocaleName() override {
    // As setlocale and newlocale choose it for the time formats; a name the
    // machine lacks leaves "C" in place.
    const char* name = "";
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
      const char* value = std::getenv(variable);
      if (value != nullptr && *value != '\0') {
        name = value;
        break;
      }
    }
    if (*name == '\0') return u"C";
    locale_t locale = newlocale(LC_TIME_MASK, name, nullptr);
    if (locale == nullptr) return u"C";
    freelocale(locale);
    return encoding_->DecodeNarrow(name);
  }

  OsError CheckFolderWritable(std::u16string_view folder) override {
    const std::string path = folder.empty() ? "." : NativePath(folder);
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return Errno();
    if (!S_ISDIR(st.st_mode)) return {ENOTDIR};
    if (access(path.c_str(), W_OK | X_OK) != 0) return Errno();
    return {};
  }

  int CurrentLocalYear() override {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
  }

 private:
  // The descriptor of the locked folder where `folder` names it as the
  // lock did, else -1.
  int HeldDescriptor(std::u16string_view folder) {
    if (held_.fd < 0 || folder.empty()) return -1;
    return NativePath(folder) == held_.path ? held_.fd : -1;
  }

  int OpenFolder(std::u16string_view folder) {
    return open(folder.empty() ? "." : NativePath(folder).c_str(),
                O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }

  // Without waiting: a FIFO that no process writes would hold the run
  // (and the setup's lock) for ever. Once open, reads wait as usual, so a
  // FIFO with a writer is read to its end and one without reads as empty.
  int OpenToRead(std::u16string_view path) {
    const int fd =
        open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
      const int flags = fcntl(fd, F_GETFL);
      if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
        const OsError error = Errno();
        close(fd);
        errno = error.code;
        return -1;
      }
    }
    return fd;
  }

  // Reads what is left of `fd`. A folder fails as reading it would.
  static OsError ReadAll(int fd, std::string* bytes) {
    struct stat st;
    if (fstat(fd, &st) != 0) return Errno();
    if (S_ISDIR(st.st_mode)) return {EISDIR};
    bytes->clear();
    if (S_ISREG(st.st_mode)) bytes->reserve(static_cast<size_t>(st.st_size));
    char chunk[1 << 16];
    for (;;) {
      const ssize_t got = read(fd, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return Errno();
      if (got == 0) return {};
      bytes->append(chunk, static_cast<size_t>(got));
    }
  }

  // Paths are bytes on POSIX. Bytes that the narrow encoding cannot read are
  // carried through the UTF-16 text as the lone surrogates U+DC80..U+DCFF,
  // so that every path comes back to the same bytes.
  std::u16string PathText(std::string_view bytes) {
    std::u16string text;
    size_t start = 0;
    auto flush = [&](size_t end) {
      if (end > start) {
        text += encoding_->DecodeNarrow(bytes.substr(start, end - start));
      }
    };
    if (encoding_->NarrowIsUtf8()) {
      for (size_t i = 0; i < bytes.size();) {
        const size_t length = Utf8SequenceLength(bytes.substr(i));
        if (length == 0) {
          flush(i);
          text.push_back(static_cast<char16_t>(
              0xDC00 | static_cast<unsigned char>(bytes[i])));
          start = ++i;
        } else {
          i += length;
        }
      }
    } else {
      for (size_t i = 0; i < bytes.size(); ++i) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) continue;
        flush(i);
        text.push_back(static_cast<char16_t>(
            0xDC00 | static_cast<unsigned char>(bytes[i])));
        start = i + 1;
      }
    }
    flush(bytes.size());
    return text;
  }

  std::string NativePath(std::u16string_view text) {
    std::string bytes;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] >= 0xDC80 && text[i] <= 0xDCFF) {
        bytes += encoding_->EncodeNarrow(text.substr(start, i - start));
        bytes.push_back(static_cast<char>(text[i] & 0xFF));
        start = i + 1;
      }
    }
    bytes += encoding_->EncodeNarrow(text.substr(start));
    return bytes;
  }

  std::unique_ptr<posix::PosixTextEncoding> encoding_;
  IniFileProfile profile_{this};
  HeldFolder held_;
};

}  // namespace

void SetUpProcess() {
  OccupyStandardDescriptors();
  // A reader that went away must fail the write, not kill the process.
  std::signal(SIGPIPE, SIG_IGN);
  // The environment selects the locale; a locale the machine lacks leaves
  // "C" in place, as setlocale does. Only the categories that tevo reads are
  // loaded: each costs a small run some files and fresh pages.
  for (const int category : kCategoriesUsed) setlocale(category, "");
}

std::vector<std::string> ProcessArguments(int argc, char* argv[]) {
  if (argc < 1) return {};
  return std::vector<std::string>(argv + 1, argv + argc);
}

std::unique_ptr<Platform> NewSystemPlatform() {
  return std::make_unique<PosixPlatform>();
}

}  // namespace tevo
