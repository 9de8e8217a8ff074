// The scan's first looks at a report line (QuickTimeGroup,
// QuickTemperatureField) against the full rule on the same inputs: the
// lines of tests/data/ and of the fuzzers' corpora, and a table of the
// forms at the edge of what a look takes. A look must take exactly its
// common form, and give there what the rule gives.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/line_list.h"
#include "common/text.h"
#include "reference/feed_generator.h"
#include "reference/reference_fields.h"
#include "reference/reference_scan.h"
#include "report/report_fields.h"

namespace tevo {
namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

void AddLines(std::string_view text, std::vector<std::string>* lines) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == text.npos) end = text.size();
    lines->emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
}

// The ASCII report lines of one sample source, each as it would reach the
// scan.
struct Sample {
  std::string name;
  std::vector<std::string> lines;
};

std::vector<Sample> Samples() {
  const std::filesystem::path root(TEVO_SOURCE_DIR);
  std::vector<Sample> samples;
  for (const char* name :
       {"tests/data/station-RKSI.txt", "tests/data/station-LEBL.txt",
        "tests/data/feeds/LEBL-2017-10.txt",
        "tests/data/feeds/many-stations.txt"}) {
    Sample sample{name, {}};
    AddLines(ReadFile(root / name), &sample.lines);
    samples.push_back(std::move(sample));
  }
  // The report line fuzzer's inputs: a first byte, even for UTF-8 text.
  Sample line_corpus{"fuzz/corpus/report_line_fuzz", {}};
  for (const auto& entry : std::filesystem::directory_iterator(
           root / "fuzz/corpus/report_line_fuzz")) {
    const std::string bytes = ReadFile(entry.path());
    if (!bytes.empty() && (bytes[0] & 1) == 0) {
      line_corpus.lines.push_back(bytes.substr(1));
    }
  }
  samples.push_back(std::move(line_corpus));
  // The scan fuzzer's inputs: the choices of a feed after one byte.
  Sample scan_corpus{"fuzz/corpus/scan_fuzz", {}};
  for (const auto& entry :
       std::filesystem::directory_iterator(root / "fuzz/corpus/scan_fuzz")) {
    const std::string bytes = ReadFile(entry.path());
    if (bytes.empty()) continue;
    reference::ByteChoices choices(
        reinterpret_cast<const uint8_t*>(bytes.data()) + 1, bytes.size() - 1);
    AddLines(reference::GenerateScanInput(choices).report_bytes,
             &scan_corpus.lines);
  }
  samples.push_back(std::move(scan_corpus));
  for (Sample& sample : samples) {
    std::erase_if(sample.lines, [](const std::string& line) {
      return !std::all_of(line.begin(), line.end(), [](char c) {
        return c != 0 && static_cast<unsigned char>(c) < 0x80;
      });
    });
  }
  return samples;
}

bool IsDigitAt(std::string_view text, size_t at) {
  return at < text.size() && text[at] >= '0' && text[at] <= '9';
}

// Two digits from `at`, perhaps after an "M" or a "-": their length, or 0.
size_t TwoDigitSide(std::string_view text, size_t at) {
  const size_t sign =
      at < text.size() && (text[at] == 'M' || text[at] == '-') ? 1 : 0;
  return IsDigitAt(text, at + sign) && IsDigitAt(text, at + sign + 1) ? sign + 2
                                                                      : 0;
}

// The full rule's verdict on one field, through the plain reading.
std::optional<reference::TemperatureGroup> RuleOnField(std::string_view field) {
  return reference::FindTemperatureGroup(
      reference::SplitFields(u"A B " + Ascii(field)));
}

// Where the field holding position `at` of `body` starts and ends.
std::pair<size_t, size_t> FieldAround(std::string_view body, size_t at) {
  size_t start = at;
  while (start > 0 && body[start - 1] != ' ') --start;
  size_t end = body.find(' ', at);
  if (end == body.npos) end = body.size();
  return {start, end};
}

// The look at every "/" from field 2 on, the first and the later ones:
// taken exactly where the field is the common form between blanks, and
// then read as the rule reads it.
void CheckTemperatureLooks(std::string_view body, size_t from, int* taken) {
  for (size_t slash = body.find('/', from); slash != body.npos;
       slash = body.find('/', slash + 1)) {
    const auto [start, end] = FieldAround(body, slash);
    const std::string_view field = body.substr(start, end - start);
    const size_t left = slash - start;
    const size_t right = TwoDigitSide(field, left + 1);
    const bool common = (left == 2 || left == 3) &&
                        TwoDigitSide(field, 0) == left && right != 0 &&
                        left + 1 + right == field.size() && start >= from &&
                        start > 0 && end < body.size();
    AsciiTemperatureGroup group;
    const bool quick = QuickTemperatureField(body, from, slash, &group);
    ASSERT_EQ(quick, common) << body << " at " << slash;
    if (!quick) continue;
    ++*taken;
    const auto rule = RuleOnField(field);
    ASSERT_TRUE(rule.has_value()) << field;
    EXPECT_EQ(Ascii(body.substr(group.FieldStart, group.FieldSize)),
              rule->FieldText);
    EXPECT_EQ(group.SlashPos, rule->SlashPos);
    EXPECT_EQ(Ascii(group.TemperatureText), rule->TemperatureText) << body;
    EXPECT_EQ(Ascii(group.DewPointText), rule->DewPointText) << body;
  }
}

