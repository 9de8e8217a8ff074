#ifndef TEVO_REPORT_REPORT_FILE_H_
#define TEVO_REPORT_REPORT_FILE_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/aligned_block.h"
#include "common/line_list.h"
#include "common/text.h"
#include "platform/platform.h"
#include "report/backward_lines.h"

namespace tevo {

// The report file "data.metar" in the current folder, its lines given from
// the last one upward. Its text: the encoding chosen by the byte-order mark
// (UTF-8, UTF-16 LE or BE; none means UTF-8), UTF-8 judged all-or-nothing
// (ill-formed content anywhere leaves the file without lines), UTF-16 taken
// in byte pairs without checks, and the text cut at its first U+0000; its
// lines end at CR LF, LF or CR. The whole file is read once from its start,
// to judge its UTF-8 and to find its first zero byte; then the lines are
// read back from the end in blocks, only as far as they are asked for.
// UTF-16 files are decoded whole.
// The name of the report file, in the current folder.
inline constexpr std::u16string_view kReportFileName = u"data.metar";

class ReportFile {
 public:
  // The whole file is read forward in blocks of this size, but for its
  // first kSmallBlocksUpTo bytes, which are read in blocks of kSmallBlockSize.
  // A small file so costs few pages of fresh memory, whose first touch
  // costs more than copying the bytes, and is judged in the processor's
  // cache; a large one takes few reads.
  static constexpr size_t kBlockSize = 256 * 1024;
  static constexpr size_t kSmallBlockSize = 8 * 1024;
  static constexpr uint64_t kSmallBlocksUpTo = 256 * 1024;

  // Opens the file through `file` and reads it forward once, whole.
  // On success the file stays open until this is destroyed, and the lines,
  // opened_version() and the findings of ill_formed_utf8() and
  // cut_at_zero() are of the version opened. On failure it raises
  // "EFOpenError" with `file`'s message, when the file cannot be opened or
  // a read fails; nothing is kept open then. A read that comes back short
  // is no failure: the text ends there, and Changed() says so. `file` must
  // outlive this. A test may give smaller blocks (at least 4 bytes), which
  // the lines are also read back in.
  explicit ReportFile(FileOpener& file, size_t block_size = kBlockSize);
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;

  // The line above the one given last, the last line first, without its
  // line break. On success `*line` is set and true returned; the views in
  // it stay valid until the next call or until this is destroyed, whichever
  // comes first, so a caller that keeps a line copies it; those of a line of
  // ASCII stay valid through the next call too, until the one after it, so
  // that the scan can look at the line above without a copy. A line of ASCII
  // comes as its bytes (is_ascii, `ascii` set, `text` empty), each the
  // UTF-16 code unit it stands for, and only any other line as UTF-16 text
  // (`text` set, `ascii` empty): reports are nearly always ASCII, and their
  // bytes can be used as they are. False, with `*line` as it was, once the
  // first line has been given, and for good after that; also where the file
  // was cut shorter since it was read forward, which Changed() then
  // reports. Raises "EFOpenError" when a read fails otherwise, and again
  // on every later call: no more lines follow.
  struct Line {
    bool is_ascii = false;
    std::string_view ascii;    // when is_ascii
    std::u16string_view text;  // otherwise
  };
  bool Previous(Line* line);

  // Whether the file changed while it was read, so that the lines given may
  // be of no one version of it; a caller takes the lines only when this is
  // false after the last of them was read. Any call may be made at any time
  // and raises nothing; where the name cannot be looked at now, that counts
  // as a change. A change is: a read came back short (the lines then end
  // early, without an error), or the file its name leads to now is not the
  // version that was opened (rewritten, grown, cut, touched, or replaced). With
  // `write_time_unix_ms`, the last-write time that the caller read before the
  // file was opened, a version of another time counts as a change too. A file
  // read whole when opened (a pipe) cannot change.
  bool Changed(std::optional<int64_t> write_time_unix_ms = std::nullopt);

  // What the rules of its text hid, for a run to say: content that is not
  // well-formed UTF-8 (the file then has no lines), or a zero character,
  // where the text ends. Settled when the constructor returns; neither says
  // where, which only a second, whole read can find.
  bool ill_formed_utf8() const { return ill_formed_utf8_; }
  bool cut_at_zero() const { return cut_at_zero_; }

  // The version of the file as it was opened, as FileOpener::VersionOfName
  // gives it; none for one read whole (a pipe), which has no version to
  // compare against.
  const std::optional<FileVersion>& opened_version() const { return opened_; }

 private:
  // Reads until `size` bytes are in `buffer` or the file ends; gives how
  // many.
  size_t Fill(char* buffer, size_t size);
  // The forward pass, from the first block of the file on: `head`, or the
  // `got` bytes of a read of `size` into `*storage` a page past its start,
  // which may be replaced by a larger block.
  void ReadUtf16(std::string_view head);
  void JudgeUtf8(AlignedBlock* storage, size_t size, size_t got,
                 uint64_t text_begin);
  [[noreturn]] void RaiseReadError(OsError error);

  FileOpener& opener_;
  const size_t block_size_;
  std::unique_ptr<ReadableFile> file_;
  std::optional<FileVersion> opened_;  // as it was when opened
  bool cut_short_ = false;
  bool ill_formed_utf8_ = false;
  bool cut_at_zero_ = false;
  std::optional<BackwardLines> utf8_lines_;  // UTF-8 content, well-formed
  LineList utf16_lines_;                     // UTF-16 content
  int next_utf16_line_ = -1;
  // Whether the whole file is ASCII, when each line is so without a test.
  bool all_ascii_ = true;
  std::u16string line_;  // the UTF-8 line given last, as text
};

}  // namespace tevo

#endif  // TEVO_REPORT_REPORT_FILE_H_
