// A run killed at any moment (SIGKILL, TerminateProcess on Windows: no
// handler, no clean-up) leaves tevo.ini and the output file each either as
// they were or complete, never a mix, and the next run completes what it
// began: whatever instant the kill hit, the measurements end up delivered
// once and nothing of tevo's is left beside the files.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "e2e/tevo_runner.h"

namespace tevo::testing {
namespace {

// Fixed, so that a failing sequence of kill times can be run again; the
// times scale with how long a whole run takes on the machine.
constexpr uint32_t kSeed = 20240305;
constexpr int kRuns = 200;
// Lines of 2,000 characters each: an output file of about a megabyte, so
// that kills land while it is written.
constexpr int kReportLines = 500;
constexpr int kOldReportLines = 4500;

constexpr const char* kExe = Platformed("tevo", "tevo.exe");

// A file that a run makes beside the two: ".", the name it stands in for,
// ".tevo-" and either twelve random hex digits (new content not yet
// complete) or "pending-" and the slot of the "LastMeasureTime" it belongs
// to (the complete output file, parked).
bool IsStandIn(const std::string& name) {
  static const std::regex kPattern(
      R"(\.(tevo\.ini|out\.txt|\.tevo\.ini\.tevo-state)\.tevo-)"
      R"(([0-9a-f]{12}|pending-[0-9]{12}))");
  return std::regex_match(name, kPattern);
}

// The files in `folder` but the executable, the two files and the record
// beside tevo.ini, sorted.
std::vector<std::string> OthersIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name != kExe && name != "tevo.ini" && name != "out.txt" &&
        name != ".tevo.ini.tevo-state") {
      names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Which of the two known contents `bytes` is.
std::string Which(const std::optional<std::string>& bytes,
                  const std::string& old_bytes, const std::string& new_bytes) {
  if (!bytes) return "absent";
  if (*bytes == old_bytes) return "old";
  if (*bytes == new_bytes) return "new";
  return "mixed (" + std::to_string(bytes->size()) + " bytes)";
}

TEST(KillE2E, KilledRunsLeaveOldOrCompleteFiles) {
  TevoSandbox box;
  const std::string template_text = "%dt% %te% %dp% " + std::string(1985, 'x');
  const std::string old_ini =
      "[main]\r\nConfShowInfo=0\r\nConfShowData=0\r\nOutFileName=out.txt\r\n"
      "Template=" +
      template_text +
      "\r\nSlotMinutes=1\r\nLastMeasureTime=03/05/24 00:00:00\r\n";
  const std::string old_output = "old output\r\n";
  // Thousands of older reports below the stop, loaded but never visited.
  std::string reports;
  for (int i = 0; i < kOldReportLines; ++i) {
    reports += "ZZZZ 042300Z 25010KT 10/M02 Q1014\n";
  }
  // One a minute up to 10:00, each in its own slot.
  for (int i = kReportLines - 1; i >= 0; --i) {
    const int minute = 10 * 60 - i;
    char line[64];
    std::snprintf(line, sizeof line, "ZZZZ 05%02d%02dZ 25010KT 12/M02 Q1014\n",
                  minute / 60, minute % 60);
    reports += line;
  }
  box.WriteReports(reports + "ZZZZ 0510", 2024, 3, 5, 10, 0);
  const std::string out_path = box.in_bin("out.txt");
  const auto reset = [&] {
    box.WriteIni(old_ini);
    TevoSandbox::WriteFile(out_path, old_output);
  };

  // The complete result, and how long a whole run takes here, which sets
  // how far apart the kill times are spread.
  reset();
  const auto start = std::chrono::steady_clock::now();
  const RunResult whole = box.Run();
  const auto whole_time = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);
  ASSERT_EQ(0, whole.exit_code) << whole.out << whole.err;
  const std::string new_ini = *box.ReadFile(box.ini_path());
  const std::string new_output = *box.ReadFile(out_path);
  ASSERT_NE(old_ini, new_ini);
  ASSERT_GT(new_output.size(), 1'000'000u);

  // Kills before `low` have left everything as it was, runs given `high`
  // have finished: the files are written in between, so most kill times are
  // drawn there, the window narrowing as the runs tell where it is.
  std::mt19937 random(kSeed);
  std::uniform_int_distribution<int64_t> early(0, 2000);
  int64_t low = 0;
  int64_t high = whole_time.count() * 6 / 5;
  std::map<std::string, int> outcomes;
  std::optional<std::pair<std::string, std::string>> leftover;
  for (int run = 0; run < kRuns && !HasFailure(); ++run) {
    reset();
    // A quarter in the start-up, the rest around the writing.
    const int64_t margin = std::max<int64_t>(high - low, 2000) / 4;
    std::uniform_int_distribution<int64_t> writing(
        std::max<int64_t>(low - margin, 0), high + margin);
    const std::chrono::microseconds delay(run % 4 == 0 ? early(random)
                                                       : writing(random));
    SCOPED_TRACE("seed " + std::to_string(kSeed) + ", run " +
                 std::to_string(run) + ", killed after " +
                 std::to_string(delay.count()) + " us");
    RunOptions options;
    options.kill_after = delay;
    const RunResult result = box.Run(options);
    const bool killed = result.signal == kKillSignal;
    EXPECT_TRUE(killed || (result.signal == 0 && result.exit_code == 0))
        << "signal " << result.signal << ", exit code " << result.exit_code
        << "\n"
        << result.out << result.err;

    const std::string ini =
        Which(box.ReadFile(box.ini_path()), old_ini, new_ini);
    const std::string out =
        Which(box.ReadFile(out_path), old_output, new_output);
    EXPECT_TRUE(ini == "old" || ini == "new") << "tevo.ini: " << ini;
    EXPECT_TRUE(out == "old" || out == "new") << "output file: " << out;
    // The output file is replaced only once LastMeasureTime is stored.
    if (out == "new") {
      EXPECT_EQ("new", ini);
    }
    std::string stand_ins;
    bool parked = false;
    for (const std::string& name : OthersIn(box.bin())) {
      EXPECT_TRUE(IsStandIn(name)) << name;
      const size_t mark = name.rfind(".tevo-");
      stand_ins += " " + name.substr(0, mark + 6) +
                   (name.find("pending-", mark) != name.npos ? "pending" : "");
      if (name == ".out.txt.tevo-pending-202403051000") {
        parked = true;
        EXPECT_EQ(new_output, box.ReadFile(box.in_bin(name)));
      }
      if (!leftover) {
        leftover.emplace(name, *TevoSandbox::ReadFile(box.in_bin(name)));
      }
    }
    // Stored but not yet in place: the output waits, complete, for the
    // next run.
    if (ini == "new" && out == "old") {
      EXPECT_TRUE(parked) << "the measurements would never be delivered";
    }

    if (!killed) high = std::min(high, delay.count());
    if (killed && ini == "old" && out == "old") {
      low = std::max(low, delay.count());
    }
    if (low >= high) {
      // Runs got faster or slower: a new window around where they meet.
      const int64_t middle = (low + high) / 2;
      low = std::max<int64_t>(middle - 1000, 0);
      high = middle + 1000;
    }
    ++outcomes[std::string(killed ? "killed" : "finished") + ": tevo.ini " +
               ini + ", output " + out +
               (stand_ins.empty() ? "" : ", left" + stand_ins)];

    // The next run with the same inputs completes what the killed one left:
    // it takes the measurements again where nothing was stored, and puts
    // the parked output in place where it was.
    const RunResult next = box.Run();
    EXPECT_TRUE(next.exit_code == 0 || next.exit_code == 1)
        << next.exit_code << "\n"
        << next.out << next.err;
    EXPECT_EQ("new", Which(box.ReadFile(box.ini_path()), old_ini, new_ini));
    EXPECT_EQ("new", Which(box.ReadFile(out_path), old_output, new_output));
    EXPECT_EQ(std::vector<std::string>(), OthersIn(box.bin()));
  }
  std::cout << "  writing between " << low << " and " << high
            << " us after the start; a whole run took " << whole_time.count()
            << " us\n";
  for (const auto& [outcome, count] : outcomes) {
    std::cout << "  " << count << " x " << outcome << "\n";
  }

  // Left-overs beside the files, one of them a settings file that would
  // stop the run at the gate, one parked for a "LastMeasureTime" that was
  // never stored, and a file of the user's: the next run reads tevo.ini
  // alone, does its whole work and removes what is tevo's alone.
  std::map<std::string, std::string> others = {
      {".tevo.ini.tevo-00000abc0012",
       "[main]\r\nLastMeasureTime=" +
           std::string(
               Platformed("03/05/24 23:30:00", "3/5/2024 11:30:00 PM")) +
           "\r\n"},
      {".out.txt.tevo-00000abc0013",
       new_output.substr(0, new_output.size() / 2)},
      {".out.txt.tevo-pending-202403042330", "never stored\r\n"},
      {"notes.txt", "mine\n"},
      {".out.txt.tevo-notes", "mine too\n"},
  };
  if (leftover) others.insert(*leftover);
  reset();
  for (const auto& [name, bytes] : others) {
    TevoSandbox::WriteFile(box.in_bin(name), bytes);
  }
  const RunResult next = box.Run();
  EXPECT_EQ(0, next.exit_code) << next.out << next.err;
  EXPECT_EQ(new_ini, box.ReadFile(box.ini_path()));
  EXPECT_EQ(new_output, box.ReadFile(out_path));
  EXPECT_EQ(std::vector<std::string>({".out.txt.tevo-notes", "notes.txt"}),
            OthersIn(box.bin()));
}

}  // namespace
}  // namespace tevo::testing
