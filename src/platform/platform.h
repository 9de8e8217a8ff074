#ifndef TEVO_PLATFORM_PLATFORM_H_
#define TEVO_PLATFORM_PLATFORM_H_

#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/regional_formats.h"
#include "platform/text_encoding.h"

namespace tevo {

// A failed operating-system call: its error number (errno on POSIX,
// GetLastError on Windows), and what it means to the caller where the
// platform knows, said where the call failed. Zero means success.
struct OsError {
  enum Kind { kOther, kNotFound, kAlreadyThere, kCutShort, kNotOwn };
  int code = 0;
  Kind kind = kOther;
  bool ok() const { return code == 0; }
  // The file is not there (as opposed to there but out of reach).
  bool not_found() const { return kind == kNotFound; }
  // A file of that name is there already.
  bool already_there() const { return kind == kAlreadyThere; }
  // A file read at an offset ended before the bytes asked for: it has
  // become shorter since they were seen.
  bool cut_short() const { return kind == kCutShort; }
  // The file is there but not one to trust (see Platform::ReadOwnFile).
  bool not_own() const { return kind == kNotOwn; }
};

// What tells one version of a file from another, as far as the system
// keeps it: which file it is (a rename puts another one under its name),
// its size, and when its content and its attributes last changed. Two
// looks that give the same saw one version.
struct FileVersion {
  uint64_t volume = 0;
  uint64_t file = 0;
  uint64_t size = 0;
  // The last-write time as FileWriteTimeUnixMs gives it, and what lies
  // below its millisecond, in the system's own unit.
  int64_t write_time_unix_ms = 0;
  int64_t write_time_rest = 0;
  int64_t change_time = 0;  // where the system keeps one

  bool operator==(const FileVersion&) const = default;
};

// A file open for writing. Closed when destroyed, its error then lost: call
// Close to learn it.
class WritableFile {
 public:
  virtual ~WritableFile() = default;
  // Writes `bytes` at the current position and moves past them.
  virtual OsError Append(std::string_view bytes) = 0;
  // Writes `bytes` at `offset`, leaving the current position alone.
  virtual OsError WriteAt(uint64_t offset, std::string_view bytes) = 0;
  virtual OsError Truncate(uint64_t length) = 0;
  // Puts what was written on the disk.
  virtual OsError Sync() = 0;
  virtual OsError Close() = 0;
  // Takes the exclusive lock on the file, waiting while another process
  // holds it, until the file is closed (or its process ends, however it
  // ends). Only those who take it wait: readers are never stopped.
  virtual OsError Lock() = 0;
};

// What replacing a file needs to know of it (see delivery/replace_file.h).
struct FileTarget {
  // The file itself: where the path is a symbolic link, what it leads to.
  std::u16string path;
  bool exists = false;
  // A regular file on disk, or nothing yet: what a file renamed into its
  // place can stand in for. A device cannot be replaced that way.
  bool replaceable = true;
  uint64_t size = 0;  // of an existing regular file
  // Set where the file is there but must not be replaced (a folder, a
  // read-only file): the error that creating it gives.
  OsError refused;
};

// The exclusive lock on a folder, given up when destroyed.
class FolderLock {
 public:
  virtual ~FolderLock() = default;
};

// A file open for reading, going forward from its start or at any offset.
// Closed when destroyed.
class ReadableFile {
 public:
  virtual ~ReadableFile() = default;
  // Reads up to `size` bytes at the current position and moves past them;
  // `*got` is 0 only at the end of the file.
  virtual OsError Read(char* buffer, size_t size, size_t* got) = 0;
  // Reads exactly `size` bytes at `offset`, where the caller has seen them
  // before; a file that has since become shorter fails the read, cut_short.
  virtual OsError ReadAt(uint64_t offset, char* buffer, size_t size) = 0;
  // The version of the file as it is now; false where the content was read
  // whole when it was opened, so that no change can reach it.
  virtual bool Version(FileVersion*) { return false; }
};

// Bytes in memory, read as a file: what cannot be read at an offset is read
// whole and served from here.
class ReadableBytes : public ReadableFile {
 public:
  // `cut_short` is the system's error for a read past the end.
  explicit ReadableBytes(std::string bytes,
                         OsError cut_short = {EIO, OsError::kCutShort})
      : bytes_(std::move(bytes)), cut_short_(cut_short) {}
  OsError Read(char* buffer, size_t size, size_t* got) override;
  OsError ReadAt(uint64_t offset, char* buffer, size_t size) override;

