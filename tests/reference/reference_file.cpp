#include "reference/reference_file.h"

#include <vector>

namespace tevo::reference {
namespace {

// Code units in pairs of bytes, to the first zero unit; an odd last byte
// is dropped.
std::u16string Utf16Text(std::string_view bytes, bool big_endian) {
  std::u16string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    const auto unit = static_cast<char16_t>(big_endian ? first << 8 | second
                                                       : second << 8 | first);
    if (unit == 0) break;
    text.push_back(unit);
  }
  return text;
}

}  // namespace

std::u16string DecodeReportBytes(std::string_view bytes,
                                 Utf8Validator is_well_formed) {
  // The rows are tested in this order, so FF FE 00 00 (a UTF-32 mark) is
  // taken as UTF-16 little-endian.
  if (bytes.starts_with("\xFF\xFE")) return Utf16Text(bytes.substr(2), false);
  if (bytes.starts_with("\xFE\xFF")) return Utf16Text(bytes.substr(2), true);
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  // Validity is judged on the whole content, the part after a U+0000 too.
  if (!is_well_formed(bytes)) return std::u16string();
  std::u16string text = FromUtf8(bytes);
  return text.substr(0, text.find(u'\0'));
}

bool PreviousText(ReportFile& file, std::u16string* line) {
  ReportFile::Line raw;
  if (!file.Previous(&raw)) return false;
  if (raw.is_ascii) {
    line->assign(raw.ascii.begin(), raw.ascii.end());
  } else {
    line->assign(raw.text);
  }
  return true;
}

LineList ReportFileLines(Platform& platform, size_t block_size) {
  PlatformFileOpener data(platform, std::u16string(kReportFileName));
  ReportFile file(data, block_size);
  std::vector<std::u16string> upward;
  std::u16string line;
  while (PreviousText(file, &line)) upward.push_back(line);
  LineList list;
  for (auto it = upward.rbegin(); it != upward.rend(); ++it) list.Add(*it);
  return list;
}

}  // namespace tevo::reference
