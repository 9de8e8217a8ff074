#include "app/run.h"

#include <exception>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "app/console.h"
#include "app/run_state.h"
#include "app/run_steps.h"
#include "app/settings_place.h"
#include "common/error.h"
#include "common/text.h"

namespace tevo {
namespace {

// The exclusive lock on the setup: the folder of its settings file. Not the
// file itself, which each run replaces by another one; two settings files
// in one folder take turns, since each run also clears what ended runs
// left in that folder.
std::unique_ptr<FolderLock> LockSetup(Platform& platform,
                                      std::u16string_view folder,
                                      int64_t wait_seconds) {
  std::unique_ptr<FolderLock> lock;
  const OsError error = platform.LockFolder(folder, wait_seconds * 1000, &lock);
  if (!error.ok()) {
    throw Error(ErrorClass::kEFOpenError,
                FileErrorMessage(platform, u"Cannot open file", folder, error));
  }
  if (!lock) {
    throw Error(ErrorClass::kELockTimeout,
                u"Another run still holds \"" + platform.FullPath(folder) +
                    u"\" after " + DecimalText(wait_seconds) + u" s");
  }
  return lock;
}

// Tells why the run stopped when standard output cannot take even that.
void ReportOnStderr(Platform& platform, std::u16string_view text) {
  platform.WriteStderr("tevo: " + platform.encoding().EncodeNarrow(text) +
                       "\n");
}

// The error line of a failed run, on standard output where it can go, and
// on standard error always, where a scheduler's journal or mail looks.
int Failed(Platform& platform, Console& console, const Error& error) {
  if (error.error_class() == ErrorClass::kEInOutError) {
    ReportOnStderr(platform, error.LineText());
    return kExitFailed;
  }
  try {
    console.PrintLine(error.LineText());
    console.Flush();
    ReportOnStderr(platform, error.LineText());
  } catch (const Error& console_error) {
    ReportOnStderr(platform, error.LineText());
    ReportOnStderr(platform, console_error.LineText());
  }
  if (!error.cause().empty()) ReportOnStderr(platform, error.cause());
  return kExitFailed;
}

}  // namespace

int RunTevo(Platform& platform, const RunOptions& options) {
  StandardOutput standard_output(platform);
  Console console(standard_output, platform.encoding());
  Warnings warnings(platform);
  try {
    SettingsPlace settings = SettingsPlaceOf(platform, options.config_file);
    RunContext context{platform,
                       console,
                       warnings,
                       platform.LoadRegionalFormats(),
                       platform.CurrentLocalYear(),
                       std::move(settings.folder)};
    context.dry_run = options.dry_run;
    context.strict = options.strict;
    context.accept_file = options.accept_file;
    // Held until the run ends, so that a run overlapping another one sees
    // all of its result and never its middle.
    const std::unique_ptr<FolderLock> lock =
        LockSetup(platform, context.settings_folder, options.lock_wait_seconds);
    RunState state(SettingsFile(platform, std::move(settings.file)));
    RunSteps(context, state);
    console.Flush();
    if (options.strict && warnings.any()) return kExitNeedsAttention;
    return state.ExitCode;
  } catch (const Error& error) {
    return Failed(platform, console, error);
  } catch (const std::bad_alloc&) {
    // Saying more could take memory that is not there.
    ReportOnStderr(platform, u"out of memory");
    return kExitFailed;
  } catch (const std::exception& exception) {
    // A library's failure (a random device that cannot be read, a length
    // beyond a container's) ends the run as any other, in an error line.
    return Failed(
        platform, console,
        Error(ErrorClass::kEUnexpectedError, FromUtf8(exception.what())));
  } catch (...) {
    return Failed(
        platform, console,
        Error(ErrorClass::kEUnexpectedError, u"a failure of an unknown kind"));
  }
}

}  // namespace tevo