 private:
  std::string bytes_;
  OsError cut_short_;
  size_t position_ = 0;
};

// Whether `bytes` is well-formed UTF-8. The caller cuts a long text into
// blocks before lead bytes, so that no sequence is split between two.
using Utf8Validator = bool (*)(std::string_view bytes);

// The values of one settings file for a run that reads many of its keys:
// each read of the same key gives the same value, however the file changes
// meanwhile.
class ProfileSnapshot {
 public:
  virtual ~ProfileSnapshot() = default;
  // As ProfileFunctions::ReadText.
  virtual std::u16string ReadText(std::u16string_view section,
                                  std::u16string_view key,
                                  std::u16string_view default_value) = 0;
};

// Putting new content in place of a file whole, never half-written, as
// the room that owns durable writes does it (delivery/replace_file.h). The
// settings functions below are handed one for each write: they sit below
// that room and must not replace files by themselves.
class FileReplacement {
 public:
  virtual ~FileReplacement() = default;
  // Replaces `path` with what `content` makes of its old content (nullopt
  // where the file is not there). A file that is there but cannot be read
  // is an error, and stays as it was.
  virtual OsError ReplaceWith(
      std::u16string_view path,
      const std::function<std::string(const std::optional<std::string>& old)>&
          content) = 0;
  // Replaces `path` with a copy of it that `edit` changes through the
  // copy's path, after `check` has seen its old content and not refused it.
  virtual OsError ReplaceByEditing(
      std::u16string_view path,
      const std::function<OsError(const std::optional<std::string>& old)>&
          check,
      const std::function<OsError(std::u16string_view file)>& edit) = 0;
};

// A system's functions for initialization files: Windows' private-profile
// functions.
class ProfileFunctions {
 public:
  virtual ~ProfileFunctions() = default;
  // The file at `path` for many reads, its bytes as the caller just read
  // them in `content` (null where it could not be read). tevo's own reader
  // takes the values from those bytes; by default each key is read by
  // ReadText when first asked for and kept, since a system that reads the
  // file itself reads one key a call.
  virtual std::unique_ptr<ProfileSnapshot> Snapshot(std::u16string_view path,
                                                    const std::string* content);
  // The value of `key` in `section` of the file at `path`, or
  // `default_value` when the file, the section or the key is missing; at
  // most 2,047 code units.
  virtual std::u16string ReadText(std::u16string_view path,
                                  std::u16string_view section,
                                  std::u16string_view key,
                                  std::u16string_view default_value) = 0;
  // Sets `key` in `section` of the file at `path`, creating what is
  // missing, through `replacement`: the file is never left half-written
  // and a read-only file is refused (see delivery/replace_file.h).
  virtual OsError WriteText(FileReplacement& replacement,
                            std::u16string_view path,
                            std::u16string_view section,
                            std::u16string_view key,
                            std::u16string_view value) = 0;
};

// How a system writes paths: which are absolute, which separators count.
enum class PathStyle { kPosix, kWindows };

// The small steps of replacing a file, on which delivery/replace_file.h builds
// the procedure: all that it needs of the system, and no more, as ninja's
// manifest parser sees a FileReader and not the whole DiskInterface. A new
// step goes here only where replacing needs it, and then into both
// platforms, the fake and the contract test.
class ReplaceSteps {
 public:
  virtual ~ReplaceSteps() = default;

  virtual PathStyle path_style() = 0;

