// The private-profile functions as the Windows platform calls them: what
// they read, and that a write on the copy beside the file replaces it whole
// or not at all; and the settings file's way round them for a UTF-8 file.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "app/settings_file.h"
#include "delivery/replace_file.h"
#include "platform/platform.h"

namespace tevo {
namespace {

namespace fs = std::filesystem;

std::u16string Text(const fs::path& path) {
  const std::wstring wide = path.wstring();
  return std::u16string(wide.begin(), wide.end());
}

// A fresh folder, removed with what it holds.
class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t name[32];
    swprintf(name, 32, L"tevo-profile-%08lx",
             static_cast<unsigned long>(GetCurrentProcessId()));
    folder_ = fs::temp_directory_path() / name;
    fs::remove_all(folder_);
    fs::create_directory(folder_);
    ini_ = folder_ / "tevo.ini";
  }
  void TearDown() override {
    SetFileAttributesW(ini_.c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(folder_);
  }

  // The system's functions, but tevo's own for a file with the UTF-8 mark.
  ProfileFunctions& system() { return DefaultPlatform().profile(); }

  void Write(const std::string& bytes) {
    std::ofstream(ini_, std::ios::binary) << bytes;
  }
  std::optional<std::string> Content() const {
    std::ifstream in(ini_, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  std::string Names() const {
    std::string names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      names += (names.empty() ? "" : " ") + entry.path().filename().string();
    }
    return names;
  }
  std::u16string Read(std::u16string_view key) {
    return system().ReadText(Text(ini_), u"main", key, u"dflt");
  }
  OsError WriteTime(std::u16string_view value) {
    StagedReplacement replacement(DefaultPlatform());
    return system().WriteText(replacement, Text(ini_), u"main",
                              u"LastMeasureTime", value);
  }

  fs::path folder_;
  fs::path ini_;
};

TEST_F(ProfileTest, ReadsByTheRulesOfTheFormat) {
  Write(
      "[MAIN]\r\nconfshowinfo = 0 \r\nTemplate=\"  abc  \"\r\nEmpty=\r\n"
      "Long=" +
      std::string(3000, 'x') + "\r\n");
  EXPECT_EQ(Read(u"ConfShowInfo"), u"0");
  EXPECT_EQ(Read(u"Template"), u"  abc  ");
  EXPECT_EQ(Read(u"Empty"), u"");
  EXPECT_EQ(Read(u"Missing"), u"dflt");
  EXPECT_EQ(Read(u"Long"), std::u16string(2047, u'x'));
}

TEST_F(ProfileTest, ReadingAMissingFileGivesTheDefaultAndCreatesNothing) {
  EXPECT_EQ(Read(u"Template"), u"dflt");
  EXPECT_EQ(Names(), "");
}

TEST_F(ProfileTest, WriteCreatesAMissingFileWithTheSectionAndTheKey) {
  ASSERT_TRUE(WriteTime(u"3/5/2024 10:00:00 AM").ok());
  EXPECT_EQ(Content(), "[main]\r\nLastMeasureTime=3/5/2024 10:00:00 AM\r\n");
  EXPECT_EQ(Names(), "tevo.ini");
}

TEST_F(ProfileTest, WriteChangesTheKeyAndKeepsTheRest) {
  Write(
      "[other]\r\nLastMeasureTime=keep\r\n[main]\r\nTemplate=%dt%\r\n"
      "LastMeasureTime=old\r\n");
  ASSERT_TRUE(WriteTime(u"new").ok());
  EXPECT_EQ(Read(u"LastMeasureTime"), u"new");
  EXPECT_EQ(Read(u"Template"), u"%dt%");
  EXPECT_EQ(system().ReadText(Text(ini_), u"other", u"LastMeasureTime", u""),
            u"keep");
  EXPECT_EQ(Names(), "tevo.ini");
}

TEST_F(ProfileTest, RefusedWriteLeavesTheFileAsItWasAndNoCopyBehind) {
  const std::string content = "[main]\r\nLastMeasureTime=old\r\n";
  Write(content);
  {
    SCOPED_TRACE("read-only file");
    ASSERT_TRUE(SetFileAttributesW(ini_.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(WriteTime(u"new").ok());
    EXPECT_EQ(Content(), content);
    EXPECT_EQ(Names(), "tevo.ini");
    ASSERT_TRUE(SetFileAttributesW(ini_.c_str(), FILE_ATTRIBUTE_NORMAL));
  }
  {
    // A file that cannot be read must not become one that holds only the
    // key.
    SCOPED_TRACE("file held open by another without sharing");
    const HANDLE holder =
        CreateFileW(ini_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(WriteTime(u"new").ok());
    CloseHandle(holder);
    EXPECT_EQ(Content(), content);
    EXPECT_EQ(Names(), "tevo.ini");
  }
  {
    SCOPED_TRACE("folder that is not there");
    StagedReplacement replacement(DefaultPlatform());
    EXPECT_FALSE(system()
                     .WriteText(replacement,
                                Text(folder_ / "gone" / "tevo.ini"), u"main",
                                u"LastMeasureTime", u"new")
                     .ok());
    EXPECT_EQ(Names(), "tevo.ini");
  }
}

// The system's functions do not know the UTF-8 mark (Windows reads it as
// part of the first line), so the settings file leaves such a file to
// tevo's own reader and writer: UTF-8 text, every other byte kept.
TEST_F(ProfileTest, SettingsFileReadsAndWritesAUtf8FileItself) {
  const std::string before =
      "\xEF\xBB\xBF[main]\nTemplate = \xC2\xB0"
      "C\n\n[other]\nk=v\n";
  Write(before);
  SettingsFile settings(DefaultPlatform(), Text(ini_));
  EXPECT_EQ(settings.ReadText(u"main", u"Template", u""), u"\u00B0C");
  settings.WriteText(u"main", u"LastMeasureTime", u"3/5/2024 10:00:00 AM");
  EXPECT_EQ(Content(),
            "\xEF\xBB\xBF[main]\nTemplate = \xC2\xB0"
            "C\nLastMeasureTime=3/5/2024 10:00:00 AM\n\n[other]\nk=v\n");
  EXPECT_EQ(Names(), "tevo.ini");
}

}  // namespace
}  // namespace tevo
