#ifndef TEVO_APP_INSTALLATION_H_
#define TEVO_APP_INSTALLATION_H_

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace tevo {

// Where the manual and the examples were installed.
struct Installation {
  std::u16string prefix;
  // The manual's file: man1/tevo.1, or man1/tevo.1.gz as a package has it.
  std::u16string manual;
};

// The installation whose bin folder `exe_folder` is (ending in its
// separator): <prefix>/<bindir>/ beside which the manual is installed, as
// `cmake --install` and the package lay it out. None for any other folder:
// a build folder, or a station's folder that holds a copy of tevo.
std::optional<Installation> InstallationOfFolder(
    Platform& platform, std::u16string_view exe_folder);

// The installation that the running executable belongs to, where its manual
// is: InstallationOfFolder, else the prefix configured when it was built (a
// copy of the executable in a station's folder, or a package's /usr), else
// none (a copy of a binary installed elsewhere, or one not installed at
// all).
std::optional<Installation> FindInstallation(Platform& platform,
                                             std::u16string_view exe_folder);

// `folder` of the installation at `prefix`: GNUInstallDirs gives folders
// relative to the prefix unless set absolute.
std::u16string UnderPrefix(std::u16string_view prefix, std::string_view folder);

}  // namespace tevo

#endif  // TEVO_APP_INSTALLATION_H_