  // What `path` is. A symbolic link is followed, but in a world-writable
  // folder with the sticky bit only one owned by the user running tevo or
  // by the folder's owner, as the kernel follows them where
  // fs.protected_symlinks is on; another one fails as creating the file
  // there would.
  virtual OsError FindTarget(std::u16string_view path, FileTarget* target) = 0;
  // Creates a new file, failing when the name is taken (already_there).
  // Where `like` names a file, the new one gets its permissions, so that
  // it can take that file's place.
  virtual OsError CreateNewFile(std::u16string_view path,
                                std::u16string_view like,
                                std::unique_ptr<WritableFile>* file) = 0;
  // Opens a file that exists for writing, at its start, keeping its
  // content.
  virtual OsError OpenExistingFile(std::u16string_view path,
                                   std::unique_ptr<WritableFile>* file) = 0;
  // Renames `from` to `to`, replacing what is there, at once.
  virtual OsError RenameFile(std::u16string_view from,
                             std::u16string_view to) = 0;
  // Makes the renames in `folder` survive a power failure. The folder the
  // process holds the lock of (Platform::LockFolder), named as the lock
  // named it, is synced through the lock's own handle.
  virtual OsError SyncFolder(std::u16string_view folder) = 0;
  virtual OsError RemoveFile(std::u16string_view path) = 0;
  // The names in `folder`; the locked folder listed through the lock's
  // handle as SyncFolder syncs it.
  virtual OsError ListFolder(std::u16string_view folder,
                             std::vector<std::u16string>* names) = 0;
};

// Everything tevo needs of the operating system. Paths and text are UTF-16;
// the implementation converts them to what the system takes. Tests pass a
// fake (or wrap the real one) to make single calls fail on purpose.
class Platform {
 public:
  virtual ~Platform() = default;

  virtual PathStyle path_style() = 0;

  // The small steps of replacing a file, handed out rather than inherited,
  // so that code holding the platform does not write files durably by
  // itself: only the room that owns durable writes (src/delivery/) asks for
  // them, and the layer test says so.
  virtual ReplaceSteps& replace_steps() = 0;

  // Full path of the running executable's folder, ending in its separator;
  // fails where the system cannot say where the executable is.
  virtual OsError ExeFolder(std::u16string* folder) = 0;

  // An argument of ProcessArguments as text: a path given on the command
  // line becomes the path that names the same file.
  virtual std::u16string ArgumentText(std::string_view argument) = 0;

  // Absolute form of `path` (relative ones taken from the current folder),
  // as error messages name files. Where the current folder cannot be named
  // (it was removed), it stands as "<current folder unknown: why>".
  virtual std::u16string FullPath(std::u16string_view path) = 0;

  // Last-write time of `path` in milliseconds since 1970-01-01 00:00:00 UTC,
  // the part below the millisecond dropped; nullopt when it cannot be
  // queried.
  virtual std::optional<int64_t> FileWriteTimeUnixMs(
      std::u16string_view path) = 0;

  // The version of the file at `path` (see FileVersion).
  virtual OsError FileVersionOf(std::u16string_view path,
                                FileVersion* version) = 0;

  // Reads the whole file. Fails for a missing file, a folder, no access.
  virtual OsError ReadWholeFile(std::u16string_view path,
                                std::string* bytes) = 0;

  // Reads the whole of a file that tevo keeps for itself, only where it is
  // this user's own: a regular file, not a link, owned by the user running
  // tevo or by root and not writable by others, as checked on the open
  // file before its first byte is read. Any other fails with not_own and
  // reads nothing, so that a file another user planted in a shared folder
  // is never carried out. Never waits for a writer. Where the system has
  // no such owners (Windows), a regular file that is no link is its own.
  virtual OsError ReadOwnFile(std::u16string_view path, std::string* bytes) = 0;

  // Reads `size` bytes at `offset` of a file that others (this run among
  // them) may hold open for writing meanwhile, as a history that several
  // runs append to: the report file, by contrast, is read as its writer
  // lets it be. A file shorter than that fails, cut_short.
  virtual OsError ReadSharedBytes(std::u16string_view path, uint64_t offset,
                                  size_t size, std::string* bytes) = 0;

  // Opens a file for reading. Fails as ReadWholeFile does. A file that
  // cannot be read at an offset (a pipe) is read whole at once.
  virtual OsError OpenForReading(std::u16string_view path,
                                 std::unique_ptr<ReadableFile>* file) = 0;

  // Takes the exclusive lock on `folder`, waiting up to `wait_ms` for
  // another process to give it up. Succeeds with `*lock` left empty when it
  // was held all that time. A lock of a process that ends, however it ends,
  // is given up by the system.
  virtual OsError LockFolder(std::u16string_view folder, int64_t wait_ms,
                             std::unique_ptr<FolderLock>* lock) = 0;

  // The UTF-8 validator for the report file: the system's where it has a
  // strict one (Windows), else tevo's own (IsWellFormedUtf8).
  virtual Utf8Validator utf8_validator() = 0;

  // The functions for the settings file: the system's own where it has them
  // (Windows), else tevo's own reader and writer with the same rules
  // (IniFileProfile).
  virtual ProfileFunctions& profile() = 0;

