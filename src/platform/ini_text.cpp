#include "platform/ini_text.h"

#include <algorithm>
#include <vector>

#include "common/text.h"

namespace tevo {
namespace {

std::u16string_view Trim(std::u16string_view text) {
  constexpr std::u16string_view kBlanks = u" \t";
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == text.npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

char16_t FoldAsciiCase(char16_t c) {
  return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// One line, by positions in the file's code units: bytes of an 8-bit or a
// UTF-8 file, UTF-16 code units after the mark of a UTF-16 one.
struct Line {
  size_t begin;
  size_t end;   // where its line break starts
  size_t next;  // where the next line starts; `end` for a last line without
                // a line break
  std::u16string text;
};

// How a settings file is encoded: told by its byte-order mark.
enum class IniEncoding { kNarrow, kUtf8, kUtf16 };

// A settings file in whichever of its forms, split into lines.
struct IniFile {
  IniEncoding encoding = IniEncoding::kNarrow;
  bool utf16() const { return encoding == IniEncoding::kUtf16; }
  std::string narrow;    // an 8-bit or UTF-8 file: all of it, mark included
  std::u16string wide;   // a UTF-16 file: the code units after the mark
  std::string odd_byte;  // a UTF-16 file: a last byte that makes no code unit
  std::vector<Line> lines;
  // The file's first line break, which every line that a write adds ends
  // in, so that a file keeps one kind; CR LF in a file that has none.
  std::u16string line_break = u"\r\n";

  size_t size() const { return utf16() ? wide.size() : narrow.size(); }
};

// The lines from `begin` on. CR and LF never occur inside a multi-byte
// character of UTF-8 or of the encodings a locale can select, so an 8-bit
// file can be split before it is decoded.
template <typename Unit>
std::vector<Line> SplitLines(std::basic_string_view<Unit> units,
                             size_t begin = 0) {
  constexpr Unit kCr = '\r';
  constexpr Unit kLf = '\n';
  std::vector<Line> lines;
  while (begin < units.size()) {
    size_t end = begin;
    while (end < units.size() && units[end] != kCr && units[end] != kLf) ++end;
    size_t next = end;
    if (next < units.size()) {
      const bool cr_lf = units[next] == kCr && next + 1 < units.size() &&
                         units[next + 1] == kLf;
      next += cr_lf ? 2 : 1;
    }
    lines.push_back({begin, end, next, {}});
    begin = next;
  }
  return lines;
}

// Only a file's last line can lack a line break, so the first line that
// has one is the first line.
template <typename Unit>
void TakeFirstLineBreak(std::basic_string_view<Unit> units, IniFile* file) {
  if (file->lines.empty()) return;
  const Line& first = file->lines.front();
  if (first.next == first.end) return;
  file->line_break.clear();
  for (size_t i = first.end; i < first.next; ++i) {
    file->line_break.push_back(static_cast<char16_t>(units[i]));
  }
}

bool HasUtf16Mark(std::string_view bytes) {
  return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
         static_cast<unsigned char>(bytes[1]) == 0xFE;
}

IniFile Load(std::optional<std::string_view> content, TextEncoding& encoding) {
  IniFile file;
  if (!content) return file;
  if (HasUtf16Mark(*content)) {
    file.encoding = IniEncoding::kUtf16;
    const std::string_view body = content->substr(2);
    for (size_t i = 0; i + 1 < body.size(); i += 2) {
      file.wide.push_back(static_cast<char16_t>(
          static_cast<unsigned char>(body[i]) |
          (static_cast<unsigned char>(body[i + 1]) << 8)));
    }
    if (body.size() % 2 != 0) file.odd_byte.assign(1, body.back());
    file.lines = SplitLines<char16_t>(file.wide);
    TakeFirstLineBreak<char16_t>(file.wide, &file);
    for (Line& line : file.lines) {
      line.text = file.wide.substr(line.begin, line.end - line.begin);
    }
  } else {
    file.narrow = *content;
    // The UTF-8 mark is no part of the first line.
    size_t begin = 0;
    if (StartsWithUtf8Mark(file.narrow)) {
      file.encoding = IniEncoding::kUtf8;
      begin = kUtf8Mark.size();
    }
    file.lines = SplitLines<char>(file.narrow, begin);
    TakeFirstLineBreak<char>(file.narrow, &file);
    for (Line& line : file.lines) {
      const std::string_view bytes =
          std::string_view(file.narrow)
              .substr(line.begin, line.end - line.begin);
      line.text = file.encoding == IniEncoding::kUtf8
                      ? FromUtf8(bytes)
                      : encoding.DecodeNarrow(bytes);
    }
  }
  return file;
}

// The name of a section line; nullopt for any other line.
std::optional<std::u16string_view> SectionName(std::u16string_view text) {
  const size_t open = text.find_first_not_of(u" \t");
  if (open == text.npos || text[open] != u'[') return std::nullopt;
  const size_t close = text.find(u']', open + 1);
  if (close == text.npos) return std::nullopt;
  return Trim(text.substr(open + 1, close - open - 1));
}

// Where a key is, or would go, in the lines of a file.
struct Place {
  std::optional<size_t> section;  // the section's own line
  std::optional<size_t> key;      // the key's line
  size_t last_filled = 0;         // the section's last line that is not blank
};

Place Locate(const std::vector<Line>& lines, std::u16string_view section,
             std::u16string_view key) {
  Place place;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::u16string_view text = lines[i].text;
    if (const auto name = SectionName(text)) {
      if (place.section) break;  // the section ends at the next one
      if (SameIniName(*name, section)) place.section = place.last_filled = i;
      continue;
    }
    if (!place.section || Trim(text).empty()) continue;
    place.last_filled = i;
    const size_t equals = text.find(u'=');
    if (!place.key && equals != text.npos &&
        SameIniName(Trim(text.substr(0, equals)), key)) {
      place.key = i;
    }
  }
  return place;
}

// The file with its code units [from, to) replaced by `insert`, in the
// file's own encoding; every other byte is copied as it was.
std::string Splice(const IniFile& file, size_t from, size_t to,
                   std::u16string_view insert, TextEncoding& encoding) {
  if (!file.utf16()) {
    const std::string_view narrow = file.narrow;
    std::string bytes(narrow.substr(0, from));
    bytes += file.encoding == IniEncoding::kUtf8
                 ? ToUtf8(insert)
                 : encoding.EncodeNarrow(insert);
    bytes += narrow.substr(to);
    return bytes;
  }
  const std::u16string_view wide = file.wide;
  std::u16string units(wide.substr(0, from));
  units += insert;
  units += wide.substr(to);
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : units) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes + file.odd_byte;
}

}  // namespace

bool SameIniName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAsciiCase(a[i]) != FoldAsciiCase(b[i])) return false;
  }
  return true;
}

