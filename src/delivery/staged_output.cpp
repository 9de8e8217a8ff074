#include "delivery/staged_output.h"

#include <utility>

#include "delivery/journal.h"

namespace tevo {

StagedOutput::StagedOutput(Platform& platform, std::u16string path,
                           std::u16string journal_path, bool for_history)
    : platform_(platform),
      path_(std::move(path)),
      journal_path_(std::move(journal_path)),
      for_history_(for_history && !journal_path_.empty()) {}

void StagedOutput::WriteBlock(std::string_view block) {
  if (failure_.ok() && !path_.empty()) {
    if (!staged_) {
      const OsError error =
          BeginReplacing(platform_.replace_steps(), path_, &staged_);
      if (!error.ok()) failure_ = {StageError::kCreate, error};
    }
    if (staged_) {
      const OsError error = staged_->Append(block);
      if (!error.ok()) failure_ = {StageError::kWrite, error};
    }
    // Nothing more goes in once it failed; the stand-in goes now.
    if (!failure_.ok()) staged_.reset();
  }
  CopyBlock(block);
}

void StagedOutput::CopyBlock(std::string_view block) {
  content_size_ += block.size();
  if (journal_path_.empty() || copy_dropped_ || !copy_failure_.ok()) return;
  if (!copy_) {
    // Only a regular file written in place can be written again from the
    // copy: a device or a pipe would get the lines twice. An output file
    // put in place by a rename is parked first, and holds the history's
    // lines until they are appended.
    const bool rewritable =
        staged_ && staged_->in_place() && staged_->OldSize() >= 0;
    const bool parked = staged_ && !staged_->in_place();
    if (!rewritable && (!for_history_ || parked)) {
      copy_dropped_ = true;
      return;
    }
    const OsError error =
        BeginJournalContent(platform_.replace_steps(), journal_path_, &copy_);
    if (!error.ok()) copy_failure_ = {StageError::kCreate, error};
  }
  if (copy_) {
    const OsError error = copy_->Append(block);
    if (!error.ok()) copy_failure_ = {StageError::kWrite, error};
  }
  if (!copy_failure_.ok()) {
    copy_.reset();
    // A file written in place is no worse off without it than it always
    // was; a history cannot be appended to without it.
    if (!for_history_) {
      copy_dropped_ = true;
      copy_failure_ = {};
    }
  }
}

void StagedOutput::RaiseFailure() {
  if (failure_.step == StageError::kCreate) throw CreateError(failure_.error);
  if (failure_.step == StageError::kWrite) {
    throw Error(ErrorClass::kEWriteError, u"Stream write error",
                FileErrorMessage(platform_, u"Cannot write file", path_,
                                 failure_.error));
  }
}

std::unique_ptr<StagedFile> StagedOutput::TakeContentCopy() {
  copy_dropped_ = true;  // complete: nothing more goes in
  RaiseFailure();
  if (copy_failure_.step == StageError::kCreate) {
    throw Error(ErrorClass::kEFCreateError,
                FileErrorMessage(platform_, u"Cannot create file",
                                 journal_path_, copy_failure_.error));
  }
  if (copy_failure_.step == StageError::kWrite) {
    throw Error(ErrorClass::kEWriteError, u"Stream write error",
                FileErrorMessage(platform_, u"Cannot write file", journal_path_,
                                 copy_failure_.error));
  }
  return std::move(copy_);
}

std::unique_ptr<StagedFile> StagedOutput::Seal() {
  if (path_.empty()) return nullptr;
  // No block at all is content too: an empty file.
  if (failure_.ok() && !staged_) WriteBlock(std::string_view());
  if (failure_.ok()) {
    const OsError error = staged_->Seal();
    if (!error.ok()) {
      failure_ = {StageError::kWrite, error};
      staged_.reset();
    }
  }
  RaiseFailure();
  return std::move(staged_);
}

Error StagedOutput::CreateError(OsError error) const {
  return Error(
      ErrorClass::kEFCreateError,
      FileErrorMessage(platform_, u"Cannot create file", path_, error));
}

}  // namespace tevo
