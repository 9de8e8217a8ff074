// The settings file: arbitrary content, read, then LastMeasureTime written.
//
// Input: the last byte holds flags (bit 0: no file at all); the front is the
// value to write, up to the first backslash that a byte other than a
// backslash follows (FuzzedDataProvider's random-length string); the rest is
// the file's content. The value is made one that reads back unchanged: no CR
// or LF, no blanks or tabs around it, not enclosed in a pair of quotation
// marks.
//
// Checked: no read throws or changes the file, and the reads agree with
// each other (a default shows only for a missing key, numbers and switches
// are the integer text of the text, names ignore case); after the write the
// key reads back as the value (cut to 2,047 code units), the other keys read
// as before, and the file is its old lines byte for byte with at most the
// key's own line replaced (keeping its line break) or the key line, or
// "[main]" and the key line at the end, added with the file's first line
// break (CR LF in a file that has none); a file with the UTF-16 or the
// UTF-8 mark keeps it, its lines counted after it; writing the same value
// again changes nothing; a missing file is created as "[main]" and the key
// line.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings_file.h"
#include "common/integer_text.h"
#include "common/text.h"
#include "fake_platform.h"
#include "fuzz_check.h"
#include "output/regional_text.h"
#include "platform/ini_text.h"

namespace {

using tevo::SettingsFile;
using tevo::testing::FakePlatform;

constexpr std::u16string_view kKeys[] = {u"Template", u"OutFileName",
                                         u"ConfShowInfo", u"ConfShowData",
                                         u"LastMeasureTime"};
constexpr int kCurrentYear = 2025;

std::u16string Sanitised(std::u16string value) {
  std::erase(value, u'\r');
  std::erase(value, u'\n');
  for (;;) {
    const size_t first = value.find_first_not_of(u" \t");
    if (first == value.npos) return {};
    value = value.substr(first, value.find_last_not_of(u" \t") - first + 1);
    const bool quoted = value.size() >= 2 &&
                        (value.front() == u'"' || value.front() == u'\'') &&
                        value.back() == value.front();
    if (!quoted) return value;
    value.pop_back();
  }
}

// Every read of the file, with the promises that tie the reads together.
void CheckReads(FakePlatform& platform, const SettingsFile& settings) {
  const auto files_before = platform.files;
  const tevo::RegionalFormats formats;
  try {
    for (std::u16string_view key : kKeys) {
      const std::u16string text = settings.ReadText(u"main", key, u"");
      const std::u16string or_default = settings.ReadText(u"main", key, u"-");
      FUZZ_CHECK(text.size() <= tevo::kMaxIniValueLength);
      // Only a missing key gives the default; an empty value is a value.
      FUZZ_CHECK(or_default == text || (text.empty() && or_default == u"-"));
      FUZZ_CHECK(settings.ReadText(u"MAIN", key, u"-") == or_default);

      const std::optional<int32_t> number = tevo::ParseIntegerText(text);
      FUZZ_CHECK(settings.ReadNumber(u"main", key, 7) == number.value_or(7));
      FUZZ_CHECK(settings.ReadSwitch(u"main", key, true) ==
                 (number.value_or(1) != 0));

      const tevo::DateTime time =
          settings.ReadRegionalTime(u"main", key, -1.5, formats, kCurrentYear);
      const std::optional<tevo::DateTime> parsed =
          text.empty() ? std::nullopt
                       : tevo::ParseRegionalTime(text, formats, kCurrentYear);
      FUZZ_CHECK(time == parsed.value_or(-1.5));
    }
  } catch (...) {
    FUZZ_FAIL("a read of the settings file threw");
  }
  FUZZ_CHECK(platform.files == files_before);
}

template <typename Unit>
struct Line {
  std::basic_string<Unit> text;
  std::basic_string<Unit> line_break;
  bool operator==(const Line&) const = default;
};

// Lines end at CR LF, LF or CR.
template <typename Unit>
std::vector<Line<Unit>> SplitLines(std::basic_string_view<Unit> units) {
  std::vector<Line<Unit>> lines;
  size_t pos = 0;
  while (pos < units.size()) {
    size_t end = pos;
    while (end < units.size() && units[end] != Unit('\r') &&
           units[end] != Unit('\n')) {
      ++end;
    }
    size_t next = end;
    if (next < units.size()) {
      next += units[next] == Unit('\r') && next + 1 < units.size() &&
                      units[next + 1] == Unit('\n')
                  ? 2
                  : 1;
    }
    lines.push_back({std::basic_string<Unit>(units.substr(pos, end - pos)),
                     std::basic_string<Unit>(units.substr(end, next - end))});
    pos = next;
  }
  return lines;
}

std::u16string Decoded(std::string_view narrow) {
  return tevo::FromUtf8(narrow);
}
std::u16string Decoded(std::u16string_view wide) {
  return std::u16string(wide);
}

// Whether a line sets LastMeasureTime: its name before the first "=",
// without blanks and tabs, is the key but for ASCII case.
template <typename Unit>
bool IsKeyLine(std::basic_string_view<Unit> text) {
  const std::u16string line = Decoded(text);
  const size_t equals = line.find(u'=');
  if (equals == line.npos) return false;
  std::u16string name = line.substr(0, equals);
  const size_t first = name.find_first_not_of(u" \t");
  if (first == name.npos) return false;
  name = name.substr(first, name.find_last_not_of(u" \t") - first + 1);
  if (name.size() != 15) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char16_t c = name[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != u"lastmeasuretime"[i]) return false;
  }
  return true;
}