std::vector<IniName> ListIniNames(std::string_view content,
                                  TextEncoding& encoding) {
  const IniFile file = Load(content, encoding);
  std::vector<IniName> names;
  std::vector<std::u16string> seen;
  std::optional<std::u16string> section;
  bool first = true;
  for (size_t i = 0; i < file.lines.size(); ++i) {
    const std::u16string_view text = file.lines[i].text;
    const int number = static_cast<int>(i) + 1;
    if (const auto name = SectionName(text)) {
      section = std::u16string(*name);
      first = std::none_of(seen.begin(), seen.end(),
                           [&](const std::u16string& earlier) {
                             return SameIniName(earlier, *name);
                           });
      seen.push_back(*section);
      names.push_back({number, section, std::nullopt, first});
      continue;
    }
    const size_t equals = text.find(u'=');
    if (equals == text.npos) continue;
    names.push_back(
        {number, section, std::u16string(Trim(text.substr(0, equals))), first});
  }
  return names;
}

bool StartsWithUtf8Mark(std::string_view content) {
  return content.starts_with(kUtf8Mark);
}

std::optional<std::u16string> FindIniValue(std::string_view content,
                                           std::u16string_view section,
                                           std::u16string_view key,
                                           TextEncoding& encoding) {
  const IniFile file = Load(content, encoding);
  const Place place = Locate(file.lines, section, key);
  if (!place.key) return std::nullopt;
  const std::u16string_view text = file.lines[*place.key].text;
  std::u16string_view value = Trim(text.substr(text.find(u'=') + 1));
  if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::u16string(value.substr(0, kMaxIniValueLength));
}

std::string SetIniValue(std::optional<std::string_view> content,
                        std::u16string_view section, std::u16string_view key,
                        std::u16string_view value, TextEncoding& encoding) {
  const IniFile file = Load(content, encoding);
  const Place place = Locate(file.lines, section, key);
  std::u16string key_line(key);
  key_line += u'=';
  key_line += value;

  if (place.key) {
    const Line& line = file.lines[*place.key];
    return Splice(file, line.begin, line.end, key_line, encoding);
  }
  std::u16string insert;
  if (place.section) {
    const Line& last = file.lines[place.last_filled];
    // Only the file's last line can lack a line break.
    if (last.next == last.end) insert += file.line_break;
    insert += key_line;
    // A CR just before the LF of the next line would make one line break
    // of the two and take that line away.
    const bool lf_follows =
        last.next < file.size() &&
        (file.utf16() ? file.wide[last.next] : file.narrow[last.next]) == '\n';
    insert +=
        lf_follows && file.line_break == u"\r" ? u"\r\n" : file.line_break;
    return Splice(file, last.next, last.next, insert, encoding);
  }
  if (!file.lines.empty() && file.lines.back().next == file.lines.back().end) {
    insert += file.line_break;
  }
  insert += u'[';
  insert += section;
  insert += u']';
  insert += file.line_break;
  insert += key_line;
  insert += file.line_break;
  return Splice(file, file.size(), file.size(), insert, encoding);
}

}  // namespace tevo
