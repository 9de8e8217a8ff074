#include "output/render_line.h"

#include <gtest/gtest.h>

namespace tevo {
namespace {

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
    EXPECT_EQ(c.line, RenderLine(c.template_setting + u" ", c.time,
                                 c.temperature, c.dew_point));
  }
}

}  // namespace
}  // namespace tevo
