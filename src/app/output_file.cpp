#include "app/output_file.h"

#include <algorithm>
#include <cstring>

#include "common/fast_bytes.h"
#include "common/text.h"

namespace tevo {

namespace {

int MeasurementText(LineTemplate::Content content) {
  switch (content) {
    case LineTemplate::Content::kTime:
      return 0;
    case LineTemplate::Content::kTemperature:
      return 1;
    case LineTemplate::Content::kDewPoint:
      return 2;
    case LineTemplate::Content::kOwnText:
      break;
  }
  return -1;
}

bool SameAsciiCase(std::u16string_view text, std::u16string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if ((c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c) != lower[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<TextForm> TextFormNamed(std::u16string_view value) {
  if (SameAsciiCase(value, u"plain")) return TextForm::kPlain;
  if (SameAsciiCase(value, u"windows")) return TextForm::kWindows;
  return std::nullopt;
}

OutputFile::OutputFile(Platform& platform, std::u16string path,
                       const LineTemplate& line_template,
                       std::u16string redo_path, bool for_history,
                       TextForm form)
    : platform_(platform),
      path_(std::move(path)),
      redo_path_(std::move(redo_path)),
      for_history_(for_history && !redo_path_.empty()),
      form_(form) {
  if (path_.empty() && !for_history_) return;
  // A line is the same whether encoded whole or part by part: the narrow
  // encodings have no state, and where a text of the template ends in half
  // a surrogate pair, what follows it never completes the pair either way.
  with_time_ = Encode(line_template.Parts(false));
  without_time_ = Encode(line_template.Parts(true));
  own_texts_.append(kSlack, '\0');
  ascii_as_is_ =
      form_ == TextForm::kPlain || platform.encoding().NarrowKeepsAscii();
}

OutputFile::Segments OutputFile::Encode(
    const std::vector<LineTemplate::Part>& parts) {
  Segments segments;
  for (const LineTemplate::Part& part : parts) {
    if (part.content != LineTemplate::Content::kOwnText || segments.empty()) {
      segments.push_back({MeasurementText(part.content), own_texts_.size(), 0});
    }
    if (part.content == LineTemplate::Content::kOwnText) {
      const std::string bytes =
          form_ == TextForm::kPlain
              ? ToUtf8(part.text)
              : platform_.encoding().EncodeNarrow(part.text);
      own_texts_ += bytes;
      segments.back().size += bytes.size();
    }
  }
  // The line break ends the last segment.
  if (segments.empty()) segments.push_back({-1, own_texts_.size(), 0});
  const std::string_view line_break =
      form_ == TextForm::kPlain ? std::string_view("\n") : "\r\n";
  own_texts_ += line_break;
  segments.back().size += line_break.size();
  return segments;
}

inline char* OutputFile::SpaceFor(size_t size) {
  if (block_size_ - used_ < size + kSlack) {
    WriteFullBlock();
    if (block_size_ < size + kSlack) Allocate(size + kSlack);
  }
  return block_.get() + used_;
}

void OutputFile::AddLine(std::string_view measure_time_text,
                         std::string_view temperature_text,
                         std::string_view dew_point_text) {
  if (path_.empty() && !for_history_) return;
  if (!started_) {
    started_ = true;
    Allocate(kFirstBlockSize + kSlack);
    if (form_ == TextForm::kWindows && platform_.encoding().NarrowIsUtf8()) {
      std::memcpy(SpaceFor(kUtf8Mark.size()), kUtf8Mark.data(),
                  kUtf8Mark.size());
      used_ += kUtf8Mark.size();
      mark_size_ = kUtf8Mark.size();
    }
  }
  const Segments& segments =
      measure_time_text.empty() ? without_time_ : with_time_;
  const std::string_view texts[] = {measure_time_text, temperature_text,
                                    dew_point_text};
  const char* const own = own_texts_.data();
  if (ascii_as_is_) {
    // The line's length first, then its bytes copied in: one test for room
    // per line rather than one per part.
    size_t length = 0;
    for (const Segment& segment : segments) {
      length += segment.size + (segment.measurement_text < 0
                                    ? 0
                                    : texts[segment.measurement_text].size());
    }
    char* out = SpaceFor(length);
    for (const Segment& segment : segments) {
      if (segment.measurement_text >= 0) {
        const std::string_view text = texts[segment.measurement_text];
        out = CopyShort(out, text.data(), text.size());
      }
      // The template's own texts and the block both have kSlack bytes of
      // room past what is copied.
      out = CopyOverlong<kSlack>(out, own + segment.offset, segment.size);
    }
    used_ += length;
  } else {
    narrow_.clear();
    for (const Segment& segment : segments) {
      if (segment.measurement_text >= 0) {
        platform_.encoding().AppendNarrow(
            Ascii(texts[segment.measurement_text]), &narrow_);
      }
      narrow_.append(own + segment.offset, segment.size);
    }
    std::memcpy(SpaceFor(narrow_.size()), narrow_.data(), narrow_.size());
    used_ += narrow_.size();
  }
  if (used_ >= block_size_ - kSlack) WriteFullBlock();
}

void OutputFile::Allocate(size_t size) {
  // Not cleared: a page is touched only when a line reaches it, so that a
  // run of a few lines costs a few pages.
  block_.reset(new char[size]);
  block_size_ = size;
}

void OutputFile::WriteFullBlock() {
  WriteBlock();
  const size_t next = std::min(2 * (block_size_ - kSlack), kBlockSize);
  if (next + kSlack > block_size_) Allocate(next + kSlack);
}

void OutputFile::WriteBlock() {
  if (failure_.ok() && !path_.empty()) {
    if (!staged_) {
      const OsError error =
          BeginReplacing(platform_.replace_steps(), path_, &staged_);
      if (!error.ok()) failure_ = {StageError::kCreate, error};
    }
    if (staged_) {
      const OsError error =
          staged_->Append(std::string_view(block_.get(), used_));
      if (!error.ok()) failure_ = {StageError::kWrite, error};
    }
    // Nothing more goes in once it failed; the stand-in goes now.
    if (!failure_.ok()) staged_.reset();
  }
  CopyBlock(std::string_view(block_.get(), used_));
  used_ = 0;
}

void OutputFile::CopyBlock(std::string_view block) {
  content_size_ += block.size();
  if (redo_path_.empty() || copy_dropped_ || !copy_failure_.ok()) return;
  if (!copy_) {
    // Only a regular file written in place can be written again from the
    // copy: a device or a pipe would get the lines twice.
    const bool rewritable =
        staged_ && staged_->in_place() && staged_->OldSize() >= 0;
    if (!for_history_ && !rewritable) {
      copy_dropped_ = true;
      return;
    }
    const OsError error =
        BeginReplacing(platform_.replace_steps(), redo_path_, &copy_);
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

void OutputFile::RaiseFailure() {
  if (failure_.step == StageError::kCreate) throw CreateError(failure_.error);
  if (failure_.step == StageError::kWrite) {
    throw Error(ErrorClass::kEWriteError, u"Stream write error",
                FileErrorMessage(platform_, u"Cannot write file", path_,
                                 failure_.error));
  }
}

std::unique_ptr<StagedFile> OutputFile::TakeContentCopy() {
  WriteBlock();
  copy_dropped_ = true;  // complete: nothing more goes in
  RaiseFailure();
  if (copy_failure_.step == StageError::kCreate) {
    throw Error(ErrorClass::kEFCreateError,
                FileErrorMessage(platform_, u"Cannot create file", redo_path_,
                                 copy_failure_.error));
  }
  if (copy_failure_.step == StageError::kWrite) {
    throw Error(ErrorClass::kEWriteError, u"Stream write error",
                FileErrorMessage(platform_, u"Cannot write file", redo_path_,
                                 copy_failure_.error));
  }
  return std::move(copy_);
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
  RaiseFailure();
  return std::move(staged_);
}

Error OutputFile::CreateError(OsError error) const {
  return Error(
      ErrorClass::kEFCreateError,
      FileErrorMessage(platform_, u"Cannot create file", path_, error));
}

}  // namespace tevo
