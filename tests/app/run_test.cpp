#include "app/run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/date_time.h"
#include "common/text.h"
#include "fake_platform.h"
#include "output/timestamp_text.h"

namespace tevo {
namespace {

constexpr char16_t kIni[] = u"/opt/tevo/tevo.ini";
constexpr char16_t kOut[] = u"/opt/tevo/out.txt";
constexpr char16_t kReports[] = u"/work/data.metar";
// 2024-03-05 10:45 UTC.
constexpr int64_t kFileTime = 1709635500000;

class RunTest : public ::testing::Test {
 protected:
  RunTest() {
    platform_.files[kIni] =
        "[main]\nConfShowInfo=0\nTemplate=%dt% %te%\nOutFileName=out.txt\n";
    platform_.files[kOut] = "old output";
    platform_.files[kReports] =
        "ZZZZ 051000Z 25010KT 12/M02 Q1014\nZZZZ 051030Z 13/M02\n";
    platform_.write_times_unix_ms[kReports] = kFileTime;
  }

  testing::FakePlatform platform_;
};

TEST_F(RunTest, TakesTheMeasurement) {
  EXPECT_EQ(0, RunTevo(platform_));
  EXPECT_EQ("2024-03-05T10:00:00.000Z, 12, -02\r\n", platform_.stdout_bytes);
  EXPECT_EQ(
      "\xEF\xBB\xBF"
      "2024-03-05T10:00:00.000Z 12 \r\n",
      platform_.files[kOut]);
  EXPECT_NE(std::string::npos,
            platform_.files[kIni].find("LastMeasureTime=3/5/24 10:00:00 am"));
}

// tevo.ini is read once for the settings; a run that stores LastMeasureTime
// reads it again for the write, so that a hand edit made meanwhile is kept.
TEST_F(RunTest, ReadsTheSettingsFileOnceBeforeItsWrite) {
  const struct {
    const char* last_measure_time;
    int exit_code;
    int reads;
  } kCases[] = {
      {"", 0, 2},
      {"3/5/24 10:00:00 am", 2, 1},  // nothing new in the file
      {"3/5/24 10:30:00 am", 1, 1},  // the file is not newer
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.last_measure_time);
    testing::FakePlatform platform = platform_;
    if (*c.last_measure_time) {
      platform.files[kIni] +=
          std::string("LastMeasureTime=") + c.last_measure_time + "\n";
    }
    EXPECT_EQ(c.exit_code, RunTevo(platform));
    EXPECT_EQ(c.reads, platform.whole_reads[kIni]);
  }
}

// Each failure of a file step leaves both files as they were and names the
// failure in the error line.
TEST_F(RunTest, FailedFileStepsChangeNothing) {
  const std::string ini_before = platform_.files[kIni];
  const struct {
    const char* name;
    int testing::FakePlatform::*failure;
    const char* line;
  } kCases[] = {
      {"output cannot be created", &testing::FakePlatform::fail_stage_create,
       "EFCreateError: Cannot create file \"/opt/tevo/out.txt\". error 13\r\n"},
      {"output write stops half-way", &testing::FakePlatform::fail_stage_write,
       "EWriteError: Stream write error\r\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    testing::FakePlatform platform = platform_;
    platform.*c.failure = EACCES;
    EXPECT_EQ(3, RunTevo(platform));
    EXPECT_EQ(std::string(c.line),
              platform.stdout_bytes.substr(platform.stdout_bytes.find("E")));
    EXPECT_EQ(ini_before, platform.files[kIni]);
    EXPECT_EQ("old output", platform.files[kOut]);
  }
}

TEST_F(RunTest, UnwritableStandardOutputStopsBeforeAnyFileChanges) {
  const std::string ini_before = platform_.files[kIni];
  platform_.fail_stdout = EPIPE;
  EXPECT_EQ(3, RunTevo(platform_));
  EXPECT_EQ("tevo: EInOutError: Cannot write to standard output. error 32\n",
            platform_.stderr_bytes);
  EXPECT_EQ(ini_before, platform_.files[kIni]);
  EXPECT_EQ("old output", platform_.files[kOut]);
}

// A dry run prints and exits as a run whose files can be written, and
// neither writes nor tries them: here they could not be created at all.
TEST_F(RunTest, DryRunEndsAsARealRunWithoutTryingTheFiles) {
  const struct {
    const char* name;
    std::string ini;
    std::string reports;
    bool no_report_file;
    int exit_code;
  } kCases[] = {
      {"measurements taken", "[main]\nTemplate=%dt%\nOutFileName=out.txt\n", "",
       false, 0},
      {"taken, no output file", "[main]\n", "", false, 0},
      {"stopped at the gate", "[main]\nLastMeasureTime=03/05/24 10:30:00\n", "",
       false, 1},
      {"all seen earlier", "[main]\nLastMeasureTime=03/05/24 10:00:00\n", "",
       false, 2},
      {"no report file", "[main]\n", "", true, 2},
      {"a report line that cannot be read", "[main]\nOutFileName=out.txt\n",
       "ZZZZ xx1000Z 12/M02\nlast\n", false, 3},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    testing::FakePlatform real = platform_;
    real.files[kIni] = c.ini;
    if (!c.reports.empty()) real.files[kReports] = c.reports;
    if (c.no_report_file) real.write_times_unix_ms.clear();
    testing::FakePlatform dry = real;
    dry.fail_stage_create = EACCES;
    dry.fail_stage_write = ENOSPC;

    EXPECT_EQ(c.exit_code, RunTevo(real));
    EXPECT_EQ(c.exit_code, RunTevo(dry, {.dry_run = true}));
    EXPECT_EQ(real.stdout_bytes, dry.stdout_bytes);
    // What a run says of its settings and reports, and nothing of files.
    EXPECT_EQ(real.stderr_bytes, dry.stderr_bytes);
    EXPECT_EQ(platform_.files[kOut], dry.files[kOut]);
    EXPECT_EQ(c.ini, dry.files[kIni]);
    EXPECT_FALSE(dry.files.contains(u"/opt/tevo/.tevo.ini.tevo-state"));
    EXPECT_EQ(c.exit_code == 0,
              real.files.contains(u"/opt/tevo/.tevo.ini.tevo-state"));
  }
}

TEST_F(RunTest, NoReportFileFinishesWithTwo) {
  platform_.write_times_unix_ms.clear();
  const std::string ini_before = platform_.files[kIni];
  EXPECT_EQ(2, RunTevo(platform_));
  EXPECT_EQ("", platform_.stdout_bytes);
  EXPECT_EQ(ini_before, platform_.files[kIni]);
}

// Output of more than one block goes into the output file's stand-in while
// the scan goes on: a failure there must still change nothing, and a bad
// report line met later must still be the one the run names.
class LargeOutputTest : public RunTest {
 protected:
  static constexpr int kLines = 2000;

  LargeOutputTest() {
    // Half-hourly reports up to 2024-03-05 10:00, each in its own slot; a
    // long template makes their output far larger than one block.
    platform_.files[kIni] =
        "[main]\nConfShowInfo=0\nConfShowData=0\nOutFileName=out.txt\n"
        "Template=%dt% %te% " +
        std::string(100, 'x') + "\n";
    std::string reports;
    for (int i = kLines - 1; i >= 0; --i) {
      const CalendarFields slot = ToFields(SlotBack(i));
      char group[16];
      std::snprintf(group, sizeof group, "%02d%02d%02dZ", slot.day, slot.hour,
                    slot.minute);
      reports += "ZZZZ " + std::string(group) + " 12/M02\n";
    }
    platform_.files[kReports] = reports + "ZZZZ 0510";
  }

  // The slot `steps` half hours before 2024-03-05 10:00.
  static DateTime SlotBack(int steps) {
    return FromMsCount(ToMsCount(FromFields({2024, 3, 5, 10, 0, 0, 0})) -
                       int64_t{steps} * 30 * 60'000);
  }
};

TEST_F(LargeOutputTest, IsWrittenWhole) {
  EXPECT_EQ(0, RunTevo(platform_));
  std::string expected = "\xEF\xBB\xBF";
  for (int i = 0; i < kLines; ++i) {
    expected += ToUtf8(TimestampText(SlotBack(i))) + " 12 " +
                std::string(100, 'x') + " \r\n";
  }
  EXPECT_EQ(expected, platform_.files[kOut]);
}

TEST_F(LargeOutputTest, FailuresWaitForTheEndOfTheScan) {
  const struct {
    const char* name;
    int testing::FakePlatform::*failure;
    bool bad_first_line;
    const char* line;
  } kCases[] = {
      {"output cannot be created", &testing::FakePlatform::fail_stage_create,
       false,
       "EFCreateError: Cannot create file \"/opt/tevo/out.txt\". error 13"},
      {"output write fails", &testing::FakePlatform::fail_stage_write, false,
       "EWriteError: Stream write error"},
      {"bad line after a failed create",
       &testing::FakePlatform::fail_stage_create, true,
       "EStringListError: List index out of bounds (1)"},
      {"bad line after a failed write",
       &testing::FakePlatform::fail_stage_write, true,
       "EStringListError: List index out of bounds (1)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    testing::FakePlatform platform = platform_;
    if (c.bad_first_line) {
      platform.files[kReports] = "ZZZZ\n" + platform.files[kReports];
    }
    platform.*c.failure = EACCES;
    EXPECT_EQ(3, RunTevo(platform));
    EXPECT_EQ(std::string(c.line) + "\r\n", platform.stdout_bytes);
    EXPECT_EQ(platform_.files[kIni], platform.files[kIni]);
    EXPECT_EQ("old output", platform.files[kOut]);
  }
}

// A writer that rewrites data.metar in place while a run reads it, between
// the forward pass and the reading back: the run takes nothing, says so,
// ends as a run that found nothing newer, and the next run takes the
// reports of the file as it is then. A line that the rewrite mixed up is no
// error of the file's.
TEST_F(RunTest, ReportFileChangedWhileReadIsLeftForTheNextRun) {
  const std::string kDone =
      "ZZZZ 051030Z 13/M03\nZZZZ 051100Z 14/M03\nZZZZ 0511";
  const struct {
    const char* name;
    std::string read;  // what the reading back meets
  } kCases[] = {
      {"new reports", kDone},
      {"half-written lines", std::string(60, 'Z')},
      {"lines of no report",
       [] {
         std::string lines;
         for (int i = 0; i < 40; ++i) lines += "Z\n";
         return lines;
       }()},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    testing::FakePlatform platform = platform_;
    platform.files[kIni] = "[main]\nTemplate=%dt% %te%\nOutFileName=out.txt\n";
    const std::string ini_before = platform.files[kIni];
    bool rewritten = false;
    platform.before_read_at = [&] {
      if (rewritten) return;
      rewritten = true;
      platform.files[kReports] = c.read;
    };
    EXPECT_EQ(1, RunTevo(platform));
    EXPECT_EQ(std::string::npos, platform.stdout_bytes.find("Error"));
    EXPECT_TRUE(platform.stdout_bytes.ends_with(
        "data.metar changed while it was read; nothing taken this time.\r\n"))
        << platform.stdout_bytes;
    EXPECT_EQ(ini_before, platform.files[kIni]);
    EXPECT_EQ("old output", platform.files[kOut]);
    EXPECT_EQ(platform.Names(),
              (std::vector<std::u16string>{kOut, kIni, kReports}));

    // The writer is done and gives the file its own time.
    platform.files[kReports] = kDone;
    platform.write_times_unix_ms[kReports] = kFileTime + 15 * 60'000;
    platform.stdout_bytes.clear();
    EXPECT_EQ(0, RunTevo(platform));
    EXPECT_EQ(
        "\xEF\xBB\xBF"
        "2024-03-05T11:00:00.000Z 14 \r\n"
        "2024-03-05T10:30:00.000Z 13 \r\n",
        platform.files[kOut]);
  }
}

// What a run cannot go on without ends it with an error line and exit
// code 3, never silently, and before any file is touched.
TEST_F(RunTest, FailuresThatAreNotTheFilesEndInAnErrorLine) {
  // A platform whose clock or locale gives out in a library's exception.
  class Throwing : public testing::FakePlatform {
   public:
    explicit Throwing(const testing::FakePlatform& fake, int kind)
        : FakePlatform(fake), kind_(kind) {}
    int CurrentLocalYear() override {
      if (kind_ == 1) throw std::length_error("basic_string::_M_create");
      if (kind_ == 2) throw 7;
      if (kind_ == 3) throw std::runtime_error("random_device::random_device");
      return FakePlatform::CurrentLocalYear();
    }

   private:
    int kind_;
  };
  const struct {
    const char* name;
    int throws;  // 0: nothing, 1 or 3: a std::exception, 2: anything else
    int fail_exe_folder;
    const char* line;
  } kCases[] = {
      {"the executable's folder cannot be found", 0, ENOENT,
       "EExeFolderError: Cannot find the folder of the running executable, "
       "where tevo.ini is. error 2\r\n"},
      {"a library's exception", 1, 0,
       "EUnexpectedError: basic_string::_M_create\r\n"},
      {"something else thrown", 2, 0,
       "EUnexpectedError: a failure of an unknown kind\r\n"},
      {"another library's exception", 3, 0,
       "EUnexpectedError: random_device::random_device\r\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Throwing platform(platform_, c.throws);
    platform.fail_exe_folder = c.fail_exe_folder;
    const auto files = platform.files;
    EXPECT_EQ(3, RunTevo(platform));
    EXPECT_EQ(c.line, platform.stdout_bytes);
    EXPECT_EQ(files, platform.files);
    EXPECT_EQ(0, platform.file_calls);
    EXPECT_TRUE(platform.calls.empty());  // not even the lock
  }
}

// A current folder that was removed under the run cannot be named: the
// error line says so rather than naming another file.
TEST_F(RunTest, CurrentFolderThatCannotBeNamedIsSaidInTheErrorLine) {
  platform_.fail_current_folder = ENOENT;
  EXPECT_EQ(2, RunTevo(platform_));  // no data.metar to be found
  platform_.write_times_unix_ms
      [u"<current folder unknown: error 2>/"
       u"data.metar"] = kFileTime;
  platform_.stdout_bytes.clear();
  EXPECT_EQ(3, RunTevo(platform_));
  EXPECT_EQ(
      "EFOpenError: Cannot open file \"<current folder unknown: error "
      "2>/data.metar\". error 2\r\n",
      platform_.stdout_bytes);
}

}  // namespace
}  // namespace tevo
