#ifndef TEVO_OUTPUT_LINE_BLOCKS_H_
#define TEVO_OUTPUT_LINE_BLOCKS_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "output/render_line.h"
#include "output/text_form.h"
#include "platform/text_encoding.h"

namespace tevo {

// Where rendered lines go, a block at a time: once per block, never once
// per line, so that what lies behind it costs nothing on the line's path.
class BlockSink {
 public:
  virtual ~BlockSink() = default;
  // `block` holds whole lines but where a line is longer than a block; it
  // is valid only during the call.
  virtual void WriteBlock(std::string_view block) = 0;
};

// The content of the output file and the history: each line followed by
// CR LF, in the narrow encoding, with the UTF-8 mark first when that is
// the encoding (or as TextForm::kPlain has it). Lines are rendered straight
// into their bytes, from the template's parts encoded once, into a block
// that goes to the sink when full, so that a run holds one block, never
// the whole output.
class LineBlocks {
 public:
  // `sink` null: nothing is kept, and lines are dropped unrendered.
  LineBlocks(TextEncoding& encoding, const LineTemplate& line_template,
             TextForm form, BlockSink* sink);
  LineBlocks(const LineBlocks&) = delete;
  LineBlocks& operator=(const LineBlocks&) = delete;

  // The line that the template renders from these texts (see
  // LineTemplate::Render), ASCII given as its bytes.
  void AddLine(std::string_view measure_time_text,
               std::string_view temperature_text,
               std::string_view dew_point_text);

  // Hands what is not yet written to the sink, an empty block where that
  // is nothing, so that every flush reaches it.
  void Flush();

  // The length of the byte-order mark at the content's start.
  uint64_t mark_size() const { return mark_size_; }

 private:
  // The first block is small, so that a run of a few lines costs a few
  // pages; each next one is twice as large, up to kBlockSize, as large as
  // the forward reads of the report file: a run that takes every report
  // of a large file makes a quarter of the writes that 64 KiB took
  // (bench/README.md has what that bought).
  static constexpr size_t kFirstBlockSize = 4 * 1024;
  static constexpr size_t kBlockSize = 256 * 1024;

  // Space left past the bytes of a line, so that a short text is copied in
  // one fixed-size move that may write beyond its end.
  static constexpr size_t kSlack = 16;

  // A line is made of segments, each a text of the measurement (or none)
  // and then one of the template's own texts, encoded, at
  // [offset, offset + size) of `own_texts_`.
  struct Segment {
    int measurement_text;  // 0 time, 1 temperature, 2 dew point, -1 none
    size_t offset;
    size_t size;
  };
  using Segments = std::vector<Segment>;
  Segments Encode(const std::vector<LineTemplate::Part>& parts);
  // Space for `size` more bytes and kSlack beyond them at the end of the
  // block, which is written out first when they would not fit.
  char* SpaceFor(size_t size);
  // A new, empty block of `size` bytes.
  void Allocate(size_t size);
  // Writes out a block that is full; the next one is twice as large.
  void WriteFullBlock();

  TextEncoding& encoding_;
  const TextForm form_;
  BlockSink* const sink_;
  // The template's own texts, one after another, and kSlack bytes more,
  // so that a fixed-size move from any of them stays inside.
  std::string own_texts_;
  Segments with_time_;
  Segments without_time_;
  // TextEncoding::NarrowKeepsAscii, asked once.
  bool ascii_as_is_ = false;
  bool started_ = false;
  // block_[0, used_) is what is not yet written, of block_size_ bytes.
  std::unique_ptr<char[]> block_;
  size_t block_size_ = 0;
  size_t used_ = 0;
  std::string narrow_;  // a line being encoded, in the rarer case
  uint64_t mark_size_ = 0;
};

}  // namespace tevo

#endif  // TEVO_OUTPUT_LINE_BLOCKS_H_
