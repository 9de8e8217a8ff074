// The platform on Windows: the Win32 calls themselves.

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/replace_file.h"
#include "platform/windows_locale.h"

namespace tevo {
namespace {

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
    const OsError error = ReadPiece(position_, buffer, size, got);
    position_ += *got;
    return error;
  }

  OsError ReadAt(uint64_t offset, char* buffer, size_t size) override {
    while (size > 0) {
      size_t got = 0;
      const OsError error = ReadPiece(offset, buffer, size, &got);
      if (!error.ok()) return error;
      if (got == 0) return {ERROR_HANDLE_EOF};  // the file has become shorter
      buffer += got;
      size -= got;
      offset += got;
    }
    return {};
  }

 private:
  OsError ReadPiece(uint64_t offset, char* buffer, size_t size, size_t* got) {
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

// Converts with the system's standard conversion and no flags, which puts
// the code page's default character in place of what it cannot hold (a lone
// surrogate becomes U+FFFD in UTF-8).
std::string EncodeWith(UINT code_page, std::u16string_view text) {
  std::string bytes;
  // The calls take int lengths; pieces never split a surrogate pair.
  constexpr size_t kPiece = 1u << 28;
  while (!text.empty()) {
    size_t length = std::min(text.size(), kPiece);
    if (length < text.size() && text[length] >= 0xDC00 &&
        text[length] <= 0xDFFF) {
      --length;
    }
    const std::wstring piece = Wide(text.substr(0, length));
    text.remove_prefix(length);
    const int size = WideCharToMultiByte(code_page, 0, piece.data(),
                                         static_cast<int>(length), nullptr, 0,
                                         nullptr, nullptr);
    if (size <= 0) continue;
    const size_t start = bytes.size();
    bytes.resize(start + static_cast<size_t>(size));
    WideCharToMultiByte(code_page, 0, piece.data(), static_cast<int>(length),
                        bytes.data() + start, size, nullptr, nullptr);
  }
  return bytes;
}

// The report file's UTF-8, judged by the system's decoder, told to fail on
// any ill-formed sequence rather than put U+FFFD in its place; it only
// measures, producing no text.
bool IsWellFormedUtf8BySystem(std::string_view bytes) {
  // The call takes int lengths. A piece ends before a lead byte, so that no
  // well-formed sequence is split and no ill-formed one made whole.
  constexpr size_t kPiece = 1u << 30;
  while (!bytes.empty()) {
    size_t length = std::min(bytes.size(), kPiece);
    while (length < bytes.size() && length > kPiece - 4 &&
           (static_cast<unsigned char>(bytes[length]) & 0xC0) == 0x80) {
      --length;
    }
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                            static_cast<int>(length), nullptr, 0) <= 0) {
      return false;
    }
    bytes.remove_prefix(length);
  }
  return true;
}

