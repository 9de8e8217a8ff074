// The recipes of examples/feeds/, each of which turns a shape that real
// feeds deliver into the data.metar that tevo needs, run end to end: a
// feed of real reports is replayed poll by poll in the reports' own time,
// after each poll the recipe and then tevo run in the work folder as a
// cron line would run them, and the output file is collected after every
// run that exits with 0. Every report with a temperature group must come
// out once, dated by its own observation time, and nothing else; the few
// that the rules pass over by design are named.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "e2e/tevo_runner.h"

namespace tevo::testing {
namespace {

using std::chrono::days;
using std::chrono::hours;
using std::chrono::minutes;
using Time = std::chrono::sys_time<minutes>;

Time At(int year, unsigned month, unsigned day, int hour, int minute) {
  return std::chrono::sys_days{std::chrono::year{year} /
                               std::chrono::month{month} /
                               std::chrono::day{day}} +
         hours{hour} + minutes{minute};
}

// The parts of a time, to be printed in the forms that tevo and the feeds
// write.
struct Parts {
  int year;
  unsigned month, day;
  long hour, minute;
};
Parts Split(Time t) {
  const auto day = std::chrono::floor<days>(t);
  const std::chrono::year_month_day date{day};
  const std::chrono::hh_mm_ss<minutes> clock{t - day};
  return {static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
          static_cast<unsigned>(date.day()),
          static_cast<long>(clock.hours().count()),
          static_cast<long>(clock.minutes().count())};
}
// As tevo writes %dt%: 2017-10-18T10:00:00.000Z.
std::string Slot(Time t) {
  const Parts p = Split(t);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:00.000Z", p.year,
                p.month, p.day, p.hour, p.minute);
  return text;
}
// As the date line of a latest or cycle file: 2017/10/18 10:00.
std::string DateLine(Time t) {
  const Parts p = Split(t);
  char text[32];
  std::snprintf(text, sizeof text, "%04d/%02u/%02u %02ld:%02ld", p.year,
                p.month, p.day, p.hour, p.minute);
  return text;
}
// As an Ogimet archive's timestamp: 201710181000.
std::string Timestamp(Time t) {
  const Parts p = Split(t);
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02u%02u%02ld%02ld", p.year, p.month,
                p.day, p.hour, p.minute);
  return text;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (start < line.size()) {
    size_t end = line.find(' ', start);
    if (end == std::string::npos) end = line.size();
    if (end > start) fields.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return fields;
}

// The station, the time group and what follows, past the type words.
std::vector<std::string> ReportFields(const std::string& line) {
  std::vector<std::string> fields = Fields(line);
  auto first = fields.begin();
  while (first != fields.end() &&
         (*first == "METAR" || *first == "SPECI" || *first == "COR")) {
    ++first;
  }
  return {first, fields.end()};
}

std::string ReadText(const std::string& path) {
  const auto bytes = TevoSandbox::ReadFile(path);
  if (!bytes) throw std::runtime_error("cannot read " + path);
  return *bytes;
}

std::vector<std::string> Lines(const std::string& text,
                               const std::string& end = "\n") {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t stop; (stop = text.find(end, start)) != std::string::npos;
       start = stop + end.size()) {
    lines.push_back(text.substr(start, stop - start));
  }
  return lines;
}

std::string SourcePath(const std::string& path) {
  return std::string(TEVO_SOURCE_DIR) + "/" + path;
}

// A real report and the times that go with it.
struct Report {
  std::string line;
  Time observed;  // the slot of its time group
  Time stored;    // when the feed got it
};

// Dates the reports of a fixture whose first report was observed in the
// month given. They are in time order, so the month moves on where the
// day of the month falls back by more than half a month. Ogimet stamps
// each report with its slot, and a correction that comes late with the
// slot after the report before it: its store time.
std::vector<Report> Dated(const std::string& fixture, int year,
                          unsigned month) {
  std::vector<Report> reports;
  int last_day = 0;
  for (const std::string& line :
       Lines(ReadText(SourcePath("tests/data/" + fixture)))) {
    const std::string group = ReportFields(line).at(1);
    const int day = std::stoi(group.substr(0, 2));
    if (day + 15 < last_day && ++month == 13) {
      month = 1;
      ++year;
    }
    last_day = day;
    const Time observed =
        At(year, month, static_cast<unsigned>(day),
           std::stoi(group.substr(2, 2)), std::stoi(group.substr(4, 2)));
    const Time stored =
        reports.empty()
            ? observed
            : std::max(observed, reports.back().stored + minutes{30});
    reports.push_back({line, observed, stored});
  }
  return reports;
}

std::vector<Report> Barcelona2016() {
  return Dated("station-LEBL.txt", 2016, 12);
}
std::vector<Report> Barcelona2017() {
  return Dated("feeds/LEBL-2017-10.txt", 2017, 10);
}
std::vector<Report> Incheon() { return Dated("station-RKSI.txt", 2023, 1); }

// The reports stored from `from` to `to`, both included.
std::vector<Report> Between(const std::vector<Report>& reports, Time from,
                            Time to) {
  std::vector<Report> chosen;
  for (const Report& r : reports) {
    if (r.stored >= from && r.stored <= to) chosen.push_back(r);
  }
  return chosen;
}

// The output line of a report, as the template below makes it, or none for
// a report without a temperature group.
std::optional<std::string> OutputLine(const Report& report) {
  static const std::regex kGroup("(M?[0-9]{2})/(M?[0-9]{2})");
  const std::vector<std::string> fields = ReportFields(report.line);
  for (size_t i = 2; i < fields.size() && fields[i] != "RMK"; ++i) {
    std::smatch match;
    if (std::regex_match(fields[i], match, kGroup)) {
      std::string values = match.str(1) + " " + match.str(2);
      std::replace(values.begin(), values.end(), 'M', '-');
      return Slot(report.observed) + " " + values + " ";
    }
  }
  return std::nullopt;
}

