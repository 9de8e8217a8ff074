#ifndef TEVO_REPORT_REPORT_SURVEY_H_
#define TEVO_REPORT_REPORT_SURVEY_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/report_fields.h"
#include "report/report_file.h"

namespace tevo {

// Where the text rules of the report file hide content: the first byte
// that is not well-formed UTF-8 (the whole file then has no lines), and
// the first zero character (the text ends there). Lines count from 1, as
// the report file splits them.
struct HiddenContent {
  std::optional<uint64_t> ill_formed_offset;  // of the byte, in the file
  int ill_formed_line = 0;
  std::optional<int> zero_line;
};
HiddenContent FindHiddenContent(std::string_view file_bytes);

// A look at every line of a report file, for what a run cannot say from
// the lines it visits: which lines cannot be read, how the reports lie on
// the slots, in which order they come.
struct ReportSurvey {
  struct Unreadable {
    int line_number;  // from 1
    std::u16string text;
  };
  int lines = 0;
  std::vector<Unreadable> unreadable;
  int readable = 0;
  int off_grid = 0;  // readable reports whose minute is off the slots
  // Pairs of readable lines next to each other whose lower line is the
  // earlier report, and whose lower line is the later one.
  int going_back = 0;
  int going_forward = 0;
  // The time group of the report a run visits first (second-to-last line).
  std::optional<TimeGroup> first_visited;
};
ReportSurvey SurveyReports(ReportFile& lines, int slot_minutes);

// How many lines a report file gives from now on: after a line that raised
// its error, the number of that line is this plus one.
int CountRemainingLines(ReportFile& lines);

}  // namespace tevo

#endif  // TEVO_REPORT_REPORT_SURVEY_H_
