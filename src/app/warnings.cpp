#include "app/warnings.h"

#include <algorithm>

namespace tevo {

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