// What a feed of these reports must deliver: each with a temperature
// group once, in time order, but those named as not delivered by design
// (passed over by tevo's rules, or still waiting as the last line), each
// of which the feed must hold.
std::vector<std::string> Deliverable(
    std::vector<Report> fed, const std::vector<std::string>& not_delivered) {
  for (const std::string& line : not_delivered) {
    EXPECT_TRUE(std::any_of(fed.begin(), fed.end(),
                            [&](const Report& r) { return r.line == line; }))
        << "not in the feed: " << line;
  }
  std::stable_sort(
      fed.begin(), fed.end(),
      [](const Report& a, const Report& b) { return a.observed < b.observed; });
  std::vector<std::string> lines;
  for (const Report& r : fed) {
    if (std::find(not_delivered.begin(), not_delivered.end(), r.line) !=
        not_delivered.end()) {
      continue;
    }
    if (auto line = OutputLine(r)) lines.push_back(*line);
  }
  return lines;
}

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

std::filesystem::file_time_type FileTime(Time t) {
  return std::chrono::file_clock::from_sys(std::chrono::sys_seconds{t});
}
void SetTime(const std::string& path, Time t) {
  std::filesystem::last_write_time(path, FileTime(t));
}
std::filesystem::file_time_type TimeOf(const std::string& path) {
  return std::filesystem::last_write_time(path);
}

struct ShellResult {
  int status = -1;
  std::string err;
};

// A work folder with tevo set up beside it, and what its runs delivered.
class Feed {
 public:
  Feed() {
    box_.WriteIni(
        "[main]\nTemplate=%dt% %te% %dp%\nOutFileName=out.txt\n"
        "ConfShowInfo=0\nConfShowData=0\n");
  }

  const TevoSandbox& box() const { return box_; }
  std::string InWork(const std::string& name) const {
    return box_.work() + "/" + name;
  }

  // Runs a recipe in the work folder, as a cron line would.
  ShellResult Recipe(const std::string& script,
                     const std::vector<std::string>& arguments) const {
    const std::string err_path = box_.root() + "/recipe.err";
    std::string command = "cd " + Quoted(box_.work()) + " && sh " +
                          Quoted(SourcePath("examples/feeds/" + script));
    for (const std::string& argument : arguments) {
      command += " " + Quoted(argument);
    }
    // A cron line has no input: a recipe that read its own would get none.
    command += " </dev/null 2>" + Quoted(err_path);
    ShellResult result;
    const int status = std::system(command.c_str());
#ifdef _WIN32
    result.status = status;
#else
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    result.err = TevoSandbox::ReadFile(err_path).value_or("");
    return result;
  }

  // Runs a recipe that must succeed.
  void Poll(const std::string& script,
            const std::vector<std::string>& arguments) const {
    const ShellResult result = Recipe(script, arguments);
    EXPECT_EQ(0, result.status) << script << ": " << result.err;
    EXPECT_EQ("", result.err) << script;
  }

  // Runs tevo and collects the output file of a run that exits with 0.
  int Tevo() {
    const RunResult run = box_.Run();
    EXPECT_TRUE(run.exit_code >= 0 && run.exit_code <= 2)
        << "exit code " << run.exit_code << ": " << run.out << run.err;
    if (run.exit_code == 0) {
      std::string output = ReadText(box_.in_bin("out.txt"));
      const std::string bom = "\xEF\xBB\xBF";
      EXPECT_EQ(bom, output.substr(0, bom.size()));
      if (output.compare(0, bom.size(), bom) == 0) output.erase(0, bom.size());
      std::vector<std::string> lines = Lines(output, "\r\n");
      EXPECT_FALSE(lines.empty()) << "a run that took nothing exited with 0";
      // Newest first within a run; the feed is read oldest first.
      delivered_.insert(delivered_.end(), lines.rbegin(), lines.rend());
    }
    return run.exit_code;
  }

  const std::vector<std::string>& delivered() const { return delivered_; }

 private:
  TevoSandbox box_;
  std::vector<std::string> delivered_;
};

// The history recipes read the clock: an append stamps the history with
// the time of the append, and a history whose last append is 27 days old
// loses its lines. The feed is replayed in the reports' own time, so before
// each poll the history is made as old by the clock as it is in the feed,
// and after an append it is stamped with the feed's time of the append,
// which tevo then dates the reports by.
class HistoryClock {
 public:
  explicit HistoryClock(std::string path) : path_(std::move(path)) {}

  // A history that the recipe has kept before the replay starts.
  void Start(Time last_append) {
    last_append_ = last_append;
    SetTime(path_, last_append);
  }

  void BeforePoll(Time poll) {
    before_ = TevoSandbox::ReadFile(path_);
    if (before_) {
      aged_ = std::chrono::time_point_cast<
          std::filesystem::file_time_type::duration>(
          std::chrono::file_clock::now() - (poll - *last_append_));
      std::filesystem::last_write_time(path_, aged_);
    }
  }

  // Whether the poll appended; checks that the recipe left the history
  // alone when it did not.
  bool AfterPoll(Time poll) {
    const auto after = TevoSandbox::ReadFile(path_);
    const bool appended = after != before_;
    if (before_ && !appended) {
      EXPECT_EQ(aged_, TimeOf(path_)) << "a poll that appended nothing "
                                         "changed the history's time";
    } else if (before_) {
      EXPECT_LT(aged_, TimeOf(path_)) << "an append kept the old time";
    }
    if (appended) last_append_ = poll;
    if (last_append_) SetTime(path_, *last_append_);
    return appended;
  }

