/*
 * Cuts a report line into fields at single blanks and reads two groups out of them. The time group
 * is taken from a fixed field and fails by throwing, while the temperature group is searched for
 * by its shape and is simply absent when nothing fits. Both readers count fields by index, so they
 * rely on ReportFields having dropped the leading type words first.
 */
#include "reference/reference_fields.h"

#include "common/error.h"
#include "common/integer_text.h"
#include "reference/reference_text.h"

namespace tevo::reference {

LineList SplitFields(std::u16string_view line) { return SplitText(line, u" "); }

LineList ReportFields(std::u16string_view line) {
  const LineList all = SplitFields(line);
  int first = 0;
  while (first < all.Count() &&
         (all.At(first) == u"METAR" || all.At(first) == u"SPECI" ||
          all.At(first) == u"COR")) {
    ++first;
  }
  LineList fields;
  for (int i = first; i < all.Count(); ++i) {
    std::u16string_view field = all.At(i);
    // Only one mark goes, and only from the last field: "Q1013=" becomes "Q1013", while a lone "="
    // adds no field.
    if (i == all.Count() - 1 && field.ends_with(u'=')) {
      field.remove_suffix(1);
      if (field.empty()) break;
    }
    fields.Add(field);
  }
  return fields;
}

TimeGroup ReadTimeGroup(const LineList& fields) {
  const std::u16string_view field = fields.At(1);
  int32_t values[3];
  // "051230Z" gives the pieces "05", "12" and "30", and what follows them is ignored.
  for (size_t i = 0; i < 3; ++i) {
    const std::u16string_view piece =
        2 * i < field.size() ? field.substr(2 * i, 2) : std::u16string_view();
    const std::optional<int32_t> value = ParseIntegerText(piece);
    if (!value) {
      throw Error(
          ErrorClass::kEConvertError,
          u"''" + std::u16string(piece) + u"'' is not a valid integer value");
    }
    values[i] = *value;
  }
  return {values[0], values[1], values[2]};
}

std::optional<TemperatureGroup> FindTemperatureGroup(const LineList& fields) {
  for (int i = 2; i < fields.Count(); ++i) {
    const std::u16string_view field = fields.At(i);
    // Without this stop a remark such as "29036/2258" would pass as the group, both its sides
    // being integers.
    if (field == u"RMK") break;
    const size_t slash = field.find(u'/');
    if (slash == field.npos) continue;
    const std::u16string temperature =
        ReplaceAll(field.substr(0, slash), u"M", u"-");
    const std::u16string dew_point =
        ReplaceAll(field.substr(slash + 1), u"M", u"-");
    if (ParseIntegerText(temperature) && ParseIntegerText(dew_point)) {
      return TemperatureGroup{std::u16string(field),
                              static_cast<int32_t>(slash + 1), temperature,
                              dew_point};
    }
  }
  return std::nullopt;
}

}  // namespace tevo::reference
