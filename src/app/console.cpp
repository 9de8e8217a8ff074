#include "app/console.h"

#include "common/error.h"

namespace tevo {

void Console::PrintLine(std::u16string_view text) {
  if (!started_) {
    // Whether standard output is a terminal is settled by the first line.
    is_console_ = platform_.StdoutIsConsole();
    started_ = true;
  }
  platform_.encoding().AppendConsole(text, &pending_);
  pending_ += "\r\n";
  if (is_console_ || pending_.size() >= kBlockSize) Flush();
}

void Console::Flush() {
  if (pending_.empty()) return;
  const OsError error = platform_.WriteStdout(pending_);
  pending_.clear();
  if (!error.ok()) {
    throw Error(ErrorClass::kEInOutError,
                u"Cannot write to standard output. " +
                    ErrorTextInLine(platform_, error));
  }
}

}  // namespace tevo