 private:
  std::string path_;
  std::optional<std::string> before_;
  std::filesystem::file_time_type aged_;
  std::optional<Time> last_append_;
};

class RecipesE2E : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "the recipes are POSIX shell scripts";
#endif
  }
};

// The expected results below rest on these times; they are those of the
// fixtures' sources (tests/data/feeds/SOURCES.md).
TEST_F(RecipesE2E, FixturesAreDatedAsTheirSourcesSay) {
  const struct {
    const char* name;
    std::vector<Report> reports;
    std::string first, last;
    std::vector<std::string> missing;  // slots that no report was made for
    std::vector<std::string> stored_late;
  } kFixtures[] = {
      {"station-LEBL.txt",
       Barcelona2016(),
       "2016-12-24T00:00:00.000Z",
       "2017-01-08T23:30:00.000Z",
       {"2017-01-04T18:30:00.000Z"},
       {}},
      {"feeds/LEBL-2017-10.txt",
       Barcelona2017(),
       "2017-10-17T12:00:00.000Z",
       "2017-10-22T11:30:00.000Z",
       {"2017-10-20T00:00:00.000Z"},
       {"METAR COR LEBL 181000Z 01006KT 3000 SHRA FEW028 SCT035TCU SCT055 "
        "17/16 Q1012 NOSIG="}},
      {"station-RKSI.txt",
       Incheon(),
       "2023-01-25T00:00:00.000Z",
       "2023-03-03T23:30:00.000Z",
       {"2023-01-29T14:30:00.000Z", "2023-02-13T11:00:00.000Z",
        "2023-02-15T15:00:00.000Z"},
       {}},
  };
  for (const auto& f : kFixtures) {
    SCOPED_TRACE(f.name);
    ASSERT_FALSE(f.reports.empty());
    EXPECT_EQ(f.first, Slot(f.reports.front().observed));
    EXPECT_EQ(f.last, Slot(f.reports.back().stored));
    std::set<Time> observed;
    std::vector<std::string> stored_late;
    for (const Report& r : f.reports) {
      EXPECT_TRUE(observed.insert(r.observed).second) << r.line;
      if (r.stored != r.observed) stored_late.push_back(r.line);
    }
    std::vector<std::string> missing;
    for (Time t = *observed.begin(); t < *observed.rbegin(); t += minutes{30}) {
      if (!observed.count(t)) missing.push_back(Slot(t));
    }
    EXPECT_EQ(f.missing, missing);
    EXPECT_EQ(f.stored_late, stored_late);
  }
}

// A latest file holds one report; the recipe appends each to a history.
// The poller takes every report in turn, and asks again a few minutes
// after every third, which must add nothing; it is away for two days
// twice, and before that the station is silent for nine months.
TEST_F(RecipesE2E, LatestFileAppendedToAHistory) {
  const std::vector<Report> older = Barcelona2016();
  const std::vector<Report> newer = Barcelona2017();
  std::vector<Report> fed;
  for (const auto& window : {
           Between(older, At(2017, 1, 8, 23, 0), At(2017, 1, 8, 23, 30)),
           Between(newer, At(2017, 10, 17, 12, 0), At(2017, 10, 17, 12, 30)),
           // the late correction, stored at 20 October 00:00
           Between(newer, At(2017, 10, 19, 23, 0), At(2017, 10, 20, 1, 0)),
           // a correction, a report without temperature group
           Between(newer, At(2017, 10, 22, 1, 0), At(2017, 10, 22, 2, 30)),
       }) {
    fed.insert(fed.end(), window.begin(), window.end());
  }

  Feed feed;
  HistoryClock clock(feed.box().report_path());
  for (size_t i = 0; i < fed.size(); ++i) {
    const Report& r = fed[i];
    SCOPED_TRACE(r.line);
    TevoSandbox::WriteFile(feed.InWork("latest.txt"),
                           DateLine(r.stored) + "\n" + r.line + "\n");
    std::vector<Time> polls = {r.stored + minutes{4}};
    if (i % 3 == 2) polls.push_back(r.stored + minutes{9});
    for (const Time poll : polls) {
      clock.BeforePoll(poll);
      feed.Poll("latest-to-history.sh", {"latest.txt", "data.metar"});
      const bool again = poll != polls.front();
      EXPECT_EQ(!again, clock.AfterPoll(poll));
      const int exit_code = feed.Tevo();
      if (again) {
        EXPECT_EQ(2, exit_code);
      }
    }
  }
  EXPECT_EQ(fed.back().line, Lines(ReadText(feed.box().report_path())).back());

  EXPECT_EQ(Deliverable(fed,
                        {
                            // The last before the silence: tevo can date
                            // nothing older than 27 days, and the history
                            // starts afresh.
                            "METAR LEBL 082330Z 33012KT CAVOK 07/M03 Q1024 "
                            "NOSIG=",
                            // Stored a day and a half late.
                            "METAR COR LEBL 181000Z 01006KT 3000 SHRA FEW028 "
                            "SCT035TCU SCT055 17/16 Q1012 NOSIG=",
                            // The last line, which waits for the next poll.
                            fed.back().line,
                        }),
            feed.delivered());
}

