#include "report/scan.h"

#include "common/text.h"
#include "output/render_line.h"
#include "report/report_fields.h"
#include "report/report_file.h"
#include "report/slot_search.h"

namespace tevo {
namespace {

// Visits one report line; returns false when the stop rule ends the scan.
// `fields` is the scan's one list of report fields, refilled for each line.
bool VisitLine(RunContext& context, RunState& state, std::u16string_view line,
               LineList& fields) {
  Console& console = context.console;
  if (state.ShowInfo) console.PrintLine(line);
  SplitFields(line, &fields);
  SeekSlot(state, ReadTimeGroup(fields));

  if (!(state.SlotCursor > state.LastMeasureTime)) {
    if (state.ShowInfo) {
      console.PrintLine(u"No new data or all data was seen earlier, exiting.");
    }
    return false;
  }

  const std::optional<TemperatureGroup> group = FindTemperatureGroup(fields);
  if (!group) {
    if (state.ShowInfo) {
      console.PrintLine(u"No temperature / dew point data found for " +
                        std::u16string(line));
    }
    return true;
  }
  if (state.ShowInfo) {
    console.PrintLine(group->FieldText + u", " + DecimalText(group->SlashPos) +
                      u", " + group->TemperatureText + u", " +
                      group->DewPointText);
  }
  if (state.ShowData) {
    console.PrintLine(state.MeasureTimeText + u", " + group->TemperatureText +
                      u", " + group->DewPointText);
  }
  const std::u16string output_line =
      RenderLine(state.TemplateText, state.MeasureTimeText,
                 group->TemperatureText, group->DewPointText);
  if (state.ShowInfo) console.PrintLine(output_line);
  state.OutputLines.Add(output_line);
  if (!state.FoundAny) {
    state.FoundAny = true;
    state.NewestMeasureTime = state.SlotCursor;
  }
  return true;
}

}  // namespace

void ScanReports(RunContext& context, RunState& state) {
  {
    const LineList report_lines = ReportFile(context.platform);
    LineList fields;
    // The last line is never visited: the writer may still be adding it.
    for (int index = report_lines.Count() - 2; index >= 0; --index) {
      if (!VisitLine(context, state, report_lines.At(index), fields)) break;
    }
  }  // The report lines are freed before the output is encoded.
  Finish(context, state);
}

}  // namespace tevo
