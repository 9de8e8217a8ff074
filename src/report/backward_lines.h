#ifndef TEVO_REPORT_BACKWARD_LINES_H_
#define TEVO_REPORT_BACKWARD_LINES_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/aligned_block.h"
#include "platform/platform.h"

namespace tevo {

// The lines of bytes [begin, end) of a file, given from the last one upward
// and read from the end in blocks, so that memory holds a block and the
// line at hand, never the file. The lines are those that splitting the text
// forward gives: a line ends at CR LF, LF or CR (so LF CR is two breaks), a
// break at the very end makes no empty last line, and an empty text has no
// line. In UTF-8 a CR or LF byte is always that character, so the lines of
// UTF-8 text can be found on its bytes.
class BackwardLines {
 public:
  // The first block read is small, as a run mostly wants a few lines from
  // the end; each next one is twice as large, up to kBlockSize.
  static constexpr size_t kFirstBlockSize = 4 * 1024;
  static constexpr size_t kBlockSize = 64 * 1024;

  // `file` must outlive this and hold at least `end` bytes.
  BackwardLines(ReadableFile& file, uint64_t begin, uint64_t end,
                size_t block_size = kBlockSize)
      : file_(file),
        begin_(begin),
        end_(end),
        max_block_size_(block_size),
        block_size_(std::min(kFirstBlockSize, block_size)) {}

  // The line above the one given last, the last line first; its bytes stay
  // valid through the next call too, until the one after it, so that a
  // caller can look at the line above without copying the line at hand.
  // False when the first line has been given, or when reading failed (see
  // error()).
  bool Previous(std::string_view* line);

  // The failed read that ended the lines early; ok() otherwise.
  OsError error() const { return error_; }

 private:
  bool Start();
  // Brings the block before the bytes held into the buffer; false when it
  // cannot be read.
  bool Extend();

  ReadableFile& file_;
  const uint64_t begin_;
  const uint64_t end_;
  const size_t max_block_size_;
  size_t block_size_;
  bool started_ = false;
  bool done_ = false;
  OsError error_;
  // The buffer holds bytes [start_, start_ + held_) of the file. Each block
  // is read to the start of the spare one, page-aligned for the kernel's
  // copy (see AlignedBlock), and the unfinished line put after it.
  AlignedBlock buffer_;
  AlignedBlock spare_;
  // Where a call that reads more than one block puts the buffer that holds
  // the line given before, which its second read would otherwise overwrite.
  AlignedBlock set_aside_;
  int reads_in_this_call_ = 0;
  size_t held_ = 0;
  uint64_t start_ = 0;
  // The lines still to give are bytes [begin_, pos_); [searched_, pos_)
  // holds no line break.
  uint64_t pos_ = 0;
  uint64_t searched_ = 0;
};

}  // namespace tevo

#endif  // TEVO_REPORT_BACKWARD_LINES_H_
