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

}  // namespace
}  // namespace tevo
