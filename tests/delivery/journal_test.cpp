#include "delivery/journal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>

#include "common/date_time.h"
#include "common/text.h"
#include "delivery/redo_record.h"
#include "fake_platform.h"

namespace tevo {
namespace {

using testing::FakePlatform;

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
    ASSERT_TRUE(journal.Commit(platform, EntryAt(hour)).ok());
    EXPECT_EQ(StateAt(hour).LastMeasureTimeText, NewestText(platform));
    const std::string& bytes = platform.files[kPath];
    // Two slots of a sector each; the first entry made the file, and each
    // after it went into the other slot, leaving the one before whole.
    ASSERT_EQ(1024u, bytes.size());
    const size_t newest = (hour - 8) % 2 == 0 ? 0 : 512;
    EXPECT_TRUE(bytes.substr(newest).starts_with("tevo-state 2 "));
    if (hour > 8) {
      EXPECT_NE(std::string::npos,
                bytes.find(ToUtf8(StateAt(hour - 1).LastMeasureTimeText),
                           512 - newest));
    }
  }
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

// A power failure at any instant of a commit leaves one whole entry: the
// one before (none before the first) or the new one.
TEST(Journal, PowerFailureDuringACommitLeavesOneWholeEntry) {
  const struct {
    const char* name;
    bool first;   // no journal yet
    size_t line;  // of the new entry's state
  } kCases[] = {
      {"a slot written", false, 10},
      // Too long for a sector: the file is replaced by a larger one.
      {"the file replaced", false, 3000},
      {"the first", true, 10},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FakePlatform before;
    if (!c.first) {
      Journal journal = Journal::Read(before, kPath);
      ASSERT_TRUE(journal.Commit(before, EntryAt(8)).ok());
    }
    before.disk.Start(before.files);
    before.calls.clear();
    JournalEntry entry = EntryAt(9);
    entry.state->NewestLine = std::u16string(c.line, u'x');
    int states = 0;
    for (size_t call = 0;; ++call) {
      SCOPED_TRACE(call);
      FakePlatform platform = before;
      platform.kill_at_call = call;
      Journal journal = Journal::Read(platform, kPath);
      ASSERT_TRUE(journal.Commit(platform, entry).ok());
      if (!platform.files_at_kill) break;
      for (const auto& files :
           platform.disk_at_kill->CrashStates(*platform.files_at_kill)) {
        FakePlatform after;
        after.files = files;
        const std::u16string text = NewestText(after);
        EXPECT_TRUE(text == StateAt(9).LastMeasureTimeText ||
                    text == (c.first ? u"" : StateAt(8).LastMeasureTimeText))
            << ToUtf8(text);
        ++states;
      }
    }
    EXPECT_GT(states, 3);
  }
}

TEST(Journal, ALargeEntryGrowsTheFileAndALaterSmallOneShrinksIt) {
  FakePlatform platform;
  const struct {
    size_t line;
    size_t size;  // of the file after it
  } kSteps[] = {
      {10, 1024},
      {3000, 2 * 3584},
      // Kept: the slots are not so much larger than what goes in them.
      {10, 2 * 3584},
      {200 * 1000, 2 * 200704},
      // Made small again: one batch held once would keep it large.
      {10, 1024},
  };
  int hour = 1;
  for (const auto& step : kSteps) {
    SCOPED_TRACE(step.line);
    JournalEntry entry = EntryAt(hour++);
    entry.state->NewestLine = std::u16string(step.line, u'x');
    Journal journal = Journal::Read(platform, kPath);
    ASSERT_TRUE(journal.Commit(platform, entry).ok());
    EXPECT_EQ(step.size, platform.files[kPath].size());
    const JournalEntry read = Journal::Read(platform, kPath).newest();
    ASSERT_TRUE(read.state);
    EXPECT_EQ(entry.state->NewestLine, read.state->NewestLine);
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
  EXPECT_EQ(1024u, platform.files[kPath].size());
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
