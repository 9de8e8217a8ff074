#include "report/report_fields.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <string>
#include <type_traits>

#include "common/error.h"
#include "common/integer_text.h"
#include "common/text.h"

namespace tevo {
namespace {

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

// The digit `c` stands for, or 10 and more when it is none.
template <typename Char>
inline uint32_t DigitOf(Char c) {
  return static_cast<uint32_t>(static_cast<std::make_unsigned_t<Char>>(c)) -
         uint32_t{'0'};
}

// Day, hour and minute from field 1. Separate statements keep that order,
// so the first bad piece is the one named.
template <typename Char>
TimeGroup ConvertTimeGroup(std::basic_string_view<Char> field) {
  // Nearly always six digits, which need none of the rules of ConvertPiece.
  if (field.size() >= 6) {
    uint32_t digits[6];
    uint32_t worst = 0;
    for (size_t i = 0; i < 6; ++i) worst |= digits[i] = DigitOf(field[i]);
    if (worst < 10) {
      return {static_cast<int32_t>(digits[0] * 10 + digits[1]),
              static_cast<int32_t>(digits[2] * 10 + digits[3]),
              static_cast<int32_t>(digits[4] * 10 + digits[5])};
    }
  }
  TimeGroup group;
  group.Day = ConvertPiece(Piece(field, 0));
  group.Hour = ConvertPiece(Piece(field, 2));
  group.Minute = ConvertPiece(Piece(field, 4));
  return group;
}

// The first `c` in `line` from `from` on, or npos. The blanks looked for
// end fields of a few bytes, so the eight bytes from `from` are tested at
// once before a search call.
inline size_t FindNear(std::string_view line, char c, size_t from) {
  if (from + 8 <= line.size()) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kLow7 = 0x7F * kOnes;
    // Bit 7 of each byte that equals `c`, exactly: no sum carries out of
    // its byte.
    const uint64_t other = LittleEndianWord(line.data() + from) ^
                           (static_cast<unsigned char>(c) * kOnes);
    const uint64_t equal =
        ~(((other & kLow7) + kLow7) | other) & (0x80 * kOnes);
    if (equal != 0) {
      return from + static_cast<size_t>(std::countr_zero(equal) / 8);
    }
    from += 8;
  }
  return line.find(c, from);
}
inline size_t FindNear(std::u16string_view line, char16_t c, size_t from) {
  return line.find(c, from);
}

template <typename Char>
TimeGroup ReadTimeGroupOfLine(std::basic_string_view<Char> line, size_t* rest) {
  // Field 1 starts after the first blank, unless that blank ends the line:
  // a blank at the very end starts no field.
  const size_t first = FindNear(line, Char(' '), 0);
  if (first == line.npos || first + 1 == line.size()) RaiseListIndexError(1);
  const size_t start = first + 1;
  const size_t end = std::min(FindNear(line, Char(' '), start), line.size());
  *rest = std::min(end + 1, line.size());
  return ConvertTimeGroup(line.substr(start, end - start));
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

// Whether `part` with every "M" made "-" is an integer text, which then
// becomes `*text`, kept in `*kept` unless it is `part` as it stands.
template <typename Char>
bool ReadIntegerPart(std::basic_string_view<Char> part,
                     AsciiTemperatureGroup::Kept* kept,
                     std::string_view* text) {
  // Nearly always a few digits, perhaps after "M" or "-": an integer text
  // as it stands, once its "M" is "-".
  const size_t sign =
      !part.empty() && (part[0] == Char('M') || part[0] == Char('-'));
  if (part.size() > sign && part.size() <= 9) {
    uint32_t worst = 0;
    for (size_t i = sign; i < part.size(); ++i) worst |= DigitOf(part[i]);
    if (worst < 10) {
      if constexpr (std::is_same_v<Char, char>) {
        if (part[0] != 'M') {
          *text = part;
          return true;
        }
      }
      for (size_t i = 0; i < part.size(); ++i) {
        kept->Short[i] = static_cast<char>(part[i]);
      }
      if (sign) kept->Short[0] = '-';
      *text = std::string_view(kept->Short, part.size());
      return true;
    }
  }
  AssignMinusForM(part, &kept->Long);
  *text = kept->Long;
  return ParseIntegerText(kept->Long).has_value();
}

// Whether `field`, whose first "/" is at `slash`, is a temperature group,
// whose texts and slash position then go into `*group`.
template <typename Char>
bool ReadTemperatureField(std::basic_string_view<Char> field, size_t slash,
                          AsciiTemperatureGroup* group) {
  if (!ReadIntegerPart(field.substr(0, slash), &group->KeptTexts[0],
                       &group->TemperatureText) ||
      !ReadIntegerPart(field.substr(slash + 1), &group->KeptTexts[1],
                       &group->DewPointText)) {
    return false;
  }
  group->SlashPos = static_cast<int32_t>(slash + 1);
  return true;
}

// A field without a "/" is never a temperature group, so only the fields
// around each "/" from `from` on are looked at, in the line's order.
template <typename Char>
bool FindTemperatureGroupOfLine(std::basic_string_view<Char> line, size_t from,
                                AsciiTemperatureGroup* group) {
  while (from < line.size()) {
    const size_t slash = line.find(Char('/'), from);
    if (slash == line.npos) return false;
    // `from` starts a field, so no blank and no "/" lies between it and the
    // start of the field that holds this "/".
    size_t start = slash;
    while (start > from && line[start - 1] != Char(' ')) --start;
    const size_t end = std::min(FindNear(line, Char(' '), slash), line.size());
    if (ReadTemperatureField(line.substr(start, end - start), slash - start,
                             group)) {
      group->FieldStart = start;
      group->FieldSize = end - start;
      return true;
    }
    from = end + 1;
  }
  return false;
}

}  // namespace

LineList SplitFields(std::u16string_view line) {
  return LineList::Split(line, u" ");
}

TimeGroup ReadTimeGroup(const LineList& fields) {
  return ConvertTimeGroup(fields.At(1));
}

std::optional<TemperatureGroup> FindTemperatureGroup(const LineList& fields) {
  // Fields 0 and 1 are the station and the time group, never a temperature.
  AsciiTemperatureGroup group;
  for (int i = 2; i < fields.Count(); ++i) {
    const std::u16string_view field = fields.At(i);
    const size_t slash = field.find(u'/');
    if (slash == field.npos || !ReadTemperatureField(field, slash, &group)) {
      continue;
    }
    return TemperatureGroup{std::u16string(field), group.SlashPos,
                            Ascii(group.TemperatureText),
                            Ascii(group.DewPointText)};
  }
  return std::nullopt;
}

TimeGroup ReadTimeGroup(std::string_view line, size_t* rest) {
  return ReadTimeGroupOfLine(line, rest);
}
TimeGroup ReadTimeGroup(std::u16string_view line, size_t* rest) {
  return ReadTimeGroupOfLine(line, rest);
}

bool FindTemperatureGroup(std::string_view line, size_t rest,
                          AsciiTemperatureGroup* group) {
  return FindTemperatureGroupOfLine(line, rest, group);
}
bool FindTemperatureGroup(std::u16string_view line, size_t rest,
                          AsciiTemperatureGroup* group) {
  return FindTemperatureGroupOfLine(line, rest, group);
}

}  // namespace tevo