// A cycle file holds the reports of many stations that came in one hour;
// the recipe picks one station's into a history that it has kept for a
// week. The poller reads the hour's file at :40, when it holds both of the
// station's reports, and every six hours at :10 too, when it holds the
// first; once it gets the file a day old, before it is renewed; then it is
// away for three days.
TEST_F(RecipesE2E, CycleFilesOfManyStations) {
  const std::vector<Report> station = Barcelona2016();
  const std::vector<std::string> others =
      Lines(ReadText(SourcePath("tests/data/feeds/many-stations.txt")));
  // The hour's file as it stands at `poll`: the station's reports that
  // have come, among other stations' reports, each after a date line and
  // before a blank line, some after a report type word, in CR LF lines.
  const auto cycle_file = [&](Time hour, Time poll) {
    const auto hour_index = static_cast<size_t>(
        std::chrono::duration_cast<hours>(hour.time_since_epoch()).count());
    const char* const kTypes[] = {"METAR ", "SPECI ", ""};
    std::string text;
    size_t k = 0;
    for (const Report& r :
         Between(station, hour, std::min(poll, hour + minutes{59}))) {
      for (int i = 0; i < 3; ++i, ++k) {
        text += DateLine(r.stored) + "\r\n" + kTypes[k % 3] +
                others[(hour_index * 7 + k) % others.size()] + "\r\n\r\n";
      }
      text += DateLine(r.stored) + "\r\n" + r.line + "\r\n\r\n";
    }
    return text + DateLine(hour) + "\r\n" + others[hour_index % others.size()] +
           "\r\n";
  };
  struct Poll {
    Time hour, at;
  };
  const Time kStart = At(2016, 12, 31, 22, 0);
  std::vector<Report> fed =
      Between(station, At(2016, 12, 24, 0, 0), kStart - minutes{30});
  std::vector<Poll> polls;
  for (const auto& [first, last] :
       {std::pair{kStart, At(2017, 1, 1, 1, 0)},
        std::pair{At(2017, 1, 4, 17, 0), At(2017, 1, 4, 19, 0)}}) {
    for (Time hour = first; hour <= last; hour += hours{1}) {
      if (Split(hour).hour % 6 == 0) {
        polls.push_back({hour, hour + minutes{10}});
      }
      polls.push_back({hour, hour + minutes{40}});
    }
    const std::vector<Report> window =
        Between(station, first, last + minutes{59});
    fed.insert(fed.end(), window.begin(), window.end());
  }
  const Poll kDayOld = {At(2016, 12, 31, 0, 0), At(2017, 1, 1, 0, 2)};
  polls.push_back(kDayOld);
  std::sort(polls.begin(), polls.end(),
            [](const Poll& a, const Poll& b) { return a.at < b.at; });

  Feed feed;
  HistoryClock clock(feed.box().report_path());
  std::set<std::string> offered;
  std::string history;
  for (const Report& r : fed) {
    if (r.stored >= kStart) break;
    history += r.line + "\n";
    offered.insert(r.line);
  }
  TevoSandbox::WriteFile(feed.box().report_path(), history);
  clock.Start(kStart - minutes{30} + minutes{5});
  for (const Poll& poll : polls) {
    SCOPED_TRACE(Slot(poll.at));
    const std::string cycle = cycle_file(poll.hour, poll.at);
    TevoSandbox::WriteFile(feed.InWork("cycle.txt"), cycle);
    bool fresh = false;
    for (const Report& r : station) {
      if (cycle.find(r.line) != std::string::npos) {
        fresh = offered.insert(r.line).second || fresh;
      }
    }
    clock.BeforePoll(poll.at);
    feed.Poll("pick-station.sh", {"LEBL", "cycle.txt", "data.metar"});
    EXPECT_EQ(fresh, clock.AfterPoll(poll.at));
    const int exit_code = feed.Tevo();
    if (!fresh) {
      EXPECT_EQ(2, exit_code);
    }
  }
  std::vector<std::string> lines;
  for (const Report& r : fed) lines.push_back(r.line);
  EXPECT_EQ(lines, Lines(ReadText(feed.box().report_path())));

  EXPECT_EQ(Deliverable(fed,
                        {
                            // The last line, which waits for the next poll.
                            fed.back().line,
                        }),
            feed.delivered());
}

// What strip-timestamps.sh says of the `count` reports it leaves out
// before line `line` of `file`, for the gap from `from` to `to`.
std::string GapDropped(const std::string& file, int count, int line, Time from,
                       Time to) {
  const auto when = [](Time t) {
    const std::string stamp = Timestamp(t);
    return stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" +
           stamp.substr(6, 2) + " " + stamp.substr(8, 2) + ":" +
           stamp.substr(10, 2);
  };
  return "strip-timestamps.sh: dropped the " + std::to_string(count) +
         (count == 1 ? " report" : " reports") + " before line " +
         std::to_string(line) + " of " + file + ": " +
         std::to_string(std::chrono::floor<days>(to - from).count()) +
         " days without a report lie before it, from " + when(from) + " to " +
         when(to) +
         " UTC, and tevo looks back at most 27 days; feed those reports "
         "first, in a file of their own, if they are wanted\n";
}

