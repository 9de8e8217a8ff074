#ifndef TEVO_REPORT_REPORT_FIELDS_H_
#define TEVO_REPORT_REPORT_FIELDS_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tevo {

// Observation day of the month, hour and minute as a report states them;
// no range test is made.
struct TimeGroup {
  int32_t Day = 0;
  int32_t Hour = 0;
  int32_t Minute = 0;
};

// Every call here is a function of its arguments alone: it keeps nothing
// between calls, reads nothing beyond the line it is given, and takes no
// memory but for the error it raises and where a group's texts need it
// (AsciiTemperatureGroup::Storage).
//
// A report line's fields are its texts between single blanks (the only
// separator; a blank at the very end starts no field). Field 0 is the
// station, field 1 the time group, and the temperature group is the first
// field from field 2 on, before a field "RMK", whose two sides around its
// first "/" are integer texts once every "M" is "-".
//
// The scan reads them on the line itself, without a list of its fields and
// without taking memory, and only where they matter: field 1, and the
// fields that hold a "/". A line of ASCII is read as its bytes, each byte
// the UTF-16 code unit it stands for; any other as UTF-16 text.

// The part of a report line whose fields are read: the line without the
// words and the mark that archives and services add to a report, every
// leading field that is exactly "METAR", "SPECI" or "COR" (a report type,
// a correction), and one "=" at the end of the last field (the end of a
// report), so that a last field that is "=" alone goes. A line without them
// is all body. Never fails: the result is a piece of `line` (its end, where
// the line ends, may be one "=" short of it), valid as long as the line is,
// and may be empty.
std::string_view ReportBody(std::string_view line);
std::u16string_view ReportBody(std::u16string_view line);

// The time group from field 1: day, hour and minute from characters 1-2,
// 3-4 and 5-6. Raises "EStringListError" for a line of fewer than two
// fields and "EConvertError" for the first piece that is not an integer
// text. On success `*rest` becomes the position at which field 2 starts,
// or the line's length when it has none, which FindTemperatureGroup takes
// as it is; on failure `*rest` is undefined. The values are as the
// report states them, unchecked: a caller tests their range.
TimeGroup ReadTimeGroup(std::string_view line, size_t* rest);
TimeGroup ReadTimeGroup(std::u16string_view line, size_t* rest);

// The same without raising: false, with `*group` and `*rest` undefined,
// exactly where ReadTimeGroup would raise; otherwise true
// with the time group and (unless `rest` is null) the position that
// ReadTimeGroup gives. What it reads ahead may so stand for a later
// ReadTimeGroup of the same line.
bool TryReadTimeGroup(std::string_view line, TimeGroup* group,
                      size_t* rest = nullptr);
bool TryReadTimeGroup(std::u16string_view line, TimeGroup* group,
                      size_t* rest = nullptr);

// A temperature group as the scan keeps it: where its field stands in the
// line, and the texts, integer texts and so ASCII whatever the line is, as
// bytes. A text is a piece of the line where it stands there as it is (no
// "M" to make "-"), else kept here; so it is valid while both are.
struct AsciiTemperatureGroup {
  size_t FieldStart = 0;
  size_t FieldSize = 0;
  int32_t SlashPos = 0;
  std::string_view TemperatureText;
  std::string_view DewPointText;

  // Where the texts not taken from the line are kept: a short one in
  // place, any other in a string.
  struct Storage {
    char small[16];
    std::string large;
  };
  Storage storage[2];
};

// The first temperature group among the fields of `line` from position
// `rest` on (which ReadTimeGroup gave for the same line), before a field
// "RMK", into `*group`: true, with FieldStart and FieldSize its place in
// `line`, SlashPos the 1-based place of its first "/" within the field, and
// the two texts, valid while both `line` and `*group` are and `*group` is
// not filled again. False, with `*group` undefined, when no field is one;
// never raises, whatever the line holds.
bool FindTemperatureGroup(std::string_view line, size_t rest,
                          AsciiTemperatureGroup* group);
bool FindTemperatureGroup(std::u16string_view line, size_t rest,
                          AsciiTemperatureGroup* group);

// The first looks of the scan on an ASCII line: the commonest form of a
// group read in a few tests, with no rule beyond it. Each says yes only
// where the full rule above gives the same; false means unsure, and the
// full rule decides. tests/report/quick_fields_test.cpp holds them to it.

// Field 1, from `start` (where it starts), when it begins with six digits
// and the line holds two bytes more: true, with the day, hour and minute
// that ReadTimeGroup gives and `*end` where the field ends; false, with
// nothing set, otherwise.
bool QuickTimeGroup(std::string_view line, size_t start, TimeGroup* group,
                    size_t* end);

// The field around the "/" at `slash`, when it is two digits on each side,
// each side perhaps after an "M" or a "-", with a blank on both sides of
// the field and its start at or after `from`, which starts a field: true,
// with `*group` as FindTemperatureGroup fills it for that field; false,
// with `*group` undefined, otherwise. A field "RMK" before it is the
// caller's to rule out.
bool QuickTemperatureField(std::string_view line, size_t from, size_t slash,
                           AsciiTemperatureGroup* group);

}  // namespace tevo

#endif  // TEVO_REPORT_REPORT_FIELDS_H_
