#include "app/output_file.h"

#include <cstring>

#include "common/text.h"

namespace tevo {

namespace {

// The slots of the texts put in, in texts_; the template's own texts follow.
constexpr size_t kTextsPutIn = 3;

size_t IndexOf(LineTemplate::Slot slot) {
  switch (slot) {
    case LineTemplate::Slot::kTime:
      return 0;
    case LineTemplate::Slot::kTemperature:
      return 1;
    case LineTemplate::Slot::kDewPoint:
      return 2;
    case LineTemplate::Slot::kText:
      break;
  }
  return kTextsPutIn;
}

// Copies the `size` bytes at `from` to `to` and returns their end. The
// texts of a line are a few bytes each: fixed-size copies, which the
// compiler does inline, beat a call for each.
inline char* CopyBytes(char* to, const char* from, size_t size) {
  // Two copies of a fixed size that overlap in the middle cover each size
  // up to twice theirs.
  if (size < 4) {
    for (size_t i = 0; i < size; ++i) to[i] = from[i];
  } else if (size <= 8) {
    std::memcpy(to, from, 4);
    std::memcpy(to + size - 4, from + size - 4, 4);
  } else if (size <= 16) {
    std::memcpy(to, from, 8);
    std::memcpy(to + size - 8, from + size - 8, 8);
  } else if (size <= 32) {
    std::memcpy(to, from, 16);
    std::memcpy(to + size - 16, from + size - 16, 16);
  } else {
    std::memcpy(to, from, size);
  }
  return to + size;
}

}  // namespace

OutputFile::OutputFile(Platform& platform, std::u16string path,
                       const LineTemplate& line_template)
    : platform_(platform), path_(std::move(path)) {
  if (path_.empty()) return;
  // A line is the same whether encoded whole or piece by piece: the narrow
  // encodings have no state, and where a text of the template ends in half
  // a surrogate pair, what follows it never completes the pair either way.
  with_time_ = Encode(line_template.Pieces(false));
  without_time_ = Encode(line_template.Pieces(true));
  texts_.resize(kTextsPutIn);
  for (const std::string& text : template_texts_) texts_.push_back(text);
  std::u16string ascii;
  for (char16_t c = 1; c < 0x80; ++c) ascii.push_back(c);
  ascii_as_is_ = platform.encoding().EncodeNarrow(ascii) ==
                 std::string(ascii.begin(), ascii.end());
}

OutputFile::Pieces OutputFile::Encode(
    const std::vector<LineTemplate::Piece>& pieces) {
  Pieces encoded;
  for (const LineTemplate::Piece& piece : pieces) {
    if (piece.slot == LineTemplate::Slot::kText) {
      encoded.push_back(kTextsPutIn + template_texts_.size());
      template_texts_.push_back(platform_.encoding().EncodeNarrow(piece.text));
    } else {
      encoded.push_back(IndexOf(piece.slot));
    }
  }
  return encoded;
}

void OutputFile::AddLine(std::string_view measure_time_text,
                         std::string_view temperature_text,
                         std::string_view dew_point_text) {
  if (path_.empty()) return;
  if (!started_) {
    started_ = true;
    block_.resize(kBlockSize);
    if (platform_.encoding().NarrowIsUtf8()) {
      const std::string_view mark = "\xEF\xBB\xBF";
      CopyBytes(Room(mark.size()), mark.data(), mark.size());
      used_ += mark.size();
    }
  }
  const Pieces& pieces = measure_time_text.empty() ? without_time_ : with_time_;
  texts_[0] = measure_time_text;
  texts_[1] = temperature_text;
  texts_[2] = dew_point_text;
  if (ascii_as_is_) {
    // The line's length first, then its bytes copied in: one test for room
    // per line rather than one per piece.
    size_t length = 2;
    for (const size_t piece : pieces) length += texts_[piece].size();
    char* out = Room(length);
    for (const size_t piece : pieces) {
      out = CopyBytes(out, texts_[piece].data(), texts_[piece].size());
    }
    std::memcpy(out, "\r\n", 2);
    used_ += length;
  } else {
    narrow_.clear();
    for (const size_t piece : pieces) {
      if (piece < kTextsPutIn) {
        platform_.encoding().AppendNarrow(Ascii(texts_[piece]), &narrow_);
      } else {
        narrow_ += texts_[piece];
      }
    }
    narrow_ += "\r\n";
    std::memcpy(Room(narrow_.size()), narrow_.data(), narrow_.size());
    used_ += narrow_.size();
  }
  if (used_ >= kBlockSize) WriteBlock();
}

char* OutputFile::Room(size_t size) {
  if (block_.size() - used_ < size) {
    WriteBlock();
    if (block_.size() < size) block_.resize(size);
  }
  return block_.data() + used_;
}

void OutputFile::WriteBlock() {
  if (failure_.ok()) {
    if (!staged_) {
      const OsError error = BeginReplacing(platform_, path_, &staged_);
      if (!error.ok()) failure_ = {StageError::kCreate, error};
    }
    if (staged_) {
      const OsError error =
          staged_->Append(std::string_view(block_.data(), used_));
      if (!error.ok()) failure_ = {StageError::kWrite, error};
    }
    // Nothing more goes in once it failed; the stand-in goes now.
    if (!failure_.ok()) staged_.reset();
  }
  used_ = 0;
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
    throw Error(ErrorClass::kEWriteError, u"Stream write error");
  }
  return std::move(staged_);
}

Error OutputFile::CreateError(OsError error) const {
  return Error(
      ErrorClass::kEFCreateError,
      FileErrorMessage(platform_, u"Cannot create file", path_, error));
}

}  // namespace tevo
