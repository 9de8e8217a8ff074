// The steps with which a run ends and the next one begins: the order in
// which the two files change, what a failure at each step leaves, and how
// the next run completes it.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "app/run.h"
#include "fake_platform.h"

namespace tevo {
namespace {

using testing::FakePlatform;

constexpr char16_t kIni[] = u"/opt/tevo/tevo.ini";
constexpr char16_t kOut[] = u"/opt/tevo/out.txt";
constexpr char16_t kParked[] = u"/opt/tevo/.out.txt.tevo-pending-202403051000";
constexpr char16_t kReports[] = u"/work/data.metar";
constexpr char16_t kState[] = u"/opt/tevo/.tevo.ini.tevo-state";
constexpr char kOldIni[] =
    "[main]\nConfShowInfo=0\nConfShowData=0\nTemplate=%dt% %te%\n"
    "OutFileName=out.txt\nLastMeasureTime=3/5/24 9:00:00 am\n";
constexpr char kNewIni[] =
    "[main]\nConfShowInfo=0\nConfShowData=0\nTemplate=%dt% %te%\n"
    "OutFileName=out.txt\nLastMeasureTime=3/5/24 10:00:00 am\n";
constexpr char kNewOutput[] =
    "\xEF\xBB\xBF"
    "2024-03-05T10:00:00.000Z 12 \r\n";

// A station after a run that took the report of 9:00, with its journal
// beside tevo.ini, and the report of 10:00 new.
class FinishTest : public ::testing::Test {
 protected:
  FinishTest() {
    platform_.files[kIni] =
        "[main]\nConfShowInfo=0\nConfShowData=0\nTemplate=%dt% %te%\n"
        "OutFileName=out.txt\nLastMeasureTime=3/5/24 8:30:00 am\n";
    platform_.files[kReports] = "ZZZZ 050900Z 25010KT 11/M02 Q1014\nZZZZ 05";
    // 2024-03-05 09:15 UTC.
    platform_.write_times_unix_ms[kReports] = 1709630100000;
    EXPECT_EQ(0, RunTevo(platform_));
    EXPECT_EQ(kOldIni, platform_.files[kIni]);
    platform_.files[kOut] = "old output";
    platform_.files[kReports] =
        "ZZZZ 051000Z 25010KT 12/M02 Q1014\nZZZZ 051030Z 13/M02\n";
    // 2024-03-05 10:45 UTC.
    platform_.write_times_unix_ms[kReports] = 1709635500000;
    platform_.calls.clear();
    platform_.file_calls = 0;
    platform_.stdout_bytes.clear();
  }

