// What every Platform promises, checked alike against the system's (in a
// temporary folder of its own, on POSIX and under Wine) and against the
// fake that the other unit tests stand on, so that the fake cannot drift
// from the system and neither can drift from the contract, as ninja tests
// its RealDiskInterface and LevelDB its Env::Default().

#ifdef _WIN32
#include <windows.h>
#else
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/text.h"
#include "delivery/replace_file.h"
#include "fake_platform.h"
#include "platform/platform.h"

namespace tevo {
namespace {

namespace fs = std::filesystem;

// A folder of files, seen from beside the platform under test.
class World {
 public:
  virtual ~World() = default;
  virtual Platform& platform() = 0;
  // Absolute, ending in its separator.
  virtual std::u16string folder() = 0;
  virtual void Write(std::u16string_view name, const std::string& bytes) = 0;
  virtual std::optional<std::string> Read(std::u16string_view name) = 0;
  virtual void SetWriteTime(std::u16string_view name, int64_t unix_ms) = 0;
  virtual void MakeFolder(std::u16string_view name) = 0;

  std::u16string path(std::u16string_view name) {
    return folder() + std::u16string(name);
  }
  std::u16string separator() {
    return platform().path_style() == PathStyle::kWindows ? u"\\" : u"/";
  }
};

// The system, in a fresh temporary folder removed with what it holds.
class SystemWorld : public World {
 public:
  SystemWorld() : platform_(NewSystemPlatform()) {
    static int count = 0;
    root_ = fs::temp_directory_path() /
            ("tevo-contract-" +
             std::to_string(
                 std::chrono::steady_clock::now().time_since_epoch().count()) +
             "-" + std::to_string(++count));
    fs::create_directory(root_);
    // The platform's own spelling of the folder, as error messages give it.
    folder_ = platform_->FullPath(root_.u16string()) + separator();
  }
  ~SystemWorld() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  Platform& platform() override { return *platform_; }
  std::u16string folder() override { return folder_; }
  void Write(std::u16string_view name, const std::string& bytes) override {
    std::ofstream(root_ / name, std::ios::binary) << bytes;
  }
  std::optional<std::string> Read(std::u16string_view name) override {
    std::ifstream in(root_ / name, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  void SetWriteTime(std::u16string_view name, int64_t unix_ms) override {
#ifdef _WIN32
    // The library sets whole seconds here; the system takes 100 ns ticks
    // from 1601-01-01, 11644473600 s before 1970, and a little below the
    // next millisecond, which the platform drops.
    const uint64_t ticks =
        (static_cast<uint64_t>(unix_ms) + 11'644'473'600'000ull) * 10'000ull +
        9'999ull;
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(ticks);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    const HANDLE file =
        CreateFileW((root_ / name).c_str(), FILE_WRITE_ATTRIBUTES,
                    FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
    CloseHandle(file);
#else
    // A little below the next millisecond, which the platform drops.
    const std::chrono::sys_time<std::chrono::nanoseconds> time{
        std::chrono::milliseconds(unix_ms) + std::chrono::nanoseconds(999'900)};
    fs::last_write_time(
        root_ / name,
        std::chrono::time_point_cast<fs::file_time_type::duration>(
            std::chrono::file_clock::from_sys(time)));
#endif
  }
  void MakeFolder(std::u16string_view name) override {
    fs::create_directory(root_ / name);
  }

 private:
  std::unique_ptr<Platform> platform_;
  fs::path root_;
  std::u16string folder_;
};

class FakeWorld : public World {
 public:
  Platform& platform() override { return fake_; }
  std::u16string folder() override { return u"/contract/"; }
  void Write(std::u16string_view name, const std::string& bytes) override {
    fake_.files[path(name)] = bytes;
  }
  std::optional<std::string> Read(std::u16string_view name) override {
    const auto it = fake_.files.find(path(name));
    if (it == fake_.files.end()) return std::nullopt;
    return it->second;
  }
  void SetWriteTime(std::u16string_view name, int64_t unix_ms) override {
    fake_.write_times_unix_ms[path(name)] = unix_ms;
  }
  // The fake keeps no folders: a file in it stands for one.
  void MakeFolder(std::u16string_view) override {}

 private:
  testing::FakePlatform fake_;
};

class PlatformContract : public ::testing::TestWithParam<bool> {
 protected:
  PlatformContract() {
    if (GetParam()) {
      world_ = std::make_unique<SystemWorld>();
    } else {
      world_ = std::make_unique<FakeWorld>();
    }
  }

  World& world() { return *world_; }
  Platform& platform() { return world_->platform(); }

 private:
  std::unique_ptr<World> world_;
};

INSTANTIATE_TEST_SUITE_P(SystemAndFake, PlatformContract,
                         ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? "System" : "Fake";
                         });

TEST_P(PlatformContract, FullPathFoldsDotsOfAnAbsolutePath) {
  const std::u16string sep = world().separator();
  const std::u16string folder = world().folder();
  EXPECT_EQ(folder + u"a" + sep + u"c",
            platform().FullPath(folder + u"a" + sep + u"." + sep + u"b" + sep +
                                u".." + sep + u"c"));
  EXPECT_EQ(folder + u"c",
            platform().FullPath(folder + u"a" + sep + u"b" + sep + u".." + sep +
                                u".." + sep + u"c"));
  // The folder's own parent, without its last name.
  const std::u16string parent = platform().FullPath(folder + u"..");
  EXPECT_TRUE(folder.starts_with(parent)) << ToUtf8(parent);
  EXPECT_LT(parent.size() + 1, folder.size());
}

TEST_P(PlatformContract, FileWriteTimeToTheMillisecond) {
  world().Write(u"data.metar", "x");
  world().SetWriteTime(u"data.metar", 1709635500123);
  EXPECT_EQ(1709635500123,
            platform().FileWriteTimeUnixMs(world().path(u"data.metar")));
  EXPECT_EQ(std::nullopt,
            platform().FileWriteTimeUnixMs(world().path(u"missing")));
}

TEST_P(PlatformContract, ReadsWholeFilesAndSaysWhatIsNotThere) {
  world().Write(u"a.txt", std::string("one\0two", 7));
  std::string bytes;
  ASSERT_TRUE(platform().ReadWholeFile(world().path(u"a.txt"), &bytes).ok());
  EXPECT_EQ(std::string("one\0two", 7), bytes);

  const OsError missing =
      platform().ReadWholeFile(world().path(u"missing"), &bytes);
  EXPECT_FALSE(missing.ok());
  EXPECT_TRUE(missing.not_found());
  EXPECT_FALSE(ErrorTextInLine(platform(), missing).empty());

  std::unique_ptr<ReadableFile> file;
  ASSERT_TRUE(platform().OpenForReading(world().path(u"a.txt"), &file).ok());
  char buffer[8] = {};
  ASSERT_TRUE(file->ReadAt(4, buffer, 3).ok());
  EXPECT_EQ("two", std::string(buffer, 3));
  size_t got = 0;
  ASSERT_TRUE(file->Read(buffer, sizeof buffer, &got).ok());
  EXPECT_EQ(std::string("one\0two", 7), std::string(buffer, got));
  // Past the end, as after the file became shorter.
  const OsError past = file->ReadAt(5, buffer, 3);
  EXPECT_FALSE(past.ok());
  EXPECT_TRUE(past.cut_short());

  // Read back while it is open to append, as a run reads its history.
  file.reset();
  std::unique_ptr<WritableFile> writer;
  ASSERT_TRUE(platform()
                  .replace_steps()
                  .OpenExistingFile(world().path(u"a.txt"), &writer)
                  .ok());
  std::string shared;
  ASSERT_TRUE(
      platform().ReadSharedBytes(world().path(u"a.txt"), 4, 3, &shared).ok());
  EXPECT_EQ("two", shared);
  EXPECT_TRUE(platform()
                  .ReadSharedBytes(world().path(u"a.txt"), 5, 3, &shared)
                  .cut_short());
  EXPECT_TRUE(platform()
                  .ReadSharedBytes(world().path(u"missing"), 0, 1, &shared)
                  .not_found());
  EXPECT_TRUE(writer->Close().ok());
}

// A version tells a file's content apart from what it was: the open file
// and its name agree while nothing changes, and a rewrite, a new length or
// a file renamed over the name makes them differ.
TEST_P(PlatformContract, VersionsOfAFileTellChangesApart) {
  world().Write(u"data.metar", "one\n");
  world().SetWriteTime(u"data.metar", 1709635500123);
  std::unique_ptr<ReadableFile> file;
  ASSERT_TRUE(
      platform().OpenForReading(world().path(u"data.metar"), &file).ok());
  FileVersion opened;
  ASSERT_TRUE(file->Version(&opened));
  EXPECT_EQ(4u, opened.size);
  EXPECT_EQ(1709635500123, opened.write_time_unix_ms);
  FileVersion named;
  ASSERT_TRUE(
      platform().FileVersionOf(world().path(u"data.metar"), &named).ok());
  EXPECT_EQ(opened, named);
  EXPECT_TRUE(
      platform().FileVersionOf(world().path(u"missing"), &named).not_found());

  // Rewritten to the same length, its last-write time set back: its
  // change time tells. File systems keep that time in steps of a few
  // milliseconds, so the rewrite comes a step later.
  file.reset();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  world().Write(u"data.metar", "two\n");
  world().SetWriteTime(u"data.metar", 1709635500123);
  ASSERT_TRUE(
      platform().FileVersionOf(world().path(u"data.metar"), &named).ok());
  EXPECT_EQ(4u, named.size);
  EXPECT_EQ(1709635500123, named.write_time_unix_ms);
  EXPECT_NE(opened, named);
}

TEST_P(PlatformContract, ReplacesAFileWholeAndLeavesNothingBeside) {
  world().Write(u"out.txt", "old");
  std::unique_ptr<StagedFile> staged;
  ASSERT_TRUE(StageFile(platform().replace_steps(), world().path(u"out.txt"),
                        "new", &staged)
                  .ok());
  EXPECT_EQ("old", world().Read(u"out.txt"));
  ASSERT_TRUE(staged->Park(u"202403051000").ok());
  EXPECT_EQ("old", world().Read(u"out.txt"));
  EXPECT_EQ("new", world().Read(u".out.txt.tevo-pending-202403051000"));
  ASSERT_TRUE(staged->Commit().ok());
  staged.reset();
  EXPECT_EQ("new", world().Read(u"out.txt"));
  std::vector<std::u16string> names;
  ASSERT_TRUE(
      platform().replace_steps().ListFolder(world().folder(), &names).ok());
  EXPECT_EQ(std::vector<std::u16string>{u"out.txt"}, names);
}

TEST_P(PlatformContract, NewFilesAreNewAndRenamesSayWhatIsMissing) {
  std::unique_ptr<WritableFile> file;
  ASSERT_TRUE(platform()
                  .replace_steps()
                  .CreateNewFile(world().path(u"n.txt"), u"", &file)
                  .ok());
  ASSERT_TRUE(file->Append("abc").ok());
  ASSERT_TRUE(file->WriteAt(1, "X").ok());
  ASSERT_TRUE(file->Sync().ok());
  ASSERT_TRUE(file->Close().ok());
  EXPECT_EQ("aXc", world().Read(u"n.txt"));

  const OsError taken = platform().replace_steps().CreateNewFile(
      world().path(u"n.txt"), u"", &file);
  EXPECT_TRUE(taken.already_there()) << taken.code;
  EXPECT_EQ("aXc", world().Read(u"n.txt"));

  const OsError missing = platform().replace_steps().RenameFile(
      world().path(u"missing"), world().path(u"other"));
  EXPECT_TRUE(missing.not_found()) << missing.code;
  ASSERT_TRUE(
      platform().replace_steps().RemoveFile(world().path(u"n.txt")).ok());
  EXPECT_EQ(std::nullopt, world().Read(u"n.txt"));
  EXPECT_TRUE(platform()
                  .replace_steps()
                  .RemoveFile(world().path(u"n.txt"))
                  .not_found());
}

TEST_P(PlatformContract, FindsWhatAFileIsBeforeReplacingIt) {
  world().Write(u"f.txt", "12345");
  world().MakeFolder(u"sub");
  FileTarget target;
  ASSERT_TRUE(platform()
                  .replace_steps()
                  .FindTarget(world().path(u"f.txt"), &target)
                  .ok());
  EXPECT_TRUE(target.exists);
  EXPECT_TRUE(target.replaceable);
  EXPECT_EQ(5u, target.size);
  EXPECT_TRUE(target.refused.ok());
  ASSERT_TRUE(platform()
                  .replace_steps()
                  .FindTarget(world().path(u"new.txt"), &target)
                  .ok());
  EXPECT_FALSE(target.exists);
  EXPECT_TRUE(target.refused.ok());
}

// A second lock on the folder waits and then comes back empty, from another
// thread, since a Windows mutex is its owning thread's to take again.
TEST_P(PlatformContract, OneLockOfAFolderAtATime) {
  std::unique_ptr<FolderLock> first;
  ASSERT_TRUE(platform().LockFolder(world().folder(), 0, &first).ok());
  ASSERT_NE(nullptr, first);
  const auto try_lock = [&] {
    std::unique_ptr<FolderLock> lock;
    EXPECT_TRUE(platform().LockFolder(world().folder(), 50, &lock).ok());
    return lock != nullptr;
  };
  bool second = true;
  std::thread([&] { second = try_lock(); }).join();
  EXPECT_FALSE(second);
  first.reset();
  std::thread([&] { second = try_lock(); }).join();
  EXPECT_TRUE(second);
}

// The system's text inside a line loses what ends it, blanks, control
// characters and full stops, and keeps all before.
TEST(ErrorTextInLine, DropsTrailingBlanksControlsAndFullStops) {
  class Texts : public testing::FakePlatform {
   public:
    std::u16string ErrorText(OsError) override { return text; }
    std::u16string text;
  };
  const struct {
    std::u16string_view text;
    std::u16string_view in_line;
  } kCases[] = {
      {u"No space left on device", u"No space left on device"},
      {u"No space left on device ", u"No space left on device"},
      {u"There is not enough space on the disk.\r\n",
       u"There is not enough space on the disk"},
      {u"Access is denied. \t\x7F", u"Access is denied"},
      {u"e.g. a name. Then more", u"e.g. a name. Then more"},
      {u" . \n", u""},
  };
  for (const auto& c : kCases) {
    Texts platform;
    platform.text = c.text;
    EXPECT_EQ(c.in_line, ErrorTextInLine(platform, {ENOSPC})) << ToUtf8(c.text);
  }
}

// The locked folder, which a run syncs and lists through the lock's own
// handle, lists and syncs as any other: each listing whole, from its first
// name, while the lock is held and after it is given up. The steps are
// taken through ReplaceSteps, all that replacing a file sees.
TEST_P(PlatformContract, LockedFolderListsAndSyncsAsAnyOther) {
  world().Write(u"a.txt", "a");
  ReplaceSteps& steps = platform().replace_steps();
  const auto names = [&] {
    std::vector<std::u16string> listed;
    EXPECT_TRUE(steps.ListFolder(world().folder(), &listed).ok());
    std::sort(listed.begin(), listed.end());
    return listed;
  };
  std::unique_ptr<FolderLock> lock;
  ASSERT_TRUE(platform().LockFolder(world().folder(), 0, &lock).ok());
  ASSERT_NE(nullptr, lock);
  EXPECT_EQ(std::vector<std::u16string>{u"a.txt"}, names());
  world().Write(u"b.txt", "b");
  EXPECT_EQ((std::vector<std::u16string>{u"a.txt", u"b.txt"}), names());
  EXPECT_EQ((std::vector<std::u16string>{u"a.txt", u"b.txt"}), names());
  EXPECT_TRUE(steps.SyncFolder(world().folder()).ok());
  lock.reset();
  EXPECT_EQ((std::vector<std::u16string>{u"a.txt", u"b.txt"}), names());
  EXPECT_TRUE(steps.SyncFolder(world().folder()).ok());
}

#ifndef _WIN32
// A replaced file keeps every bit of its mode, the set-group-ID and sticky
// bits as much as read, write and execute.
TEST(PosixPlatform, ReplacedFileKeepsEveryModeBit) {
  SystemWorld world;
  for (const mode_t mode : {0600u, 0640u, 02640u, 01644u, 03750u}) {
    world.Write(u"out.txt", "old");
    const std::string path = ToUtf8(world.path(u"out.txt"));
    ASSERT_EQ(0, chmod(path.c_str(), mode));
    struct stat before;
    ASSERT_EQ(0, stat(path.c_str(), &before));
    std::unique_ptr<StagedFile> staged;
    ASSERT_TRUE(StageFile(world.platform().replace_steps(),
                          world.path(u"out.txt"), "new", &staged)
                    .ok());
    ASSERT_TRUE(staged->Commit().ok());
    staged.reset();
    struct stat after;
    ASSERT_EQ(0, stat(path.c_str(), &after));
    EXPECT_EQ("new", world.Read(u"out.txt"));
    // What chmod kept (a set-group-ID bit stays only for one of the user's
    // groups) is what the new file has.
    EXPECT_EQ(before.st_mode & 07777, after.st_mode & 07777)
        << std::oct << mode;
  }
}

// What tevo keeps for itself is read only where it is the user's own: not
// a link, not a FIFO (never waited for), not writable by others, and the
// user's or root's.
TEST(PosixPlatform, ReadsOwnFilesOnly) {
  SystemWorld world;
  world.Write(u"state", "mine");
  const std::string path = ToUtf8(world.path(u"state"));
  const auto read = [&](std::u16string_view name) {
    std::string bytes;
    const OsError error =
        world.platform().ReadOwnFile(world.path(name), &bytes);
    return error.ok()          ? "read " + bytes
           : error.not_own()   ? std::string("not own")
           : error.not_found() ? std::string("missing")
                               : std::string("failed");
  };
  EXPECT_EQ("read mine", read(u"state"));
  ASSERT_EQ(0, chmod(path.c_str(), 0664));
  EXPECT_EQ("read mine", read(u"state"));  // a group of the user's own
  ASSERT_EQ(0, chmod(path.c_str(), 0666));
  EXPECT_EQ("not own", read(u"state"));
  ASSERT_EQ(0, chmod(path.c_str(), 0644));
  ASSERT_EQ(0, symlink("state", ToUtf8(world.path(u"link")).c_str()));
  EXPECT_EQ("not own", read(u"link"));
  ASSERT_EQ(0, mkfifo(ToUtf8(world.path(u"fifo")).c_str(), 0600));
  EXPECT_EQ("not own", read(u"fifo"));
  world.MakeFolder(u"folder");
  EXPECT_EQ("failed", read(u"folder"));
  EXPECT_EQ("missing", read(u"none"));
  if (geteuid() == 0) {
    // Root reads a file of its own and of no other user.
    ASSERT_EQ(0, lchown(path.c_str(), 65534, 65534));
    EXPECT_EQ("not own", read(u"state"));
  }
}

// A current folder that was removed cannot be named: the full path of a
// relative name says so, rather than naming a file elsewhere.
TEST(PosixPlatform, FullPathWithoutACurrentFolderSaysSo) {
  const fs::path before = fs::current_path();
  std::string gone = (fs::temp_directory_path() / "tevo-gone-XXXXXX").string();
  ASSERT_NE(nullptr, mkdtemp(gone.data()));
  fs::current_path(gone);
  fs::remove(gone);
  const std::u16string full = NewSystemPlatform()->FullPath(u"data.metar");
  fs::current_path(before);
  EXPECT_EQ(u"<current folder unknown: No such file or directory>/data.metar",
            full);
}

// A file system that keeps no folder to sync (fsync gives EINVAL, as /proc
// does) lets a run go on; a folder that is not there fails.
TEST(PosixPlatform, FolderSyncFailsOnlyWhereItCouldBeDone) {
  const std::unique_ptr<Platform> platform = NewSystemPlatform();
  EXPECT_TRUE(platform->replace_steps().SyncFolder(u"/proc").ok());
  EXPECT_TRUE(platform->replace_steps()
                  .SyncFolder(FromUtf8(fs::temp_directory_path().string()))
                  .ok());
  std::string gone = (fs::temp_directory_path() / "tevo-gone-XXXXXX").string();
  ASSERT_NE(nullptr, mkdtemp(gone.data()));
  fs::remove(gone);
  EXPECT_TRUE(platform->replace_steps().SyncFolder(FromUtf8(gone)).not_found());
}
#endif

}  // namespace
}  // namespace tevo
