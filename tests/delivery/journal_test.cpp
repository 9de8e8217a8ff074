// The journal beside the settings file: each entry committed is the one
// read back, also after a power failure cuts the write of the next one
// short, whatever slot it went to; a slot that holds no whole entry is
// passed over; and a journal that once held a large batch is made small
// again.

#include "delivery/journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/date_time.h"
#include "common/text.h"
#include "delivery/redo_record.h"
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
        // Three slots, each of whole sectors.
        EXPECT_EQ(0u, platform.files[kJournal].size() % 1536);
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
    EXPECT_EQ(c.replaced ? 1536u : large, platform.files[kJournal].size());
    const auto renamed = [](const std::string& call) {
      return call.starts_with("rename ") &&
             call.ends_with(" /opt/tevo/.tevo.ini.tevo-state");
    };
    EXPECT_EQ(c.replaced, std::any_of(platform.calls.begin(),
                                      platform.calls.end(), renamed));
  }
}

// The same journal seen through single states, as a station of one
// locale writes them.
constexpr char16_t kPath[] = u"/opt/tevo/.tevo.ini.tevo-state";
constexpr char16_t kSettings[] = u"/opt/tevo/tevo.ini";

// The state of a run that stored slot `hour`:00, in the C locale's text.
StateRecord StateAt(int hour) {
  StateRecord state;
  state.LastMeasureTimeText = u"3/5/24 " + Ascii(std::to_string(hour)) +
                              u":00:00 " + (hour < 12 ? u"am" : u"pm");
  state.LastMeasureTime = FromFields({2024, 3, 5, hour, 0, 0, 0});
  state.Locale = u"C";
  state.NewestLine = u"ZZZZ 05" + Ascii(std::to_string(hour)) + u"00Z 12/M02";
  state.NewestLineAboveKnown = true;
  return state;
}

JournalEntry EntryAt(int hour) {
  JournalEntry entry;
  entry.state = StateAt(hour);
  return entry;
}

// The "LastMeasureTime" text of the newest state in the journal at kPath,
// empty for none.
std::u16string NewestText(FakePlatform& platform) {
  const std::optional<StateRecord> state =
      Journal::Read(platform, kPath).newest().state;
  return state ? state->LastMeasureTimeText : u"";
}

TEST(Journal, EachEntryGoesIntoTheSlotThatDoesNotHoldTheNewest) {
  FakePlatform platform;
  for (int hour = 8; hour <= 12; ++hour) {
    SCOPED_TRACE(hour);
    Journal journal = Journal::Read(platform, kPath);
    // The last but one, a delivered mark written without a sync: the one
    // before it, synced, must stay whole too.
    ASSERT_TRUE(journal.Commit(platform, EntryAt(hour), hour != 11).ok());
    EXPECT_EQ(StateAt(hour).LastMeasureTimeText, NewestText(platform));
    const std::string& bytes = platform.files[kPath];
    // Three slots of a sector each; the first entry made the file, and
    // each after it went into a slot that held neither the newest entry
    // nor the synced one before an unsynced newest.
    ASSERT_EQ(1536u, bytes.size());
    const size_t kWritten[] = {0, 512, 1024, 0, 512};
    const size_t at = kWritten[hour - 8];
    EXPECT_TRUE(bytes.substr(at).starts_with("tevo-state 2 "));
    EXPECT_NE(
        std::string::npos,
        bytes.substr(at, 512).find(ToUtf8(StateAt(hour).LastMeasureTimeText)));
  }
  // 12:00 went into the slot of 9:00, leaving 10:00 (synced) and 11:00
  // (unsynced) whole.
  const std::string& bytes = platform.files[kPath];
  EXPECT_NE(std::string::npos, bytes.substr(1024, 512).find(
                                   ToUtf8(StateAt(10).LastMeasureTimeText)));
  EXPECT_NE(std::string::npos,
            bytes.substr(0, 512).find(ToUtf8(StateAt(11).LastMeasureTimeText)));
}

