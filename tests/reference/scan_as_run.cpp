/*
 * Runs ScanReports over a fake platform that holds the input's bytes as its report file, and
 * gathers the results in a ScanOutcome. Console lines and measurements arrive through the listener
 * while the scan runs; the found flag and newest time are copied once it returns. The outcome has
 * the same type as that of ReferenceScan, so the two can be compared directly.
 */
#include "reference/scan_as_run.h"

#include "common/error.h"
#include "common/text.h"
#include "fake_platform.h"
#include "output/render_line.h"
#include "report/report_file.h"
#include "report/scan.h"

namespace tevo::reference {
namespace {

// Writes into the caller's outcome as each call comes in, so lines recorded before an error
// remain. It owns neither the template nor the outcome, and both must outlive it.
class Recorder : public ScanListener {
 public:
  Recorder(const LineTemplate& line_template, ScanOutcome* outcome)
      : template_(line_template), outcome_(outcome) {}
  void PrintLine(std::u16string_view line) override {
    outcome_->console.emplace_back(line);
  }
  void PrintAsciiLine(std::string_view line) override {
    outcome_->console.push_back(Ascii(line));
  }
  void AddMeasurement(std::string_view time, std::string_view temperature,
                      std::string_view dew_point) override {
    std::u16string line;
    template_.RenderLine(Ascii(time), Ascii(temperature), Ascii(dew_point),
                         &line);
    outcome_->output.push_back(std::move(line));
  }

 private:
  const LineTemplate& template_;
  ScanOutcome* outcome_;
};

}  // namespace

ScanOutcome ScanAsRun(const ScanInput& input, size_t block_size) {
  testing::FakePlatform platform;
  platform.files[platform.current_folder + u"data.metar"] = input.report_bytes;
  const LineTemplate line_template(input.template_text);
  ScanSettings settings(line_template);
  settings.ShowInfo = input.show_info;
  settings.ShowData = input.show_data;
  settings.LastMeasureTime = input.last_measure_time;
  settings.SlotCursor = input.slot_cursor;
  settings.SlotMinutes = input.slot_minutes;
  ScanOutcome outcome;
  Recorder recorder(line_template, &outcome);
  try {
    PlatformFileOpener data(platform, u"data.metar");
    ReportFile lines(data, block_size);
    const ScanResult result = ScanReports(lines, settings, recorder);
    // Reached only when the scan returns; after an Error both fields keep their defaults, false
    // and 0, which ReferenceScan sets in its own handler.
    outcome.found_any = result.FoundAny;
    outcome.newest_measure_time = result.NewestMeasureTime;
  } catch (const Error& error) {
    outcome.error =
        Ascii(ErrorClassName(error.error_class())) + u": " + error.message();
  }
  return outcome;
}

}  // namespace tevo::reference
