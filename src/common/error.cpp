#include "common/error.h"

#include "common/text.h"

namespace tevo {

std::u16string Error::LineText() const {
  return Ascii(class_name_) + u": " + message_;
}

}  // namespace tevo
