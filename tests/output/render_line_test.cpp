#include "output/render_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reference/reference_text.h"

namespace tevo {
namespace {

using reference::RenderLine;

TEST(RenderLine, TemplateSamples) {
  const std::u16string kTime = u"2024-01-12T12:00:00.000Z";
  const struct {
    std::u16string template_setting, time, temperature, dew_point, line;
  } kCases[] = {
      {u"%dt%;%te%;%dp%", kTime, u"-05", u"-07", kTime + u";-05;-07 "},
      {u"%te%/%te%", kTime, u"12", u"08", u"12/12 "},
      {u"Station", kTime, u"12", u"08", u"Station "},
      {u"", kTime, u"12", u"08", u" "},
      {u"%DT% %Te%", kTime, u"12", u"08", u"%DT% %Te% "},
      {u"%dt%dt%", kTime, u"12", u"08", kTime + u"dt% "},
      // An empty time text joins what stood around its placeholder; only a
      // later step sees the joined placeholder.
      {u"%t%dt%e%", u"", u"12", u"08", u"12 "},
      {u"%t%dt%e%", kTime, u"12", u"08", u"%t" + kTime + u"e% "},
      {u"%d%dt%t%", u"", u"12", u"08", u"%dt% "},
      {u"%dt% %te%", u"", u"3", u"08", u" 3 "},
      {u"%dt", kTime, u"12", u"08", u"%dt "},
      // Where placeholders share characters, the earlier step takes them.
      {u"%dt%te%", kTime, u"12", u"08", kTime + u"te% "},
      {u"%te%dt%", kTime, u"12", u"08", u"%te" + kTime + u" "},
      {u"%dp%te%", kTime, u"12", u"08", u"%dp12 "},
  };
  for (const auto& c : kCases) {
    const std::u16string template_text = c.template_setting + u" ";
    EXPECT_EQ(c.line,
              RenderLine(template_text, c.time, c.temperature, c.dew_point));
    // The run's way, a template taken apart once, gives the same lines.
    std::u16string line = u"before ";
    LineTemplate(template_text)
        .RenderLine(c.time, c.temperature, c.dew_point, &line);
    EXPECT_EQ(u"before " + c.line, line) << ::testing::PrintToString(
        std::string(template_text.begin(), template_text.end()));
  }
}

// Templates made of the pieces of placeholders, each joined in every way,
// rendered both ways with the texts a run gives.
TEST(LineTemplate, RendersAsRenderLineDoes) {
  const std::u16string kPieces[] = {u"%",    u"d",    u"t",    u"e", u"p",
                                    u"%dt%", u"%te%", u"%dp%", u"x"};
  const std::u16string kTimes[] = {u"", u"2024-01-12T12:00:00.000Z"};
  std::vector<std::u16string> templates = {u""};
  for (int length = 0; length < 4; ++length) {
    std::vector<std::u16string> longer;
    for (const auto& start : templates) {
      for (const auto& piece : kPieces) longer.push_back(start + piece);
    }
    templates.insert(templates.end(), longer.begin(), longer.end());
  }
  for (const auto& template_text : templates) {
    const LineTemplate compiled(template_text);
    for (const auto& time : kTimes) {
      std::u16string line;
      compiled.RenderLine(time, u"-05", u"x0d", &line);
      ASSERT_EQ(RenderLine(template_text, time, u"-05", u"x0d"), line)
          << ::testing::PrintToString(
                 std::string(template_text.begin(), template_text.end()));
    }
  }
}

}  // namespace
}  // namespace tevo
