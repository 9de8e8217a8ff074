#ifndef TEVO_OUTPUT_RENDER_LINE_H_
#define TEVO_OUTPUT_RENDER_LINE_H_

#include <string>
#include <string_view>

namespace tevo {

// The output line of one measurement: the template with "%dt%", "%te%" and
// "%dp%" replaced in this order. Each step searches the line as the step
// before left it, so the order decides how overlapping placeholders and
// placeholders joined by an empty text come out.
std::u16string RenderLine(std::u16string_view template_text,
                          std::u16string_view measure_time_text,
                          std::u16string_view temperature_text,
                          std::u16string_view dew_point_text);

}  // namespace tevo

#endif  // TEVO_OUTPUT_RENDER_LINE_H_
