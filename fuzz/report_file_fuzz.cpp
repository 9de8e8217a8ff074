// Raw bytes of a report file through the decoder and the line splitter.
//
// Checked: the text holds no U+0000; UTF-8 content (with or without its mark)
// is decoded all-or-nothing and, when well-formed, exactly as the lenient
// decoder of common/text.h decodes it; UTF-16 content (either mark) is its
// byte pairs up to the first zero unit; the lines hold no CR or LF and are
// the ones a plain reading of the line-break rule gives.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/line_list.h"
#include "common/text.h"
#include "fuzz_check.h"
#include "reference/reference_file.h"
#include "reference/reference_text.h"
#include "report/report_file.h"

namespace {

using tevo::LineList;

std::u16string Utf16Pairs(std::string_view bytes, bool big_endian) {
  std::u16string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    const char16_t unit = static_cast<char16_t>(
        big_endian ? (first << 8) | second : (second << 8) | first);
    if (unit == 0) break;
    text.push_back(unit);
  }
  return text;
}

// The UTF-8 content after its mark (if any) as the decoder must give it.
void CheckUtf8(std::string_view content, const std::u16string& text) {
  const bool well_formed = tevo::IsWellFormedUtf8(content);
  // Well-formed UTF-8 is exactly what survives a lenient decode and a
  // re-encode unchanged: the lenient decoder puts U+FFFD (itself
  // well-formed) in place of every ill-formed sequence.
  FUZZ_CHECK(well_formed ==
             (tevo::ToUtf8(tevo::FromUtf8(content)) == std::string(content)));
  if (!well_formed) {
    FUZZ_CHECK(text.empty());
    return;
  }
  FUZZ_CHECK(text == tevo::FromUtf8(content.substr(0, content.find('\0'))));
}

// Lines by the rule itself: up to the next CR, LF or the end, then over one
// CR and after it one LF.
std::vector<std::u16string> ReferenceLines(std::u16string_view text) {
  std::vector<std::u16string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    std::u16string line;
    while (pos < text.size() && text[pos] != u'\r' && text[pos] != u'\n') {
      line.push_back(text[pos++]);
    }
    lines.push_back(line);
    if (pos < text.size() && text[pos] == u'\r') ++pos;
    if (pos < text.size() && text[pos] == u'\n') ++pos;
  }
  return lines;
}

void CheckLines(const std::u16string& text) {
  const LineList lines = LineList::FromText(text);
  const std::vector<std::u16string> expected = ReferenceLines(text);
  FUZZ_CHECK(lines.Count() == static_cast<int>(expected.size()));
  for (int i = 0; i < lines.Count(); ++i) {
    const std::u16string_view line = lines.At(i);
    FUZZ_CHECK(line.find_first_of(u"\r\n") == line.npos);
    FUZZ_CHECK(line == expected[static_cast<size_t>(i)]);
  }
  // Lines without breaks, joined by LF, split into the same lines again.
  const LineList again =
      LineList::FromText(tevo::reference::JoinedText(lines, u"\n"));
  FUZZ_CHECK(again.Count() == lines.Count());
  for (int i = 0; i < lines.Count(); ++i) {
    FUZZ_CHECK(again.At(i) == lines.At(i));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::u16string text = tevo::reference::DecodeReportBytes(bytes);
  FUZZ_CHECK(text.find(u'\0') == text.npos);

  if (bytes.starts_with("\xEF\xBB\xBF")) {
    CheckUtf8(bytes.substr(3), text);
  } else if (bytes.starts_with("\xFF\xFE")) {
    // Also a UTF-32 LE mark, FF FE 00 00: its zero unit ends the text at once.
    FUZZ_CHECK(text == Utf16Pairs(bytes.substr(2), /*big_endian=*/false));
  } else if (bytes.starts_with("\xFE\xFF")) {
    FUZZ_CHECK(text == Utf16Pairs(bytes.substr(2), /*big_endian=*/true));
  } else {
    CheckUtf8(bytes, text);
  }

  CheckLines(text);
  return 0;
}
