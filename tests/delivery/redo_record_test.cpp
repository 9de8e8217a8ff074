#include "delivery/redo_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "fake_platform.h"

namespace tevo {
namespace {

using testing::FakePlatform;

constexpr char16_t kOutput[] = u"/opt/out/out.txt";

// The redo of a record whose run was killed while it wrote the output in
// place: whatever the kill left there (the old content, a longer or a
// shorter one, a mix), the output ends as the record's content, and only
// an output that holds it already is not written again.
TEST(RewriteOutput, LeavesTheRecordsContentWhateverTheKillLeft) {
  const struct {
    const char* name;
    std::string before;
    bool rewritten;
  } kCases[] = {
      {"holds it", "new lines\r\n", false},
      {"the old content", "old\r\n", true},
      {"longer, its tail past the content", "new lines\r\nold tail\r\n", true},
      {"overwritten in part", "new liold tail\r\n", true},
      {"empty", "", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform;
    platform.files[kOutput] = c.before;
    RedoRecord record;
    record.content = "new lines\r\n";
    record.output_path = kOutput;
    bool rewritten = !c.rewritten;
    ASSERT_TRUE(RewriteOutput(platform, record, &rewritten).ok());
    EXPECT_EQ(c.rewritten, rewritten);
    EXPECT_EQ(record.content, platform.files[kOutput]);
    EXPECT_EQ(c.rewritten ? 1 : 0,
              std::count(platform.calls.begin(), platform.calls.end(),
                         "sync /opt/out/out.txt"));
  }
}

// A void record's run may have grown the output in place before it was
// killed: the output gets its old length back, and an output that did not
// grow past it (or is gone) is left as it is.
TEST(UndoOutputGrowth, CutsOnlyWhatTheVoidRunAdded) {
  const struct {
    const char* name;
    std::optional<std::string> before;
    std::optional<std::string> after;
  } kCases[] = {
      {"grown", "old\r\nclaimed\r\n", "old\r\n"},
      {"as it was", "old\r\n", "old\r\n"},
      {"shorter since", "ol", "ol"},
      {"gone", std::nullopt, std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform;
    if (c.before) platform.files[kOutput] = *c.before;
    RedoRecord record;
    record.output_path = kOutput;
    record.output_old_size = 5;
    UndoOutputGrowth(platform, record);
    const auto it = platform.files.find(kOutput);
    EXPECT_EQ(c.after, it == platform.files.end()
                           ? std::nullopt
                           : std::optional<std::string>(it->second));
  }
}

}  // namespace
}  // namespace tevo