// An archive's lines start with the timestamp of their report. The poller
// fetches it from a fixed start up to the time of the poll: daily over two
// days, then, after nine months, every twelve hours; once it fetches the
// same again. Each poll after the gap says what it left out before it.
TEST_F(RecipesE2E, ArchiveWithTimestamps) {
  const std::vector<Report> older =
      Between(Barcelona2016(), At(2017, 1, 7, 0, 0), At(2017, 1, 8, 23, 30));
  const std::vector<Report> newer = Barcelona2017();
  std::vector<Report> fed = older;
  fed.insert(fed.end(), newer.begin(), newer.end());
  const Time kAgain = At(2017, 10, 19, 12, 20);
  std::vector<Time> polls = {kAgain};
  for (Time t = At(2017, 1, 8, 0, 5); t <= At(2017, 1, 9, 0, 5);
       t += hours{24}) {
    polls.push_back(t);
  }
  // The first ends six hours into the newer reports; the one at midnight
  // of 20 October ends with the late correction.
  polls.push_back(At(2017, 10, 17, 18, 5));
  for (Time t = At(2017, 10, 18, 0, 5); t <= At(2017, 10, 22, 12, 5);
       t += hours{12}) {
    polls.push_back(t);
  }
  std::sort(polls.begin(), polls.end());

  Feed feed;
  for (const Time poll : polls) {
    SCOPED_TRACE(Slot(poll));
    std::string archive;
    std::vector<std::string> expected;
    std::string said;
    for (const Report& r : fed) {
      if (r.stored > poll) break;
      archive += Timestamp(r.stored) + " " + r.line + "\r\n";
      // A gap of nine months: the older reports cannot be dated after it.
      if (r.stored == newer.front().stored) {
        said = GapDropped("archive.txt", static_cast<int>(older.size()),
                          static_cast<int>(older.size()) + 1,
                          older.back().stored, r.stored);
        expected.clear();
      }
      expected.push_back(r.line);
    }
    TevoSandbox::WriteFile(feed.InWork("archive.txt"), archive);
    const ShellResult result =
        feed.Recipe("strip-timestamps.sh", {"archive.txt", "data.metar"});
    EXPECT_EQ(0, result.status) << result.err;
    EXPECT_EQ(said, result.err);
    EXPECT_EQ(expected, Lines(ReadText(feed.box().report_path())));
    const Time newest = std::find_if(fed.rbegin(), fed.rend(), [&](auto& r) {
                          return r.stored <= poll;
                        })->stored;
    EXPECT_EQ(FileTime(newest), TimeOf(feed.box().report_path()));
    const int exit_code = feed.Tevo();
    if (poll == kAgain) {
      EXPECT_EQ(2, exit_code);
    }
  }

  EXPECT_EQ(Deliverable(fed,
                        {
                            // The last before the gap, left out with the
                            // older reports.
                            "METAR LEBL 082330Z 33012KT CAVOK 07/M03 Q1024 "
                            "NOSIG=",
                            // Stored a day and a half late.
                            "METAR COR LEBL 181000Z 01006KT 3000 SHRA FEW028 "
                            "SCT035TCU SCT055 17/16 Q1012 NOSIG=",
                            // The last line, which waits for the next poll.
                            fed.back().line,
                        }),
            feed.delivered());
}

// Each gap of more than 27 days is said with what it drops, once, counted
// in reports; a gap of 27 days drops nothing and says nothing.
TEST_F(RecipesE2E, StripTimestampsSaysWhatEachGapDrops) {
  const std::string report = "LEBL 010000Z 33012KT CAVOK 07/M03 Q1024";
  const Time t0 = At(2017, 1, 8, 23, 30);
  const struct {
    const char* name;
    std::vector<Time> stored;  // of each line, oldest first
    size_t kept;               // the lines at the end that DATA keeps
    std::string said;
  } kCases[] = {
      {"no gap", {t0, t0 + days{27}, t0 + days{27} + hours{1}}, 3, ""},
      {"one report before a gap",
       {t0, t0 + days{27} + minutes{1}, t0 + days{28}},
       2,
       GapDropped("archive.txt", 1, 2, t0, t0 + days{27} + minutes{1})},
      {"two gaps",
       {t0, t0 + minutes{30}, t0 + days{40}, t0 + days{80}, t0 + days{81}},
       2,
       GapDropped("archive.txt", 2, 3, t0 + minutes{30}, t0 + days{40}) +
           GapDropped("archive.txt", 1, 4, t0 + days{40}, t0 + days{80})},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Feed feed;
    std::string archive;
    for (const Time t : c.stored) archive += Timestamp(t) + " " + report + "\n";
    TevoSandbox::WriteFile(feed.InWork("archive.txt"), archive);
    const ShellResult result =
        feed.Recipe("strip-timestamps.sh", {"archive.txt", "data.metar"});
    EXPECT_EQ(0, result.status);
    EXPECT_EQ(c.said, result.err);
    EXPECT_EQ(std::vector<std::string>(c.kept, report),
              Lines(ReadText(feed.InWork("data.metar"))));
    EXPECT_EQ(FileTime(c.stored.back()), TimeOf(feed.InWork("data.metar")));
  }
}

// A web service returns the reports of the last 24 hours, newest first.
// The poller asks every twelve hours over the end of January, and again
// over the end of February, 26 days later.
TEST_F(RecipesE2E, ListNewestFirst) {
  const std::vector<Report> station = Incheon();
  std::vector<Time> polls;
  for (Time t = At(2023, 1, 30, 0, 7); t <= At(2023, 2, 1, 12, 7);
       t += hours{12}) {
    polls.push_back(t);
  }
  for (Time t = At(2023, 2, 28, 0, 7); t <= At(2023, 3, 2, 0, 7);
       t += hours{12}) {
    polls.push_back(t);
  }

  Feed feed;
  std::vector<Report> fed;
  for (const Time poll : polls) {
    SCOPED_TRACE(Slot(poll));
    const std::vector<Report> listed =
        Between(station, poll - hours{24} + minutes{1}, poll);
    std::string list;
    std::vector<std::string> expected;
    for (auto r = listed.rbegin(); r != listed.rend(); ++r) {
      list += r->line + "\n";
    }
    for (const Report& r : listed) {
      expected.push_back(r.line);
      if (fed.empty() || fed.back().stored < r.stored) fed.push_back(r);
    }
    TevoSandbox::WriteFile(feed.InWork("list.txt"), list);
    SetTime(feed.InWork("list.txt"), poll);
    feed.Poll("oldest-first.sh", {"list.txt", "data.metar"});
    EXPECT_EQ(expected, Lines(ReadText(feed.box().report_path())));
    EXPECT_EQ(TimeOf(feed.InWork("list.txt")),
              TimeOf(feed.box().report_path()));
    feed.Tevo();
  }

  EXPECT_EQ(Deliverable(fed,
                        {
                            // The newest of the last list before the poller
                            // is away: no later list holds it.
                            "RKSI 011200Z 32014KT CAVOK M02/M09 Q1026 NOSIG",
                            // The last line, which waits for the next poll.
                            "RKSI 020000Z 33014KT CAVOK 02/M12 Q1029 NOSIG",
                        }),
            feed.delivered());
}

