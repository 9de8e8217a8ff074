#ifndef TEVO_APP_CONSOLE_H_
#define TEVO_APP_CONSOLE_H_

#include <span>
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
  // The same for ASCII text given as the pieces it joins, which go
  // straight into the block gathered where the encoding keeps ASCII as it
  // is: a run with console lines on writes millions of such lines.
  void PrintAsciiParts(std::span<const std::string_view> parts);

  // Writes out what is gathered; raises like PrintLine.
  void Flush();

 private:
  static constexpr size_t kBlockSize = 64 * 1024;
  // Room past a full block for the line that fills it; a longer line grows
  // the block.
  static constexpr size_t kLineRoom = 1024;

  void Start();
  // Ends the line gathered last and writes out what is due.
  void EndLine();

  OutputSink& sink_;
  TextEncoding& encoding_;
  bool started_ = false;
  bool is_console_ = false;
  // TextEncoding::ConsoleKeepsAscii, asked once.
  bool ascii_as_is_ = false;
  std::string pending_;
  std::string
      joined_;  // the pieces of a line, for an encoding that changes ASCII
};

}  // namespace tevo

#endif  // TEVO_APP_CONSOLE_H_
