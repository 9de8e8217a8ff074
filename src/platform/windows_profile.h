#ifndef TEVO_PLATFORM_WINDOWS_PROFILE_H_
#define TEVO_PLATFORM_WINDOWS_PROFILE_H_

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace tevo::windows {

// The private-profile functions, each read one call. A write is one call
// too, but made on a copy of the file beside it, which then replaces the
// file: the system writes the file in place, and a crash in the middle
// would leave it half-written.
class WindowsProfileFunctions : public ProfileFunctions {
 public:
  std::u16string ReadText(std::u16string_view path, std::u16string_view section,
                          std::u16string_view key,
                          std::u16string_view default_value) override;
  OsError WriteText(FileReplacement& replacement, std::u16string_view path,
                    std::u16string_view section, std::u16string_view key,
                    std::u16string_view value) override;
};

}  // namespace tevo::windows

#endif  // TEVO_PLATFORM_WINDOWS_PROFILE_H_
