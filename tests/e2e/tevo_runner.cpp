// The parts of the sandbox that read and write files the same way on every
// platform.

#include "e2e/tevo_runner.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace tevo::testing {

// Shared, platform-neutral helpers for the tests: they normalise ini text for comparison, read and
// write whole files in binary, list folders and place the report file with a chosen last-write
// time. Reports get their bytes first and their time second, because writing would move the time
// again. ReplaceReports does both on a side file and then renames it into place. The stamping
// itself goes to SetFileTimeUnix, which each platform implements for itself.
std::optional<std::string> IniAsWritten(std::optional<std::string> bytes) {
  if (!bytes || !Platformed(false, true)) return bytes;
  auto trim = [](std::string text) {
    const size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return std::string();
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
  };
  std::string lines;
  std::istringstream in(*bytes);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = trim(line);
    if (line.empty()) continue;
    const size_t equals = line.find('=');
    // Blank lines were skipped above, so line[0] exists. Section and ";" lines, and lines without
    // "=", keep their case and inner blanks.
    if (line[0] != '[' && line[0] != ';' && equals != std::string::npos) {
      std::string key = trim(line.substr(0, equals));
      std::transform(key.begin(), key.end(), key.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
      });
      // Only the first "=" splits the line: " Wind = A = b" becomes "wind=A = b".
      line = key + "=" + trim(line.substr(equals + 1));
    }
    lines += line + "\n";
  }
  return lines;
}

void TevoSandbox::WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // The stream keeps a failed open or write in its state, so this one test covers both.
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::optional<std::string> TevoSandbox::ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  // An empty file inserts nothing, which sets the failbit of `bytes`, but str() still gives an
  // empty string, distinct from nullopt.
  bytes << in.rdbuf();
  return bytes.str();
}

std::string TevoSandbox::ListFolder(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no specified order; sorting gives the tests a stable string to
  // compare.
  std::sort(names.begin(), names.end());
  std::string list;
  for (const auto& name : names) list += (list.empty() ? "" : " ") + name;
  return list;
}

void TevoSandbox::WriteReports(const std::string& bytes, int year, int month,
                               int day, int hour, int minute, int second,
                               int millisecond) const {
  WriteFile(report_path(), bytes);
  SetReportTime(year, month, day, hour, minute, second, millisecond);
}

void TevoSandbox::SetReportTime(int year, int month, int day, int hour,
                                int minute, int second, int millisecond) const {
  SetFileTimeUnix(report_path(),
                  UnixSeconds(year, month, day, hour, minute, second),
                  millisecond);
}

void TevoSandbox::ReplaceReports(const std::string& bytes, int year, int month,
                                 int day, int hour, int minute) const {
  const std::string fresh = report_path() + ".new";
  WriteFile(fresh, bytes);
  // Stamped before the rename, so that nobody can see the new bytes under report_path() with a
  // wrong time.
  SetFileTimeUnix(fresh, UnixSeconds(year, month, day, hour, minute, 0), 0);
  // Windows refuses to replace a file that a run has open; a writer tries
  // again until the run has closed it.
  for (int attempt = 0;; ++attempt) {
    std::error_code error;
    std::filesystem::rename(fresh, report_path(), error);
    if (!error) return;
    // With 1 ms of sleep between tries, this gives up after at least ten seconds.
    if (attempt == 10'000) throw std::runtime_error("cannot replace reports");
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

int64_t TevoSandbox::UnixSeconds(int year, int month, int day, int hour,
                                 int minute, int second) {
  using namespace std::chrono;
  // Days since 1970-01-01 in UTC, with no time zone applied: 1970-01-02 01:00:00 gives 86400 +
  // 3600 = 90000.
  const sys_days date = std::chrono::year{year} / month / day;
  const auto since_epoch =
      date.time_since_epoch() + hours{hour} + minutes{minute} + seconds{second};
  return duration_cast<seconds>(since_epoch).count();
}

RunResult RunWith(const TevoSandbox& box, std::vector<std::string> arguments,
                  std::optional<RunOptions::Identity> user) {
  RunOptions options;
  options.arguments = std::move(arguments);
  options.run_as = user;
  return box.Run(options);
}

}  // namespace tevo::testing
