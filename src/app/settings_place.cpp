#include "app/settings_place.h"

#include <string>
#include <utility>

#include "app/installation.h"
#include "app/settings_keys.h"
#include "common/error.h"
#include "common/text.h"
#include "platform/ini_text.h"

namespace tevo {
namespace {

std::u16string ExeFolderOf(Platform& platform) {
  std::u16string folder;
  if (const OsError error = platform.ExeFolder(&folder); !error.ok()) {
    // Without it there is no tevo.ini to read or write: a run in some other
    // folder would read and store another setup's.
    throw Error(ErrorClass::kEExeFolderError,
                u"Cannot find the folder of the running executable, where "
                u"tevo.ini is. " +
                    ErrorTextInLine(platform, error));
  }
  return folder;
}

// tevo.ini in the folder tevo was installed to would be one setup that
// every station forgetting -c shares, written beside the binaries.
void RefuseInstallationFolder(Platform& platform,
                              std::u16string_view exe_folder) {
  if (!InstallationOfFolder(platform, exe_folder)) return;
  std::u16string here;
  FileVersion version;
  if (platform.FileVersionOf(u"tevo.ini", &version).ok()) {
    here = u" (for the one in this folder, " + platform.FullPath(u"tevo.ini") +
           u": tevo -c tevo.ini)";
  }
  throw Error(ErrorClass::kESetupError,
              u"tevo is installed in \"" + std::u16string(exe_folder) +
                  u"\" and keeps no settings there: name the station's "
                  u"settings file with -c FILE" +
                  here);
}

// Empty (blanks and line breaks at most), or holding a section main: a
// named file that is neither is some other file, and a run would append
// its settings to it.
bool IsSettingsText(std::string_view bytes, TextEncoding& encoding) {
  for (const IniName& name : ListIniNames(bytes, encoding)) {
    if (name.section && !name.key && SameIniName(*name.section, kMainSection)) {
      return true;
    }
  }
  for (const std::string_view mark : {"\xEF\xBB\xBF", "\xFF\xFE"}) {
    if (bytes.starts_with(mark)) {
      bytes.remove_prefix(mark.size());
      break;
    }
  }
  return bytes.find_first_not_of(std::string_view(" \t\r\n\0", 5)) ==
         std::string_view::npos;
}

}  // namespace

SettingsPlace SettingsPlaceOf(Platform& platform,
                              std::u16string_view config_file) {
  if (config_file.empty()) {
    const std::u16string folder = ExeFolderOf(platform);
    RefuseInstallationFolder(platform, folder);
    return {folder + u"tevo.ini", folder};
  }
  // The full path, so that the folder is known for a bare name too and the
  // error lines name the file as the lock and the writes see it. A named
  // file must be there and readable: a typing error must not start a new
  // setup that takes every report again.
  std::u16string file = platform.FullPath(config_file);
  std::string bytes;
  if (const OsError error = platform.ReadWholeFile(file, &bytes); !error.ok()) {
    throw Error(ErrorClass::kEFOpenError,
                FileErrorMessage(platform, u"Cannot open file", file, error));
  }
  if (!IsSettingsText(bytes, platform.encoding())) {
    throw Error(ErrorClass::kESetupError,
                u"\"" + file +
                    u"\" is not a settings file: it is not empty and holds "
                    u"no section [main]; tevo writes only into such a file");
  }
  const bool windows = platform.path_style() == PathStyle::kWindows;
  const size_t separator =
      windows ? file.find_last_of(u"\\/") : file.find_last_of(u'/');
  std::u16string folder = file.substr(0, separator + 1);
  return {std::move(file), std::move(folder)};
}

}  // namespace tevo
