#ifndef TEVO_REPORT_SCAN_H_
#define TEVO_REPORT_SCAN_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/date_time.h"
#include "output/render_line.h"
#include "report/report_file.h"
#include "report/slot_search.h"

namespace tevo {

// What the scan needs to know of the run; made with the template, which the
// console's output line and the output file are rendered by.
struct ScanSettings {
  explicit ScanSettings(const LineTemplate& line_template)
      : Template(line_template) {}

  const LineTemplate& Template;
  bool ShowInfo = true;
  bool ShowData = true;
  DateTime LastMeasureTime = 0;
  DateTime SlotCursor = 0;                // where the first slot search starts
  int SlotMinutes = kDefaultSlotMinutes;  // see SlotMinutesOrDefault
};

// Takes what the scan produces, in the order in which it is produced.
class ScanListener {
 public:
  virtual ~ScanListener() = default;
  // A console line.
  virtual void PrintLine(std::u16string_view line) = 0;
  // A console line of ASCII, given as its bytes.
  virtual void PrintAsciiLine(std::string_view line) = 0;
  // Room for a console line of ASCII of at most `size` bytes, which the
  // scan writes in place and then gives with PrintAsciiLineInRoom and the
  // bytes it wrote; nothing comes between the two. Unless overridden, the
  // line is kept apart and given to PrintAsciiLine; a console overrides
  // them to give room where its lines go, so that a run's millions of such
  // lines are built there.
  virtual char* AsciiLineRoom(size_t size);
  virtual void PrintAsciiLineInRoom(size_t size);
  // The texts of one measurement, from which the template renders its
  // output line; the newest comes first. They are ASCII (a timestamp text,
  // or empty, and two integer texts), given as their bytes.
  virtual void AddMeasurement(std::string_view measure_time_text,
                              std::string_view temperature_text,
                              std::string_view dew_point_text) = 0;
  // A report line is about to be visited.
  virtual void Visiting() {}
  // The report visited is passed over: it yields nothing, and the cursor
  // stays where it was.
  virtual void PassedOver(const TimeGroup& /*time*/) {}

 private:
  std::string room_;  // the line written in place, by default
};

struct ScanResult {
  bool FoundAny = false;
  DateTime NewestMeasureTime = 0;  // meaningful once FoundAny
  std::u16string NewestLine;       // the line of that measurement
  // The line directly above it; none at the top of the file.
  std::optional<std::u16string> NewestLineAbove;
  // Whether the stop rule ended the scan at a report placed in the slot of
  // LastMeasureTime itself, and that report's line: what shows whether the
  // file goes on from the reports taken before.
  bool StopAtLastMeasure = false;
  std::u16string StopLine;
  // The line directly above that report; none at the top of the file.
  std::optional<std::u16string> StopLineAbove;
};

// The work of a run that passed the gate: visits the report lines from the
// second-to-last upwards (a line further down is a newer report; the last
// may still be being written), places each report in its slot and takes
// its temperature group, until the first placed report that is not newer
// than LastMeasureTime or the first line. A report is placed in its slot
// within the day before the slot cursor; or, after a gap in the feed, in
// its slot up to kGapDays days back, when the report above it (or the top
// of the file) confirms the gap; or else passed over, yielding nothing and
// leaving the cursor where it is. Once a report is placed, a later one
// whose slot would be the cursor's (a repeat, or an original above its
// correction) is passed over, and so is one whose line above belongs to a
// slot between its own and the cursor (a line out of order): the cursor
// never moves past a report still to come. A line that cannot be read raises
// its error; what the listener got until then is the caller's to drop.
ScanResult ScanReports(ReportFile& lines, const ScanSettings& settings,
                       ScanListener& listener);

}  // namespace tevo

#endif  // TEVO_REPORT_SCAN_H_
