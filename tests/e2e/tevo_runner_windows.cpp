// Runs the executable the Windows way.
//
// Wine picks a process's Windows locale and ANSI code page from the Unix
// environment its loader starts with (LC_ALL, LANG), which a child started
// by CreateProcessW inherits from this process whatever its Windows
// environment block says. A run in another locale therefore goes through a
// shell: Wine hands a Unix program the block as its environment, and the
// shell starts the loader, which then reads LC_ALL from it. Wine returns no
// waitable process for a Unix program and does not connect its standard
// handles, so that run's output and exit code travel through files.

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "e2e/tevo_runner.h"

namespace tevo::testing {
namespace {

// The tests' paths and texts are ASCII, so the ANSI code page converts
// them both ways.
std::wstring Wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int size = MultiByteToWideChar(
      CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                      wide.data(), size);
  return wide;
}

std::wstring WideFromUtf8(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int size = MultiByteToWideChar(
      CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                      wide.data(), size);
  return wide;
}

std::string Narrow(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int size =
      WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                          nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                      narrow.data(), size, nullptr, nullptr);
  return narrow;
}

class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() { Close(); }

  HANDLE get() const { return handle_; }
  HANDLE* out() { return &handle_; }
  void Close() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) {
      CloseHandle(handle_);
    }
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

std::optional<std::wstring> Variable(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
  value.resize(length);
  return value;
}

bool UnderWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") !=
         nullptr;
}

