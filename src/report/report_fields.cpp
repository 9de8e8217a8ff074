#include "report/report_fields.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <string>
#include <type_traits>

#include "common/error.h"
#include "common/fast_bytes.h"
#include "common/integer_text.h"
#include "common/line_list.h"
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

// Day, hour and minute from field 1; false, with `*bad` the first piece
// that is no integer text, when one is none. The pieces are tried in that
// order, so the first bad piece is the one named.
template <typename Char>
bool ParseTimeGroup(std::basic_string_view<Char> field, TimeGroup* group,
                    std::basic_string_view<Char>* bad) {
  // Nearly always six digits, which need none of the integer text's rules.
  if (field.size() >= 6 && AllDigits(field.substr(0, 6))) {
    const auto pair = [&](size_t i) {
      return static_cast<int32_t>(DigitValue(field[i]) * 10 +
                                  DigitValue(field[i + 1]));
    };
    *group = {pair(0), pair(2), pair(4)};
    return true;
  }
  int32_t* const values[] = {&group->Day, &group->Hour, &group->Minute};
  for (size_t i = 0; i < 3; ++i) {
    const std::basic_string_view<Char> piece = Piece(field, 2 * i);
    const std::optional<int32_t> value = ParseIntegerText(piece);
    if (!value) {
      *bad = piece;
      return false;
    }
    *values[i] = *value;
  }
  return true;
}

template <typename Char>
TimeGroup ConvertTimeGroup(std::basic_string_view<Char> field) {
  TimeGroup group;
  std::basic_string_view<Char> bad;
  if (!ParseTimeGroup(field, &group, &bad)) RaiseConvertError(bad);
  return group;
}