// The new lines are the old ones with one of the changes a write may make.
template <typename Unit>
void CheckLineChanges(std::basic_string_view<Unit> old_units,
                      std::basic_string_view<Unit> new_units,
                      const std::basic_string<Unit>& key_line) {
  const std::vector<Line<Unit>> old_lines = SplitLines(old_units);
  const std::vector<Line<Unit>> new_lines = SplitLines(new_units);
  // Only the last line can lack a line break, so the first line's is the
  // file's first.
  const std::basic_string<Unit> line_break =
      !old_lines.empty() && !old_lines[0].line_break.empty()
          ? old_lines[0].line_break
          : std::basic_string<Unit>{Unit('\r'), Unit('\n')};

  size_t prefix = 0;
  while (prefix < old_lines.size() && prefix < new_lines.size() &&
         old_lines[prefix] == new_lines[prefix]) {
    ++prefix;
  }
  size_t suffix = 0;
  while (prefix + suffix < old_lines.size() &&
         prefix + suffix < new_lines.size() &&
         old_lines[old_lines.size() - 1 - suffix] ==
             new_lines[new_lines.size() - 1 - suffix]) {
    ++suffix;
  }
  const auto kept_before = static_cast<std::ptrdiff_t>(prefix);
  const auto kept_after = static_cast<std::ptrdiff_t>(suffix);
  std::vector<Line<Unit>> removed(old_lines.begin() + kept_before,
                                  old_lines.end() - kept_after);
  std::vector<Line<Unit>> added(new_lines.begin() + kept_before,
                                new_lines.end() - kept_after);
  // A last line without a line break gets one before anything that is added
  // after it.
  if (removed.size() == 1 && suffix == 0 && removed[0].line_break.empty() &&
      !added.empty() && added[0].text == removed[0].text &&
      added[0].line_break == line_break) {
    removed.clear();
    added.erase(added.begin());
  }

  if (removed.empty() && added.empty()) return;  // same value as before
  if (removed.size() == 1) {
    // The key's own line, replaced; its line break stays.
    FUZZ_CHECK(IsKeyLine<Unit>(removed[0].text));
    FUZZ_CHECK(added.size() == 1);
    FUZZ_CHECK(added[0].text == key_line);
    FUZZ_CHECK(added[0].line_break == removed[0].line_break);
    return;
  }
  FUZZ_CHECK(removed.empty());
  FUZZ_CHECK(added.size() == 1 || added.size() == 2);
  FUZZ_CHECK(added.back().text == key_line);
  // A lone CR before the LF of an empty line would join it: CR LF then.
  const std::basic_string<Unit> lf = {Unit('\n')};
  const bool lf_follows = suffix > 0 &&
                          old_lines[old_lines.size() - suffix].text.empty() &&
                          old_lines[old_lines.size() - suffix].line_break == lf;
  const std::basic_string<Unit> cr = {Unit('\r')};
  FUZZ_CHECK(added.back().line_break ==
             (lf_follows && line_break == cr ? cr + lf : line_break));
  if (added.size() == 2) {
    // A new section goes at the very end.
    FUZZ_CHECK(suffix == 0);
    const std::basic_string<Unit> section = {Unit('['), Unit('m'), Unit('a'),
                                             Unit('i'), Unit('n'), Unit(']')};
    FUZZ_CHECK(added[0].text == section);
    FUZZ_CHECK(added[0].line_break == line_break);
  }
}

