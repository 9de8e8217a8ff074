/*
 * Checks the small record that a run keeps in a dot-file beside its settings file: where that file
 * lies, how the record is turned into text and back, and when a text is not accepted as a record.
 * StateText and ParseState are tested as a pair, on strings alone. The last test goes through
 * Journal, which stores the record in an entry, and reads it back from a fake platform.
 */
#include "delivery/state_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>

#include "common/date_time.h"
#include "common/text.h"
#include "delivery/journal.h"
#include "fake_platform.h"

namespace tevo {
namespace {

// StatePathOf puts a dot before the last part of the path and ".tevo-state" after it, and leaves
// the folder as it was written. What ends the folder depends on the style: for kPosix only '/', so
// the backslash in "a\\b.ini" is part of the name; for kWindows also '\\' and the colon of a
// drive, so "C:tevo.ini" gives "C:.tevo.ini.tevo-state".
TEST(StateFile, PathIsBesideTheSettingsFileAsTheNameGivesIt) {
  const struct {
    const char16_t* settings;
    PathStyle style;
    const char16_t* state;
  } kCases[] = {
      {u"/opt/tevo/tevo.ini", PathStyle::kPosix,
       u"/opt/tevo/.tevo.ini.tevo-state"},
      {u"LEBL.ini", PathStyle::kPosix, u".LEBL.ini.tevo-state"},
      {u"/srv/a\\b.ini", PathStyle::kPosix, u"/srv/.a\\b.ini.tevo-state"},
      {u"C:\\tevo\\tevo.ini", PathStyle::kWindows,
       u"C:\\tevo\\.tevo.ini.tevo-state"},
      {u"C:tevo.ini", PathStyle::kWindows, u"C:.tevo.ini.tevo-state"},
      {u"D:/st/LEBL.ini", PathStyle::kWindows, u"D:/st/.LEBL.ini.tevo-state"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.state, StatePathOf(c.settings, c.style)) << ToUtf8(c.settings);
  }
}

TEST(StateFile, TextGivesTheRecordBack) {
  StateRecord record;
  record.LastMeasureTimeText = u"05.03.2024 10:30:00";
  record.LastMeasureTime = FromFields({2024, 3, 5, 10, 30, 0, 0});
  record.Locale = u"de_DE.UTF-8";
  // The last character is outside ASCII, so the line comes back equal only if it is encoded and
  // decoded the same way.
  record.NewestLine = u"METAR LEBL 051030Z 13/M02 Q1014= \u00e9";
  // The line above: unknown (an earlier version's record), none (the top
  // of the file), a line, an empty line.
  const struct {
    bool known;
    std::optional<std::u16string> above;
  } kAbove[] = {{false, std::nullopt},
                {true, std::nullopt},
                {true, u"METAR LEBL 051000Z 12/M02 Q1014="},
                {true, u""}};
  // The known flag and the line are compared separately, because the first two cases both have no
  // line and differ in the flag alone, and the last two differ only in whether the line is empty.
  for (const auto& c : kAbove) {
    SCOPED_TRACE(ToUtf8(c.above.value_or(u"(none)")));
    record.NewestLineAboveKnown = c.known;
    record.NewestLineAbove = c.above;
    const std::optional<StateRecord> back = ParseState(StateText(record));
    ASSERT_TRUE(back);
    EXPECT_EQ(record.LastMeasureTimeText, back->LastMeasureTimeText);
    EXPECT_EQ(record.LastMeasureTime, back->LastMeasureTime);
    EXPECT_EQ(record.Locale, back->Locale);
    EXPECT_EQ(record.NewestLine, back->NewestLine);
    EXPECT_EQ(c.known, back->NewestLineAboveKnown);
    EXPECT_EQ(c.above, back->NewestLineAbove);
  }
  // The settings write left to do after the commit: none, or its stand-in
  // and the text before.
  for (const std::optional<std::u16string>& stand_in :
       {std::optional<std::u16string>(),
        std::optional<std::u16string>(u".tevo.ini.tevo-0123456789ab")}) {
    record.SettingsStandIn = stand_in;
    record.PreviousText = stand_in ? u"3/5/24 10:00:00" : u"";
    const std::optional<StateRecord> back = ParseState(StateText(record));
    ASSERT_TRUE(back);
    EXPECT_EQ(record.SettingsStandIn, back->SettingsStandIn);
    EXPECT_EQ(record.PreviousText, back->PreviousText);
  }
}

// Whatever is wrong with a record, it is no record: the run goes by the
// settings file alone.
TEST(StateFile, GarbledRecordIsNone) {
  // The shortest case that is accepted in full. The version line, "tevo-state 1\n", is 13 bytes
  // long, which is why substr(13) below takes it off.
  const std::string kGood =
      "tevo-state 1\n"
      "last-measure-time-text 03/05/24 10:30:00\n"
      "last-measure-time 2024-03-05T10:30:00.000Z\n"
      "locale C\n"
      "newest-line ZZZZ 051030Z 13/M02\n";
  // A line with an unknown key is passed over, while a wrong version, a missing time or text, or a
  // bad byte rejects the whole text. "cut short" lacks only the final line break: that break shows
  // that the last line was written to its end. The byte 0xff occurs nowhere in UTF-8.
  const struct {
    const char* name;
    std::string text;
    bool read;
  } kCases[] = {
      {"whole", kGood, true},
      {"a line it does not know", kGood + "history-size 12\n", true},
      {"empty", "", false},
      {"another version", "tevo-state 2\n" + kGood.substr(13), false},
      {"no version line", kGood.substr(13), false},
      {"cut short", kGood.substr(0, kGood.size() - 1), false},
      {"no text", "tevo-state 1\nlast-measure-time 2024-03-05T10:30:00.000Z\n",
       false},
      {"no time", "tevo-state 1\nlast-measure-time-text 03/05/24 10:30:00\n",
       false},
      {"a month 13",
       "tevo-state 1\nlast-measure-time-text x\n"
       "last-measure-time 2024-13-05T10:30:00.000Z\n",
       false},
      {"a time without its zone",
       "tevo-state 1\nlast-measure-time-text x\n"
       "last-measure-time 2024-03-05T10:30:00.000 \n",
       false},
      // What an earlier version kept of a file it stopped on means nothing
      // now.
      {"an earlier version's stop", kGood + "stopped-on 1 2 3\n", true},
      {"not UTF-8", kGood + "locale \xff\n", false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.read, ParseState(c.text).has_value()) << c.name;
  }
}

TEST(StateFile, MissingOrUnreadableFileIsNoRecord) {
  constexpr char16_t kPath[] = u"/opt/tevo/.tevo.ini.tevo-state";
  testing::FakePlatform platform;
  // With no file there, Read still gives a journal, one whose newest entry has no state, so a
  // first run needs no special case.
  EXPECT_FALSE(Journal::Read(platform, kPath).newest().state);
  JournalEntry entry;
  entry.state = StateRecord();
  entry.state->LastMeasureTimeText = u"x";
  Journal journal = Journal::Read(platform, kPath);
  ASSERT_TRUE(journal.Commit(platform, entry).ok());
  // Shows that the record on the platform can be read, so that the missing state below is due to
  // the failed read and nothing else.
  EXPECT_TRUE(Journal::Read(platform, kPath).newest().state);
  platform.fail_read = EACCES;
  EXPECT_FALSE(Journal::Read(platform, kPath).newest().state);
}

}  // namespace
}  // namespace tevo
