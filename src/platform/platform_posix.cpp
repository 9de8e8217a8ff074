// The platform on Linux and other POSIX systems.

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "common/text.h"
#include "platform/platform.h"
#include "platform/posix_encoding.h"
#include "platform/posix_locale.h"

namespace tevo {
namespace {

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

// Writes all of `bytes`, going on after short writes and interruptions.
OsError WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return {errno};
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
      return {errno};
    }
    if (written == 0) return {EIO};
    bytes.remove_prefix(static_cast<size_t>(written));
    offset += written;
  }
  return {};
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links in the last component so that replacing the file
// replaces the link's target and the link stays. A dangling link resolves
// to the path its target would have.
std::string FollowLinks(std::string path) {
  for (int depth = 0; depth < 40; ++depth) {
    std::vector<char> target(4096);
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<size_t>(length) >= target.size()) break;
    std::string next(target.data(), static_cast<size_t>(length));
    path = next.starts_with('/') ? next : FolderOf(path) + next;
  }
  return path;
}

mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// Replaces a file by renaming a complete temporary file over it, or, where
// no temporary file can stand in (a device, a pipe, a folder that takes no
// new file), by writing the file itself on Commit.
class PosixStagedFile : public StagedFile {
 public:
  // Content goes into `temp`, open as `fd`, which replaces `target` on
  // Commit; `mode`, `uid` and `gid` are what the replaced file had (uid -1
  // for a new file).
  PosixStagedFile(std::string target, std::string temp, int fd, mode_t mode,
                  uid_t uid, gid_t gid)
      : target_(std::move(target)),
        temp_(std::move(temp)),
        fd_(fd),
        mode_(mode),
        uid_(uid),
        gid_(gid) {}

  // Content is held until Commit writes it into `target` itself, open as
  // `fd`; `old_size` is the length of a regular file, -1 for anything else.
  PosixStagedFile(std::string target, int fd, off_t old_size)
      : target_(std::move(target)), fd_(fd), old_size_(old_size) {}

  ~PosixStagedFile() override {
    if (fd_ >= 0) {
      // Dropped before Commit: a grown file gets its old length back.
      if (grown_ && ftruncate(fd_, old_size_) != 0) { /* best effort */
      }
      close(fd_);
    }
    if (!temp_.empty()) unlink(temp_.c_str());
  }

  OsError Append(std::string_view bytes) override {
    if (!in_place()) return WriteAll(fd_, bytes);
    content_.append(bytes);
    return {};
  }

  OsError Seal() override {
    if (in_place()) return ClaimLength();
    OsError error;
    if (fchmod(fd_, mode_) != 0) error = {errno};
    if (error.ok() && uid_ != static_cast<uid_t>(-1) &&
        (uid_ != geteuid() || gid_ != getegid())) {
      // Only root can give the file back to its owner; others keep theirs.
      if (fchown(fd_, uid_, gid_) != 0) { /* best effort */
      }
    }
    if (error.ok() && fsync(fd_) != 0) error = {errno};
    if (close(fd_) != 0 && error.ok()) error = {errno};
    fd_ = -1;
    return error;
  }

  OsError Commit() override {
    if (!in_place()) {
      if (rename(temp_.c_str(), target_.c_str()) != 0) return {errno};
      temp_.clear();
      return {};
    }
    OsError error;
    if (old_size_ < 0) {
      error = WriteAll(fd_, content_);
    } else {
      // The part past the old length is written already, so this overwrite
      // takes no new space and cannot run into a full disk half-way.
      const std::string_view head = std::string_view(content_).substr(
          0, static_cast<size_t>(std::min(Length(), old_size_)));
      error = WriteAllAt(fd_, head, 0);
      if (error.ok() && Length() < old_size_ && ftruncate(fd_, Length()) != 0) {
        error = {errno};
      }
    }
    grown_ = false;
    if (close(fd_) != 0 && error.ok()) error = {errno};
    fd_ = -1;
    return error;
  }

 private:
  bool in_place() const { return temp_.empty(); }
  off_t Length() const { return static_cast<off_t>(content_.size()); }

