// Runs over real reports of two stations.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "e2e/tevo_runner.h"

namespace tevo::testing {
namespace {

// Under en-US Windows narrows to code page 1252, which has no byte order mark.
constexpr const char* kBom = Platformed("\xEF\xBB\xBF", "");

std::string RealReports(const std::string& name) {
  const auto bytes = TevoSandbox::ReadFile(TevoSandbox::BuildPath(
      std::string(TEVO_SOURCE_DIR) + "/tests/data/" + name));
  if (!bytes) throw std::runtime_error("missing test data " + name);
  return *bytes;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != text.npos;
       start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// Five weeks of half-hourly reports across two month ends, with missing
// slots: every report but the last is taken, each in its own slot.
TEST(RealDataE2E, IncheonFiveWeeksInOneRun) {
  TevoSandbox box;
  box.WriteIni(
      "[main]\nTemplate=%dt%;%te%;%dp%\nOutFileName=t.csv\nConfShowInfo=0\n"
      "ConfShowData=0\n");
  box.WriteReports(RealReports("station-RKSI.txt"), 2023, 3, 3, 23, 41, 7);
  const RunResult result = box.Run();
  ASSERT_EQ(0, result.exit_code) << result.out << result.err;
  EXPECT_EQ("", result.out);

  auto output = box.ReadFile(box.in_bin("t.csv"));
  ASSERT_TRUE(output.has_value());
  const std::string bom = kBom;
  ASSERT_EQ(bom, output->substr(0, bom.size()));
  const std::vector<std::string> lines = Lines(output->substr(bom.size()));
  ASSERT_EQ(1820u, lines.size());
  // Output index k holds the report on file line 1820 - k (from 1).
  const struct {
    size_t index;
    const char* line;
  } kSamples[] = {
      {0, "2023-03-03T23:00:00.000Z;03;02 "},
      {142, "2023-03-01T00:00:00.000Z;05;03 "},
      {143, "2023-02-28T23:30:00.000Z;04;03 "},
      {1484, "2023-02-01T00:00:00.000Z;-02;-02 "},
      {1485, "2023-01-31T23:30:00.000Z;-02;-03 "},
      {1819, "2023-01-25T00:00:00.000Z;-15;-25 "},
  };
  for (const auto& s : kSamples) EXPECT_EQ(s.line, lines[s.index]);
  for (size_t k = 1; k < lines.size(); ++k) {
    ASSERT_LT(lines[k].substr(0, 24), lines[k - 1].substr(0, 24))
        << "slots must fall line by line, at " << k;
  }
  EXPECT_EQ(IniAsWritten("[main]\nTemplate=%dt%;%te%;%dp%\nOutFileName=t.csv\n"
                         "ConfShowInfo=0\nConfShowData=0\nLastMeasureTime=" +
                         std::string(Platformed("03/03/23 23:00:00",
                                                "3/3/2023 11:00:00 PM")) +
                         "\n"),
            IniAsWritten(box.ReadFile(box.ini_path())));

  // The writer appends the next report: the former last line is taken now,
  // the new one waits for the next run.
  box.WriteReports(
      RealReports("station-RKSI.txt") +
          "RKSI 040000Z 05002KT 5000 BR BKN015 04/02 Q1029 NOSIG\n",
      2023, 3, 4, 0, 3);
  ASSERT_EQ(0, box.Run().exit_code);
  EXPECT_EQ(std::string(kBom) + "2023-03-03T23:30:00.000Z;04;03 \r\n",
            box.ReadFile(box.in_bin("t.csv")));
}

// Two weeks across a year end as an archive keeps them: each report with
// its type word ("METAR", six of them "METAR COR") and its end mark "=". The
// words and the mark are passed over: every report but the last is taken,
// in its own slot, with the temperature group it holds.
TEST(RealDataE2E, BarcelonaWithTypeWordsAndEndMarksTwoWeeksInOneRun) {
  TevoSandbox box;
  box.WriteIni(
      "[main]\nTemplate=%dt% %te% %dp%\nOutFileName=t.csv\nConfShowInfo=0\n"
      "ConfShowData=0\n");
  const std::string reports = RealReports("station-LEBL.txt");
  box.WriteReports(reports, 2017, 1, 8, 23, 35);
  const RunResult result = box.Run();
  ASSERT_EQ(0, result.exit_code) << result.out << result.err;
  const auto output = box.ReadFile(box.in_bin("t.csv"));
  ASSERT_TRUE(output.has_value());
  const std::string bom = kBom;
  const std::vector<std::string> lines = Lines(output->substr(bom.size()));
  std::vector<std::string> file_lines;
  for (size_t start = 0, end; (end = reports.find('\n', start)) != reports.npos;
       start = end + 1) {
    file_lines.push_back(reports.substr(start, end - start));
  }
  ASSERT_EQ(file_lines.size() - 1, lines.size());
  // Output line k is the report on file line n - 2 - k (from 0): its slot
  // has the report's day, hour and minute, and its texts the report's.
  for (size_t k = 0; k < lines.size(); ++k) {
    const std::string& report = file_lines[file_lines.size() - 2 - k];
    const size_t time = report.find(" LEBL ") + 6;
    const std::string& line = lines[k];
    SCOPED_TRACE(report);
    EXPECT_EQ(report.substr(time, 6),
              line.substr(8, 2) + line.substr(11, 2) + line.substr(14, 2));
    const size_t slash = report.find('/', time);
    const size_t group = report.rfind(' ', slash) + 1;
    std::string texts = report.substr(group, report.find(' ', slash) - group);
    for (char& c : texts) c = c == 'M' ? '-' : c == '/' ? ' ' : c;
    EXPECT_EQ(texts + " ", line.substr(25));
    if (k > 0) {
      EXPECT_LT(line.substr(0, 24), lines[k - 1].substr(0, 24));
    }
  }
  EXPECT_EQ("2017-01-08T23:00:00.000Z 07 -03 ", lines.front());
  EXPECT_EQ("2016-12-24T00:00:00.000Z 08 06 ", lines.back());
  EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(),
                                   "2016-12-24T02:00:00.000Z 08 06 "));
  EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(),
                                   "2017-01-01T00:00:00.000Z 06 03 "));
  EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(),
                                   "2016-12-31T23:30:00.000Z 07 04 "));
}

}  // namespace
}  // namespace tevo::testing
