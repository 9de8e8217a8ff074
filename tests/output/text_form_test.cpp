#include "output/text_form.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "common/text.h"

namespace tevo {
namespace {

// A value of TextForm names a form without regard to ASCII case; any other
// is none (and the run falls back to the windows form).
TEST(TextFormNamed, PlainOrWindowsInAnyCase) {
  const struct {
    std::u16string_view value;
    std::optional<TextForm> form;
  } kCases[] = {
      {u"plain", TextForm::kPlain},     {u"PLAIN", TextForm::kPlain},
      {u"Windows", TextForm::kWindows}, {u"", std::nullopt},
      {u"plain ", std::nullopt},        {u"unix", std::nullopt},
      {u"plai", std::nullopt},          {u"\u0130plain", std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(ToUtf8(c.value));
    EXPECT_EQ(c.form, TextFormNamed(c.value));
  }
}

}  // namespace
}  // namespace tevo
