// The platform on Windows: the Win32 calls themselves.

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <climits>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "common/date_time.h"
#include "common/text.h"
#include "platform/ini_profile.h"
#include "platform/platform.h"
#include "platform/windows_encoding.h"
#include "platform/windows_files.h"
#include "platform/windows_locale.h"
#include "platform/windows_profile.h"

namespace tevo {
namespace {

using namespace windows;

// Milliseconds since 1970-01-01 of a date and time.
int64_t UnixMs(const SYSTEMTIME& time) {
  // Subtracting the day number of 1970-01-01 makes that date day 0, so dates before it give
  // negative results.
  const int64_t days =
      DayNumber(time.wYear, time.wMonth, time.wDay) - DayNumber(1970, 1, 1);
  // 01:02:03.004 on day 0 gives ((1 * 60 + 2) * 60 + 3) * 1000 + 4 = 3,723,004.
  return days * kMsPerDay +
         ((time.wHour * 60LL + time.wMinute) * 60 + time.wSecond) * 1000 +
         time.wMilliseconds;
}

class WindowsPlatform : public Platform, public ReplaceSteps {
 public:
  OsError ExeFolder(std::u16string* folder) override {
    // 261 units: a path of up to 260 characters and its terminator. A
    // longer path comes back cut, which the settings file then names.
    wchar_t buffer[261];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, 261);
    if (length == 0) return FailedCall();
    // For a cut path the returned length is the whole buffer, 261, terminator included; wcsnlen
    // stops at the terminator, so that it does not end up inside the string.
    const std::wstring path =
        FolderOf(std::wstring(buffer, wcsnlen(buffer, length)));
    *folder = Text(path.data(), path.size());
    return {};
  }

  PathStyle path_style() override { return PathStyle::kWindows; }
  ReplaceSteps& replace_steps() override { return *this; }

  std::u16string ArgumentText(std::string_view argument) override {
    return FromUtf8(argument);
  }

  // There is no error result: when the system call fails, the reason stands in the returned string
  // in front of the path as it was given.
  std::u16string FullPath(std::u16string_view path) override {
    const std::wstring wide = Wide(path);
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    for (;;) {
      // The result has two meanings: the length without the terminator if the path fitted, or the
      // size needed with the terminator if it did not.
      const DWORD length =
          GetFullPathNameW(wide.c_str(), static_cast<DWORD>(buffer.size()),
                           buffer.data(), nullptr);
      if (length == 0) {
        return u"<current folder unknown: " +
               ErrorTextInLine(*this, FailedCall()) + u">\\" +
               std::u16string(path);
      }
      // Hence the strict comparison. A path of 300 characters returns 301 against a buffer of 261;
      // the buffer grows to 301, and the next call returns 300, which is less. It is a loop
      // because the current folder may change between two calls.
      if (length < buffer.size()) return Text(buffer.data(), length);
      buffer.resize(length);
    }
  }

