#include "report/report_fields.h"

#include <cstddef>
#include <string>

#include "common/error.h"
#include "common/integer_text.h"

namespace tevo {
namespace {

// Characters `start`+1 and `start`+2 of `field`, fewer where it ends.
std::u16string_view Piece(std::u16string_view field, size_t start) {
  if (start >= field.size()) return {};
  return field.substr(start, 2);
}

int32_t ConvertPiece(std::u16string_view piece) {
  const std::optional<int32_t> value = ParseIntegerText(piece);
  if (!value) {
    throw Error(kEConvertError, u"''" + std::u16string(piece) +
                                    u"'' is not a valid integer value");
  }
  return *value;
}

// `*out` becomes `part` with every "M" made "-": ReplaceAll of one code
// unit by one, without a new string for each field.
void AssignMinusForM(std::u16string_view part, std::u16string* out) {
  out->assign(part);
  for (char16_t& c : *out) {
    if (c == u'M') c = u'-';
  }
}

}  // namespace

LineList SplitFields(std::u16string_view line) {
  return LineList::Split(line, u" ");
}

void SplitFields(std::u16string_view line, LineList* fields) {
  LineList::Split(line, u" ", fields);
}

TimeGroup ReadTimeGroup(const LineList& fields) {
  const std::u16string_view field = fields.At(1);
  // Separate statements keep the order day, hour, minute, so the first bad
  // piece is the one named.
  TimeGroup group;
  group.Day = ConvertPiece(Piece(field, 0));
  group.Hour = ConvertPiece(Piece(field, 2));
  group.Minute = ConvertPiece(Piece(field, 4));
  return group;
}

std::optional<TemperatureGroup> FindTemperatureGroup(const LineList& fields) {
  TemperatureGroup group;
  if (!FindTemperatureGroup(fields, &group)) return std::nullopt;
  return group;
}

bool FindTemperatureGroup(const LineList& fields, TemperatureGroup* group) {
  // Fields 0 and 1 are the station and the time group, never a temperature.
  for (int i = 2; i < fields.Count(); ++i) {
    const std::u16string_view field = fields.At(i);
    const size_t slash = field.find(u'/');
    if (slash == field.npos) continue;
    AssignMinusForM(field.substr(0, slash), &group->TemperatureText);
    if (!ParseIntegerText(group->TemperatureText)) continue;
    AssignMinusForM(field.substr(slash + 1), &group->DewPointText);
    if (!ParseIntegerText(group->DewPointText)) continue;
    group->FieldText.assign(field);
    group->SlashPos = static_cast<int32_t>(slash + 1);
    return true;
  }
  return false;
}

}  // namespace tevo
