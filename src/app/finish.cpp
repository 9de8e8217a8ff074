#include "app/output_path.h"
#include "app/run_state.h"
#include "common/error.h"

namespace tevo {
namespace {

constexpr char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";

// Every line followed by CR LF, in the narrow encoding, with the UTF-8 mark
// when that is the encoding. Encoded a block of lines at a time, so that the
// whole text never exists a second time in UTF-16.
std::string OutputFileBytes(Platform& platform, const LineList& lines) {
  constexpr size_t kBlockSize = 1 << 16;
  std::string bytes = platform.NarrowIsUtf8() ? kUtf8ByteOrderMark : "";
  std::u16string block;
  for (int i = 0; i < lines.Count(); ++i) {
    block.append(lines.At(i));
    block.append(u"\r\n");
    if (block.size() >= kBlockSize || i + 1 == lines.Count()) {
      bytes += platform.EncodeNarrow(block);
      block.clear();
    }
  }
  return bytes;
}

}  // namespace

void Finish(RunContext& context, RunState& state) {
  if (!state.FoundAny) {
    state.ExitCode = kExitNothingNew;
    return;
  }
  // A console that cannot be written stops the run before either file
  // changes, so the next run takes these measurements again.
  context.console.Flush();
  if (context.dry_run) return;

  Platform& platform = context.platform;
  std::unique_ptr<StagedFile> output;
  const std::u16string output_path = OutputFilePath(
      context.ExeFolder, state.OutFileName, platform.path_style());
  const auto create_error = [&](OsError error) {
    return Error(
        kEFCreateError,
        FileErrorMessage(platform, u"Cannot create file", output_path, error));
  };
  if (!state.OutFileName.empty()) {
    const StageError error = platform.StageFile(
        output_path, OutputFileBytes(platform, state.OutputLines), &output);
    if (error.step == StageError::kCreate) throw create_error(error.error);
    if (error.step == StageError::kWrite) {
      throw Error(kEWriteError, u"Stream write error");
    }
  }

  // Should this fail, `output` is discarded and the old file stays.
  state.Settings.WriteRegionalTime(u"main", u"LastMeasureTime",
                                   state.NewestMeasureTime, context.formats);

  if (output) {
    const OsError error = output->Commit();
    if (!error.ok()) throw create_error(error);
  }
}

}  // namespace tevo
