// The history (HistoryFileName) of the built executable: runs over a
// growing report file append each batch once and in order, whatever
// becomes of the history between runs (moved away, cut to nothing, a
// symbolic link), with or without an output file; a dry run appends
// nothing; a full disk changes nothing there and the next run appends
// both batches; a run killed at any moment leaves the next run to complete
// it, every measurement in the history once.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <string>

#include "e2e/tevo_runner.h"

namespace tevo::testing {
namespace {

namespace fs = std::filesystem;

// Of a new history, as of the output file: under en-US Windows the narrow
// encoding is code page 1252, which has no byte order mark.
constexpr const char* kMark = Platformed("\xEF\xBB\xBF", "");

std::string Ini(const std::string& out_file, const std::string& history) {
  return "[main]\r\nConfShowInfo=0\r\nConfShowData=0\r\nTemplate=%dt% "
         "%te%\r\n" +
         (out_file.empty() ? "" : "OutFileName=" + out_file + "\r\n") +
         "HistoryFileName=" + history + "\r\n";
}

// The i-th report of the day, every half hour from 00:30, temperature i.
std::string Report(int i) {
  char line[64];
  std::snprintf(line, sizeof line, "ZZZZ 05%02d%02dZ 25010KT %02d/M02 Q1014\n",
                i / 2, i % 2 * 30, i);
  return line;
}
std::string Line(int i) {
  char line[64];
  std::snprintf(line, sizeof line, "2024-03-05T%02d:%02d:00.000Z %02d \r\n",
                i / 2, i % 2 * 30, i);
  return line;
}
// Lines `from` to `to`, oldest first, as the history has them.
std::string Lines(int from, int to) {
  std::string lines;
  for (int i = from; i <= to; ++i) lines += Line(i);
  return lines;
}

// data.metar with reports 1 to `count` and a last line a writer has only
// begun, stamped a quarter of an hour after the newest.
void Reports(const TevoSandbox& box, int count) {
  std::string bytes;
  for (int i = 1; i <= count; ++i) bytes += Report(i);
  const int minutes = count * 30 + 15;
  box.ReplaceReports(bytes + "ZZZZ 05", 2024, 3, 5, minutes / 60, minutes % 60);
}

TEST(HistoryE2E, EachBatchOnceAndInOrderWhateverBecameOfTheHistory) {
  const struct {
    const char* name;
    bool output;
    bool link;  // the history a symbolic link to a file in another folder
    std::string between;  // what becomes of it after the first run
    std::string after;    // the history after the second run
    std::string moved;    // what was moved away, if anything
  } kCases[] = {
      {"left alone", true, false, "", kMark + Lines(1, 4), ""},
      {"no output file", false, false, "", kMark + Lines(1, 4), ""},
      {"moved away", true, false, "move", kMark + Lines(3, 4),
       kMark + Lines(1, 2)},
      {"truncated to empty", true, false, "truncate", kMark + Lines(3, 4), ""},
      {"a symbolic link", true, true, "", kMark + Lines(1, 4), ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.link && !TevoSandbox::Supports(Feature::kSymbolicLinks)) continue;
    TevoSandbox box;
    const std::string history = box.in_bin("history.txt");
    std::string real = history;
    if (c.link) {
      fs::create_directory(box.root() + "/kept");
      real = box.root() + "/kept/history.txt";
      fs::create_symlink("../kept/history.txt", history);
    }
    box.WriteIni(Ini(c.output ? "out.txt" : "", "history.txt"));
    Reports(box, 2);
    RunResult result = box.Run();
    EXPECT_EQ(0, result.exit_code) << result.out << result.err;
    EXPECT_EQ(kMark + Lines(1, 2), TevoSandbox::ReadFile(real));
    if (c.between == "move") fs::rename(history, history + ".1");
    if (c.between == "truncate") TevoSandbox::WriteFile(history, "");

    // A dry run appends nothing.
    Reports(box, 4);
    RunOptions dry_run;
    dry_run.arguments = {"--dry-run"};
    result = box.Run(dry_run);
    EXPECT_EQ(0, result.exit_code) << result.out << result.err;
    EXPECT_EQ(c.between == "move" ? std::nullopt
              : c.between == "truncate"
                  ? std::optional<std::string>("")
                  : std::optional<std::string>(kMark + Lines(1, 2)),
              TevoSandbox::ReadFile(real));

    result = box.Run();
    EXPECT_EQ(0, result.exit_code) << result.out << result.err;
    EXPECT_EQ(c.after, TevoSandbox::ReadFile(real));
    if (!c.moved.empty()) {
      EXPECT_EQ(c.moved, TevoSandbox::ReadFile(history + ".1"));
    }
    if (c.link) {
      EXPECT_TRUE(fs::is_symlink(history));
    }
    // The output file holds this run's batch only, as it always did.
    if (c.output) {
      EXPECT_EQ(kMark + Line(4) + Line(3),
                TevoSandbox::ReadFile(box.in_bin("out.txt")));
    }
    // Nothing of tevo's is left beside the files but the state it keeps.
    for (const auto& entry : fs::directory_iterator(box.bin())) {
      const std::string name = entry.path().filename().string();
      EXPECT_FALSE(name.starts_with("..")) << entry.path();
      if (name != ".tevo.ini.tevo-state") {
        EXPECT_EQ(std::string::npos, name.find(".tevo-")) << entry.path();
      }
    }

    // Nothing newer: nothing appended.
    result = box.Run();
    EXPECT_EQ(1, result.exit_code) << result.out << result.err;
    EXPECT_EQ(c.after, TevoSandbox::ReadFile(real));
  }
}

// The logrotate stanza of examples/, run by logrotate itself on a history
// between two runs: the history moved away keeps its lines, the new one
// starts with the next batch, and a second rotation leaves the first moved
// file whole too.
TEST(HistoryE2E, TheExampleLogrotateStanzaLosesNoLine) {
  if (std::system("logrotate --version >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "no logrotate here";
  }
  TevoSandbox box;
  const std::string history = box.in_bin("history.csv");
  std::string stanza = *TevoSandbox::ReadFile(std::string(TEVO_SOURCE_DIR) +
                                              "/examples/logrotate/tevo");
  const size_t path = stanza.find("/var/lib/metar/*.history.csv");
  ASSERT_NE(std::string::npos, path);
  stanza.replace(path, std::string("/var/lib/metar/*.history.csv").size(),
                 history);
  const std::string config = box.root() + "/logrotate.conf";
  TevoSandbox::WriteFile(config, stanza);
  fs::permissions(config, fs::perms::owner_read | fs::perms::owner_write);
  const std::string rotate =
      "logrotate -f -s '" + box.root() + "/logrotate.state' '" + config + "'";
  box.WriteIni(Ini("", "history.csv"));

  Reports(box, 2);
  EXPECT_EQ(0, box.Run().exit_code);
  ASSERT_EQ(0, std::system(rotate.c_str()));
  EXPECT_EQ(std::nullopt, TevoSandbox::ReadFile(history));
  EXPECT_EQ(kMark + Lines(1, 2), TevoSandbox::ReadFile(history + ".1"));

  Reports(box, 4);
  EXPECT_EQ(0, box.Run().exit_code);
  EXPECT_EQ(kMark + Lines(3, 4), TevoSandbox::ReadFile(history));
  ASSERT_EQ(0, std::system(rotate.c_str()));
  Reports(box, 6);
  EXPECT_EQ(0, box.Run().exit_code);
  EXPECT_EQ(kMark + Lines(5, 6), TevoSandbox::ReadFile(history));
  EXPECT_EQ(kMark + Lines(3, 4), TevoSandbox::ReadFile(history + ".1"));
  // Compressed at the second rotation, whole.
  const std::string unpacked = box.root() + "/unpacked";
  ASSERT_EQ(
      0, std::system(
             ("gzip -dc '" + history + ".2.gz' >'" + unpacked + "'").c_str()));
  EXPECT_EQ(kMark + Lines(1, 2), TevoSandbox::ReadFile(unpacked));
}

// A disk that takes no more of the history (a file size limit below its
// length): the run says so, the history stays as it was, and the next run
// appends that batch (and puts its output file in place, ending there, as
// the failed run would have); the one after appends its own.
TEST(HistoryE2E, FullDiskChangesNothingThenNextRunAppendsBothBatches) {
  if (!TevoSandbox::Supports(Feature::kFileSizeLimit)) {
    GTEST_SKIP() << "no file size limit to make the append fail here";
  }
  TevoSandbox box;
  const std::string history = box.in_bin("history.txt");
  const std::string old_history = std::string(6000, '#') + "\r\n";
  TevoSandbox::WriteFile(history, old_history);
  box.WriteIni(Ini("out.txt", "history.txt"));
  Reports(box, 2);
  RunOptions options;
  // Above every other file the run writes (the journal's three slots are
  // the largest, about 3 KB), below the history's length.
  options.file_size_limit = 5000;
  RunResult result = box.Run(options);
  EXPECT_EQ(3, result.exit_code) << result.out << result.err;
  EXPECT_TRUE(result.out.starts_with("EWriteError: Cannot append to file \"" +
                                     history + "\"."))
      << result.out;
  EXPECT_EQ(old_history, TevoSandbox::ReadFile(history));

  Reports(box, 4);
  result = box.Run();
  EXPECT_EQ(0, result.exit_code) << result.out << result.err;
  EXPECT_EQ(old_history + Lines(1, 2), TevoSandbox::ReadFile(history));
  result = box.Run();
  EXPECT_EQ(0, result.exit_code) << result.out << result.err;
  EXPECT_EQ(old_history + Lines(1, 4), TevoSandbox::ReadFile(history));
  EXPECT_EQ(std::nullopt,
            TevoSandbox::ReadFile(box.in_bin(".tevo.ini.tevo-redo")));
}

// The kill runs of KilledRunsLeaveTheNextRunToAppendEveryLineOnce in one
// text form.
void KillRunsOfOneForm(bool plain) {
  const bool link = TevoSandbox::Supports(Feature::kSymbolicLinks);
  constexpr uint32_t kSeed = 20240306;
  constexpr int kRuns = 60;
  TevoSandbox box;
  std::string template_text;
  for (int i = 0; i < 500; ++i) template_text += "%dt%";
  const std::string ini =
      "[main]\r\nConfShowInfo=0\r\nConfShowData=0\r\nTemplate=" +
      template_text +
      "\r\nOutFileName=out.txt\r\nHistoryFileName=history.txt\r\n" +
      (plain ? "TextForm=plain\r\n" : "");
  std::string reports;
  for (int i = 1; i <= 40; ++i) reports += Report(i);
  box.WriteReports(reports + "ZZZZ 05", 2024, 3, 5, 20, 15);
  const std::string history = box.in_bin("history.txt");
  const std::string old_history = "older lines\r\n";
  const std::string out =
      link ? box.root() + "/out-target.txt" : box.in_bin("out.txt");
  const auto reset = [&] {
    box.WriteIni(ini);
    TevoSandbox::WriteFile(history, old_history);
    TevoSandbox::WriteFile(out, "old output\r\n");
  };
  if (link) fs::create_symlink("../out-target.txt", box.in_bin("out.txt"));

  reset();
  const auto start = std::chrono::steady_clock::now();
  RunResult result = box.Run();
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - start);
  ASSERT_EQ(0, result.exit_code) << result.out << result.err;
  const std::string new_history = *TevoSandbox::ReadFile(history);
  const std::string new_output = *TevoSandbox::ReadFile(out);
  // Each line 500 times its report's time, longer than the output's first
  // block; the output newest first, the history oldest first.
  std::string expected_output = plain ? "" : kMark;
  const std::string line_end = plain ? "\n" : " \r\n";
  std::string expected_history = old_history;
  for (int i = 40; i >= 1; --i) {
    std::string line;
    for (int k = 0; k < 500; ++k) line += Line(i).substr(0, 24);
    expected_output += line + line_end;
    expected_history.insert(old_history.size(), line + line_end);
  }
  ASSERT_EQ(expected_output, new_output);
  ASSERT_EQ(expected_history, new_history);

  std::mt19937 random(kSeed);
  std::uniform_int_distribution<int64_t> delay(0, whole.count() * 3 / 2);
  std::map<std::string, int> outcomes;
  for (int run = 0; run < kRuns && !::testing::Test::HasFailure(); ++run) {
    reset();
    const std::chrono::microseconds after(delay(random));
    SCOPED_TRACE("run " + std::to_string(run) + ", killed after " +
                 std::to_string(after.count()) + " us");
    RunOptions killing;
    killing.kill_after = after;
    result = box.Run(killing);
    const bool killed = result.signal == kKillSignal;
    const std::string seen = TevoSandbox::ReadFile(history).value_or("");
    // Whole lines, and no more than the batch.
    EXPECT_TRUE(new_history.starts_with(seen)) << seen.size() << " bytes";
    ++outcomes[std::string(killed ? "killed" : "finished") + ", history " +
               (seen == old_history   ? "as it was"
                : seen == new_history ? "complete"
                                      : "part-way")];
    result = box.Run();
    EXPECT_TRUE(result.exit_code == 0 || result.exit_code == 1)
        << result.exit_code << result.out << result.err;
    EXPECT_EQ(new_history, TevoSandbox::ReadFile(history));
    EXPECT_EQ(new_output, TevoSandbox::ReadFile(out));
    if (link) {
      EXPECT_TRUE(fs::is_symlink(box.in_bin("out.txt")));
    }
  }
  std::cout << "  a whole run took " << whole.count() << " us\n";
  for (const auto& [outcome, count] : outcomes) {
    std::cout << "  " << count << " x " << outcome << "\n";
  }
}

// Runs killed at moments spread over their whole length, each followed by
// a run over the same reports, with a batch of long lines (each longer
// than the output's first block) and the output file a symbolic link, in
// each text form: after the next run, the history holds every line once,
// and at the kill it held whole lines but for the last.
TEST(HistoryE2E, KilledRunsLeaveTheNextRunToAppendEveryLineOnce) {
  if (!TevoSandbox::Supports(Feature::kKillAfter)) {
    GTEST_SKIP() << "no kill of a running child here";
  }
  for (const bool plain : {false, true}) {
    SCOPED_TRACE(plain ? "TextForm=plain" : "no TextForm");
    KillRunsOfOneForm(plain);
  }
}

}  // namespace
}  // namespace tevo::testing
