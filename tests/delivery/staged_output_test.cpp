// The output file's stand-in while blocks are written: a failure is kept
// for Seal to raise, and the half-written stand-in goes at once, so that a
// long scan on a full disk does not keep its space and descriptor.

#include "delivery/staged_output.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "common/error.h"
#include "fake_platform.h"

namespace tevo {
namespace {

using testing::FakePlatform;

constexpr char16_t kOut[] = u"/opt/tevo/out.txt";

TEST(StagedOutput, FailedWriteDropsTheStandInAtOnceAndSealRaises) {
  FakePlatform platform;
  platform.files[kOut] = "old output";
  platform.fail_stage_write = ENOSPC;
  StagedOutput output(platform, kOut);
  output.WriteBlock("2024-03-05T10:00:00.000Z;12;-02\r\n");
  ASSERT_FALSE(platform.calls.empty()) << "no block was written";
  EXPECT_EQ(platform.Names(), std::vector<std::u16string>{kOut});
  // Nor does a later block make it anew.
  output.WriteBlock("2024-03-05T10:30:00.000Z;12;-02\r\n");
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

// Sealed before any block, the content is none: the file is made empty.
TEST(StagedOutput, SealWithoutABlockIsAnEmptyFile) {
  FakePlatform platform;
  platform.files[kOut] = "old output";
  StagedOutput output(platform, kOut);
  std::unique_ptr<StagedFile> staged = output.Seal();
  ASSERT_NE(nullptr, staged);
  ASSERT_TRUE(staged->Commit().ok());
  EXPECT_EQ("", platform.files[kOut]);
  EXPECT_EQ(0u, output.content_size());
}

}  // namespace
}  // namespace tevo
