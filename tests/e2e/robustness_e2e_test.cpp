// Bad input of every kind: damaged and odd report files, a report file that
// changes between runs, odd settings files, folders that take no new file, a
// full disk and a LastMeasureTime from another locale. Whatever comes in, a
// run ends by itself with one of its exit codes, prints one clear error line
// or stays as quiet as it should, leaves tevo.ini and the output file either
// as they were or complete, and leaves no temporary file behind.
//
// Standard output that is closed or full, a missing folder for the output
// file and a full disk under the output file are shown in
// run_control_e2e_test.cpp.

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#include "common/text.h"
#include "e2e/tevo_runner.h"
#include "utf16_bytes.h"

namespace tevo::testing {
namespace {

namespace fs = std::filesystem;

constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";
// Of the output file. Under en-US Windows narrows to code page 1252, which
// has no byte order mark.
constexpr const char* kBom = Platformed("\xEF\xBB\xBF", "");
constexpr char kOldOutput[] = "old output\r\n";
constexpr const char* kExe = Platformed("tevo", "tevo.exe");
// LastMeasureTime as the runs write it: in the C locale, and in Wine's en-US
// with its M/d/yyyy short date and 12-hour clock.
constexpr const char* kHalfPastTen =
    Platformed("03/05/24 10:30:00", "3/5/2024 10:30:00 AM");
constexpr const char* kEleven =
    Platformed("03/05/24 11:00:00", "3/5/2024 11:00:00 AM");
constexpr const char* kHalfPastEleven =
    Platformed("03/05/24 11:30:00", "3/5/2024 11:30:00 AM");

constexpr char kThreeReports[] =
    "ZZZZ 050930Z 24009KT 11/M01 Q1015\n"
    "ZZZZ 051000Z 25010KT 12/M02 Q1014\n"
    "ZZZZ 051030Z 25011KT 13/M02 Q1014\n";
// The three and a last line, never visited, that a writer has only begun.
std::string Reports() {
  return std::string(kThreeReports) + "ZZZZ 051100Z 26012KT 1";
}
constexpr char kIni[] =
    "[main]\nConfShowInfo=0\nTemplate=%dt% %te% %dp%\nOutFileName=out.txt\n"
    "LastMeasureTime=03/05/24 09:00:00\n";
// What a run over Reports() at 10:45 leaves, as IniAsWritten() compares it.
const std::string kIniAfter =
    "[main]\nConfShowInfo=0\nTemplate=%dt% %te% %dp%\nOutFileName=out.txt\n"
    "LastMeasureTime=" +
    std::string(kHalfPastTen) + "\n";
constexpr char kDataLines[] =
    "2024-03-05T10:30:00.000Z, 13, -02\r\n"
    "2024-03-05T10:00:00.000Z, 12, -02\r\n"
    "2024-03-05T09:30:00.000Z, 11, -01\r\n";
constexpr char kOutputLines[] =
    "2024-03-05T10:30:00.000Z 13 -02 \r\n"
    "2024-03-05T10:00:00.000Z 12 -02 \r\n"
    "2024-03-05T09:30:00.000Z 11 -01 \r\n";

// The user that runs the cases in which folder modes must count: root
// passes every mode, so it gives the run to `nobody`; anyone else runs it
// as is.
std::optional<RunOptions::Identity> Unprivileged() {
  if (!TevoSandbox::RunAsRoot()) return std::nullopt;
  return RunOptions::Identity{65534, 65534};
}

// Why a test of folders that take no new file cannot run here.
constexpr char kNoFolderModes[] =
    "a folder that takes no new file needs POSIX mode bits: Windows ignores "
    "the read-only attribute of a folder";

// Lets `user`, when there is one, reach and write the whole sandbox.
void PrepareFor(const TevoSandbox& box,
                const std::optional<RunOptions::Identity>& user) {
  if (user) box.GiveTo(user->uid, user->gid);
}

// Names of tevo's temporary files (".name.tevo-...") left in `folder`.
std::string StandIns(const std::string& folder) {
  std::string names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // The record beside tevo.ini is no stand-in; one for it would be.
    if (name.find(".tevo-") != std::string::npos &&
        !name.ends_with(".tevo-state")) {
      names += name + " ";
    }
  }
  return names;
}

// What every run promises, whatever its input.
void ExpectCleanEnd(const RunResult& result, const std::string& folder) {
  EXPECT_EQ(0, result.signal);
  EXPECT_GE(result.exit_code, 0);
  EXPECT_LE(result.exit_code, 3);
  EXPECT_EQ("", StandIns(folder));
}

TEST(RobustnessE2E, DamagedAndOddReportFiles) {
  std::string random_bytes(4096, '\0');
  std::mt19937 random(20240305);
  for (char& byte : random_bytes) byte = static_cast<char>(random() & 0xFF);
  // Never valid in UTF-8, and no byte-order mark.
  random_bytes[0] = '\xC0';
  const std::u16string wide = FromUtf8(Reports());

  const struct {
    const char* name;
    std::string bytes;
    bool taken;  // true: the three measurements; false: nothing changes
  } kCases[] = {
      {"last line cut mid-report", Reports(), true},
      {"cut inside a UTF-8 sequence: no line at all",
       std::string(kThreeReports) + "ZZZZ 051100Z 26012KT 14/M02 RMK \xE2\x80",
       false},
      {"empty", "", false},
      {"only a byte-order mark", kUtf8Mark, false},
      {"random bytes", random_bytes, false},
      {"PNG header",
       std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\0\x10", 20), false},
      {"UTF-16 little-endian of odd length",
       "\xFF\xFE" + Utf16Bytes(wide, false) + "\x0A", true},
      {"UTF-16 big-endian of odd length",
       "\xFE\xFF" + Utf16Bytes(wide, true) + std::string(1, '\0'), true},
      {"UTF-16 without a mark: cut at its first zero byte",
       Utf16Bytes(wide, false), false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TevoSandbox box;
    box.WriteIni(kIni);
    TevoSandbox::WriteFile(box.in_bin("out.txt"), kOldOutput);
    box.WriteReports(c.bytes, 2024, 3, 5, 10, 45);
    const RunResult result = box.Run();
    ExpectCleanEnd(result, box.bin());
    EXPECT_EQ(c.taken ? 0 : 2, result.exit_code);
    EXPECT_EQ(c.taken ? kDataLines : "", result.out);
    if (c.taken) {
      EXPECT_EQ(IniAsWritten(kIniAfter),
                IniAsWritten(box.ReadFile(box.ini_path())));
    } else {
      EXPECT_EQ(kIni, box.ReadFile(box.ini_path()));
    }
    EXPECT_EQ(c.taken ? std::string(kBom) + kOutputLines : kOldOutput,
              box.ReadFile(box.in_bin("out.txt")));
  }
}

// Random code units behind a UTF-16 mark: lone surrogates, control
// characters and all. The echo lines must get through the encoding to the
// console, and the first visited line fails as a report line can.
TEST(RobustnessE2E, RandomUtf16ReportsEndInOneErrorLine) {
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::u16string units(2000, u'\0');
    for (char16_t& unit : units) {
      unit = random() % 8 == 0 ? u'\n' : static_cast<char16_t>(random());
      if (unit == 0) unit = u'\n';  // no early end of the text
    }
    TevoSandbox box;
    const std::string ini =
        "[main]\nOutFileName=out.txt\nLastMeasureTime=03/05/24 09:00:00\n";
    box.WriteIni(ini);
    TevoSandbox::WriteFile(box.in_bin("out.txt"), kOldOutput);
    box.WriteReports("\xFF\xFE" + Utf16Bytes(units, false), 2024, 3, 5, 10, 45);
    const RunResult result = box.Run();
    ExpectCleanEnd(result, box.bin());
    // A visited line of random units has no blank, or no number where the
    // time group stands.
    EXPECT_EQ(3, result.exit_code);
    ASSERT_TRUE(result.out.ends_with("\r\n"));
    const size_t last = result.out.rfind("\r\n", result.out.size() - 3);
    const std::string error_line = result.out.substr(last + 2);
    EXPECT_TRUE(error_line.starts_with("EStringListError: ") ||
                error_line.starts_with("EConvertError: "))
        << error_line;
    EXPECT_EQ(ini, box.ReadFile(box.ini_path()));
    EXPECT_EQ(kOldOutput, box.ReadFile(box.in_bin("out.txt")));
  }
}

constexpr size_t kHundredMegabytes = 100u << 20;

// Writes `head`, `count` times `fill` and `tail` without holding them all.
void WriteLongFile(const std::string& path, const std::string& head, char fill,
                   size_t count, const std::string& tail) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << head;
  const std::string chunk(1u << 20, fill);
  for (size_t left = count; left > 0;) {
    const size_t part = std::min(left, chunk.size());
    out.write(chunk.data(), static_cast<std::streamsize>(part));
    left -= part;
  }
  out << tail;
  ASSERT_TRUE(out.good()) << path;
}

std::string ReadPiece(const std::string& path, size_t offset, size_t count) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  std::string piece(count, '\0');
  in.read(piece.data(), static_cast<std::streamsize>(count));
  piece.resize(static_cast<size_t>(in.gcount()));
  return piece;
}

