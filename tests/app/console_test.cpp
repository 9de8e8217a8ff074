#include "app/console.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "common/error.h"
#include "fake_platform.h"
#include "platform/text_encoding.h"
#include "swapped_case_encoding.h"

namespace tevo {
namespace {

using testing::SwappedCase;

// A terminal shows each line as soon as it is complete, so that a person
// watching a long run sees it go; a file or a pipe gets the lines in
// blocks, all of them before the run ends.
TEST(Console, ATerminalGetsEachLineAtOnceAFileInBlocks) {
  for (const bool terminal : {true, false}) {
    SCOPED_TRACE(terminal ? "terminal" : "file");
    testing::FakePlatform platform;
    platform.stdout_is_console = terminal;
    StandardOutput standard_output(platform);
    Console console(standard_output, platform.encoding());
    console.PrintLine(u"Template: \u00B0 ");
    EXPECT_EQ(terminal ? "Template: \xC2\xB0 \r\n" : "", platform.stdout_bytes);
    console.PrintAsciiLine("RKSI 022300Z 00/M02");
    EXPECT_EQ(terminal ? "Template: \xC2\xB0 \r\nRKSI 022300Z 00/M02\r\n" : "",
              platform.stdout_bytes);
    console.Flush();
    EXPECT_EQ("Template: \xC2\xB0 \r\nRKSI 022300Z 00/M02\r\n",
              platform.stdout_bytes);
  }
}

TEST(Console, EncodingThatChangesAsciiEncodesAsciiLinesToo) {
  testing::FakePlatform platform;
  platform.stdout_is_console = true;
  StandardOutput standard_output(platform);
  SwappedCase encoding;
  Console console(standard_output, encoding);
  console.PrintAsciiLine("RKSI 022300Z 00/M02");
  console.PrintLine(u"Template: \u00B0 ");
  EXPECT_EQ("rksi 022300z 00/m02\r\ntEMPLATE: ? \r\n", platform.stdout_bytes);
}

// A line written in place is that line, whether the encoding keeps ASCII
// as it is or changes it, also where the room asked for is larger than the
// line, and between lines given whole.
TEST(Console, LineWrittenInPlaceIsThatLine) {
  const struct {
    bool swapped_case;
    std::string expected;
  } kCases[] = {
      {false, "RKSI 022300Z 00/M02\r\n00/M02, 3, 00, -02\r\n\r\nend\r\n"},
      {true, "rksi 022300z 00/m02\r\n00/m02, 3, 00, -02\r\n\r\nEND\r\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.swapped_case ? "swapped case" : "as is");
    testing::FakePlatform platform;
    StandardOutput standard_output(platform);
    SwappedCase swapped;
    Console console(standard_output, c.swapped_case
                                         ? static_cast<TextEncoding&>(swapped)
                                         : platform.encoding());
    console.PrintAsciiLine("RKSI 022300Z 00/M02");
    const std::string_view line = "00/M02, 3, 00, -02";
    char* room = console.AsciiLineRoom(line.size() + 5);
    line.copy(room, line.size());
    console.PrintAsciiLineInRoom(line.size());
    console.AsciiLineRoom(0);
    console.PrintAsciiLineInRoom(0);
    console.PrintLine(u"end");
    console.Flush();
    EXPECT_EQ(c.expected, platform.stdout_bytes);
  }
}

// A terminal gets a line written in place as soon as it is ended.
TEST(Console, ATerminalGetsALineWrittenInPlaceAtOnce) {
  testing::FakePlatform platform;
  platform.stdout_is_console = true;
  StandardOutput standard_output(platform);
  Console console(standard_output, platform.encoding());
  std::string_view("12/08").copy(console.AsciiLineRoom(5), 5);
  console.PrintAsciiLineInRoom(5);
  EXPECT_EQ("12/08\r\n", platform.stdout_bytes);
}

TEST(Console, AFailedWriteIsTheInOutError) {
  testing::FakePlatform platform;
  platform.stdout_is_console = true;
  platform.fail_stdout = EPIPE;
  StandardOutput standard_output(platform);
  Console console(standard_output, platform.encoding());
  try {
    console.PrintAsciiLine("line");
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(ErrorClass::kEInOutError, error.error_class());
    EXPECT_EQ(u"Cannot write to standard output. error 32", error.message());
  }
}

}  // namespace
}  // namespace tevo
