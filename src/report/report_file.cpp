#include "report/report_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/aligned_block.h"
#include "common/error.h"
#include "common/fast_bytes.h"
#include "common/text.h"

namespace tevo {
namespace {

// Where a block that ends at `end` is cut so that the validator gets no
// sequence in part: before a lead byte among its last three bytes, whose
// sequence may go on in the next block. Never before `begin`.
size_t CutBeforeLead(std::string_view block, size_t begin, size_t end) {
  for (size_t back = 1; back <= 3 && back <= end - begin; ++back) {
    const auto byte = static_cast<unsigned char>(block[end - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
    return byte >= 0xC0 ? end - back : end;
  }
  return end;
}

std::u16string DecodeUtf16Text(std::string_view bytes, bool big_endian) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t high = big_endian ? 0 : 1;
  const size_t low = 1 - high;
  size_t units = bytes.size() / 2;  // an odd last byte is dropped
  for (size_t i = 0; i < units; ++i) {
    if (p[2 * i] == 0 && p[2 * i + 1] == 0) {
      units = i;
      break;
    }
  }
  std::u16string text(units, u'\0');
  for (size_t i = 0; i < units; ++i) {
    text[i] = static_cast<char16_t>((p[2 * i + high] << 8) | p[2 * i + low]);
  }
  return text;
}

}  // namespace

ReportFile::ReportFile(FileOpener& opener, size_t block_size)
    : opener_(opener), block_size_(block_size) {
  const OsError opened = opener.Open(&file_);
  if (!opened.ok()) RaiseReadError(opened);
  if (FileVersion version; file_->Version(&version)) opened_ = version;
  // A page before the first read, for the bytes that a block leaves to the
  // next (see JudgeUtf8).
  const size_t size = std::min(kSmallBlockSize, block_size_);
  AlignedBlock block(kPageAlignment + size);
  char* const area = block.data() + kPageAlignment;
  const size_t got = Fill(area, size);
  const std::string_view head(area, got);
  if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF")) {
    ReadUtf16(head);
  } else {
    JudgeUtf8(&block, size, got, head.starts_with(kUtf8Mark) ? 3 : 0);
  }
}

size_t ReportFile::Fill(char* buffer, size_t size) {
  size_t filled = 0;
  while (filled < size) {
    size_t got = 0;
    const OsError error = file_->Read(buffer + filled, size - filled, &got);
    if (!error.ok()) RaiseReadError(error);
    if (got == 0) break;
    filled += got;
  }
  return filled;
}

void ReportFile::ReadUtf16(std::string_view head) {
  // Rare enough to be read whole and split forward.
  std::string bytes(head);
  for (;;) {
    const size_t old_size = bytes.size();
    bytes.resize(old_size + block_size_);
    const size_t got = Fill(bytes.data() + old_size, block_size_);
    bytes.resize(old_size + got);
    if (got < block_size_) break;
  }
  // The mark chose the byte order; it is no part of the text.
  std::u16string text = DecodeUtf16Text(std::string_view(bytes).substr(2),
                                        bytes.starts_with("\xFE\xFF"));
  cut_at_zero_ = text.size() < (bytes.size() - 2) / 2;
  std::string().swap(bytes);
  utf16_lines_ = LineList::FromText(std::move(text));
  next_utf16_line_ = utf16_lines_.Count() - 1;
}

void ReportFile::JudgeUtf8(AlignedBlock* storage, size_t size, size_t got,
                           uint64_t text_begin) {
  const Utf8Validator is_well_formed = opener_.utf8_validator();
  // Every read goes to `area`, a page into the storage, `size` bytes: so it
  // starts on a page (see AlignedBlock), as does the offset it reads at,
  // all reads but the last being whole blocks. The few bytes of a sequence
  // that a block cuts off are moved to just before the area.
  char* area = storage->data() + kPageAlignment;
  // block[0, filled) holds the file's bytes from `offset` on; of those,
  // [judged, filled) are still to be judged and [searched, filled) to be
  // searched for a zero byte.
  char* block = area;
  size_t filled = got;
  uint64_t offset = 0;
  size_t judged = static_cast<size_t>(text_begin);
  size_t searched = judged;
  std::optional<uint64_t> zero;
  for (;;) {
    const bool at_end = got < size;
    if (!zero) {
      const void* found =
          std::memchr(block + searched, '\0', filled - searched);
      if (found) {
        zero = offset +
               static_cast<size_t>(static_cast<const char*>(found) - block);
      }
      searched = filled;
    }
    // A sequence that the block cuts off is judged with the next block.
    const std::string_view bytes(block, filled);
    const size_t cut = at_end ? filled : CutBeforeLead(bytes, judged, filled);
    const std::string_view judging = bytes.substr(judged, cut - judged);
    // ASCII is well-formed: the validator, slower, judges only the rest.
    const bool ascii = AllAscii(judging);
    if (!ascii && !is_well_formed(judging)) {
      ill_formed_utf8_ = true;
      return;  // no lines at all
    }
    all_ascii_ = all_ascii_ && ascii;
    if (at_end) break;
    const size_t kept = filled - cut;
    offset += cut;
    if (size < block_size_ && offset >= kSmallBlocksUpTo) {
      // A large file: the rest goes in larger blocks.
      AlignedBlock larger(kPageAlignment + block_size_);
      std::memcpy(larger.data() + kPageAlignment - kept, block + cut, kept);
      *storage = std::move(larger);
      area = storage->data() + kPageAlignment;
      size = block_size_;
    } else {
      std::memmove(area - kept, block + cut, kept);
    }
    block = area - kept;
    filled = kept;
    searched -= cut;
    judged = 0;
    got = Fill(area, size);
    filled += got;
  }
  cut_at_zero_ = zero.has_value();
  const uint64_t text_end = zero ? *zero : offset + filled;
  utf8_lines_.emplace(*file_, text_begin, text_end,
                      std::min(block_size_, BackwardLines::kBlockSize));
}

bool ReportFile::Previous(Line* line) {
  if (!utf8_lines_) {
    if (next_utf16_line_ < 0) return false;
    *line = {false, {}, utf16_lines_.At(next_utf16_line_--)};
    return true;
  }
  std::string_view bytes;
  if (!utf8_lines_->Previous(&bytes)) {
    const OsError error = utf8_lines_->error();
    // Shortened since it was read forward: the lines of another version
    // would follow, if any.
    if (error.cut_short()) cut_short_ = true;
    if (!error.ok() && !error.cut_short()) RaiseReadError(error);
    return false;
  }
  if (all_ascii_ || AllAscii(bytes)) {
    *line = {true, bytes, {}};
  } else {
    line_ = FromUtf8(bytes);
    *line = {false, {}, line_};
  }
  return true;
}

bool ReportFile::Changed(std::optional<int64_t> write_time_unix_ms) {
  if (cut_short_) return true;
  if (!opened_) return false;
  if (write_time_unix_ms &&
      opened_->write_time_unix_ms != *write_time_unix_ms) {
    return true;
  }
  // What the name leads to now: the file opened, in its state now, unless
  // another was put in its place or it is gone; either way a change.
  FileVersion named;
  return !opener_.VersionOfName(&named).ok() || named != *opened_;
}

void ReportFile::RaiseReadError(OsError error) {
  throw Error(ErrorClass::kEFOpenError, opener_.OpenErrorMessage(error));
}

}  // namespace tevo
