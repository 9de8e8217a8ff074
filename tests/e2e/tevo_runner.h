#ifndef TEVO_TESTS_E2E_TEVO_RUNNER_H_
#define TEVO_TESTS_E2E_TEVO_RUNNER_H_

#include <chrono>
#include <csignal>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tevo::testing {

// The value that holds on the platform the tests were built for, where a
// result depends on it.
template <typename T>
constexpr T Platformed(T posix, T windows) {
#ifdef _WIN32
  static_cast<void>(posix);
  return windows;
#else
  static_cast<void>(windows);
  return posix;
#endif
}

// tevo.ini as a run that wrote it is compared. Where tevo writes the file
// itself, every byte counts: the bytes themselves. On Windows the system's
// profile functions write it, and they may set out the lines in their own
// way (Wine ends every line in CR LF, drops blank lines and the blanks
// around "=", and keeps the file's spelling of a key it changes); there it
// is what those functions read: the lines that are not blank, each
// without blanks at its ends and around the first "=" of a key line, the
// key in lower case, each line ending in LF.
std::optional<std::string> IniAsWritten(std::optional<std::string> bytes);

// The locale the runs get unless a test asks for another: on Windows the
// one whose formats and ANSI code page the expectations are written for.
#ifdef _WIN32
inline constexpr char kDefaultLocale[] = "en_US.UTF-8";
#else
inline constexpr char kDefaultLocale[] = "C.UTF-8";
#endif

// RunResult::signal of a run that RunOptions::kill_after ended. Windows
// has no signals; its runs report the number of SIGKILL all the same, so
// that a test reads a killed run alike everywhere.
#ifdef _WIN32
inline constexpr int kKillSignal = 9;
#else
inline constexpr int kKillSignal = SIGKILL;
#endif

// What a run of the built executable left behind.
struct RunResult {
  // -1 when the run did not end by itself. On Windows the process's exit
  // code, which for a crash is its exception code (negative here).
  int exit_code = -1;
  // The signal that ended the run, if any. On Windows kKillSignal for a run
  // that RunOptions::kill_after ended with TerminateProcess, else 0.
  int signal = 0;
  std::string out;  // standard output bytes
  std::string err;  // standard error bytes
};

// Options of one run.
struct RunOptions {
  // The run's arguments, after the program's name.
  std::vector<std::string> arguments;
  // LC_ALL of the child. Under Wine it picks the Windows locale and ANSI
  // code page of the child; on Windows itself runs get the user's locale.
  std::string locale = kDefaultLocale;
  std::optional<uint64_t> file_size_limit;  // RLIMIT_FSIZE, SIGXFSZ ignored
  std::string stdout_path;  // a file for standard output instead of a pipe
  // Standard output that takes no byte: the descriptor closed. Windows has
  // no closed handle to give a child; there it is the read end of a pipe,
  // on which every write fails. On Windows only in kDefaultLocale.
  bool close_stdout = false;
  // Standard output a pipe whose reader has gone, as when `tevo | head`
  // stops reading; SIGPIPE as a process has it by default.
  bool broken_pipe_stdout = false;
  std::map<std::string, std::string> extra_env;
  // Ends the child this long after it was started, leaving it no chance to
  // clean up: SIGKILL, or TerminateProcess on Windows (there only in
  // kDefaultLocale).
  std::optional<std::chrono::microseconds> kill_after;
  // Runs the child as this user and group, with no supplementary groups
  // (needs root).
  struct Identity {
    unsigned uid;
    unsigned gid;
  };
  std::optional<Identity> run_as;
  // The arguments are UTF-8 whatever this process's code page, for paths
  // of characters that the ANSI code page lacks; on Windows only in
  // kDefaultLocale. POSIX passes the bytes as they are.
  bool utf8_arguments = false;
};