  // A regular file grows to its new length before the run goes on: a full
  // disk then fails here, with the file as it was, and not the overwrite on
  // Commit, which would leave it half-written after the rest of the run has
  // gone ahead.
  OsError ClaimLength() {
    if (old_size_ < 0 || Length() <= old_size_) return {};
    const OsError error = WriteAllAt(
        fd_, std::string_view(content_).substr(static_cast<size_t>(old_size_)),
        old_size_);
    grown_ = true;  // in part, perhaps, even when it failed
    return error;
  }

  std::string target_;
  std::string temp_;  // empty when writing in place
  int fd_;            // the temporary file's, or the target's in place
  mode_t mode_ = 0;
  uid_t uid_ = static_cast<uid_t>(-1);
  gid_t gid_ = static_cast<gid_t>(-1);
  std::string content_;  // in place only
  off_t old_size_ = -1;
  bool grown_ = false;
};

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
      if (errno != EINTR) return {errno};
    }
  }

  OsError ReadAt(uint64_t offset, char* buffer, size_t size) override {
    while (size > 0) {
      const ssize_t n = pread(fd_, buffer, size, static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return {errno};
      if (n == 0) return {EIO};  // the file has become shorter
      buffer += n;
      size -= static_cast<size_t>(n);
      offset += static_cast<uint64_t>(n);
    }
    return {};
  }

 private:
  int fd_;
};

class PosixPlatform : public Platform {
 public:
  PosixPlatform() {
    OccupyStandardDescriptors();
    // A reader that went away must fail the write, not kill the process.
    std::signal(SIGPIPE, SIG_IGN);
    // The environment selects the locale; a locale the machine lacks leaves
    // "C" in place, as setlocale does.
    setlocale(LC_ALL, "");
    codeset_ = nl_langinfo(CODESET);
    utf8_ = posix::IsUtf8Codeset(codeset_);
  }

  std::u16string ExeFolder() override {
    std::vector<char> buffer(4096);
    for (;;) {
      const ssize_t length =
          readlink("/proc/self/exe", buffer.data(), buffer.size());
      if (length < 0) return u"./";
      if (static_cast<size_t>(length) < buffer.size()) {
        return PathText(
            FolderOf(std::string(buffer.data(), static_cast<size_t>(length))));
      }
      buffer.resize(buffer.size() * 2);
    }
  }

  PathStyle path_style() override { return PathStyle::kPosix; }

