#ifndef TEVO_TESTS_FAKE_PLATFORM_H_
#define TEVO_TESTS_FAKE_PLATFORM_H_

#include <cerrno>
#include <map>
#include <string>

#include "common/text.h"
#include "platform/platform.h"

namespace tevo::testing {

// An in-memory platform: files are a map from path to bytes, the narrow
// encoding is UTF-8, and single operations can be made to fail.
class FakePlatform : public Platform {
 public:
  std::map<std::u16string, std::string> files;
  std::map<std::u16string, int64_t> write_times_unix_ms;
  std::u16string exe_folder = u"/opt/tevo/";
  std::u16string current_folder = u"/work/";
  std::string stdout_bytes;
  std::string stderr_bytes;
  bool stdout_is_console = false;
  RegionalFormats formats;
  int current_year = 2025;
  Utf8Validator utf8_validator = nullptr;  // the system's, if it has one
  // How many bytes were read at an offset, over all files: what reading
  // backwards from the end of a file cost.
  uint64_t bytes_read_at = 0;
  // Calls that look at a file or change one.
  int file_calls = 0;

  // Failure injection: the errno that the next such call fails with.
  int fail_read = 0;
  int fail_stage_create = 0;
  int fail_stage_write = 0;
  int fail_commit = 0;
  int fail_stdout = 0;
  int fail_read_at = 0;  // reading a file back from its end

  std::u16string ExeFolder() override { return exe_folder; }
  PathStyle path_style() override { return PathStyle::kPosix; }

  std::u16string FullPath(std::u16string_view path) override {
    if (!path.empty() && path[0] == u'/') return std::u16string(path);
    return current_folder + std::u16string(path);
  }

  std::optional<int64_t> FileWriteTimeUnixMs(
      std::u16string_view path) override {
    ++file_calls;
    auto it = write_times_unix_ms.find(FullPath(path));
    if (it == write_times_unix_ms.end()) return std::nullopt;
    return it->second;
  }

  OsError ReadWholeFile(std::u16string_view path, std::string* bytes) override {
    ++file_calls;
    if (fail_read) return {fail_read};
    auto it = files.find(FullPath(path));
    if (it == files.end()) return {ENOENT};
    *bytes = it->second;
    return {};
  }

  OsError OpenForReading(std::u16string_view path,
                         std::unique_ptr<ReadableFile>* file) override {
    std::string bytes;
    const OsError error = ReadWholeFile(path, &bytes);
    if (error.ok()) *file = std::make_unique<FakeReadable>(this, bytes);
    return error;
  }

  class FakeReadable : public ReadableFile {
   public:
    FakeReadable(FakePlatform* owner, std::string bytes)
        : owner_(owner), bytes_(std::move(bytes)) {}
    OsError Read(char* buffer, size_t size, size_t* got) override {
      return bytes_.Read(buffer, size, got);
    }
    OsError ReadAt(uint64_t offset, char* buffer, size_t size) override {
      if (owner_->fail_read_at) return {owner_->fail_read_at};
      owner_->bytes_read_at += size;
      return bytes_.ReadAt(offset, buffer, size);
    }

   private:
    FakePlatform* owner_;
    ReadableBytes bytes_;
  };

  class FakeStaged : public StagedFile {
   public:
    FakeStaged(FakePlatform* owner, std::u16string path)
        : owner_(owner), path_(std::move(path)) {}
    OsError Append(std::string_view bytes) override {
      if (owner_->fail_stage_write) return {owner_->fail_stage_write};
      content_.append(bytes);
      return {};
    }
    OsError Seal() override { return {}; }
    OsError Commit() override {
      if (owner_->fail_commit) return {owner_->fail_commit};
      owner_->files[path_] = content_;
      return {};
    }

   private:
    FakePlatform* owner_;
    std::u16string path_;
    std::string content_;
  };

  OsError BeginStaging(std::u16string_view path,
                       std::unique_ptr<StagedFile>* staged) override {
    ++file_calls;
    if (fail_stage_create) return {fail_stage_create};
    *staged = std::make_unique<FakeStaged>(this, FullPath(path));
    return {};
  }

  bool IsNotFound(OsError error) override { return error.code == ENOENT; }

  std::u16string ErrorText(OsError error) override {
    return u"error " + DecimalText(error.code) + u".\n";
  }

  bool StdoutIsConsole() override { return stdout_is_console; }
  OsError WriteStdout(std::string_view bytes) override {
    if (fail_stdout) return {fail_stdout};
    stdout_bytes.append(bytes);
    return {};
  }
  void WriteStderr(std::string_view bytes) override {
    stderr_bytes.append(bytes);
  }

  bool NarrowIsUtf8() override { return true; }
  std::string EncodeNarrow(std::u16string_view text) override {
    return ToUtf8(text);
  }
  std::u16string DecodeNarrow(std::string_view bytes) override {
    return FromUtf8(bytes);
  }

  Utf8Validator system_utf8_validator() override { return utf8_validator; }

  RegionalFormats LoadRegionalFormats() override { return formats; }
  int CurrentLocalYear() override { return current_year; }
};

}  // namespace tevo::testing

#endif  // TEVO_TESTS_FAKE_PLATFORM_H_
