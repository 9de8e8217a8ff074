#include "output/line_blocks.h"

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

}  // namespace

LineBlocks::LineBlocks(TextEncoding& encoding,
                       const LineTemplate& line_template, TextForm form,
                       BlockSink* sink)
    : encoding_(encoding), form_(form), sink_(sink) {
  if (sink_ == nullptr) return;
  // A line is the same whether encoded whole or part by part: the narrow
  // encodings have no state, and where a text of the template ends in half
  // a surrogate pair, what follows it never completes the pair either way.
  with_time_ = Encode(line_template.Parts(false));
  without_time_ = Encode(line_template.Parts(true));
  own_texts_.append(kSlack, '\0');
  ascii_as_is_ = form_ == TextForm::kPlain || encoding_.NarrowKeepsAscii();
}

LineBlocks::Segments LineBlocks::Encode(
    const std::vector<LineTemplate::Part>& parts) {
  Segments segments;
  for (const LineTemplate::Part& part : parts) {
    if (part.content != LineTemplate::Content::kOwnText || segments.empty()) {
      segments.push_back({MeasurementText(part.content), own_texts_.size(), 0});
    }
    if (part.content == LineTemplate::Content::kOwnText) {
      const std::string bytes = form_ == TextForm::kPlain
                                    ? ToUtf8(part.text)
                                    : encoding_.EncodeNarrow(part.text);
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

inline char* LineBlocks::SpaceFor(size_t size) {
  if (block_size_ - used_ < size + kSlack) {
    WriteFullBlock();
    if (block_size_ < size + kSlack) Allocate(size + kSlack);
  }
  return block_.get() + used_;
}

void LineBlocks::AddLine(std::string_view measure_time_text,
                         std::string_view temperature_text,
                         std::string_view dew_point_text) {
  if (sink_ == nullptr) return;
  if (!started_) {
    started_ = true;
    Allocate(kFirstBlockSize + kSlack);
    if (form_ == TextForm::kWindows && encoding_.NarrowIsUtf8()) {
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
        encoding_.AppendNarrow(Ascii(texts[segment.measurement_text]),
                               &narrow_);
      }
      narrow_.append(own + segment.offset, segment.size);
    }
    std::memcpy(SpaceFor(narrow_.size()), narrow_.data(), narrow_.size());
    used_ += narrow_.size();
  }
  if (used_ >= block_size_ - kSlack) WriteFullBlock();
}

void LineBlocks::Allocate(size_t size) {
  // Not cleared: a page is touched only when a line reaches it, so that a
  // run of a few lines costs a few pages.
  block_.reset(new char[size]);
  block_size_ = size;
}

void LineBlocks::WriteFullBlock() {
  Flush();
  const size_t next = std::min(2 * (block_size_ - kSlack), kBlockSize);
  if (next + kSlack > block_size_) Allocate(next + kSlack);
}

void LineBlocks::Flush() {
  if (sink_ == nullptr) return;
  sink_->WriteBlock(std::string_view(block_.get(), used_));
  used_ = 0;
}

}  // namespace tevo
