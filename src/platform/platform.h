#ifndef TEVO_PLATFORM_PLATFORM_H_
#define TEVO_PLATFORM_PLATFORM_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "output/regional_formats.h"

namespace tevo {

// A failed operating-system call: its error number (errno on POSIX,
// GetLastError on Windows). Zero means success.
struct OsError {
  int code = 0;
  bool ok() const { return code == 0; }
};

// New content for a file, written beside it piece by piece and put in place
// whole, so that the file keeps its old content until Commit. Destroying an
// uncommitted one discards it, leaving the file as it was.
class StagedFile {
 public:
  virtual ~StagedFile() = default;
  // Adds `bytes` to the content.
  virtual OsError Append(std::string_view bytes) = 0;
  // Completes the content: once this succeeds it is on disk, and Commit
  // needs no more space. Nothing may be appended after it.
  virtual OsError Seal() = 0;
  // Puts the sealed content in place of the file's.
  virtual OsError Commit() = 0;
};

// Where staging a file failed: creating its stand-in or writing it.
struct StageError {
  enum Step { kNone, kCreate, kWrite };
  Step step = kNone;
  OsError error;
  bool ok() const { return step == kNone; }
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
  // before; a file that has since become shorter fails the read.
  virtual OsError ReadAt(uint64_t offset, char* buffer, size_t size) = 0;
};

// Bytes in memory, read as a file: what cannot be read at an offset is read
// whole and served from here.
class ReadableBytes : public ReadableFile {
 public:
  explicit ReadableBytes(std::string bytes) : bytes_(std::move(bytes)) {}
  OsError Read(char* buffer, size_t size, size_t* got) override;
  OsError ReadAt(uint64_t offset, char* buffer, size_t size) override;

 private:
  std::string bytes_;
  size_t position_ = 0;
};

// Whether `bytes` is well-formed UTF-8. The caller cuts a long text into
// pieces before lead bytes, so that no sequence is split between two.
using Utf8Validator = bool (*)(std::string_view bytes);

// A system's functions for initialization files: Windows' private-profile
// functions.
class ProfileFunctions {
 public:
  virtual ~ProfileFunctions() = default;
  // The value of `key` in `section` of the file at `path`, or
  // `default_value` when the file, the section or the key is missing; at
  // most 2,047 code units.
  virtual std::u16string ReadText(std::u16string_view path,
                                  std::u16string_view section,
                                  std::u16string_view key,
                                  std::u16string_view default_value) = 0;
  // Sets `key` in `section` of the file at `path`, creating what is
  // missing. As with Platform::BeginStaging, the file is never left
  // half-written and a read-only file is refused.
  virtual OsError WriteText(std::u16string_view path,
                            std::u16string_view section,
                            std::u16string_view key,
                            std::u16string_view value) = 0;
};

// How a system writes paths: which are absolute, which separators count.
enum class PathStyle { kPosix, kWindows };

// Everything tevo needs of the operating system. Paths and text are UTF-16;
// the implementation converts them to what the system takes. Tests pass a
// fake (or wrap the real one) to make single calls fail on purpose.
class Platform {
 public:
  virtual ~Platform() = default;

  // Full path of the running executable's folder, ending in its separator.
  virtual std::u16string ExeFolder() = 0;

  virtual PathStyle path_style() = 0;

  // Absolute form of `path` (relative ones taken from the current folder),
  // as error messages name files.
  virtual std::u16string FullPath(std::u16string_view path) = 0;

  // Last-write time of `path` in milliseconds since 1970-01-01 00:00:00 UTC,
  // the part below the millisecond dropped; nullopt when it cannot be
  // queried.
  virtual std::optional<int64_t> FileWriteTimeUnixMs(
      std::u16string_view path) = 0;

  // Reads the whole file. Fails for a missing file, a folder, no access.
  virtual OsError ReadWholeFile(std::u16string_view path,
                                std::string* bytes) = 0;

  // Opens a file for reading. Fails as ReadWholeFile does. A file that
  // cannot be read at an offset (a pipe) is read whole at once.
  virtual OsError OpenForReading(std::u16string_view path,
                                 std::unique_ptr<ReadableFile>* file) = 0;

  // Whether `error` says that the file is not there (as opposed to being
  // there but out of reach).
  virtual bool IsNotFound(OsError error) = 0;

  // Begins new content for `path`, to be replaced atomically where the file
  // system allows it and never left half-written. A symbolic link is
  // followed; a file that exists keeps its permissions; a folder or a
  // read-only file is refused. On success `*staged` is set; a failure is
  // the error of creating the file.
  virtual OsError BeginStaging(std::u16string_view path,
                               std::unique_ptr<StagedFile>* staged) = 0;

  // The system's strict UTF-8 validator for the report file, or null where
  // tevo judges it itself.
  virtual Utf8Validator system_utf8_validator() { return nullptr; }

  // The system's own functions for the settings file, or null where it has
  // none and tevo reads and writes the file itself, with the same rules.
  virtual ProfileFunctions* profile_functions() { return nullptr; }

  // The system's text for an error, as a user's language gives it.
  virtual std::u16string ErrorText(OsError error) = 0;

  // Standard output. A console gets each write at once.
  virtual bool StdoutIsConsole() = 0;
  virtual OsError WriteStdout(std::string_view bytes) = 0;
  // Says why the run stopped when standard output cannot be written.
  virtual void WriteStderr(std::string_view bytes) = 0;

  // The narrow encoding of the console, the output file and 8-bit settings
  // text. Encoding replaces what it cannot hold with "?"; decoding turns
  // what it cannot read into U+FFFD.
  virtual bool NarrowIsUtf8() = 0;
  virtual std::string EncodeNarrow(std::u16string_view text) = 0;
  virtual std::u16string DecodeNarrow(std::string_view bytes) = 0;
  // Console lines. On Windows a console has a code page of its own; here it
  // is the narrow encoding.
  virtual std::string EncodeConsole(std::u16string_view text) {
    return EncodeNarrow(text);
  }
  // The same, appended to `*out`: what a run writes line by line goes
  // through these, so that no line needs a string of its own.
  virtual void AppendNarrow(std::u16string_view text, std::string* out) {
    out->append(EncodeNarrow(text));
  }
  virtual void AppendConsole(std::u16string_view text, std::string* out) {
    out->append(EncodeConsole(text));
  }

  // The user's regional date and time formats.
  virtual RegionalFormats LoadRegionalFormats() = 0;

  virtual int CurrentLocalYear() = 0;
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

// Stages the whole of `content` as the new content of `path` (see
// Platform::BeginStaging), sealed and ready to commit.
StageError StageFile(Platform& platform, std::u16string_view path,
                     std::string_view content,
                     std::unique_ptr<StagedFile>* staged);

// The implementation for the operating system this was built for. It sets
// up the process (locale, signals) on first use.
Platform& DefaultPlatform();

}  // namespace tevo

#endif  // TEVO_PLATFORM_PLATFORM_H_
