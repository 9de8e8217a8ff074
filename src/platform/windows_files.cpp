// The Windows platform's files: handles, reading and writing, links.

#include "platform/windows_files.h"

#include <algorithm>
#include <vector>

namespace tevo::windows {
namespace {

// A file written through its handle.
class WindowsWritableFile : public WritableFile {
 public:
  explicit WindowsWritableFile(HANDLE handle) : handle_(handle) {}

  OsError Append(std::string_view bytes) override {
    return WriteAll(handle_.get(), bytes);
  }

  // Moves the file pointer too, which the callers never rely on.
  OsError WriteAt(uint64_t offset, std::string_view bytes) override {
    while (!bytes.empty()) {
      OVERLAPPED at = {};
      at.Offset = static_cast<DWORD>(offset);
      at.OffsetHigh = static_cast<DWORD>(offset >> 32);
      const DWORD chunk =
          static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
      DWORD written = 0;
      if (!WriteFile(handle_.get(), bytes.data(), chunk, &written, &at)) {
        return LastError();
      }
      if (written == 0) return {ERROR_WRITE_FAULT};
      bytes.remove_prefix(written);
      offset += written;
    }
    return {};
  }

  OsError Truncate(uint64_t length) override {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(length);
    if (!SetFilePointerEx(handle_.get(), at, nullptr, FILE_BEGIN) ||
        !SetEndOfFile(handle_.get())) {
      return LastError();
    }
    return {};
  }

  OsError Sync() override {
    return FlushFileBuffers(handle_.get()) ? OsError{} : LastError();
  }

  OsError Close() override { return handle_.Close(); }

  // A byte far past any content: Windows' locks keep others from the bytes
  // they cover, and readers of the file must not be kept from any.
  OsError Lock() override {
    OVERLAPPED at = {};
    at.Offset = 0xFFFFFFFEu;
    at.OffsetHigh = 0x7FFFFFFFu;
    if (!LockFileEx(handle_.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) {
      return LastError();
    }
    return {};
  }

 private:
  Handle handle_;
};

// A named mutex, which the system gives up when its owner ends.
class WindowsFolderLock : public FolderLock {
 public:
  explicit WindowsFolderLock(HANDLE mutex) : mutex_(mutex) {}
  ~WindowsFolderLock() override {
    ReleaseMutex(mutex_);
    CloseHandle(mutex_);
  }

 private:
  HANDLE mutex_;
};

// A file on disk, read at offsets that it keeps itself, so that forward
// reads and reads at an offset never disturb each other.
class WindowsReadableFile : public ReadableFile {
 public:
  explicit WindowsReadableFile(HANDLE handle) : handle_(handle) {}

  OsError Read(char* buffer, size_t size, size_t* got) override {
    *got = 0;
    const OsError error = ReadBlock(position_, buffer, size, got);
    position_ += *got;
    return error;
  }

  OsError ReadAt(uint64_t offset, char* buffer, size_t size) override {
    while (size > 0) {
      size_t got = 0;
      const OsError error = ReadBlock(offset, buffer, size, &got);
      if (!error.ok()) return error;
      if (got == 0) return {ERROR_HANDLE_EOF, OsError::kCutShort};
      buffer += got;
      size -= got;
      offset += got;
    }
    return {};
  }

  bool Version(FileVersion* version) override {
    return VersionOfHandle(handle_.get(), version);
  }

 private:
  OsError ReadBlock(uint64_t offset, char* buffer, size_t size, size_t* got) {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD read = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
    if (!ReadFile(handle_.get(), buffer, wanted, &read, &at)) {
      if (GetLastError() == ERROR_HANDLE_EOF) return {};
      return LastError();
    }
    *got = read;
    return {};
  }

