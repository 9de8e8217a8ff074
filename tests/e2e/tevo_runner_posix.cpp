// Runs the executable the POSIX way: fork and exec, with the limits and
// identities the tests ask for.

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <locale.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

#include "e2e/tevo_runner.h"

// Implements the sandbox on POSIX: a temporary folder tree that is made, handed over and removed,
// and runs of the executable copied into it. Run prepares environment and arguments, then forks;
// the child rearranges its descriptors, limits and identity before execve, while the parent
// optionally kills it, drains both pipes and reaps it last. Setup failures in the parent throw,
// but those the child checks can only show as exit code 126, or 127 when execve fails.
extern char** environ;

namespace tevo::testing {
namespace {

// Reads until end of file, which comes only when every copy of the pipe's write end is closed. A
// read error also ends it, and the bytes received so far are returned.
std::string ReadAll(int fd) {
  std::string bytes;
  char chunk[4096];
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    bytes.append(chunk, static_cast<size_t>(got));
  }
  return bytes;
}

}  // namespace

bool TevoSandbox::Supports(Feature) { return true; }

bool TevoSandbox::HasLocale(const std::string& name) {
  // Creating a locale object tests for the name without changing the locale of this process.
  locale_t locale = newlocale(LC_ALL_MASK, name.c_str(), nullptr);
  if (locale == nullptr) return false;
  freelocale(locale);
  return true;
}

bool TevoSandbox::RunAsRoot() { return geteuid() == 0; }

std::string TevoSandbox::BuildPath(const std::string& path) { return path; }

TevoSandbox::TevoSandbox() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "tevo-e2e-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  // mkdtemp has replaced the X's in place, so the pattern is now the folder's real path. bin(),
  // work() and exe_path() build on root_, so it must be set before they are used.
  root_ = pattern;
  std::filesystem::create_directory(bin());
  std::filesystem::create_directory(work());
  // A copy, not a link: the executable finds its folder through
  // /proc/self/exe, which names the link's target.
  std::filesystem::copy_file(TEVO_BINARY, exe_path());
}

TevoSandbox::~TevoSandbox() {
  std::error_code ignored;
  // Read-only folders left by a test would stop the removal.
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(root_, ignored)) {
    // chmod follows links, so a link to a folder is skipped lest its target outside the sandbox
    // change mode.
    if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
      chmod(entry.path().c_str(), 0755);
    }
  }
  chmod(root_.c_str(), 0755);
  std::filesystem::remove_all(root_, ignored);
}

void TevoSandbox::MakeReadOnly(const std::string& path) {
  if (chmod(path.c_str(), 0444) != 0) {
    throw std::runtime_error("chmod failed");
  }
}

void TevoSandbox::GiveFileTo(const std::string& path, unsigned uid,
                             unsigned gid) {
  if (lchown(path.c_str(), uid, gid) != 0) {
    throw std::runtime_error("lchown failed: " + path);
  }
}

void TevoSandbox::GiveTo(unsigned uid, unsigned gid) const {
  // The iterator below does not yield its own starting folder, so the root is handed over
  // separately.
  if (lchown(root_.c_str(), uid, gid) != 0) {
    throw std::runtime_error("lchown failed");
  }
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(root_)) {
    if (lchown(entry.path().c_str(), uid, gid) != 0) {
      throw std::runtime_error("lchown failed");
    }
  }
}

void TevoSandbox::SetFileTimeUnix(const std::string& path, int64_t unix_seconds,
                                  int millisecond) {
  timespec times[2];
  times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(unix_seconds);
  // Millisecond 250 becomes 250,999,999 ns, still within the same millisecond. Access and
  // modification time get the same value.
  times[0].tv_nsec = times[1].tv_nsec = millisecond * 1'000'000L + 999'999L;
  if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
    throw std::runtime_error("utimensat failed");
  }
}

RunResult TevoSandbox::Run(const RunOptions& options) const {
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) {
    throw std::runtime_error("pipe failed");
  }
  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) {
    // Inherited locale variables are dropped, LANGUAGE included since it shares the prefix, so
    // that the LC_ALL added below decides.
    if (std::strncmp(*e, "LC_", 3) == 0 || std::strncmp(*e, "LANG", 4) == 0) {
      continue;
    }
    env_strings.emplace_back(*e);
  }
  env_strings.push_back("LC_ALL=" + options.locale);
  for (const auto& [name, value] : options.extra_env) {
    env_strings.push_back(name + "=" + value);
  }
  std::vector<char*> env;
  // These pointers lead into the strings of env_strings, so they are taken only once that vector
  // has stopped growing.
  for (auto& s : env_strings) env.push_back(s.data());
  env.push_back(nullptr);
  std::string program = exe_path();
  std::vector<std::string> arguments = options.arguments;
  std::vector<char*> argv = {program.data()};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(work().c_str()) != 0) _exit(126);
    // As a process starts from a shell: tevo must ignore SIGPIPE itself,
    // whatever the process that runs the tests does with it.
    signal(SIGPIPE, SIG_DFL);
    // Only the last branch connects out_pipe; in the others the parent reads end of file at once
    // and result.out stays empty.
    if (options.close_stdout) {
      close(STDOUT_FILENO);
    } else if (options.broken_pipe_stdout) {
      int broken[2];
      if (pipe(broken) != 0) _exit(126);
      // With no reader left, a write to this pipe raises SIGPIPE, or fails with EPIPE where the
      // signal is ignored.
      close(broken[0]);
      dup2(broken[1], STDOUT_FILENO);
      close(broken[1]);
    } else if (!options.stdout_path.empty()) {
      const int fd =
          open(options.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0) _exit(126);
      dup2(fd, STDOUT_FILENO);
      close(fd);
    } else {
      dup2(out_pipe[1], STDOUT_FILENO);
    }
    dup2(err_pipe[1], STDERR_FILENO);
    // The duplicates on descriptors 1 and 2 remain; the originals must not leak into the
    // executable.
    close(out_pipe[0]), close(out_pipe[1]);
    close(err_pipe[0]), close(err_pipe[1]);
    if (options.file_size_limit) {
      // An ignored signal stays ignored across execve, so a write past the limit fails with EFBIG
      // instead of ending the process.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{*options.file_size_limit, *options.file_size_limit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Comes after chdir and the opening of stdout_path, which therefore still happen with the
    // rights of the tests' own user.
    if (options.run_as) {
      // The group first: once the user is dropped it can no longer change.
      if (setgroups(0, nullptr) != 0 || setgid(options.run_as->gid) != 0 ||
          setuid(options.run_as->uid) != 0) {
        _exit(126);
      }
    }
    execve(program.c_str(), argv.data(), env.data());
    _exit(127);
  }
  // While the parent held these write ends, ReadAll would never see end of file.
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (options.kill_after) {
    // The child is not reaped before the kill, so its id cannot have been
    // given to another process yet.
    std::this_thread::sleep_for(*options.kill_after);
    // A child that has already ended keeps its own exit status; the signal then has no effect.
    kill(pid, SIGKILL);
  }
  RunResult result;
  // Standard error stays small; read it after standard output.
  result.out = ReadAll(out_pipe[0]);
  result.err = ReadAll(err_pipe[0]);
  close(out_pipe[0]);
  close(err_pipe[0]);
  int status = 0;
  // Only an interrupted wait is repeated.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Just one of the two fields is set: a killed run keeps exit_code -1 and a normal exit keeps
  // signal 0.
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace tevo::testing
