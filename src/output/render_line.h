#ifndef TEVO_OUTPUT_RENDER_LINE_H_
#define TEVO_OUTPUT_RENDER_LINE_H_

#include <string>
#include <string_view>
#include <vector>

namespace tevo {

// The output line of one measurement is the template with "%dt%", "%te%"
// and "%dp%" replaced in this order, each step searching the line as the
// step before left it, so that the order decides how overlapping
// placeholders and placeholders joined by an empty text come out. The tests
// and a fuzzer hold LineTemplate to that reading (reference::RenderLine).
//
// A template taken apart once, so that a run renders each of its lines by
// joining parts instead of searching the template three times.
//
// Where a placeholder stands is settled by the template alone as long as
// the texts put in cannot form or break a later placeholder, and the texts
// of a run cannot: a timestamp text and an integer text hold no "%", and a
// placeholder that a later step seeks could reach into a text without one
// only where that text is all of "t", "e", "te", "d", "p" or "dp", which
// neither kind can be. The one text that does take part is an empty time
// text, which joins what stood around "%dt%" (before any report of a run
// has found its slot); so the template is taken apart twice, with and
// without it.
class LineTemplate {
 public:
  explicit LineTemplate(std::u16string_view template_text);

  // Appends the output line of these texts to `*line`. The time text must
  // be empty or a timestamp text, the temperature text an integer text.
  void RenderLine(std::u16string_view measure_time_text,
                  std::u16string_view temperature_text,
                  std::u16string_view dew_point_text,
                  std::u16string* line) const;

  enum class Content { kOwnText, kTime, kTemperature, kDewPoint };
  struct Part {
    Content content;
    std::u16string text;  // for kOwnText
  };
  // What a line is joined from, for a caller that keeps the parts in
  // another form: in order, texts of the template and the texts put in.
  const std::vector<Part>& Parts(bool empty_time_text) const {
    return empty_time_text ? without_time_ : with_time_;
  }

 private:
  std::vector<Part> with_time_;     // for a time text that is not empty
  std::vector<Part> without_time_;  // for an empty one
};

}  // namespace tevo

#endif  // TEVO_OUTPUT_RENDER_LINE_H_
