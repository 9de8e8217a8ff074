// The history: every measurement appended once, oldest first within a run
// and runs in the order they took, whatever ends a run (a failed call, a
// kill, a power failure) and wherever the output file goes (replaced by
// rename, written in place, none at all).

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/run.h"
#include "common/text.h"
#include "delivery/delivery.h"
#include "delivery/journal.h"
#include "delivery/redo_record.h"
#include "fake_platform.h"

namespace tevo {
namespace {

using testing::FakePlatform;

constexpr char16_t kIni[] = u"/opt/tevo/tevo.ini";
constexpr char16_t kState[] = u"/opt/tevo/.tevo.ini.tevo-state";
constexpr char16_t kRecord[] = u"/opt/tevo/.tevo.ini.tevo-redo";
constexpr char16_t kHistory[] = u"/opt/tevo/history.txt";
constexpr char16_t kReports[] = u"/work/data.metar";
constexpr char kMark[] = "\xEF\xBB\xBF";

// 2024-03-05 09:00 UTC + `minutes`, in Unix milliseconds.
int64_t At(int minutes) { return 1709629200000 + minutes * 60'000LL; }

// Reports every half hour from 09:30, `count` of them, temperature i for
// the i-th, and a last line that is never visited; the file's time a
// quarter of an hour after the newest.
void WriteReports(FakePlatform& platform, int count) {
  std::string bytes;
  for (int i = 1; i <= count; ++i) {
    const int minutes = 30 * i;
    char line[64];
    std::snprintf(line, sizeof line,
                  "ZZZZ 05%02d%02dZ 25010KT %02d/M02 Q1014\n", 9 + minutes / 60,
                  minutes % 60, i);
    bytes += line;
  }
  platform.files[kReports] = bytes + "ZZZZ 05";
  platform.write_times_unix_ms[kReports] = At(30 * count + 15);
}

// The output line of the i-th report; `plain` as TextForm=plain has it:
// no closing blank, LF alone.
std::string Line(int i, bool plain = false) {
  const int minutes = 30 * i;
  char line[64];
  std::snprintf(line, sizeof line, "2024-03-05T%02d:%02d:00.000Z %02d%s",
                9 + minutes / 60, minutes % 60, i, plain ? "\n" : " \r\n");
  return line;
}

// What a new history and an output file start with: the mark of the UTF-8
// system in the windows form, nothing in the plain one.
std::string Mark(bool plain) { return plain ? "" : kMark; }

// Lines `from` to `to`, oldest first.
std::string Lines(int from, int to, bool plain = false) {
  std::string lines;
  for (int i = from; i <= to; ++i) lines += Line(i, plain);
  return lines;
}

// The same, newest first, as the output file has them.
std::string NewestFirst(int from, int to, bool plain = false) {
  std::string lines;
  for (int i = to; i >= from; --i) lines += Line(i, plain);
  return lines;
}

struct Delivery {
  const char* name;
  std::u16string output;  // empty for none
  bool in_place;          // the output's folder takes no new file
  bool history;
  bool plain = false;  // TextForm=plain
};

const Delivery kSetups[] = {
    {"output replaced, history", u"/opt/tevo/out.txt", false, true},
    {"output replaced, no history", u"/opt/tevo/out.txt", false, false},
    {"no output, history", u"", false, true},
    {"output in place, history", u"/opt/out/out.txt", true, true},
    {"output in place, no history", u"/opt/out/out.txt", true, false},
    {"plain, output replaced, history", u"/opt/tevo/out.txt", false, true,
     true},
    {"plain, output in place, history", u"/opt/out/out.txt", true, true, true},
};

// A platform whose first run took reports 1 and 2, with reports 3 and 4
// waiting for the next.
FakePlatform AfterFirstRun(const Delivery& setup) {
  FakePlatform platform;
  platform.files[kIni] =
      "[main]\nConfShowInfo=0\nConfShowData=0\nTemplate=%dt% %te%\n" +
      (setup.output.empty() ? std::string()
                            : "OutFileName=" + ToUtf8(setup.output) + "\n") +
      (setup.history ? "HistoryFileName=history.txt\n" : "") +
      (setup.plain ? "TextForm=plain\n" : "");
  if (setup.in_place) {
    platform.files[setup.output] = "";
    platform.takes_no_new_file.insert(u"/opt/out/");
  }
  WriteReports(platform, 2);
  EXPECT_EQ(0, RunTevo(platform)) << platform.stdout_bytes;
  WriteReports(platform, 4);
  platform.calls.clear();
  return platform;
}

// What every run that took reports 3 and 4 leaves, and nothing beside.
void ExpectSecondBatchOnce(const Delivery& setup, FakePlatform& platform) {
  if (setup.history) {
    EXPECT_EQ(Mark(setup.plain) + Lines(1, 4, setup.plain),
              platform.files[kHistory]);
  }
  // The state the first run recorded stays beside the settings.
  std::vector<std::u16string> names = {kIni, kReports, kState};
  if (setup.history) names.push_back(kHistory);
  if (!setup.output.empty()) {
    EXPECT_EQ(Mark(setup.plain) + NewestFirst(3, 4, setup.plain),
              platform.files[setup.output]);
    names.push_back(setup.output);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, platform.Names());
  EXPECT_TRUE(
      platform.files[kIni].ends_with("LastMeasureTime=3/5/24 11:00:00 am\n"))
      << platform.files[kIni];
}

// `before` with a run killed before its call `call`, its files as the kill
// left them; none where the run made fewer calls.
std::optional<FakePlatform> KilledBefore(const FakePlatform& before,
                                         size_t call, RunOptions options = {}) {
  FakePlatform platform = before;
  platform.kill_at_call = call;
  RunTevo(platform, options);
  if (!platform.files_at_kill) return std::nullopt;
  platform.files = *platform.files_at_kill;
  platform.kill_at_call.reset();
  platform.files_at_kill.reset();
  return platform;
}

// Whether the run after `before` committed: the journal's newest state is
// no longer the one `before` holds.
bool Committed(const FakePlatform& platform, const FakePlatform& before) {
  FakePlatform now = platform;
  FakePlatform then = before;
  const std::optional<StateRecord> state =
      Journal::Read(now, kState).newest().state;
  const std::optional<StateRecord> old =
      Journal::Read(then, kState).newest().state;
  return state &&
         (!old || state->LastMeasureTimeText != old->LastMeasureTimeText);
}

// The "LastMeasureTime" text of the journal's newest state; empty for none.
std::u16string StoredText(FakePlatform platform) {
  const std::optional<StateRecord> state =
      Journal::Read(platform, kState).newest().state;
  return state ? state->LastMeasureTimeText : u"";
}

// Whether the journal's newest entry tells of an output file about to grow,
// for a run that did not commit.
bool TellsOfGrowth(FakePlatform& platform) {
  const JournalEntry entry = Journal::Read(platform, kState).newest();
  return entry.pending &&
         (!entry.state ||
          entry.pending->tag != DeliveryTag(entry.state->LastMeasureTime));
}

// The states a power failure can leave when it strikes before the call
// `call` of a run from `before`, or, where the run made fewer calls, once
// it has ended (`ended`), before the system has written back what the run
// did not sync.
std::vector<std::map<std::u16string, std::string>> CrashStatesBefore(
    const FakePlatform& before, size_t call, bool* ended) {
  FakePlatform run = before;
  run.kill_at_call = call;
  RunTevo(run);
  *ended = !run.files_at_kill;
  return *ended ? run.disk.CrashStates(run.files)
                : run.disk_at_kill->CrashStates(*run.files_at_kill);
}

// Each state a power failure can leave at any instant of a run from
// `before` (before each of its calls, and once it has ended), as a
// platform to go on from, given to `each` with where the power failed;
// `each` gives false to stop. Gives how many states it was given.
int ForEachCrashState(
    const FakePlatform& before,
    const std::function<bool(FakePlatform& platform, const std::string& where)>&
        each) {
  int states = 0;
  for (size_t call = 0;; ++call) {
    bool ended = false;
    for (const auto& crashed : CrashStatesBefore(before, call, &ended)) {
      FakePlatform platform = before;
      platform.files = crashed;
      platform.disk = {};
      const std::string where = "power lost before call " +
                                std::to_string(call) + ", state " +
                                std::to_string(states);
      ++states;
      if (!each(platform, where)) return states;
    }
    if (ended) return states;
  }
}

TEST(History, EachBatchAppendedOnceOldestFirst) {
  for (const Delivery& setup : kSetups) {
    SCOPED_TRACE(setup.name);
    FakePlatform platform = AfterFirstRun(setup);
    if (setup.history) {
      EXPECT_EQ(Mark(setup.plain) + Lines(1, 2, setup.plain),
                platform.files[kHistory]);
    }
    EXPECT_EQ(0, RunTevo(platform)) << platform.stdout_bytes;
    ExpectSecondBatchOnce(setup, platform);
    // Nothing new: nothing appended.
    EXPECT_EQ(1, RunTevo(platform));
    ExpectSecondBatchOnce(setup, platform);
  }
}

TEST(History, DryRunAppendsNothing) {
  FakePlatform platform = AfterFirstRun(kSetups[0]);
  const auto files = platform.files;
  EXPECT_EQ(0, RunTevo(platform, {.dry_run = true}));
  EXPECT_EQ(files, platform.files);
}

// A history moved away (rotated) before a run is started anew, with the
// mark; one cut short in place gets the batch at its end; a torn tail of
// tevo's own is never taken for a cut; a line that another station's
// killed append cut short gets a line break of the batch's form first.
TEST(History, MovedAwayOrMadeShorterBetweenRuns) {
  const struct {
    const char* name;
    std::optional<std::string> history;  // before the second run
    std::string after;
  } kCases[] = {
      {"moved away", std::nullopt, kMark + Lines(3, 4)},
      {"truncated to empty", "", kMark + Lines(3, 4)},
      {"made shorter", "kept\r\n", "kept\r\n" + Lines(3, 4)},
      {"another station's line cut short", kMark + Lines(1, 2) + "2024-03",
       kMark + Lines(1, 2) + "2024-03\r\n" + Lines(3, 4)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform = AfterFirstRun(kSetups[0]);
    if (c.history) {
      platform.files[kHistory] = *c.history;
    } else {
      platform.files.erase(kHistory);
    }
    EXPECT_EQ(0, RunTevo(platform));
    EXPECT_EQ(c.after, platform.files[kHistory]);
  }
}

// Whichever call of the second run fails, the history is as it was after
// the first, and the next run, with newer reports still, leaves it with
// every batch once, in order. Where the second run had committed, the next
// one completes its delivery and ends there, as the second would have; the
// run after it takes the newer reports.
TEST(History, FailedStepLeavesTheHistoryAsItWas) {
  const struct {
    const char* call;
    const char* path;
    int code;
    const char* line;  // the start of the error line
    bool committed = false;
  } kCases[] = {
      // The journal, which the history's lines need.
      {"open", "tevo.ini.tevo-state", EACCES,
       "EFCreateError: Cannot create file \"/opt/tevo/.tevo.ini.tevo-state\""},
      {"write", "tevo.ini.tevo-state", ENOSPC,
       "EWriteError: Stream write error"},
      {"sync", "tevo.ini.tevo-state", EIO, "EWriteError: Stream write error"},
      {"sync", "/opt/tevo/.tevo.ini.tevo-", EIO,
       "EIniFileException: Unable to write"},
      // After the commit, the settings file's new content not put in
      // place: it stays beside it for the next run.
      {"rename", " /opt/tevo/tevo.ini", EIO,
       "EIniFileException: Unable to write", true},
      // After the commit: a full disk.
      {"write", "history.txt", ENOSPC,
       "EWriteError: Cannot append to file \"/opt/tevo/history.txt\". error "
       "28",
       true},
      {"sync", "history.txt", EIO,
       "EWriteError: Cannot append to file \"/opt/tevo/history.txt\". error 5",
       true},
      {"open", "history.txt", EACCES,
       "EWriteError: Cannot append to file \"/opt/tevo/history.txt\". error "
       "13"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.call) + " " + c.path);
    FakePlatform platform = AfterFirstRun(kSetups[0]);
    platform.fail_at.push_back({c.call, c.path, c.code});
    EXPECT_EQ(3, RunTevo(platform));
    EXPECT_TRUE(platform.stdout_bytes.starts_with(c.line))
        << platform.stdout_bytes;
    EXPECT_TRUE(platform.fail_at.empty());
    EXPECT_EQ(kMark + Lines(1, 2), platform.files[kHistory]);

    platform.stdout_bytes.clear();
    WriteReports(platform, 6);
    if (c.committed) {
      EXPECT_EQ(0, RunTevo(platform)) << platform.stdout_bytes;
      EXPECT_EQ(kMark + Lines(1, 4), platform.files[kHistory]);
    }
    EXPECT_EQ(0, RunTevo(platform)) << platform.stdout_bytes;
    EXPECT_EQ(kMark + Lines(1, 6), platform.files[kHistory]);
    EXPECT_FALSE(platform.files.contains(kRecord));
  }
}

// A history that cannot be made (its folder missing) fails the run before
// anything is stored, so that no run goes ahead of it; once it can, the
// next run takes those measurements with its own.
TEST(History, ThatCannotBeMadeStoresNothing) {
  FakePlatform platform = AfterFirstRun(kSetups[0]);
  platform.files.erase(kHistory);
  const std::string ini = platform.files[kIni];
  const std::string output = platform.files[u"/opt/tevo/out.txt"];
  platform.fail_at.push_back({"create", "/opt/tevo/history.txt", ENOENT});
  EXPECT_EQ(3, RunTevo(platform));
  EXPECT_EQ(
      "EWriteError: Cannot append to file \"/opt/tevo/history.txt\". error "
      "2\r\n",
      platform.stdout_bytes);
  EXPECT_EQ(ini, platform.files[kIni]);
  EXPECT_EQ(output, platform.files[u"/opt/tevo/out.txt"]);
  EXPECT_EQ((std::vector<std::u16string>{kState, u"/opt/tevo/out.txt", kIni,
                                         kReports}),
            platform.Names());

  WriteReports(platform, 6);
  EXPECT_EQ(0, RunTevo(platform));
  EXPECT_EQ(kMark + Lines(3, 6), platform.files[kHistory]);
}

// The second run killed before each of its calls, then the next run over
// the same reports: every measurement is in the history once.
TEST(History, KillAtEachCallThenNextRunLosesAndRepeatsNothing) {
  for (const Delivery& setup : kSetups) {
    const FakePlatform before = AfterFirstRun(setup);
    for (size_t call = 0;; ++call) {
      SCOPED_TRACE(std::string(setup.name) + ", killed before call " +
                   std::to_string(call));
      std::optional<FakePlatform> killed = KilledBefore(before, call);
      if (!killed) break;
      FakePlatform& platform = *killed;
      if (setup.history) {
        // A reader sees whole lines but for the one being written.
        const std::string& seen = platform.files[kHistory];
        EXPECT_TRUE(
            (Mark(setup.plain) + Lines(1, 4, setup.plain)).starts_with(seen))
            << seen;
      }
      const int exit_code = RunTevo(platform);
      EXPECT_TRUE(exit_code == 0 || exit_code == 1)
          << exit_code << platform.stdout_bytes;
      ExpectSecondBatchOnce(setup, platform);
      if (!setup.output.empty()) {
        // A reader takes the output file and empties it: the next run,
        // with nothing new, does not give it the batch again.
        platform.files[setup.output] = "";
        EXPECT_EQ(1, RunTevo(platform)) << platform.stdout_bytes;
        EXPECT_EQ("", platform.files[setup.output]);
      }
    }
  }
}

// The lines of `history` without the mark, in order.
std::string WithoutMark(std::string history) {
  if (history.starts_with(kMark)) history.erase(0, 3);
  return history;
}

// Where a rotation moves the history.
constexpr char16_t kRotated[] = u"/opt/tevo/history.txt.1";

// Moves the history away as the logrotate stanza does, no new one made,
// its identity with it, as a rename keeps a file's; what it held.
std::string RotateHistory(FakePlatform& platform) {
  const std::string rotated = platform.files[kHistory];
  platform.files[kRotated] = rotated;
  platform.files.erase(kHistory);
  platform.file_numbers[kRotated] = 42;
  platform.file_numbers.erase(kHistory);
  return rotated;
}

// The run after a rotation of what a second run left (`rotated`): each
// line once across the two files, the moved one never made shorter.
void RunAfterRotation(FakePlatform& platform, const std::string& rotated) {
  const int exit_code = RunTevo(platform);
  EXPECT_TRUE(exit_code == 0 || exit_code == 1)
      << exit_code << platform.stdout_bytes;
  const std::string moved = WithoutMark(platform.files[kRotated]);
  const std::string current = platform.files.contains(kHistory)
                                  ? WithoutMark(platform.files[kHistory])
                                  : std::string();
  EXPECT_EQ(Lines(1, 4), moved + current) << moved << "|" << current;
  EXPECT_TRUE(platform.files[kRotated].starts_with(rotated));
}

// The second run killed before each of its calls, then the history rotated
// as the logrotate stanza does (moved away, no new file made), then the
// next run: each measurement once across the two files, no batch split
// between them, and the moved file never made shorter.
TEST(History, RotatedAfterAKillKeepsEachLineOnceAcrossBothFiles) {
  FakePlatform before = AfterFirstRun(kSetups[0]);
  // Its identity goes with it, as a rename keeps a file's.
  before.file_numbers[kHistory] = 42;
  size_t call = 0;
  for (;; ++call) {
    SCOPED_TRACE("killed before call " + std::to_string(call));
    std::optional<FakePlatform> killed = KilledBefore(before, call);
    if (!killed) break;
    FakePlatform& platform = *killed;
    const std::string rotated = RotateHistory(platform);

    RunAfterRotation(platform, rotated);
    const std::string moved = WithoutMark(platform.files[kRotated]);
    EXPECT_TRUE(moved == Lines(1, 2) || moved == Lines(1, 4)) << moved;
  }
  EXPECT_GT(call, 20u) << "the run was killed at too few of its calls";
}

// The station's folder moved elsewhere after a kill (a restore, a new
// disk): the next run recovers from what it finds beside the settings and
// delivers to the targets they name now, each measurement once.
TEST(History, StationFolderMovedAfterAKillRecovers) {
  constexpr char16_t kOld[] = u"/srv/a/";
  constexpr char16_t kNew[] = u"/srv/b/";
  const auto in = [](std::u16string_view folder, std::u16string_view name) {
    return std::u16string(folder) + std::u16string(name);
  };
  for (const bool in_place : {false, true}) {
    FakePlatform before;
    before.files[in(kOld, u"st.ini")] =
        "[main]\nConfShowInfo=0\nConfShowData=0\nTemplate=%dt% %te%\n"
        "OutFileName=out/out.txt\nHistoryFileName=history.txt\n";
    before.files[in(kOld, u"out/out.txt")] = "";
    if (in_place) before.takes_no_new_file.insert(in(kOld, u"out/"));
    WriteReports(before, 2);
    ASSERT_EQ(0, RunTevo(before, {.config_file = in(kOld, u"st.ini")}));
    WriteReports(before, 4);
    before.calls.clear();
    size_t call = 0;
    for (;; ++call) {
      SCOPED_TRACE(std::string(in_place ? "in place" : "replaced") +
                   ", killed before call " + std::to_string(call));
      std::optional<FakePlatform> killed =
          KilledBefore(before, call, {.config_file = in(kOld, u"st.ini")});
      if (!killed) break;
      FakePlatform& platform = *killed;
      std::map<std::u16string, std::string> moved;
      for (auto& [path, bytes] : platform.files) {
        moved[path.starts_with(kOld)
                  ? in(kNew, path.substr(std::u16string_view(kOld).size()))
                  : path] = bytes;
      }
      platform.files = moved;
      platform.takes_no_new_file.clear();
      if (in_place) platform.takes_no_new_file.insert(in(kNew, u"out/"));

      const int exit_code =
          RunTevo(platform, {.config_file = in(kNew, u"st.ini")});
      EXPECT_TRUE(exit_code == 0 || exit_code == 1)
          << exit_code << platform.stdout_bytes;
      EXPECT_EQ(kMark + Lines(1, 4), platform.files[in(kNew, u"history.txt")]);
      EXPECT_EQ(kMark + NewestFirst(3, 4),
                platform.files[in(kNew, u"out/out.txt")]);
      for (const auto& [path, bytes] : platform.files) {
        EXPECT_FALSE(path.starts_with(kOld)) << ToUtf8(path);
      }
    }
    EXPECT_GT(call, 20u) << "the run was killed at too few of its calls";
  }
}

// An output file written in place that the killed run had put in place
// already is not written once more by the run that completes the
// delivery: a consumer that reads it whenever it changes would take its
// measurements twice.
TEST(History, OutputInPlaceThatHoldsItsBatchIsNotWrittenAgain) {
  for (const Delivery& setup : kSetups) {
    if (!setup.in_place) continue;
    const FakePlatform before = AfterFirstRun(setup);
    const std::string delivered =
        Mark(setup.plain) + NewestFirst(3, 4, setup.plain);
    size_t held = 0;
    for (size_t call = 0;; ++call) {
      SCOPED_TRACE(std::string(setup.name) + ", killed before call " +
                   std::to_string(call));
      std::optional<FakePlatform> killed = KilledBefore(before, call);
      if (!killed) break;
      FakePlatform& platform = *killed;
      if (platform.files[setup.output] != delivered) continue;
      ++held;
      platform.calls.clear();
      RunTevo(platform);
      EXPECT_EQ(delivered, platform.files[setup.output]);
      EXPECT_EQ(0, std::count(platform.calls.begin(), platform.calls.end(),
                              "write " + ToUtf8(setup.output)));
    }
    EXPECT_GT(held, 0u) << "no kill left the output in place";
  }
}

// A power failure at each instant of the second run, in every state the
// disk can be left in, then the history rotated as the stanza does, then
// the next run: each line once across the two files, the moved file never
// made shorter.
TEST(History, PowerLossThenRotationKeepsEachLineOnceAcrossBothFiles) {
  FakePlatform before = AfterFirstRun(kSetups[0]);
  before.file_numbers[kHistory] = 42;
  before.disk.Start(before.files);
  const int states = ForEachCrashState(
      before, [](FakePlatform& platform, const std::string& where) {
        SCOPED_TRACE(where);
        const std::string rotated = RotateHistory(platform);
        RunAfterRotation(platform, rotated);
        return !::testing::Test::HasFailure();
      });
  EXPECT_GT(states, 20);
  std::cout << "  " << states << " crash states\n";
}

// Two settings files that name one history: power fails at each instant
// of the first station's run, in every state the disk can be left in (an
// append torn half-way among them), then the second station's run appends,
// then the first station's next run. Every measurement of each is there
// whole, once; a line a torn append cut short stays a line of its own and
// glues to none of the other station's.
TEST(History, SharedByTwoStationsATornAppendGluesToNoOtherLine) {
  constexpr char16_t kOther[] = u"/opt/tevo/other.ini";
  FakePlatform before = AfterFirstRun(kSetups[0]);
  // Three lines to take, so that a torn append may end inside one.
  WriteReports(before, 5);
  before.calls.clear();
  // The other station: its own settings and output, the same history, its
  // lines told apart by their template.
  before.files[kOther] =
      "[main]\nConfShowInfo=0\nConfShowData=0\nTemplate=B %dt% %te%\n"
      "OutFileName=other.txt\nHistoryFileName=history.txt\n"
      "LastMeasureTime=3/5/24 10:00:00 am\n";
  before.disk.Start(before.files);
  // Whole lines a history holds, the mark aside.
  const auto whole_lines = [](std::string history) {
    std::vector<std::string> lines;
    history = WithoutMark(history);
    for (size_t at = 0; at < history.size();) {
      const size_t end = history.find('\n', at);
      lines.push_back(history.substr(at, end + 1 - at));
      at = end + 1;
    }
    return lines;
  };
  const int states = ForEachCrashState(
      before, [&](FakePlatform& platform, const std::string& where) {
        SCOPED_TRACE(where);
        EXPECT_EQ(0, RunTevo(platform, {.config_file = kOther}))
            << platform.stdout_bytes;
        const int exit_code = RunTevo(platform);
        EXPECT_TRUE(exit_code == 0 || exit_code == 1)
            << exit_code << platform.stdout_bytes;
        const std::vector<std::string> lines =
            whole_lines(platform.files[kHistory]);
        for (int i = 1; i <= 5; ++i) {
          EXPECT_EQ(1, std::count(lines.begin(), lines.end(), Line(i))) << i;
        }
        const std::vector<std::string> others = {
            "B 2024-03-05T10:30:00.000Z 03 \r\n",
            "B 2024-03-05T11:00:00.000Z 04 \r\n",
            "B 2024-03-05T11:30:00.000Z 05 \r\n"};
        for (const std::string& other : others) {
          EXPECT_EQ(1, std::count(lines.begin(), lines.end(), other)) << other;
        }
        // Nothing else but, at most, the start of one of the first station's
        // lines that a torn append cut, ended by the other's line break.
        int cut = 0;
        for (const std::string& line : lines) {
          if (std::find(others.begin(), others.end(), line) != others.end()) {
            continue;
          }
          bool whole = false;
          for (int i = 1; i <= 5; ++i) whole = whole || line == Line(i);
          if (whole) continue;
          ++cut;
          const std::string start = line.substr(0, line.size() - 2);
          EXPECT_TRUE(line.ends_with("\r\n") && !start.empty() &&
                      Line(3).starts_with(start) + Line(4).starts_with(start) +
                              Line(5).starts_with(start) >
                          0)
              << line;
        }
        EXPECT_LE(cut, 1);
        return !::testing::Test::HasFailure();
      });
  EXPECT_GT(states, 20);
  std::cout << "  " << states << " crash states\n";
}

// TextForm changed between a killed run and the next one: a batch whose
// delivery was under way is completed as it was written, one taken again
// is written in the new form, and either way each line is there once.
TEST(History, FormChangedAfterAKillKeepsEachBatchWhole) {
  for (const bool plain : {false, true}) {
    const Delivery setup = {"", u"/opt/tevo/out.txt", false, true, plain};
    const FakePlatform before = AfterFirstRun(setup);
    const std::string first = Mark(plain) + Lines(1, 2, plain);
    for (size_t call = 0;; ++call) {
      SCOPED_TRACE(std::string(plain ? "plain" : "windows") +
                   " to the other, killed before call " + std::to_string(call));
      std::optional<FakePlatform> killed = KilledBefore(before, call);
      if (!killed) break;
      FakePlatform& platform = *killed;
      std::string& ini = platform.files[kIni];
      if (plain) {
        ini.replace(ini.find("TextForm=plain"), 14, "TextForm=windows");
      } else {
        ini += "TextForm=plain\n";
      }
      const int exit_code = RunTevo(platform);
      EXPECT_TRUE(exit_code == 0 || exit_code == 1)
          << exit_code << platform.stdout_bytes;
      const std::string& history = platform.files[kHistory];
      EXPECT_TRUE(history == first + Lines(3, 4, plain) ||
                  history == first + Lines(3, 4, !plain))
          << history;
      EXPECT_FALSE(platform.files.contains(kRecord));
    }
  }
}

// A power failure at each instant of the second run, in every state the
// disk can then be left in, then the next run over the same reports.
TEST(History, PowerLossAtEachInstantLosesAndRepeatsNothing) {
  for (const Delivery& setup : kSetups) {
    FakePlatform before = AfterFirstRun(setup);
    before.disk.Start(before.files);
    const int states = ForEachCrashState(
        before, [&](FakePlatform& platform, const std::string& where) {
          SCOPED_TRACE(std::string(setup.name) + ", " + where);
          const int exit_code = RunTevo(platform);
          EXPECT_TRUE(exit_code == 0 || exit_code == 1)
              << exit_code << platform.stdout_bytes;
          ExpectSecondBatchOnce(setup, platform);
          // A torn tail is completed, never cut: a reader following the
          // history never sees it shrink.
          EXPECT_EQ(0, std::count(platform.calls.begin(), platform.calls.end(),
                                  "truncate " + ToUtf8(kHistory)));
          return !::testing::Test::HasFailure();
        });
    if (::testing::Test::HasFailure()) return;
    std::cout << "  " << setup.name << ": " << states << " crash states\n";
  }
}

// A history that the run makes (moved away before it, in a folder of its
// own here) keeps its name through a power failure at each instant of the
// run: the next run finds the batch in it once.
TEST(History, PowerLossWhileANewHistoryIsMadeLosesNothing) {
  constexpr char16_t kOwnFolder[] = u"/var/history/history.txt";
  FakePlatform before;
  before.files[kIni] =
      "[main]\nConfShowInfo=0\nConfShowData=0\nTemplate=%dt% %te%\n"
      "HistoryFileName=/var/history/history.txt\n";
  WriteReports(before, 2);
  ASSERT_EQ(0, RunTevo(before)) << before.stdout_bytes;
  before.files.erase(kOwnFolder);
  WriteReports(before, 4);
  before.calls.clear();
  before.disk.Start(before.files);
  const int states = ForEachCrashState(
      before, [&](FakePlatform& platform, const std::string& where) {
        SCOPED_TRACE(where);
        const int exit_code = RunTevo(platform);
        EXPECT_TRUE(exit_code == 0 || exit_code == 1)
            << exit_code << platform.stdout_bytes;
        EXPECT_EQ(kMark + Lines(3, 4), platform.files[kOwnFolder]);
        return !::testing::Test::HasFailure();
      });
  EXPECT_GT(states, 20) << "too few crash states";
}

// The output taken out of the settings after a kill, or another one named
// in its place: the next run delivers the batch to the history, leaves the
// old output file as the kill left it, and, where the killed run had
// committed, nothing parked beside it.
TEST(History, OutputNoLongerNamedAfterAKillIsLeftAlone) {
  for (const Delivery& setup : kSetups) {
    if (setup.output.empty() || !setup.history) continue;
    for (const bool another : {false, true}) {
      // A folder that takes no new file takes no other output file either.
      if (another && setup.in_place) continue;
      const FakePlatform before = AfterFirstRun(setup);
      for (size_t call = 0;; ++call) {
        SCOPED_TRACE(std::string(setup.name) +
                     (another ? ", another output named" : "") +
                     ", killed before call " + std::to_string(call));
        std::optional<FakePlatform> killed = KilledBefore(before, call);
        if (!killed) break;
        FakePlatform& platform = *killed;
        const bool committed = Committed(platform, before);
        std::string& ini = platform.files[kIni];
        const std::string line = "OutFileName=" + ToUtf8(setup.output) + "\n";
        ini.replace(ini.find(line), line.size(),
                    another ? "OutFileName=/opt/tevo/other.txt\n" : "");
        const auto left = platform.files.find(setup.output);
        const std::optional<std::string> output =
            left == platform.files.end()
                ? std::nullopt
                : std::optional<std::string>(left->second);
        const int exit_code = RunTevo(platform);
        EXPECT_TRUE(exit_code == 0 || exit_code == 1)
            << exit_code << platform.stdout_bytes;
        EXPECT_EQ(Mark(setup.plain) + Lines(1, 4, setup.plain),
                  platform.files[kHistory]);
        const auto now = platform.files.find(setup.output);
        EXPECT_EQ(output, now == platform.files.end()
                              ? std::nullopt
                              : std::optional<std::string>(now->second));
        for (const auto& [name, content] : platform.files) {
          EXPECT_TRUE(!committed ||
                      name.find(u"tevo-pending") == std::u16string::npos)
              << ToUtf8(name);
        }
      }
    }
  }
}

// The journal's folder that cannot be synced fails the run before it
// commits: a power failure could lose the journal, and with it the lines
// the history is owed.
TEST(History, RecordThatMayNotReachTheDiskStoresNothing) {
  FakePlatform platform = AfterFirstRun(kSetups[2]);
  const std::string ini = platform.files[kIni];
  const std::string journal = platform.files[kState];
  // Each sync of the journal's folder fails: the one before the commit and
  // the one that puts a new journal in place.
  platform.fail_at = {{"sync-folder", "/opt/tevo/", EIO},
                      {"sync-folder", "/opt/tevo/", EIO}};
  EXPECT_EQ(3, RunTevo(platform));
  EXPECT_TRUE(platform.stdout_bytes.starts_with(
      "EFCreateError: Cannot create file \"/opt/tevo/.tevo.ini.tevo-state\""))
      << platform.stdout_bytes;
  EXPECT_EQ(journal, platform.files[kState]);
  EXPECT_EQ(ini, platform.files[kIni]);
  EXPECT_EQ(kMark + Lines(1, 2), platform.files[kHistory]);
}

// A run killed before its commit leaves nothing a later run goes by: the
// next run, also where it takes nothing, undoes what the killed one grew
// (an output file in place that it told the journal of) and removes what
// it made. An output in place that a consumer emptied before the killed
// run gets back to empty.
TEST(History, VoidRecordIsRemovedByARunThatTakesNothing) {
  for (const Delivery& setup : kSetups) {
    for (const bool emptied : {false, true}) {
      if (emptied && !setup.in_place) continue;
      FakePlatform before = AfterFirstRun(setup);
      if (emptied) before.files[setup.output] = "";
      const std::string output =
          setup.output.empty() ? "" : before.files.at(setup.output);
      size_t void_kills = 0;
      for (size_t call = 0;; ++call) {
        SCOPED_TRACE(std::string(setup.name) + (emptied ? ", emptied" : "") +
                     ", killed before call " + std::to_string(call));
        std::optional<FakePlatform> killed = KilledBefore(before, call);
        if (!killed) break;
        FakePlatform& platform = *killed;
        if (Committed(platform, before) || platform.files == before.files) {
          continue;
        }
        ++void_kills;
        // The state the killed run began with is still the journal's.
        EXPECT_EQ(StoredText(before), StoredText(platform));
        // The reports the killed run took are gone again.
        WriteReports(platform, 2);
        EXPECT_EQ(1, RunTevo(platform)) << platform.stdout_bytes;
        EXPECT_EQ(StoredText(before), StoredText(platform));
        EXPECT_FALSE(TellsOfGrowth(platform));
        for (const auto& [name, content] : platform.files) {
          EXPECT_TRUE(name == kState ||
                      name.find(u".tevo-") == std::u16string::npos)
              << ToUtf8(name);
        }
        if (setup.history) {
          EXPECT_EQ(Mark(setup.plain) + Lines(1, 2, setup.plain),
                    platform.files[kHistory]);
        }
        if (setup.in_place) {
          EXPECT_EQ(output, platform.files[setup.output]);
        }
      }
      EXPECT_GT(void_kills, 0u) << "no kill left anything before the commit";
    }
  }
}

// A power failure at each instant of a run before its commit, in every
// state the disk can be left in: an output file in place that the run
// grew (a reader had emptied it) gets its length back from the next run,
// which takes nothing.
TEST(History, PowerLossBeforeTheCommitLeavesTheOutputAsItWas) {
  for (const Delivery& setup : kSetups) {
    if (!setup.in_place) continue;
    FakePlatform before = AfterFirstRun(setup);
    before.files[setup.output] = "";
    before.disk.Start(before.files);
    int states = 0;
    ForEachCrashState(
        before, [&](FakePlatform& platform, const std::string& where) {
          if (Committed(platform, before)) return true;
          SCOPED_TRACE(std::string(setup.name) + ", " + where);
          ++states;
          WriteReports(platform, 2);
          EXPECT_EQ(1, RunTevo(platform)) << platform.stdout_bytes;
          EXPECT_EQ("", platform.files[setup.output]);
          return !::testing::Test::HasFailure();
        });
    if (::testing::Test::HasFailure()) return;
    EXPECT_GT(states, 20) << setup.name;
  }
}

// A redo record that an earlier version left beside the settings file,
// its run killed after storing its "LastMeasureTime", the output in place:
// the next run carries it out as that version would have, to the targets
// the settings name now, its lines appended only where it was written for
// a history, and removes it; one of a run that stored nothing is void; one
// that another user planted is never carried out, and left where it is.
TEST(History, EarlierVersionsRecordIsCarriedOutOnce) {
  const Delivery& setup = kSetups[3];  // output in place, history
  const std::string kEarlier = "2024-03-05T10:00:00.000Z from the record\r\n";
  const std::string kTaken = kMark + NewestFirst(3, 4);
  const struct {
    const char* name;
    std::u16string history;  // as the record names it
    bool stored;
    bool output_named;
    std::string history_after;
    std::string output_after;  // empty: as it was
    bool foreign = false;
  } kCases[] = {
      {"with a history", u"history.txt", true, true,
       kMark + Lines(1, 2) + kEarlier + Lines(3, 4), kTaken},
      {"without a history", u"", true, true, kMark + Lines(1, 4), kTaken},
      {"of a run that stored nothing", u"history.txt", false, true,
       kMark + Lines(1, 4), kTaken},
      {"its output no longer named", u"history.txt", true, false,
       kMark + Lines(1, 2) + kEarlier + Lines(3, 4), ""},
      {"another user's", u"history.txt", true, true, kMark + Lines(1, 4),
       kTaken, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform = AfterFirstRun(setup);
    const std::string output = platform.files[setup.output];
    RedoRecord record;
    const DateTime stored =
        Journal::Read(platform, kState).newest().state->LastMeasureTime;
    record.tag = DeliveryTag(c.stored ? stored : stored + 1);
    record.content = kMark + kEarlier;
    record.mark_size = 3;
    record.history_path = c.history;
    FileVersion version;
    ASSERT_TRUE(platform.FileVersionOf(kHistory, &version).ok());
    record.history_existed = true;
    record.history_volume = version.volume;
    record.history_file = version.file;
    record.history_length = version.size;
    record.output_path = setup.output;
    record.output_old_size = output.size();
    platform.files[kRecord] =
        record.content + RedoTrailer(record, record.content.size());
    if (c.foreign) platform.foreign.insert(kRecord);
    if (!c.output_named) {
      std::string& ini = platform.files[kIni];
      const std::string line = "OutFileName=" + ToUtf8(setup.output) + "\n";
      ini.erase(ini.find(line), line.size());
    }
    EXPECT_EQ(0, RunTevo(platform)) << platform.stdout_bytes;
    if (c.stored && c.output_named && !c.foreign) {
      // The record's output put in place, the run ends there as the
      // earlier one would have; the next takes the newer reports.
      EXPECT_EQ(kMark + kEarlier, platform.files[setup.output]);
      EXPECT_EQ(0, RunTevo(platform)) << platform.stdout_bytes;
    }
    EXPECT_EQ(c.history_after, platform.files[kHistory]);
    EXPECT_EQ(c.output_after.empty() ? output : c.output_after,
              platform.files[setup.output]);
    EXPECT_EQ(c.foreign, platform.files.contains(kRecord));
  }
}

// A run killed after it told the journal of its output file's growth, and
// before its commit: where the settings then name another output file, the
// next run cuts back only the file that run grew, never the one named now.
TEST(History, GrowthIsCutBackOnlyWhereItWasMade) {
  const Delivery& setup = kSetups[4];  // output in place, no history
  ASSERT_TRUE(setup.in_place && !setup.history);
  FakePlatform before = AfterFirstRun(setup);
  // Four new reports: the output file grows past the first run's two.
  WriteReports(before, 6);
  const std::string output = before.files.at(setup.output);
  size_t told = 0;
  for (size_t call = 0;; ++call) {
    SCOPED_TRACE("killed before call " + std::to_string(call));
    std::optional<FakePlatform> killed = KilledBefore(before, call);
    if (!killed) break;
    FakePlatform& platform = *killed;
    if (!TellsOfGrowth(platform)) continue;
    ++told;
    platform.files[u"/opt/out/other.txt"] = "another file's content\n";
    std::string& ini = platform.files[kIni];
    const std::string line = "OutFileName=" + ToUtf8(setup.output) + "\n";
    ini.replace(ini.find(line), line.size(),
                "OutFileName=/opt/out/other.txt\n");
    WriteReports(platform, 2);
    EXPECT_EQ(1, RunTevo(platform)) << platform.stdout_bytes;
    EXPECT_EQ("another file's content\n",
              platform.files[u"/opt/out/other.txt"]);
    EXPECT_EQ(output, platform.files[setup.output]);
  }
  EXPECT_GT(told, 0u) << "no kill left a growth told of";
}

// A history named only after a run without one was killed: the batch of
// that run, stored as taken, is not appended to it (a run that was not
// killed would not have either); a batch the next run takes again is.
TEST(History, HistoryNamedAfterAKillGetsOnlyWhatIsTakenWithIt) {
  const Delivery& setup = kSetups[4];  // output in place, no history
  ASSERT_FALSE(setup.history);
  const FakePlatform before = AfterFirstRun(setup);
  size_t live = 0;
  for (size_t call = 0;; ++call) {
    SCOPED_TRACE("killed before call " + std::to_string(call));
    std::optional<FakePlatform> killed = KilledBefore(before, call);
    if (!killed) break;
    FakePlatform& platform = *killed;
    const bool stored = Committed(platform, before);
    if (stored && Journal::Read(platform, kState).newest().pending) ++live;
    platform.files[kIni] += "HistoryFileName=history.txt\n";
    const int exit_code = RunTevo(platform);
    EXPECT_TRUE(exit_code == 0 || exit_code == 1)
        << exit_code << platform.stdout_bytes;
    EXPECT_EQ(kMark + NewestFirst(3, 4), platform.files[setup.output]);
    const auto history = platform.files.find(kHistory);
    if (stored) {
      EXPECT_TRUE(history == platform.files.end() || history->second.empty())
          << history->second;
    } else {
      ASSERT_NE(history, platform.files.end());
      EXPECT_EQ(kMark + Lines(3, 4), history->second);
    }
  }
  EXPECT_GT(live, 0u) << "no kill left a delivery to complete";
}

// An upgrade between a killed run and the next: the redo record and the
// state an earlier version left beside the settings file are carried out
// as that version would have (a record of the LastMeasureTime stored
// appends its lines once; one of another is void), and the next run that
// takes measurements keeps its state in the journal.
TEST(History, AnEarlierVersionsStateAndRecordGiveWayToTheJournal) {
  for (const bool live : {true, false}) {
    SCOPED_TRACE(live ? "stored" : "never stored");
    FakePlatform platform = AfterFirstRun(kSetups[0]);
    // What the earlier version left: tevo.ini with the time it stored
    // (or the one before), its state and its record, the output file
    // already in place, the lines not yet appended.
    std::string& ini = platform.files[kIni];
    const std::string stored = "LastMeasureTime=3/5/24 11:00:00 am\n";
    ini.replace(ini.find("LastMeasureTime="), std::string::npos,
                live ? stored : "LastMeasureTime=3/5/24 10:00:00 am\n");
    platform.files[kState] =
        "tevo-state 1\nlast-measure-time-text 3/5/24 11:00:00 am\n"
        "last-measure-time 2024-03-05T11:00:00.000Z\nlocale C\n"
        "newest-line ZZZZ 051100Z 25010KT 04/M02 Q1014\n";
    RedoRecord record;
    record.tag = u"202403051100";
    record.mark_size = 3;
    record.history_path = u"history.txt";
    record.history_existed = true;
    record.history_length = platform.files[kHistory].size();
    const std::string content = kMark + NewestFirst(3, 4);
    platform.files[kRecord] = content + RedoTrailer(record, content.size());
    platform.files[u"/opt/tevo/out.txt"] = content;

    // Stored: nothing is newer than its time; else taken again.
    EXPECT_EQ(live ? 1 : 0, RunTevo(platform)) << platform.stdout_bytes;
    EXPECT_FALSE(platform.files.contains(kRecord));
    EXPECT_EQ(kMark + Lines(1, 4), platform.files[kHistory]);

    WriteReports(platform, 6);
    EXPECT_EQ(0, RunTevo(platform)) << platform.stdout_bytes;
    EXPECT_EQ(kMark + Lines(1, 6), platform.files[kHistory]);
    EXPECT_TRUE(platform.files[kState].starts_with("tevo-state 2 "));
  }
}

}  // namespace
}  // namespace tevo