// The Unix path Wine maps a Windows path to.
std::string UnixPath(const std::string& path) {
  using Function = char*(CDECL*)(const wchar_t*);
  const auto function =
      reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(
          GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  char* unix_path =
      function == nullptr ? nullptr : function(Wide(path).c_str());
  if (unix_path == nullptr) throw std::runtime_error("no Unix path: " + path);
  std::string result = unix_path;
  HeapFree(GetProcessHeap(), 0, unix_path);
  return result;
}

// The Windows path through which Wine reaches a Unix path, or nullopt
// outside Wine.
std::optional<std::wstring> WinePath(const std::string& unix_path) {
  using Function = wchar_t*(CDECL*)(const char*);
  const auto function =
      reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(
          GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
  if (function == nullptr) return std::nullopt;
  wchar_t* path = function(unix_path.c_str());
  if (path == nullptr) return std::nullopt;
  std::wstring result = path;
  HeapFree(GetProcessHeap(), 0, path);
  return result;
}

// The loader that starts a Windows program in a fresh Unix environment, or
// nullopt where there is none.
std::optional<std::string> WineLoader() {
  if (!UnderWine()) return std::nullopt;
  const auto loader = Variable(L"WINELOADER");
  if (!loader || loader->empty()) return std::nullopt;
  return Narrow(*loader);
}

// This process's environment without its locale variables, then the
// child's locale and extra variables.
std::wstring EnvironmentBlock(const RunOptions& options) {
  std::wstring block;
  wchar_t* strings = GetEnvironmentStringsW();
  for (const wchar_t* entry = strings; *entry != L'\0';
       entry += wcslen(entry) + 1) {
    if (_wcsnicmp(entry, L"LC_", 3) == 0 || _wcsnicmp(entry, L"LANG", 4) == 0) {
      continue;
    }
    block += entry;
    block.push_back(L'\0');
  }
  FreeEnvironmentStringsW(strings);
  block += L"LC_ALL=" + Wide(options.locale);
  block.push_back(L'\0');
  for (const auto& [name, value] : options.extra_env) {
    block += Wide(name + "=" + value);
    block.push_back(L'\0');
  }
  block.push_back(L'\0');
  return block;
}

std::string ReadAll(HANDLE pipe) {
  std::string bytes;
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(pipe, chunk, sizeof chunk, &got, nullptr) && got > 0) {
    bytes.append(chunk, got);
  }
  return bytes;
}

// A new folder in the temporary folder, named after the process and a
// counter so that tests running side by side do not meet.
std::string MakeTempFolder(const wchar_t* prefix) {
  wchar_t temp[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  if (length == 0 || length > MAX_PATH) {
    throw std::runtime_error("GetTempPathW failed");
  }
  static unsigned counter = GetTickCount();
  for (int attempt = 0; attempt < 1000; ++attempt) {
    wchar_t name[64];
    swprintf(name, 64, L"%ls%lx-%x", prefix,
             static_cast<unsigned long>(GetCurrentProcessId()), ++counter);
    const std::wstring path = std::wstring(temp, length) + name;
    if (CreateDirectoryW(path.c_str(), nullptr)) return Narrow(path);
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  throw std::runtime_error("cannot make a temporary folder");
}

void RemoveTree(const std::string& root) {
  std::error_code ignored;
  // Read-only files left by a test would stop the removal.
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(root, ignored)) {
    SetFileAttributesW(entry.path().wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  std::filesystem::remove_all(root, ignored);
}

// Quotes for the shell; the Windows command line around the script keeps
// it whole as long as it holds no double quote.
std::string ShellQuoted(const std::string& text) {
  if (text.find_first_of("'\"") != std::string::npos) {
    throw std::runtime_error("cannot quote " + text);
  }
  return "'" + text + "'";
}

// An argument as the C runtime's parser of the command line reads it back:
// in double quotes, a quote escaped by a backslash, and the backslashes
// before a quote doubled.
std::wstring QuotedArgument(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, L'\\');
  quoted.push_back(L'"');
  return quoted;
}

// The run in another locale left that locale's formats in the prefix's
// registry, where Wine keeps the user's formats; a process started in this
// process's locale writes them back before the next test can read them.
void RestoreRegionalFormats() {
  wchar_t self[MAX_PATH + 1];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH + 1);
  if (length == 0 || length > MAX_PATH) return;
  std::wstring command = L"\"" + std::wstring(self, length) +
                         L"\" --gtest_list_tests --gtest_filter=-*";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(self, command.data(), nullptr, nullptr, FALSE,
                      CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process)) {
    return;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
}

}  // namespace

bool TevoSandbox::Supports(Feature feature) {
  switch (feature) {
    case Feature::kChildLocale:
      return WineLoader().has_value();
    case Feature::kKillAfter:
    case Feature::kCloseStdout:
      return true;
    // The read end of a pipe stands for a closed standard output already,
    // and there is no SIGPIPE.
    case Feature::kBrokenPipe:
    case Feature::kFileSizeLimit:  // no per-process file size limit
    case Feature::kRunAs:          // no user switch without a password
    case Feature::kFullDevice:     // no device that is always full
    // Windows wants a privilege or developer mode for them, and Wine 8 makes
    // none: its CreateSymbolicLinkW reports success and creates nothing, and
    // FSCTL_SET_REPARSE_POINT fails with ERROR_NOT_SUPPORTED.
    case Feature::kSymbolicLinks:
    // No permission bits. The read-only attribute stands in for them on a
    // file only: Windows ignores it on a folder, which then still takes new
    // files.
    case Feature::kFileModes:
      return false;
  }
  return false;
}

// Wine takes the locale of LC_ALL only where the build machine's C library
// has it, and en-US otherwise, which cannot be told from here: a missing
// locale shows as failed expectations rather than as a skip.
bool TevoSandbox::HasLocale(const std::string& name) {
  return name == kDefaultLocale || Supports(Feature::kChildLocale);
}

// Windows has no such user: the read-only attribute stops administrators
// too.
bool TevoSandbox::RunAsRoot() { return false; }

std::string TevoSandbox::BuildPath(const std::string& path) {
  if (path.empty() || path[0] != '/') return path;
  const auto wine_path = WinePath(path);
  return wine_path ? Narrow(*wine_path) : path;
}

TevoSandbox::TevoSandbox() {
  root_ = MakeTempFolder(L"tevo-e2e-");
  std::filesystem::create_directory(bin());
  std::filesystem::create_directory(work());
  if (!CopyFileW(Wide(BuildPath(TEVO_BINARY)).c_str(), Wide(exe_path()).c_str(),
                 TRUE)) {
    throw std::runtime_error("cannot copy " + BuildPath(TEVO_BINARY));
  }
}

TevoSandbox::~TevoSandbox() { RemoveTree(root_); }

void TevoSandbox::MakeReadOnly(const std::string& path) {
  const std::wstring wide = Wide(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      !SetFileAttributesW(wide.c_str(), attributes | FILE_ATTRIBUTE_READONLY)) {
    throw std::runtime_error("cannot make " + path + " read-only");
  }
}

void TevoSandbox::GiveTo(unsigned, unsigned) const {
  throw std::logic_error("no owner change on Windows");
}

void TevoSandbox::GiveFileTo(const std::string&, unsigned, unsigned) {
  throw std::logic_error("no owner change on Windows");
}

void TevoSandbox::SetFileTimeUnix(const std::string& path, int64_t unix_seconds,
                                  int millisecond) {
  // FILETIME counts 100 ns from 1601-01-01, 11644473600 s before 1970.
  const uint64_t ticks =
      (static_cast<uint64_t>(unix_seconds) + 11'644'473'600ull) *
          10'000'000ull +
      static_cast<uint64_t>(millisecond) * 10'000ull + 9'999ull;
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(ticks);
  time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  OwnedHandle file(
      CreateFileW(Wide(path).c_str(), FILE_WRITE_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE ||
      !SetFileTime(file.get(), nullptr, &time, &time)) {
    throw std::runtime_error("SetFileTime failed");
  }
}

RunResult TevoSandbox::Run(const RunOptions& options) const {
  if (options.file_size_limit || options.run_as) {
    throw std::logic_error("option not available on Windows");
  }
  const std::wstring environment = EnvironmentBlock(options);
  RunResult result;

  const auto own_locale = Variable(L"LC_ALL");
  const auto loader = WineLoader();
  if (loader && (!own_locale || Narrow(*own_locale) != options.locale)) {
    // The shell's child is no process of ours to end or to hand a handle.
    if (options.kill_after || options.close_stdout || options.utf8_arguments) {
      throw std::logic_error("option not available with another locale");
    }
    const std::string scratch = MakeTempFolder(L"tevo-run-");
    const std::string out_file = scratch + "\\out";
    const std::string err_file = scratch + "\\err";
    const std::string code_file = scratch + "\\code";
    std::string arguments;
    for (const std::string& argument : options.arguments) {
      arguments += " " + ShellQuoted(argument);
    }
    const std::string script =
        "cd " + ShellQuoted(UnixPath(work())) + " && " + ShellQuoted(*loader) +
        " " + ShellQuoted(exe_path()) + arguments + " >" +
        ShellQuoted(UnixPath(
            options.stdout_path.empty() ? out_file : options.stdout_path)) +
        " 2>" + ShellQuoted(UnixPath(err_file)) + "; echo $? >" +
        ShellQuoted(UnixPath(code_file + ".new")) + " && mv " +
        ShellQuoted(UnixPath(code_file + ".new")) + " " +
        ShellQuoted(UnixPath(code_file));
    const auto shell = WinePath("/bin/sh");
    if (!shell) throw std::runtime_error("no /bin/sh");
    std::wstring command = L"/bin/sh -c \"" + Wide(script) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(shell->c_str(), command.data(), nullptr, nullptr, FALSE,
                        CREATE_UNICODE_ENVIRONMENT,
                        const_cast<wchar_t*>(environment.c_str()), nullptr,
                        &startup, &process)) {
      RemoveTree(scratch);
      throw std::runtime_error("cannot start /bin/sh");
    }
    OwnedHandle process_handle(process.hProcess);
    OwnedHandle thread_handle(process.hThread);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::minutes(2);
    std::optional<std::string> code;
    while (!(code = ReadFile(code_file)) &&
           std::chrono::steady_clock::now() < deadline) {
      Sleep(2);
    }
    if (code) result.exit_code = std::stoi(*code);
    result.out = options.stdout_path.empty() ? ReadFile(out_file).value_or("")
                                             : std::string();
    result.err = ReadFile(err_file).value_or("");
    RemoveTree(scratch);
    RestoreRegionalFormats();
    if (!code) throw std::runtime_error("the run did not finish");
    return result;
  }

  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  OwnedHandle out_read, out_write, err_read, err_write;
  if (!CreatePipe(err_read.out(), err_write.out(), &inherit, 0)) {
    throw std::runtime_error("CreatePipe failed");
  }
  SetHandleInformation(err_read.get(), HANDLE_FLAG_INHERIT, 0);
  if (options.close_stdout) {
    // The child's standard output is the read end of a pipe, which takes no
    // write; the write end is gone before it runs.
    OwnedHandle write_end;
    if (!CreatePipe(out_write.out(), write_end.out(), &inherit, 0)) {
      throw std::runtime_error("CreatePipe failed");
    }
  } else if (options.stdout_path.empty()) {
    if (!CreatePipe(out_read.out(), out_write.out(), &inherit, 0)) {
      throw std::runtime_error("CreatePipe failed");
    }
    SetHandleInformation(out_read.get(), HANDLE_FLAG_INHERIT, 0);
  } else {
    *out_write.out() =
        CreateFileW(Wide(options.stdout_path).c_str(), GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out_write.get() == INVALID_HANDLE_VALUE) {
      throw std::runtime_error("cannot open " + options.stdout_path);
    }
  }
  OwnedHandle input(CreateFileW(L"NUL", GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                OPEN_EXISTING, 0, nullptr));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input.get();
  startup.hStdOutput = out_write.get();
  startup.hStdError = err_write.get();
  const std::wstring program = Wide(exe_path());
  std::wstring command = L"\"" + program + L"\"";
  for (const std::string& argument : options.arguments) {
    command +=
        L" " + QuotedArgument(options.utf8_arguments ? WideFromUtf8(argument)
                                                     : Wide(argument));
  }
  PROCESS_INFORMATION process{};
  // No console: a console program given one gets a console host process,
  // which Wine starts with this process's inheritable handles. A child
  // killed while its host starts leaves the host running with the pipes'
  // write ends, and their reads would never end.
  const auto start = [&] {
    return CreateProcessW(program.c_str(), command.data(), nullptr, nullptr,
                          TRUE, CREATE_UNICODE_ENVIRONMENT | DETACHED_PROCESS,
                          const_cast<wchar_t*>(environment.c_str()),
                          Wide(work()).c_str(), &startup, &process);
  };
  // Wine, busy ending a process just killed, now and then fails to start
  // the next one (seen once, in the kill test beside other tests); a start that
  // keeps failing is the test's failure, with the system's reason.
  bool started = start();
  for (int attempt = 1; !started && attempt < 5; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    started = start();
  }
  if (!started) {
    throw std::runtime_error("CreateProcessW failed, error " +
                             std::to_string(GetLastError()));
  }
  OwnedHandle process_handle(process.hProcess);
  OwnedHandle thread_handle(process.hThread);
  // Only the child holds the write ends now, so the reads end with it.
  out_write.Close();
  err_write.Close();
  input.Close();
  // Both pipes at once: a child blocked on a full one would never exit.
  std::thread err_reader([&] { result.err = ReadAll(err_read.get()); });
  std::thread out_reader([&] {
    if (out_read.get() != nullptr) result.out = ReadAll(out_read.get());
  });
  // An exit code that tevo never ends with (0 to 3) and no crash has: a
  // child that ends by itself before the kill keeps its own.
  constexpr UINT kKilledExitCode = 128 + 9;
  if (options.kill_after) {
    std::this_thread::sleep_for(*options.kill_after);
    TerminateProcess(process_handle.get(), kKilledExitCode);
  }
  err_reader.join();
  out_reader.join();
  WaitForSingleObject(process_handle.get(), INFINITE);
  DWORD code = 0;
  if (GetExitCodeProcess(process_handle.get(), &code)) {
    if (options.kill_after && code == kKilledExitCode) {
      result.signal = kKillSignal;
    } else {
      result.exit_code = static_cast<int>(code);
    }
  }
  return result;
}

}  // namespace tevo::testing
