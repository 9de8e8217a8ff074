// One report line through SplitFields, ReadTimeGroup and
// FindTemperatureGroup.
//
// Input: the first byte chooses how the rest becomes the line: even, as
// UTF-8 decoded leniently; odd, as UTF-16 LE byte pairs (so that any code
// unit, lone surrogates included, can reach the parsers).
//
// Checked: no field holds a blank and the fields joined by blanks give the
// line back, less the one trailing blank that adds no field; ReadTimeGroup
// gives the integer values of the three two-character pieces of field 1 or
// raises the index error (fewer than two fields) or the conversion error
// naming the first bad piece, and nothing else; FindTemperatureGroup gives
// the first field from field 2 on, before a field "RMK", whose two sides
// around its first "/" are integer texts once "M" is "-", or none when no
// field is such. The scan's own forms, which find the same on the line
// itself, as UTF-16 text and, for an ASCII line, as bytes, give the same
// results and errors. ReportBody leaves the fields that the plain reading
// of the type words and end mark keeps. The scan's first looks at an ASCII
// line (QuickTimeGroup, QuickTemperatureField) take exactly their common
// forms, six digits and two digits each side of a "/", and give there what
// the plain rule gives; on any other input they stand aside.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.h"
#include "common/integer_text.h"
#include "common/line_list.h"
#include "common/text.h"
#include "fuzz_check.h"
#include "reference/reference_fields.h"
#include "report/report_fields.h"

namespace {

using tevo::LineList;
using tevo::ParseIntegerText;

std::u16string LineFromInput(const uint8_t* data, size_t size) {
  if (size == 0) return {};
  const std::string_view rest(reinterpret_cast<const char*>(data + 1),
                              size - 1);
  if ((data[0] & 1) == 0) return tevo::FromUtf8(rest);
  std::u16string line;
  for (size_t i = 0; i + 1 < rest.size(); i += 2) {
    line.push_back(
        static_cast<char16_t>(static_cast<unsigned char>(rest[i]) |
                              (static_cast<unsigned char>(rest[i + 1]) << 8)));
  }
  return line;
}

void CheckFields(std::u16string_view line, const LineList& fields) {
  std::u16string joined;
  for (int i = 0; i < fields.Count(); ++i) {
    const std::u16string_view field = fields.At(i);
    FUZZ_CHECK(field.find(u' ') == field.npos);
    if (i > 0) joined += u' ';
    joined += field;
  }
  // Every blank ends a field, so a blank at the very end ends the last one
  // and starts none; an empty line has no field at all.
  std::u16string_view expected = line;
  if (expected.ends_with(u' ')) expected.remove_suffix(1);
  FUZZ_CHECK(joined == expected);
  if (line.empty()) FUZZ_CHECK(fields.Count() == 0);
  if (!line.empty()) {
    const auto blanks = std::count(expected.begin(), expected.end(), u' ');
    FUZZ_CHECK(fields.Count() == blanks + 1);
  }
}

// Characters start+1 and start+2 of the field, fewer where it ends.
std::u16string_view Piece(std::u16string_view field, size_t start) {
  return start < field.size() ? field.substr(start, 2) : std::u16string_view();
}

void CheckTimeGroup(const LineList& fields) {
  std::optional<tevo::TimeGroup> group;
  try {
    group = tevo::reference::ReadTimeGroup(fields);
  } catch (const tevo::Error& error) {
    if (error.error_class() == tevo::ErrorClass::kEStringListError) {
      FUZZ_CHECK(fields.Count() < 2);
      FUZZ_CHECK(error.message() == u"List index out of bounds (1)");
      return;
    }
    FUZZ_CHECK(error.error_class() == tevo::ErrorClass::kEConvertError);
    FUZZ_CHECK(fields.Count() >= 2);
    // The first piece that is no integer text is named, the earlier ones
    // converted.
    const std::u16string_view field = fields.At(1);
    for (const size_t start : {size_t{0}, size_t{2}, size_t{4}}) {
      const std::u16string_view piece = Piece(field, start);
      if (ParseIntegerText(piece)) continue;
      FUZZ_CHECK(error.message() == u"''" + std::u16string(piece) +
                                        u"'' is not a valid integer value");
      return;
    }
    FUZZ_FAIL("conversion error although every piece converts");
  } catch (...) {
    FUZZ_FAIL("ReadTimeGroup raised something other than tevo::Error");
  }
  FUZZ_CHECK(fields.Count() >= 2);
  const std::u16string_view field = fields.At(1);
  FUZZ_CHECK(ParseIntegerText(Piece(field, 0)) == group->Day);
  FUZZ_CHECK(ParseIntegerText(Piece(field, 2)) == group->Hour);
  FUZZ_CHECK(ParseIntegerText(Piece(field, 4)) == group->Minute);
}

std::u16string MinusForM(std::u16string_view text) {
  std::u16string result(text);
  std::replace(result.begin(), result.end(), u'M', u'-');
  return result;
}

// Whether the field holds a temperature group by the rule itself.
bool IsTemperatureField(std::u16string_view field) {
  const size_t slash = field.find(u'/');
  if (slash == field.npos) return false;
  return ParseIntegerText(MinusForM(field.substr(0, slash))) &&
         ParseIntegerText(MinusForM(field.substr(slash + 1)));
}

void CheckTemperatureGroup(const LineList& fields) {
  std::optional<tevo::reference::TemperatureGroup> group;
  try {
    group = tevo::reference::FindTemperatureGroup(fields);
  } catch (...) {
    FUZZ_FAIL("FindTemperatureGroup raised");
  }
  int first = -1;
  for (int i = 2; i < fields.Count() && first < 0; ++i) {
    if (fields.At(i) == u"RMK") break;  // the remarks are not searched
    if (IsTemperatureField(fields.At(i))) first = i;
  }
  if (first < 0) {
    FUZZ_CHECK(!group);
    return;
  }
  FUZZ_CHECK(group.has_value());
  const std::u16string& text = group->FieldText;
  FUZZ_CHECK(text == fields.At(first));
  FUZZ_CHECK(group->SlashPos >= 1);
  const size_t slash = static_cast<size_t>(group->SlashPos - 1);
  FUZZ_CHECK(slash < text.size() && text[slash] == u'/');
  FUZZ_CHECK(text.find(u'/') == slash);
  FUZZ_CHECK(ParseIntegerText(group->TemperatureText).has_value());
  FUZZ_CHECK(ParseIntegerText(group->DewPointText).has_value());
  FUZZ_CHECK(group->TemperatureText == MinusForM(text.substr(0, slash)));
  FUZZ_CHECK(group->DewPointText == MinusForM(text.substr(slash + 1)));
}

// What ReadTimeGroup and FindTemperatureGroup give, errors included, in
// one form for both ways of reading a line.
struct Outcome {
  std::u16string error;
  tevo::TimeGroup time;
  bool found = false;
  std::u16string field;
  int32_t slash_pos = 0;
  std::string temperature;
  std::string dew_point;

