#include "report/backward_lines.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "common/fast_bytes.h"

namespace tevo {
namespace {

// The bytes at [data, data + 8) that are below 14, as CR and LF are, as
// BytesBelow marks them: one test skips eight printable bytes.
inline uint64_t LowBytes(const char* data) {
  return BytesBelow(LittleEndianWord(data), 14);
}

// The position just after the last CR or LF in data[low, end), or `low`
// when there is none.
size_t AfterLastBreak(const char* data, size_t low, size_t end) {
  while (end >= low + 8) {
    for (uint64_t bytes = LowBytes(data + end - 8); bytes != 0;) {
      const int top = 63 - std::countl_zero(bytes);
      const size_t at = end - 8 + static_cast<size_t>(top / 8);
      if (data[at] == '\n' || data[at] == '\r') return at + 1;
      bytes &= ~(uint64_t{1} << top);
    }
    end -= 8;
  }
  while (end > low && data[end - 1] != '\n' && data[end - 1] != '\r') --end;
  return end;
}

}  // namespace

bool BackwardLines::Start() {
  started_ = true;
  pos_ = searched_ = start_ = end_;
  if (end_ == begin_) {
    done_ = true;
    return false;
  }
  // The last two bytes at least, so that a final CR LF is seen whole.
  if (!Extend()) return false;
  const std::string_view tail(buffer_.data(), held_);
  // A break at the very end closes the last line and starts none.
  if (tail.ends_with("\r\n")) {
    pos_ -= 2;
  } else if (tail.ends_with('\n') || tail.ends_with('\r')) {
    pos_ -= 1;
  }
  searched_ = pos_;
  return true;
}

bool BackwardLines::Previous(std::string_view* line) {
  if (done_ || !error_.ok()) return false;
  reads_in_this_call_ = 0;
  if (!started_ && !Start()) return false;
  for (;;) {
    const char* const data = buffer_.data();
    const size_t line_end = static_cast<size_t>(pos_ - start_);
    // The first byte held is looked at only once nothing lies before it:
    // a LF there may be the second half of a CR LF not yet read.
    const size_t low = start_ == begin_ ? 0 : 1;
    const size_t i =
        AfterLastBreak(data, low, static_cast<size_t>(searched_ - start_));
    if (i > low) {
      const size_t at = i - 1;
      const size_t break_start =
          data[at] == '\n' && at > 0 && data[at - 1] == '\r' ? at - 1 : at;
      *line = std::string_view(data + i, line_end - i);
      pos_ = searched_ = start_ + break_start;
      return true;
    }
    // Where the line at hand ends at the very start of the buffer, nothing
    // of it is held to search.
    searched_ = std::min(pos_, start_ + low);
    if (start_ == begin_) {
      *line = std::string_view(data, line_end);
      done_ = true;
      return true;
    }
    if (!Extend()) return false;
  }
}

bool BackwardLines::Extend() {
  // Only the unfinished line is kept. Reading at least as much again as it
  // holds keeps a very long line linear in time.
  const size_t keep = static_cast<size_t>(pos_ - start_);
  const size_t room = static_cast<size_t>(start_ - begin_);
  const size_t want =
      std::min(room, std::max({block_size_, keep, static_cast<size_t>(2)}));
  block_size_ = std::min(2 * block_size_, max_block_size_);
  // The first read of a call goes to the spare, which holds no line given;
  // after the swap the spare is the buffer of the line given before, which
  // the second read (of a line longer than a block) must leave as it is.
  // From the third on, the spare is one this call read into.
  if (++reads_in_this_call_ == 2) {
    set_aside_ = std::exchange(spare_, AlignedBlock());
  }
  // Room for a whole block more, so that a block grows it once.
  if (spare_.size() < want + keep) {
    spare_ = AlignedBlock(want + keep + max_block_size_);
  }
  const uint64_t new_start = start_ - want;
  error_ = file_.ReadAt(new_start, spare_.data(), want);
  if (!error_.ok()) return false;
  if (keep > 0) std::memcpy(spare_.data() + want, buffer_.data(), keep);
  std::swap(buffer_, spare_);
  held_ = want + keep;
  start_ = new_start;
  return true;
}

}  // namespace tevo