TEST(RobustnessE2E, HundredMegabyteLineWithoutLineBreakIsNeverVisited) {
  TevoSandbox box;
  const std::string ini =
      "[main]\nOutFileName=out.txt\nLastMeasureTime=03/05/24 09:00:00\n";
  box.WriteIni(ini);
  WriteLongFile(box.report_path(), "ZZZZ 051000Z 12/M02 ", 'x',
                kHundredMegabytes, "");
  box.SetReportTime(2024, 3, 5, 10, 45);
  const RunResult result = box.Run();
  ExpectCleanEnd(result, box.bin());
  EXPECT_EQ(2, result.exit_code);
  // The whole file is one line, the last one, which is never visited.
  EXPECT_EQ(
      "Template:  \r\n"
      "Last measure time:   2024-03-05T09:00:00.000Z\r\n"
      "File date and time:  2024-03-05T10:45:00.000Z\r\n"
      "Truncated file time: 2024-03-05T10:30:00.000Z\r\n",
      result.out);
  EXPECT_EQ(ini, box.ReadFile(box.ini_path()));
  EXPECT_EQ(std::string(kExe) + " tevo.ini",
            TevoSandbox::ListFolder(box.bin()));
}

TEST(RobustnessE2E, HundredMegabyteLineThatIsVisited) {
  constexpr char kStartLines[] =
      "Template:  \r\n"
      "Last measure time:   2024-03-05T09:00:00.000Z\r\n"
      "File date and time:  2024-03-05T10:45:00.000Z\r\n"
      "Truncated file time: 2024-03-05T10:30:00.000Z\r\n";
  constexpr char kNoGroup[] = "No temperature / dew point data found for ";
  const struct {
    const char* name;
    std::string head;  // before the 100 MB of "x"
    bool show_info;
    int exit_code;
  } kCases[] = {
      // One field: no time group to read.
      {"no blank", "", false, 3},
      // A time group and one huge field without a temperature group.
      {"a report with one huge field", "ZZZZ 051000Z ", true, 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TevoSandbox box;
    const std::string ini = std::string("[main]\nConfShowInfo=") +
                            (c.show_info ? "1" : "0") +
                            "\nOutFileName=out.txt\n"
                            "LastMeasureTime=03/05/24 09:00:00\n";
    box.WriteIni(ini);
    TevoSandbox::WriteFile(box.in_bin("out.txt"), kOldOutput);
    WriteLongFile(box.report_path(), c.head, 'x', kHundredMegabytes,
                  "\nZZZZ 051100Z 14/M02\n");
    box.SetReportTime(2024, 3, 5, 10, 45);
    // The echo of the line goes to a file: 200 MB in a pipe would have to
    // be held by the test.
    RunOptions options;
    options.stdout_path = box.root() + TevoSandbox::kSeparator + "stdout.txt";
    const RunResult result = box.Run(options);
    ExpectCleanEnd(result, box.bin());
    EXPECT_EQ(c.exit_code, result.exit_code);
    // The error line goes to standard error too.
    EXPECT_EQ(c.exit_code == 3 ? "tevo: data.metar line 1 cannot be read, and "
                                 "every run stops on it: mend or remove that "
                                 "line\n"
                                 "tevo: EStringListError: List index out of "
                                 "bounds (1)\n"
                               : "",
              result.err);
    const std::string& out = options.stdout_path;
    if (!c.show_info) {
      EXPECT_EQ("EStringListError: List index out of bounds (1)\r\n",
                TevoSandbox::ReadFile(out));
    } else {
      // The start-up lines, the echo and the no-group line, each line whole.
      const size_t line = c.head.size() + kHundredMegabytes;
      const size_t start = std::string(kStartLines).size();
      const size_t no_group = start + line + 2;
      const size_t total = no_group + std::string(kNoGroup).size() + line + 2;
      EXPECT_EQ(total, std::filesystem::file_size(out));
      EXPECT_EQ(kStartLines + c.head + "xx", ReadPiece(out, 0, start + 15));
      const std::string around =
          std::string("xx\r\n") + kNoGroup + c.head + "xx";
      EXPECT_EQ(around, ReadPiece(out, no_group - 4, around.size()));
      EXPECT_EQ("xxx\r\n", ReadPiece(out, total - 5, 5));
    }
    EXPECT_EQ(ini, box.ReadFile(box.ini_path()));
    EXPECT_EQ(kOldOutput, box.ReadFile(box.in_bin("out.txt")));
  }
}

// After a run has taken Reports(), the report file is replaced, as the
// process that writes it does, by something else.
TEST(RobustnessE2E, ReportFileReplacedBetweenRuns) {
  const struct {
    const char* name;
    std::string bytes;
    int hour, minute;  // of 2024-03-05, UTC
    int exit_code;
    const char* data_lines;
    std::string ini;     // empty: as the first run left it
    const char* output;  // nullptr: as the first run left it
  } kCases[] = {
      {"fewer and older lines, a newer time",
       "ZZZZ 050930Z 24009KT 11/M01 Q1015\nZZZZ 051000Z 12/M02\n", 11, 15, 2,
       "", "", nullptr},
      {"emptied, a newer time", "", 11, 15, 2, "", "", nullptr},
      // As when the file is replaced again after its time was read: the
      // newest report lies ahead of the slot cursor, so it has no slot and
      // is passed over, the cursor staying for the report below it; the
      // next run, with the file's own time, takes it.
      {"newer lines than its time tells",
       std::string(kThreeReports) +
           "ZZZZ 051100Z 14/M02\nZZZZ 051130Z 15/M03\n" + "ZZZZ 0512",
       11, 5, 0, "2024-03-05T11:00:00.000Z, 14, -02\r\n",
       "[main]\nConfShowInfo=0\nTemplate=%dt% %te% %dp%\n"
       "OutFileName=out.txt\nLastMeasureTime=" +
           std::string(kEleven) + "\n",
       "2024-03-05T11:00:00.000Z 14 -02 \r\n"},
      {"older lines, an older time",
       "ZZZZ 050900Z 10/M01\nZZZZ 050930Z 11/M01\nlast\n", 10, 5, 1, "", "",
       nullptr},
      {"newer lines on top",
       std::string(kThreeReports) +
           "ZZZZ 051100Z 14/M02\nZZZZ 051130Z 15/M03\n" + "ZZZZ 0512",
       11, 59, 0,
       "2024-03-05T11:30:00.000Z, 15, -03\r\n"
       "2024-03-05T11:00:00.000Z, 14, -02\r\n",
       "[main]\nConfShowInfo=0\nTemplate=%dt% %te% %dp%\n"
       "OutFileName=out.txt\nLastMeasureTime=" +
           std::string(kHalfPastEleven) + "\n",
       "2024-03-05T11:30:00.000Z 15 -03 \r\n"
       "2024-03-05T11:00:00.000Z 14 -02 \r\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TevoSandbox box;
    box.WriteIni(kIni);
    box.WriteReports(Reports(), 2024, 3, 5, 10, 45);
    ASSERT_EQ(0, box.Run().exit_code);
    const auto first_ini = box.ReadFile(box.ini_path());
    ASSERT_EQ(IniAsWritten(kIniAfter), IniAsWritten(first_ini));
    const auto first_output = box.ReadFile(box.in_bin("out.txt"));
    ASSERT_EQ(std::string(kBom) + kOutputLines, first_output);

    box.WriteReports(c.bytes, 2024, 3, 5, c.hour, c.minute);
    const RunResult result = box.Run();
    ExpectCleanEnd(result, box.bin());
    EXPECT_EQ(c.exit_code, result.exit_code);
    EXPECT_EQ(c.data_lines, result.out);
    if (c.ini.empty()) {
      EXPECT_EQ(first_ini, box.ReadFile(box.ini_path()));
    } else {
      EXPECT_EQ(IniAsWritten(c.ini),
                IniAsWritten(box.ReadFile(box.ini_path())));
    }
    EXPECT_EQ(c.output ? std::string(kBom) + c.output : *first_output,
              box.ReadFile(box.in_bin("out.txt")));
  }
}

// The report file's time far from the reports' own. A day or more after
// them, the newest report lies behind the day that the slot search looks
// at; the report above it confirms a gap in the feed, so it is placed in
// its slot up to 27 days back, and every report after it within its day.
// tevo cannot tell a file stamped a year late from one whose reports
// stopped a few days ago: it dates such reports by the file's time.
TEST(RobustnessE2E, ReportFileTimeFarFromTheReports) {
  const struct {
    const char* name;
    int year, month, day, hour, minute;
    int exit_code;
    const char* data_lines;
    const char* last_measure;  // nullptr: tevo.ini unchanged
    const char* output;        // nullptr: the old output file stays
  } kCases[] = {
      {"a day ahead: the newest report is placed after a gap", 2024, 3, 6, 10,
       45, 0, kDataLines, kHalfPastTen, kOutputLines},
      // Stored with a two-digit year, as the C locale writes dates, or with
      // four, as en-US Windows does.
      {"in the year 2100: dated in the 27 days before the file's time", 2100, 1,
       1, 0, 0, 0,
       "2099-12-05T10:30:00.000Z, 13, -02\r\n"
       "2099-12-05T10:00:00.000Z, 12, -02\r\n"
       "2099-12-05T09:30:00.000Z, 11, -01\r\n",
       Platformed("12/05/99 10:30:00", "12/5/2099 10:30:00 AM"),
       "2099-12-05T10:30:00.000Z 13 -02 \r\n"
       "2099-12-05T10:00:00.000Z 12 -02 \r\n"
       "2099-12-05T09:30:00.000Z 11 -01 \r\n"},
      // The earliest time that every file system here can hold.
      {"in 1901", 1901, 12, 14, 0, 0, 1, "", nullptr, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TevoSandbox box;
    box.WriteIni(kIni);
    TevoSandbox::WriteFile(box.in_bin("out.txt"), kOldOutput);
    box.WriteReports(Reports(), c.year, c.month, c.day, c.hour, c.minute);
    const RunResult result = box.Run();
    ExpectCleanEnd(result, box.bin());
    EXPECT_EQ(c.exit_code, result.exit_code);
    EXPECT_EQ(c.data_lines, result.out);
    if (c.last_measure != nullptr) {
      std::string ini = kIni;
      ini.replace(ini.find("03/05/24 09:00:00"), 17, c.last_measure);
      EXPECT_EQ(IniAsWritten(ini), IniAsWritten(box.ReadFile(box.ini_path())));
    } else {
      EXPECT_EQ(kIni, box.ReadFile(box.ini_path()));
    }
    EXPECT_EQ(c.output ? std::string(kBom) + c.output : kOldOutput,
              box.ReadFile(box.in_bin("out.txt")));
  }
}

// UTF-16 text without its byte-order mark is 8-bit text full of zero
// bytes: no section `main` in it, so every key has its default, and the
// write appends a section that the next run reads.
TEST(RobustnessE2E, Utf16SettingsFileWithoutMark) {
  TevoSandbox box;
  const std::string ini = Utf16Bytes(
      u"[main]\r\nConfShowInfo=0\r\nOutFileName=out.txt\r\n"
      u"LastMeasureTime=03/05/24 09:00:00\r\n",
      false);
  box.WriteIni(ini);
  box.WriteReports(Reports(), 2024, 3, 5, 10, 45);
  const RunResult first = box.Run();
  ExpectCleanEnd(first, box.bin());
  EXPECT_TRUE(first.out.starts_with(
      "Template:  \r\n"
      "Last measure time:   1899-12-30T00:00:00.000Z\r\n"))
      << first.out;
  // Nothing stored on Windows (below), and so no record beside it.
  EXPECT_EQ(
      std::string(Platformed(".tevo.ini.tevo-state ", "")) + kExe + " tevo.ini",
      TevoSandbox::ListFolder(box.bin()));
  if (Platformed(false, true)) {
    // Windows' profile functions would write the whole file anew from its
    // lines cut at their first zero byte, losing every one of them, so the
    // write is refused and the file stays for its owner to mend. Nothing
    // is stored: every run fails alike until then.
    for (const RunResult& run : {first, box.Run()}) {
      EXPECT_EQ(3, run.exit_code);
      EXPECT_TRUE(run.out.ends_with("EIniFileException: Unable to write to " +
                                    box.ini_path() + "\r\n"))
          << run.out;
      EXPECT_EQ(ini, box.ReadFile(box.ini_path()));
    }
    return;
  }
  EXPECT_EQ(0, first.exit_code);
  // Read as 8-bit text, the file's first line break is the CR before a zero
  // byte, so the new lines end in CR; the last 8-bit line is the zero byte
  // after the last LF, and it gets a line break before the new section.
  EXPECT_EQ(ini + "\r[main]\rLastMeasureTime=" + kHalfPastTen + "\r",
            box.ReadFile(box.ini_path()));

  const RunResult second = box.Run();
  ExpectCleanEnd(second, box.bin());
  EXPECT_EQ(1, second.exit_code);
  EXPECT_EQ(
      "Template:  \r\n"
      "Last measure time:   2024-03-05T10:30:00.000Z\r\n"
      "File date and time:  2024-03-05T10:45:00.000Z\r\n"
      "Truncated file time: 2024-03-05T10:30:00.000Z\r\n"
      "No new data, exiting.\r\n",
      second.out);
}

TEST(RobustnessE2E, MegabyteSettingsValues) {
  const std::string megabyte(1u << 20, 'x');
  const std::string digits(1u << 20, '1');
  const std::string lines =
      "[main]\nConfShowInfo=0\nConfShowData=0\nOutFileName=out.txt\n";
  const struct {
    const char* name;
    std::string ini;
    int exit_code;
    std::string ini_after;  // empty: unchanged
    std::string output;     // empty: the old output file stays
  } kCases[] = {
      // Cut to 2,047 characters: the line is the cut template and a blank.
      {"Template",
       lines + "Template=%te%" + megabyte +
           "\nLastMeasureTime=03/05/24 09:00:00\n",
       0,
       lines + "Template=%te%" + megabyte +
           "\nLastMeasureTime=" + kHalfPastTen + "\n",
       std::string(kBom) + "13" + std::string(2043, 'x') + " \r\n" + "12" +
           std::string(2043, 'x') + " \r\n" + "11" + std::string(2043, 'x') +
           " \r\n"},
      // Not readable as a time: 0, so every report counts as new.
      {"LastMeasureTime",
       lines + "Template=%te%\nLastMeasureTime=" + digits + "\n", 0,
       lines + "Template=%te%\nLastMeasureTime=" + kHalfPastTen + "\n",
       std::string(kBom) + "13 \r\n12 \r\n11 \r\n"},
      // Cut to 2,047 characters, still a name no file system takes: glibc's
      // text for it, and the one Wine gives.
      {"OutFileName",
       "[main]\nConfShowInfo=0\nConfShowData=0\nOutFileName=" + megabyte +
           "\nLastMeasureTime=03/05/24 09:00:00\n",
       3, "", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TevoSandbox box;
    box.WriteIni(c.ini);
    TevoSandbox::WriteFile(box.in_bin("out.txt"), kOldOutput);
    box.WriteReports(Reports(), 2024, 3, 5, 10, 45);
    const RunResult result = box.Run();
    ExpectCleanEnd(result, box.bin());
    EXPECT_EQ(c.exit_code, result.exit_code);
    if (c.exit_code == 3) {
      EXPECT_EQ("EFCreateError: Cannot create file \"" +
                    box.in_bin(std::string(2047, 'x')) + "\". " +
                    Platformed("File name too long", "File not found") + "\r\n",
                result.out);
    } else {
      EXPECT_EQ("", result.out);  // both switches are off
    }
    if (c.ini_after.empty()) {
      EXPECT_EQ(c.ini, box.ReadFile(box.ini_path()));
    } else {
      EXPECT_EQ(IniAsWritten(c.ini_after),
                IniAsWritten(box.ReadFile(box.ini_path())));
    }
    EXPECT_EQ(c.output.empty() ? kOldOutput : c.output,
              box.ReadFile(box.in_bin("out.txt")));
  }
}

// The output file's folder takes no new file (mode 0555): a new output file
// cannot be created, and an existing one that may be written is rewritten
// in place, longer or shorter than before.
TEST(RobustnessE2E, ReadOnlyOutputFolder) {
  if (!TevoSandbox::Supports(Feature::kFileModes)) {
    GTEST_SKIP() << kNoFolderModes;
  }
  const auto user = Unprivileged();
  const struct {
    const char* name;
    std::optional<std::string> old_output;
    int exit_code;
  } kCases[] = {
      {"no output file yet", std::nullopt, 3},
      {"a shorter one", "old\r\n", 0},
      {"a longer one", std::string(500, 'o'), 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TevoSandbox box;
    std::string ini = kIni;
    ini.replace(ini.find("out.txt"), 7, "sub/out.txt");
    box.WriteIni(ini);
    const std::string sub = box.bin() + "/sub";
    ASSERT_TRUE(fs::create_directory(sub));
    if (c.old_output) TevoSandbox::WriteFile(sub + "/out.txt", *c.old_output);
    box.WriteReports(Reports(), 2024, 3, 5, 10, 45);
    PrepareFor(box, user);
    fs::permissions(sub, fs::perms(0555));
    RunOptions options;
    options.run_as = user;
    const RunResult result = box.Run(options);
    ExpectCleanEnd(result, box.bin());
    EXPECT_EQ("", StandIns(sub));
    EXPECT_EQ(c.exit_code, result.exit_code);
    if (c.exit_code == 3) {
      EXPECT_EQ(kDataLines + ("EFCreateError: Cannot create file \"" + sub +
                              "/out.txt\". Permission denied\r\n"),
                result.out);
      EXPECT_EQ(ini, box.ReadFile(box.ini_path()));
      EXPECT_EQ("", TevoSandbox::ListFolder(sub));
    } else {
      EXPECT_EQ(kDataLines, result.out);
      std::string ini_after = kIniAfter;
      ini_after.replace(ini_after.find("out.txt"), 7, "sub/out.txt");
      EXPECT_EQ(ini_after, box.ReadFile(box.ini_path()));
      EXPECT_EQ(std::string(kBom) + kOutputLines,
                box.ReadFile(sub + "/out.txt"));
    }
  }
}

// The executable's folder takes no new file: an existing tevo.ini that may
// be written is rewritten in place; a missing one cannot be created. The
// output file lives in a writable folder, so that only tevo.ini is in the
// way.
TEST(RobustnessE2E, ReadOnlySettingsFolder) {
  if (!TevoSandbox::Supports(Feature::kFileModes)) {
    GTEST_SKIP() << kNoFolderModes;
  }
  const auto user = Unprivileged();
  std::string ini = kIni;
  ini.replace(ini.find("out.txt"), 7, "sub/out.txt");
  std::string ini_after = kIniAfter;
  ini_after.replace(ini_after.find("out.txt"), 7, "sub/out.txt");
  for (const bool exists : {true, false}) {
    SCOPED_TRACE(exists ? "tevo.ini there" : "no tevo.ini");
    TevoSandbox box;
    if (exists) box.WriteIni(ini);
    const std::string sub = box.bin() + "/sub";
    ASSERT_TRUE(fs::create_directory(sub));
    box.WriteReports(Reports(), 2024, 3, 5, 10, 45);
    PrepareFor(box, user);
    fs::permissions(box.bin(), fs::perms(0555));
    RunOptions options;
    options.run_as = user;
    const RunResult result = box.Run(options);
    ExpectCleanEnd(result, box.bin());
    EXPECT_EQ("", StandIns(sub));
    if (exists) {
      EXPECT_EQ(0, result.exit_code);
      EXPECT_EQ(kDataLines, result.out);
      EXPECT_EQ(ini_after, box.ReadFile(box.ini_path()));
      EXPECT_EQ(std::string(kBom) + kOutputLines,
                box.ReadFile(sub + "/out.txt"));
      EXPECT_EQ("sub tevo tevo.ini", TevoSandbox::ListFolder(box.bin()));
    } else {
      // Every setting has its default: all lines shown, no output file.
      EXPECT_EQ(3, result.exit_code);
      EXPECT_TRUE(result.out.ends_with(
          "EIniFileException: Unable to write to " + box.ini_path() + "\r\n"))
          << result.out;
      EXPECT_EQ("sub tevo", TevoSandbox::ListFolder(box.bin()));
      EXPECT_EQ("", TevoSandbox::ListFolder(sub));
    }
  }
}

// tevo.ini is a link into a folder that is gone: it reads as missing, and
// the write fails without creating anything.
TEST(RobustnessE2E, SettingsFileInAMissingFolder) {
  if (!TevoSandbox::Supports(Feature::kSymbolicLinks)) {
    GTEST_SKIP() << "no symbolic links that an unprivileged test can make here";
  }
  TevoSandbox box;
  fs::create_symlink("../gone/tevo.ini", box.ini_path());
  box.WriteReports(Reports(), 2024, 3, 5, 10, 45);
  const RunResult result = box.Run();
  ExpectCleanEnd(result, box.bin());
  EXPECT_EQ(3, result.exit_code);
  EXPECT_TRUE(result.out.ends_with(
      "\r\nEIniFileException: Unable to write to " + box.ini_path() + "\r\n"))
      << result.out;
  EXPECT_EQ(std::string(kExe) + " tevo.ini",
            TevoSandbox::ListFolder(box.bin()));
  EXPECT_EQ("bin work", TevoSandbox::ListFolder(box.root()));
}

// A symbolic link in a world-writable folder with the sticky bit, made by
// another user, in place of the output file or tevo.ini: tevo follows it
// only where the kernel would (fs.protected_symlinks), so that nobody can
// make a run by root replace a file of root's through /tmp. Links of the
// user running tevo or of the folder's owner, and links in folders without
// the sticky bit, are followed as ever.
TEST(RobustnessE2E, LinksOfOthersInSharedFolders) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no world-writable folders with the sticky bit";
#else
  if (!TevoSandbox::RunAsRoot()) {
    GTEST_SKIP() << "a link owned by another user needs root to make";
  }
  constexpr unsigned kNobody = 65534;
  const struct {
    const char* name;
    mode_t folder_mode;
    unsigned folder_owner;
    unsigned link_owner;
    bool followed;
  } kCases[] = {
      {"another user's link", 01777, 0, kNobody, false},
      {"the user's own link", 01777, 0, 0, true},
      {"the folder owner's link", 01777, kNobody, kNobody, true},
      {"no sticky bit", 0777, 0, kNobody, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TevoSandbox box;
    const std::string shared = box.root() + "/shared";
    fs::create_directory(shared);
    ASSERT_EQ(0, chmod(shared.c_str(), c.folder_mode));
    ASSERT_EQ(0, chown(shared.c_str(), c.folder_owner, c.folder_owner));
    TevoSandbox::WriteFile(shared + "/victim.txt", "victim\n");
    fs::create_symlink("victim.txt", shared + "/out.txt");
    ASSERT_EQ(
        0, lchown((shared + "/out.txt").c_str(), c.link_owner, c.link_owner));
    const std::string ini =
        "[main]\nConfShowInfo=0\nTemplate=%dt% %te% %dp%\nOutFileName=" +
        shared + "/out.txt\nLastMeasureTime=03/05/24 09:00:00\n";
    box.WriteIni(ini);
    box.WriteReports(Reports(), 2024, 3, 5, 10, 45);

    const RunResult result = box.Run();
    EXPECT_TRUE(fs::is_symlink(shared + "/out.txt"));
    EXPECT_EQ("out.txt victim.txt", TevoSandbox::ListFolder(shared));
    if (c.followed) {
      EXPECT_EQ(0, result.exit_code) << result.out;
      EXPECT_EQ(std::string(kBom) + kOutputLines,
                box.ReadFile(shared + "/victim.txt"));
      EXPECT_NE(ini, box.ReadFile(box.ini_path()));
    } else {
      EXPECT_EQ(3, result.exit_code);
      EXPECT_TRUE(
          result.out.ends_with("\r\nEFCreateError: Cannot create file "
                               "\"" +
                               shared + "/out.txt\". Permission denied\r\n"))
          << result.out;
      EXPECT_EQ("victim\n", box.ReadFile(shared + "/victim.txt"));
      EXPECT_EQ(ini, box.ReadFile(box.ini_path()));
    }
  }

  // tevo.ini itself, a link of another user's in a shared folder.
  TevoSandbox box;
  ASSERT_EQ(0, chmod(box.bin().c_str(), 01777));
  TevoSandbox::WriteFile(box.in_bin("victim.ini"), kIni);
  fs::create_symlink("victim.ini", box.ini_path());
  ASSERT_EQ(0, lchown(box.ini_path().c_str(), kNobody, kNobody));
  box.WriteReports(Reports(), 2024, 3, 5, 10, 45);
  const RunResult result = box.Run();
  EXPECT_EQ(3, result.exit_code);
  EXPECT_TRUE(result.out.ends_with(
      "\r\nEIniFileException: Unable to write to " + box.ini_path() + "\r\n"))
      << result.out;
  EXPECT_EQ(kIni, box.ReadFile(box.in_bin("victim.ini")));
  EXPECT_TRUE(fs::is_symlink(box.ini_path()));
  EXPECT_EQ(std::string(kExe) + " tevo.ini victim.ini",
            TevoSandbox::ListFolder(box.bin()));
#endif
}

// A disk that fills up while tevo.ini is written (RLIMIT_FSIZE stands in
// for it): the output file is small enough to be staged, tevo.ini is not.
// Neither file changes, and nothing is left behind.
TEST(RobustnessE2E, FullDiskWhileTheSettingsFileIsWritten) {
  if (!TevoSandbox::Supports(Feature::kFileSizeLimit)) {
    GTEST_SKIP() << "no per-process file size limit to fill the disk with";
  }
  TevoSandbox box;
  const std::string ini =
      std::string(kIni) + "; " + std::string(3000, 'c') + "\n";
  box.WriteIni(ini);
  TevoSandbox::WriteFile(box.in_bin("out.txt"), kOldOutput);
  box.WriteReports(Reports(), 2024, 3, 5, 10, 45);
  RunOptions options;
  options.file_size_limit = 1000;  // the output is 105 bytes, tevo.ini 3 KB
  const RunResult result = box.Run(options);
  ExpectCleanEnd(result, box.bin());
  EXPECT_EQ(3, result.exit_code);
  EXPECT_EQ(std::string(kDataLines) + "EIniFileException: Unable to write to " +
                box.ini_path() + "\r\n",
            result.out);
  EXPECT_EQ(ini, box.ReadFile(box.ini_path()));
  EXPECT_EQ(kOldOutput, box.ReadFile(box.in_bin("out.txt")));
  EXPECT_EQ("out.txt tevo tevo.ini", TevoSandbox::ListFolder(box.bin()));
}

// A file rewritten in place, in a folder that takes no new file, has to
// grow on a full disk (RLIMIT_FSIZE stands in for it): the run fails before
// either file changes, and the next run, with room, takes the same
// measurements. The output file is sub/out.txt, so that tevo.ini and the
// output file can be in folders of different modes.
TEST(RobustnessE2E, FullDiskWhileAFileIsRewrittenInPlace) {
  if (!TevoSandbox::Supports(Feature::kFileSizeLimit) ||
      !TevoSandbox::Supports(Feature::kFileModes)) {
    GTEST_SKIP() << "no per-process file size limit to fill the disk with, "
                    "and no folder that takes no new file";
  }
  const auto user = Unprivileged();
  const std::string reports_ini =
      "[main]\nConfShowInfo=0\nTemplate=%dt% %te% %dp%\n"
      "OutFileName=sub/out.txt\n";
  // No LastMeasureTime yet: its line goes in before the other section, so
  // tevo.ini grows and its tail moves.
  const std::string other = "\n[other]\n; " + std::string(200, 'c') + "\n";
  const std::string padded_template = "%dt% %te% %dp% " + std::string(100, 'x');
  std::string long_lines;
  for (const char* line :
       {"2024-03-05T10:30:00.000Z 13 -02 ", "2024-03-05T10:00:00.000Z 12 -02 ",
        "2024-03-05T09:30:00.000Z 11 -01 "}) {
    long_lines += line + std::string(100, 'x') + " \r\n";
  }
  const struct {
    const char* name;
    fs::perms bin_mode, sub_mode;
    std::string ini;
    std::string ini_after;  // once there is room
    std::optional<std::string> old_output;
    std::string output_after;  // once there is room
    std::string error_line;    // after the data lines
  } kCases[] = {
      {"tevo.ini", fs::perms(0555), fs::perms(0755), reports_ini + other,
       reports_ini + "LastMeasureTime=03/05/24 10:30:00\n" + other,
       std::nullopt, std::string(kBom) + kOutputLines,
       "EIniFileException: Unable to write to "},
      {"the output file", fs::perms(0755), fs::perms(0555),
       "[main]\nConfShowInfo=0\nTemplate=" + padded_template +
           "\nOutFileName=sub/out.txt\nLastMeasureTime=03/05/24 09:00:00\n",
       "[main]\nConfShowInfo=0\nTemplate=" + padded_template +
           "\nOutFileName=sub/out.txt\nLastMeasureTime=03/05/24 10:30:00\n",
       "old\r\n", std::string(kBom) + long_lines,
       "EWriteError: Stream write error\r\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TevoSandbox box;
    box.WriteIni(c.ini);
    const std::string sub = box.bin() + "/sub";
    const std::string output = sub + "/out.txt";
    ASSERT_TRUE(fs::create_directory(sub));
    if (c.old_output) TevoSandbox::WriteFile(output, *c.old_output);
    box.WriteReports(Reports(), 2024, 3, 5, 10, 45);
    PrepareFor(box, user);
    fs::permissions(box.bin(), c.bin_mode);
    fs::permissions(sub, c.sub_mode);

    // Room for whichever file goes through a temporary file, not for the
    // one that grows in place.
    RunOptions options;
    options.run_as = user;
    if (c.old_output) {
      ASSERT_LT(c.ini_after.size(), 300u);
      ASSERT_GT(c.output_after.size(), 300u);
      options.file_size_limit = 300;
    } else {
      ASSERT_LT(c.output_after.size(), c.ini.size());
      options.file_size_limit = c.ini.size() + 10;
    }
    const RunResult failed = box.Run(options);
    ExpectCleanEnd(failed, box.bin());
    EXPECT_EQ("", StandIns(sub));
    EXPECT_EQ(3, failed.exit_code);
    std::string error_line = c.error_line;
    if (!c.old_output) error_line += box.ini_path() + "\r\n";
    EXPECT_EQ(kDataLines + error_line, failed.out);
    EXPECT_EQ(c.ini, box.ReadFile(box.ini_path()));
    EXPECT_EQ(c.old_output, box.ReadFile(output));

    options.file_size_limit.reset();
    const RunResult next = box.Run(options);
    ExpectCleanEnd(next, box.bin());
    EXPECT_EQ("", StandIns(sub));
    EXPECT_EQ(0, next.exit_code);
    EXPECT_EQ(kDataLines, next.out);
    EXPECT_EQ(c.ini_after, box.ReadFile(box.ini_path()));
    EXPECT_EQ(c.output_after, box.ReadFile(output));
  }
}

// LastMeasureTime is stored in the writer's regional format, which another
// locale reads as another time or not at all. The record beside tevo.ini
// holds the value that text stands for: a run under another locale reads
// the text as tevo wrote it, says so once on standard error, and takes only
// what is new. A text edited by hand in between is read as regional text,
// as always, and nothing is said of the locale.
TEST(RobustnessE2E, LastMeasureTimeWrittenUnderAnotherLocale) {
  const struct {
    const char* writer;
    const char* reader;
  } kCases[] = {
      {"C.UTF-8", "de_DE.UTF-8"},     {"en_GB.UTF-8", "C"},
      {"en_US.UTF-8", "ja_JP.UTF-8"}, {"de_DE.UTF-8", "en_US.UTF-8"},
      {"en_GB.UTF-8", "en_US.UTF-8"},
  };
  const std::string kNewer =
      "ZZZZ 051100Z 26012KT 14/M02 Q1014\n"
      "ZZZZ 051130Z 26012KT 15/M02 Q1014\n"
      "ZZZZ 051200Z 26013KT 1";
  const std::string kNewOutput =
      "2024-03-05T11:30:00.000Z 15 -02 \r\n"
      "2024-03-05T11:00:00.000Z 14 -02 \r\n";
  for (const bool edited : {false, true}) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(c.writer) + " then " + c.reader +
                   (edited ? ", edited by hand between" : ""));
      if (!TevoSandbox::HasLocale(c.writer) ||
          !TevoSandbox::HasLocale(c.reader)) {
        GTEST_SKIP() << c.writer << " or " << c.reader << " is not installed";
      }
      TevoSandbox box;
      const std::string ini =
          "[main]\nConfShowData=0\nConfShowInfo=0\n"
          "Template=%dt% %te% %dp%\nOutFileName=out.txt\n";
      box.WriteIni(ini);
      box.WriteReports(Reports(), 2024, 3, 5, 10, 45);
      RunOptions options;
      options.locale = c.writer;
      const RunResult first = box.Run(options);
      ExpectCleanEnd(first, box.bin());
      ASSERT_EQ(0, first.exit_code);
      EXPECT_EQ("", first.err);
      const std::string written = *box.ReadFile(box.ini_path());
      if (edited) {
        // An empty value reads as none under every locale.
        box.WriteIni(ini + "LastMeasureTime=\n");
      }

      box.WriteReports(std::string(kThreeReports) + kNewer, 2024, 3, 5, 12, 10);
      options.locale = c.reader;
      const RunResult second = box.Run(options);
      ExpectCleanEnd(second, box.bin());
      EXPECT_EQ(0, second.exit_code);
      const std::string output = *box.ReadFile(box.in_bin("out.txt"));
      // A new output file is marked where the reader's encoding is UTF-8.
      const std::string bom =
          std::string_view(c.reader).ends_with(".UTF-8") ? kBom : "";
      if (edited) {
        EXPECT_EQ("", second.err);
        EXPECT_EQ(bom + kNewOutput + kOutputLines, output);
      } else {
        const std::string said = "tevo: tevo.ini was written under the locale ";
        const std::string why =
            "; its LastMeasureTime is read as tevo wrote it\n";
#ifdef _WIN32
        // Windows names the locale its own way ("de-DE"), and may give two
        // of these the same one.
        if (!second.err.empty()) {
          EXPECT_TRUE(second.err.starts_with(said)) << second.err;
          EXPECT_TRUE(second.err.ends_with(why)) << second.err;
          EXPECT_EQ(second.err.find('\n'), second.err.size() - 1);
        }
#else
        EXPECT_EQ(said + c.writer + why, second.err);
#endif
        EXPECT_EQ(bom + kNewOutput, output);
      }
      // Stored in the reader's format: its own next run reads it back and
      // finds nothing new, without a word on standard error.
      EXPECT_NE(written, *box.ReadFile(box.ini_path()));
      const RunResult third = box.Run(options);
      EXPECT_EQ(2, third.exit_code);
      EXPECT_EQ("", third.err);
    }
  }
}

// A feed that rewrites a month of half-hourly reports in place leaves, for
// a moment, only its first lines in data.metar; their day, hour and minute
// match the slots just after LastMeasureTime. Such a file does not go on
// from the line taken last in LastMeasureTime's slot, so the run takes
// nothing; the whole file, once there, is taken as usual. A feed that
// corrects that very line in place stops one run only: the next run that
// meets the same file takes what is new.
// A long history of a feed, every line its own: the first run takes it up
// to 2024-02-01 00:00; then the file comes as a feed leaves it. A file that
// does not go on from the reports taken (only the first lines of a history
// rewritten in place, January's days and hours matching February's slots)
// stops every run that meets it, however often, until the whole file is
// there or --accept-file takes it as it is; a file whose last report taken
// was corrected in place goes on at once.
TEST(RobustnessE2E, AFileThatDoesNotContinueWhatWasTakenTakesNothing) {
  // Half-hourly from 2024-01-01 00:00 (step 0), each line its own.
  const auto line = [](int step, const char* group = "10/05") {
    const int minutes = step * 30;
    const int day = minutes / (24 * 60);
    char text[64];
    std::snprintf(text, sizeof text, "ZZZZ %02d%02d%02dZ 24010KT %s Q%04d\n",
                  day % 31 + 1, minutes / 60 % 24, minutes % 60, group,
                  1000 + step % 1000);
    return std::string(text);
  };
  constexpr int kFeb1 = 31 * 48;  // 2024-02-01 00:00
  const auto history = [&](int from, int to) {
    std::string lines;
    for (int step = from; step <= to; ++step) lines += line(step);
    return lines;
  };
  // The output line of step `step` in February, with temperature `te`.
  const auto out = [](int step, const char* te = "10") {
    const int minutes = (step - kFeb1) * 30;
    char text[64];
    std::snprintf(text, sizeof text, "2024-02-01T%02d:%02d:00.000Z %s \r\n",
                  minutes / 60, minutes % 60, te);
    return std::string(text);
  };
  const std::string kStopped =
      "tevo: data.metar does not continue the reports taken before: the "
      "report in the slot of LastMeasureTime is not the one taken last, nor a "
      "correction of it, as when a writer has rewritten only the first part "
      "of the file yet; nothing is taken from it while it stays so. To take "
      "what is new in it as it is, run tevo once with --accept-file\n";
  const std::string kAccepted =
      "tevo: data.metar does not continue the reports taken before; what is "
      "new in it is taken as it is (--accept-file)\n";
  const std::string ini =
      "[main]\nConfShowInfo=0\nConfShowData=0\nTemplate=%dt% %te%\n"
      "OutFileName=out.txt\nHistoryFileName=history.txt\n";

  // A step of a case: data.metar as the feed left it, its time (minutes
  // after 2024-02-01 00:00), the arguments, and what the run must give.
  struct Step {
    std::string reports;
    int minutes;
    std::vector<std::string> arguments;
    int exit_code;
    std::string err;
    // The output file after the run; none where it stays as it was.
    std::optional<std::string> output;
    std::string added;   // to the history by the run
    const char* stored;  // LastMeasureTime after the run
  };
  const std::optional<std::string> first;  // as the run before left it
  const struct {
    const char* name;
    std::vector<Step> steps;
  } kCases[] = {
      {"a month rewritten in place, its first lines there for 1, 2, 5 runs, "
       "then whole",
       {{history(0, 6), 70, {}, 1, kStopped, first, "", "02/01/24"},
        {history(0, 6), 75, {}, 1, kStopped, first, "", "02/01/24"},
        {history(0, 6), 80, {}, 1, kStopped, first, "", "02/01/24"},
        {history(0, 6), 85, {}, 1, kStopped, first, "", "02/01/24"},
        {history(0, 6), 90, {}, 1, kStopped, first, "", "02/01/24"},
        {history(0, kFeb1 + 2),
         80,
         {},
         0,
         "",
         std::string(kBom) + out(kFeb1 + 2) + out(kFeb1 + 1),
         out(kFeb1 + 1) + out(kFeb1 + 2),
         "02/01/24 01:00:00"}}},
      {"its first lines taken as they are",
       {{history(0, 6), 70, {}, 1, kStopped, first, "", "02/01/24"},
        // Taken as it is: January's lines of 00:30 and 01:00, in February's
        // slots, the rest (their slots ahead of the file's time) passed over.
        {history(0, 6),
         70,
         {"--accept-file"},
         0,
         kAccepted +
             "tevo: 4 of the 7 reports visited were passed over: their times "
             "lie after data.metar's last-write time, or far before it; its "
             "writer should give the file the time of its newest report (see "
             "examples/feeds/copy-keeping-time.sh)\n",
         std::string(kBom) + out(kFeb1 + 2) + out(kFeb1 + 1),
         out(kFeb1 + 1) + out(kFeb1 + 2),
         "02/01/24 01:00:00"}}},
      {"the last report corrected in place, rewritten every poll",
       {{history(0, kFeb1 - 1) + line(kFeb1, "11/04") + line(kFeb1 + 1),
         40,
         {},
         0,
         "",
         std::string(kBom) + out(kFeb1 + 1),
         out(kFeb1 + 1),
         "02/01/24 00:30:00"},
        {history(0, kFeb1 - 1) + line(kFeb1, "11/04") + line(kFeb1 + 1) +
             line(kFeb1 + 2),
         70,
         {},
         0,
         "",
         std::string(kBom) + out(kFeb1 + 2),
         out(kFeb1 + 2),
         "02/01/24 01:00:00"}}},
      {"the last two reports corrected",
       {{history(0, kFeb1 - 2) + line(kFeb1 - 1, "09/05") +
             line(kFeb1, "11/04") + line(kFeb1 + 1),
         40,
         {},
         1,
         kStopped,
         first,
         "",
         "02/01/24"},
        {history(0, kFeb1 - 2) + line(kFeb1 - 1, "09/05") +
             line(kFeb1, "11/04") + line(kFeb1 + 1),
         40,
         {"--accept-file"},
         0,
         kAccepted,
         std::string(kBom) + out(kFeb1 + 1),
         out(kFeb1 + 1),
         "02/01/24 00:30:00"}}},
  };
  for (const auto& c : kCases) {
    TevoSandbox box;
    box.WriteIni(ini);
    box.WriteReports(history(0, kFeb1) + "ZZZZ 0100", 2024, 2, 1, 0, 10);
    const RunResult taken = box.Run();
    ASSERT_EQ(0, taken.exit_code) << taken.err;
    std::string history_now = *box.ReadFile(box.in_bin("history.txt"));
    std::string output_now = *box.ReadFile(box.in_bin("out.txt"));
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      SCOPED_TRACE(std::string(c.name) + ", run " + std::to_string(i + 1));
      box.WriteReports(step.reports + "ZZZZ 0", 2024, 2, 1, step.minutes / 60,
                       step.minutes % 60);
      RunOptions options;
      options.arguments = step.arguments;
      const RunResult result = box.Run(options);
      ExpectCleanEnd(result, box.bin());
      EXPECT_EQ(step.exit_code, result.exit_code);
      EXPECT_EQ("", result.out);
      EXPECT_EQ(step.err, result.err);
      if (step.output) output_now = *step.output;
      // Compared whole, not shown: the first run's output is a month long.
      EXPECT_TRUE(output_now == box.ReadFile(box.in_bin("out.txt")))
          << box.ReadFile(box.in_bin("out.txt"))->substr(0, 200);
      history_now += step.added;
      EXPECT_TRUE(history_now == box.ReadFile(box.in_bin("history.txt")))
          << box.ReadFile(box.in_bin("history.txt"))
                 ->substr(history_now.size() - step.added.size());
      // As the tests' locale writes it: Windows' en-US has its own form.
      const std::string posix = step.stored;
      const std::string stored = Platformed<std::string>(
          posix, posix == "02/01/24"            ? "2/1/2024"
                 : posix == "02/01/24 00:30:00" ? "2/1/2024 12:30:00 AM"
                                                : "2/1/2024 1:00:00 AM");
      const std::optional<std::string> written =
          IniAsWritten(box.ReadFile(box.ini_path()));
      EXPECT_NE(
          std::string::npos,
          written->find(Platformed("LastMeasureTime=", "lastmeasuretime=") +
                        stored + "\n"))
          << *written;
      // A strict run that meets the same stops with 4, taking nothing; the
      // check says why, and what --accept-file would take.
      if (step.exit_code == 1) {
        RunOptions check;
        check.arguments = {"--check"};
        const RunResult checked = box.Run(check);
        EXPECT_EQ(4, checked.exit_code);
        EXPECT_NE(std::string::npos,
                  checked.out.find("Needs attention: data.metar does not "
                                   "continue the reports taken before: "))
            << checked.out;
        EXPECT_NE(std::string::npos,
                  checked.out.find(
                      "The next run takes nothing: data.metar does not "
                      "continue the reports taken before; with --accept-file "
                      "it takes "))
            << checked.out;
        options.arguments.push_back("--strict");
        EXPECT_EQ(4, box.Run(options).exit_code);
        EXPECT_TRUE(history_now == box.ReadFile(box.in_bin("history.txt")));
      }
    }
  }
}

// The newest line taken was the first of its file: corrected in place, it
// has no line above, as it had none, and the file goes on.
TEST(RobustnessE2E, ACorrectionOfTheFirstLineGoesOn) {
  TevoSandbox box;
  box.WriteIni(
      "[main]\nConfShowInfo=0\nConfShowData=0\nTemplate=%dt% %te%\n"
      "OutFileName=out.txt\n");
  box.WriteReports("ZZZZ 051000Z 12/M02\nlast\n", 2024, 3, 5, 10, 15);
  ASSERT_EQ(0, box.Run().exit_code);
  box.WriteReports("ZZZZ 051000Z COR 13/M02\nZZZZ 051030Z 14/M02\nlast\n", 2024,
                   3, 5, 10, 45);
  const RunResult result = box.Run();
  EXPECT_EQ(0, result.exit_code) << result.err;
  EXPECT_EQ("", result.err);
  EXPECT_EQ(std::string(kBom) + "2024-03-05T10:30:00.000Z 14 \r\n",
            box.ReadFile(box.in_bin("out.txt")));
}

}  // namespace
}  // namespace tevo::testing