  std::u16string FullPath(std::u16string_view path) override {
    std::u16string joined(path);
    if (!path.starts_with(u'/')) {
      std::vector<char> cwd(4096);
      while (getcwd(cwd.data(), cwd.size()) == nullptr && errno == ERANGE) {
        cwd.resize(cwd.size() * 2);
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

  OsError ReadWholeFile(std::u16string_view path, std::string* bytes) override {
    const int fd = OpenToRead(path);
    if (fd < 0) return {errno};
    const OsError error = ReadAll(fd, bytes);
    close(fd);
    return error;
  }

  OsError OpenForReading(std::u16string_view path,
                         std::unique_ptr<ReadableFile>* file) override {
    const int fd = OpenToRead(path);
    if (fd < 0) return {errno};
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

  OsError BeginStaging(std::u16string_view path,
                       std::unique_ptr<StagedFile>* staged) override {
    const std::string target = FollowLinks(NativePath(path));
    struct stat st;
    const bool exists = stat(target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return {EISDIR};
    // Read-only means no write bit at all, so that root, whom the modes do
    // not stop, is refused too, as a read-only file is on Windows.
    if (exists && S_ISREG(st.st_mode) &&
        ((st.st_mode & 0222) == 0 || access(target.c_str(), W_OK) != 0)) {
      return {EACCES};
    }
    if (exists && !S_ISREG(st.st_mode)) return StageInPlace(target, staged);

    std::string temp = FolderOf(target) + "." + NameOf(target) + ".tevo-XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
      const int create_error = errno;
      // A folder that takes no new file can still hold a writable file.
      if (exists) return StageInPlace(target, staged);
      return {create_error};
    }
    if (exists) {
      *staged = std::make_unique<PosixStagedFile>(
          target, temp, fd, st.st_mode & 07777, st.st_uid, st.st_gid);
    } else {
      *staged = std::make_unique<PosixStagedFile>(
          target, temp, fd, 0666 & ~CurrentUmask(), static_cast<uid_t>(-1),
          static_cast<gid_t>(-1));
    }
    return {};
  }

  bool IsNotFound(OsError error) override { return error.code == ENOENT; }

  std::u16string ErrorText(OsError error) override {
    return DecodeNarrow(std::strerror(error.code));
  }

  bool StdoutIsConsole() override { return isatty(STDOUT_FILENO) == 1; }

  OsError WriteStdout(std::string_view bytes) override {
    return WriteAll(STDOUT_FILENO, bytes);
  }

  void WriteStderr(std::string_view bytes) override {
    WriteAll(STDERR_FILENO, bytes);
  }

  bool NarrowIsUtf8() override { return utf8_; }

  std::string EncodeNarrow(std::u16string_view text) override {
    return posix::EncodeText(text, codeset_);
  }

  void AppendNarrow(std::u16string_view text, std::string* out) override {
    if (utf8_) {
      AppendUtf8(text, out);
    } else {
      out->append(posix::EncodeText(text, codeset_));
    }
  }

  void AppendConsole(std::u16string_view text, std::string* out) override {
    AppendNarrow(text, out);
  }

  std::u16string DecodeNarrow(std::string_view bytes) override {
    return posix::DecodeText(bytes, codeset_);
  }

  RegionalFormats LoadRegionalFormats() override {
    locale_t locale = newlocale(LC_ALL_MASK, "", nullptr);
    if (locale == nullptr) locale = newlocale(LC_ALL_MASK, "C", nullptr);
    if (locale == nullptr) return RegionalFormats();
    RegionalFormats formats =
        MapPosixLocale(posix::ReadPosixLocaleItems(locale));
    freelocale(locale);
    return formats;
  }

  int CurrentLocalYear() override {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
  }

 private:
  OsError StageInPlace(const std::string& target,
                       std::unique_ptr<StagedFile>* staged) {
    const int fd = open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return {errno};
    struct stat st;
    const off_t old_size =
        fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : -1;
    *staged = std::make_unique<PosixStagedFile>(target, fd, old_size);
    return {};
  }

  int OpenToRead(std::u16string_view path) {
    return open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
  }

  // Reads what is left of `fd`. A folder fails as reading it would.
  static OsError ReadAll(int fd, std::string* bytes) {
    struct stat st;
    if (fstat(fd, &st) != 0) return {errno};
    if (S_ISDIR(st.st_mode)) return {EISDIR};
    bytes->clear();
    if (S_ISREG(st.st_mode)) bytes->reserve(static_cast<size_t>(st.st_size));
    char chunk[1 << 16];
    for (;;) {
      const ssize_t got = read(fd, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return {errno};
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
      if (end > start) text += DecodeNarrow(bytes.substr(start, end - start));
    };
    if (utf8_) {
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
        bytes += EncodeNarrow(text.substr(start, i - start));
        bytes.push_back(static_cast<char>(text[i] & 0xFF));
        start = i + 1;
      }
    }
    bytes += EncodeNarrow(text.substr(start));
    return bytes;
  }

  // Folds "." and ".." of an absolute path as text, without asking the file
  // system about links.
  static std::u16string FoldDots(std::u16string_view path) {
    std::vector<std::u16string_view> parts;
    size_t pos = 1;
    while (pos <= path.size()) {
      size_t end = path.find(u'/', pos);
      if (end == path.npos) end = path.size();
      const std::u16string_view part = path.substr(pos, end - pos);
      if (part == u"..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != u".") {
        parts.push_back(part);
      }
      pos = end + 1;
    }
    std::u16string folded;
    for (const auto part : parts) (folded += u'/') += part;
    if (folded.empty() || path.ends_with(u'/')) folded += u'/';
    return folded;
  }

  std::string codeset_;
  bool utf8_ = false;
};

}  // namespace

Platform& DefaultPlatform() {
  static PosixPlatform platform;
  return platform;
}

}  // namespace tevo
