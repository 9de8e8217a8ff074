// The output file's stand-in while lines are added: a failure is kept for
// Seal to raise, and the half-written stand-in goes at once, so that a long
// scan on a full disk does not keep its space and descriptor.

#include "app/output_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "common/text.h"
#include "fake_platform.h"
#include "output/render_line.h"
#include "swapped_case_encoding.h"

namespace tevo {
namespace {

using testing::SwappedCase;

using testing::FakePlatform;

constexpr char16_t kOut[] = u"/opt/tevo/out.txt";

TEST(OutputFile, FailedWriteDropsTheStandInAtOnceAndSealRaises) {
  FakePlatform platform;
  platform.files[kOut] = "old output";
  platform.fail_stage_write = ENOSPC;
  const LineTemplate line_template(
      u"%dt%;%te%;%dp%;a template long enough to fill the first block ");
  OutputFile output(platform, kOut, line_template);
  // More than the first block holds, so that it is written out.
  for (int i = 0; i < 200; ++i) {
    output.AddLine("2024-03-05T10:00:00.000Z", "12", "-02");
  }
  ASSERT_FALSE(platform.calls.empty()) << "no block was written";
  EXPECT_EQ(platform.Names(), std::vector<std::u16string>{kOut});

  try {
    output.Seal();
    FAIL() << "Seal did not raise";
  } catch (const Error& error) {
    EXPECT_EQ(ErrorClass::kEWriteError, error.error_class());
    EXPECT_EQ(u"Stream write error", error.message());
  }
  EXPECT_EQ("old output", platform.files[kOut]);
  EXPECT_EQ(platform.Names(), std::vector<std::u16string>{kOut});
}

// A line longer than the first block, and than the blocks after it: each
// line whole, in order, none cut or run into the next, and a copy kept for
// a history the same bytes.
TEST(OutputFile, LinesLongerThanABlockAreWrittenWhole) {
  const struct {
    int times;  // of %dt% in the template
    int lines;
  } kCases[] = {{500, 1}, {500, 3}, {3000, 2}, {1, 2000}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.times) + " times, " +
                 std::to_string(c.lines) + " lines");
    FakePlatform platform;
    std::u16string text;
    for (int i = 0; i < c.times; ++i) text += u"%dt%";
    const LineTemplate line_template(text + u" ");
    OutputFile output(platform, kOut, line_template, u"/opt/tevo/.redo", true);
    std::string expected = "\xEF\xBB\xBF";
    for (int i = 0; i < c.lines; ++i) {
      const std::string time =
          "2024-03-05T10:" + std::to_string(10 + i % 50) + ":00.000Z";
      output.AddLine(time, "12", "-02");
      for (int k = 0; k < c.times; ++k) expected += time;
      expected += " \r\n";
    }
    std::unique_ptr<StagedFile> copy = output.TakeContentCopy();
    ASSERT_TRUE(copy);
    ASSERT_EQ(OsError{}.code, copy->Seal().code);
    EXPECT_EQ(expected, platform.files[copy->name()]);
    EXPECT_EQ(expected.size(), output.content_size());
    std::unique_ptr<StagedFile> staged = output.Seal();
    ASSERT_TRUE(staged);
    EXPECT_EQ(expected, platform.files[staged->name()]);
  }
}

// A fake that notes the largest single write into a new file.
class LargestWrite : public FakePlatform {
 public:
  OsError CreateNewFile(std::u16string_view path, std::u16string_view like,
                        std::unique_ptr<WritableFile>* file) override {
    std::unique_ptr<WritableFile> created;
    const OsError error = FakePlatform::CreateNewFile(path, like, &created);
    if (error.ok()) *file = std::make_unique<Noted>(std::move(created), this);
    return error;
  }
  size_t largest = 0;

 private:
  class Noted : public WritableFile {
   public:
    Noted(std::unique_ptr<WritableFile> file, LargestWrite* owner)
        : file_(std::move(file)), owner_(owner) {}
    OsError Append(std::string_view bytes) override {
      owner_->largest = std::max(owner_->largest, bytes.size());
      return file_->Append(bytes);
    }
    OsError WriteAt(uint64_t offset, std::string_view bytes) override {
      owner_->largest = std::max(owner_->largest, bytes.size());
      return file_->WriteAt(offset, bytes);
    }
    OsError Truncate(uint64_t length) override {
      return file_->Truncate(length);
    }
    OsError Sync() override { return file_->Sync(); }
    OsError Close() override { return file_->Close(); }
    OsError Lock() override { return file_->Lock(); }

   private:
    std::unique_ptr<WritableFile> file_;
    LargestWrite* owner_;
  };
};

