#include "report/scan.h"

#include <cstdint>
#include <string>

#include "common/text.h"
#include "output/timestamp_text.h"
#include "report/report_fields.h"
#include "report/slot_search.h"

namespace tevo {
namespace {

// The timestamp text of the slot matched last. Consecutive reports are
// mostly half an hour apart, so the date part is rebuilt only when the day
// changes and otherwise only the time of day is written over.
class MeasureTimeText {
 public:
  const std::u16string& text() const { return text_; }

  void Set(DateTime slot) {
    const DayAndMs parts = SplitDateTime(slot);
    if (text_.empty() || parts.day != day_) {
      text_ = TimestampText(slot);
      day_ = parts.day;
      return;
    }
    int64_t ms = parts.ms_of_day;
    PutDigits(ms % 1000, 3, 23);
    ms /= 1000;
    PutDigits(ms % 60, 2, 19);
    ms /= 60;
    PutDigits(ms % 60, 2, 16);
    PutDigits(ms / 60, 2, 13);
  }

 private:
  // Writes `value` as `width` digits ending just before `end`.
  void PutDigits(int64_t value, int width, size_t end) {
    for (int i = 0; i < width; ++i) {
      text_[--end] = static_cast<char16_t>(u'0' + value % 10);
      value /= 10;
    }
  }

  std::u16string text_;  // empty until a slot has matched
  int64_t day_ = 0;
};

class Scan {
 public:
  Scan(const ScanSettings& settings, ScanListener& listener)
      : settings_(settings), listener_(listener) {
    result_.FoundAny = false;
    cursor_ = settings.SlotCursor;
  }

  // Visits one report line; returns false when the stop rule ends the scan.
  bool Visit(std::u16string_view line) {
    if (settings_.ShowInfo) listener_.PrintLine(line);
    SplitFields(line, &fields_);
    const SlotMatch slot = SeekSlot(cursor_, ReadTimeGroup(fields_));
    cursor_ = slot.Cursor;
    if (slot.Matched) time_text_.Set(slot.Cursor);

    if (!(cursor_ > settings_.LastMeasureTime)) {
      if (settings_.ShowInfo) {
        listener_.PrintLine(
            u"No new data or all data was seen earlier, exiting.");
      }
      return false;
    }

    if (!FindTemperatureGroup(fields_, &group_)) {
      if (settings_.ShowInfo) {
        console_line_.assign(u"No temperature / dew point data found for ");
        console_line_.append(line);
        listener_.PrintLine(console_line_);
      }
      return true;
    }
    if (settings_.ShowInfo) {
      console_line_.assign(group_.FieldText);
      console_line_.append(u", ");
      console_line_.append(DecimalText(group_.SlashPos));
      AppendTexts(&console_line_);
      listener_.PrintLine(console_line_);
    }
    if (settings_.ShowData) {
      console_line_.assign(time_text_.text());
      AppendTexts(&console_line_);
      listener_.PrintLine(console_line_);
    }
    output_line_.clear();
    settings_.Template->Render(time_text_.text(), group_.TemperatureText,
                               group_.DewPointText, &output_line_);
    if (settings_.ShowInfo) listener_.PrintLine(output_line_);
    listener_.AddOutputLine(output_line_);
    if (!result_.FoundAny) {
      result_.FoundAny = true;
      result_.NewestMeasureTime = cursor_;
    }
    return true;
  }

  const ScanResult& result() const { return result_; }

 private:
  // ", " and the temperature, ", " and the dew point.
  void AppendTexts(std::u16string* line) const {
    line->append(u", ");
    line->append(group_.TemperatureText);
    line->append(u", ");
    line->append(group_.DewPointText);
  }

  const ScanSettings& settings_;
  ScanListener& listener_;
  ScanResult result_;
  DateTime cursor_;
  MeasureTimeText time_text_;
  // Refilled for every line, keeping their memory.
  LineList fields_;
  TemperatureGroup group_;
  std::u16string console_line_;
  std::u16string output_line_;
};

}  // namespace

ScanResult ScanReports(ReportLines& lines, const ScanSettings& settings,
                       ScanListener& listener) {
  Scan scan(settings, listener);
  std::u16string_view line;
  // The last line is never visited: the writer may still be adding it.
  if (!lines.Previous(&line)) return scan.result();
  while (lines.Previous(&line)) {
    if (!scan.Visit(line)) break;
  }
  return scan.result();
}

}  // namespace tevo
