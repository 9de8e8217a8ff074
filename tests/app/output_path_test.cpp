/*
 * Checks how an output file name and the executable's folder combine into one path, by the rules
 * of POSIX and of Windows. One table drives one loop: a row gives the path style, the name and the
 * expected path, and the style also picks the folder that is passed in. Since the style is an
 * argument, both sets of rules run on whichever system the test is built for.
 */
#include "app/output_path.h"

#include <gtest/gtest.h>

#include "common/text.h"

namespace tevo {
namespace {

TEST(OutputFilePath, AbsoluteNamesStandAndOthersJoinTheExeFolder) {
  // Both folders end in their separator, and the expected paths show plain joining:
  // "/opt/tevo/bin/" and "../out.csv" give "/opt/tevo/bin/../out.csv" with no dots resolved, and
  // an empty name gives the folder itself.
  constexpr char16_t kPosixFolder[] = u"/opt/tevo/bin/";
  constexpr char16_t kWindowsFolder[] = u"C:\\tevo\\";
  const struct {
    PathStyle style;
    std::u16string name;
    std::u16string expected;
  } kCases[] = {
      {PathStyle::kPosix, u"out.csv", u"/opt/tevo/bin/out.csv"},
      {PathStyle::kPosix, u"sub/out.csv", u"/opt/tevo/bin/sub/out.csv"},
      {PathStyle::kPosix, u"/srv/metar/out.csv", u"/srv/metar/out.csv"},
      {PathStyle::kPosix, u"//srv/out.csv", u"//srv/out.csv"},
      {PathStyle::kPosix, u"./out.csv", u"/opt/tevo/bin/./out.csv"},
      {PathStyle::kPosix, u"../out.csv", u"/opt/tevo/bin/../out.csv"},
      {PathStyle::kPosix, u" /out.csv", u"/opt/tevo/bin/ /out.csv"},
      // Windows paths mean nothing special here.
      {PathStyle::kPosix, u"C:\\out.csv", u"/opt/tevo/bin/C:\\out.csv"},
      {PathStyle::kPosix, u"\\\\server\\share\\out.csv",
       u"/opt/tevo/bin/\\\\server\\share\\out.csv"},
      {PathStyle::kPosix, u"", u"/opt/tevo/bin/"},

      {PathStyle::kWindows, u"out.csv", u"C:\\tevo\\out.csv"},
      {PathStyle::kWindows, u"sub\\out.csv", u"C:\\tevo\\sub\\out.csv"},
      {PathStyle::kWindows, u"D:\\metar\\out.csv", u"D:\\metar\\out.csv"},
      {PathStyle::kWindows, u"d:/metar/out.csv", u"d:/metar/out.csv"},
      {PathStyle::kWindows, u"\\\\server\\share\\out.csv",
       u"\\\\server\\share\\out.csv"},
      {PathStyle::kWindows, u"//server/share/out.csv",
       u"//server/share/out.csv"},
      {PathStyle::kWindows, u"\\\\?\\D:\\out.csv", u"\\\\?\\D:\\out.csv"},
      // Rooted on the current drive, or relative on a drive: not absolute.
      {PathStyle::kWindows, u"\\out.csv", u"C:\\tevo\\\\out.csv"},
      {PathStyle::kWindows, u"/out.csv", u"C:\\tevo\\/out.csv"},
      {PathStyle::kWindows, u"D:out.csv", u"C:\\tevo\\D:out.csv"},
      {PathStyle::kWindows, u"D:", u"C:\\tevo\\D:"},
      {PathStyle::kWindows, u"1:\\out.csv", u"C:\\tevo\\1:\\out.csv"},
      {PathStyle::kWindows, u"\u00C4:\\out.csv", u"C:\\tevo\\\u00C4:\\out.csv"},
  };
  for (const auto& c : kCases) {
    // Rows carry no folder of their own; any style other than kPosix gets the Windows one.
    const std::u16string_view folder =
        c.style == PathStyle::kPosix ? kPosixFolder : kWindowsFolder;
    EXPECT_EQ(OutputFilePath(folder, c.name, c.style), c.expected)
        << ToUtf8(c.name);
  }
}

}  // namespace
}  // namespace tevo
