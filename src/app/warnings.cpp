/*
 * Fills the fixed warning forms with a run's values and writes each new text to standard error, or
 * only records it once writing is turned off. Say and Note keep separate lists, so a text given to
 * both is written twice.
 */
#include "app/warnings.h"

#include <algorithm>

namespace tevo {

std::u16string WarningText(Warning warning,
                           std::initializer_list<std::u16string_view> parts) {
  std::u16string_view form = kWarningForms[static_cast<size_t>(warning)];
  std::u16string text;
  std::u16string rest;
  for (const std::u16string_view part : parts) {
    const size_t hole = form.find(kWarningHole);
    if (hole == form.npos) {
      // More parts than holes, a fault of the caller's: still said.
      rest += u"; ";
      rest += part;
      continue;
    }
    text += form.substr(0, hole);
    text += part;
    // Cutting the form behind the filled hole means that a part which itself contains "{}", such
    // as a path, is never taken for the next hole.
    form.remove_prefix(hole + kWarningHole.size());
  }
  return text += std::u16string(form) + rest;
}

void Warnings::Say(std::u16string_view text) {
  if (std::find(said_.begin(), said_.end(), text) != said_.end()) return;
  said_.emplace_back(text);
  Write(text);
}

void Warnings::Note(std::u16string_view text) {
  if (std::find(noted_.begin(), noted_.end(), text) != noted_.end()) return;
  noted_.emplace_back(text);
  Write(text);
}

void Warnings::Write(std::u16string_view text) {
  if (write_) {
    platform_.WriteStderr("tevo: " + platform_.encoding().EncodeNarrow(text) +
                          "\n");
  }
}

}  // namespace tevo
