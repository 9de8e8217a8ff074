#include "report/report_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/aligned_block.h"
#include "common/error.h"
#include "fake_platform.h"
#include "line_list_items.h"
#include "reference/reference_file.h"
#include "utf16_bytes.h"
#include "utf8_validators.h"

namespace tevo {
namespace {

using testing::Utf16Bytes;

using Lines = std::vector<std::u16string>;

using std::string_literals::operator""s;

const std::string kUtf8Mark = "\xEF\xBB\xBF";
const std::string kLeMark = "\xFF\xFE";
const std::string kBeMark = "\xFE\xFF";

// Loads `bytes` as the data.metar of the fake's current folder, its UTF-8
// judged by `validator`, or by tevo's own when that is null.
Lines Load(const std::string& bytes, Utf8Validator validator = nullptr,
           size_t block_size = ReportFile::kBlockSize) {
  testing::FakePlatform platform;
  if (validator) platform.validator = validator;
  platform.files[platform.current_folder + u"data.metar"] = bytes;
  return testing::Items(reference::ReportFileLines(platform, block_size));
}

// Real reports of one station, the last given a remark that needs more than
// one byte per character in UTF-8 and a surrogate pair in UTF-16.
constexpr std::u16string_view kReportText =
    u"RKSI 250000Z 03007KT CAVOK M15/M25 Q1034 NOSIG\r\n"
    u"RKSI 280230Z 14002KT CAVOK M04/M14 Q1023 NOSIG\r\n"
    u"RKSI 091500Z 11009KT 070V140 8000 -RA SCT040 BKN080 06/00 Q1023 NOSIG\r\n"
    u"RKSI 152200Z 24002KT 9999 BKN045 01/M02 Q1031 NOSIG RMK \u00B0 "
    u"\uC778\uCC9C \U0001F321\r\n";
constexpr char kReportUtf8[] =
    "RKSI 250000Z 03007KT CAVOK M15/M25 Q1034 NOSIG\r\n"
    "RKSI 280230Z 14002KT CAVOK M04/M14 Q1023 NOSIG\r\n"
    "RKSI 091500Z 11009KT 070V140 8000 -RA SCT040 BKN080 06/00 Q1023 NOSIG\r\n"
    "RKSI 152200Z 24002KT 9999 BKN045 01/M02 Q1031 NOSIG RMK \xC2\xB0 "
    "\xEC\x9D\xB8\xEC\xB2\x9C \xF0\x9F\x8C\xA1\r\n";
const Lines kReportLines = {
    u"RKSI 250000Z 03007KT CAVOK M15/M25 Q1034 NOSIG",
    u"RKSI 280230Z 14002KT CAVOK M04/M14 Q1023 NOSIG",
    u"RKSI 091500Z 11009KT 070V140 8000 -RA SCT040 BKN080 06/00 Q1023 NOSIG",
    u"RKSI 152200Z 24002KT 9999 BKN045 01/M02 Q1031 NOSIG RMK \u00B0 "
    u"\uC778\uCC9C \U0001F321",
};

TEST(ReportFile, SameLinesFromEveryEncodingWithItsMark) {
  const struct {
    const char* name;
    std::string bytes;
  } kCases[] = {
      {"UTF-8", kReportUtf8},
      {"UTF-8 with mark", kUtf8Mark + kReportUtf8},
      {"UTF-16 LE with mark", kLeMark + Utf16Bytes(kReportText, false)},
      {"UTF-16 BE with mark", kBeMark + Utf16Bytes(kReportText, true)},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(kReportLines, Load(c.bytes)) << c.name;
  }
}

TEST(ReportFile, Utf16WithoutMarkIsReadAsUtf8) {
  const std::u16string_view ascii = u"RKSI 250000Z 03007KT CAVOK M15/M25\r\n";
  // Little-endian ASCII is well-formed UTF-8 whose second byte is a zero,
  // which ends the text after the first letter.
  EXPECT_EQ(Lines{u"R"}, Load(Utf16Bytes(ascii, false)));
  EXPECT_EQ(Lines{}, Load(Utf16Bytes(ascii, true)));
  // Beyond ASCII the bytes are not UTF-8 at all.
  EXPECT_EQ(Lines{}, Load(Utf16Bytes(kReportText, false)));
}

TEST(ReportFile, MarksAndContentEdges) {
  const struct {
    const char* name;
    std::string bytes;
    Lines lines;
  } kCases[] = {
      {"empty file", ""s, {}},
      {"UTF-8 mark alone", kUtf8Mark, {}},
      {"UTF-16 LE mark alone", kLeMark, {}},
      {"UTF-16 BE mark alone", kBeMark, {}},
      {"a cut-off mark is cut-off UTF-8", "\xEF\xBB"s, {}},
      {"only the first mark is skipped",
       kUtf8Mark + kUtf8Mark + "A",
       {u"\uFEFFA"}},
      {"Latin-1 degree sign", "RKSI 250000Z M15/M25 12\xB0\r\nRKSI"s, {}},
      {"ill-formed after a zero byte still counts", "A\r\n\0\xB0"s, {}},
      {"zero byte ends UTF-8 text", "A\r\nB\0C\r\nD"s, {u"A", u"B"}},
      {"zero unit ends UTF-16 LE text",
       kLeMark + "A\0\n\0B\0\0\0C\0"s,
       {u"A", u"B"}},
      {"zero unit ends UTF-16 BE text", kBeMark + "\0A\0\0\0B"s, {u"A"}},
      {"UTF-32 LE mark is UTF-16 LE with a leading zero",
       kLeMark + "\0\0A\0\0\0"s,
       {}},
      {"odd last byte of UTF-16 LE", kLeMark + "A\0B"s, {u"A"}},
      {"odd last byte of UTF-16 BE", kBeMark + "\0A\0"s, {u"A"}},
      {"UTF-16 lone surrogate kept", kLeMark + "\0\xD8Z\0"s, {u"\xD800Z"}},
  };
  for (const auto& validator : testing::Utf8Validators()) {
    for (const auto& c : kCases) {
      EXPECT_EQ(c.lines, Load(c.bytes, validator.is_well_formed))
          << c.name << ", " << validator.name << " validator";
    }
  }
}

TEST(ReportFile, UsesTheSystemsUtf8ValidatorWhereItHasOne) {
  // A system that finds fault with every text: no UTF-8 file has lines,
  // unless all of it is ASCII, which is well-formed in any judgement and
  // so is not put to the system.
  const Utf8Validator refuses_all = [](std::string_view) { return false; };
  EXPECT_EQ(Lines{}, Load("A\r\nB\xC2\xB0", refuses_all));
  EXPECT_EQ(Lines{}, Load(kUtf8Mark + "\xC2\xB0", refuses_all));
  EXPECT_EQ((Lines{u"A", u"B"}), Load("A\r\nB", refuses_all));
  // UTF-16 is never UTF-8's business.
  EXPECT_EQ(Lines{u"A"}, Load(kLeMark + "A\0"s, refuses_all));
}

TEST(ReportFile, LineBreaks) {
  const struct {
    std::string text;
    Lines lines;
  } kCases[] = {
      {"", {}},
      {"A\r\nB\r\n", {u"A", u"B"}},
      {"A\nB", {u"A", u"B"}},
      {"A\rB", {u"A", u"B"}},
      {"A\n\rB", {u"A", u"", u"B"}},
      {"A\r\r\nB", {u"A", u"", u"B"}},
      {"A\n\nB", {u"A", u"", u"B"}},
      {"A\r\n\r\nB", {u"A", u"", u"B"}},
      {"A\r\n\r\n", {u"A", u""}},
      {"\r\n", {u""}},
      {"\n\r", {u"", u""}},
      {"A", {u"A"}},
      {"A\n", {u"A"}},
      {"\tA \r\n", {u"\tA "}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.lines, Load(c.text)) << ::testing::PrintToString(c.text);
  }
}

// The file is judged and its lines found in pieces; where the pieces end
// must change nothing, also inside a sequence of several bytes, a CR LF or
// the mark.
TEST(ReportFile, SameLinesWhereverThePiecesEnd) {
  const std::string kBytes[] = {
      kReportUtf8,
      kUtf8Mark + kReportUtf8,
      kLeMark + Utf16Bytes(kReportText, false),
      kBeMark + Utf16Bytes(kReportText, true),
      "A\r\nB\0C\r\nD"s,
      "A\r\n\0\xB0"s,
      "A\r\n\r\nB\n\r"s,
      // Ill-formed only where a piece boundary could hide it.
      "ABC\xE2\x82"s,
      "ABC\xE2\x82\xAC\xAC"s,
      "AB\xF0\x9F\x8C\xA1\x80"s,
      "ABCDEFG\xC2"s,
  };
  for (const std::string& bytes : kBytes) {
    const Lines whole =
        testing::Items(LineList::FromText(reference::DecodeReportBytes(bytes)));
    for (const size_t block_size :
         {size_t{4}, size_t{5}, size_t{6}, size_t{7}, size_t{11}}) {
      EXPECT_EQ(whole, Load(bytes, nullptr, block_size))
          << ::testing::PrintToString(bytes) << " in pieces of " << block_size;
    }
  }
}

// Past its first part a file is read in larger pieces; the move to them
// must change nothing either, whatever sequence it falls into.
TEST(ReportFile, SameLinesPastTheFirstPartOfALargeFile) {
  std::string text;
  while (text.size() <= ReportFile::kSmallBlocksUpTo + 64 * 1024) {
    text += kReportUtf8;
  }
  // ASCII, but for two four-byte sequences across the ends of pieces, the
  // second across the end of the last small piece, so that its first bytes
  // move into the first larger piece.
  std::string straddling(ReportFile::kSmallBlocksUpTo + 128 * 1024, 'x');
  for (size_t i = 50; i < straddling.size(); i += 51) straddling[i] = '\n';
  const std::string thermometer = "\xF0\x9F\x8C\xA1";
  const size_t first_end = ReportFile::kSmallBlocksUpTo;
  straddling.replace(first_end - 2, 4, thermometer);
  straddling.replace(first_end - 2 + ReportFile::kSmallBlockSize - 2, 4,
                     thermometer);
  const std::string kBytes[] = {
      straddling,
      text,
      kUtf8Mark + text,
      text + "\xC2"s,  // ill-formed at the very end
      text.substr(0, ReportFile::kSmallBlocksUpTo + 5) + "\0"s + text,
  };
  for (const std::string& bytes : kBytes) {
    const Lines whole =
        testing::Items(LineList::FromText(reference::DecodeReportBytes(bytes)));
    const Lines loaded = Load(bytes);
    // Compared whole, but not printed whole: a megabyte of lines.
    EXPECT_TRUE(whole == loaded)
        << bytes.size() << " bytes: " << whole.size() << " lines expected, "
        << loaded.size() << " read";
  }
}

// The file as bytes in memory, the destination and offset of each read
// that copies bytes noted.
class NotedReads : public FileOpener {
 public:
  struct NotedRead {
    uintptr_t address;
    uint64_t offset;
    bool forward;
  };

