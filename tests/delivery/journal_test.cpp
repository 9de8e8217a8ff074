// The journal beside the settings file: each entry committed is the one
// read back, also after a power failure cuts the write of the next one
// short, whatever slot it went to; a slot that holds no whole entry is
// passed over; and a journal that once held a large batch is made small
// again.

#include "delivery/journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/date_time.h"
#include "common/text.h"
#include "fake_platform.h"

namespace tevo {
namespace {

using testing::FakePlatform;

constexpr char16_t kJournal[] = u"/opt/tevo/.tevo.ini.tevo-state";

// What one commit writes: the n-th run's state, unless `no_state`; what it
// has yet to deliver, unless `kNone` (an output file about to grow, the
// content for the history, or the history's lines from a parked output
// file); its newest line `line` characters long, so that an entry can
// outgrow the slot the one before it fitted.
struct Step {
  enum Pending { kNone, kGrowth, kContent, kParked };
  int run;
  Pending pending = kNone;
  size_t line = 20;
  size_t content = 0;  // bytes, for kContent
  bool no_state = false;
  bool sync = true;
};

JournalEntry EntryOf(const Step& step) {
  JournalEntry entry;
  if (!step.no_state) {
    StateRecord state;
    state.LastMeasureTimeText = u"run " + DecimalText(step.run);
    state.LastMeasureTime = FromFields({2024, 3, 5, 9, step.run, 0, 0});
    state.Locale = u"C";
    state.NewestLine = std::u16string(step.line, u'x');
    state.NewestLineAboveKnown = true;
    entry.state = state;
  }
  if (step.pending != Step::kNone) {
    RedoRecord pending;
    pending.tag = u"2024030509" + DecimalText(10 + step.run);
    pending.output_path = u"/opt/tevo/out.txt";
    if (step.pending == Step::kGrowth) {
      pending.output_old_size = 100 + static_cast<uint64_t>(step.run);
    } else {
      pending.mark_size = 3;
      pending.history_path = u"history.txt";
      pending.history_existed = true;
      pending.history_length = 100 + static_cast<uint64_t>(step.run);
    }
    if (step.pending == Step::kContent) {
      pending.content = "\xEF\xBB\xBF" + std::string(step.content - 3, 'c');
    }
    entry.pending = pending;
    entry.parked = step.pending == Step::kParked;
  }
  return entry;
}

// An entry as text, to compare two.
std::string Describe(const JournalEntry& entry) {
  std::string text = entry.state ? StateText(*entry.state) : "no state\n";
  if (entry.pending) {
    const std::string& content = entry.pending->content;
    text += RedoTrailer(*entry.pending, content.size()) + "content " +
            std::to_string(std::hash<std::string>()(content));
  }
  return text + (entry.parked ? ", parked" : "");
}

// Commits `step` as a run does: content through a stand-in begun first.
StageError Commit(FakePlatform& platform, Journal& journal, const Step& step) {
  JournalEntry entry = EntryOf(step);
  if (step.pending != Step::kContent) {
    return journal.Commit(platform, std::move(entry), step.sync);
  }
  std::unique_ptr<StagedFile> content;
  EXPECT_TRUE(BeginJournalContent(platform, kJournal, &content).ok());
  EXPECT_TRUE(content->Append(entry.pending->content).ok());
  return journal.CommitWithContent(platform, std::move(entry),
                                   std::move(content), step.content);
}

std::string NewestOnDisk(FakePlatform& platform) {
  return Describe(Journal::Read(platform, kJournal).newest());
}

// Entries as runs commit them, one sequence a station.
const struct {
  const char* name;
  std::vector<Step> steps;
} kSequences[] = {
    {"states alone", {{1}, {2}, {3}, {4}, {5}}},
    {"output parked, history",
     {{1, Step::kParked},
      {2, Step::kParked},
      {3, Step::kParked},
      {4, Step::kParked}}},
    // Each run tells of the growth with the state it began with, commits
    // with the content, and marks it delivered unsynced.
    {"output in place",
     {{1},
      {1, Step::kGrowth},
      {2, Step::kContent, 20, 2'000},
      {2, Step::kNone, 20, 0, false, false},
      {2, Step::kGrowth},
      {3, Step::kContent, 20, 2'500},
      {3, Step::kNone, 20, 0, false, false}}},
    {"growth told before any state",
     {{1, Step::kGrowth, 20, 0, true},
      {1, Step::kContent, 20, 500},
      {1, Step::kNone, 20, 0, false, false}}},
    // Each a little longer than the last, so that the slots are outgrown
    // one entry after another.
    {"entries that outgrow their slot",
     {{1},
      {2, Step::kNone, 300},
      {3, Step::kNone, 320},
      {4, Step::kNone, 700},
      {5, Step::kParked, 900},
      {6}}},
    {"content, then smaller entries",
     {{1, Step::kContent, 20, 10'000},
      {1},
      {1, Step::kGrowth},
      {2, Step::kParked},
      {3}}},
};

// One run after another, each reading the journal anew, or one journal
// committing each entry in turn, as one run's steps do: each entry is the
// newest once it is committed.
TEST(Journal, EachEntryCommittedIsTheNewest) {
  for (const auto& sequence : kSequences) {
    for (const bool one_journal : {false, true}) {
      SCOPED_TRACE(std::string(sequence.name) +
                   (one_journal ? ", one journal" : ", read anew"));
      FakePlatform platform;
      Journal journal = Journal::Read(platform, kJournal);
      for (const Step& step : sequence.steps) {
        SCOPED_TRACE("entry of run " + std::to_string(step.run));
        if (!one_journal) journal = Journal::Read(platform, kJournal);
        ASSERT_TRUE(Commit(platform, journal, step).ok());
        EXPECT_EQ(Describe(EntryOf(step)), NewestOnDisk(platform));
        // Two slots, each of whole sectors.
        EXPECT_EQ(0u, platform.files[kJournal].size() % 1024);
      }
    }
  }
}

// A power failure at each instant of each commit, in every state the disk
// can be left in: the journal holds the entry before, or the new one; once
// a synced commit is done, only the new one.
TEST(Journal, APowerFailureLeavesTheEntryBeforeOrTheNewOne) {
  int tried = 0;
  for (const auto& sequence : kSequences) {
    FakePlatform platform;
    Journal journal = Journal::Read(platform, kJournal);
    std::string before = NewestOnDisk(platform);
    for (const Step& step : sequence.steps) {
      platform.disk.Start(platform.files);
      const std::string entry = Describe(EntryOf(step));
      for (size_t call = 0;; ++call) {
        FakePlatform run = platform;
        Journal copy = journal;
        run.kill_at_call = run.calls.size() + call;
        ASSERT_TRUE(Commit(run, copy, step).ok());
        const bool ended = !run.files_at_kill;
        const auto states =
            ended ? run.disk.CrashStates(run.files)
                  : run.disk_at_kill->CrashStates(*run.files_at_kill);
        for (const auto& state : states) {
          SCOPED_TRACE(std::string(sequence.name) + ", entry of run " +
                       std::to_string(step.run) + ", power lost " +
                       (ended ? "after the commit"
                              : "before its call " + std::to_string(call)));
          ++tried;
          FakePlatform crashed;
          crashed.files = state;
          const std::string newest = NewestOnDisk(crashed);
          if (ended && step.sync) {
            EXPECT_EQ(entry, newest);
          } else {
            EXPECT_TRUE(newest == before || newest == entry) << newest;
          }
        }
        if (ended) break;
      }
      ASSERT_TRUE(Commit(platform, journal, step).ok());
      before = entry;
    }
  }
  EXPECT_GT(tried, 200);
}

// The newest slot changed after it was written, or cut short: the entry
// before it, in the other slot, is the newest.
TEST(Journal, ASlotThatHoldsNoWholeEntryIsPassedOver) {
  // Run 1 replaced the journal, its entry in the first slot; run 2 wrote
  // the second, run 3 the first again. The first slot's bytes:
  const struct {
    const char* name;
    std::function<void(std::string& journal)> change;
  } kCases[] = {
      {"a byte of its state changed",
       [](std::string& journal) { journal[journal.find("run 3") + 4] = '8'; }},
      // The mark, then 20 digits and a blank for each number before it.
      {"the last digit of its state's length changed",
       [](std::string& journal) { journal[13 + 3 * 21 + 19] ^= 1; }},
      {"its header's mark gone",
       [](std::string& journal) { journal[0] = 'T'; }},
      {"zeros from half-way",
       [](std::string& journal) {
         std::fill(journal.begin() + 200, journal.begin() + 512, '\0');
       }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform;
    Journal journal = Journal::Read(platform, kJournal);
    for (const int run : {1, 2, 3}) {
      ASSERT_TRUE(Commit(platform, journal, {run}).ok());
    }
    std::string& bytes = platform.files[kJournal];
    ASSERT_EQ(1024u, bytes.size());
    c.change(bytes);
    EXPECT_EQ(Describe(EntryOf({2})), NewestOnDisk(platform));
  }
}

// A journal that another user put beside the settings file, in a shared
// folder, is read as none: what it has yet to deliver would be written
// wherever it says.
TEST(Journal, OneOfAnotherUserIsReadAsNone) {
  FakePlatform platform;
  Journal journal = Journal::Read(platform, kJournal);
  ASSERT_TRUE(Commit(platform, journal, {1, Step::kContent, 20, 500}).ok());
  platform.foreign.insert(kJournal);
  const Journal read = Journal::Read(platform, kJournal);
  EXPECT_TRUE(read.read_error().not_own());
  EXPECT_EQ(Describe(JournalEntry()), Describe(read.newest()));
}

// A journal whose slots a batch made large is made small again by the
// next entry that needs much less; a slot that is not much larger than
// its entries is written into as it is.
TEST(Journal, ALargeBatchLeavesNoLargeJournal) {
  const struct {
    size_t content;
    bool replaced;
  } kCases[] = {{8'000, false}, {60'000, false}, {200'000, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.content) + " bytes");
    FakePlatform platform;
    Journal journal = Journal::Read(platform, kJournal);
    ASSERT_TRUE(
        Commit(platform, journal, {1, Step::kContent, 20, c.content}).ok());
    const size_t large = platform.files[kJournal].size();
    EXPECT_GT(large, 2 * c.content);
    platform.calls.clear();
    ASSERT_TRUE(Commit(platform, journal, {2}).ok());
    EXPECT_EQ(Describe(EntryOf({2})), NewestOnDisk(platform));
    EXPECT_EQ(c.replaced ? 1024u : large, platform.files[kJournal].size());
    const auto renamed = [](const std::string& call) {
      return call.starts_with("rename ") &&
             call.ends_with(" /opt/tevo/.tevo.ini.tevo-state");
    };
    EXPECT_EQ(c.replaced, std::any_of(platform.calls.begin(),
                                      platform.calls.end(), renamed));
  }
}

}  // namespace
}  // namespace tevo
