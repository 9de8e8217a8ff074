/*
 * Decides where tevo is installed by looking for its manual: a prefix counts only when one of the
 * two manual names is found under it. FindInstallation tries the prefix cut from the executable's
 * folder first and the configured one second, and both go through InstallationAt. Nothing is kept
 * between calls, so each asks the platform anew.
 */
#include "app/installation.h"

#include <utility>

#include "common/text.h"

namespace tevo {
namespace {

// The manual's file under the installation at `prefix`: as `cmake
// --install` puts it, or compressed as a package does.
std::optional<std::u16string> ManualUnder(Platform& platform,
                                          std::u16string_view prefix) {
  for (const char16_t* name : {u"/man1/tevo.1", u"/man1/tevo.1.gz"}) {
    const std::u16string manual =
        UnderPrefix(prefix, TEVO_INSTALL_MANDIR) + name;
    FileVersion version;
    if (platform.FileVersionOf(manual, &version).ok()) return manual;
  }
  return std::nullopt;
}

std::optional<Installation> InstallationAt(Platform& platform,
                                           std::u16string prefix) {
  std::optional<std::u16string> manual = ManualUnder(platform, prefix);
  if (!manual) return std::nullopt;
  return Installation{std::move(prefix), std::move(*manual)};
}

}  // namespace

std::u16string UnderPrefix(std::u16string_view prefix,
                           std::string_view folder) {
  return folder.starts_with('/')
             ? Ascii(folder)
             : std::u16string(prefix) + u"/" + Ascii(folder);
}

std::optional<Installation> InstallationOfFolder(
    Platform& platform, std::u16string_view exe_folder) {
  const std::u16string bin = Ascii(TEVO_INSTALL_BINDIR);
  // Room for `bin` and a separator on either side; with less, the index below could wrap around.
  // For "bin", "/bin/" just passes and gives an empty prefix.
  if (exe_folder.size() < bin.size() + 2) return std::nullopt;
  const std::u16string_view folder =
      exe_folder.substr(0, exe_folder.size() - 1);
  // The character before `bin` must be the same separator that ends exe_folder, so that
  // "/opt/sbin/" is not taken for a "bin" folder.
  if (!folder.ends_with(bin) ||
      folder[folder.size() - bin.size() - 1] != exe_folder.back()) {
    return std::nullopt;
  }
  return InstallationAt(platform, std::u16string(folder.substr(
                                      0, folder.size() - bin.size() - 1)));
}

std::optional<Installation> FindInstallation(Platform& platform,
                                             std::u16string_view exe_folder) {
  if (std::optional<Installation> installation =
          InstallationOfFolder(platform, exe_folder)) {
    return installation;
  }
  return InstallationAt(platform, Ascii(TEVO_INSTALL_PREFIX));
}

}  // namespace tevo
