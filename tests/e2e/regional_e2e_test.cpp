// The last measure time written in a locale's format reads back in the
// same locale through the built executable.

#include <gtest/gtest.h>

#include <string>

#include "e2e/tevo_runner.h"

namespace tevo::testing {
namespace {

constexpr char kIni[] =
    "[main]\r\nConfShowData=0\r\nTemplate=%te%\r\nOutFileName=out.txt\r\n";
constexpr char kReports[] =
    "ZZZZ 050930Z 24009KT 11/M01 Q1015\n"
    "ZZZZ 051000Z 25010KT 12/M02 Q1014\n"
    "ZZZZ 051030Z 25011KT 13/M02 Q1014\n";

TEST(RegionalE2E, WrittenLastMeasureTimeReadsBackInEachLocale) {
  if (!TevoSandbox::Supports(Feature::kChildLocale)) {
    GTEST_SKIP() << "runs cannot be given a locale here";
  }
  const struct {
    const char* locale;
    // LastMeasureTime for 2024-03-05 10:00 UTC: glibc's formats on Linux,
    // Wine's locale data on Windows.
    const char* written;
  } kCases[] = {
      {"en_US.UTF-8",
       Platformed("03/05/2024 10:00:00 AM", "3/5/2024 10:00:00 AM")},
      // Wine's de-DE short date is d.M.yyyy, where Windows has dd.MM.yyyy.
      {"de_DE.UTF-8", Platformed("05.03.2024 10:00:00", "5.3.2024 10:00:00")},
      {"ja_JP.UTF-8", Platformed("2024/03/05 10:00:00", "2024/3/5 10:00:00")},
  };
  std::string missing;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.locale);
    if (!TevoSandbox::HasLocale(c.locale)) {
      missing += std::string(missing.empty() ? "" : ", ") + c.locale;
      continue;
    }
    TevoSandbox box;
    box.WriteIni(kIni);
    box.WriteReports(kReports, 2024, 3, 5, 10, 45);
    RunOptions options;
    options.locale = c.locale;

    const RunResult first = box.Run(options);
    EXPECT_EQ(0, first.exit_code) << first.out << first.err;
    EXPECT_EQ(
        "Template: %te% \r\n"
        "Last measure time:   1899-12-30T00:00:00.000Z\r\n"
        "File date and time:  2024-03-05T10:45:00.000Z\r\n"
        "Truncated file time: 2024-03-05T10:30:00.000Z\r\n"
        "ZZZZ 051000Z 25010KT 12/M02 Q1014\r\n"
        "12/M02, 3, 12, -02\r\n"
        "12 \r\n"
        "ZZZZ 050930Z 24009KT 11/M01 Q1015\r\n"
        "11/M01, 3, 11, -01\r\n"
        "11 \r\n",
        first.out);
    EXPECT_EQ(std::string(kIni) + "LastMeasureTime=" + c.written + "\r\n",
              box.ReadFile(box.ini_path()));

    // The second run reads the text back as the time of the newest report
    // taken, so it stops at that report.
    const RunResult second = box.Run(options);
    EXPECT_EQ(2, second.exit_code) << second.out << second.err;
    EXPECT_EQ(
        "Template: %te% \r\n"
        "Last measure time:   2024-03-05T10:00:00.000Z\r\n"
        "File date and time:  2024-03-05T10:45:00.000Z\r\n"
        "Truncated file time: 2024-03-05T10:30:00.000Z\r\n"
        "ZZZZ 051000Z 25010KT 12/M02 Q1014\r\n"
        "No new data or all data was seen earlier, exiting.\r\n",
        second.out);
    EXPECT_EQ(std::string(kIni) + "LastMeasureTime=" + c.written + "\r\n",
              box.ReadFile(box.ini_path()));
  }
  // The locales that are there have been tried all the same.
  if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
}

}  // namespace
}  // namespace tevo::testing
