#include "platform/platform.h"

namespace tevo {

std::u16string ErrorTextInLine(Platform& platform, OsError error) {
  std::u16string text = platform.ErrorText(error);
  while (!text.empty() && (text.back() <= u' ' || text.back() == u'.' ||
                           text.back() == u'\x7F')) {
    text.pop_back();
  }
  return text;
}

std::u16string FileErrorMessage(Platform& platform, std::u16string_view what,
                                std::u16string_view path, OsError error) {
  return std::u16string(what) + u" \"" + platform.FullPath(path) + u"\". " +
         ErrorTextInLine(platform, error);
}

}  // namespace tevo
