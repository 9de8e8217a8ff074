#include "app/check.h"

#include <gtest/gtest.h>

#include <new>

#include "app/run.h"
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
  RunOptions options;
  options.check = true;
  EXPECT_EQ(3, RunTevo(platform, options));
  EXPECT_EQ("tevo: out of memory\n", platform.stderr_bytes);
  EXPECT_EQ("", platform.stdout_bytes);
}

}  // namespace
}  // namespace tevo
