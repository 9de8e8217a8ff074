// The report file's lines read back from the end, in pieces of any size,
// against the same bytes decoded whole and split forward.
//
// Input: the first byte picks the size of the pieces (4 to 67 bytes, so
// that breaks, marks and sequences of several bytes fall across two); the
// rest is the file.
//
// Checked: BackwardLines over the raw bytes gives, from the last line up,
// the lines that LineList::FromText gives of the bytes taken as code units;
// ReportFile, which judges the file in such pieces and reads its lines back,
// gives exactly the lines of LineList::FromText(DecodeReportBytes(bytes)).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/line_list.h"
#include "fake_platform.h"
#include "fuzz_check.h"
#include "reference/reference_file.h"
#include "report/backward_lines.h"
#include "report/report_file.h"

namespace {

void CheckBackwardLines(std::string_view bytes, size_t block_size) {
  const tevo::LineList forward =
      tevo::LineList::FromText(std::u16string(bytes.begin(), bytes.end()));
  tevo::ReadableBytes file{std::string(bytes)};
  tevo::BackwardLines lines(file, 0, bytes.size(), block_size);
  int index = forward.Count();
  std::string_view line;
  while (lines.Previous(&line)) {
    FUZZ_CHECK(--index >= 0);
    FUZZ_CHECK(forward.At(index) == std::u16string(line.begin(), line.end()));
  }
  FUZZ_CHECK(lines.error().ok());
  FUZZ_CHECK(index == 0);
}

void CheckReportFile(std::string_view bytes, size_t block_size) {
  const tevo::LineList whole =
      tevo::LineList::FromText(tevo::reference::DecodeReportBytes(bytes));
  tevo::testing::FakePlatform platform;
  platform.files[platform.current_folder + u"data.metar"] = std::string(bytes);
  const tevo::LineList lines =
      tevo::reference::ReportFileLines(platform, block_size);
  FUZZ_CHECK(lines.Count() == whole.Count());
  for (int i = 0; i < lines.Count(); ++i) {
    FUZZ_CHECK(lines.At(i) == whole.At(i));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t block_size = 4 + data[0] % 64;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1),
                               size - 1);
  CheckBackwardLines(bytes, block_size);
  CheckReportFile(bytes, block_size);
  return 0;
}
