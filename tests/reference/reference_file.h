#ifndef TEVO_TESTS_REFERENCE_REFERENCE_FILE_H_
#define TEVO_TESTS_REFERENCE_REFERENCE_FILE_H_

#include <string>
#include <string_view>

#include "common/line_list.h"
#include "common/text.h"
#include "platform/platform.h"
#include "report/report_file.h"

namespace tevo::reference {

// The text of a report file's bytes decoded whole: the encoding chosen by
// the byte-order mark (UTF-8, UTF-16 LE or BE; none means UTF-8), UTF-8
// judged all-or-nothing by `is_well_formed` (ill-formed content gives an
// empty text), UTF-16 taken in byte pairs without checks, and the text cut
// at its first U+0000.
std::u16string DecodeReportBytes(
    std::string_view bytes, Utf8Validator is_well_formed = IsWellFormedUtf8);

// The line above the one `file` gave last, as text.
bool PreviousText(ReportFile& file, std::u16string* line);

// Every line of "data.metar" in file order, as ReportFile reads them back
// from the end in pieces of `block_size` bytes. Raises like ReportFile.
LineList ReportFileLines(Platform& platform,
                         size_t block_size = ReportFile::kBlockSize);

}  // namespace tevo::reference

#endif  // TEVO_TESTS_REFERENCE_REFERENCE_FILE_H_
