#include "app/output_file.h"

#include <cstring>

#include "common/text.h"

namespace tevo {

OutputFile::OutputFile(Platform& platform, std::u16string path,
                       const LineTemplate& line_template)
    : platform_(platform), path_(std::move(path)) {
  if (path_.empty()) return;
  // A line is the same whether encoded whole or piece by piece: the narrow
  // encodings have no state, and where a text of the template ends in half
  // a surrogate pair, what follows it never completes the pair either way.
  with_time_ = Encode(platform, line_template.Pieces(false));
  without_time_ = Encode(platform, line_template.Pieces(true));
  std::u16string ascii;
  for (char16_t c = 1; c < 0x80; ++c) ascii.push_back(c);
  ascii_as_is_ = platform.encoding().EncodeNarrow(ascii) ==
                 std::string(ascii.begin(), ascii.end());
}

std::vector<OutputFile::EncodedPiece> OutputFile::Encode(
    Platform& platform, const std::vector<LineTemplate::Piece>& pieces) {
  std::vector<EncodedPiece> encoded;
  for (const LineTemplate::Piece& piece : pieces) {
    encoded.push_back(
        {piece.slot, piece.slot == LineTemplate::Slot::kText
                         ? platform.encoding().EncodeNarrow(piece.text)
                         : std::string()});
  }
  return encoded;
}

void OutputFile::AddLine(std::string_view measure_time_text,
                         std::string_view temperature_text,
                         std::string_view dew_point_text) {
  if (path_.empty()) return;
  if (!started_) {
    started_ = true;
    block_.reserve(kBlockSize + 1024);
    if (platform_.encoding().NarrowIsUtf8()) block_ = "\xEF\xBB\xBF";
  }
  const std::vector<EncodedPiece>& pieces =
      measure_time_text.empty() ? without_time_ : with_time_;
  // What each kind of piece puts in, in the order of LineTemplate::Slot.
  const std::string_view texts[] = {
      {}, measure_time_text, temperature_text, dew_point_text};
  const auto bytes_of = [&](const EncodedPiece& piece) -> std::string_view {
    return piece.slot == LineTemplate::Slot::kText
               ? std::string_view(piece.bytes)
               : texts[static_cast<int>(piece.slot)];
  };
  if (ascii_as_is_) {
    // The line's length first, then its bytes copied in: one growth of the
    // block per line rather than one per piece.
    size_t length = 2;
    for (const EncodedPiece& piece : pieces) length += bytes_of(piece).size();
    const size_t start = block_.size();
    block_.resize(start + length);
    char* out = block_.data() + start;
    for (const EncodedPiece& piece : pieces) {
      const std::string_view bytes = bytes_of(piece);
      std::memcpy(out, bytes.data(), bytes.size());
      out += bytes.size();
    }
    std::memcpy(out, "\r\n", 2);
  } else {
    for (const EncodedPiece& piece : pieces) {
      if (piece.slot == LineTemplate::Slot::kText) {
        block_.append(piece.bytes);
      } else {
        const std::string_view ascii = bytes_of(piece);
        platform_.encoding().AppendNarrow(Ascii(ascii), &block_);
      }
    }
    block_ += "\r\n";
  }
  if (block_.size() >= kBlockSize) WriteBlock();
}

void OutputFile::WriteBlock() {
  if (failure_.ok()) {
    if (!staged_) {
      const OsError error = BeginReplacing(platform_, path_, &staged_);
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
