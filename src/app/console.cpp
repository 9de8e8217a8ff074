/*
 * Gathers finished lines in one memory block and hands them to the sink, after each line for a
 * terminal and once kBlockSize is reached otherwise. Text is encoded first, while ASCII goes in
 * directly where the encoding keeps it. The last partial block goes out only when the owner calls
 * Flush.
 */
#include "app/console.h"

#include <algorithm>
#include <cstring>

#include "common/error.h"
#include "common/fast_bytes.h"
#include "common/text.h"

namespace tevo {

void Console::Start() {
  // Whether standard output is a terminal is settled by the first line.
  is_console_ = sink_.IsTerminal();
  started_ = true;
  ascii_as_is_ = encoding_.ConsoleKeepsAscii();
}

inline char* Console::Room(size_t size) {
  // May move the block, so pointers from earlier calls no longer hold.
  if (capacity_ - used_ < size) [[unlikely]]
    Grow(size);
  return block_.get() + used_;
}

void Console::Grow(size_t size) {
  // A block and the line that fills it, taken once for most runs.
  const size_t capacity =
      std::max({used_ + size, 2 * capacity_, kBlockSize + 1024});
  std::unique_ptr<char[]> block(new char[capacity]);
  if (used_ > 0) std::memcpy(block.get(), block_.get(), used_);
  block_ = std::move(block);
  capacity_ = capacity;
}

void Console::Append(std::string_view bytes) {
  if (!bytes.empty())
    std::memcpy(Room(bytes.size()), bytes.data(), bytes.size());
  used_ += bytes.size();
}

void Console::PrintLine(std::u16string_view text) {
  if (!started_) Start();
  encoded_.clear();
  encoding_.AppendConsole(text, &encoded_);
  Append(encoded_);
  EndLine();
}

void Console::PrintAsciiLine(std::string_view ascii) {
  if (!started_) Start();
  if (ascii_as_is_) {
    Append(ascii);
  } else {
    encoded_.clear();
    encoding_.AppendConsole(Ascii(ascii), &encoded_);
    Append(encoded_);
  }
  EndLine();
}

char* Console::AsciiLineRoom(size_t size) {
  if (!started_) Start();
  if (!ascii_as_is_) {
    room_.resize(size);
    return room_.data();
  }
  // The line's break too, so that one test for room serves both.
  return Room(size + 2);
}

void Console::PrintAsciiLineInRoom(size_t size) {
  if (!ascii_as_is_) {
    PrintAsciiLine(std::string_view(room_.data(), size));
    return;
  }
  // Needs no test for room: AsciiLineRoom reserved these two bytes beyond the size asked for.
  std::memcpy(block_.get() + used_ + size, "\r\n", 2);
  used_ += size + 2;
  if (is_console_ || used_ >= kBlockSize) Flush();
}

void Console::EndLine() {
  std::memcpy(Room(2), "\r\n", 2);
  used_ += 2;
  if (is_console_ || used_ >= kBlockSize) Flush();
}

void Console::Flush() {
  if (used_ == 0) return;
  const OsError error = sink_.Write(std::string_view(block_.get(), used_));
  // Reset before the throw, so a later Flush does not send the same bytes again.
  used_ = 0;
  if (!error.ok()) {
    throw Error(ErrorClass::kEInOutError,
                u"Cannot write to standard output. " + sink_.ErrorText(error));
  }
}

}  // namespace tevo
