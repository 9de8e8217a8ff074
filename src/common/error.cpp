/*
 * Names the error classes and builds the error line once, when an Error is constructed, so that
 * what() only hands out stored characters.
 */
#include "common/error.h"

#include "common/text.h"

namespace tevo {

std::string_view ErrorClassName(ErrorClass error_class) {
  // In the order of ErrorClass; each a literal, so that what() can hand out
  // its characters.
  static constexpr const char* kNames[] = {
      "EFOpenError",       "EFCreateError",    "EWriteError",
      "EInOutError",       "EStringListError", "EConvertError",
      "EIniFileException", "ELockTimeout",     "ELineTooLong",
      "EExeFolderError",   "EUnexpectedError", "ESetupError",
  };
  return kNames[static_cast<int>(error_class)];
}

// LineText reads error_class_ and message_, so what_ must stay declared after both: members are
// initialised in the order of their declaration.
Error::Error(ErrorClass error_class, std::u16string message)
    : error_class_(error_class),
      message_(std::move(message)),
      what_(ToUtf8(LineText())) {}

Error::Error(ErrorClass error_class, std::u16string message,
             std::u16string cause)
    : Error(error_class, std::move(message)) {
  // Set after what_ is built; neither what() nor LineText() contains the cause.
  cause_ = std::move(cause);
}

std::u16string Error::LineText() const {
  return Ascii(class_name()) + u": " + message_;
}

}  // namespace tevo