  // The system's text for an error, as a user's language gives it.
  virtual std::u16string ErrorText(OsError error) = 0;

  // Standard output. A console gets each write at once.
  virtual bool StdoutIsConsole() = 0;
  virtual OsError WriteStdout(std::string_view bytes) = 0;
  // Says why the run stopped when standard output cannot be written.
  virtual void WriteStderr(std::string_view bytes) = 0;

  // The narrow encoding of the console, the output file and 8-bit settings
  // text.
  virtual TextEncoding& encoding() = 0;

  // The user's regional date and time formats.
  virtual RegionalFormats LoadRegionalFormats() = 0;
  // The name of the locale those formats come from, as the system names
  // it ("de_DE.UTF-8", "de-DE").
  virtual std::u16string LocaleName() = 0;

  virtual int CurrentLocalYear() = 0;

  // Whether a file could be created in `folder`: fails as creating one
  // would (missing, not a folder, no permission), without creating any.
  // Where the system cannot tell without trying, only that it is a folder.
  virtual OsError CheckFolderWritable(std::u16string_view folder);
};

// One file to be read, as a reader needs it of the system and no more: the
// file opened, its version as its name leads to it now (see FileVersion),
// the judge of its UTF-8, and the message of a failure to read it.
class FileOpener {
 public:
  virtual ~FileOpener() = default;
  virtual OsError Open(std::unique_ptr<ReadableFile>* file) = 0;
  virtual OsError VersionOfName(FileVersion* version) = 0;
  virtual Utf8Validator utf8_validator() = 0;
  // As FileErrorMessage makes it: Cannot open file "<full path>". <why>
  virtual std::u16string OpenErrorMessage(OsError error) = 0;
};

// The file at `path` (a relative one in the current folder), through the
// platform's calls.
class PlatformFileOpener : public FileOpener {
 public:
  PlatformFileOpener(Platform& platform, std::u16string path)
      : platform_(platform), path_(std::move(path)) {}
  OsError Open(std::unique_ptr<ReadableFile>* file) override;
  OsError VersionOfName(FileVersion* version) override;
  Utf8Validator utf8_validator() override;
  std::u16string OpenErrorMessage(OsError error) override;

 private:
  Platform& platform_;
  const std::u16string path_;
};

// Where console lines go, as a console needs it of the system and no more:
// whether it is a terminal, a write, and the system's text for a failed
// one (as ErrorTextInLine gives it).
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  virtual bool IsTerminal() = 0;
  virtual OsError Write(std::string_view bytes) = 0;
  virtual std::u16string ErrorText(OsError error) = 0;
};

// Standard output, through the platform's calls.
class StandardOutput : public OutputSink {
 public:
  explicit StandardOutput(Platform& platform) : platform_(platform) {}
  bool IsTerminal() override;
  OsError Write(std::string_view bytes) override;
  std::u16string ErrorText(OsError error) override;

 private:
  Platform& platform_;
};

// The system's text for `error` as it goes inside a line: without its
// trailing blanks, control characters and full stops (Windows ends its
// texts in "." and CR LF).
std::u16string ErrorTextInLine(Platform& platform, OsError error);

// The message of a failed open or create: `what`, the file's full path in
// double quotes, a full stop, a blank and ErrorTextInLine. For example:
// Cannot open file "/data/data.metar". No such file or directory
std::u16string FileErrorMessage(Platform& platform, std::u16string_view what,
                                std::u16string_view path, OsError error);

// Sets up the process as a run needs it, once, before the platform is
// first used: on POSIX the locale the environment selects, SIGPIPE
// ignored, and descriptors 0 to 2 kept taken. Nothing on Windows.
void SetUpProcess();

// The arguments the process was started with, after the program's name, as
// bytes that Platform::ArgumentText reads: on POSIX those of `argv`; on
// Windows the wide command line's in UTF-8, since `argv` holds only what
// the ANSI code page can, and a path may hold any character.
std::vector<std::string> ProcessArguments(int argc, char* argv[]);

// The implementation for the operating system this was built for, made on
// first use.
Platform& DefaultPlatform();

// A new one of the same, for tests: making it changes nothing of the
// process.
std::unique_ptr<Platform> NewSystemPlatform();

}  // namespace tevo

#endif  // TEVO_PLATFORM_PLATFORM_H_
