// The journal beside the settings file: arbitrary bytes where it is read,
// then one entry committed over them.
//
// Input: the whole file's bytes. Inputs of 1,024 bytes or more are taken
// as two slots as they stand, so that the fuzzer can mix valid headers,
// torn ones and stray bytes in both.
//
// Checked: reading never fails on any bytes, and what it reads, committed
// again, reads back the same; an entry committed over any file (in a slot,
// or by replacing the file) is the newest one read after it, and the one
// committed after that is newest in its turn, so that no file left on disk
// can make a later commit lose to an older entry.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "common/date_time.h"
#include "delivery/journal.h"
#include "fake_platform.h"
#include "fuzz_check.h"

namespace {

using tevo::Journal;
using tevo::JournalEntry;
using tevo::StateRecord;
using tevo::testing::FakePlatform;

constexpr char16_t kPath[] = u"/opt/tevo/.tevo.ini.tevo-state";

JournalEntry EntryWithText(const std::u16string& text) {
  JournalEntry entry;
  entry.state = StateRecord();
  entry.state->LastMeasureTimeText = text;
  entry.state->LastMeasureTime = tevo::FromFields({2024, 3, 5, 10, 0, 0, 0});
  entry.state->NewestLine = u"ZZZZ 051000Z 12/M02";
  entry.state->NewestLineAboveKnown = true;
  return entry;
}

std::optional<std::u16string> NewestText(FakePlatform& platform) {
  const Journal journal = Journal::Read(platform, kPath);
  if (!journal.newest().state) return std::nullopt;
  return journal.newest().state->LastMeasureTimeText;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FakePlatform platform;
  platform.files[kPath] =
      std::string(reinterpret_cast<const char*>(data), size);

  Journal read = Journal::Read(platform, kPath);
  const JournalEntry found = read.newest();
  if (found.state) {
    FakePlatform again;
    Journal empty = Journal::Read(again, kPath);
    FUZZ_CHECK(empty.Commit(again, found).ok());
    FUZZ_CHECK(NewestText(again) == found.state->LastMeasureTimeText);
  }

  for (const char16_t* text : {u"first", u"second", u"third"}) {
    FUZZ_CHECK(read.Commit(platform, EntryWithText(text)).ok());
    FUZZ_CHECK(NewestText(platform) == std::u16string(text));
    read = Journal::Read(platform, kPath);
  }
  return 0;
}
