// The output file's stand-in while lines are added: a failure is kept for
// Seal to raise, and the half-written stand-in goes at once, so that a long
// scan on a full disk does not keep its space and descriptor.

#include "app/output_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "common/error.h"
#include "fake_platform.h"
#include "output/render_line.h"

namespace tevo {
namespace {

using testing::FakePlatform;

constexpr char16_t kOut[] = u"/opt/tevo/out.txt";

TEST(OutputFile, FailedWriteDropsTheStandInAtOnceAndSealRaises) {
  FakePlatform platform;
  platform.files[kOut] = "old output";
  platform.fail_stage_write = ENOSPC;
  const LineTemplate line_template(
      u"%dt%;%te%;%dp%;a template long enough to fill the first block ");
  OutputFile output(platform, kOut, line_template);
  // More than the first block holds, so that it is written out.
  for (int i = 0; i < 200; ++i) {
    output.AddLine("2024-03-05T10:00:00.000Z", "12", "-02");
  }
  ASSERT_FALSE(platform.calls.empty()) << "no block was written";
  EXPECT_EQ(platform.Names(), std::vector<std::u16string>{kOut});

  try {
    output.Seal();
    FAIL() << "Seal did not raise";
  } catch (const Error& error) {
    EXPECT_EQ(ErrorClass::kEWriteError, error.error_class());
    EXPECT_EQ(u"Stream write error", error.message());
  }
  EXPECT_EQ("old output", platform.files[kOut]);
  EXPECT_EQ(platform.Names(), std::vector<std::u16string>{kOut});
}

// A line longer than the first block, and than the blocks after it: each
// line whole, in order, none cut or run into the next, and a copy kept for
// a history the same bytes.
TEST(OutputFile, LinesLongerThanABlockAreWrittenWhole) {
  const struct {
    int times;  // of %dt% in the template
    int lines;
  } kCases[] = {{500, 1}, {500, 3}, {3000, 2}, {1, 2000}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.times) + " times, " +
                 std::to_string(c.lines) + " lines");
    FakePlatform platform;
    std::u16string text;
    for (int i = 0; i < c.times; ++i) text += u"%dt%";
    const LineTemplate line_template(text + u" ");
    OutputFile output(platform, kOut, line_template, u"/opt/tevo/.redo", true);
    std::string expected = "\xEF\xBB\xBF";
    for (int i = 0; i < c.lines; ++i) {
      const std::string time =
          "2024-03-05T10:" + std::to_string(10 + i % 50) + ":00.000Z";
      output.AddLine(time, "12", "-02");
      for (int k = 0; k < c.times; ++k) expected += time;
      expected += " \r\n";
    }
    std::unique_ptr<StagedFile> copy = output.TakeContentCopy();
    ASSERT_TRUE(copy);
    ASSERT_EQ(OsError{}.code, copy->Seal().code);
    EXPECT_EQ(expected, platform.files[copy->name()]);
    EXPECT_EQ(expected.size(), output.content_size());
    std::unique_ptr<StagedFile> staged = output.Seal();
    ASSERT_TRUE(staged);
    EXPECT_EQ(expected, platform.files[staged->name()]);
  }
}

}  // namespace
}  // namespace tevo