// However many lines a run takes, the output file holds one block of at
// most 256 KiB in memory: its memory stays flat.
TEST(OutputFile, BlocksStayBoundedWhateverTheOutput) {
  LargestWrite platform;
  const LineTemplate line_template(u"%dt%;%te%;%dp%");
  OutputFile output(platform, kOut, line_template);
  std::string expected = "\xEF\xBB\xBF";
  for (int i = 0; i < 100'000; ++i) {
    output.AddLine("2024-03-05T10:00:00.000Z", "12", "-02");
    expected += "2024-03-05T10:00:00.000Z;12;-02\r\n";
  }
  std::unique_ptr<StagedFile> staged = output.Seal();
  ASSERT_NE(nullptr, staged);
  ASSERT_TRUE(staged->Commit().ok());
  EXPECT_TRUE(expected == platform.files[kOut]) << "output differs";
  EXPECT_GT(platform.largest, 0u);
  EXPECT_LE(platform.largest, 256u * 1024);
}

class SwappedCasePlatform : public FakePlatform {
 public:
  TextEncoding& encoding() override { return swapped; }
  SwappedCase swapped;
};

TEST(OutputFile, EncodingThatChangesAsciiEncodesEveryText) {
  SwappedCasePlatform platform;
  const LineTemplate line_template(u"Time %dt%, T=%te% Td=%dp% \u00B0C");
  OutputFile output(platform, kOut, line_template);
  output.AddLine("2024-03-05T10:00:00.000Z", "12", "-02");
  output.AddLine("", "M1", "x");
  std::unique_ptr<StagedFile> staged = output.Seal();
  ASSERT_NE(nullptr, staged);
  ASSERT_TRUE(staged->Commit().ok());
  EXPECT_EQ(
      "tIME 2024-03-05t10:00:00.000z, t=12 tD=-02 ?c\r\n"
      "tIME , t=m1 tD=X ?c\r\n",
      platform.files[kOut]);
}

// The plain form is UTF-8 with LF and no mark whatever the system's
// encoding, for the output file and the history's copy alike; the windows
// form of the same lines is the system's.
TEST(OutputFile, PlainFormIsUtf8AndLfWhateverTheSystemEncoding) {
  const struct {
    const char* name;
    bool swapped_case;  // else a UTF-8 system
    TextForm form;
    std::string expected;
  } kCases[] = {
      {"plain on UTF-8", false, TextForm::kPlain,
       "T 2024-03-05T10:00:00.000Z;12;-02 \u00B0C\nT ;M1;x \u00B0C\n"},
      {"plain on another encoding", true, TextForm::kPlain,
       "T 2024-03-05T10:00:00.000Z;12;-02 \u00B0C\nT ;M1;x \u00B0C\n"},
      {"windows on UTF-8", false, TextForm::kWindows,
       "\xEF\xBB\xBFT 2024-03-05T10:00:00.000Z;12;-02 \u00B0C\r\n"
       "T ;M1;x \u00B0C\r\n"},
      {"windows on another encoding", true, TextForm::kWindows,
       "t 2024-03-05t10:00:00.000z;12;-02 ?c\r\nt ;m1;X ?c\r\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    FakePlatform utf8;
    SwappedCasePlatform swapped;
    FakePlatform& platform = c.swapped_case ? swapped : utf8;
    const LineTemplate line_template(u"T %dt%;%te%;%dp% \u00B0C");
    OutputFile output(platform, kOut, line_template, u"/opt/tevo/.redo", true,
                      c.form);
    output.AddLine("2024-03-05T10:00:00.000Z", "12", "-02");
    output.AddLine("", "M1", "x");
    std::unique_ptr<StagedFile> copy = output.TakeContentCopy();
    ASSERT_TRUE(copy);
    ASSERT_TRUE(copy->Seal().ok());
    EXPECT_EQ(c.expected, platform.files[copy->name()]);
    EXPECT_EQ(c.form == TextForm::kWindows && !c.swapped_case ? 3u : 0u,
              output.mark_size());
    std::unique_ptr<StagedFile> staged = output.Seal();
    ASSERT_NE(nullptr, staged);
    ASSERT_TRUE(staged->Commit().ok());
    EXPECT_EQ(c.expected, platform.files[kOut]);
  }
}

// A value of TextForm names a form without regard to ASCII case; any other
// is none (and the run falls back to the windows form).
TEST(TextFormNamed, PlainOrWindowsInAnyCase) {
  const struct {
    std::u16string_view value;
    std::optional<TextForm> form;
  } kCases[] = {
      {u"plain", TextForm::kPlain},     {u"PLAIN", TextForm::kPlain},
      {u"Windows", TextForm::kWindows}, {u"", std::nullopt},
      {u"plain ", std::nullopt},        {u"unix", std::nullopt},
      {u"plai", std::nullopt},          {u"\u0130plain", std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(ToUtf8(c.value));
    EXPECT_EQ(c.form, TextFormNamed(c.value));
  }
}

}  // namespace
}  // namespace tevo