  std::optional<int64_t> FileWriteTimeUnixMs(
      std::u16string_view path) override {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard,
                              &data)) {
      // Any failure gives no time, not just a missing file.
      return std::nullopt;
    }
    // Calendar fields to the millisecond; what lies below it is dropped.
    SYSTEMTIME time;
    // File times are in UTC and this call keeps them so, which UnixMs relies on; no time zone is
    // applied.
    if (!FileTimeToSystemTime(&data.ftLastWriteTime, &time)) {
      return std::nullopt;
    }
    return UnixMs(time);
  }

  // FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened too; CreateFileW refuses folders without
  // it.
  OsError FileVersionOf(std::u16string_view path,
                        FileVersion* version) override {
    // Opened for its attributes alone, which shuts out no one.
    Handle file(CreateFileW(
        Wide(path).c_str(), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) return LastError();
    if (!VersionOfHandle(file.get(), version)) return FailedCall();
    return {};
  }

  OsError ReadWholeFile(std::u16string_view path, std::string* bytes) override {
    Handle file(OpenToRead(path));
    if (!file.valid()) return LastError();
    return ReadAll(file.get(), bytes);
  }

  // Windows keeps no owner as POSIX does: a regular file on disk that is no
  // link (a reparse point, not followed) is the user's own.
  OsError ReadOwnFile(std::u16string_view path, std::string* bytes) override {
    Handle file(CreateFileW(
        Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
        nullptr));
    if (!file.valid()) return LastError();
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file.get(), &info)) return LastError();
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return {ERROR_ACCESS_DENIED};
    }
    if (GetFileType(file.get()) != FILE_TYPE_DISK ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      return {ERROR_ACCESS_DENIED, OsError::kNotOwn};
    }
    return ReadAll(file.get(), bytes);
  }

  OsError ReadSharedBytes(std::u16string_view path, uint64_t offset,
                          size_t size, std::string* bytes) override {
    const HANDLE handle =
        CreateFileW(Wide(path).c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return LastError();
    const std::unique_ptr<ReadableFile> file = ReadableFileOf(handle);
    bytes->assign(size, '\0');
    return file->ReadAt(offset, bytes->data(), size);
  }

  OsError OpenForReading(std::u16string_view path,
                         std::unique_ptr<ReadableFile>* file) override {
    const HANDLE handle = OpenToRead(path);
    if (handle == INVALID_HANDLE_VALUE) return LastError();
    // A file on disk is handed on as an open handle and read later. Anything else, such as a pipe,
    // is read to its end here and served from memory.
    if (GetFileType(handle) == FILE_TYPE_DISK) {
      *file = ReadableFileOf(handle);
      return {};
    }
    Handle device(handle);
    std::string bytes;
    const OsError error = ReadAll(device.get(), &bytes);
    // On a failed read *file is left as it was, and the bytes read so far are dropped.
    if (error.ok()) {
      *file = std::make_unique<ReadableBytes>(
          std::move(bytes), OsError{ERROR_HANDLE_EOF, OsError::kCutShort});
    }
    return error;
  }

  // No rule for links in shared folders is needed here: Windows has no
  // folder that anyone may write to and only owners may delete from.
  OsError FindTarget(std::u16string_view path, FileTarget* target) override {
    // Links are resolved first because renaming a file onto a link would replace the link itself
    // and leave the file behind it unchanged.
    const std::wstring resolved = FollowLinks(Wide(path));
    target->path = Text(resolved.data(), resolved.size());
    WIN32_FILE_ATTRIBUTE_DATA data;
    // If this call fails, data stays unset, so each later use of it depends on target->exists.
    target->exists = GetFileAttributesExW(resolved.c_str(),
                                          GetFileExInfoStandard, &data) != 0;
    target->replaceable = !target->exists || IsDiskFile(resolved);
    // The size comes in two 32-bit halves: high 1 and low 5 make 4,294,967,301. The cast must come
    // before the shift, since a 32-bit value cannot be shifted by 32.
    target->size = target->exists
                       ? (static_cast<uint64_t>(data.nFileSizeHigh) << 32) |
                             data.nFileSizeLow
                       : 0;
    target->refused = {};
    // A folder or a read-only file is reported through target->refused, while the method itself
    // still returns success.
    if (target->exists && (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY |
                                                    FILE_ATTRIBUTE_READONLY))) {
      target->refused = {ERROR_ACCESS_DENIED};
    }
    return {};
  }

  // Shared with nobody while it is written, so that nobody sees it before
  // it is complete.
  OsError CreateNewFile(std::u16string_view path, std::u16string_view,
                        std::unique_ptr<WritableFile>* file) override {
    // CREATE_NEW fails if the name is already taken, so an existing file is never overwritten
    // here.
    const HANDLE handle =
        CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return LastError();
    *file = WritableFileOf(handle);
    return {};
  }

  // Shared, as on POSIX: a history that several stations append to is
  // open in each of their runs at once, which take turns by its lock.
  OsError OpenExistingFile(std::u16string_view path,
                           std::unique_ptr<WritableFile>* file) override {
    const HANDLE handle = CreateFileW(
        Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return LastError();
    *file = WritableFileOf(handle);
    return {};
  }

  // Written through, so the move is on disk when the call returns.
  OsError RenameFile(std::u16string_view from,
                     std::u16string_view to) override {
    // MOVEFILE_COPY_ALLOWED is left out, so a move to another volume fails instead of turning into
    // a copy that could stop halfway.
    if (!MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return LastError();
    }
    return {};
  }

  // RenameFile's moves are on disk already.
  OsError SyncFolder(std::u16string_view) override { return {}; }

  OsError RemoveFile(std::u16string_view path) override {
    return DeleteFileW(Wide(path).c_str()) ? OsError{} : LastError();
  }

  OsError ListFolder(std::u16string_view folder,
                     std::vector<std::u16string>* names) override {
    WIN32_FIND_DATAW found;
    // The folder must end in a separator: "C:\data\" searches "C:\data\*", whereas "C:\data" would
    // search for neighbours whose names begin with "data". Subfolders are listed along with files.
    const HANDLE search = FindFirstFileW((Wide(folder) + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return LastError();
    names->clear();
    do {
      const std::wstring name = found.cFileName;
      if (name != L"." && name != L"..") {
        names->push_back(Text(name.data(), name.size()));
      }
    } while (FindNextFileW(search, &found));
    // FindNextFileW returns zero both at the end and on failure, and the last error alone tells
    // them apart. It must be read before FindClose, which may overwrite it. After a failure, names
    // holds what was found until then.
    const OsError error =
        GetLastError() == ERROR_NO_MORE_FILES ? OsError{} : LastError();
    FindClose(search);
    return error;
  }

  // A mutex named after the folder, in the namespace that all sessions
  // share where the user may make one there, so that a scheduled run and
  // one by hand exclude each other.
  OsError LockFolder(std::u16string_view folder, int64_t wait_ms,
                     std::unique_ptr<FolderLock>* lock) override {
    // Different spellings of one folder must give one name. The full path removes relative forms,
    // slashes replace backslashes, which a mutex name may hold only after its namespace prefix,
    // and upper case is needed because mutex names are case-sensitive. "C:\Data" becomes
    // "Global\tevo C:/DATA".
    std::wstring name = Wide(FullPath(folder));
    std::replace(name.begin(), name.end(), L'\\', L'/');
    CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
    // If the mutex exists already, this opens it. FALSE means it is not owned yet; the wait below
    // takes it.
    HANDLE mutex =
        CreateMutexW(nullptr, FALSE, (L"Global\\tevo " + name).c_str());
    if (mutex == nullptr && GetLastError() == ERROR_ACCESS_DENIED) {
      mutex = CreateMutexW(nullptr, FALSE, (L"Local\\tevo " + name).c_str());
    }
    if (mutex == nullptr) return LastError();
    // INFINITE is 0xFFFFFFFF, so the cap keeps a long wait finite, at most about 49.7 days;
    // without it, 4,294,967,296 ms would be cut to 0. A mutex belongs to a thread, so a thread
    // that holds it already gets it again at once.
    const DWORD waited = WaitForSingleObject(
        mutex, static_cast<DWORD>(std::min<int64_t>(wait_ms, INFINITE - 1)));
    // Abandoned: its owner ended without giving it up, and it is ours now.
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
      *lock = FolderLockOf(mutex);
      return {};
    }
    // Running out of time is not an error: the result is success with *lock untouched, and the
    // caller has to look at *lock to know. The error is read before CloseHandle can change it.
    const OsError error = waited == WAIT_TIMEOUT ? OsError{} : LastError();
    CloseHandle(mutex);
    return error;
  }

  Utf8Validator utf8_validator() override { return &IsWellFormedUtf8BySystem; }

  ProfileFunctions& profile() override { return profile_; }

  std::u16string ErrorText(OsError error) override {
    wchar_t* message = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in message, hence
    // the cast and the LocalFree. IGNORE_INSERTS leaves placeholders such as %1 as they are, since
    // no arguments are passed.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
            FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error.code), 0,
        reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    // A code that the system has no message for gives an empty string.
    if (length == 0 || message == nullptr) return std::u16string();
    std::u16string text = Text(message, length);
    LocalFree(message);
    return text;
  }

  bool StdoutIsConsole() override {
    // Output redirected to a file or a pipe has another type.
    return GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_CHAR;
  }

  OsError WriteStdout(std::string_view bytes) override {
    return WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), bytes);
  }

  void WriteStderr(std::string_view bytes) override {
    // A failure is dropped here, as the method has no result to report it in.
    WriteAll(GetStdHandle(STD_ERROR_HANDLE), bytes);
  }

  TextEncoding& encoding() override { return encoding_; }

  RegionalFormats LoadRegionalFormats() override {
    RegionalFormats formats =
        windows::MapWindowsLocale(ReadLocaleItems(GetThreadLocale()));
    // Set after the mapping, because the assignment to formats would otherwise replace it.
    formats.EqualIgnoringCase = &EqualIgnoringCaseForUser;
    return formats;
  }

  std::u16string LocaleName() override {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    const int length = GetLocaleInfoW(GetThreadLocale(), LOCALE_SNAME, name,
                                      LOCALE_NAME_MAX_LENGTH);
    if (length <= 1) return DecimalText(int64_t{GetThreadLocale()});
    return std::u16string(name, name + length - 1);
  }

  int CurrentLocalYear() override {
    SYSTEMTIME now;
    GetLocalTime(&now);
    // The year in the local time zone, which near New Year can differ from the UTC year.
    return now.wYear;
  }

 private:
  // Others may read the file meanwhile but not change it.
  static HANDLE OpenToRead(std::u16string_view path) {
    // Not sharing for writing also makes the open fail while someone has the file open to write.
    // The callers check for INVALID_HANDLE_VALUE.
    return CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }

  WindowsTextEncoding encoding_;
  WindowsProfileFunctions system_profile_;
  ProfileByMark profile_{*this, system_profile_};
};

}  // namespace

void SetUpProcess() {}

std::vector<std::string> ProcessArguments(int argc, char* argv[]) {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide != nullptr) {
    for (int i = 1; i < count; ++i) {
      arguments.push_back(ToUtf8(Text(wide[i], wcslen(wide[i]))));
    }
    LocalFree(wide);
    return arguments;
  }
  // Without the wide command line, what the ANSI code page holds.
  for (int i = 1; i < argc; ++i) {
    const int length = MultiByteToWideChar(CP_ACP, 0, argv[i], -1, nullptr, 0);
    std::wstring text(static_cast<size_t>(length > 0 ? length : 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, argv[i], -1, text.data(), length);
    arguments.push_back(ToUtf8(Text(text.data(), wcslen(text.data()))));
  }
  return arguments;
}

std::unique_ptr<Platform> NewSystemPlatform() {
  // Each call makes a new object, which the caller owns.
  return std::make_unique<WindowsPlatform>();
}

}  // namespace tevo
