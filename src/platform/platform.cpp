#include "platform/platform.h"

namespace tevo {

std::u16string FileErrorMessage(Platform& platform, std::u16string_view what,
                                std::u16string_view path, OsError error) {
  std::u16string system_text = platform.ErrorText(error);
  while (!system_text.empty() &&
         (system_text.back() <= u' ' || system_text.back() == u'.' ||
          system_text.back() == u'\x7F')) {
    system_text.pop_back();
  }
  return std::u16string(what) + u" \"" + platform.FullPath(path) + u"\". " +
         system_text;
}

}  // namespace tevo
