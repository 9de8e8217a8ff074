#ifndef TEVO_TESTS_REFERENCE_REFERENCE_TEXT_H_
#define TEVO_TESTS_REFERENCE_REFERENCE_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "common/date_time.h"
#include "common/line_list.h"

namespace tevo::reference {

// Every occurrence of the non-empty `pattern` replaced, found left to right
// by code units, never overlapping; an inserted replacement is not searched.
std::u16string ReplaceAll(std::u16string_view text, std::u16string_view pattern,
                          std::u16string_view replacement);

// The output line of one measurement as its rule states it: the template
// with "%dt%", "%te%" and "%dp%" replaced in this order, each step
// searching the line as the step before left it.
std::u16string RenderLine(std::u16string_view template_text,
                          std::u16string_view measure_time_text,
                          std::u16string_view temperature_text,
                          std::u16string_view dew_point_text);

// `text` split at every occurrence of the non-empty `separator`; a trailing
// separator adds no empty last item, an empty text gives none.
LineList SplitText(std::u16string_view text, std::u16string_view separator);

// Every line of `list` followed by `line_break`, in list order.
std::u16string JoinedText(const LineList& list, std::u16string_view line_break);

// `value` moved by a span of whole milliseconds, exactly.
DateTime MoveMs(DateTime value, int64_t span_ms);

}  // namespace tevo::reference

#endif  // TEVO_TESTS_REFERENCE_REFERENCE_TEXT_H_