// A mark written without a sync may never reach the disk: a power failure
// during the commit after it leaves the mark, the new entry, or the synced
// one before the mark, never none.
TEST(Journal, AnEntryWrittenWithoutASyncLeavesTheOneBeforeItWhole) {
  FakePlatform before;
  Journal first = Journal::Read(before, kPath);
  ASSERT_TRUE(first.Commit(before, EntryAt(8)).ok());
  before.disk.Start(before.files);
  ASSERT_TRUE(first.Commit(before, EntryAt(9), /*sync=*/false).ok());
  before.calls.clear();
  int states = 0;
  for (size_t call = 0;; ++call) {
    SCOPED_TRACE(call);
    FakePlatform platform = before;
    platform.kill_at_call = call;
    Journal journal = Journal::Read(platform, kPath);
    ASSERT_TRUE(journal.Commit(platform, EntryAt(10)).ok());
    if (!platform.files_at_kill) break;
    for (const auto& files :
         platform.disk_at_kill->CrashStates(*platform.files_at_kill)) {
      FakePlatform after;
      after.files = files;
      const std::u16string text = NewestText(after);
      EXPECT_TRUE(text == StateAt(8).LastMeasureTimeText ||
                  text == StateAt(9).LastMeasureTimeText ||
                  text == StateAt(10).LastMeasureTimeText)
          << ToUtf8(text);
      ++states;
    }
  }
  EXPECT_GT(states, 3);
}

// Whatever a write cut short or a stray byte leaves in the newest slot,
// the entry before it counts.
TEST(Journal, ASlotThatIsNotWholeLeavesTheEntryBefore) {
  FakePlatform before;
  for (int hour = 8; hour <= 9; ++hour) {
    Journal journal = Journal::Read(before, kPath);
    ASSERT_TRUE(journal.Commit(before, EntryAt(hour)).ok());
  }
  // The newest, 9:00, is in the second slot.
  const struct {
    const char* name;
    size_t at;  // in the second slot
    char byte;
  } kCases[] = {
      {"its mark", 0, 'x'},
      {"its sequence number", 20, '7'},
      {"a length", 40, '9'},
      {"its checksum", 100, '0'},
      {"its line break", 115, ' '},
      {"its state's text", 200, '#'},
      {"its state cut short", 128 + 120, '\0'},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform = before;
    std::string& bytes = platform.files[kPath];
    ASSERT_NE(c.byte, bytes[512 + c.at]);
    bytes[512 + c.at] = c.byte;
    EXPECT_EQ(StateAt(8).LastMeasureTimeText, NewestText(platform));
  }
}

