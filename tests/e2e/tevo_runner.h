#ifndef TEVO_TESTS_E2E_TEVO_RUNNER_H_
#define TEVO_TESTS_E2E_TEVO_RUNNER_H_

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace tevo::testing {

// What a run of the built executable left behind.
struct RunResult {
  int exit_code = -1;  // -1 when it did not exit normally
  int signal = 0;      // the signal that ended it, if any
  std::string out;     // standard output bytes
  std::string err;     // standard error bytes
};

// Options of one run.
struct RunOptions {
  std::string locale = "C.UTF-8";           // LC_ALL of the child
  std::optional<uint64_t> file_size_limit;  // RLIMIT_FSIZE, SIGXFSZ ignored
  std::string stdout_path;  // a file for standard output instead of a pipe
  bool close_stdout = false;
  std::map<std::string, std::string> extra_env;
  // SIGKILL to the child this long after it was started.
  std::optional<std::chrono::microseconds> kill_after;
  // Runs the child as this user and group, with no supplementary groups
  // (needs root).
  struct Identity {
    uid_t uid;
    gid_t gid;
  };
  std::optional<Identity> run_as;
};

// A fresh temporary folder holding a copy of the tevo executable in bin/
// (so that its tevo.ini and output file live there) and a working folder
// work/ for data.metar. Removed with everything in it on destruction.
class TevoSandbox {
 public:
  TevoSandbox();
  ~TevoSandbox();
  TevoSandbox(const TevoSandbox&) = delete;
  TevoSandbox& operator=(const TevoSandbox&) = delete;

  const std::string& root() const { return root_; }
  std::string bin() const { return root_ + "/bin"; }
  std::string work() const { return root_ + "/work"; }
  std::string ini_path() const { return bin() + "/tevo.ini"; }
  std::string report_path() const { return work() + "/data.metar"; }

  void WriteIni(const std::string& bytes) const {
    WriteFile(ini_path(), bytes);
  }
  // Writes data.metar and sets its last-write time (UTC).
  void WriteReports(const std::string& bytes, int year, int month, int day,
                    int hour, int minute, int second = 0,
                    int millisecond = 0) const;
  void SetReportTime(int year, int month, int day, int hour, int minute,
                     int second = 0, int millisecond = 0) const;

  RunResult Run(const RunOptions& options = {}) const;

  // Hands the whole sandbox to another user, so that a run as that user
  // (RunOptions::run_as) can reach and write it.
  void GiveTo(uid_t uid, gid_t gid) const;

  static void WriteFile(const std::string& path, const std::string& bytes);
  // The file's bytes, or nullopt when it does not exist.
  static std::optional<std::string> ReadFile(const std::string& path);
  // Names in a folder, "." and ".." left out, sorted.
  static std::string ListFolder(const std::string& path);

 private:
  std::string root_;
};

}  // namespace tevo::testing

#endif  // TEVO_TESTS_E2E_TEVO_RUNNER_H_
