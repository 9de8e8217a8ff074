// A feed of several days replayed against whole runs on the in-memory file
// system: routine reports every half hour, special reports between them, a
// correction stored 38 hours late, a station silent for 30 hours while its
// file is still rewritten, a writer that stops for two days and then
// delivers everything at once, the file written by rename, in place and by
// appending, now and then while a run reads it. tevo runs every ten
// minutes; a consumer reads the output file after every run that exits
// with 0 (and, as the README asks, after a run that was killed), and a
// second one reads what is new in the history after every run, however it
// ended, taking the whole lines. Every routine report with a temperature
// group must reach each consumer exactly once with its own slot (the
// history's in order), and nothing else may. Then the same replay with a
// run killed at each step of its delivery, each followed by runs over newer
// data.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/run.h"
#include "common/date_time.h"
#include "fake_platform.h"

namespace tevo {
namespace {

constexpr char16_t kIni[] = u"/opt/tevo/tevo.ini";
constexpr char16_t kOut[] = u"/opt/tevo/out.txt";
constexpr char16_t kHistory[] = u"/opt/tevo/history.txt";
constexpr char16_t kReports[] = u"/work/data.metar";
constexpr char16_t kState[] = u"/opt/tevo/.tevo.ini.tevo-state";
constexpr int64_t kMinute = 60'000;
constexpr int64_t kHour = 60 * kMinute;
// 1970-01-01 as a day number of the date-time value.
constexpr int64_t kUnixEpochDay = 25569;

// 2024-03-01 00:00 UTC, in Unix milliseconds.
int64_t Start() { return (DayNumber(2024, 3, 1) - kUnixEpochDay) * kMsPerDay; }

CalendarFields Fields(int64_t unix_ms) {
  return ToFields(FromMsCount(unix_ms + kUnixEpochDay * kMsPerDay));
}

std::string TimeGroupText(int64_t unix_ms) {
  const CalendarFields f = Fields(unix_ms);
  char text[16];
  std::snprintf(text, sizeof text, "%02d%02d%02dZ", f.day, f.hour, f.minute);
  return text;
}

std::string Timestamp(int64_t unix_ms) {
  const CalendarFields f = Fields(unix_ms);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:00.000Z", f.year,
                f.month, f.day, f.hour, f.minute);
  return text;
}

struct Report {
  int64_t arrives;  // when the writer has it
  std::string line;
  std::string output;  // the output line it must give; empty for none
};

// The first `hours` of five days of one station, in the order in which the
// writer gets them.
std::vector<Report> Feed(int hours) {
  const int64_t start = Start();
  std::vector<Report> reports;
  std::vector<std::string> routine;  // the routine reports' lines so far
  int index = 0;
  for (int64_t t = start; t < start + hours * kHour; t += 30 * kMinute) {
    // The station is silent for 30 hours.
    if (t >= start + 30 * kHour && t < start + 60 * kHour) continue;
    const int n = index++;
    char temperature[16];
    char dew_point[16];
    std::snprintf(temperature, sizeof temperature, "%02d", n % 50);
    std::snprintf(dew_point, sizeof dew_point, "%02d", n / 50);
    const bool has_group = n % 11 != 5;
    const size_t routine_index = reports.size();
    reports.push_back(
        {t + 3 * kMinute,
         "ZZZZ " + TimeGroupText(t) + " 24008KT " +
             (has_group ? std::string(temperature) + "/M" + dew_point
                        : "9999") +
             " Q1015",
         has_group
             ? Timestamp(t) + " " + temperature + " -" + dew_point + " \r\n"
             : ""});
    // A special report now and then, twenty minutes after a routine one.
    if (n % 14 == 3) {
      reports.push_back({t + 23 * kMinute,
                         "ZZZZ " + TimeGroupText(t + 20 * kMinute) +
                             " 24015G30KT 15/10 Q1012",
                         ""});
    }
    // The same report fetched again by a logger that polls twice.
    if (n % 17 == 7) {
      reports.push_back({t + 18 * kMinute, reports.back().line, ""});
    }
    // A report of an hour ago logged again below the two after it.
    if (n % 23 == 9 && routine.size() >= 2) {
      reports.push_back({t + 4 * kMinute, routine[routine.size() - 2], ""});
    }
    // A correction of the report of two hours ago, stored less than a day
    // late.
    if (n % 19 == 11) {
      reports.push_back({t + 5 * kMinute,
                         "METAR COR ZZZZ " + TimeGroupText(t - 2 * kHour) +
                             " 24008KT 44/44 Q1015=",
                         ""});
    }
    routine.push_back(reports[routine_index].line);
  }
  // A correction of the report of hour 28, stored at hour 66.
  if (hours > 66) {
    reports.push_back(
        {start + 66 * kHour + kMinute,
         "ZZZZ " + TimeGroupText(start + 28 * kHour) + " 24008KT 33/33 Q1015",
         ""});
  }
  std::stable_sort(
      reports.begin(), reports.end(),
      [](const Report& a, const Report& b) { return a.arrives < b.arrives; });
  return reports;
}

// How one replay went.
struct Replay {
  std::vector<std::string> delivered;  // output lines, as the consumer got them
  std::vector<std::string> history;  // lines, as the history's reader got them
  std::map<int, int> exit_codes;
  int runs = 0;
  int killed = 0;
  int changed_while_read = 0;
  std::vector<int> taking_runs;       // the runs that exited with 0
  std::vector<std::u16string> names;  // the files left at the end
};

// Replays the feed. The run numbered `kill_run`, if any, dies just before
// the file call numbered `kill_call` of its own.
// With `run_every` 2, only every other ten minutes a run.
Replay RunReplay(int hours, int kill_run = -1, size_t kill_call = 0,
                 int run_every = 1) {
  const std::vector<Report> feed = Feed(hours);
  const int64_t start = Start();
  testing::FakePlatform platform;
  platform.files[kIni] =
      "[main]\nConfShowInfo=0\nConfShowData=0\nTemplate=%dt% %te% %dp%\n"
      "OutFileName=out.txt\nHistoryFileName=history.txt\n";
  Replay replay;
  size_t consumed = 0;    // bytes of the history its reader has taken
  std::string last_read;  // the output file as the consumer read it last
  size_t known = 0;       // reports the writer has
  size_t written = 0;     // of which in the file
  int writes = 0;
  uint64_t file_number = 0;

  // The file as the writer keeps it: its last 150 reports, oldest first.
  const auto content = [&](size_t count) {
    std::string bytes;
    for (size_t i = count > 150 ? count - 150 : 0; i < count; ++i) {
      bytes += feed[i].line + "\n";
    }
    return bytes;
  };
  const auto write = [&](size_t count, int64_t now) {
    const int mode = writes++ % 3;
    if (mode == 0) platform.file_numbers[kReports] = ++file_number;  // rename
    if (mode == 2 && count > written) {
      platform.files[kReports] += feed[count - 1].line + "\n";  // append
      if (count - written > 1 || written >= 150) {
        platform.files[kReports] = content(count);
      }
    } else {
      platform.files[kReports] = content(count);
    }
    platform.write_times_unix_ms[kReports] = now;
    written = count;
  };

  // A write that the next run meets between its two passes.
  std::optional<std::pair<size_t, int64_t>> deferred;
  bool written_during_run = false;
  platform.before_read_at = [&] {
    if (!deferred) return;
    written_during_run = true;
    const auto [count, now] = *deferred;
    deferred.reset();
    write(count, now);
  };

  const int64_t end = start + (hours + 4) * kHour;
  for (int64_t now = start + 10 * kMinute; now <= end; now += 10 * kMinute) {
    // The writer, polling every ten minutes: it stops between hours 70 and
    // 118, and rewrites the file even while the station is silent.
    const bool writer_away =
        now >= start + 70 * kHour && now < start + 118 * kHour;
    while (known < feed.size() && feed[known].arrives <= now) ++known;
    if (now >= start + (hours + 2) * kHour && known == feed.size()) {
      // One more report, so that the newest of the feed is read too.
      platform.files[kReports] = content(known) + "ZZZZ " +
                                 TimeGroupText(start + hours * kHour) +
                                 " 24008KT 99/99 Q1015\n";
      platform.write_times_unix_ms[kReports] = now;
    } else if (!writer_away && known > 0 &&
               (known > written || now < start + 60 * kHour)) {
      if (writes % 5 == 4 && known > written) {
        // Rewritten in place while the run reads it: its time is new when
        // the run looks at it, its content only between the run's two
        // passes.
        platform.write_times_unix_ms[kReports] = now;
        deferred = {known, now};
      } else {
        write(known, now);
      }
    }

    if ((now - start) / (10 * kMinute) % run_every != 0) {
      // No run this time: the writer's rewrite in place, if any, is done.
      if (deferred) {
        const auto [count, now_written] = *deferred;
        deferred.reset();
        write(count, now_written);
      }
      continue;
    }
    platform.calls.clear();
    written_during_run = false;
    if (replay.runs == kill_run) platform.kill_at_call = kill_call;
    const int exit_code = RunTevo(platform);
    if (deferred) {
      // The run did not read the file back; the writer is done all the same.
      const auto [count, now_written] = *deferred;
      deferred.reset();
      write(count, now_written);
    }
    bool killed = false;
    if (platform.files_at_kill) {
      platform.files = *platform.files_at_kill;
      killed = true;
      ++replay.killed;
    }
    platform.kill_at_call.reset();
    platform.files_at_kill.reset();
    if (!killed) {
      ++replay.exit_codes[exit_code];
      if (exit_code == 0) replay.taking_runs.push_back(replay.runs);
      // Such a run takes nothing: it ends as one that found nothing newer.
      if (written_during_run) {
        EXPECT_EQ(1, exit_code) << "run " << replay.runs;
        ++replay.changed_while_read;
      }
    }
    ++replay.runs;

    // The consumer.
    if (killed || exit_code == 0) {
      const std::string now_read = platform.files[kOut];
      if (now_read != last_read) {
        last_read = now_read;
        std::string_view rest = now_read;
        if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
        while (!rest.empty()) {
          const size_t end_of_line = rest.find("\r\n");
          replay.delivered.emplace_back(rest.substr(0, end_of_line + 2));
          rest.remove_prefix(end_of_line + 2);
        }
      }
    }
    // The history's reader, whatever the exit code: the whole lines past
    // those it took.
    const std::string& history = platform.files[kHistory];
    if (consumed == 0 && history.starts_with("\xEF\xBB\xBF")) consumed = 3;
    EXPECT_LE(consumed, history.size()) << "the history lost its end";
    while (consumed < history.size()) {
      const size_t end_of_line = history.find("\r\n", consumed);
      if (end_of_line == history.npos) break;
      replay.history.push_back(
          history.substr(consumed, end_of_line + 2 - consumed));
      consumed = end_of_line + 2;
    }
  }
  replay.names = platform.Names();
  return replay;
}

std::vector<std::string> Expected(int hours) {
  std::vector<std::string> lines;
  for (const Report& report : Feed(hours)) {
    if (!report.output.empty()) lines.push_back(report.output);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

void ExpectEveryReportOnce(const Replay& replay, int hours) {
  std::vector<std::string> delivered = replay.delivered;
  std::sort(delivered.begin(), delivered.end());
  const std::vector<std::string> expected = Expected(hours);
  ASSERT_EQ(expected.size(), delivered.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(expected[i], delivered[i]);
  }
  // Sorted, the expected lines are in the order of their times.
  ASSERT_EQ(expected, replay.history);
  EXPECT_EQ(replay.names, (std::vector<std::u16string>{kState, kHistory, kOut,
                                                       kIni, kReports}));
}

TEST(Replay, EveryRoutineReportDeliveredOnceWithItsOwnSlot) {
  const Replay replay = RunReplay(120);
  ExpectEveryReportOnce(replay, 120);
  std::cout << "  " << replay.runs << " runs, " << replay.delivered.size()
            << " measurements delivered of " << Expected(120).size()
            << "; exit codes:";
  for (const auto& [code, count] : replay.exit_codes) {
    std::cout << " " << count << " x " << code;
  }
  std::cout << "; " << replay.changed_while_read
            << " found data.metar changed while reading it\n";
  EXPECT_GT(replay.changed_while_read, 0);
  EXPECT_FALSE(replay.exit_codes.contains(3));
}

// Repeats, old reports logged again and corrections stored late take no
// slot twice, and leave no routine report out, whether a run follows every
// update or every other one is missed.
TEST(Replay, SparseRunsTakeEachReportOnce) {
  const Replay replay = RunReplay(120, -1, 0, 2);
  ExpectEveryReportOnce(replay, 120);
  std::cout << "  " << replay.runs << " runs, " << replay.delivered.size()
            << " measurements delivered of " << Expected(120).size() << "\n";
  EXPECT_FALSE(replay.exit_codes.contains(3));
}

// Runs that took measurements, early, in the middle and late, each killed
// at every step from its first file call to its last.
TEST(Replay, KillAtEachStepOfADeliveryLosesNothing) {
  // The first day and a half, to the station's silence.
  constexpr int kHours = 36;
  const Replay whole = RunReplay(kHours);
  ASSERT_GE(whole.taking_runs.size(), 3u);
  const std::vector<int> rounds = {
      whole.taking_runs[1], whole.taking_runs[whole.taking_runs.size() / 2],
      whole.taking_runs[whole.taking_runs.size() - 3]};
  int branches = 0;
  for (const int round : rounds) {
    // As many steps as the run makes, and one past them (no kill).
    for (size_t call = 0;; ++call) {
      SCOPED_TRACE("run " + std::to_string(round) + " killed before call " +
                   std::to_string(call));
      const Replay replay = RunReplay(kHours, round, call);
      ExpectEveryReportOnce(replay, kHours);
      ++branches;
      if (replay.killed == 0) break;
    }
  }
  std::cout << "  " << branches << " replays, each with one run killed\n";
}

}  // namespace
}  // namespace tevo
