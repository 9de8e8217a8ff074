#ifndef TEVO_APP_OUTPUT_FILE_H_
#define TEVO_APP_OUTPUT_FILE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "common/error.h"
#include "delivery/replace_file.h"
#include "delivery/staged_output.h"
#include "output/line_blocks.h"
#include "output/render_line.h"
#include "output/text_form.h"
#include "platform/platform.h"

namespace tevo {

// The output file of a run, as the scan adds its lines and the run's end
// delivers it: the lines rendered into blocks (LineBlocks), and the blocks
// staged for the file and copied for the redo record (StagedOutput). What
// is left of the last block goes out before the content is handed over.
class OutputFile {
 public:
  // `path` names the file; empty, no file is written. `journal_path` empty, or
  // neither a file nor a history: lines are dropped.
  OutputFile(Platform& platform, std::u16string path,
             const LineTemplate& line_template,
             std::u16string journal_path = std::u16string(),
             bool for_history = false, TextForm form = TextForm::kWindows)
      : staging_(platform, std::move(path), std::move(journal_path),
                 for_history),
        lines_(platform.encoding(), line_template, form,
               staging_.keeps_content() ? &staging_ : nullptr) {}
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // See LineBlocks::AddLine. Inline, so that a line costs the one call it
  // did before the rendering had a class of its own.
  void AddLine(std::string_view measure_time_text,
               std::string_view temperature_text,
               std::string_view dew_point_text) {
    lines_.AddLine(measure_time_text, temperature_text, dew_point_text);
  }

  // Writes out what is left, then StagedOutput::Seal; null when there is
  // no file.
  std::unique_ptr<StagedFile> Seal();

  // Writes out what is left, then StagedOutput::TakeContentCopy. Called
  // before Seal.
  std::unique_ptr<StagedFile> TakeContentCopy() {
    lines_.Flush();
    return staging_.TakeContentCopy();
  }

  uint64_t mark_size() const { return lines_.mark_size(); }
  uint64_t content_size() const { return staging_.content_size(); }
  const StagedFile* staged() const { return staging_.staged(); }
  const std::u16string& journal_path() const { return staging_.journal_path(); }
  Error CreateError(OsError error) const { return staging_.CreateError(error); }

 private:
  // Declared first: the lines hand their blocks to it.
  StagedOutput staging_;
  LineBlocks lines_;
};

}  // namespace tevo

#endif  // TEVO_APP_OUTPUT_FILE_H_
