#include "app/output_file.h"

namespace tevo {

void OutputFile::AddLine(std::u16string_view line) {
  if (path_.empty()) return;
  if (!started_) {
    started_ = true;
    if (platform_.NarrowIsUtf8()) block_ = "\xEF\xBB\xBF";
  }
  platform_.AppendNarrow(line, &block_);
  block_ += "\r\n";
  if (block_.size() >= kBlockSize) WriteBlock();
}

void OutputFile::WriteBlock() {
  if (failure_.ok()) {
    if (!staged_) {
      const OsError error = platform_.BeginStaging(path_, &staged_);
      if (!error.ok()) failure_ = {StageError::kCreate, error};
    }
    if (staged_) {
      const OsError error = staged_->Append(block_);
      if (!error.ok()) failure_ = {StageError::kWrite, error};
    }
    // Nothing more goes in once it failed; the stand-in goes now.
    if (!failure_.ok()) staged_.reset();
  }
  block_.clear();
}

std::unique_ptr<StagedFile> OutputFile::Seal() {
  if (path_.empty()) return nullptr;
  WriteBlock();
  if (failure_.ok()) {
    const OsError error = staged_->Seal();
    if (!error.ok()) {
      failure_ = {StageError::kWrite, error};
      staged_.reset();
    }
  }
  if (failure_.step == StageError::kCreate) throw CreateError(failure_.error);
  if (failure_.step == StageError::kWrite) {
    throw Error(kEWriteError, u"Stream write error");
  }
  return std::move(staged_);
}

Error OutputFile::CreateError(OsError error) const {
  return Error(
      kEFCreateError,
      FileErrorMessage(platform_, u"Cannot create file", path_, error));
}

}  // namespace tevo
