#ifndef TEVO_REPORT_REPORT_FIELDS_H_
#define TEVO_REPORT_REPORT_FIELDS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The time group from field 1. Raises "EStringListError" for a line of
// fewer than two fields and "EConvertError" for a piece that is not an
// integer text.
TimeGroup ReadTimeGroup(const LineList& fields);

// The first group from field 2 on whose two sides are integer texts.
std::optional<TemperatureGroup> FindTemperatureGroup(const LineList& fields);

// What the scan works with, line after line, reusing its memory. A line of
// ASCII is used as its bytes, each byte the UTF-16 code unit it stands for;
// any other as UTF-16 text. The results are the same as above.

// The fields of a line as pieces of it, valid as long as the line is. A
// line is split only as far as its fields are asked for: the scan needs the
// time group and the fields up to the temperature group, not the remarks
// after it.
template <typename Char>
class FieldViews {
 public:
  using View = std::basic_string_view<Char>;

  // The fields of `line`, in place of what it held.
  void Split(View line) {
    rest_ = line;
    more_ = !line.empty();
    fields_.clear();
  }

  // Whether the line has a field `index`.
  bool Has(int index) {
    while (static_cast<int>(fields_.size()) <= index && more_) SplitOne();
    return index >= 0 && index < static_cast<int>(fields_.size());
  }
  // Raises as LineList::At does.
  View At(int index) {
    if (!Has(index)) RaiseListIndexError(index);
    return fields_[static_cast<size_t>(index)];
  }

 private:
  void SplitOne() {
    size_t end = 0;
    while (end < rest_.size() && rest_[end] != Char(' ')) ++end;
    fields_.push_back(rest_.substr(0, end));
    // A blank at the very end starts no field.
    more_ = end + 1 < rest_.size();
    rest_.remove_prefix(more_ ? end + 1 : rest_.size());
  }

  View rest_;  // what is not split yet
  bool more_ = false;
  std::vector<View> fields_;
};

TimeGroup ReadTimeGroup(FieldViews<char>& fields);
TimeGroup ReadTimeGroup(FieldViews<char16_t>& fields);

// A temperature group as the scan keeps it: where its field stands (the
// field is the line's to keep), and the texts, integer texts and so ASCII
// whatever the line is, as bytes.
struct AsciiTemperatureGroup {
  int FieldIndex = 0;
  int32_t SlashPos = 0;
  std::string TemperatureText;
  std::string DewPointText;
};

// FindTemperatureGroup into `*group`; false, with `*group` undefined, when
// the line has none.
bool FindTemperatureGroup(FieldViews<char>& fields,
                          AsciiTemperatureGroup* group);
bool FindTemperatureGroup(FieldViews<char16_t>& fields,
                          AsciiTemperatureGroup* group);

}  // namespace tevo

#endif  // TEVO_REPORT_REPORT_FIELDS_H_
