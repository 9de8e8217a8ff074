#include "report/scan.h"

#include <cstdint>
#include <string>

#include "common/text.h"
#include "output/timestamp_text.h"
#include "report/report_fields.h"
#include "report/slot_search.h"

namespace tevo {
namespace {

// The timestamp text of the slot matched last, as its ASCII bytes.
// Consecutive reports are mostly half an hour apart, so the text is
// rebuilt only when the day changes and otherwise only its hour and minute
// are written over.
class MeasureTimeText {
 public:
  const std::string& text() const { return text_; }

  // `slot_ms` in linear milliseconds (see ToMsCount).
  void Set(int64_t slot_ms) {
    const auto [day, ms_of_day] = SplitMsCount(slot_ms);
    if (text_.empty() || day != day_ ||
        ms_of_day % 60'000 != ms_of_day_ % 60'000) {
      const std::u16string text = TimestampText(FromMsCount(slot_ms));
      text_.assign(text.begin(), text.end());
    } else if (ms_of_day != ms_of_day_) {
      // Slots lie whole half hours apart: only the hour and minute differ.
      const int64_t minutes = ms_of_day / 60'000;
      PutDigits(minutes % 60, 2, 16);
      PutDigits(minutes / 60, 2, 13);
    }
    day_ = day;
    ms_of_day_ = ms_of_day;
  }

 private:
  // Writes `value` as `width` digits ending just before `end`.
  void PutDigits(int64_t value, int width, size_t end) {
    for (int i = 0; i < width; ++i) {
      text_[--end] = static_cast<char>('0' + value % 10);
      value /= 10;
    }
  }

  std::string text_;  // empty until a slot has matched
  int64_t day_ = 0;
  int64_t ms_of_day_ = 0;
};

class Scan {
 public:
  Scan(const ScanSettings& settings, ScanListener& listener)
      : settings_(settings), listener_(listener) {
    cursor_ = settings.SlotCursor;
    cursor_ms_ = ToMsCount(cursor_);
  }

  // Visits one report line; returns false when the stop rule ends the scan.
  // `line` is ASCII as its bytes, or UTF-16 text.
  template <typename Char>
  bool Visit(std::basic_string_view<Char> line, FieldViews<Char>& fields) {
    if (settings_.ShowInfo) Print(line);
    fields.Split(line);
    const SlotMatchMs slot = SeekSlotMs(cursor_ms_, ReadTimeGroup(fields));
    cursor_ms_ = slot.CursorMs;
    cursor_ = FromMsCount(cursor_ms_);
    if (slot.Matched) time_text_.Set(cursor_ms_);

    if (!(cursor_ > settings_.LastMeasureTime)) {
      if (settings_.ShowInfo) {
        listener_.PrintLine(
            u"No new data or all data was seen earlier, exiting.");
      }
      return false;
    }

    if (!FindTemperatureGroup(fields, &group_)) {
      if (settings_.ShowInfo) {
        console_line_.assign(u"No temperature / dew point data found for ");
        console_line_.append(line.begin(), line.end());
        listener_.PrintLine(console_line_);
      }
      return true;
    }
    if (settings_.ShowInfo) {
      const auto field = fields.At(group_.FieldIndex);
      console_line_.assign(field.begin(), field.end());
      console_line_.append(u", ");
      console_line_.append(DecimalText(group_.SlashPos));
      AppendTexts(&console_line_);
      listener_.PrintLine(console_line_);
    }
    if (settings_.ShowData) {
      console_line_.assign(time_text_.text().begin(), time_text_.text().end());
      AppendTexts(&console_line_);
      listener_.PrintLine(console_line_);
    }
    if (settings_.ShowInfo) PrintOutputLine();
    listener_.AddMeasurement(time_text_.text(), group_.TemperatureText,
                             group_.DewPointText);
    if (!result_.FoundAny) {
      result_.FoundAny = true;
      result_.NewestMeasureTime = cursor_;
    }
    return true;
  }

  const ScanResult& result() const { return result_; }

 private:
  void Print(std::u16string_view text) { listener_.PrintLine(text); }
  void Print(std::string_view ascii) {
    console_line_.assign(ascii.begin(), ascii.end());
    listener_.PrintLine(console_line_);
  }

  // ", " and the temperature, ", " and the dew point.
  void AppendTexts(std::u16string* line) const {
    line->append(u", ");
    line->append(group_.TemperatureText.begin(), group_.TemperatureText.end());
    line->append(u", ");
    line->append(group_.DewPointText.begin(), group_.DewPointText.end());
  }

  // The output line as the console shows it, rendered from UTF-16 texts.
  // The widened texts are kept, like the console line, from line to line.
  void PrintOutputLine() {
    const std::string& time = time_text_.text();
    wide_time_.assign(time.begin(), time.end());
    wide_temperature_.assign(group_.TemperatureText.begin(),
                             group_.TemperatureText.end());
    wide_dew_point_.assign(group_.DewPointText.begin(),
                           group_.DewPointText.end());
    console_line_.clear();
    settings_.Template->Render(wide_time_, wide_temperature_, wide_dew_point_,
                               &console_line_);
    listener_.PrintLine(console_line_);
  }

  const ScanSettings& settings_;
  ScanListener& listener_;
  ScanResult result_;
  DateTime cursor_;    // compared with LastMeasureTime as a date-time value
  int64_t cursor_ms_;  // the same, as the slot search moves it
  MeasureTimeText time_text_;
  // Refilled for every line, keeping their memory.
  AsciiTemperatureGroup group_;
  std::u16string console_line_;
  std::u16string wide_time_;
  std::u16string wide_temperature_;
  std::u16string wide_dew_point_;
};

}  // namespace

ScanResult ScanReports(ReportLines& lines, const ScanSettings& settings,
                       ScanListener& listener) {
  Scan scan(settings, listener);
  FieldViews<char> ascii_fields;
  FieldViews<char16_t> text_fields;
  ReportLines::Line line;
  // The last line is never visited: the writer may still be adding it.
  if (!lines.Previous(&line)) return scan.result();
  while (lines.Previous(&line)) {
    const bool go_on = line.IsAscii ? scan.Visit(line.Ascii, ascii_fields)
                                    : scan.Visit(line.Text, text_fields);
    if (!go_on) break;
  }
  return scan.result();
}

}  // namespace tevo
