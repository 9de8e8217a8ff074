// The platform on Windows: the Win32 calls themselves.

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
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

OsError LastError() { return {static_cast<int>(GetLastError())}; }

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

std::wstring NameOf(const std::wstring& path) {
  const size_t cut = path.find_last_of(L"\\/:");
  return cut == std::wstring::npos ? path : path.substr(cut + 1);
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

// Replaces a file by moving a complete temporary file over it, or, where no
// temporary file can stand in (a device, a folder that takes no new file),
// by writing the file itself on Commit.
class WindowsStagedFile : public StagedFile {
 public:
  // Content goes into `temp`, open as `handle`, which replaces `target` on
  // Commit.
  WindowsStagedFile(std::wstring target, std::wstring temp, HANDLE handle)
      : target_(std::move(target)), temp_(std::move(temp)), handle_(handle) {}

  // Content is held until Commit writes it into the already opened
  // `in_place`.
  explicit WindowsStagedFile(HANDLE in_place) : handle_(in_place) {}

  ~WindowsStagedFile() override {
    handle_.Close();
    if (!temp_.empty()) DeleteFileW(temp_.c_str());
  }

  OsError Append(std::string_view bytes) override {
    if (!in_place()) return WriteAll(handle_.get(), bytes);
    content_.append(bytes);
    return {};
  }

  // On disk before it can replace the old file, so that a crash leaves one
  // of the two complete.
  OsError Seal() override {
    if (in_place()) return {};
    const OsError flushed =
        FlushFileBuffers(handle_.get()) ? OsError{} : LastError();
    const OsError closed = handle_.Close();
    return flushed.ok() ? closed : flushed;
  }

  OsError Commit() override {
    if (!in_place()) return CommitTemp(temp_, target_);
    // A file on disk loses its old content; a device just takes the bytes.
    if (GetFileType(handle_.get()) == FILE_TYPE_DISK &&
        !SetEndOfFile(handle_.get())) {
      return LastError();
    }
    OsError error = WriteAll(handle_.get(), content_);
    const OsError closed = handle_.Close();
    return error.ok() ? closed : error;
  }

  // Moves the complete `temp` over `target`; `temp` is cleared once it is
  // gone.
  static OsError CommitTemp(std::wstring& temp, const std::wstring& target) {
    if (!MoveFileExW(temp.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return LastError();
    }
    temp.clear();
    return {};
  }

 private:
  bool in_place() const { return temp_.empty(); }

  std::wstring target_;
  std::wstring temp_;  // empty when writing in place
  Handle handle_;
  std::string content_;  // in place only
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

// A name beside `target` that no other run picks at the same moment.
std::wstring TempName(const std::wstring& target) {
  static unsigned counter = static_cast<unsigned>(GetTickCount());
  wchar_t suffix[32];
  swprintf(suffix, 32, L".tevo-%08lx%04x",
           static_cast<unsigned long>(GetCurrentProcessId()),
           static_cast<unsigned>(++counter & 0xFFFF));
  return FolderOf(target) + L"." + NameOf(target) + suffix;
}

// Where a file is to be replaced: the target of a link, whether it exists,
// and the error that creating the file over a folder or a read-only file
// gives, refused before any temporary file is made.
struct ReplaceTarget {
  std::wstring path;
  bool exists = false;
  OsError refused;
};

ReplaceTarget FindReplaceTarget(std::u16string_view path) {
  ReplaceTarget target;
  target.path = FollowLinks(Wide(path));
  const DWORD attributes = GetFileAttributesW(target.path.c_str());
  target.exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (target.exists &&
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) {
    target.refused = {ERROR_ACCESS_DENIED};
  }
  return target;
}

// Creates a new file beside `target`, shared with nobody while it is
// written, so that nobody sees it before it is complete. On success
// `*handle` holds it open and `*temp` names it.
OsError CreateBeside(const std::wstring& target, HANDLE* handle,
                     std::wstring* temp) {
  OsError create_error;
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temp = TempName(target);
    *handle = CreateFileW(temp->c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                          nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (*handle != INVALID_HANDLE_VALUE) return {};
    create_error = LastError();
    if (create_error.code != ERROR_FILE_EXISTS) break;
  }
  return create_error;
}

// Writes `content` into a new file beside `target` (see CreateBeside). On
// success `*temp` names it; on failure nothing is left behind.
StageError WriteBeside(const std::wstring& target, std::string_view content,
                       std::wstring* temp) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  const OsError created = CreateBeside(target, &handle, temp);
  if (!created.ok()) return {StageError::kCreate, created};
  Handle file(handle);
  OsError error = WriteAll(file.get(), content);
  const OsError closed = file.Close();
  if (error.ok()) error = closed;
  if (!error.ok()) {
    DeleteFileW(temp->c_str());
    return {StageError::kWrite, error};
  }
  return {};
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
    const ReplaceTarget target = FindReplaceTarget(path);
    if (!target.refused.ok()) return target.refused;
    // A file that is there but cannot be read must not be replaced by one
    // that holds nothing but this key.
    std::string old_content;
    if (target.exists) {
      const OsError read = platform_->ReadWholeFile(
          Text(target.path.data(), target.path.size()), &old_content);
      if (!read.ok()) return read;
    }
    // The system takes 8-bit lines as C strings and writes the whole file
    // anew from them, so a zero byte would cut off the rest of its line:
    // every line of a UTF-16 file without its mark would be lost.
    if (old_content.find('\0') != std::string::npos &&
        !old_content.starts_with("\xFF\xFE")) {
      return {ERROR_INVALID_DATA};
    }

    std::wstring temp;
    // Flushed once the system has written it.
    const StageError copied = WriteBeside(target.path, old_content, &temp);
    if (copied.step == StageError::kCreate && target.exists) {
      // A folder that takes no new file can still hold a writable file.
      return Write(section, key, value, target.path);
    }
    if (!copied.ok()) return copied.error;
    OsError error = Write(section, key, value, temp);
    if (error.ok()) error = FlushToDisk(temp);
    if (error.ok()) error = WindowsStagedFile::CommitTemp(temp, target.path);
    // Not committed: the copy goes, and the file stays as it was.
    if (!temp.empty()) DeleteFileW(temp.c_str());
    return error;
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

  // On disk before it replaces the old file, so that a crash leaves one of
  // the two complete.
  static OsError FlushToDisk(const std::wstring& file) {
    Handle handle(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.valid()) return LastError();
    if (!FlushFileBuffers(handle.get())) return LastError();
    return handle.Close();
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

  OsError BeginStaging(std::u16string_view path,
                       std::unique_ptr<StagedFile>* staged) override {
    const ReplaceTarget target = FindReplaceTarget(path);
    if (!target.refused.ok()) return target.refused;
    if (target.exists && !IsDiskFile(target.path)) {
      return StageInPlace(target.path, staged);
    }
    std::wstring temp;
    HANDLE handle = INVALID_HANDLE_VALUE;
    const OsError error = CreateBeside(target.path, &handle, &temp);
    if (!error.ok()) {
      // A folder that takes no new file can still hold a writable file.
      if (target.exists) return StageInPlace(target.path, staged);
      return error;
    }
    *staged = std::make_unique<WindowsStagedFile>(target.path, temp, handle);
    return {};
  }

  Utf8Validator system_utf8_validator() override {
    return &IsWellFormedUtf8BySystem;
  }

  ProfileFunctions* profile_functions() override { return &profile_; }

  bool IsNotFound(OsError error) override {
    return error.code == ERROR_FILE_NOT_FOUND ||
           error.code == ERROR_PATH_NOT_FOUND;
  }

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

  static OsError StageInPlace(const std::wstring& target,
                              std::unique_ptr<StagedFile>* staged) {
    const HANDLE handle =
        CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return LastError();
    *staged = std::make_unique<WindowsStagedFile>(handle);
    return {};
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