  bool operator==(const Outcome& o) const {
    return error == o.error && time.Day == o.time.Day &&
           time.Hour == o.time.Hour && time.Minute == o.time.Minute &&
           found == o.found && field == o.field && slash_pos == o.slash_pos &&
           temperature == o.temperature && dew_point == o.dew_point;
  }
};

std::u16string ErrorText(const tevo::Error& error) {
  return tevo::Ascii(tevo::ErrorClassName(error.error_class())) + u": " +
         error.message();
}

Outcome OfFields(const LineList& fields) {
  Outcome outcome;
  try {
    outcome.time = tevo::reference::ReadTimeGroup(fields);
  } catch (const tevo::Error& error) {
    outcome.error = ErrorText(error);
    return outcome;
  }
  if (const auto group = tevo::reference::FindTemperatureGroup(fields)) {
    outcome.found = true;
    outcome.field = group->FieldText;
    outcome.slash_pos = group->SlashPos;
    outcome.temperature = tevo::ToUtf8(group->TemperatureText);
    outcome.dew_point = tevo::ToUtf8(group->DewPointText);
  }
  return outcome;
}

template <typename Char>
Outcome OfLine(std::basic_string_view<Char> line) {
  Outcome outcome;
  size_t rest = 0;
  try {
    outcome.time = tevo::ReadTimeGroup(line, &rest);
  } catch (const tevo::Error& error) {
    outcome.error = ErrorText(error);
    return outcome;
  }
  FUZZ_CHECK(rest <= line.size());
  tevo::AsciiTemperatureGroup group;
  if (tevo::FindTemperatureGroup(line, rest, &group)) {
    FUZZ_CHECK(group.FieldStart + group.FieldSize <= line.size());
    const auto field = line.substr(group.FieldStart, group.FieldSize);
    outcome.found = true;
    outcome.field.assign(field.begin(), field.end());
    outcome.slash_pos = group.SlashPos;
    outcome.temperature = group.TemperatureText;
    outcome.dew_point = group.DewPointText;
  }
  return outcome;
}

void CheckLineForms(std::u16string_view line, const LineList& fields) {
  const Outcome expected = OfFields(fields);
  FUZZ_CHECK(OfLine(line) == expected);
  if (std::all_of(line.begin(), line.end(),
                  [](char16_t c) { return c < 0x80; })) {
    const std::string bytes(line.begin(), line.end());
    FUZZ_CHECK(OfLine(std::string_view(bytes)) == expected);
  }
}

// The body of a line holds the fields that the plain reading keeps.
void CheckReportBody(std::u16string_view line) {
  const LineList expected = tevo::reference::ReportFields(line);
  const LineList fields = tevo::reference::SplitFields(tevo::ReportBody(line));
  FUZZ_CHECK(fields.Count() == expected.Count());
  for (int i = 0; i < fields.Count(); ++i) {
    FUZZ_CHECK(fields.At(i) == expected.At(i));
  }
  if (std::all_of(line.begin(), line.end(),
                  [](char16_t c) { return c < 0x80; })) {
    const std::string bytes(line.begin(), line.end());
    const std::u16string_view body = tevo::ReportBody(line);
    FUZZ_CHECK(tevo::ReportBody(std::string_view(bytes)) ==
               std::string(body.begin(), body.end()));
  }
}

bool DigitAt(std::string_view text, size_t at) {
  return at < text.size() && text[at] >= '0' && text[at] <= '9';
}

// Two digits from `at`, perhaps after an "M" or a "-": their length, or 0.
size_t TwoDigitSide(std::string_view text, size_t at) {
  const size_t sign =
      at < text.size() && (text[at] == 'M' || text[at] == '-') ? 1 : 0;
  return DigitAt(text, at + sign) && DigitAt(text, at + sign + 1) ? sign + 2
                                                                  : 0;
}

void CheckQuickLooks(std::string_view body) {
  const LineList fields = tevo::reference::SplitFields(tevo::Ascii(body));
  const size_t first = body.find(' ');
  if (first == body.npos || first + 1 == body.size()) return;
  const size_t start = first + 1;
  bool six = start + 8 <= body.size();
  for (size_t i = 0; i < 6 && six; ++i) six = DigitAt(body, start + i);
  tevo::TimeGroup time;
  size_t end = 0;
  FUZZ_CHECK(tevo::QuickTimeGroup(body, start, &time, &end) == six);
  if (six) {
    const tevo::TimeGroup rule = tevo::reference::ReadTimeGroup(fields);
    FUZZ_CHECK(time.Day == rule.Day && time.Hour == rule.Hour &&
               time.Minute == rule.Minute);
    FUZZ_CHECK(end == std::min(body.find(' ', start), body.size()));
  }
  const size_t second = body.find(' ', start);
  if (second == body.npos) return;
  const size_t from = second + 1;
  for (size_t slash = body.find('/', from); slash != body.npos;
       slash = body.find('/', slash + 1)) {
    size_t field_start = slash;
    while (field_start > 0 && body[field_start - 1] != ' ') --field_start;
    const size_t field_end = std::min(body.find(' ', slash), body.size());
    const std::string_view field =
        body.substr(field_start, field_end - field_start);
    const size_t left = slash - field_start;
    const size_t right = TwoDigitSide(field, left + 1);
    const bool common = (left == 2 || left == 3) &&
                        TwoDigitSide(field, 0) == left && right != 0 &&
                        left + 1 + right == field.size() &&
                        field_start >= from && field_end < body.size();
    tevo::AsciiTemperatureGroup group;
    const bool quick = tevo::QuickTemperatureField(body, from, slash, &group);
    FUZZ_CHECK(quick == common);
    if (!quick) continue;
    const std::u16string text = tevo::Ascii(field);
    FUZZ_CHECK(IsTemperatureField(text));
    FUZZ_CHECK(group.FieldStart == field_start &&
               group.FieldSize == field.size());
    FUZZ_CHECK(group.SlashPos == static_cast<int32_t>(left + 1));
    FUZZ_CHECK(tevo::Ascii(group.TemperatureText) ==
               MinusForM(text.substr(0, left)));
    FUZZ_CHECK(tevo::Ascii(group.DewPointText) ==
               MinusForM(text.substr(left + 1)));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string line = LineFromInput(data, size);
  const LineList fields = tevo::reference::SplitFields(line);
  CheckFields(line, fields);
  CheckTimeGroup(fields);
  CheckTemperatureGroup(fields);
  CheckLineForms(line, fields);
  CheckReportBody(line);
  if (std::all_of(line.begin(), line.end(),
                  [](char16_t c) { return c < 0x80; })) {
    const std::string bytes(line.begin(), line.end());
    CheckQuickLooks(tevo::ReportBody(std::string_view(bytes)));
  }
  return 0;
}