// What a test can ask of the platform beyond running the executable.
enum class Feature {
  kFileSizeLimit,  // RunOptions::file_size_limit
  kRunAs,          // RunOptions::run_as and TevoSandbox::GiveTo
  kKillAfter,      // RunOptions::kill_after
  kCloseStdout,    // RunOptions::close_stdout
  kBrokenPipe,     // RunOptions::broken_pipe_stdout
  kFullDevice,     // /dev/full, a device that takes no byte
  kChildLocale,    // RunOptions::locale takes effect
  kSymbolicLinks,  // links made by an unprivileged test
  kFileModes,      // POSIX permission bits, of files and of folders
};

// A fresh temporary folder holding a copy of the tevo executable in bin/
// (so that its tevo.ini and output file live there) and a working folder
// work/ for data.metar. Removed with everything in it on destruction.
class TevoSandbox {
 public:
  // Separates the folders of the paths below: the native one, since the
  // executable names them in its messages.
  static constexpr char kSeparator = Platformed('/', '\\');

  TevoSandbox();
  ~TevoSandbox();
  TevoSandbox(const TevoSandbox&) = delete;
  TevoSandbox& operator=(const TevoSandbox&) = delete;

  static bool Supports(Feature feature);
  // Whether a run can be given the locale `name` (RunOptions::locale).
  static bool HasLocale(const std::string& name);
  // Whether the tests run as root, whom no permission bits stop.
  static bool RunAsRoot();

  const std::string& root() const { return root_; }
  std::string bin() const { return root_ + kSeparator + "bin"; }
  std::string work() const { return root_ + kSeparator + "work"; }
  std::string exe_path() const {
    return bin() + kSeparator + Platformed("tevo", "tevo.exe");
  }
  std::string ini_path() const { return bin() + kSeparator + "tevo.ini"; }
  std::string report_path() const { return work() + kSeparator + "data.metar"; }
  // A file in bin/, beside the executable.
  std::string in_bin(const std::string& name) const {
    return bin() + kSeparator + name;
  }

  void WriteIni(const std::string& bytes) const {
    WriteFile(ini_path(), bytes);
  }
  // Writes data.metar and sets its last-write time (UTC).
  void WriteReports(const std::string& bytes, int year, int month, int day,
                    int hour, int minute, int second = 0,
                    int millisecond = 0) const;
  void SetReportTime(int year, int month, int day, int hour, int minute,
                     int second = 0, int millisecond = 0) const;
  // Replaces data.metar at once, as the process that keeps replacing it
  // does: the new file, its last-write time set, renamed over the old one.
  void ReplaceReports(const std::string& bytes, int year, int month, int day,
                      int hour, int minute) const;

  RunResult Run(const RunOptions& options = {}) const;

  // Hands the whole sandbox to another user, so that a run as that user
  // (RunOptions::run_as) can reach and write it.
  void GiveTo(unsigned uid, unsigned gid) const;
  // Hands one file (not what a link leads to) to a user (Feature::kRunAs).
  static void GiveFileTo(const std::string& path, unsigned uid, unsigned gid);

  // Makes a file read-only the platform's way: its permission bits, or the
  // read-only attribute.
  static void MakeReadOnly(const std::string& path);

  static void WriteFile(const std::string& path, const std::string& bytes);
  // The file's bytes, or nullopt when it does not exist.
  static std::optional<std::string> ReadFile(const std::string& path);
  // Names in a folder, "." and ".." left out, sorted.
  static std::string ListFolder(const std::string& path);

  // A path of the build machine, as the tests can open it: under Wine an
  // absolute Unix path is reached through drive Z:.
  static std::string BuildPath(const std::string& path);

 private:
  static int64_t UnixSeconds(int year, int month, int day, int hour, int minute,
                             int second);
  // Sets the last-write time of `path` to `unix_seconds` and `millisecond`,
  // plus a little below the next millisecond, which tevo must drop.
  static void SetFileTimeUnix(const std::string& path, int64_t unix_seconds,
                              int millisecond);

  std::string root_;
};

// A run of `box` with `arguments`, as `user` where one is given.
RunResult RunWith(const TevoSandbox& box, std::vector<std::string> arguments,
                  std::optional<RunOptions::Identity> user = std::nullopt);

}  // namespace tevo::testing

#endif  // TEVO_TESTS_E2E_TEVO_RUNNER_H_
