#ifndef TEVO_DELIVERY_STAGED_OUTPUT_H_
#define TEVO_DELIVERY_STAGED_OUTPUT_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/error.h"
#include "delivery/replace_file.h"
#include "output/line_blocks.h"
#include "platform/platform.h"

namespace tevo {

// The output file's new content as the scan renders it, written block by
// block into the file's staged stand-in. A failure to create or write the
// stand-in is kept, not raised, until Seal: a bad report line further on in
// the scan must win over it, as it would if the file were written only at
// the end.
//
// Where the content must reach a history and no output file parked before
// the commit holds it, or the output file is written in place, a copy of
// it goes, block by block as well, into the stand-in of the journal at
// `journal_path` (see journal.h).
class StagedOutput : public BlockSink {
 public:
  // `path` names the file; empty, no file is written. `journal_path` empty, or
  // neither a file nor a history: nothing is kept.
  StagedOutput(Platform& platform, std::u16string path,
               std::u16string journal_path = std::u16string(),
               bool for_history = false);
  StagedOutput(const StagedOutput&) = delete;
  StagedOutput& operator=(const StagedOutput&) = delete;

  // Whether blocks are wanted at all: for the file, or for a history.
  bool keeps_content() const { return !path_.empty() || for_history_; }
  bool writes_file() const { return !path_.empty(); }

  void WriteBlock(std::string_view block) override;

  // Makes the content written so far complete on disk, ready to be put in
  // place; null when there is no file. Raises "EFCreateError" or
  // "EWriteError" for the first failure met, now or while blocks were
  // written; the stand-in is then gone and the file as it was.
  std::unique_ptr<StagedFile> Seal();

  // Hands over the journal's stand-in, holding the whole content; null
  // where none is kept. Raises as Seal does for the output file, then
  // "EFCreateError" or "EWriteError" for the record, which a history cannot
  // do without; a file written in place without a history goes without it.
  // Called after the last block, before Seal.
  std::unique_ptr<StagedFile> TakeContentCopy();

  // The bytes of content so far.
  uint64_t content_size() const { return content_size_; }
  // The output file's staged content, before Seal; null for none.
  const StagedFile* staged() const { return staged_.get(); }
  const std::u16string& journal_path() const { return journal_path_; }

  // The error of creating the file, as Seal raises it; also for a commit
  // that failed.
  Error CreateError(OsError error) const;

 private:
  void CopyBlock(std::string_view block);
  // Raises the first failure met while the output file was staged.
  void RaiseFailure();

  Platform& platform_;
  const std::u16string path_;
  std::unique_ptr<StagedFile> staged_;
  StageError failure_;
  const std::u16string journal_path_;
  const bool for_history_;
  uint64_t content_size_ = 0;
  std::unique_ptr<StagedFile> copy_;
  StageError copy_failure_;
  bool copy_dropped_ = false;
};

}  // namespace tevo

#endif  // TEVO_DELIVERY_STAGED_OUTPUT_H_
