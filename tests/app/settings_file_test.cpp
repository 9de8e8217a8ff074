/*
 * Holds SettingsFile to its contract against an in-memory FakePlatform: typed reads that fall back
 * to a default, and writes that either change one key or raise an error and leave the file alone.
 * The first tests use tevo's own reader and writer, where one SettingsFile keeps what it read
 * until it writes. The later ones plug in ProfileFunctions through system_profile, where reads and
 * writes go to the system's functions unless the file starts with the UTF-8 mark. File contents
 * are compared byte for byte, so line ends and blank lines count.
 */
#include "app/settings_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "common/error.h"
#include "fake_platform.h"

namespace tevo {
namespace {

using testing::FakePlatform;

// The refusal message in ExpectWriteRefused and the recorded calls further down spell this path
// out as literals, so they must change together with it.
constexpr char16_t kPath[] = u"/opt/tevo/tevo.ini";

// Day-first dates with "." and a 24-hour clock, so that a written time can be
// checked as a literal.
RegionalFormats DottedFormats() {
  RegionalFormats formats;
  formats.DateSeparatorChar = u'.';
  formats.ShortDatePattern = u"dd/MM/yyyy";
  formats.LongTimePattern = u"hh:mm:ss";
  return formats;
}

// A write of LastMeasureTime raises the settings write error.
void ExpectWriteRefused(SettingsFile& settings) {
  // Only Error is caught here; an exception of another type escapes to the test framework and
  // fails the test there.
  try {
    settings.WriteText(u"main", u"LastMeasureTime", u"new");
    ADD_FAILURE() << "no error raised";
  } catch (const Error& error) {
    EXPECT_EQ(error.class_name(), "EIniFileException");
    EXPECT_EQ(error.message(), u"Unable to write to /opt/tevo/tevo.ini");
  }
}

class SettingsFileTest : public ::testing::Test {
 protected:
  // A settings file of `content`, read afresh: one settings file keeps the
  // values it read first.
  void SetContent(std::string content) {
    platform_.files[kPath] = content;
    // The new object drops the values kept by the old one. Without it, a test that sets content in
    // a loop would go on reading its first case.
    settings_ = SettingsFile(platform_, kPath);
  }

