#include "app/check.h"

#include <gtest/gtest.h>

#include <new>

#include "fake_platform.h"

namespace tevo {
namespace {

// A machine that runs out of memory as soon as the check reads the locale.
class OutOfMemoryPlatform : public testing::FakePlatform {
 public:
  RegionalFormats LoadRegionalFormats() override { throw std::bad_alloc(); }
};

TEST(CheckTest, OutOfMemoryIsACheckThatCouldNotBeMade) {
  OutOfMemoryPlatform platform;
  platform.files[u"/opt/tevo/tevo.ini"] = "[main]\nOutFileName=out.txt\n";
  EXPECT_EQ(3, CheckSetup(platform, u""));
  EXPECT_EQ("tevo: out of memory\n", platform.stderr_bytes);
  EXPECT_EQ("", platform.stdout_bytes);
}

}  // namespace
}  // namespace tevo
