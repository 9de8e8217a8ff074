#include "delivery/replace_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fake_platform.h"

namespace tevo {
namespace {

using testing::FakePlatform;

constexpr char16_t kFile[] = u"/data/out.txt";

// Stages content for kFile. The check is an EXPECT because gtest's ASSERT macros return without a
// value and so cannot be used in a function that returns one; a failed staging is recorded but
// does not end the calling test.
std::unique_ptr<StagedFile> Stage(FakePlatform& platform,
                                  std::string_view content) {
  std::unique_ptr<StagedFile> staged;
  EXPECT_TRUE(StageFile(platform, kFile, content, &staged).ok());
  return staged;
}

TEST(ReplaceFile, WritesSyncsRenamesAndSyncsTheFolder) {
  FakePlatform platform;
  platform.files[kFile] = "old";
  std::unique_ptr<StagedFile> staged = Stage(platform, "new");
  // Staging alone must not touch the target; readers see the old content until Commit.
  EXPECT_EQ("old", platform.files[kFile]);
  ASSERT_TRUE(staged->Commit().ok());
  EXPECT_EQ("new", platform.files[kFile]);
  EXPECT_EQ(platform.Steps(),
            (std::vector<std::string>{
                "create /data/.out.txt.tevo-NEW",
                "write /data/.out.txt.tevo-NEW",
                "sync /data/.out.txt.tevo-NEW",
                "close /data/.out.txt.tevo-NEW",
                "rename /data/.out.txt.tevo-NEW /data/out.txt",
                "sync-folder /data/",
            }));
  staged.reset();
  EXPECT_EQ(platform.Names(), std::vector<std::u16string>{kFile});
}

TEST(ReplaceFile, ParkedContentWaitsUnderItsTagUntilCommit) {
  FakePlatform platform;
  platform.files[kFile] = "old";
  std::unique_ptr<StagedFile> staged = Stage(platform, "new");
  // Clears the log of what staging did, so that the steps below are those of Park alone.
  platform.calls.clear();
  ASSERT_TRUE(staged->Park(u"202403051000").ok());
  // Park only renames, since staging has already written, synced and closed the content. The tag
  // goes into the name, which is how a later run finds the content again, and the folder sync
  // makes that name last.
  EXPECT_EQ(platform.Steps(), (std::vector<std::string>{
                                  "rename /data/.out.txt.tevo-NEW "
                                  "/data/.out.txt.tevo-pending-202403051000",
                                  "sync-folder /data/",
                              }));
  EXPECT_EQ("new", platform.files[u"/data/.out.txt.tevo-pending-202403051000"]);
  EXPECT_EQ("old", platform.files[kFile]);
  // After Park the content lies under its pending name, so Commit has to rename from there and not
  // from the name it was staged under.
  ASSERT_TRUE(staged->Commit().ok());
  EXPECT_EQ("new", platform.files[kFile]);
  EXPECT_EQ(platform.Names(), std::vector<std::u16string>{kFile});
}

// Dropped before it is parked or committed, the content goes, and so does
// parked content whose commit was never tried. Parked content that could
// not be put in place stays for the next run.
TEST(ReplaceFile, WhatIsLeftWhenNotCommitted) {
  // The names in left are in the order in which Names() gives them: sorted, so "/data/.out..."
  // comes before "/data/out.txt" because '.' sorts before 'o'.
  const struct {
    const char* name;
    bool park;
    bool commit;
    std::vector<std::u16string> left;
  } kCases[] = {
      {"sealed", false, false, {kFile}},
      {"parked", true, false, {kFile}},
      {"commit failed", false, true, {kFile}},
      {"parked, commit failed",
       true,
       true,
       {u"/data/.out.txt.tevo-pending-7", kFile}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform;
    platform.files[kFile] = "old";
    std::unique_ptr<StagedFile> staged = Stage(platform, "new");
    if (c.park) {
      ASSERT_TRUE(staged->Park(u"7").ok());
    }
    if (c.commit) {
      // Set after Park, so that Park's own rename has already succeeded and Commit's rename onto
      // the target is the one to fail.
      platform.fail_at.push_back({"rename", "/data/out.txt", EIO});
      EXPECT_EQ(EIO, staged->Commit().code);
    }
    // The destructor decides what stays. Only the pair of a Park and a failed Commit leaves the
    // pending file; in the other three cases the content is removed with the object.
    staged.reset();
    EXPECT_EQ("old", platform.files[kFile]);
    EXPECT_EQ(platform.Names(), c.left);
  }
}

// Any step that fails leaves the file as it was and nothing beside it.
TEST(ReplaceFile, EachFailedStepLeavesTheFileAsItWas) {
  // The first four steps run inside StageFile and the rename inside Commit, so the loop covers
  // failures on both sides of the hand-over.
  for (const char* step : {"create", "write", "sync", "close", "rename"}) {
    SCOPED_TRACE(step);
    FakePlatform platform;
    platform.files[kFile] = "old";
    // A failed create of an existing file falls back to writing it in
    // place; that fails too here.
    platform.fail_at = {{step, "/data/", ENOSPC}, {"open", "/data/", ENOSPC}};
    std::unique_ptr<StagedFile> staged;
    OsError error;
    const StageError stage = StageFile(platform, kFile, "new", &staged);
    // Takes the error from whichever call met the fault. With "rename" staging succeeds and Commit
    // reports ENOSPC; with the other steps StageFile has already failed and there is nothing to
    // commit.
    if (stage.ok()) {
      error = staged->Commit();
    } else {
      error = stage.error;
    }
    EXPECT_EQ(ENOSPC, error.code);
    staged.reset();
    EXPECT_EQ(platform.Names(), std::vector<std::u16string>{kFile});
    EXPECT_EQ("old", platform.files[kFile]);
  }
}

TEST(ReplaceFile, RefusedTargetIsNotTouched) {
  FakePlatform platform;
  platform.files[kFile] = "old";
  platform.read_only.insert(kFile);
  std::unique_ptr<StagedFile> staged;
  const StageError stage = StageFile(platform, kFile, "new", &staged);
  EXPECT_EQ(StageError::kCreate, stage.step);
  EXPECT_EQ(EACCES, stage.error.code);
  // An empty log means that the refusal comes before the first attempt to create anything. A
  // rename needs rights on the folder, not on the file, so without this check a read-only file
  // would be replaced all the same.
  EXPECT_TRUE(platform.calls.empty());
}

// Where no file can be made beside it, an existing file is written in
// place: grown to its new length when sealed, so that a full disk fails
// then, and overwritten when committed. Dropped in between, it gets its old
// length back.
TEST(ReplaceFile, InPlaceGrowsWhenSealedAndOverwritesOnCommit) {
  // Longer, shorter and equally long content: the first has to claim room, the second has to cut
  // the file at commit, the third changes no length.
  const struct {
    std::string old_content;
    std::string new_content;
  } kCases[] = {
      {"old", "new content"},
      {"old content", "new"},
      {"old", "abc"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.new_content);
    // Each pair of contents is tried with both endings, commit and drop, on a fresh platform.
    for (const bool commit : {true, false}) {
      FakePlatform platform;
      platform.files[kFile] = c.old_content;
      // Refusing the create is what turns staging to the existing file itself.
      platform.fail_at.push_back({"create", "/data/", EACCES});
      std::unique_ptr<StagedFile> staged = Stage(platform, c.new_content);
      ASSERT_TRUE(staged->in_place());
      // What lies past the old length is claimed; the old part is as it was.
      EXPECT_EQ(
          c.old_content + (c.new_content.size() > c.old_content.size()
                               ? c.new_content.substr(c.old_content.size())
                               : ""),
          platform.files[kFile]);
      if (commit) {
        ASSERT_TRUE(staged->Commit().ok());
      }
      // Without a commit the drop cuts "old content" back to "old". After a commit it must not cut
      // anything, or the new content would lose its tail.
      staged.reset();
      EXPECT_EQ(commit ? c.new_content : c.old_content, platform.files[kFile]);
      EXPECT_EQ(platform.Names(), std::vector<std::u16string>{kFile});
    }
  }
}

// A file written in place is on disk after each step, so that the files
// of a run reach it in the order the run writes them: the claimed length
// before the other file is written, the content before the run ends.
TEST(ReplaceFile, InPlaceIsSyncedAfterEachStep) {
  FakePlatform platform;
  platform.files[kFile] = "old";
  platform.fail_at.push_back({"create", "/data/", EACCES});
  std::unique_ptr<StagedFile> staged = Stage(platform, "new content");
  ASSERT_TRUE(staged->in_place());
  // The refused create is logged too, ahead of the fallback. There is no close: the file stays
  // open from staging to Commit, which writes through the same opening.
  EXPECT_EQ(platform.Steps(), (std::vector<std::string>{
                                  "create /data/.out.txt.tevo-NEW",
                                  "open /data/out.txt",
                                  "write /data/out.txt",
                                  "sync /data/out.txt",
                              }));
  platform.calls.clear();
  ASSERT_TRUE(staged->Commit().ok());
  // No rename and no folder sync follow, since writing in place changes no name in the folder.
  EXPECT_EQ(platform.Steps(), (std::vector<std::string>{
                                  "write /data/out.txt",
                                  "sync /data/out.txt",
                                  "close /data/out.txt",
                              }));

  // A failed sync is a failed write.
  FakePlatform failing;
  failing.files[kFile] = "old";
  failing.fail_at.push_back({"create", "/data/", EACCES});
  failing.fail_at.push_back({"sync", "/data/out.txt", EIO});
  std::unique_ptr<StagedFile> unsynced;
  const StageError stage = StageFile(failing, kFile, "new content", &unsynced);
  EXPECT_EQ(StageError::kWrite, stage.step);
  EXPECT_EQ(EIO, stage.error.code);
}

// The fallback to writing in place needs a file that exists. Here there is none, so the create's
// own error, EROFS, has to come back, and no empty file may be left under the target's name.
TEST(ReplaceFile, NewFileThatCannotBeCreatedIsTheError) {
  FakePlatform platform;
  platform.fail_at.push_back({"create", "/data/", EROFS});
  std::unique_ptr<StagedFile> staged;
  const StageError stage = StageFile(platform, kFile, "new", &staged);
  EXPECT_EQ(StageError::kCreate, stage.step);
  EXPECT_EQ(EROFS, stage.error.code);
  EXPECT_TRUE(platform.files.empty());
}

TEST(DeliverParked, PutsTheParkedContentOfItsTagInPlace) {
  FakePlatform platform;
  platform.files[kFile] = "old";
  platform.files[u"/data/.out.txt.tevo-pending-202403051000"] = "new";
  bool delivered = false;
  // A tag with nothing parked under it is no error: the call succeeds, delivered is false, and the
  // content parked for the other tag stays for the next call below.
  ASSERT_TRUE(DeliverParked(platform, kFile, u"202403050930", &delivered).ok());
  EXPECT_FALSE(delivered);
  EXPECT_EQ("old", platform.files[kFile]);

  ASSERT_TRUE(DeliverParked(platform, kFile, u"202403051000", &delivered).ok());
  EXPECT_TRUE(delivered);
  EXPECT_EQ("new", platform.files[kFile]);
  EXPECT_EQ(platform.Names(), std::vector<std::u16string>{kFile});
  // The folder sync comes last, so that the delivery has reached the disk before the caller goes
  // on.
  EXPECT_EQ(platform.calls.back(), "sync-folder /data/");
}

TEST(DeliverParked, FailedRenameIsTheError) {
  FakePlatform platform;
  platform.files[u"/data/.out.txt.tevo-pending-1"] = "new";
  platform.fail_commit = EACCES;
  // Starts as true so that the check below shows that a failed call sets it to false and does not
  // leave it alone.
  bool delivered = true;
  EXPECT_EQ(EACCES, DeliverParked(platform, kFile, u"1", &delivered).code);
  EXPECT_FALSE(delivered);
  // The parked content is the only copy of what was to be delivered, so a failed rename must keep
  // it for another try.
  EXPECT_EQ("new", platform.files[u"/data/.out.txt.tevo-pending-1"]);
}

TEST(RemoveLeftovers, RemovesWhatTevoNamesAloneAndOnlyBesideItsFile) {
  FakePlatform platform;
  // The names that count as leftovers: a dot, the file's name, ".tevo-", and then twelve lowercase
  // hex digits, six letters and digits, or "pending-" with digits after it.
  const std::vector<std::u16string> removed = {
      u"/data/.out.txt.tevo-0123456789ab",
      u"/data/.out.txt.tevo-Ab12Cd",  // named by older builds
      u"/data/.out.txt.tevo-pending-202403051000",
      u"/data/.out.txt.tevo-pending-1",
  };
  const std::vector<std::u16string> kept = {
      u"/data/.out.txt.tevo-0123456789AB",
      u"/data/.out.txt.tevo-0123456789abc",
      u"/data/.out.txt.tevo-notes",
      u"/data/.out.txt.tevo-pending-",
      u"/data/.out.txt.tevo-pending-12x",
      u"/data/.other.txt.tevo-0123456789ab",
      u"/data/out.txt.tevo-0123456789ab",
      u"/data/out.txt",
      u"/data/sub/.out.txt.tevo-0123456789ab",
  };
  // Both lists are put in place before the one call, so that a wanted removal and a wrong one
  // would show in the same run.
  for (const auto& name : removed) platform.files[name] = "x";
  for (const auto& name : kept) platform.files[name] = "x";
  RemoveLeftovers(platform, {kFile});
  for (const auto& name : removed) {
    EXPECT_FALSE(platform.files.contains(name)) << ToUtf8(name);
  }
  for (const auto& name : kept) {
    EXPECT_TRUE(platform.files.contains(name)) << ToUtf8(name);
  }
}

// The first step of a run: the content parked for the run's tag put in
// place, a rename tried only where the listing shows one (or cannot be
// had), and every other leftover beside the files removed.
TEST(DeliverParkedAndRemoveLeftovers, RenamesOnlyWhatTheListingShows) {
  constexpr char16_t kSettings[] = u"/data/tevo.ini";
  constexpr char16_t kParked[] = u"/data/.out.txt.tevo-pending-202403051000";
  constexpr char16_t kOtherTag[] = u"/data/.out.txt.tevo-pending-202403050930";
  constexpr char16_t kNewSettings[] = u"/data/.tevo.ini.tevo-0123456789ab";
  // With the listing refused the rename is tried blind: it delivers if the content is there, and a
  // missing pending file counts as nothing parked, not as an error. Leftovers then stay, as
  // kNewSettings does in the last case, because they cannot be seen.
  const struct {
    const char* name;
    std::vector<std::u16string> beside;
    int fail_list;
    bool delivered;
    std::vector<std::string> renames;
    std::vector<std::u16string> names;
  } cases[] = {
      {"nothing left", {}, 0, false, {}, {kFile, kSettings}},
      {"parked for the tag",
       {kParked, kOtherTag, kNewSettings},
       0,
       true,
       {"rename /data/.out.txt.tevo-pending-202403051000 /data/out.txt"},
       {kFile, kSettings}},
      {"parked for another tag only",
       {kOtherTag, kNewSettings},
       0,
       false,
       {},
       {kFile, kSettings}},
      {"listing refused",
       {kParked},
       EACCES,
       true,
       {"rename /data/.out.txt.tevo-pending-202403051000 /data/out.txt"},
       {kFile, kSettings}},
      {"listing refused, nothing parked",
       {kNewSettings},
       EACCES,
       false,
       {"rename /data/.out.txt.tevo-pending-202403051000 /data/out.txt"},
       {kNewSettings, kFile, kSettings}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform;
    platform.files[kFile] = "old";
    platform.files[kSettings] = "[main]";
    // Every file beside the two has the content "x", so "x" in the output later on proves that the
    // parked file was renamed onto it.
    for (const auto& name : c.beside) platform.files[name] = "x";
    platform.fail_list = c.fail_list;
    // Starts as the opposite of what is expected, so that a call that forgets to set it fails the
    // test.
    bool delivered = !c.delivered;
    ASSERT_TRUE(DeliverParkedAndRemoveLeftovers(
                    platform, kFile, u"202403051000", {kSettings}, &delivered)
                    .ok());
    EXPECT_EQ(c.delivered, delivered);
    EXPECT_EQ(c.delivered ? "x" : "old", platform.files[kFile]);
    // Only the renames are compared; removals and folder syncs are logged as well and are not what
    // this table is about.
    std::vector<std::string> renames;
    for (const auto& call : platform.calls) {
      if (call.starts_with("rename")) renames.push_back(call);
    }
    EXPECT_EQ(c.renames, renames);
    std::vector<std::u16string> names = c.names;
    // The table lists names in reading order, while Names() gives them sorted.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, platform.Names());
  }
}

// Delivery comes before removal, and a failed delivery ends the call there. Even "pending-2",
// which would otherwise be removed as a leftover, is still in the folder afterwards.
TEST(DeliverParkedAndRemoveLeftovers, FailedRenameIsTheErrorAndRemovesNothing) {
  FakePlatform platform;
  platform.files[u"/data/.out.txt.tevo-pending-1"] = "new";
  platform.files[u"/data/.out.txt.tevo-pending-2"] = "older";
  platform.fail_commit = EACCES;
  bool delivered = true;
  EXPECT_EQ(EACCES, DeliverParkedAndRemoveLeftovers(platform, kFile, u"1", {},
                                                    &delivered)
                        .code);
  EXPECT_FALSE(delivered);
  EXPECT_EQ("new", platform.files[u"/data/.out.txt.tevo-pending-1"]);
  EXPECT_EQ("older", platform.files[u"/data/.out.txt.tevo-pending-2"]);
}

TEST(ReplaceByEditing, EditsACopyThatIsSyncedBeforeItReplacesTheFile) {
  FakePlatform platform;
  platform.files[kFile] = "old";
  std::optional<std::string> seen;
  // Gets the content the file had before the edit and can refuse by returning an error; here it
  // only keeps what it was given.
  const auto check = [&](const std::optional<std::string>& old) {
    seen = old;
    return OsError{};
  };
  const auto edit = [&](std::u16string_view file) {
    // Logs the edit among the platform's own calls, so that its place in the order can be checked
    // below.
    platform.Call("edit", file);
    platform.files[std::u16string(file)] += " edited";
    return OsError{};
  };
  ASSERT_TRUE(ReplaceByEditing(platform, kFile, check, edit).ok());
  EXPECT_EQ(seen, "old");
  EXPECT_EQ("old edited", platform.files[kFile]);
  // The copy is closed before the edit, which works on it by name. It is then opened and synced a
  // second time, because the first sync came before the edit and says nothing of what the edit
  // wrote. Only then does the rename put it in place.
  EXPECT_EQ(platform.Steps(),
            (std::vector<std::string>{
                "create /data/.out.txt.tevo-NEW",
                "write /data/.out.txt.tevo-NEW",
                "sync /data/.out.txt.tevo-NEW",
                "close /data/.out.txt.tevo-NEW",
                "edit /data/.out.txt.tevo-NEW",
                "open /data/.out.txt.tevo-NEW",
                "sync /data/.out.txt.tevo-NEW",
                "close /data/.out.txt.tevo-NEW",
                "rename /data/.out.txt.tevo-NEW /data/out.txt",
                "sync-folder /data/",
            }));
}

TEST(ReplaceByEditing, EditInPlaceIsSyncedBeforeTheRunGoesOn) {
  FakePlatform platform;
  platform.files[kFile] = "old";
  platform.fail_at.push_back({"create", "/data/", EACCES});
  const auto edit = [&](std::u16string_view file) {
    platform.Call("edit", file);
    platform.files[std::u16string(file)] += " edited";
    return OsError{};
  };
  ASSERT_TRUE(ReplaceByEditing(
                  platform, kFile,
                  [](const std::optional<std::string>&) { return OsError{}; },
                  edit)
                  .ok());
  EXPECT_EQ("old edited", platform.files[kFile]);
  // The target is opened, synced and closed once before the edit, with no write, and again after
  // it. The edit is given the target's own name, as there is no copy, and no folder sync is needed
  // because no name changes.
  EXPECT_EQ(platform.Steps(), (std::vector<std::string>{
                                  "create /data/.out.txt.tevo-NEW",
                                  "open /data/out.txt",
                                  "sync /data/out.txt",
                                  "close /data/out.txt",
                                  "edit /data/out.txt",
                                  "open /data/out.txt",
                                  "sync /data/out.txt",
                                  "close /data/out.txt",
                              }));
}

TEST(ReplaceByEditing, RefusalsAndFailuresLeaveTheFileAsItWas) {
  const struct {
    const char* name;
    // Names the field of FakePlatform that makes a step fail, or is null where the check or the
    // edit refuses by itself. The code column is both the error put in and the error expected
    // back.
    int FakePlatform::*failure;
    bool check_refuses;
    bool edit_fails;
    int code;
  } kCases[] = {
      {"unreadable", &FakePlatform::fail_read, false, false, EACCES},
      {"refused by the check", nullptr, true, false, EINVAL},
      {"edit failed", nullptr, false, true, EIO},
      {"not renamed", &FakePlatform::fail_commit, false, false, EPERM},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform;
    platform.files[kFile] = "old";
    if (c.failure) platform.*c.failure = c.code;
    const auto check = [&](const std::optional<std::string>&) {
      return c.check_refuses ? OsError{EINVAL} : OsError{};
    };
    // Changes the file it is given even when it then reports a failure, so that an untouched
    // target proves that the edit worked on a copy and that the copy was thrown away.
    const auto edit = [&](std::u16string_view file) {
      platform.files[std::u16string(file)] = "edited";
      return c.edit_fails ? OsError{EIO} : OsError{};
    };
    EXPECT_EQ(c.code, ReplaceByEditing(platform, kFile, check, edit).code);
    EXPECT_EQ("old", platform.files[kFile]);
    EXPECT_EQ(platform.Names(), std::vector<std::u16string>{kFile});
  }
}

// The system's settings functions, which edit the file they are given
// themselves: here the one line of "LastMeasureTime" that the tests use.
class EditingProfile : public ProfileFunctions {
 public:
  explicit EditingProfile(FakePlatform& platform) : platform_(platform) {}
  std::u16string ReadText(std::u16string_view, std::u16string_view,
                          std::u16string_view,
                          std::u16string_view default_value) override {
    return std::u16string(default_value);
  }
  OsError WriteText(FileReplacement& replacement, std::u16string_view path,
                    std::u16string_view, std::u16string_view key,
                    std::u16string_view value) override {
    return replacement.ReplaceByEditing(
        path, [](const std::optional<std::string>&) { return OsError{}; },
        [&](std::u16string_view file) {
          std::string& text = platform_.files[platform_.FullPath(file)];
          // Finds the first "key=" anywhere in the text; the section is not looked at. The key
          // must be present, since replace throws std::out_of_range when find has returned npos.
          const size_t line = text.find(ToUtf8(key) + "=");
          // Replaces the line up to its line break and keeps the break. In
          // "[main]\nLastMeasureTime=old\nA=1\n" the line starts at 7 and the break is at 26, so
          // 19 characters are replaced.
          text.replace(line, text.find('\n', line) - line,
                       ToUtf8(key) + "=" + ToUtf8(value));
          return OsError{};
        });
  }

 private:
  // Not owned; the platform has to outlive this object.
  FakePlatform& platform_;
};

// A settings write made ready before a run commits, put in place after:
// until Commit the file is as it was, its new content in a stand-in beside
// it, whose name the journal is given; or, where the folder takes no new
// file, written in place at Commit, by tevo's own functions or the
// system's, which edit the file themselves.
TEST(PreparedSettingsWrite, LeavesTheFileAsItWasUntilCommit) {
  constexpr char16_t kIni[] = u"/data/tevo.ini";
  const struct {
    const char* name;
    bool system;
    bool takes_new_file;
  } kCases[] = {
      {"own functions, stand-in", false, true},
      {"own functions, in place", false, false},
      {"system's functions, stand-in", true, true},
      {"system's functions, in place", true, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform;
    EditingProfile system(platform);
    // The platform keeps a plain pointer to a local object, which has to live through both Prepare
    // and Commit.
    if (c.system) platform.system_profile = &system;
    if (!c.takes_new_file) platform.takes_no_new_file.insert(u"/data/");
    const std::string old = "[main]\nLastMeasureTime=old\nA=1\n";
    platform.files[kIni] = old;
    std::unique_ptr<PreparedSettingsWrite> write;
    ASSERT_TRUE(PreparedSettingsWrite::Prepare(
                    platform, kIni, u"main", u"LastMeasureTime", u"new", &write)
                    .ok());
    EXPECT_EQ(old, platform.files[kIni]);
    // A bare file name without its folder, hence the "/data/" put before it below. It is empty
    // when the write will be done in place.
    const std::u16string standin = write->StandInName();
    EXPECT_EQ(c.takes_new_file, !standin.empty());
    if (c.takes_new_file) {
      EXPECT_EQ("[main]\nLastMeasureTime=new\nA=1\n",
                platform.files[u"/data/" + standin]);
    }
    ASSERT_TRUE(write->Commit(true).ok());
    EXPECT_EQ("[main]\nLastMeasureTime=new\nA=1\n", platform.files[kIni]);
    EXPECT_EQ(platform.Names(), std::vector<std::u16string>{kIni});
  }
}

}  // namespace
}  // namespace tevo
