#ifndef TEVO_OUTPUT_RENDER_LINE_H_
#define TEVO_OUTPUT_RENDER_LINE_H_

#include <string>
#include <string_view>
#include <vector>

namespace tevo {

// The output line of one measurement: the template with "%dt%", "%te%" and
// "%dp%" replaced in this order. Each step searches the line as the step
// before left it, so the order decides how overlapping placeholders and
// placeholders joined by an empty text come out.
std::u16string RenderLine(std::u16string_view template_text,
                          std::u16string_view measure_time_text,
                          std::u16string_view temperature_text,
                          std::u16string_view dew_point_text);

// A template taken apart once, so that a run renders each of its lines by
// joining pieces instead of searching the template three times.
//
// Where a placeholder stands is settled by the template alone as long as
// the texts put in cannot form or break a later placeholder. A timestamp
// text and a temperature text cannot: neither holds "%", and a placeholder
// that a later step seeks could reach into one only where it is one of
// "t", "e", "te", "d", "p" or "dp". The one text that does take part is an
// empty time text, which joins what stood around "%dt%" (before any report
// of a run has found its slot); so the template is taken apart twice, with
// and without it. Texts outside these bounds (an empty temperature text
// among them, which no report gives) are rendered by RenderLine.
class LineTemplate {
 public:
  explicit LineTemplate(std::u16string_view template_text);

  // Appends what RenderLine gives to `*line`.
  void Render(std::u16string_view measure_time_text,
              std::u16string_view temperature_text,
              std::u16string_view dew_point_text, std::u16string* line) const;

 private:
  enum class Slot { kText, kTime, kTemperature, kDewPoint };
  struct Piece {
    Slot slot;
    std::u16string text;  // for kText
  };

  std::u16string template_text_;
  std::vector<Piece> with_time_;     // for a time text that is not empty
  std::vector<Piece> without_time_;  // for an empty one
};

}  // namespace tevo

#endif  // TEVO_OUTPUT_RENDER_LINE_H_
