#ifndef TEVO_APP_OUTPUT_FILE_H_
#define TEVO_APP_OUTPUT_FILE_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "delivery/replace_file.h"
#include "output/render_line.h"
#include "platform/platform.h"

namespace tevo {

// The text form of the output file and the history. Windows: the narrow
// encoding, the UTF-8 mark first where that is the encoding, CR LF after
// every line. Plain: what the Unix tools read as they are (awk, cut,
// Python's csv), UTF-8 whatever the locale, no mark and LF; the caller
// renders the lines without the template's closing blank.
enum class TextForm { kWindows, kPlain };

// The form a "TextForm" value names, "plain" or "windows" without regard to
// ASCII case; nullopt for any other.
std::optional<TextForm> TextFormNamed(std::u16string_view value);

// The output file's new content: each line followed by CR LF, in the narrow
// encoding, with the UTF-8 mark first when that is the encoding (or as
// TextForm::kPlain has it). Lines are
// rendered straight into their bytes, from the template's parts encoded
// once, and written into the file's staged stand-in a block at a time, so
// that a run holds one block, never the whole output. A
// failure to create or write the stand-in is kept, not raised, until Seal:
// a bad report line further on in the scan must win over it, as it would
// if the file were written only at the end.
//
// Where the content must also reach a history, or the output file is
// written in place, a copy of it goes, block by block as well, into the
// stand-in of the redo record at `redo_path` (see redo_record.h).
class OutputFile {
 public:
  // `path` names the file; empty, no file is written. `redo_path` empty, or
  // neither a file nor a history: lines are dropped.
  OutputFile(Platform& platform, std::u16string path,
             const LineTemplate& line_template,
             std::u16string redo_path = std::u16string(),
             bool for_history = false, TextForm form = TextForm::kWindows);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // The line that the template renders from these texts (see
  // LineTemplate::Render), ASCII given as its bytes.
  void AddLine(std::string_view measure_time_text,
               std::string_view temperature_text,
               std::string_view dew_point_text);

  // Writes out what is left and makes the content complete on disk, ready
  // to be put in place; null when there is no file. Raises "EFCreateError"
  // or "EWriteError" for the first failure met, now or while lines were
  // added; the stand-in is then gone and the file as it was.
  std::unique_ptr<StagedFile> Seal();

  // Writes out what is left, and hands over the redo record's stand-in,
  // holding the whole content; null where none is kept. Raises as Seal
  // does for the output file, then "EFCreateError" or "EWriteError" for
  // the record, which a history cannot do without; a file written in place
  // without a history goes without it. Called before Seal.
  std::unique_ptr<StagedFile> TakeContentCopy();
  // The length of the byte-order mark at the content's start.
  uint64_t mark_size() const { return mark_size_; }
  // The bytes of content so far.
  uint64_t content_size() const { return content_size_; }
  // The output file's staged content, before Seal; null for none.
  const StagedFile* staged() const { return staged_.get(); }
  const std::u16string& redo_path() const { return redo_path_; }

  // The error of creating the file, as Seal raises it; also for a commit
  // that failed.
  Error CreateError(OsError error) const;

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
  void WriteBlock();
  void CopyBlock(std::string_view block);
  // Raises the first failure met while the output file was staged.
  void RaiseFailure();

  Platform& platform_;
  const std::u16string path_;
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
  std::unique_ptr<StagedFile> staged_;
  StageError failure_;
  const std::u16string redo_path_;
  const bool for_history_;
  const TextForm form_;
  uint64_t mark_size_ = 0;
  uint64_t content_size_ = 0;
  std::unique_ptr<StagedFile> copy_;
  StageError copy_failure_;
  bool copy_dropped_ = false;
};

}  // namespace tevo

#endif  // TEVO_APP_OUTPUT_FILE_H_
