#include "output/render_line.h"

#include "common/text.h"

namespace tevo {

std::u16string RenderLine(std::u16string_view template_text,
                          std::u16string_view measure_time_text,
                          std::u16string_view temperature_text,
                          std::u16string_view dew_point_text) {
  std::u16string line = ReplaceAll(template_text, u"%dt%", measure_time_text);
  line = ReplaceAll(line, u"%te%", temperature_text);
  return ReplaceAll(line, u"%dp%", dew_point_text);
}

}  // namespace tevo