TEST(Journal, ReadsOnlyWhatTevoWroteThere) {
  const std::string kEarlierVersion =
      "tevo-state 1\n"
      "last-measure-time-text 3/5/24 8:00:00 am\n"
      "last-measure-time 2024-03-05T08:00:00.000Z\n"
      "locale C\nnewest-line ZZZZ 050800Z 11/M02\n";
  const struct {
    const char* name;
    std::optional<std::string> bytes;  // none: no file
    bool foreign;                      // another user's
    bool state;
    bool not_own;
  } kCases[] = {
      {"none", std::nullopt, false, false, false},
      {"an earlier version's state", kEarlierVersion, false, true, false},
      {"the same, another user's", kEarlierVersion, true, false, true},
      {"empty", "", false, false, false},
      {"two empty sectors", std::string(1024, '\0'), false, false, false},
      {"not two slots", std::string(1000, '\0'), false, false, false},
      {"text", "tevo-state 2 hello\n", false, false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform;
    if (c.bytes) platform.files[kPath] = *c.bytes;
    if (c.foreign) platform.foreign.insert(kPath);
    const Journal journal = Journal::Read(platform, kPath);
    EXPECT_EQ(c.state, journal.newest().state.has_value());
    EXPECT_FALSE(journal.newest().pending);
    EXPECT_EQ(c.not_own, journal.read_error().not_own());
  }
}

// An earlier version's state, or none, is replaced by a journal of slots
// at the first commit; one another user planted is never written over.
TEST(Journal, FirstCommitMakesTheFileOfSlots) {
  FakePlatform platform;
  platform.files[kPath] =
      "tevo-state 1\nlast-measure-time-text x\n"
      "last-measure-time 2024-03-05T08:00:00.000Z\n";
  Journal journal = Journal::Read(platform, kPath);
  ASSERT_TRUE(journal.newest().state);
  ASSERT_TRUE(journal.Commit(platform, EntryAt(9)).ok());
  EXPECT_EQ(1536u, platform.files[kPath].size());
  EXPECT_EQ(StateAt(9).LastMeasureTimeText, NewestText(platform));
  // Replaced as a whole: a new file renamed into place, its folder synced.
  EXPECT_EQ("sync-folder /opt/tevo/", platform.calls.back());
}

TEST(Journal, ContentGoesWithTheEntryItBelongsTo) {
  FakePlatform platform;
  const std::string content =
      "\xEF\xBB\xBF"
      "line 2\r\nline 1\r\n";
  std::unique_ptr<StagedFile> staged;
  ASSERT_TRUE(BeginJournalContent(platform, kPath, &staged).ok());
  ASSERT_TRUE(staged->Append(content).ok());
  JournalEntry entry = EntryAt(9);
  RedoRecord pending;
  pending.tag = u"202403050900";
  pending.mark_size = 3;
  pending.history_path = u"history.txt";
  entry.pending = pending;
  Journal journal = Journal::Read(platform, kPath);
  ASSERT_TRUE(
      journal
          .CommitWithContent(platform, entry, std::move(staged), content.size())
          .ok());
  JournalEntry read = Journal::Read(platform, kPath).newest();
  ASSERT_TRUE(read.pending);
  EXPECT_FALSE(read.parked);
  EXPECT_EQ(content, read.pending->content);
  EXPECT_EQ(u"history.txt", read.pending->history_path);

  // Marked delivered: the state alone, in the other slot.
  JournalEntry delivered = EntryAt(9);
  ASSERT_TRUE(journal.Commit(platform, delivered, false).ok());
  read = Journal::Read(platform, kPath).newest();
  EXPECT_TRUE(read.state);
  EXPECT_FALSE(read.pending);

  // Content parked elsewhere: the entry says so, with the mark it has.
  JournalEntry parked = EntryAt(10);
  pending.tag = u"202403051000";
  parked.pending = pending;
  parked.parked = true;
  ASSERT_TRUE(journal.Commit(platform, parked).ok());
  read = Journal::Read(platform, kPath).newest();
  ASSERT_TRUE(read.pending);
  EXPECT_TRUE(read.parked);
  EXPECT_EQ(3u, read.pending->mark_size);
  EXPECT_EQ("", read.pending->content);
}

// A run that committed before its settings write left the new content
// beside the settings file: there, and the settings file holding the text
// from before, the write is left undone.
TEST(Journal, SettingsWriteLeftUndoneOnlyWhileItsStandInIsThere) {
  const struct {
    const char* name;
    std::optional<std::u16string> stand_in;
    const char16_t* text;  // the settings file's
    bool there;            // the stand-in
    bool undone;
  } kCases[] = {
      {"there, the text before", u".tevo.ini.tevo-0123456789ab", u"before",
       true, true},
      {"put in place", u".tevo.ini.tevo-0123456789ab", u"before", false, false},
      {"edited by hand since", u".tevo.ini.tevo-0123456789ab", u"mine", true,
       false},
      {"the settings write was the commit", std::nullopt, u"before", true,
       false},
      {"a name with a folder", u"../x/.tevo.ini.tevo-0123456789ab", u"before",
       true, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform;
    StateRecord state = StateAt(9);
    state.SettingsStandIn = c.stand_in;
    state.PreviousText = u"before";
    if (c.there) {
      platform.files[u"/opt/tevo/.tevo.ini.tevo-0123456789ab"] = "[main]\n";
      platform.files[u"/opt/x/.tevo.ini.tevo-0123456789ab"] = "[main]\n";
    }
    EXPECT_EQ(c.undone,
              SettingsWriteLeftUndone(platform, state, kSettings, c.text));
  }
}

}  // namespace
}  // namespace tevo
