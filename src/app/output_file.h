#ifndef TEVO_APP_OUTPUT_FILE_H_
#define TEVO_APP_OUTPUT_FILE_H_

#include <memory>
#include <string>
#include <string_view>

#include "common/error.h"
#include "platform/platform.h"

namespace tevo {

// The output file's new content: each line followed by CR LF, in the narrow
// encoding, with the UTF-8 mark first when that is the encoding. Lines are
// encoded as they come and written into the file's staged stand-in a block
// at a time, so that a run holds one block, never the whole output. A
// failure to create or write the stand-in is kept, not raised, until Seal:
// a bad report line further on in the scan must win over it, as it would
// if the file were written only at the end.
class OutputFile {
 public:
  // `path` names the file; empty, no file is written and lines are dropped.
  OutputFile(Platform& platform, std::u16string path)
      : platform_(platform), path_(std::move(path)) {}
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void AddLine(std::u16string_view line);

  // Writes out what is left and makes the content complete on disk, ready
  // to be put in place; null when there is no file. Raises "EFCreateError"
  // or "EWriteError" for the first failure met, now or while lines were
  // added; the stand-in is then gone and the file as it was.
  std::unique_ptr<StagedFile> Seal();

  // The error of creating the file, as Seal raises it; also for a commit
  // that failed.
  Error CreateError(OsError error) const;

 private:
  static constexpr size_t kBlockSize = 64 * 1024;

  void WriteBlock();

  Platform& platform_;
  const std::u16string path_;
  bool started_ = false;
  std::string block_;
  std::unique_ptr<StagedFile> staged_;
  StageError failure_;
};

}  // namespace tevo

#endif  // TEVO_APP_OUTPUT_FILE_H_
