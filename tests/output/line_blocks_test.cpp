// The rendering of lines into blocks, seen from the sink they go to.

#include "output/line_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "fake_platform.h"
#include "output/render_line.h"
#include "swapped_case_encoding.h"

namespace tevo {
namespace {

using testing::FakePlatform;
using testing::SwappedCase;

// Keeps every block it is handed.
class BlockRecorder : public BlockSink {
 public:
  void WriteBlock(std::string_view block) override {
    blocks.emplace_back(block);
  }
  std::string Content() const {
    std::string content;
    for (const std::string& block : blocks) content += block;
    return content;
  }
  std::vector<std::string> blocks;
};

// However many lines a run takes, one block of at most 256 KiB is held in
// memory: its memory stays flat.
TEST(LineBlocks, BlocksStayBoundedWhateverTheOutput) {
  FakePlatform::Utf8Encoding utf8;
  BlockRecorder sink;
  const LineTemplate line_template(u"%dt%;%te%;%dp%");
  LineBlocks lines(utf8, line_template, TextForm::kWindows, &sink);
  std::string expected = "\xEF\xBB\xBF";
  for (int i = 0; i < 100'000; ++i) {
    lines.AddLine("2024-03-05T10:00:00.000Z", "12", "-02");
    expected += "2024-03-05T10:00:00.000Z;12;-02\r\n";
  }
  lines.Flush();
  EXPECT_TRUE(expected == sink.Content()) << "output differs";
  size_t largest = 0;
  for (const std::string& block : sink.blocks) {
    largest = std::max(largest, block.size());
  }
  EXPECT_GT(largest, 0u);
  EXPECT_LE(largest, 256u * 1024);
}

TEST(LineBlocks, EncodingThatChangesAsciiEncodesEveryText) {
  SwappedCase swapped;
  BlockRecorder sink;
  const LineTemplate line_template(u"Time %dt%, T=%te% Td=%dp% \u00B0C");
  LineBlocks lines(swapped, line_template, TextForm::kWindows, &sink);
  lines.AddLine("2024-03-05T10:00:00.000Z", "12", "-02");
  lines.AddLine("", "M1", "x");
  lines.Flush();
  EXPECT_EQ(
      "tIME 2024-03-05t10:00:00.000z, t=12 tD=-02 ?c\r\n"
      "tIME , t=m1 tD=X ?c\r\n",
      sink.Content());
  EXPECT_EQ(0u, lines.mark_size());
}

// A run that takes nothing still hands its sink a block, an empty one, so
// that an output file without lines is made empty.
TEST(LineBlocks, FlushWithoutLinesHandsOneEmptyBlock) {
  FakePlatform::Utf8Encoding utf8;
  BlockRecorder sink;
  const LineTemplate line_template(u"%dt%;%te%;%dp%");
  LineBlocks lines(utf8, line_template, TextForm::kWindows, &sink);
  lines.Flush();
  EXPECT_EQ(std::vector<std::string>{""}, sink.blocks);
  EXPECT_EQ(0u, lines.mark_size());
}

}  // namespace
}  // namespace tevo