// Another machine keeps a data.metar in tevo's shape, appends each report
// a few minutes after its slot and so stamps the file; the poller copies
// it daily, first after a month of reports.
TEST_F(RecipesE2E, CopyKeepingItsTime) {
  const std::vector<Report> station = Incheon();
  Feed feed;
  const std::string mirror = feed.box().root() + "/mirror";
  std::filesystem::create_directory(mirror);
  const std::string source = mirror + "/data.metar";
  std::vector<Report> fed;
  for (Time poll = At(2023, 2, 26, 8, 10); poll <= At(2023, 3, 4, 0, 10);
       poll += hours{24}) {
    SCOPED_TRACE(Slot(poll));
    std::string text;
    fed.clear();
    for (const Report& r : station) {
      if (r.stored + minutes{3} > poll) break;
      text += r.line + "\n";
      fed.push_back(r);
    }
    TevoSandbox::WriteFile(source, text);
    SetTime(source, fed.back().stored + minutes{3});
    feed.Poll("copy-keeping-time.sh", {source, "data.metar"});
    EXPECT_EQ(text, ReadText(feed.box().report_path()));
    EXPECT_EQ(TimeOf(source), TimeOf(feed.box().report_path()));
    feed.Tevo();
  }

  EXPECT_EQ(Deliverable(fed,
                        {
                            // The last line, which waits for the next poll.
                            fed.back().line,
                        }),
            feed.delivered());
}

// Wrong arguments and inputs: a message on standard error, status 2 for
// the arguments and 1 for the inputs, and no file written or left behind.
TEST_F(RecipesE2E, BadArgumentsAndInputsAreRefused) {
  Feed feed;
  const std::string report = Incheon().front().line;
  TevoSandbox::WriteFile(feed.InWork("latest.txt"),
                         "2023/01/25 00:00\n" + report + "\n");
  TevoSandbox::WriteFile(feed.InWork("blank.txt"), "\n \r\n");
  TevoSandbox::WriteFile(feed.InWork("untimed.txt"),
                         "202301250000 " + report + "\n" + report + "\n");
  TevoSandbox::WriteFile(feed.InWork("data.metar"), report + "\n");
  SetTime(feed.InWork("data.metar"), At(2023, 1, 25, 0, 3));
  std::filesystem::create_directory(feed.InWork("folder"));
  const std::string folder = TevoSandbox::ListFolder(feed.box().work());

  const auto usage = [](const std::string& script, const std::string& args) {
    return "usage: " + script + " " + args + "\n";
  };
  const struct {
    const char* script;
    std::vector<std::string> arguments;
    int status;
    std::string message;
  } kCases[] = {
      {"latest-to-history.sh",
       {},
       2,
       usage("latest-to-history.sh", "LATEST HISTORY")},
      {"latest-to-history.sh",
       {"latest.txt"},
       2,
       usage("latest-to-history.sh", "LATEST HISTORY")},
      {"latest-to-history.sh",
       {"latest.txt", "data.metar", "more"},
       2,
       usage("latest-to-history.sh", "LATEST HISTORY")},
      {"latest-to-history.sh",
       {"latest.txt", ""},
       2,
       usage("latest-to-history.sh", "LATEST HISTORY")},
      {"latest-to-history.sh",
       {"missing.txt", "data.metar"},
       1,
       "latest-to-history.sh: cannot read missing.txt\n"},
      {"latest-to-history.sh",
       {"folder", "data.metar"},
       1,
       "latest-to-history.sh: cannot read folder\n"},
      {"latest-to-history.sh",
       {"latest.txt", "folder"},
       1,
       "latest-to-history.sh: folder is not a regular file\n"},
      {"pick-station.sh",
       {"RKSI", "latest.txt"},
       2,
       usage("pick-station.sh", "STATION CYCLE HISTORY")},
      {"pick-station.sh",
       {"", "latest.txt", "data.metar"},
       2,
       usage("pick-station.sh", "STATION CYCLE HISTORY")},
      {"pick-station.sh",
       {"RK SI", "latest.txt", "data.metar"},
       2,
       usage("pick-station.sh", "STATION CYCLE HISTORY")},
      {"pick-station.sh",
       {"RKSI", "missing.txt", "data.metar"},
       1,
       "pick-station.sh: cannot read missing.txt\n"},
      {"pick-station.sh",
       {"RKSI", "latest.txt", "folder"},
       1,
       "pick-station.sh: folder is not a regular file\n"},
      {"strip-timestamps.sh",
       {"untimed.txt"},
       2,
       usage("strip-timestamps.sh", "ARCHIVE DATA")},
      {"strip-timestamps.sh",
       {"missing.txt", "data.metar"},
       1,
       "strip-timestamps.sh: cannot read missing.txt\n"},
      {"strip-timestamps.sh",
       {"untimed.txt", "data.metar"},
       1,
       "strip-timestamps.sh: line 2 of untimed.txt does not start with a "
       "YYYYMMDDhhmm timestamp and a report; data.metar left as it was\n"},
      {"strip-timestamps.sh",
       {"latest.txt", "data.metar"},
       1,
       "strip-timestamps.sh: line 1 of latest.txt does not start with a "
       "YYYYMMDDhhmm timestamp and a report; data.metar left as it was\n"},
      {"strip-timestamps.sh",
       {"blank.txt", "data.metar"},
       1,
       "strip-timestamps.sh: blank.txt holds no report; data.metar left as "
       "it was\n"},
      {"strip-timestamps.sh",
       {"untimed.txt", "folder"},
       1,
       "strip-timestamps.sh: folder is not a regular file\n"},
      {"oldest-first.sh", {}, 2, usage("oldest-first.sh", "LIST DATA")},
      {"oldest-first.sh",
       {"missing.txt", "data.metar"},
       1,
       "oldest-first.sh: cannot read missing.txt\n"},
      {"oldest-first.sh",
       {"blank.txt", "data.metar"},
       1,
       "oldest-first.sh: blank.txt holds no report; data.metar left as it "
       "was\n"},
      {"oldest-first.sh",
       {"latest.txt", "folder"},
       1,
       "oldest-first.sh: folder is not a regular file\n"},
      {"copy-keeping-time.sh",
       {"latest.txt"},
       2,
       usage("copy-keeping-time.sh", "SOURCE DATA")},
      {"copy-keeping-time.sh",
       {"missing.txt", "data.metar"},
       1,
       "copy-keeping-time.sh: cannot read missing.txt\n"},
      {"copy-keeping-time.sh",
       {"latest.txt", "folder"},
       1,
       "copy-keeping-time.sh: folder is not a regular file\n"},
  };
  for (const auto& c : kCases) {
    std::string call = c.script;
    for (const std::string& argument : c.arguments)
      call += " '" + argument + "'";
    SCOPED_TRACE(call);
    const ShellResult result = feed.Recipe(c.script, c.arguments);
    EXPECT_EQ(c.status, result.status);
    EXPECT_EQ(c.message, result.err);
    EXPECT_EQ(report + "\n", ReadText(feed.InWork("data.metar")));
    EXPECT_EQ(FileTime(At(2023, 1, 25, 0, 3)),
              TimeOf(feed.InWork("data.metar")));
    EXPECT_EQ(folder, TevoSandbox::ListFolder(feed.box().work()));
    EXPECT_EQ("", TevoSandbox::ListFolder(feed.InWork("folder")));
  }
}