// The look at field 1: taken exactly where it starts with six digits and
// the line holds two bytes more, and then read as the rule reads it.
void CheckTimeLook(std::string_view body, int* taken) {
  const size_t blank = body.find(' ');
  if (blank == body.npos || blank + 1 == body.size()) return;
  const size_t start = blank + 1;
  size_t end = body.find(' ', start);
  if (end == body.npos) end = body.size();
  bool six = start + 8 <= body.size();
  for (size_t i = 0; i < 6 && six; ++i) six = IsDigitAt(body, start + i);
  TimeGroup quick;
  size_t quick_end = 0;
  const bool took = QuickTimeGroup(body, start, &quick, &quick_end);
  ASSERT_EQ(took, six) << body;
  if (!took) return;
  ++*taken;
  const TimeGroup rule =
      reference::ReadTimeGroup(reference::SplitFields(Ascii(body)));
  EXPECT_EQ(quick.Day, rule.Day) << body;
  EXPECT_EQ(quick.Hour, rule.Hour) << body;
  EXPECT_EQ(quick.Minute, rule.Minute) << body;
  EXPECT_EQ(quick_end, end) << body;
}

TEST(QuickFields, AgreeWithTheRuleOnTheSampleLines) {
  for (const Sample& sample : Samples()) {
    SCOPED_TRACE(sample.name);
    int times = 0;
    int groups = 0;
    for (const std::string& line : sample.lines) {
      const std::string_view body = ReportBody(line);
      CheckTimeLook(body, &times);
      // Field 2 starts after the second blank.
      const size_t first = body.find(' ');
      const size_t second =
          first == body.npos ? body.npos : body.find(' ', first + 1);
      if (second != body.npos) CheckTemperatureLooks(body, second + 1, &groups);
    }
    // Real feeds are mostly the common forms: there the looks must take
    // them, or they would buy nothing.
    if (sample.name.starts_with("tests/data/")) {
      EXPECT_GT(times, static_cast<int>(sample.lines.size()) * 9 / 10);
      EXPECT_GT(groups, static_cast<int>(sample.lines.size()) * 8 / 10);
    }
  }
}

TEST(QuickTemperatureField, TakesTheCommonFormAlone) {
  struct Case {
    std::string_view line;
    bool taken;
  };
  const Case cases[] = {
      {"X 011200Z 12/08 Q1013", true},
      {"X 011200Z M05/M07 Q1013", true},
      {"X 011200Z -05/-07 Q1013", true},
      {"X 011200Z 05/M02 Q1013", true},
      {"X 011200Z M00/01 Q1013", true},
      {"X 011200Z 12/08", false},     // the line ends at the field
      {"X 011200Z 12/M08", false},    // likewise
      {"X 011200Z 12/08  ", true},    // an empty field after it
      {"X 011200Z 12/08 =", true},    // a blank the end mark leaves
      {"X 011200Z M12/M08 =", true},  // likewise
      {"X 011200Z +12/08 Q1013", false},
      {"X 011200Z MM05/07 Q1013", false},
      {"X 011200Z 123/08 Q1013", false},
      {"X 011200Z 12/083 Q1013", false},
      {"X 011200Z 1/2SM Q1013", false},
      {"X 011200Z 12/08Z Q1013", false},
      {"X 011200Z 12/08/05 Q1013", false},
      {"X 011200Z m05/m07 Q1013", false},
      {"X 011200Z $0C/x0A Q1013", false},
      {"X 011200Z R24/P1500 Q1013", false},
      {"X 011200Z 12/ 08 Q1013", false},
  };
  for (const Case& c : cases) {
    const std::string_view body = ReportBody(c.line);
    const size_t from = 10;  // field 2 of every line above
    AsciiTemperatureGroup group;
    EXPECT_EQ(QuickTemperatureField(body, from, body.find('/'), &group),
              c.taken)
        << c.line;
    int taken = 0;
    CheckTemperatureLooks(body, from, &taken);
  }
}

TEST(QuickTemperatureField, NeverTakesAFieldBeforeWhereTheSearchStarts) {
  // The "/" of field 1 lies before field 2, where the search starts.
  const std::string_view line = "X 12/08 05/03 Q1013";
  AsciiTemperatureGroup group;
  EXPECT_FALSE(QuickTemperatureField(line, 8, 4, &group));
  ASSERT_TRUE(QuickTemperatureField(line, 8, 10, &group));
  EXPECT_EQ(group.FieldStart, 8u);
  EXPECT_EQ(group.TemperatureText, "05");
  EXPECT_EQ(group.DewPointText, "03");
}

}  // namespace
}  // namespace tevo