  Handle handle_;
  uint64_t position_ = 0;
};

}  // namespace

// Windows' wchar_t is a UTF-16 code unit, so converting is copying.
std::wstring Wide(std::u16string_view text) {
  return std::wstring(text.begin(), text.end());
}

std::u16string Text(const wchar_t* text, size_t length) {
  return std::u16string(text, text + length);
}

// The error of the call that just failed.
OsError LastError() {
  const DWORD code = GetLastError();
  return {static_cast<int>(code),
          code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND
              ? OsError::kNotFound
          : code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS
              ? OsError::kAlreadyThere
              : OsError::kOther};
}

// Writes all of `bytes`, going on after short writes. A write that makes no
// progress without an error counts as a failed one.
OsError WriteAll(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk =
        static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr)) {
      return LastError();
    }
    if (written == 0) return {ERROR_WRITE_FAULT};
    bytes.remove_prefix(written);
  }
  return {};
}

// The folder part of a path, its separator ("\", "/" or the ":" of a drive)
// included; empty for a bare name, which the system takes from the current
// folder.
std::wstring FolderOf(const std::wstring& path) {
  const size_t cut = path.find_last_of(L"\\/:");
  return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
}

// A symbolic link (or junction) is followed, so that replacing the file
// replaces its target and the link stays. A dangling link, or one the system
// cannot resolve, is replaced itself.
std::wstring FollowLinks(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return path;
  }
  Handle file(CreateFileW(
      path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) return path;
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (;;) {
    const DWORD length = GetFinalPathNameByHandleW(
        file.get(), buffer.data(), static_cast<DWORD>(buffer.size()),
        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return path;
    if (length < buffer.size()) return std::wstring(buffer.data(), length);
    buffer.resize(length + 1);
  }
}

// Why a call that reported failure failed; never success, even where the
// call left no error code.
OsError FailedCall() {
  const DWORD code = GetLastError();
  return {static_cast<int>(code != 0 ? code : ERROR_WRITE_FAULT)};
}

// False for a device such as NUL or CON, which no file can replace.
bool IsDiskFile(const std::wstring& path) {
  Handle file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr, OPEN_EXISTING, 0, nullptr));
  return !file.valid() || GetFileType(file.get()) == FILE_TYPE_DISK;
}

// Reads what is left of `handle`.
OsError ReadAll(HANDLE handle, std::string* bytes) {
  bytes->clear();
  LARGE_INTEGER size;
  if (GetFileSizeEx(handle, &size) && size.QuadPart > 0) {
    bytes->reserve(static_cast<size_t>(size.QuadPart));
  }
  std::vector<char> chunk(1 << 16);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(handle, chunk.data(), static_cast<DWORD>(chunk.size()), &got,
                  nullptr)) {
      return LastError();
    }
    if (got == 0) return {};
    bytes->append(chunk.data(), got);
  }
}

std::unique_ptr<WritableFile> WritableFileOf(HANDLE handle) {
  return std::make_unique<WindowsWritableFile>(handle);
}

bool VersionOfHandle(HANDLE handle, FileVersion* version) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return false;
  // 100-nanosecond units since 1601-01-01, 11,644,473,600 s before 1970.
  const uint64_t ticks =
      (static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
      info.ftLastWriteTime.dwLowDateTime;
  version->volume = info.dwVolumeSerialNumber;
  version->file =
      (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  version->size =
      (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  version->write_time_unix_ms =
      static_cast<int64_t>(ticks / 10'000) - 11'644'473'600'000;
  version->write_time_rest = static_cast<int64_t>(ticks % 10'000);
  // Writers are shut out while tevo reads, but a file can change between
  // two looks at it; its change time tells a rewrite that kept the size and
  // set the last-write time back.
  FILE_BASIC_INFO basic;
  if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &basic,
                                    sizeof basic)) {
    return false;
  }
  version->change_time = basic.ChangeTime.QuadPart;
  return true;
}

std::unique_ptr<ReadableFile> ReadableFileOf(HANDLE handle) {
  return std::make_unique<WindowsReadableFile>(handle);
}

std::unique_ptr<FolderLock> FolderLockOf(HANDLE mutex) {
  return std::make_unique<WindowsFolderLock>(mutex);
}

}  // namespace tevo::windows
