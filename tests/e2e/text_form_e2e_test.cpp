// TextForm of the built executable: "plain" writes the output file and the
// history as UTF-8 without a byte-order mark, each line ended by LF alone
// and without the template's closing blank, whatever the locale; any other
// value, or none, writes them as a run without the setting always did. A
// plain history grows across runs and starts anew once rotated, and awk
// reads its fields as they are.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "e2e/tevo_runner.h"
#include "utf16_bytes.h"

namespace tevo::testing {
namespace {

namespace fs = std::filesystem;

// The i-th report of the day, every half hour from 00:30, temperature i.
std::string Report(int i) {
  char line[64];
  std::snprintf(line, sizeof line, "ZZZZ 05%02d%02dZ 25010KT %02d/M02 Q1014\n",
                i / 2, i % 2 * 30, i);
  return line;
}

// Its line in the plain form of the template "%dt%;%te%;%dp%".
std::string PlainLine(int i) {
  char line[64];
  std::snprintf(line, sizeof line, "2024-03-05T%02d:%02d:00.000Z;%02d;-02\n",
                i / 2, i % 2 * 30, i);
  return line;
}

// Lines `from` to `to`, oldest first (as the history has them) or newest
// first (as the output file does).
std::string PlainLines(int from, int to, bool newest_first = false) {
  std::string lines;
  for (int i = from; i <= to; ++i) {
    lines = newest_first ? PlainLine(i) + lines : lines + PlainLine(i);
  }
  return lines;
}

// data.metar with reports 1 to `count` and a last line a writer has only
// begun, stamped a quarter of an hour after the newest.
void Reports(const TevoSandbox& box, int count) {
  std::string bytes;
  for (int i = 1; i <= count; ++i) bytes += Report(i);
  const int minutes = count * 30 + 15;
  box.ReplaceReports(bytes + "ZZZZ 05", 2024, 3, 5, minutes / 60, minutes % 60);
}

TEST(TextFormE2E, OutputFileAndHistoryBytesInEachForm) {
  // The system's encoding of the template's degree sign, and its mark.
  const std::string degree_utf8 = "\xC2\xB0";
  const std::string system_degree =
      Platformed(degree_utf8, std::string("\xB0"));
  const std::string system_mark = Platformed("\xEF\xBB\xBF", "");
  const auto windows = [](const std::string& mark, const std::string& degree,
                          bool newest_first) {
    const std::string ten = degree + "C 2024-03-05T10:00:00.000Z;13;-02 \r\n";
    const std::string half_past_nine =
        degree + "C 2024-03-05T09:30:00.000Z;12;-02 \r\n";
    return mark + (newest_first ? ten + half_past_nine : half_past_nine + ten);
  };
  const auto plain = [&](bool newest_first) {
    const std::string ten = degree_utf8 + "C 2024-03-05T10:00:00.000Z;13;-02\n";
    const std::string half_past_nine =
        degree_utf8 + "C 2024-03-05T09:30:00.000Z;12;-02\n";
    return newest_first ? ten + half_past_nine : half_past_nine + ten;
  };
  const struct {
    const char* name;
    std::u16string setting;  // the TextForm line, if any
    const char* locale;
    std::string output;
    std::string history;
    std::string err;
  } kCases[] = {
      {"no setting", u"", kDefaultLocale,
       windows(system_mark, system_degree, true),
       windows(system_mark, system_degree, false), ""},
      {"windows", u"TextForm=windows\r\n", kDefaultLocale,
       windows(system_mark, system_degree, true),
       windows(system_mark, system_degree, false), ""},
      {"plain", u"TextForm=plain\r\n", kDefaultLocale, plain(true),
       plain(false), ""},
      {"plain in capitals", u"TextForm=PLAIN\r\n", kDefaultLocale, plain(true),
       plain(false), ""},
      {"a form tevo does not know", u"TextForm=unix\r\n", kDefaultLocale,
       windows(system_mark, system_degree, true),
       windows(system_mark, system_degree, false),
       "tevo: TextForm=unix is neither plain nor windows: the output file and "
       "the history are written in the windows form\n"},
#ifndef _WIN32
      // An ASCII locale: the windows form cannot hold the degree sign, the
      // plain one is UTF-8 all the same. (Windows' own code page 1252 of
      // the cases above is already no UTF-8.)
      {"windows in an ASCII locale", u"", "C", windows("", "?", true),
       windows("", "?", false), ""},
      {"plain in an ASCII locale", u"TextForm=plain\r\n", "C", plain(true),
       plain(false), ""},
#endif
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.locale != std::string(kDefaultLocale) &&
        !TevoSandbox::HasLocale(c.locale)) {
      continue;
    }
    TevoSandbox box;
    // UTF-16 settings text, so that the template reads alike in every
    // locale.
    box.WriteIni(
        Utf16Bytes(u"\uFEFF[main]\r\nConfShowInfo=0\r\nConfShowData=0\r\n"
                   u"Template=\u00B0C %dt%;%te%;%dp%\r\nOutFileName=out.txt\r\n"
                   u"HistoryFileName=history.csv\r\n" +
                   c.setting));
    box.WriteReports(
        "ZZZZ 050930Z 25010KT 12/M02 Q1014\nZZZZ 051000Z 25010KT 13/M02 "
        "Q1014\nZZZZ 05",
        2024, 3, 5, 10, 15);
    RunOptions options;
    options.locale = c.locale;
    const RunResult result = box.Run(options);
    EXPECT_EQ(0, result.exit_code) << result.out << result.err;
    EXPECT_EQ("", result.out);
    EXPECT_EQ(c.err, result.err);
    EXPECT_EQ(c.output, TevoSandbox::ReadFile(box.in_bin("out.txt")));
    EXPECT_EQ(c.history, TevoSandbox::ReadFile(box.in_bin("history.csv")));
  }
}

// A plain history over runs: each batch once, oldest first; moved away,
// it starts anew, again without a mark; and awk cuts its last field
// without a carriage return or a blank.
TEST(TextFormE2E, PlainHistoryGrowsAcrossRunsAndStartsAnewWhenRotated) {
  TevoSandbox box;
  box.WriteIni(
      "[main]\nConfShowInfo=0\nConfShowData=0\nTemplate=%dt%;%te%;%dp%\n"
      "OutFileName=out.txt\nHistoryFileName=history.csv\nTextForm=plain\n");
  const std::string history = box.in_bin("history.csv");
  const std::string out = box.in_bin("out.txt");

  Reports(box, 2);
  EXPECT_EQ(0, box.Run().exit_code);
  EXPECT_EQ(PlainLines(1, 2), TevoSandbox::ReadFile(history));
  Reports(box, 4);
  EXPECT_EQ(0, box.Run().exit_code);
  EXPECT_EQ(PlainLines(1, 4), TevoSandbox::ReadFile(history));
  EXPECT_EQ(PlainLines(3, 4, true), TevoSandbox::ReadFile(out));

  fs::rename(history, history + ".1");
  Reports(box, 6);
  EXPECT_EQ(0, box.Run().exit_code);
  EXPECT_EQ(PlainLines(5, 6), TevoSandbox::ReadFile(history));
  EXPECT_EQ(PlainLines(1, 4), TevoSandbox::ReadFile(history + ".1"));
  EXPECT_EQ(PlainLines(5, 6, true), TevoSandbox::ReadFile(out));
  // Nothing newer: nothing appended.
  EXPECT_EQ(1, box.Run().exit_code);
  EXPECT_EQ(PlainLines(5, 6), TevoSandbox::ReadFile(history));

#ifndef _WIN32
  if (std::system("command -v awk >/dev/null 2>&1") != 0) return;
  const std::string cut = box.root() + "/cut.txt";
  ASSERT_EQ(0, std::system(("awk -F';' '{print $3 \"|\" $2}' '" + history +
                            ".1' '" + history + "' >'" + cut + "'")
                               .c_str()));
  EXPECT_EQ("-02|01\n-02|02\n-02|03\n-02|04\n-02|05\n-02|06\n",
            TevoSandbox::ReadFile(cut));
#endif
}

}  // namespace
}  // namespace tevo::testing
