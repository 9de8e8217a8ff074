// The output file as a run uses it: lines rendered into blocks and staged,
// and the copy for a history the same bytes. Each half alone has its tests
// in output/line_blocks_test.cpp and delivery/staged_output_test.cpp.

#include "app/output_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "delivery/journal.h"
#include "fake_platform.h"
#include "output/render_line.h"
#include "swapped_case_encoding.h"

namespace tevo {
namespace {

using testing::FakePlatform;
using testing::SwappedCase;

constexpr char16_t kOut[] = u"/opt/tevo/out.txt";
constexpr char16_t kJournal[] = u"/opt/tevo/.tevo.ini.tevo-state";

// A line longer than the first block, and than the blocks after it: each
// line whole, in order, none cut or run into the next; and for a history
// the same bytes, in the journal's stand-in after its header's room where
// there is no output file, else in the output file alone (it is parked,
// and holds them until they are appended).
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
    for (const bool with_file : {false, true}) {
      SCOPED_TRACE(with_file ? "with an output file" : "for a history alone");
      OutputFile output(platform, with_file ? kOut : u"", line_template,
                        kJournal, true);
      std::string expected = "\xEF\xBB\xBF";
      for (int i = 0; i < c.lines; ++i) {
        const std::string time =
            "2024-03-05T10:" + std::to_string(10 + i % 50) + ":00.000Z";
        output.AddLine(time, "12", "-02");
        for (int k = 0; k < c.times; ++k) expected += time;
        expected += " \r\n";
      }
      std::unique_ptr<StagedFile> copy = output.TakeContentCopy();
      EXPECT_EQ(expected.size(), output.content_size());
      if (!with_file) {
        ASSERT_TRUE(copy);
        ASSERT_EQ(OsError{}.code, copy->Seal().code);
        EXPECT_EQ(std::string(kJournalHeaderSize, '\0') + expected,
                  platform.files[copy->name()]);
        continue;
      }
      EXPECT_FALSE(copy);
      std::unique_ptr<StagedFile> staged = output.Seal();
      ASSERT_TRUE(staged);
      EXPECT_EQ(expected, platform.files[staged->name()]);
    }
  }
}

class SwappedCasePlatform : public FakePlatform {
 public:
  TextEncoding& encoding() override { return swapped; }
  SwappedCase swapped;
};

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
    for (const bool with_file : {false, true}) {
      OutputFile output(platform, with_file ? kOut : u"", line_template,
                        kJournal, true, c.form);
      output.AddLine("2024-03-05T10:00:00.000Z", "12", "-02");
      output.AddLine("", "M1", "x");
      std::unique_ptr<StagedFile> copy = output.TakeContentCopy();
      EXPECT_EQ(c.form == TextForm::kWindows && !c.swapped_case ? 3u : 0u,
                output.mark_size());
      if (!with_file) {
        ASSERT_TRUE(copy);
        ASSERT_TRUE(copy->Seal().ok());
        EXPECT_EQ(std::string(kJournalHeaderSize, '\0') + c.expected,
                  platform.files[copy->name()]);
        continue;
      }
      std::unique_ptr<StagedFile> staged = output.Seal();
      ASSERT_NE(nullptr, staged);
      ASSERT_TRUE(staged->Commit().ok());
      EXPECT_EQ(c.expected, platform.files[kOut]);
    }
  }
}

}  // namespace
}  // namespace tevo