// An input whose name has the shape of an awk assignment (a=b) is read as
// the file it names, as any other.
TEST_F(RecipesE2E, InputNamedLikeAnAssignmentIsReadAsAFile) {
  const std::vector<Report> station = Incheon();
  const std::string first = station[0].line;
  const std::string second = station[1].line;
  const struct {
    const char* script;
    std::vector<std::string> arguments;  // the input is the one with "="
    std::string input;
    std::vector<std::string> data;
  } kCases[] = {
      {"latest-to-history.sh",
       {"latest=RKSI.TXT", "data.metar"},
       DateLine(station[0].stored) + "\n" + first + "\n",
       {first}},
      {"pick-station.sh",
       {"RKSI", "cycle=00Z.TXT", "data.metar"},
       DateLine(station[0].stored) + "\n" + first + "\n\n",
       {first}},
      {"strip-timestamps.sh",
       {"archive=RKSI.txt", "data.metar"},
       Timestamp(station[0].stored) + " " + first + "\n" +
           Timestamp(station[1].stored) + " " + second + "\n",
       {first, second}},
      {"oldest-first.sh",
       {"list=RKSI.txt", "data.metar"},
       second + "\n" + first + "\n",
       {first, second}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.script);
    Feed feed;
    for (const std::string& argument : c.arguments) {
      if (argument.find('=') != argument.npos) {
        TevoSandbox::WriteFile(feed.InWork(argument), c.input);
      }
    }
    feed.Poll(c.script, c.arguments);
    const auto data = TevoSandbox::ReadFile(feed.box().report_path());
    ASSERT_TRUE(data.has_value()) << "no data.metar";
    EXPECT_EQ(c.data, Lines(*data));
  }
}

