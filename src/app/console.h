#ifndef TEVO_APP_CONSOLE_H_
#define TEVO_APP_CONSOLE_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace tevo {

// The one console channel: standard output, each line in the narrow
// encoding followed by CR LF, no byte-order mark. A terminal gets each line
// as it is complete; a file or pipe gets them in blocks.
class Console {
 public:
  Console(OutputSink& sink, TextEncoding& encoding)
      : sink_(sink), encoding_(encoding) {}
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Raises "EInOutError" when standard output cannot be written.
  void PrintLine(std::u16string_view text);
  // The same for ASCII text given as its bytes.
  void PrintAsciiLine(std::string_view ascii);
  // Room for a line of ASCII of at most `size` bytes, which the caller
  // writes in place and then ends with PrintAsciiLineInRoom and the bytes
  // it wrote; nothing else may come between the two. Where the encoding
  // keeps ASCII as it is, the room lies in the block gathered, so that the
  // millions of lines of a run with console lines on are copied once.
  char* AsciiLineRoom(size_t size);
  // Raises like PrintLine.
  void PrintAsciiLineInRoom(size_t size);

  // Writes out what is gathered; raises like PrintLine.
  void Flush();

 private:
  // What a file or pipe gets at a time. A run with console lines on
  // writes some 140 bytes a report; written to a file in blocks of 64 KiB,
  // such a run was timed a tenth slower than in these.
  static constexpr size_t kBlockSize = 256 * 1024;

  void Start();
  // Room for `size` more bytes in the block, which grows to hold a line
  // longer than the room left: the lines are written out only as whole
  // lines, as they are complete.
  char* Room(size_t size);
  void Grow(size_t size);
  void Append(std::string_view bytes);
  // Ends the line gathered last and writes out what is due.
  void EndLine();

  OutputSink& sink_;
  TextEncoding& encoding_;
  bool started_ = false;
  bool is_console_ = false;
  // TextEncoding::ConsoleKeepsAscii, asked once.
  bool ascii_as_is_ = false;
  // The lines gathered: the first `used_` bytes of a block of `capacity_`.
  std::unique_ptr<char[]> block_;
  size_t capacity_ = 0;
  size_t used_ = 0;
  std::string encoded_;  // a line in the encoding
  std::string room_;     // a line written in place, to be encoded
};

}  // namespace tevo

#endif  // TEVO_APP_CONSOLE_H_
