#include "app/console.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "common/error.h"
#include "fake_platform.h"
#include "platform/text_encoding.h"

namespace tevo {
namespace {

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

// An encoding that writes ASCII letters with their case swapped, so that
// ASCII given as bytes must go through it too.
class SwappedCase : public TextEncoding {
 public:
  bool NarrowIsUtf8() override { return false; }
  std::string EncodeNarrow(std::u16string_view text) override {
    std::string bytes;
    for (const char16_t c : text) {
      const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
      bytes.push_back(c >= 0x80 ? '?'
                      : letter  ? static_cast<char>(c ^ 0x20)
                                : static_cast<char>(c));
    }
    return bytes;
  }
  std::u16string DecodeNarrow(std::string_view) override { return {}; }
};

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
