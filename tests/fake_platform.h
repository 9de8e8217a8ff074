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
  Utf8Decoder utf8_decoder = nullptr;  // the system's, if it is to have one
  // Calls that look at a file or change one.
  int file_calls = 0;

  // Failure injection: the errno that the next such call fails with.
  int fail_read = 0;
  int fail_stage_create = 0;
  int fail_stage_write = 0;
  int fail_commit = 0;
  int fail_stdout = 0;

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

  class FakeStaged : public StagedFile {
   public:
    FakeStaged(FakePlatform* owner, std::u16string path, std::string content)
        : owner_(owner), path_(std::move(path)), content_(std::move(content)) {}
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

  StageError StageFile(std::u16string_view path, std::string_view content,
                       std::unique_ptr<StagedFile>* staged) override {
    ++file_calls;
    if (fail_stage_create) return {StageError::kCreate, {fail_stage_create}};
    if (fail_stage_write) return {StageError::kWrite, {fail_stage_write}};
    *staged = std::make_unique<FakeStaged>(this, FullPath(path),
                                           std::string(content));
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

  Utf8Decoder system_utf8_decoder() override { return utf8_decoder; }

  RegionalFormats LoadRegionalFormats() override { return formats; }
  int CurrentLocalYear() override { return current_year; }
};

}  // namespace tevo::testing

#endif  // TEVO_TESTS_FAKE_PLATFORM_H_
