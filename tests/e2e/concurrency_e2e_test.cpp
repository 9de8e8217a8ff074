// Runs that overlap in one setup, as when a scheduled run starts while a
// slow one, or one by hand, is still going: one waits for the other, so
// that each sees all of the other's result.

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/tevo_runner.h"

namespace tevo::testing {
namespace {

// Report slots count half hours from 2024-03-05 00:00 UTC.
struct Slot {
  int day, hour, minute;
};

Slot SlotOf(int k) { return {5 + k / 48, k % 48 / 2, k % 2 * 30}; }

// data.metar holding the reports of slots 0 to `newest`, the newest last,
// and a last line, which is never visited.
std::string ReportsUpTo(int newest) {
  std::string reports;
  char line[64];
  for (int k = 0; k <= newest; ++k) {
    const Slot slot = SlotOf(k);
    std::snprintf(line, sizeof line, "ZZZZ %02d%02d%02dZ 25010KT %02d/M02\n",
                  slot.day, slot.hour, slot.minute, k % 40);
    reports += line;
  }
  return reports + "ZZZZ";
}

// Replaces data.metar with the reports up to `newest`, its time ten minutes
// after the newest.
void ReplaceReports(const TevoSandbox& box, int newest) {
  const Slot slot = SlotOf(newest);
  box.ReplaceReports(ReportsUpTo(newest), 2024, 3, slot.day, slot.hour,
                     slot.minute + 10);
}

// The console line of the measurement of slot `k`.
std::string MeasurementLine(int k) {
  const Slot slot = SlotOf(k);
  char line[64];
  std::snprintf(line, sizeof line, "2024-03-%02dT%02d:%02d:00.000Z, %02d, -02",
                slot.day, slot.hour, slot.minute, k % 40);
  return line;
}

// "LastMeasureTime" as tevo stores slot `k` in the tests' locale: the
// date alone at midnight.
std::string StoredTime(int k) {
  const Slot slot = SlotOf(k);
  char text[64];
  if (slot.hour == 0 && slot.minute == 0) {
    std::snprintf(text, sizeof text, Platformed("03/%02d/24", "3/%d/2024"),
                  slot.day);
    return text;
  }
#ifdef _WIN32
  const int hour = slot.hour % 12 == 0 ? 12 : slot.hour % 12;
  std::snprintf(text, sizeof text, "3/%d/2024 %d:%02d:00 %s", slot.day, hour,
                slot.minute, slot.hour < 12 ? "AM" : "PM");
#else
  std::snprintf(text, sizeof text, "03/%02d/24 %02d:%02d:00", slot.day,
                slot.hour, slot.minute);
#endif
  return text;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Two runs started together, over and over, as reports keep coming; in
// every third round data.metar is replaced between the two starts. Every
// measurement is taken by exactly one run that exits with 0, lands in the
// history once and in order, and LastMeasureTime ends each round at the
// newest report.
TEST(ConcurrencyE2E, TwoRunsAtOnceTakeEveryMeasurementOnce) {
  constexpr int kRounds = 30;
  TevoSandbox box;
  box.WriteIni(
      "[main]\r\nConfShowInfo=0\r\nConfShowData=1\r\nOutFileName=out.txt\r\n"
      "Template=%dt% %te% %dp%\r\nHistoryFileName=history.txt\r\n");
  std::mt19937 random(20241215);
  std::vector<std::string> taken;
  int newest = 0;
  ReplaceReports(box, newest);
  for (int round = 0; round < kRounds && !HasFailure(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const bool replace_between = round % 3 == 2;
    RunResult results[2];
    std::thread first([&] { results[0] = box.Run(); });
    if (replace_between) {
      std::this_thread::sleep_for(std::chrono::microseconds(
          std::uniform_int_distribution<int>(0, 5000)(random)));
      newest += 1 + round % 2;
      ReplaceReports(box, newest);
    }
    std::thread second([&] { results[1] = box.Run(); });
    first.join();
    second.join();

    for (const RunResult& result : results) {
      EXPECT_TRUE(result.exit_code >= 0 && result.exit_code <= 2)
          << result.exit_code << "\n"
          << result.out;
      EXPECT_EQ("", result.err);
      // Only a run that exits with 0 has taken what its data lines show: a
      // run that met data.metar replaced under it (exit 1) has shown what
      // it read and taken nothing, which a later run takes.
      if (result.exit_code != 0) continue;
      for (const std::string& line : LinesOf(result.out)) {
        taken.push_back(line);
      }
    }
    const std::string stored = *box.ReadFile(box.ini_path());
    EXPECT_NE(std::string::npos,
              stored.find("LastMeasureTime=" + StoredTime(newest) + "\r\n"))
        << stored;

    // New reports for the next round.
    newest += 1 + round % 3;
    ReplaceReports(box, newest);
  }
  // The last reports are taken by one more run.
  const RunResult last = box.Run();
  EXPECT_EQ(0, last.exit_code);
  for (const std::string& line : LinesOf(last.out)) taken.push_back(line);

  std::vector<std::string> expected;
  for (int k = 0; k <= newest; ++k) expected.push_back(MeasurementLine(k));
  std::string history = Platformed("\xEF\xBB\xBF", "");
  for (const std::string& line : expected) {
    history += std::regex_replace(line, std::regex(", "), " ") + " \r\n";
  }
  EXPECT_EQ(history, box.ReadFile(box.in_bin("history.txt")));
  std::sort(taken.begin(), taken.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, taken);
}

// Two stations whose settings name one history, their runs started
// together round after round as two cron lines at the same minute are:
// every line of each lands in it once, each station's in order, none cut
// by the other's append.
TEST(ConcurrencyE2E, StationsSharingAHistoryKeepEveryLineOnce) {
  const int kRounds = Platformed(200, 40);
  TevoSandbox box;
  const char sep = TevoSandbox::kSeparator;
  const std::string names[] = {"A", "B"};
  for (const std::string& name : names) {
    std::filesystem::create_directory(box.root() + sep + name);
    TevoSandbox::WriteFile(
        box.root() + sep + name + sep + "tevo.ini",
        "[main]\r\nConfShowInfo=0\r\nConfShowData=0\r\nTemplate=" + name +
            " %dt% %te%\r\nHistoryFileName=.." + sep + "history.txt\r\n");
  }
  const auto options_of = [&](const std::string& name) {
    RunOptions options;
    options.arguments = {"--wait=60", "--config",
                         box.root() + sep + name + sep + "tevo.ini"};
    return options;
  };
  std::vector<std::string> expected[2];
  for (int k = 0; k < kRounds && !HasFailure(); ++k) {
    SCOPED_TRACE("round " + std::to_string(k));
    ReplaceReports(box, k + 1);
    RunResult results[2];
    std::thread first([&] { results[0] = box.Run(options_of(names[0])); });
    results[1] = box.Run(options_of(names[1]));
    first.join();
    for (int i = 0; i < 2; ++i) {
      // The first round takes the first two reports, every later one the
      // one that came.
      EXPECT_EQ(0, results[i].exit_code) << results[i].out << results[i].err;
      for (int slot = k == 0 ? 0 : k + 1; slot <= k + 1; ++slot) {
        const std::string line = MeasurementLine(slot);
        expected[i].push_back(names[i] + " " + line.substr(0, line.find(',')) +
                              " " + line.substr(line.find(", ") + 2, 2));
      }
    }
  }
  const std::optional<std::string> history =
      TevoSandbox::ReadFile(box.root() + sep + "history.txt");
  ASSERT_TRUE(history);
  const std::string bom = Platformed("\xEF\xBB\xBF", "");
  ASSERT_TRUE(history->starts_with(bom));
  std::vector<std::string> of[2];
  for (std::string line : LinesOf(history->substr(bom.size()))) {
    ASSERT_TRUE(line.ends_with(" ")) << line;
    line.pop_back();
    ASSERT_TRUE(line.starts_with("A ") || line.starts_with("B ")) << line;
    of[line[0] == 'A' ? 0 : 1].push_back(line);
  }
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(expected[i].size(), of[i].size());
    const auto [want, got] = std::mismatch(
        expected[i].begin(), expected[i].end(), of[i].begin(), of[i].end());
    EXPECT_TRUE(want == expected[i].end() && got == of[i].end())
        << (want == expected[i].end() ? std::string("(end)") : *want)
        << " where the history has "
        << (got == of[i].end() ? std::string("(end)") : *got);
  }
}

// The lock on the setup, held as another run holds it.
class SetupLock {
 public:
  explicit SetupLock(const std::string& bin) {
#ifdef _WIN32
    // tevo's name for the lock of its folder.
    std::wstring name(bin.begin(), bin.end());
    name += L"\\";
    std::replace(name.begin(), name.end(), L'\\', L'/');
    CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
    handle_ = CreateMutexW(nullptr, TRUE, (L"Global\\tevo " + name).c_str());
    if (handle_ == nullptr) {
      handle_ = CreateMutexW(nullptr, TRUE, (L"Local\\tevo " + name).c_str());
    }
    EXPECT_NE(nullptr, handle_);
#else
    fd_ = open(bin.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_EQ(0, flock(fd_, LOCK_EX));
#endif
  }
  ~SetupLock() { Release(); }

  void Release() {
#ifdef _WIN32
    if (handle_ == nullptr) return;
    ReleaseMutex(handle_);
    CloseHandle(handle_);
    handle_ = nullptr;
#else
    if (fd_ < 0) return;
    close(fd_);
    fd_ = -1;
#endif
  }

 private:
#ifdef _WIN32
  HANDLE handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

TEST(ConcurrencyE2E, RunWaitsForTheLockAndFailsWhenItIsHeldTooLong) {
  TevoSandbox box;
  const std::string ini =
      "[main]\r\nConfShowInfo=0\r\nConfShowData=0\r\nOutFileName=out.txt\r\n";
  box.WriteIni(ini);
  box.WriteReports("ZZZZ 051000Z 12/M02\nlast\n", 2024, 3, 5, 10, 15);
  TevoSandbox::WriteFile(box.in_bin("out.txt"), "old output");
  const std::string files = TevoSandbox::ListFolder(box.bin());

  SetupLock lock(box.bin());
  RunOptions options;
  options.arguments = {"--wait=1"};
  const RunResult refused = box.Run(options);
  EXPECT_EQ(3, refused.exit_code);
  EXPECT_EQ("ELockTimeout: Another run still holds \"" + box.bin() +
                TevoSandbox::kSeparator + "\" after 1 s\r\n",
            refused.out);
  EXPECT_EQ(ini, box.ReadFile(box.ini_path()));
  EXPECT_EQ("old output", box.ReadFile(box.in_bin("out.txt")));
  EXPECT_EQ(files, TevoSandbox::ListFolder(box.bin()));

  // Given up within the wait, the lock is the run's, and it goes ahead.
  options.arguments = {"--wait=60"};
  RunResult waited;
  std::thread run([&] { waited = box.Run(options); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  lock.Release();
  run.join();
  EXPECT_EQ(0, waited.exit_code) << waited.out;
  EXPECT_NE("old output", box.ReadFile(box.in_bin("out.txt")));
}

// Stations served by one binary, each by its own settings file in its own
// folder: the lock is each station's own, so that one held does not stop
// the other, and runs of both at once each take their own reports.
TEST(ConcurrencyE2E, StationsOfOneBinaryHaveALockEach) {
  TevoSandbox box;
  box.WriteReports("ZZZZ 051000Z 12/M02\nlast\n", 2024, 3, 5, 10, 15);
  const std::string ini =
      "[main]\r\nConfShowInfo=0\r\nConfShowData=0\r\nTemplate=%te%\r\n"
      "OutFileName=out.txt\r\n";
  const std::string stations[] = {box.root() + TevoSandbox::kSeparator + "A",
                                  box.root() + TevoSandbox::kSeparator + "B"};
  const auto options_of = [&](const std::string& station, const char* wait) {
    RunOptions options;
    options.arguments = {wait, "--config",
                         station + TevoSandbox::kSeparator + "tevo.ini"};
    return options;
  };
  for (const std::string& station : stations) {
    std::filesystem::create_directory(station);
    TevoSandbox::WriteFile(station + TevoSandbox::kSeparator + "tevo.ini", ini);
  }

  {
    SetupLock lock(stations[0]);
    const RunResult other = box.Run(options_of(stations[1], "--wait=0"));
    EXPECT_EQ(0, other.exit_code) << other.out;
    const RunResult held = box.Run(options_of(stations[0], "--wait=0"));
    EXPECT_EQ(3, held.exit_code);
    EXPECT_EQ("ELockTimeout: Another run still holds \"" + stations[0] +
                  TevoSandbox::kSeparator + "\" after 0 s\r\n",
              held.out);
    EXPECT_EQ(std::nullopt,
              TevoSandbox::ReadFile(stations[0] + TevoSandbox::kSeparator +
                                    "out.txt"));
  }

  // Both at once, a new report for each.
  box.ReplaceReports("ZZZZ 051000Z 12/M02\nZZZZ 051030Z 13/M02\nlast\n", 2024,
                     3, 5, 10, 45);
  RunResult results[2];
  std::thread first(
      [&] { results[0] = box.Run(options_of(stations[0], "--wait=60")); });
  results[1] = box.Run(options_of(stations[1], "--wait=60"));
  first.join();
  EXPECT_EQ(0, results[0].exit_code) << results[0].out;
  EXPECT_EQ(0, results[1].exit_code) << results[1].out;
  // The byte-order mark: none under the ANSI code page of Wine's en-US.
  const std::string bom = Platformed("\xEF\xBB\xBF", "");
  EXPECT_EQ(
      bom + "13 \r\n12 \r\n",
      TevoSandbox::ReadFile(stations[0] + TevoSandbox::kSeparator + "out.txt"));
  EXPECT_EQ(
      bom + "13 \r\n",
      TevoSandbox::ReadFile(stations[1] + TevoSandbox::kSeparator + "out.txt"));
}

}  // namespace
}  // namespace tevo::testing
