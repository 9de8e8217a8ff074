#include "report/report_fields.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>

#include "common/error.h"
#include "common/integer_text.h"
#include "common/text.h"

namespace tevo {
namespace {

// The first `c` in `text`, or its size: fields are short, and a plain loop
// beats a search call.
template <typename Char>
size_t Find(std::basic_string_view<Char> text, Char c) {
  size_t i = 0;
  while (i < text.size() && text[i] != c) ++i;
  return i;
}

// Characters `start`+1 and `start`+2 of `field`, fewer where it ends.
template <typename Char>
std::basic_string_view<Char> Piece(std::basic_string_view<Char> field,
                                   size_t start) {
  if (start >= field.size()) return {};
  return field.substr(start, 2);
}

template <typename Char>
[[noreturn]] void RaiseConvertError(std::basic_string_view<Char> piece) {
  throw Error(ErrorClass::kEConvertError,
              u"''" + std::u16string(piece.begin(), piece.end()) +
                  u"'' is not a valid integer value");
}

template <typename Char>
inline int32_t ConvertPiece(std::basic_string_view<Char> piece) {
  const std::optional<int32_t> value = ParseIntegerText(piece);
  if (!value) RaiseConvertError(piece);
  return *value;
}

// The lists of fields of every kind are read by the same code.
template <typename Fields>
TimeGroup ReadTimeGroupOf(Fields& fields) {
  const auto field = fields.At(1);
  // Separate statements keep the order day, hour, minute, so the first bad
  // piece is the one named.
  TimeGroup group;
  group.Day = ConvertPiece(Piece(field, 0));
  group.Hour = ConvertPiece(Piece(field, 2));
  group.Minute = ConvertPiece(Piece(field, 4));
  return group;
}

// `*out` becomes `part` with every "M" made "-": ReplaceAll of one code
// unit by one. A part beyond ASCII can be no integer text; its code units
// are cut to bytes, which keeps it none.
template <typename Char>
void AssignMinusForM(std::basic_string_view<Char> part, std::string* out) {
  out->resize(part.size());
  char* const bytes = out->data();
  for (size_t i = 0; i < part.size(); ++i) {
    const Char c = part[i];
    bytes[i] = c == Char('M') ? '-' : c < 0x80 ? static_cast<char>(c) : '\x80';
  }
}

bool HasField(const LineList& fields, int index) {
  return index < fields.Count();
}
template <typename Char>
bool HasField(FieldViews<Char>& fields, int index) {
  return fields.Has(index);
}

template <typename Fields>
bool FindTemperatureGroupOf(Fields& fields, AsciiTemperatureGroup* group) {
  // Fields 0 and 1 are the station and the time group, never a temperature.
  for (int i = 2; HasField(fields, i); ++i) {
    const auto field = fields.At(i);
    using Char = typename decltype(field)::value_type;
    const size_t slash = Find(field, Char('/'));
    if (slash == field.size()) continue;
    AssignMinusForM(field.substr(0, slash), &group->TemperatureText);
    if (!ParseIntegerText(group->TemperatureText)) continue;
    AssignMinusForM(field.substr(slash + 1), &group->DewPointText);
    if (!ParseIntegerText(group->DewPointText)) continue;
    group->FieldIndex = i;
    group->SlashPos = static_cast<int32_t>(slash + 1);
    return true;
  }
  return false;
}

}  // namespace

LineList SplitFields(std::u16string_view line) {
  return LineList::Split(line, u" ");
}

TimeGroup ReadTimeGroup(const LineList& fields) {
  return ReadTimeGroupOf(fields);
}
TimeGroup ReadTimeGroup(FieldViews<char>& fields) {
  return ReadTimeGroupOf(fields);
}
TimeGroup ReadTimeGroup(FieldViews<char16_t>& fields) {
  return ReadTimeGroupOf(fields);
}

std::optional<TemperatureGroup> FindTemperatureGroup(const LineList& fields) {
  AsciiTemperatureGroup group;
  if (!FindTemperatureGroupOf(fields, &group)) return std::nullopt;
  return TemperatureGroup{std::u16string(fields.At(group.FieldIndex)),
                          group.SlashPos, Ascii(group.TemperatureText),
                          Ascii(group.DewPointText)};
}

bool FindTemperatureGroup(FieldViews<char>& fields,
                          AsciiTemperatureGroup* group) {
  return FindTemperatureGroupOf(fields, group);
}
bool FindTemperatureGroup(FieldViews<char16_t>& fields,
                          AsciiTemperatureGroup* group) {
  return FindTemperatureGroupOf(fields, group);
}

}  // namespace tevo
