#include "app/output_file.h"

namespace tevo {

std::unique_ptr<StagedFile> OutputFile::Seal() {
  // Without a file there is nothing to write out: a history's copy is
  // complete once taken.
  if (!staging_.writes_file()) return nullptr;
  lines_.Flush();
  return staging_.Seal();
}

}  // namespace tevo
