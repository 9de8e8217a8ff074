#ifndef TEVO_PLATFORM_WINDOWS_FILES_H_
#define TEVO_PLATFORM_WINDOWS_FILES_H_

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace tevo::windows {

// Windows' wchar_t is a UTF-16 code unit, so converting is copying.
std::wstring Wide(std::u16string_view text);
std::u16string Text(const wchar_t* text, size_t length);

// The error of the call that just failed.
OsError LastError();
// Why a call that reported failure failed; never success, even where the
// call left no error code.
OsError FailedCall();

// Closes a handle when it goes out of scope.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { Close(); }

  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

  // The error of CloseHandle, which is where some file systems report a
  // write that could not be completed.
  OsError Close() {
    if (!valid()) return {};
    const BOOL closed = CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    return closed ? OsError{} : LastError();
  }

 private:
  HANDLE handle_;
};

// Writes all of `bytes`, going on after short writes. A write that makes no
// progress without an error counts as a failed one.
OsError WriteAll(HANDLE handle, std::string_view bytes);

// Reads what is left of `handle`.
OsError ReadAll(HANDLE handle, std::string* bytes);

// The folder part of a path, its separator ("\", "/" or the ":" of a drive)
// included; empty for a bare name, which the system takes from the current
// folder.
std::wstring FolderOf(const std::wstring& path);

// A symbolic link (or junction) is followed, so that replacing the file
// replaces its target and the link stays. A dangling link, or one the system
// cannot resolve, is replaced itself.
std::wstring FollowLinks(const std::wstring& path);

// False for a device such as NUL or CON, which no file can replace.
bool IsDiskFile(const std::wstring& path);

// The version of the file open as `handle` (see FileVersion); false when
// the system cannot tell.
bool VersionOfHandle(HANDLE handle, FileVersion* version);

// The platform's files and lock over handles, each closing its handle when
// destroyed: a file written through its handle; a file on disk, read at
// offsets that it keeps itself; a named mutex, which the system gives up
// when its owner ends.
std::unique_ptr<WritableFile> WritableFileOf(HANDLE handle);
std::unique_ptr<ReadableFile> ReadableFileOf(HANDLE handle);
std::unique_ptr<FolderLock> FolderLockOf(HANDLE mutex);

}  // namespace tevo::windows

#endif  // TEVO_PLATFORM_WINDOWS_FILES_H_