// The first `c` in `line` from `from` on, or npos. The blanks looked for
// end fields of a few bytes, so the eight bytes from `from` are tested at
// once before a search call.
inline size_t FindNear(std::string_view line, char c, size_t from) {
  if (from + 8 <= line.size()) {
    const uint64_t equal = BytesEqual(LittleEndianWord(line.data() + from),
                                      static_cast<unsigned char>(c));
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

// QuickTimeGroup, inline for the scan: the six digits and where the field
// ends found in one word of the line.
inline bool ReadSixDigits(std::string_view line, size_t start, TimeGroup* group,
                          size_t* end) {
  if (start + 8 > line.size()) return false;
  constexpr uint64_t kSix = 0x0000FFFFFFFFFFFFull;
  const uint64_t word = LittleEndianWord(line.data() + start);
  // A byte is a digit when its high half is 3 and stays so with 6 added.
  constexpr uint64_t kHigh = 0xF0F0F0F0F0F0F0F0ull & kSix;
  constexpr uint64_t kThrees = 0x3030303030303030ull & kSix;
  if ((word & kHigh) != kThrees ||
      ((word + 0x0606060606060606ull) & kHigh) != kThrees) {
    return false;
  }
  const auto digit = [word](int i) {
    return static_cast<int32_t>((word >> (8 * i)) & 0x0F);
  };
  *group = {digit(0) * 10 + digit(1), digit(2) * 10 + digit(3),
            digit(4) * 10 + digit(5)};
  const uint64_t blanks = BytesEqual(word, ' ') & ~kSix;
  *end = blanks != 0 ? start + static_cast<size_t>(std::countr_zero(blanks) / 8)
                     : std::min(FindNear(line, ' ', start + 8), line.size());
  return true;
}

// Where field 1 of `line` starts, or npos when the line has fewer than two
// fields: it starts after the first blank, unless that blank ends the line,
// since a blank at the very end starts no field.
template <typename Char>
size_t TimeFieldStart(std::basic_string_view<Char> line) {
  const size_t first = FindNear(line, Char(' '), 0);
  if (first == line.npos || first + 1 == line.size()) return line.npos;
  return first + 1;
}

template <typename Char>
TimeGroup ReadTimeGroupOfLine(std::basic_string_view<Char> line, size_t* rest) {
  const size_t start = TimeFieldStart(line);
  if (start == line.npos) RaiseListIndexError(1);
  if constexpr (std::is_same_v<Char, char>) {
    TimeGroup group;
    size_t end = 0;
    if (ReadSixDigits(line, start, &group, &end)) {
      *rest = std::min(end + 1, line.size());
      return group;
    }
  }
  const size_t end = std::min(FindNear(line, Char(' '), start), line.size());
  *rest = std::min(end + 1, line.size());
  return ConvertTimeGroup(line.substr(start, end - start));
}

template <typename Char>
bool TryReadTimeGroupOfLine(std::basic_string_view<Char> line, TimeGroup* group,
                            size_t* rest) {
  const size_t start = TimeFieldStart(line);
  if (start == line.npos) return false;
  if constexpr (std::is_same_v<Char, char>) {
    size_t end = 0;
    if (ReadSixDigits(line, start, group, &end)) {
      if (rest != nullptr) *rest = std::min(end + 1, line.size());
      return true;
    }
  }
  const size_t end = std::min(FindNear(line, Char(' '), start), line.size());
  std::basic_string_view<Char> bad;
  if (!ParseTimeGroup(line.substr(start, end - start), group, &bad)) {
    return false;
  }
  if (rest != nullptr) *rest = std::min(end + 1, line.size());
  return true;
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
                     AsciiTemperatureGroup::Storage* kept,
                     std::string_view* text) {
  // Nearly always a few digits, perhaps after "M" or "-": an integer text
  // as it stands, once its "M" is "-".
  const size_t sign =
      !part.empty() && (part[0] == Char('M') || part[0] == Char('-'));
  // Nine digits at most: every such number lies within the 32-bit range.
  if (part.size() > sign && part.size() <= 9) {
    if (AllDigits(part.substr(sign))) {
      if constexpr (std::is_same_v<Char, char>) {
        if (part[0] != 'M') {
          *text = part;
          return true;
        }
      }
      for (size_t i = 0; i < part.size(); ++i) {
        kept->small[i] = static_cast<char>(part[i]);
      }
      if (sign) kept->small[0] = '-';
      *text = std::string_view(kept->small, part.size());
      return true;
    }
  }
  AssignMinusForM(part, &kept->large);
  *text = kept->large;
  return ParseIntegerText(kept->large).has_value();
}

// ReadIntegerPart of a part of an ASCII line in the common form, two
// digits after perhaps an "M" or a "-"; false, with nothing set, for any
// other part, which ReadIntegerPart then reads.
inline bool ReadTwoDigitPart(std::string_view part,
                             AsciiTemperatureGroup::Storage* kept,
                             std::string_view* text) {
  const size_t sign = part.size() - 2;
  if (sign > 1 || DigitValue(part[sign]) > 9 ||
      DigitValue(part[sign + 1]) > 9) {
    return false;
  }
  if (sign == 0 || part[0] == '-') {
    *text = part;
    return true;
  }
  if (part[0] != 'M') return false;
  kept->small[0] = '-';
  kept->small[1] = part[1];
  kept->small[2] = part[2];
  *text = std::string_view(kept->small, 3);
  return true;
}

// Whether `field`, whose first "/" is at `slash`, is a temperature group,
// whose texts and slash position then go into `*group`.
template <typename Char>
bool ReadTemperatureField(std::basic_string_view<Char> field, size_t slash,
                          AsciiTemperatureGroup* group) {
  if constexpr (std::is_same_v<Char, char>) {
    if (ReadTwoDigitPart(field.substr(0, slash), &group->storage[0],
                         &group->TemperatureText) &&
        ReadTwoDigitPart(field.substr(slash + 1), &group->storage[1],
                         &group->DewPointText)) {
      group->SlashPos = static_cast<int32_t>(slash + 1);
      return true;
    }
  }
  if (!ReadIntegerPart(field.substr(0, slash), &group->storage[0],
                       &group->TemperatureText) ||
      !ReadIntegerPart(field.substr(slash + 1), &group->storage[1],
                       &group->DewPointText)) {
    return false;
  }
  group->SlashPos = static_cast<int32_t>(slash + 1);
  return true;
}

// Whether a field of `line` that starts at or after `from` and ends at or
// before `end` is exactly "RMK", where a report's remarks begin. `from`
// starts a field and `end` ends one.
template <typename Char>
bool RemarksBetween(std::basic_string_view<Char> line, size_t from,
                    size_t end) {
  static constexpr Char kMark[] = {Char('R'), Char('M'), Char('K')};
  const std::basic_string_view<Char> mark(kMark, 3);
  const std::basic_string_view<Char> before = line.substr(0, end);
  for (size_t at = before.find(mark, from); at != before.npos;
       at = before.find(mark, at + 1)) {
    if ((at == from || line[at - 1] == Char(' ')) &&
        (at + 3 == line.size() || line[at + 3] == Char(' '))) {
      return true;
    }
  }
  return false;
}

// Whether the "R" at `at` of an ASCII line begins a field "RMK", `from`
// starting a field.
inline bool RemarksAt(std::string_view line, size_t from, size_t at) {
  return line.substr(at, 3) == "RMK" && (at == from || line[at - 1] == ' ') &&
         (at + 3 == line.size() || line[at + 3] == ' ');
}

// The first "/" of an ASCII line from `from` on, which starts a field, or
// npos when there is none or a field "RMK" comes first: the search and
// RemarksBetween in one pass, eight bytes a test, since the "/" lies a few
// words on, where a call to search costs more than the search.
inline size_t SlashBeforeRemarks(std::string_view line, size_t from) {
  for (size_t at = from; at < line.size(); at += 8) {
    uint64_t hits = 0;
    if (at + 8 <= line.size()) {
      const uint64_t word = LittleEndianWord(line.data() + at);
      hits = BytesEqual(word, '/') | BytesEqual(word, 'R');
    } else {
      for (size_t i = 0; at + i < line.size(); ++i) {
        if (line[at + i] == '/' || line[at + i] == 'R') {
          hits |= uint64_t{0x80} << (8 * i);
        }
      }
    }
    for (; hits != 0; hits &= hits - 1) {
      const size_t hit = at + static_cast<size_t>(std::countr_zero(hits) / 8);
      if (line[hit] == '/') return hit;
      if (RemarksAt(line, from, hit)) return line.npos;
    }
  }
  return line.npos;
}

// QuickTemperatureField, inline for the scan.
inline bool QuickTemperatureFieldOf(std::string_view line, size_t from,
                                    size_t slash,
                                    AsciiTemperatureGroup* group) {
  // Four bytes before the slash and three after it are read whatever they
  // hold, so that the look tests where the line ends once.
  if (slash < 4 || slash + 4 > line.size()) return false;
  // Each test gives 0 or 1, and the tests are joined bitwise: one branch
  // on the whole look instead of one on each byte, whose outcome the mix
  // of signs makes hard to guess.
  const auto digit = [&](size_t at) -> unsigned {
    return DigitValue(line[at]) <= 9;
  };
  const auto is = [&](size_t at, char c) -> unsigned { return line[at] == c; };
  const auto sign = [&](size_t at) { return is(at, 'M') | is(at, '-'); };
  const unsigned left_digits = digit(slash - 2) & digit(slash - 1);
  const unsigned left_bare = is(slash - 3, ' ');
  const unsigned left_signed = sign(slash - 3) & is(slash - 4, ' ');
  const unsigned right_bare =
      digit(slash + 1) & digit(slash + 2) & is(slash + 3, ' ');
  const unsigned right_signed =
      sign(slash + 1) & digit(slash + 2) & digit(slash + 3) &
      static_cast<unsigned>(slash + 4 < line.size() && line[slash + 4] == ' ');
  const size_t start = slash - 2 - left_signed;
  if ((left_digits & (left_bare | left_signed) & (right_bare | right_signed) &
       static_cast<unsigned>(start >= from)) == 0) {
    return false;
  }
  const size_t right_size = 2 + right_signed;
  const auto minus = [](char c) { return c == 'M' ? '-' : c; };
  // Both texts are made in the group's own room, three bytes each.
  char* const temperature = group->storage[0].small;
  temperature[0] = minus(line[start]);
  temperature[1] = line[start + 1];
  temperature[2] = line[start + 2];
  char* const dew_point = group->storage[1].small;
  dew_point[0] = minus(line[slash + 1]);
  dew_point[1] = line[slash + 2];
  dew_point[2] = line[slash + 3];
  group->TemperatureText = std::string_view(temperature, slash - start);
  group->DewPointText = std::string_view(dew_point, right_size);
  group->FieldStart = start;
  group->FieldSize = slash - start + 1 + right_size;
  group->SlashPos = static_cast<int32_t>(slash - start + 1);
  return true;
}

// A field without a "/" is never a temperature group, so only the fields
// around each "/" from `from` on are looked at, in the line's order, up to
// the remarks: a remark such as a peak wind 29036/2258 is no temperature.
template <typename Char>
bool FindTemperatureGroupOfLine(std::basic_string_view<Char> line, size_t from,
                                AsciiTemperatureGroup* group) {
  while (from < line.size()) {
    size_t slash = 0;
    if constexpr (std::is_same_v<Char, char>) {
      slash = SlashBeforeRemarks(line, from);
      if (slash == line.npos) return false;
      if (QuickTemperatureFieldOf(line, from, slash, group)) return true;
    } else {
      slash = line.find(Char('/'), from);
    }
    if (slash == line.npos) return false;
    // `from` starts a field, so no blank and no "/" lies between it and the
    // start of the field that holds this "/".
    size_t start = slash;
    while (start > from && line[start - 1] != Char(' ')) --start;
    if constexpr (!std::is_same_v<Char, char>) {
      if (RemarksBetween(line, from, start)) return false;
    }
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

// Whether `rest` starts with the field `word`: the word, then a blank or
// the end of the line.
template <typename Char>
bool StartsWithField(std::basic_string_view<Char> rest, std::string_view word) {
  if (rest.size() < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (rest[i] != Char(word[i])) return false;
  }
  return rest.size() == word.size() || rest[word.size()] == Char(' ');
}

template <typename Char>
std::basic_string_view<Char> ReportBodyOf(std::basic_string_view<Char> line) {
  size_t start = 0;
  // Nearly every line starts with its station; a word starts with M, S or C.
  for (;;) {
    const std::basic_string_view<Char> rest = line.substr(start);
    if (rest.empty()) break;
    std::string_view word;
    if (rest[0] == Char('M')) {
      word = "METAR";
    } else if (rest[0] == Char('S')) {
      word = "SPECI";
    } else if (rest[0] == Char('C')) {
      word = "COR";
    } else {
      break;
    }
    if (!StartsWithField(rest, word)) break;
    start = std::min(line.size(), start + word.size() + 1);
  }
  std::basic_string_view<Char> body = line.substr(start);
  // The last field ends before a single blank at the end of the line,
  // which starts no field; two blanks there end it empty.
  size_t end = body.size();
  if (end > 0 && body[end - 1] == Char(' ') &&
      !(end > 1 && body[end - 2] == Char(' '))) {
    --end;
  }
  if (end > 0 && body[end - 1] == Char('=')) body = body.substr(0, end - 1);
  return body;
}

}  // namespace

bool QuickTimeGroup(std::string_view line, size_t start, TimeGroup* group,
                    size_t* end) {
  return ReadSixDigits(line, start, group, end);
}

bool QuickTemperatureField(std::string_view line, size_t from, size_t slash,
                           AsciiTemperatureGroup* group) {
  return QuickTemperatureFieldOf(line, from, slash, group);
}

std::string_view ReportBody(std::string_view line) {
  return ReportBodyOf(line);
}
std::u16string_view ReportBody(std::u16string_view line) {
  return ReportBodyOf(line);
}

TimeGroup ReadTimeGroup(std::string_view line, size_t* rest) {
  return ReadTimeGroupOfLine(line, rest);
}
TimeGroup ReadTimeGroup(std::u16string_view line, size_t* rest) {
  return ReadTimeGroupOfLine(line, rest);
}

bool TryReadTimeGroup(std::string_view line, TimeGroup* group, size_t* rest) {
  return TryReadTimeGroupOfLine(line, group, rest);
}
bool TryReadTimeGroup(std::u16string_view line, TimeGroup* group,
                      size_t* rest) {
  return TryReadTimeGroupOfLine(line, group, rest);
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
