/*
 * Turns a setting's value into a text form by comparing it with two fixed words.
 */
#include "output/text_form.h"

namespace tevo {

namespace {

// Folds only `text`, so `lower` must already be lower case: "PLAIN" matches u"plain".
bool SameAsciiCase(std::u16string_view text, std::u16string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if ((c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c) != lower[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<TextForm> TextFormNamed(std::u16string_view value) {
  if (SameAsciiCase(value, u"plain")) return TextForm::kPlain;
  if (SameAsciiCase(value, u"windows")) return TextForm::kWindows;
  return std::nullopt;
}

}  // namespace tevo