  // Declared before settings_, which is built from it; members are initialized in this order.
  FakePlatform platform_;
  SettingsFile settings_{platform_, kPath};
};

TEST_F(SettingsFileTest, MissingFileGivesDefaultsAndStaysMissing) {
  EXPECT_EQ(settings_.ReadText(u"main", u"Template", u""), u"");
  EXPECT_EQ(settings_.ReadText(u"main", u"OutFileName", u"none"), u"none");
  EXPECT_TRUE(settings_.ReadSwitch(u"main", u"ConfShowInfo", true));
  EXPECT_FALSE(settings_.ReadSwitch(u"main", u"ConfShowData", false));
  EXPECT_EQ(settings_.ReadNumber(u"main", u"Count", 7), 7);
  EXPECT_EQ(settings_.ReadRegionalTime(u"main", u"LastMeasureTime", 0.0,
                                       DottedFormats(), 2025),
            0.0);
  // Reading alone must not create the file, not even an empty one.
  EXPECT_TRUE(platform_.files.empty());
}

TEST_F(SettingsFileTest, MissingSectionOrKeyGivesDefaultsAndKeepsTheFile) {
  const std::string content = "[other]\r\nTemplate=x\r\n[main]\r\nA=1\r\n";
  SetContent(content);
  EXPECT_EQ(settings_.ReadText(u"other", u"Template", u""), u"x");
  // Template exists under [other] only, so this shows that a key is not picked up from another
  // section.
  EXPECT_EQ(settings_.ReadText(u"main", u"Template", u"dflt"), u"dflt");
  EXPECT_EQ(settings_.ReadText(u"none", u"A", u"dflt"), u"dflt");
  EXPECT_TRUE(settings_.ReadSwitch(u"main", u"ConfShowInfo", true));
  EXPECT_EQ(platform_.files.at(kPath), content);
}

// A key that is present with nothing after "=" counts as set, and the default is for an absent
// key. The switch, number and time reads differ: for them an empty value gives the default, as
// their own tests show.
TEST_F(SettingsFileTest, EmptyValueIsNoDefaultForText) {
  SetContent("[main]\r\nTemplate=\r\n");
  EXPECT_EQ(settings_.ReadText(u"main", u"Template", u"dflt"), u"");
}

TEST_F(SettingsFileTest, UnreadableFileReadsAsMissing) {
  SetContent("[main]\r\nTemplate=x\r\n");
  // Set after the SettingsFile was built and still effective, because the file is read at the
  // first Read call and not on construction.
  platform_.fail_read = EACCES;
  EXPECT_EQ(settings_.ReadText(u"main", u"Template", u"dflt"), u"dflt");
}

TEST_F(SettingsFileTest, FindsSectionAndKeyWithoutRegardToCase) {
  SetContent("[MAIN]\r\nconFShowInfo=0\r\n");
  EXPECT_FALSE(settings_.ReadSwitch(u"main", u"ConfShowInfo", true));
  // ConfShowData is not in the file. Getting the default, on, shows that ignoring case does not
  // stretch to the similar ConfShowInfo, whose 0 would read as off.
  EXPECT_TRUE(settings_.ReadSwitch(u"main", u"ConfShowData", true));
}

TEST_F(SettingsFileTest, SwitchIsOffOnlyForTheNumberZero) {
  // A value that is an integer text decides by itself, and any other text leaves the default. So
  // "0x0" turns a switch off that is on by default, "1.0" and "off" change nothing, and
  // "2147483648", one past the 32-bit range, counts as no integer either.
  const struct {
    std::string value;
    bool default_value;
    bool expected;
  } cases[] = {
      {"0", true, false},         {"00", true, false},
      {"-0", true, false},        {"+0", true, false},
      {"0x0", true, false},       {"$0", true, false},
      {"1", false, true},         {"2", false, true},
      {"-1", false, true},        {"0x10", false, true},
      {"yes", true, true},        {"no", true, true},
      {"true", true, true},       {"false", true, true},
      {"on", true, true},         {"off", true, true},
      {"1.0", true, true},        {"0.0", true, true},
      {"1e3", true, true},        {"", true, true},
      {"2147483648", true, true}, {"false", false, false},
      {"1.0", false, false},
  };
  for (const auto& c : cases) {
    // The default belongs in the trace because "false" and "1.0" occur with both defaults.
    SCOPED_TRACE(c.value + (c.default_value ? " (default on)" : " (off)"));
    SetContent("[main]\r\nConfShowData=" + c.value + "\r\n");
    EXPECT_EQ(settings_.ReadSwitch(u"main", u"ConfShowData", c.default_value),
              c.expected);
  }
}

TEST_F(SettingsFileTest, NumberIsAnIntegerTextElseTheDefault) {
  // Hexadecimal is taken as a 32-bit pattern, so 0xFFFFFFFF gives -1, while the decimal 2147483648
  // is out of range and gives the default 99. Outer blanks and a pair of double quotes are
  // dropped; the blank inside "12 3" makes it no number. The lowest value is written as a
  // subtraction to keep its literal within int.
  const struct {
    std::string value;
    int32_t expected;
  } cases[] = {
      {"42", 42},
      {" -17 ", -17},
      {"$ff", 255},
      {"0xFFFFFFFF", -1},
      {"\"12\"", 12},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"12 3", 99},
      {"abc", 99},
      {"", 99},
      {"2147483648", 99},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    SetContent("[main]\r\nCount=" + c.value + "\r\n");
    EXPECT_EQ(settings_.ReadNumber(u"main", u"Count", 99), c.expected);
  }
}

TEST_F(SettingsFileTest, RegionalTimeReadsBackOrGivesTheDefaultSilently) {
  const DateTime kDefault = 0.0;
  const DateTime slot = FromFields({2023, 12, 30, 22, 30, 0, 0});
  // The last case has the right form but names a day that does not exist; it must give the default
  // like plain nonsense, without an exception.
  const struct {
    std::string value;
    DateTime expected;
  } cases[] = {
      {"30.12.2023 22:30:00", slot},
      {"", kDefault},
      {"yesterday", kDefault},
      {"31.02.2023 10:00:00", kDefault},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const std::string content = "[main]\r\nLastMeasureTime=" + c.value + "\r\n";
    SetContent(content);
    EXPECT_EQ(settings_.ReadRegionalTime(u"main", u"LastMeasureTime", kDefault,
                                         DottedFormats(), 2025),
              c.expected);
    // A value that cannot be read stays in the file as it was; the read does not correct or remove
    // it.
    EXPECT_EQ(platform_.files.at(kPath), content);
  }
}

TEST_F(SettingsFileTest, WriteCreatesTheMissingFileInItsPlace) {
  const DateTime slot = FromFields({2023, 12, 30, 22, 30, 0, 0});
  settings_.WriteRegionalTime(u"main", u"LastMeasureTime", slot,
                              DottedFormats());
  ASSERT_EQ(platform_.files.size(), 1u);
  // A new file gets its section header and CRLF line ends. An existing file with bare LF keeps
  // those, as the next test shows.
  EXPECT_EQ(platform_.files.at(kPath),
            "[main]\r\nLastMeasureTime=30.12.2023 22:30:00\r\n");
  EXPECT_EQ(settings_.ReadRegionalTime(u"main", u"LastMeasureTime", 0.0,
                                       DottedFormats(), 2025),
            slot);
}

TEST_F(SettingsFileTest, WriteChangesOnlyTheKeysLine) {
  // The key already exists in the middle of the file, so its line is replaced in place and not
  // added again at the end of the section.
  SetContent("; kept\n[main]\nTemplate=%dt%\nLastMeasureTime=old\n[x]\nk=v\n");
  settings_.WriteText(u"main", u"LastMeasureTime", u"new");
  EXPECT_EQ(platform_.files.at(kPath),
            "; kept\n[main]\nTemplate=%dt%\nLastMeasureTime=new\n[x]\nk=v\n");
}

// The values come from one read of the file, whatever happens to it after
// it; a write starts from the file as it is then, so that a hand edit made
// meanwhile is kept, and the file is read anew after it.
TEST_F(SettingsFileTest, ReadsTheFileOnceUntilAWrite) {
  SetContent("[main]\nTemplate=%dt%\nOutFileName=a.csv\n");
  EXPECT_EQ(settings_.ReadText(u"main", u"Template", u""), u"%dt%");
  // Changed behind the back of settings_, not through SetContent, which would start a new
  // SettingsFile and lose the kept values.
  platform_.files[kPath] = "[main]\nTemplate=%te%\nOutFileName=b.csv\n";
  const int reads = platform_.file_calls;
  EXPECT_EQ(settings_.ReadText(u"main", u"OutFileName", u""), u"a.csv");
  EXPECT_EQ(settings_.ReadText(u"main", u"Template", u""), u"%dt%");
  // SlotMinutes was never asked for and is in neither text. The unchanged call count below shows
  // that even an absent key is answered from the kept copy.
  EXPECT_EQ(settings_.ReadNumber(u"main", u"SlotMinutes", 30), 30);
  EXPECT_EQ(platform_.file_calls, reads);

  settings_.WriteText(u"main", u"LastMeasureTime", u"new");
  // The result has b.csv and %te%, not the values read earlier: a write based on the kept copy
  // would have undone the edit. The new key goes to the end of its section.
  EXPECT_EQ(platform_.files.at(kPath),
            "[main]\nTemplate=%te%\nOutFileName=b.csv\nLastMeasureTime=new\n");
  EXPECT_EQ(settings_.ReadText(u"main", u"OutFileName", u""), u"b.csv");
  EXPECT_EQ(settings_.ReadText(u"main", u"LastMeasureTime", u""), u"new");
}

TEST_F(SettingsFileTest, FailedWriteRaisesAndLeavesTheFileAsItWas) {
  const std::string content = "[main]\r\nLastMeasureTime=old\r\n";
  // Each case names the FakePlatform member that makes one step fail. The unreadable file matters
  // most: a read treats it as missing, but a write that did the same would replace all its lines
  // with a single key, so it must be refused.
  const struct {
    const char* name;
    bool file_exists;
    int FakePlatform::*failure;
    int code;
  } cases[] = {
      {"stand-in not created", true, &FakePlatform::fail_stage_create, EACCES},
      {"stand-in not written", true, &FakePlatform::fail_stage_write, ENOSPC},
      {"commit refused", true, &FakePlatform::fail_commit, EPERM},
      {"existing file not readable", true, &FakePlatform::fail_read, EACCES},
      {"new file not created", false, &FakePlatform::fail_stage_create, EROFS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh platform for each case, so that a failure set for one does not carry over to the
    // next.
    FakePlatform platform;
    if (c.file_exists) platform.files[kPath] = content;
    platform.*c.failure = c.code;
    SettingsFile settings(platform, kPath);
    ExpectWriteRefused(settings);
    if (c.file_exists) {
      EXPECT_EQ(platform.files.at(kPath), content);
    } else {
      // For a file that did not exist, being left as it was means that nothing appears, not even
      // an empty file.
      EXPECT_TRUE(platform.files.empty());
    }
  }
}

// Stands in for a system's own initialization-file functions and records
// how they are called.
class RecordingProfileFunctions : public ProfileFunctions {
 public:
  // Path and section are recorded in calls but play no part in the lookup, so equal keys in two
  // sections would share one value.
  std::map<std::u16string, std::u16string> values;  // by key
  // Zero lets writes succeed; any other value is returned as their error.
  int write_error = 0;
  std::vector<std::u16string> calls;

  std::u16string ReadText(std::u16string_view path, std::u16string_view section,
                          std::u16string_view key,
                          std::u16string_view default_value) override {
    // The default goes between the parentheses, so "()" in an expected call stands for an empty
    // default.
    calls.push_back(u"read " + std::u16string(path) + u" [" +
                    std::u16string(section) + u"] " + std::u16string(key) +
                    u" (" + std::u16string(default_value) + u")");
    auto it = values.find(std::u16string(key));
    return it == values.end() ? std::u16string(default_value) : it->second;
  }

  OsError WriteText(FileReplacement&, std::u16string_view path,
                    std::u16string_view section, std::u16string_view key,
                    std::u16string_view value) override {
    // Recorded before the error is returned, so that a refused write can be counted too. The value
    // goes into the map only, and platform.files stays untouched.
    calls.push_back(u"write " + std::u16string(path) + u" [" +
                    std::u16string(section) + u"] " + std::u16string(key) +
                    u"=" + std::u16string(value));
    if (write_error) return {write_error};
    values[std::u16string(key)] = value;
    return {};
  }
};

// The system's functions, but tevo's own for a file with the UTF-8 mark,
// as on Windows.
class PlatformWithProfileFunctions : public FakePlatform {
 public:
  // The pointer leads into this same object, so a copy would still use the by_mark of the object
  // it was copied from.
  PlatformWithProfileFunctions() { system_profile = &by_mark; }
  // Must stay ahead of by_mark, which is built from it.
  RecordingProfileFunctions system;
  ProfileByMark by_mark{*this, system};
};

TEST(SettingsFileWithSystemFunctions, EachReadAndWriteIsOneCallOfThem) {
  PlatformWithProfileFunctions platform;
  // tevo's own reader would find other values here; it must not look.
  platform.files[kPath] = "[main]\r\nConfShowInfo=1\r\nTemplate=own\r\n";
  // The file says 1 and the system says 0, so a switch that reads as off can only have come from
  // the system's functions. Template is absent here, so it must read as empty and not as "own".
  platform.system.values[u"ConfShowInfo"] = u"0";
  platform.system.values[u"LastMeasureTime"] = u"30.12.2023 22:00:00";
  SettingsFile settings(platform, kPath);

  EXPECT_EQ(settings.ReadText(u"main", u"Template", u""), u"");
  EXPECT_FALSE(settings.ReadSwitch(u"main", u"ConfShowInfo", true));
  EXPECT_EQ(settings.ReadRegionalTime(u"main", u"LastMeasureTime", 0.0,
                                      DottedFormats(), 2025),
            FromFields({2023, 12, 30, 22, 0, 0, 0}));
  settings.WriteRegionalTime(u"main", u"LastMeasureTime",
                             FromFields({2023, 12, 30, 22, 30, 0, 0}),
                             DottedFormats());

  // The defaults of the keys are applied on top: each call passes an empty
  // text, never a null one.
  const std::vector<std::u16string> expected = {
      u"read /opt/tevo/tevo.ini [main] Template ()",
      u"read /opt/tevo/tevo.ini [main] ConfShowInfo ()",
      u"read /opt/tevo/tevo.ini [main] LastMeasureTime ()",
      u"write /opt/tevo/tevo.ini [main] LastMeasureTime=30.12.2023 22:30:00",
  };
  // The order counts as well as the number: each access reaches the system at once, with nothing
  // read ahead or kept.
  EXPECT_EQ(platform.system.calls, expected);
  EXPECT_EQ(platform.files.at(kPath),
            "[main]\r\nConfShowInfo=1\r\nTemplate=own\r\n");
}

// The system's functions do not know the UTF-8 mark: such a file is read
// and written by tevo itself, every byte of it kept.
TEST(SettingsFileWithSystemFunctions, LeaveAFileWithTheUtf8MarkToTevo) {
  PlatformWithProfileFunctions platform;
  // The literal is broken before the "e" because a hex escape takes every hex digit that follows,
  // and "\x9Fe" would be one overlong escape.
  const std::string before =
      "\xEF\xBB\xBF[main]\nTemplate = Gr\xC3\xBC\xC3\x9F"
      "e\n\n[other]\n";
  platform.files[kPath] = before;
  // This value would surface in the first read if the file were handed to the system's functions.
  platform.system.values[u"Template"] = u"system";
  SettingsFile settings(platform, kPath);

  EXPECT_EQ(settings.ReadText(u"main", u"Template", u""), u"Gr\u00FC\u00DFe");
  EXPECT_EQ(settings.ReadText(u"main", u"OutFileName", u"dflt"), u"dflt");
  settings.WriteRegionalTime(u"main", u"LastMeasureTime",
                             FromFields({2023, 12, 30, 22, 30, 0, 0}),
                             DottedFormats());
  // The mark, the LF line ends and the blanks around "=" are kept. The new key goes after the last
  // filled line of [main], ahead of the blank line before [other].
  EXPECT_EQ(platform.files.at(kPath),
            "\xEF\xBB\xBF[main]\nTemplate = Gr\xC3\xBC\xC3\x9F"
            "e\nLastMeasureTime=30.12.2023 22:30:00\n\n[other]\n");
  EXPECT_TRUE(platform.system.calls.empty());

  // A refused write is the settings write error here too.
  platform.fail_stage_create = EACCES;
  ExpectWriteRefused(settings);
  // A failure in tevo's own writer is not tried again through the system's functions.
  EXPECT_TRUE(platform.system.calls.empty());
}

TEST(SettingsFileWithSystemFunctions, RefusedWriteRaisesTheSettingsError) {
  PlatformWithProfileFunctions platform;
  // There is no file at kPath here, and a missing file counts as one without the mark, so the
  // write goes to the system's functions.
  platform.system.write_error = EACCES;
  SettingsFile settings(platform, kPath);
  ExpectWriteRefused(settings);
  // The refused write is raised after one attempt, without a retry.
  EXPECT_EQ(platform.system.calls.size(), 1u);
}

}  // namespace
}  // namespace tevo
