// Runs over real reports of two stations.

#include <gtest/gtest.h>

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

// Reports with a "METAR" prefix put the station where the time group is
// expected: the run stops with the conversion error and stores nothing.
TEST(RealDataE2E, BarcelonaWithPrefixStopsWithAnError) {
  TevoSandbox box;
  const std::string ini = "[main]\nOutFileName=t.csv\nConfShowInfo=0\n";
  box.WriteIni(ini);
  box.WriteReports(RealReports("station-LEBL.txt"), 2017, 1, 8, 23, 35);
  const RunResult result = box.Run();
  EXPECT_EQ(3, result.exit_code);
  EXPECT_EQ("EConvertError: ''LE'' is not a valid integer value\r\n",
            result.out);
  EXPECT_EQ(ini, box.ReadFile(box.ini_path()));
  EXPECT_EQ(Platformed("tevo", "tevo.exe") + std::string(" tevo.ini"),
            TevoSandbox::ListFolder(box.bin()));
}

}  // namespace
}  // namespace tevo::testing
