#include "report/backward_lines.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "common/line_list.h"
#include "line_list_items.h"

namespace tevo {
namespace {

using Lines = std::vector<std::u16string>;

// Every line of bytes [begin, end) of `bytes`, read backwards in pieces of
// `block_size`, put back in file order; each byte widened to a code unit.
Lines Backward(std::string_view bytes, size_t block_size, size_t begin = 0,
               size_t end = std::string_view::npos) {
  ReadableBytes file{std::string(bytes)};
  BackwardLines lines(file, begin, std::min(end, bytes.size()), block_size);
  Lines upward;
  std::string_view line;
  while (lines.Previous(&line)) upward.emplace_back(line.begin(), line.end());
  EXPECT_TRUE(lines.error().ok());
  return Lines(upward.rbegin(), upward.rend());
}

// The lines that splitting the same text forward gives.
Lines Forward(std::string_view bytes) {
  return testing::Items(
      LineList::FromText(std::u16string(bytes.begin(), bytes.end())));
}

// Pieces so small that every break, a CR LF above all, falls across two of
// them somewhere, and the size a run reads in.
constexpr size_t kPieceSizes[] = {1, 2, 3, 5, 7, BackwardLines::kBlockSize};

TEST(BackwardLines, SameLinesAsSplittingForward) {
  const std::string_view kTexts[] = {
      "",
      "A",
      "A\n",
      "A\r",
      "A\r\n",
      "\n",
      "\r",
      "\r\n",
      "\n\r",
      "\r\r",
      "\n\n",
      "\r\n\r\n",
      "A\r\nB\r\n",
      "A\nB",
      "A\rB",
      "A\n\rB",
      "A\r\r\nB",
      "A\n\r\nB",
      "A\r\n\rB",
      "A\r\n\r\n",
      "A\n\r",
      "\n\rA",
      "\r\nA",
      "RKSI 250000Z 03007KT CAVOK M15/M25 Q1034 NOSIG\r\n"
      "RKSI 250030Z 03008KT CAVOK M15/M24 Q1034 NOSIG\r\n"
      "RKSI 2501",
      "\tA \r\n  \r\nB",
  };
  for (const std::string_view text : kTexts) {
    for (const size_t block_size : kPieceSizes) {
      EXPECT_EQ(Forward(text), Backward(text, block_size))
          << ::testing::PrintToString(std::string(text)) << " in pieces of "
          << block_size;
    }
  }
}

TEST(BackwardLines, OnlyTheBytesBetweenBeginAndEnd) {
  // A mark before the text, and a zero byte and more after it.
  const std::string_view bytes(
      "\xEF\xBB\xBF"
      "A\r\nB\n\0C\nD",
      12);
  for (const size_t block_size : kPieceSizes) {
    EXPECT_EQ((Lines{u"A", u"B"}), Backward(bytes, block_size, 3, 8));
    // A CR LF whose CR lies before `begin` is a LF alone.
    EXPECT_EQ((Lines{u"", u"B"}), Backward("A\r\nB", block_size, 2));
  }
}

TEST(BackwardLines, LongLineAcrossManyPieces) {
  const std::string long_line(100'000, 'x');
  const std::string text = "A\n" + long_line + "\r\nB";
  EXPECT_EQ(Forward(text), Backward(text, 7));
}

// The line given last is still as it was given after the next call,
// whether that call finds the line above in the bytes held, reads one block
// for it or, for a line longer than a block, several.
TEST(BackwardLines, LineGivenLastStaysThroughTheNextCall) {
  const std::string text = "short\n" + std::string(300, 'L') + "\n" +
                           std::string(40, 'm') + "\r\nab\n\nc\r" +
                           std::string(2000, 'n') + "\nlast";
  for (const size_t block_size :
       {size_t{4}, size_t{7}, size_t{64}, BackwardLines::kFirstBlockSize}) {
    ReadableBytes file{text};
    BackwardLines lines(file, 0, text.size(), block_size);
    std::string_view given;
    ASSERT_TRUE(lines.Previous(&given));
    std::string copy(given);
    std::string_view above;
    while (lines.Previous(&above)) {
      EXPECT_EQ(given, copy) << "in pieces of " << block_size;
      given = above;
      copy = std::string(above);
    }
    EXPECT_EQ(copy, "short");
  }
}

// A file that has become shorter since its length was seen.
class ShrunkFile : public ReadableFile {
 public:
  OsError Read(char*, size_t, size_t* got) override {
    *got = 0;
    return {};
  }
  OsError ReadAt(uint64_t, char*, size_t) override { return {EIO}; }
};

TEST(BackwardLines, FailedReadEndsTheLinesWithItsError) {
  ShrunkFile file;
  BackwardLines lines(file, 0, 100);
  std::string_view line;
  EXPECT_FALSE(lines.Previous(&line));
  EXPECT_EQ(EIO, lines.error().code);
  EXPECT_FALSE(lines.Previous(&line));
}

}  // namespace
}  // namespace tevo
