#include "app/console.h"

#include "common/error.h"
#include "common/text.h"

namespace tevo {

void Console::Start() {
  // Whether standard output is a terminal is settled by the first line.
  is_console_ = sink_.IsTerminal();
  started_ = true;
  ascii_as_is_ = encoding_.ConsoleKeepsAscii();
  // A block is written out once it is full: gathered in memory taken once.
  if (!is_console_) pending_.reserve(kBlockSize + kLineRoom);
}

void Console::PrintLine(std::u16string_view text) {
  if (!started_) Start();
  encoding_.AppendConsole(text, &pending_);
  EndLine();
}

void Console::PrintAsciiLine(std::string_view ascii) {
  if (!started_) Start();
  if (ascii_as_is_) {
    pending_ += ascii;
  } else {
    encoding_.AppendConsole(Ascii(ascii), &pending_);
  }
  EndLine();
}

void Console::PrintAsciiParts(std::span<const std::string_view> parts) {
  if (!started_) Start();
  if (ascii_as_is_) {
    for (const std::string_view part : parts) pending_ += part;
  } else {
    joined_.clear();
    for (const std::string_view part : parts) joined_ += part;
    encoding_.AppendConsole(Ascii(joined_), &pending_);
  }
  EndLine();
}

void Console::EndLine() {
  pending_ += "\r\n";
  if (is_console_ || pending_.size() >= kBlockSize) Flush();
}

void Console::Flush() {
  if (pending_.empty()) return;
  const OsError error = sink_.Write(pending_);
  pending_.clear();
  if (!error.ok()) {
    throw Error(ErrorClass::kEInOutError,
                u"Cannot write to standard output. " + sink_.ErrorText(error));
  }
}

}  // namespace tevo
