#ifndef TEVO_TESTS_REFERENCE_REFERENCE_FIELDS_H_
#define TEVO_TESTS_REFERENCE_REFERENCE_FIELDS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/line_list.h"
#include "report/report_fields.h"

namespace tevo::reference {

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

// The fields of a report line as a run reads them: SplitFields, then every
// leading field that is exactly "METAR", "SPECI" or "COR" dropped, then one
// "=" at the end of the last field, which goes when that leaves it empty.
LineList ReportFields(std::u16string_view line);

// The time group from field 1, its three pieces of two characters read by
// the integer text rule. Raises "EStringListError" for fewer than two
// fields and "EConvertError" naming the first piece that is no integer
// text.
TimeGroup ReadTimeGroup(const LineList& fields);

// The first field from field 2 on, before a field "RMK", whose two sides
// around its first "/" are integer texts once every "M" is "-".
std::optional<TemperatureGroup> FindTemperatureGroup(const LineList& fields);

}  // namespace tevo::reference

#endif  // TEVO_TESTS_REFERENCE_REFERENCE_FIELDS_H_