// Milliseconds since 1970-01-01 of a date and time in the proleptic
// Gregorian calendar.
int64_t UnixMs(const SYSTEMTIME& time) {
  // Days from civil (H. Hinnant): March-based years keep leap days last.
  const int64_t y = time.wYear - (time.wMonth <= 2 ? 1 : 0);
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t year_of_era = y - era * 400;
  const int64_t month = time.wMonth;
  const int64_t day_of_year =
      (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + time.wDay - 1;
  const int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  const int64_t days = era * 146097 + day_of_era - 719468;
  return ((days * 24 + time.wHour) * 60 + time.wMinute) * 60'000 +
         time.wSecond * 1000 + time.wMilliseconds;
}

// Text items take a buffer of 256 code units, character items one of two:
// the character and its terminator, so a longer item fails.
windows::LocaleAnswer LocaleItem(LCID locale, LCTYPE item, int buffer_size) {
  std::vector<wchar_t> buffer(static_cast<size_t>(buffer_size));
  const int copied = GetLocaleInfoW(locale, item, buffer.data(), buffer_size);
  if (copied <= 0) return std::nullopt;
  return Text(buffer.data(), static_cast<size_t>(copied - 1));
}

windows::WindowsLocaleItems ReadLocaleItems(LCID locale) {
  auto text = [locale](LCTYPE item) { return LocaleItem(locale, item, 256); };
  auto character = [locale](LCTYPE item) {
    return LocaleItem(locale, item, 2);
  };
  windows::WindowsLocaleItems items;
  items.sdate = character(LOCALE_SDATE);
  items.sshortdate = text(LOCALE_SSHORTDATE);
  items.stime = character(LOCALE_STIME);
  items.s1159 = text(LOCALE_S1159);
  items.s2359 = text(LOCALE_S2359);
  items.itlzero = text(LOCALE_ITLZERO);
  items.itime = text(LOCALE_ITIME);
  items.itimemarkposn = text(LOCALE_ITIMEMARKPOSN);
  items.sdecimal = character(LOCALE_SDECIMAL);

  // Windows counts the week from Monday; the formats from Sunday.
  constexpr LCTYPE kDayNames[7] = {
      LOCALE_SDAYNAME7, LOCALE_SDAYNAME1, LOCALE_SDAYNAME2, LOCALE_SDAYNAME3,
      LOCALE_SDAYNAME4, LOCALE_SDAYNAME5, LOCALE_SDAYNAME6};
  constexpr LCTYPE kAbbrevDayNames[7] = {
      LOCALE_SABBREVDAYNAME7, LOCALE_SABBREVDAYNAME1, LOCALE_SABBREVDAYNAME2,
      LOCALE_SABBREVDAYNAME3, LOCALE_SABBREVDAYNAME4, LOCALE_SABBREVDAYNAME5,
      LOCALE_SABBREVDAYNAME6};
  constexpr LCTYPE kMonthNames[12] = {
      LOCALE_SMONTHNAME1,  LOCALE_SMONTHNAME2,  LOCALE_SMONTHNAME3,
      LOCALE_SMONTHNAME4,  LOCALE_SMONTHNAME5,  LOCALE_SMONTHNAME6,
      LOCALE_SMONTHNAME7,  LOCALE_SMONTHNAME8,  LOCALE_SMONTHNAME9,
      LOCALE_SMONTHNAME10, LOCALE_SMONTHNAME11, LOCALE_SMONTHNAME12};
  constexpr LCTYPE kAbbrevMonthNames[12] = {
      LOCALE_SABBREVMONTHNAME1,  LOCALE_SABBREVMONTHNAME2,
      LOCALE_SABBREVMONTHNAME3,  LOCALE_SABBREVMONTHNAME4,
      LOCALE_SABBREVMONTHNAME5,  LOCALE_SABBREVMONTHNAME6,
      LOCALE_SABBREVMONTHNAME7,  LOCALE_SABBREVMONTHNAME8,
      LOCALE_SABBREVMONTHNAME9,  LOCALE_SABBREVMONTHNAME10,
      LOCALE_SABBREVMONTHNAME11, LOCALE_SABBREVMONTHNAME12};
  for (size_t i = 0; i < 7; ++i) {
    items.day_names[i] = text(kDayNames[i]);
    items.abbrev_day_names[i] = text(kAbbrevDayNames[i]);
  }
  for (size_t i = 0; i < 12; ++i) {
    items.month_names[i] = text(kMonthNames[i]);
    items.abbrev_month_names[i] = text(kAbbrevMonthNames[i]);
  }
  items.primary_language = PRIMARYLANGID(LANGIDFROMLCID(locale));
  return items;
}

// Why a call that reported failure failed; never success, even where the
// call left no error code.
OsError FailedCall() {
  const DWORD code = GetLastError();
  return {static_cast<int>(code != 0 ? code : ERROR_WRITE_FAULT)};
}

// The private-profile functions, each read one call. A write is one call
// too, but made on a copy of the file beside it, which then replaces the
// file: the system writes the file in place, and a crash in the middle
// would leave it half-written.
class WindowsProfileFunctions : public ProfileFunctions {
 public:
  explicit WindowsProfileFunctions(Platform* platform) : platform_(platform) {}

  std::u16string ReadText(std::u16string_view path, std::u16string_view section,
                          std::u16string_view key,
                          std::u16string_view default_value) override {
    // 2,048 units: a value of up to 2,047 characters and its terminator.
    wchar_t buffer[2048];
    const DWORD copied = GetPrivateProfileStringW(
        Wide(section).c_str(), Wide(key).c_str(), Wide(default_value).c_str(),
        buffer, 2048, Wide(path).c_str());
    return Text(buffer, std::min<DWORD>(copied, 2047));
  }

  OsError WriteText(std::u16string_view path, std::u16string_view section,
                    std::u16string_view key,
                    std::u16string_view value) override {
    // The system takes 8-bit lines as C strings and writes the whole file
    // anew from them, so a zero byte would cut off the rest of its line:
    // every line of a UTF-16 file without its mark would be lost.
    const auto check = [](const std::optional<std::string>& old) {
      return old && old->find('\0') != std::string::npos &&
                     !old->starts_with("\xFF\xFE")
                 ? OsError{ERROR_INVALID_DATA}
                 : OsError{};
    };
    return ReplaceByEditing(*platform_, path, check,
                            [&](std::u16string_view file) {
                              return Write(section, key, value, Wide(file));
                            });
  }

 private:
  static OsError Write(std::u16string_view section, std::u16string_view key,
                       std::u16string_view value, const std::wstring& file) {
    if (!WritePrivateProfileStringW(Wide(section).c_str(), Wide(key).c_str(),
                                    Wide(value).c_str(), file.c_str())) {
      return FailedCall();
    }
    // The system may hold the content back; this makes it write it out.
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, file.c_str());
    return {};
  }

  Platform* platform_;
};