  FakePlatform platform_;
};

// The everyday run: four syncs, the journal's the commit, and nothing
// synced after it.
TEST_F(FinishTest, OutputParkedThenJournalCommittedThenBothFilesInPlace) {
  EXPECT_EQ(0, RunTevo(platform_));
  EXPECT_EQ(kNewIni, platform_.files[kIni]);
  EXPECT_EQ(kNewOutput, platform_.files[kOut]);
  EXPECT_EQ(platform_.Names(),
            (std::vector<std::u16string>{kState, kOut, kIni, kReports}));
  EXPECT_EQ(platform_.Steps(),
            (std::vector<std::string>{
                "lock /opt/tevo/",
                // Nothing parked for the LastMeasureTime stored, as the
                // folder's listing shows: no rename is tried.
                "create /opt/tevo/.out.txt.tevo-NEW",
                "write /opt/tevo/.out.txt.tevo-NEW",
                // The settings file's new content, staged before anything
                // is stored, so that one that cannot be written fails here.
                "create /opt/tevo/.tevo.ini.tevo-NEW",
                "write /opt/tevo/.tevo.ini.tevo-NEW",
                "sync /opt/tevo/.tevo.ini.tevo-NEW",
                "close /opt/tevo/.tevo.ini.tevo-NEW",
                "write /opt/tevo/.out.txt.tevo-NEW",
                "sync /opt/tevo/.out.txt.tevo-NEW",
                "close /opt/tevo/.out.txt.tevo-NEW",
                "rename /opt/tevo/.out.txt.tevo-NEW "
                "/opt/tevo/.out.txt.tevo-pending-202403051000",
                // Both names on disk, and what the run before renamed.
                "sync-folder /opt/tevo/",
                // The commit: the journal's free slot, written and synced.
                "open /opt/tevo/.tevo.ini.tevo-state",
                "write /opt/tevo/.tevo.ini.tevo-state",
                "sync /opt/tevo/.tevo.ini.tevo-state",
                "close /opt/tevo/.tevo.ini.tevo-state",
                // Renames that the next run makes again should a power
                // failure take them back.
                "rename /opt/tevo/.tevo.ini.tevo-NEW /opt/tevo/tevo.ini",
                "rename /opt/tevo/.out.txt.tevo-pending-202403051000 "
                "/opt/tevo/out.txt",
            }));
}

// Whichever step fails, the run says so and the measurements are neither
// lost nor taken twice: the next run, with nothing failing, ends with both
// files as one run without failures leaves them.
TEST_F(FinishTest, EachFailedStepLeavesTheMeasurementsForTheNextRun) {
  const struct {
    const char* call;
    const char* path;
    const char* line;  // the error line; empty for a run that succeeds
    bool stored;       // whether LastMeasureTime was stored all the same
    int next_exit_code;
    // Whether the output waits parked for the next run: the run committed.
    bool parked = stored;
  } kCases[] = {
      {"create", "out.txt", "EFCreateError: Cannot create file", false, 0},
      {"write", "out.txt", "EWriteError: Stream write error", false, 0},
      {"sync", "out.txt", "EWriteError: Stream write error", false, 0},
      {"close", "out.txt", "EWriteError: Stream write error", false, 0},
      {"rename", "pending", "EFCreateError: Cannot create file", false, 0},
      {"sync-folder", "", "EFCreateError: Cannot create file", false, 0},
      {"create", "tevo.ini", "EIniFileException: Unable to write", false, 0},
      {"write", "tevo.ini", "EIniFileException: Unable to write", false, 0},
      {"sync", "tevo.ini", "EIniFileException: Unable to write", false, 0},
      // Committed: the next run puts both files in place from the journal.
      {"rename", "tevo.ini.tevo-", "EIniFileException: Unable to write", false,
       0, true},
      // Stored, but the output stays parked until the next run, which puts
      // it in place and ends there, as this one would have.
      {"rename", "out.txt.tevo-pending-202403051000 /opt/tevo/out.txt",
       "EFCreateError: Cannot create file", true, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.call) + " " + c.path);
    FakePlatform platform = platform_;
    platform.fail_at.push_back({c.call, c.path, EIO});
    // A file that cannot be created beside is written in place instead.
    platform.fail_at.push_back({"open", "/opt/tevo/out.txt", EIO});
    platform.fail_at.push_back({"open", "/opt/tevo/tevo.ini", EIO});
    EXPECT_EQ(3, RunTevo(platform));
    EXPECT_TRUE(platform.stdout_bytes.starts_with(c.line))
        << platform.stdout_bytes;
    EXPECT_EQ(c.stored ? kNewIni : kOldIni, platform.files[kIni]);
    EXPECT_EQ("old output", platform.files[kOut]);
    EXPECT_EQ(platform.files.contains(kParked), c.parked);
    if (c.parked) {
      EXPECT_EQ(kNewOutput, platform.files[kParked]);
    }

    platform.fail_at.clear();
    platform.stdout_bytes.clear();
    EXPECT_EQ(c.next_exit_code, RunTevo(platform));
    EXPECT_EQ("", platform.stdout_bytes);
    EXPECT_EQ(kNewIni, platform.files[kIni]);
    EXPECT_EQ(kNewOutput, platform.files[kOut]);
    EXPECT_EQ(platform.Names(),
              (std::vector<std::u16string>{kState, kOut, kIni, kReports}));
  }
}

// The record beside tevo.ini is not needed to deliver: a step of writing
// it that fails leaves the run as it would be without one, and the record
// as it was, whose text is not the one stored now.
TEST_F(FinishTest, AFailedRecordFailsNothing) {
  const std::string kOldRecord =
      "tevo-state 1\nlast-measure-time-text 3/5/24 8:00:00 am\n"
      "last-measure-time 2024-03-05T08:00:00.000Z\nlocale C\n"
      "newest-line ZZZZ 050800Z 11/M02\n";
  for (const char* call : {"create", "write", "sync", "close", "rename"}) {
    SCOPED_TRACE(call);
    FakePlatform platform = platform_;
    platform.files[kState] = kOldRecord;
    platform.fail_at.push_back({call, "tevo-state.tevo-", EIO});
    platform.fail_at.push_back({"open", "tevo-state", EIO});
    EXPECT_EQ(0, RunTevo(platform));
    EXPECT_EQ("", platform.stdout_bytes);
    EXPECT_EQ(kNewIni, platform.files[kIni]);
    EXPECT_EQ(kNewOutput, platform.files[kOut]);
    EXPECT_EQ(kOldRecord, platform.files[kState]);
    EXPECT_EQ(platform.Names(),
              (std::vector<std::u16string>{kState, kOut, kIni, kReports}));
  }
}

// Where the journal cannot be written, the settings file is the commit,
// as without a journal; the folder's sync after the output file is in
// place then can no longer fail the run.
TEST_F(FinishTest, SyncingTheFolderOnceTheOutputIsInPlaceCannotFailTheRun) {
  platform_.fail_at.push_back({"open", "tevo-state", EACCES});
  // The first two pass: error 0.
  platform_.fail_at.push_back({"sync-folder", "", 0});
  platform_.fail_at.push_back({"sync-folder", "", 0});
  platform_.fail_at.push_back({"sync-folder", "", EIO});
  EXPECT_EQ(0, RunTevo(platform_));
  EXPECT_TRUE(platform_.fail_at.empty());
  EXPECT_EQ(kNewIni, platform_.files[kIni]);
  EXPECT_EQ(kNewOutput, platform_.files[kOut]);
}

// The run that finds the output of a run that ended after storing its
// LastMeasureTime puts it in place before anything else, removes what
// ended runs left, tevo's files alone, and ends there with exit code 0, as
// the interrupted run would have: a consumer that reads the output file
// after each run that exits with 0 gets it before a later run replaces it.
TEST_F(FinishTest, NextRunCompletesAnInterruptedDelivery) {
  const struct {
    const char* name;
    bool show_info;
    bool dry_run;
    std::u16string parked;
    int exit_code;
    const char* output;   // after the run
    const char* console;  // its start
  } kCases[] = {
      {"stored", true, false, kParked, 0, kNewOutput,
       "Output file of an interrupted run put in place: /opt/tevo/out.txt\r\n"},
      {"stored, quiet", false, false, kParked, 0, kNewOutput, ""},
      // Nothing is newer than the LastMeasureTime stored.
      {"not stored", true, false,
       u"/opt/tevo/.out.txt.tevo-pending-202403051030", 2, "old output",
       "Template: "},
      {"dry run", true, true, kParked, 2, "old output", "Template: "},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform = platform_;
    platform.files[kIni] = std::string("[main]\nConfShowInfo=") +
                           (c.show_info ? "1" : "0") +
                           "\nConfShowData=0\nOutFileName=out.txt\n"
                           "LastMeasureTime=3/5/24 10:00:00 am\n";
    platform.files[c.parked] = kNewOutput;
    platform.files[u"/opt/tevo/.out.txt.tevo-0123456789ab"] = "half";
    platform.files[u"/opt/tevo/.tevo.ini.tevo-ba9876543210"] = "half";
    platform.files[u"/opt/tevo/notes.txt"] = "mine";
    EXPECT_EQ(c.exit_code, RunTevo(platform, {.dry_run = c.dry_run}));
    if (c.exit_code == 0) {
      EXPECT_EQ(c.console, platform.stdout_bytes);
    } else {
      EXPECT_TRUE(platform.stdout_bytes.starts_with(c.console))
          << platform.stdout_bytes;
    }
    EXPECT_EQ(c.output, platform.files[kOut]);
    if (c.dry_run) {
      EXPECT_EQ(8u, platform.files.size());
    } else {
      EXPECT_EQ(platform.Names(),
                (std::vector<std::u16string>{kState, u"/opt/tevo/notes.txt",
                                             kOut, kIni, kReports}));
    }
  }
}

TEST_F(FinishTest, DeliveryThatFailsStopsTheRunBeforeAnythingElse) {
  platform_.files[kIni] = kNewIni;
  platform_.files[kParked] = kNewOutput;
  platform_.fail_commit = EACCES;
  EXPECT_EQ(3, RunTevo(platform_));
  EXPECT_EQ(
      "EFCreateError: Cannot create file \"/opt/tevo/out.txt\". error 13\r\n",
      platform_.stdout_bytes);
  EXPECT_EQ(kNewIni, platform_.files[kIni]);
  EXPECT_EQ("old output", platform_.files[kOut]);
  EXPECT_EQ(kNewOutput, platform_.files[kParked]);
}

TEST_F(FinishTest, LockHeldByAnotherRunFailsBeforeAnyFileIsRead) {
  const auto files = platform_.files;
  platform_.lock_held = true;
  EXPECT_EQ(3, RunTevo(platform_, {.lock_wait_seconds = 7}));
  EXPECT_EQ(
      "ELockTimeout: Another run still holds \"/opt/tevo/\" after 7 s\r\n",
      platform_.stdout_bytes);
  EXPECT_EQ(0, platform_.file_calls);
  EXPECT_EQ(files, platform_.files);

  FakePlatform unlockable = platform_;
  unlockable.lock_held = false;
  unlockable.stdout_bytes.clear();
  unlockable.fail_at.push_back({"lock", "", EACCES});
  EXPECT_EQ(3, RunTevo(unlockable));
  EXPECT_EQ("EFOpenError: Cannot open file \"/opt/tevo/\". error 13\r\n",
            unlockable.stdout_bytes);
  EXPECT_EQ(files, unlockable.files);
}

}  // namespace
}  // namespace tevo