// A line that tevo cannot read (bytes that are not UTF-8, a NUL, too few
// fields, a time group that is not six digits) would stop every run or hide
// every report: each recipe drops it and names it, with its line number,
// on standard error, and passes the rest on.
TEST_F(RecipesE2E, LinesThatTevoCannotReadAreDroppedAndSaid) {
  const std::vector<Report> station = Incheon();
  const std::string first = station[0].line;
  const std::string second = station[1].line;
  const std::string bad[] = {
      "RKSI 010000Z 16007KT CAVOK 00/M03 Q1028 RMK caf\xE9",
      std::string("RKSI 010030Z 16007KT\0 CAVOK 00/M03 Q1028", 41),
      "RKSI",
      "SAOR 01123Z 25010KT 12/M02 Q1014",
  };
  const std::string whys[] = {"not UTF-8, or a NUL", "not UTF-8, or a NUL",
                              "too few fields", "no time group of six digits"};
  const struct {
    const char* script;
    std::vector<std::string> arguments;  // the input first or second
    std::string input;
    int first_bad_line;  // of the input
    std::vector<std::string> data;
  } kCases[] = {
      {"latest-to-history.sh",
       {"RKSI.TXT", "data.metar"},
       first + "\n" + bad[0] + "\n" + bad[1] + "\n" + bad[2] + "\n" + bad[3] +
           "\n" + second + "\n",
       2,
       {first, second}},
      {"pick-station.sh",
       {"RKSI", "00Z.TXT", "data.metar"},
       first + "\n" + bad[0] + "\n" + bad[1] + "\n" + bad[2] + "\n" +
           "METAR RKSI 01123Z 25010KT 12/M02 Q1014\n" + second + "\n",
       2,
       {first, second}},
      {"strip-timestamps.sh",
       {"RKSI.txt", "data.metar"},
       Timestamp(station[0].stored) + " " + first + "\n" +
           Timestamp(station[0].stored) + " " + bad[0] + "\n" +
           Timestamp(station[0].stored) + " " + bad[1] + "\n" +
           Timestamp(station[0].stored) + " " + bad[2] + "\n" +
           Timestamp(station[0].stored) + " " + bad[3] + "\n" +
           Timestamp(station[1].stored) + " " + second + "\n",
       2,
       {first, second}},
      {"oldest-first.sh",
       {"RKSI.txt", "data.metar"},
       second + "\n" + bad[0] + "\n" + bad[1] + "\n" + bad[2] + "\n" + bad[3] +
           "\n" + first + "\n",
       2,
       {first, second}},
      // Its last line stays, as the feed may still be writing it.
      {"copy-keeping-time.sh",
       {"station=RKSI.metar", "data.metar"},
       first + "\n" + bad[0] + "\n" + bad[1] + "\n" + bad[2] + "\n" + bad[3] +
           "\n" + second + "\n" + bad[2] + "\n",
       2,
       {first, second, bad[2]}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.script);
    Feed feed;
    const std::string& input =
        c.arguments.size() == 3 ? c.arguments[1] : c.arguments[0];
    TevoSandbox::WriteFile(feed.InWork(input), c.input);
    const ShellResult result = feed.Recipe(c.script, c.arguments);
    EXPECT_EQ(0, result.status) << result.err;
    const auto data = TevoSandbox::ReadFile(feed.box().report_path());
    ASSERT_TRUE(data.has_value()) << "no data.metar";
    EXPECT_EQ(c.data, Lines(*data));
    // One line each, in the order of the input.
    const std::vector<std::string> said = Lines(result.err);
    ASSERT_EQ(4u, said.size()) << result.err;
    const bool picked = std::string(c.script) == "pick-station.sh";
    for (size_t i = 0; i < said.size(); ++i) {
      std::string line = bad[i];
      if (picked && i == 3) line = "METAR RKSI 01123Z 25010KT 12/M02 Q1014";
      EXPECT_EQ(std::string(c.script) + ": dropped line " +
                    std::to_string(c.first_bad_line + static_cast<int>(i)) +
                    " of " + input + " (" + whys[i] + "): " + line,
                said[i]);
    }
  }
}

// A history holds its last 1000 lines; a report among its last 100 is not
// appended again; a history whose last append is 27 days old loses its
// lines, which still count as seen.
TEST_F(RecipesE2E, HistoryLimits) {
  const std::vector<Report> station = Incheon();
  const auto lines = [&](size_t from, size_t to) {
    std::vector<std::string> chosen;
    for (size_t i = from; i < to; ++i) chosen.push_back(station[i].line);
    return chosen;
  };
  const auto plus = [](std::vector<std::string> list, const std::string& line) {
    list.push_back(line);
    return list;
  };
  const std::string other =
      Lines(ReadText(SourcePath("tests/data/feeds/many-stations.txt"))).at(0);
  const struct {
    const char* name;
    std::vector<std::string> history;
    std::chrono::seconds age;  // of the history's last append
    size_t offered;            // the report the feed offers
    std::optional<std::vector<std::string>> after;  // nullopt: left alone
  } kCases[] = {
      {"a full history", lines(0, 1000), hours{1}, 1000, lines(1, 1001)},
      {"the 100th line from the end", lines(0, 200), hours{1}, 100,
       std::nullopt},
      {"the 101st line from the end", lines(0, 200), hours{1}, 99,
       plus(lines(0, 200), station[99].line)},
      {"the last append 26 days 23 hours ago", lines(0, 10),
       days{26} + hours{23}, 10, lines(0, 11)},
      {"the last append 27 days 1 hour ago", lines(0, 10), days{27} + hours{1},
       10, lines(10, 11)},
      {"the last line offered again after 28 days", lines(0, 10), days{28}, 9,
       std::nullopt},
  };
  Feed feed;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string& report = station[c.offered].line;
    const struct {
      const char* script;
      std::vector<std::string> arguments;
      std::string input;
    } kRecipes[] = {
        {"latest-to-history.sh",
         {"feed.txt", "data.metar"},
         DateLine(station[c.offered].stored) + "\n" + report + "\n"},
        {"pick-station.sh",
         {"RKSI", "feed.txt", "data.metar"},
         "METAR " + other + "\n\n" + report + "\n"},
    };
    for (const auto& recipe : kRecipes) {
      SCOPED_TRACE(recipe.script);
      std::string history;
      for (const std::string& line : c.history) history += line + "\n";
      TevoSandbox::WriteFile(feed.InWork("data.metar"), history);
      const auto aged = std::chrono::time_point_cast<
          std::filesystem::file_time_type::duration>(
          std::chrono::file_clock::now() - c.age);
      std::filesystem::last_write_time(feed.InWork("data.metar"), aged);
      TevoSandbox::WriteFile(feed.InWork("feed.txt"), recipe.input);
      feed.Poll(recipe.script, recipe.arguments);
      const std::string now = ReadText(feed.InWork("data.metar"));
      if (!c.after) {
        EXPECT_EQ(history, now);
        EXPECT_EQ(aged, TimeOf(feed.InWork("data.metar")));
      } else {
        EXPECT_EQ(*c.after, Lines(now));
        EXPECT_LT(aged, TimeOf(feed.InWork("data.metar")));
      }
      EXPECT_EQ("data.metar feed.txt",
                TevoSandbox::ListFolder(feed.box().work()));
    }
  }
}

}  // namespace
}  // namespace tevo::testing
