#ifndef TEVO_REPORT_REPORT_FIELDS_H_
#define TEVO_REPORT_REPORT_FIELDS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/line_list.h"

namespace tevo {

// Observation day of the month, hour and minute as a report states them;
// no range test is made.
struct TimeGroup {
  int32_t Day = 0;
  int32_t Hour = 0;
  int32_t Minute = 0;
};

// The temperature/dew-point group of a report, its texts kept as they stand
// after every "M" became "-".
struct TemperatureGroup {
  std::u16string FieldText;
  int32_t SlashPos = 0;  // position of the first "/", counted from 1
  std::u16string TemperatureText;
  std::u16string DewPointText;
};

// The fields of a report line; the single blank is the only separator.
LineList SplitFields(std::u16string_view line);
// The same into `*fields`, reusing its memory from line to line.
void SplitFields(std::u16string_view line, LineList* fields);

// The time group from field 1. Raises "EStringListError" for a line of
// fewer than two fields and "EConvertError" for a piece that is not an
// integer text.
TimeGroup ReadTimeGroup(const LineList& fields);

// The first group from field 2 on whose two sides are integer texts.
std::optional<TemperatureGroup> FindTemperatureGroup(const LineList& fields);
// The same into `*group`, reusing its memory from line to line; false, with
// `*group` undefined, when the line has none.
bool FindTemperatureGroup(const LineList& fields, TemperatureGroup* group);

}  // namespace tevo

#endif  // TEVO_REPORT_REPORT_FIELDS_H_
