#ifndef TEVO_REPORT_REPORT_FILE_H_
#define TEVO_REPORT_REPORT_FILE_H_

#include <optional>
#include <string>
#include <string_view>

#include "common/line_list.h"
#include "platform/platform.h"

namespace tevo {

// Whether `bytes` is well-formed UTF-8 as the Unicode Standard defines it.
bool IsWellFormedUtf8(std::string_view bytes);

// tevo's own strict UTF-8 decoder (see Utf8Decoder).
std::optional<std::u16string> DecodeWellFormedUtf8(std::string_view bytes);

// The text of a report file's bytes: the encoding chosen by the byte-order
// mark (UTF-8, UTF-16 LE or BE; none means UTF-8), UTF-8 decoded
// all-or-nothing by `decode_utf8` (ill-formed content gives an empty
// text), UTF-16 taken in byte pairs without checks, and the text cut at its
// first U+0000.
std::u16string DecodeReportBytes(
    std::string_view bytes, Utf8Decoder decode_utf8 = DecodeWellFormedUtf8);

// Loads "data.metar" from the current folder into its lines. Raises
// "EFOpenError" when the file cannot be opened or read.
LineList ReportFile(Platform& platform);

}  // namespace tevo

#endif  // TEVO_REPORT_REPORT_FILE_H_