std::u16string Utf16Units(std::string_view bytes) {
  std::u16string units;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units.push_back(
        static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                              (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  }
  return units;
}

void CheckWrittenFile(std::string_view old_content,
                      std::string_view new_content, std::u16string_view value) {
  const std::u16string key_line = u"LastMeasureTime=" + std::u16string(value);
  if (old_content.starts_with("\xFF\xFE")) {
    // A UTF-16 file stays one, down to a last byte that makes no unit.
    FUZZ_CHECK(new_content.starts_with("\xFF\xFE"));
    FUZZ_CHECK(old_content.size() % 2 == new_content.size() % 2);
    if (old_content.size() % 2 == 1) {
      FUZZ_CHECK(old_content.back() == new_content.back());
    }
    const std::u16string old_units = Utf16Units(old_content.substr(2));
    const std::u16string new_units = Utf16Units(new_content.substr(2));
    CheckLineChanges<char16_t>(old_units, new_units, key_line);
  } else if (tevo::StartsWithUtf8Mark(old_content)) {
    // A UTF-8 file keeps its mark, which is no part of its first line.
    FUZZ_CHECK(tevo::StartsWithUtf8Mark(new_content));
    const size_t mark = tevo::kUtf8Mark.size();
    CheckLineChanges<char>(old_content.substr(mark), new_content.substr(mark),
                           tevo::ToUtf8(key_line));
  } else {
    FUZZ_CHECK(!new_content.starts_with("\xFF\xFE"));
    FUZZ_CHECK(!tevo::StartsWithUtf8Mark(new_content));
    CheckLineChanges<char>(old_content, new_content, tevo::ToUtf8(key_line));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  const uint8_t flags = provider.ConsumeIntegral<uint8_t>();
  const bool file_missing = (flags & 1) != 0;
  const std::u16string value =
      Sanitised(tevo::FromUtf8(provider.ConsumeRandomLengthString(3000)));
  const std::string content = provider.ConsumeRemainingBytesAsString();

  FakePlatform platform;
  const std::u16string path = platform.exe_folder + u"tevo.ini";
  if (!file_missing) platform.files[path] = content;
  SettingsFile settings(platform, path);
  CheckReads(platform, settings);

  std::optional<std::u16string> others_before[4];
  for (size_t k = 0; k < 4; ++k) {
    others_before[k] =
        tevo::FindIniValue(content, u"main", kKeys[k], platform.encoding());
  }

  try {
    settings.WriteText(u"main", u"LastMeasureTime", value);
  } catch (...) {
    FUZZ_FAIL("writing to the in-memory settings file threw");
  }
  FUZZ_CHECK(platform.files.count(path) == 1);
  const std::string written = platform.files[path];

  FUZZ_CHECK(settings.ReadText(u"main", u"LastMeasureTime", u"-") ==
             value.substr(0, tevo::kMaxIniValueLength));
  for (size_t k = 0; k < 4; ++k) {
    if (file_missing) break;
    FUZZ_CHECK(tevo::FindIniValue(written, u"main", kKeys[k],
                                  platform.encoding()) == others_before[k]);
  }
  if (file_missing) {
    FUZZ_CHECK(written ==
               "[main]\r\nLastMeasureTime=" + tevo::ToUtf8(value) + "\r\n");
  } else {
    CheckWrittenFile(content, written, value);
  }

  try {
    settings.WriteText(u"main", u"LastMeasureTime", value);
  } catch (...) {
    FUZZ_FAIL("writing to the in-memory settings file threw");
  }
  FUZZ_CHECK(platform.files[path] == written);
  return 0;
}