  explicit NotedReads(std::string bytes) : bytes_(std::move(bytes)) {}
  OsError Open(std::unique_ptr<ReadableFile>* file) override {
    *file = std::make_unique<File>(bytes_, &reads);
    return {};
  }
  OsError VersionOfName(FileVersion*) override { return {EIO}; }
  Utf8Validator utf8_validator() override { return &IsWellFormedUtf8; }
  std::u16string OpenErrorMessage(OsError) override { return u"error"; }

  std::vector<NotedRead> reads;

 private:
  class File : public ReadableFile {
   public:
    File(std::string bytes, std::vector<NotedRead>* reads)
        : bytes_(std::move(bytes)), reads_(reads) {}
    OsError Read(char* buffer, size_t size, size_t* got) override {
      const OsError error = bytes_.Read(buffer, size, got);
      // The read that finds the end copies nothing.
      if (*got > 0) {
        reads_->push_back(
            {reinterpret_cast<uintptr_t>(buffer), position_, true});
      }
      position_ += *got;
      return error;
    }
    OsError ReadAt(uint64_t offset, char* buffer, size_t size) override {
      reads_->push_back({reinterpret_cast<uintptr_t>(buffer), offset, false});
      return bytes_.ReadAt(offset, buffer, size);
    }

   private:
    ReadableBytes bytes_;
    std::vector<NotedRead>* reads_;
    uint64_t position_ = 0;
  };
  std::string bytes_;
};

// Every read, forward and back, goes to memory that starts a page, and
// every read forward starts a page of the file too, where the kernel
// copies fastest: also after a sequence cut off by the end of a block has
// been kept for the next.
TEST(ReportFile, ReadsGoToMemoryThatStartsAPage) {
  std::string ascii;
  while (ascii.size() <= ReportFile::kSmallBlocksUpTo + 300 * 1024) {
    ascii += "RKSI 250000Z 03007KT CAVOK M15/M25 Q1034 NOSIG\r\n";
  }
  std::string straddling = ascii;
  for (size_t end = ReportFile::kSmallBlockSize; end < straddling.size();
       end += end < ReportFile::kSmallBlocksUpTo ? ReportFile::kSmallBlockSize
                                                 : ReportFile::kBlockSize) {
    straddling.replace(end - 1, 4, "\xF0\x9F\x8C\xA1");
  }
  const struct {
    const char* name;
    std::string bytes;
  } kCases[] = {
      {"small", "RKSI 250000Z 03007KT CAVOK M15/M25 Q1034 NOSIG\n"},
      {"large ASCII", ascii},
      {"sequences across the ends of blocks", straddling},
  };
  for (const auto& c : kCases) {
    NotedReads opener(c.bytes);
    ReportFile file(opener);
    ReportFile::Line line;
    size_t lines = 0;
    while (file.Previous(&line)) ++lines;
    EXPECT_GT(lines, 0u) << c.name;
    bool forward = false;
    bool back = false;
    for (const NotedReads::NotedRead& read : opener.reads) {
      EXPECT_EQ(0u, read.address % kPageAlignment)
          << c.name << ", read at offset " << read.offset;
      if (read.forward) {
        EXPECT_EQ(0u, read.offset % kPageAlignment) << c.name;
      }
      (read.forward ? forward : back) = true;
    }
    EXPECT_TRUE(forward && back) << c.name;
  }
}

// A file that has grown for years: the newest lines cost what they are,
// not what the file is.
TEST(ReportFile, NewestLinesAreReadFromTheTailAlone) {
  testing::FakePlatform platform;
  std::string reports;
  for (int i = 0; i < 200'000; ++i) {
    reports += "RKSI 250000Z 03007KT CAVOK M15/M25 Q1034 NOSIG\r\n";
  }
  platform.files[u"/work/data.metar"] = reports;
  PlatformFileOpener data(platform, u"data.metar");
  ReportFile lines(data);
  std::u16string line;
  for (int i = 0; i < 8; ++i)
    ASSERT_TRUE(reference::PreviousText(lines, &line));
  EXPECT_EQ(u"RKSI 250000Z 03007KT CAVOK M15/M25 Q1034 NOSIG", line);
  EXPECT_LE(platform.bytes_read_at, 8u * 1024);
  EXPECT_GT(reports.size(), 1000 * platform.bytes_read_at);
}

TEST(ReportFile, FileThatCannotBeReadBackIsOpenError) {
  testing::FakePlatform platform;
  platform.files[u"/work/data.metar"] = "RKSI 250000Z\nRKSI 250030Z\n";
  platform.fail_read_at = EIO;
  PlatformFileOpener data(platform, u"data.metar");
  ReportFile lines(data);
  ReportFile::Line line;
  try {
    lines.Previous(&line);
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(ErrorClass::kEFOpenError, error.error_class());
    EXPECT_EQ(u"Cannot open file \"/work/data.metar\". error 5",
              error.message());
  }
}

TEST(ReportFile, ReadsDataMetarOfTheCurrentFolder) {
  testing::FakePlatform platform;
  platform.current_folder = u"/srv/metar/";
  platform.files[u"/srv/metar/data.metar"] = "RKSI 250000Z\n";
  platform.files[u"/opt/tevo/data.metar"] = "beside the executable\n";
  EXPECT_EQ(Lines{u"RKSI 250000Z"},
            testing::Items(reference::ReportFileLines(platform)));
}

TEST(ReportFile, FailedReadIsOpenError) {
  const struct {
    int fail_read;
    const char16_t* message;
  } kCases[] = {
      {0, u"Cannot open file \"/work/data.metar\". error 2"},  // missing
      {EACCES, u"Cannot open file \"/work/data.metar\". error 13"},
  };
  for (const auto& c : kCases) {
    testing::FakePlatform platform;
    platform.fail_read = c.fail_read;
    if (c.fail_read) platform.files[u"/work/data.metar"] = "RKSI 250000Z\n";
    try {
      reference::ReportFileLines(platform);
      ADD_FAILURE() << "no error for " << c.fail_read;
    } catch (const Error& error) {
      EXPECT_EQ(ErrorClass::kEFOpenError, error.error_class());
      EXPECT_EQ(c.message, error.message());
    }
  }
}

// A writer that rewrites data.metar while it is read: between the forward
// pass and the reading back, or after it. Whatever it does, the lines read
// are either of one version of the file, or Changed says they may not be.
TEST(ReportFile, ChangedWhileReadIsTold) {
  constexpr char16_t kPath[] = u"/work/data.metar";
  const std::string kOld = "X 051000Z 1/0\nX 051030Z 2/0\nX 051100Z 3/0\n";
  const struct {
    const char* name;
    std::function<void(testing::FakePlatform&)> write;  // between the passes
    bool changed;
    // After the lines are read, before Changed is asked.
    std::function<void(testing::FakePlatform&)> after = nullptr;
  } kCases[] = {
      {"left alone", [](testing::FakePlatform&) {}, false},
      {"rewritten in place, same length",
       [&](testing::FakePlatform& p) {
         p.files[kPath] = "X 061000Z 7/0\nX 061030Z 8/0\nX 061100Z 9/0\n";
       },
       true},
      {"appended to",
       [&](testing::FakePlatform& p) { p.files[kPath] += "X 051130Z 4/0\n"; },
       true},
      {"cut short", [&](testing::FakePlatform& p) { p.files[kPath].resize(5); },
       true},
      // Its version then tells nothing: only the short read does.
      {"cut short while read, then put back",
       [&](testing::FakePlatform& p) { p.files[kPath].resize(5); }, true,
       [&](testing::FakePlatform& p) { p.files[kPath] = kOld; }},
      {"replaced by another file, same bytes",
       [&](testing::FakePlatform& p) { p.file_numbers[kPath] = 2; }, true},
      {"touched",
       [&](testing::FakePlatform& p) { p.write_times_unix_ms[kPath] += 1; },
       true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    testing::FakePlatform platform;
    platform.files[kPath] = kOld;
    platform.write_times_unix_ms[kPath] = 1709635500000;
    PlatformFileOpener data(platform, u"data.metar");
    ReportFile lines(data);
    bool written = false;
    platform.before_read_at = [&] {
      if (!written) c.write(platform);
      written = true;
    };
    std::u16string line;
    Lines read;
    while (reference::PreviousText(lines, &line)) read.push_back(line);
    if (c.after) c.after(platform);
    EXPECT_EQ(c.changed, lines.Changed());
    EXPECT_EQ(c.changed, lines.Changed(1709635500000));
    if (!c.changed) {
      EXPECT_EQ((Lines{u"X 051100Z 3/0", u"X 051030Z 2/0", u"X 051000Z 1/0"}),
                read);
    }
  }

  // A write time other than the one read before the file was opened: the
  // slot cursor would not be this version's.
  testing::FakePlatform platform;
  platform.files[kPath] = kOld;
  platform.write_times_unix_ms[kPath] = 1709635500000;
  PlatformFileOpener data(platform, u"data.metar");
  ReportFile lines(data);
  EXPECT_FALSE(lines.Changed(1709635500000));
  EXPECT_TRUE(lines.Changed(1709635499999));
}

}  // namespace
}  // namespace tevo
