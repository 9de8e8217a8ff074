// A template taken apart once against the three replacements made in turn.
//
// Input: the first byte picks the texts put in (bit 0: an empty time text;
// bits 1-2: one of four temperature texts); the rest is the template, each
// byte a code unit, so that "%", "d", "t", "e" and "p" come up often.
//
// Checked: LineTemplate::RenderLine gives what the three replacements of
// reference::RenderLine give, for any
// template and the texts a run puts in (an empty or a timestamp time text,
// integer texts).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_check.h"
#include "output/render_line.h"
#include "reference/reference_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const std::u16string kTemperatures[] = {u"12", u"-05", u"x0d", u"$de"};
  const std::u16string time = data[0] & 1 ? u"" : u"2024-03-05T10:00:00.000Z";
  const std::u16string& temperature = kTemperatures[(data[0] >> 1) & 3];
  const std::u16string template_text(data + 1, data + size);
  std::u16string line;
  tevo::LineTemplate(template_text)
      .RenderLine(time, temperature, u"-07", &line);
  const std::u16string expected =
      tevo::reference::RenderLine(template_text, time, temperature, u"-07");
  if (line != expected) {
    std::fprintf(stderr, "template %s: %s, expected %s\n",
                 tevo::fuzz::Escaped(template_text).c_str(),
                 tevo::fuzz::Escaped(line).c_str(),
                 tevo::fuzz::Escaped(expected).c_str());
    FUZZ_FAIL("LineTemplate differs from RenderLine");
  }
  return 0;
}