// Designators compare as the user's locale compares text without regard to
// case.
bool EqualIgnoringCaseForUser(std::u16string_view a, std::u16string_view b) {
  return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE,
                        reinterpret_cast<const wchar_t*>(a.data()),
                        static_cast<int>(a.size()),
                        reinterpret_cast<const wchar_t*>(b.data()),
                        static_cast<int>(b.size())) == CSTR_EQUAL;
}

class WindowsPlatform : public Platform {
 public:
  std::u16string ExeFolder() override {
    // 261 units: a path of up to 260 characters and its terminator. A
    // longer path comes back cut, which the settings file then names.
    wchar_t buffer[261];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, 261);
    if (length == 0) return u".\\";
    const std::wstring folder =
        FolderOf(std::wstring(buffer, wcsnlen(buffer, length)));
    return Text(folder.data(), folder.size());
  }

  PathStyle path_style() override { return PathStyle::kWindows; }

  std::u16string FullPath(std::u16string_view path) override {
    const std::wstring wide = Wide(path);
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    for (;;) {
      const DWORD length =
          GetFullPathNameW(wide.c_str(), static_cast<DWORD>(buffer.size()),
                           buffer.data(), nullptr);
      if (length == 0) return std::u16string(path);
      if (length < buffer.size()) return Text(buffer.data(), length);
      buffer.resize(length);
    }
  }

  std::optional<int64_t> FileWriteTimeUnixMs(
      std::u16string_view path) override {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard,
                              &data)) {
      return std::nullopt;
    }
    // Calendar fields to the millisecond; what lies below it is dropped.
    SYSTEMTIME time;
    if (!FileTimeToSystemTime(&data.ftLastWriteTime, &time)) {
      return std::nullopt;
    }
    return UnixMs(time);
  }

  OsError ReadWholeFile(std::u16string_view path, std::string* bytes) override {
    Handle file(OpenToRead(path));
    if (!file.valid()) return LastError();
    return ReadAll(file.get(), bytes);
  }

  OsError OpenForReading(std::u16string_view path,
                         std::unique_ptr<ReadableFile>* file) override {
    const HANDLE handle = OpenToRead(path);
    if (handle == INVALID_HANDLE_VALUE) return LastError();
    if (GetFileType(handle) == FILE_TYPE_DISK) {
      *file = std::make_unique<WindowsReadableFile>(handle);
      return {};
    }
    Handle device(handle);
    std::string bytes;
    const OsError error = ReadAll(device.get(), &bytes);
    if (error.ok()) *file = std::make_unique<ReadableBytes>(std::move(bytes));
    return error;
  }

  // No rule for links in shared folders is needed here: Windows has no
  // folder that anyone may write to and only owners may delete from.
  OsError FindTarget(std::u16string_view path, FileTarget* target) override {
    const std::wstring resolved = FollowLinks(Wide(path));
    target->path = Text(resolved.data(), resolved.size());
    WIN32_FILE_ATTRIBUTE_DATA data;
    target->exists = GetFileAttributesExW(resolved.c_str(),
                                          GetFileExInfoStandard, &data) != 0;
    target->replaceable = !target->exists || IsDiskFile(resolved);
    target->size = target->exists
                       ? (static_cast<uint64_t>(data.nFileSizeHigh) << 32) |
                             data.nFileSizeLow
                       : 0;
    target->refused = {};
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
    const HANDLE handle =
        CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return LastError();
    *file = std::make_unique<WindowsWritableFile>(handle);
    return {};
  }

  OsError OpenExistingFile(std::u16string_view path,
                           std::unique_ptr<WritableFile>* file) override {
    const HANDLE handle =
        CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return LastError();
    *file = std::make_unique<WindowsWritableFile>(handle);
    return {};
  }

  // Written through, so the move is on disk when the call returns.
  OsError RenameFile(std::u16string_view from,
                     std::u16string_view to) override {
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
    const HANDLE search = FindFirstFileW((Wide(folder) + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return LastError();
    names->clear();
    do {
      const std::wstring name = found.cFileName;
      if (name != L"." && name != L"..") {
        names->push_back(Text(name.data(), name.size()));
      }
    } while (FindNextFileW(search, &found));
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
    std::wstring name = Wide(FullPath(folder));
    std::replace(name.begin(), name.end(), L'\\', L'/');
    CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
    HANDLE mutex =
        CreateMutexW(nullptr, FALSE, (L"Global\\tevo " + name).c_str());
    if (mutex == nullptr && GetLastError() == ERROR_ACCESS_DENIED) {
      mutex = CreateMutexW(nullptr, FALSE, (L"Local\\tevo " + name).c_str());
    }
    if (mutex == nullptr) return LastError();
    const DWORD waited = WaitForSingleObject(
        mutex, static_cast<DWORD>(std::min<int64_t>(wait_ms, INFINITE - 1)));
    // Abandoned: its owner ended without giving it up, and it is ours now.
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
      *lock = std::make_unique<WindowsFolderLock>(mutex);
      return {};
    }
    const OsError error = waited == WAIT_TIMEOUT ? OsError{} : LastError();
    CloseHandle(mutex);
    return error;
  }

  Utf8Validator system_utf8_validator() override {
    return &IsWellFormedUtf8BySystem;
  }

  ProfileFunctions* profile_functions() override { return &profile_; }

  std::u16string ErrorText(OsError error) override {
    wchar_t* message = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
            FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error.code), 0,
        reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    if (length == 0 || message == nullptr) return std::u16string();
    std::u16string text = Text(message, length);
    LocalFree(message);
    return text;
  }

  bool StdoutIsConsole() override {
    return GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_CHAR;
  }

  OsError WriteStdout(std::string_view bytes) override {
    return WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), bytes);
  }

  void WriteStderr(std::string_view bytes) override {
    WriteAll(GetStdHandle(STD_ERROR_HANDLE), bytes);
  }

  bool NarrowIsUtf8() override { return GetACP() == CP_UTF8; }

  std::string EncodeNarrow(std::u16string_view text) override {
    return EncodeWith(GetACP(), text);
  }

  // Console lines: the console's output code page when standard output is
  // a console, else the ANSI code page, fixed at the first line of the run.
  std::string EncodeConsole(std::u16string_view text) override {
    if (!console_code_page_) {
      UINT code_page = StdoutIsConsole() ? GetConsoleOutputCP() : 0;
      // No console attached to the process after all.
      if (code_page == 0) code_page = GetACP();
      console_code_page_ = code_page;
    }
    return EncodeWith(*console_code_page_, text);
  }

  std::u16string DecodeNarrow(std::string_view bytes) override {
    if (bytes.empty()) return std::u16string();
    // Settings text, far below the 2 GiB that the call can take.
    const int length =
        static_cast<int>(std::min<size_t>(bytes.size(), INT_MAX));
    const UINT code_page = GetACP();
    const int size =
        MultiByteToWideChar(code_page, 0, bytes.data(), length, nullptr, 0);
    if (size <= 0) return std::u16string();
    std::vector<wchar_t> buffer(static_cast<size_t>(size));
    MultiByteToWideChar(code_page, 0, bytes.data(), length, buffer.data(),
                        size);
    return Text(buffer.data(), buffer.size());
  }

  RegionalFormats LoadRegionalFormats() override {
    RegionalFormats formats =
        windows::MapWindowsLocale(ReadLocaleItems(GetThreadLocale()));
    formats.EqualIgnoringCase = &EqualIgnoringCaseForUser;
    return formats;
  }

  int CurrentLocalYear() override {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return now.wYear;
  }

 private:
  // False for a device such as NUL or CON, which no file can replace.
  static bool IsDiskFile(const std::wstring& path) {
    Handle file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, 0, nullptr));
    return !file.valid() || GetFileType(file.get()) == FILE_TYPE_DISK;
  }

  // Others may read the file meanwhile but not change it.
  static HANDLE OpenToRead(std::u16string_view path) {
    return CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }

  // Reads what is left of `handle`.
  static OsError ReadAll(HANDLE handle, std::string* bytes) {
    bytes->clear();
    LARGE_INTEGER size;
    if (GetFileSizeEx(handle, &size) && size.QuadPart > 0) {
      bytes->reserve(static_cast<size_t>(size.QuadPart));
    }
    std::vector<char> chunk(1 << 16);
    for (;;) {
      DWORD got = 0;
      if (!ReadFile(handle, chunk.data(), static_cast<DWORD>(chunk.size()),
                    &got, nullptr)) {
        return LastError();
      }
      if (got == 0) return {};
      bytes->append(chunk.data(), got);
    }
  }

  std::optional<UINT> console_code_page_;
  WindowsProfileFunctions profile_{this};
};

}  // namespace

Platform& DefaultPlatform() {
  static WindowsPlatform platform;
  return platform;
}

}  // namespace tevo
