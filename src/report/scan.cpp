#include "report/scan.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "common/fast_bytes.h"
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
    const int64_t minute = ms_of_day / 60'000;
    const int64_t below_minute = ms_of_day - minute * 60'000;
    if (text_.empty() || day != day_ || below_minute != below_minute_) {
      const std::u16string text = TimestampText(FromMsCount(slot_ms));
      text_.assign(text.begin(), text.end());
    } else if (minute != minute_) {
      // Only the hour and minute differ.
      const auto minute_of_day = static_cast<unsigned>(minute);
      PutTwoDigits(minute_of_day / 60, &text_[TimestampLayout::kHour]);
      PutTwoDigits(minute_of_day % 60, &text_[TimestampLayout::kMinute]);
    }
    day_ = day;
    minute_ = minute;
    below_minute_ = below_minute;
  }

 private:
  std::string text_;  // empty until a slot has matched
  int64_t day_ = 0;
  int64_t minute_ = 0;  // of the day
  int64_t below_minute_ = 0;
};

// The stop rule's test, whether a slot lies after LastMeasureTime, compared
// as date-time values. From 1899-12-30 on these grow with the linear
// milliseconds, so there one comparison of counts does; before it, where
// a value's time of day counts backwards, the slot is converted.
class AfterLastMeasure {
 public:
  explicit AfterLastMeasure(DateTime last) : last_(last) {
    // Years beyond 9999 are never stored; the count would not hold them.
    if (last >= 0 && last < 3'000'000) {
      first_after_ms_ = std::max<int64_t>(0, ToMsCount(last));
      while (first_after_ms_ > 0 && FromMsCount(first_after_ms_ - 1) > last) {
        --first_after_ms_;
      }
      while (!(FromMsCount(first_after_ms_) > last)) ++first_after_ms_;
    }
  }

  bool operator()(int64_t slot_ms) const {
    if (slot_ms >= 0) {
      if (first_after_ms_ >= 0) return slot_ms >= first_after_ms_;
      if (last_ < 0) return true;
    }
    return FromMsCount(slot_ms) > last_;
  }

 private:
  DateTime last_;
  int64_t first_after_ms_ = -1;  // the first count after it, when known
};

// The lines from the second-to-last upward, and a look at the line above
// the one visited, which the check of a gap or of the order needs before
// that line's turn. What the look read of the line above, its body and
// time group, is kept for its own visit, which so reads them once.
class Walk {
 public:
  explicit Walk(ReportFile& lines) : lines_(lines) {}

  // A line's body (as its place in the line), time group, and where its
  // field 2 starts in the body, read without raising.
  struct TimeFields {
    size_t body_start = 0;
    size_t body_size = 0;
    TimeGroup time;
    size_t rest = 0;
  };

  // Moves to the line above; false when none is left.
  bool Next() {
    if (looked_above_) {
      looked_above_ = false;
      if (!has_above_) return false;
      current_ = above_;
      current_fields_ = above_fields_;
      current_read_ = above_read_ == Reading::kRead;
      return true;
    }
    current_read_ = false;
    return lines_.Previous(&current_);
  }

  // The line visited: ASCII as its bytes, any other as UTF-16 text.
  template <typename Char>
  std::basic_string_view<Char> Current() const {
    if constexpr (std::is_same_v<Char, char>) {
      return current_.ascii;
    } else {
      return current_.text;
    }
  }
  bool CurrentIsAscii() const { return current_.is_ascii; }

  // The fields of the line visited, where the look at it as the line above
  // read them; null where it did not, or they could not be read.
  const TimeFields* CurrentFields() const {
    return current_read_ ? &current_fields_ : nullptr;
  }

  // The line above the one visited, or null at the top of the file. A
  // visited line that is not ASCII is copied first, since reading the next
  // line may reuse its memory; Current gives the copy from then on. One of
  // ASCII stays where it is through that read.
  const ReportFile::Line* Above() {
    if (!looked_above_) {
      if (!current_.is_ascii) {
        kept_text_.assign(current_.text);
        current_.text = kept_text_;
      }
      has_above_ = lines_.Previous(&above_);
      above_read_ = Reading::kNotYet;
      looked_above_ = true;
    }
    return has_above_ ? &above_ : nullptr;
  }

  // The time group of the line above (Above must not be null); false when
  // it cannot be read.
  bool AboveTime(TimeGroup* time) {
    if (above_read_ == Reading::kNotYet) {
      above_read_ = above_.is_ascii ? ReadAhead(above_.ascii, &above_fields_)
                                    : ReadAhead(above_.text, &above_fields_);
    }
    *time = above_fields_.time;
    return above_read_ == Reading::kRead;
  }

 private:
  enum class Reading { kNotYet, kRead, kUnreadable };

  template <typename Char>
  static Reading ReadAhead(std::basic_string_view<Char> line,
                           TimeFields* fields) {
    const std::basic_string_view<Char> body = ReportBody(line);
    fields->body_start = static_cast<size_t>(body.data() - line.data());
    fields->body_size = body.size();
    return TryReadTimeGroup(body, &fields->time, &fields->rest)
               ? Reading::kRead
               : Reading::kUnreadable;
  }

  ReportFile& lines_;
  ReportFile::Line current_;
  ReportFile::Line above_;
  bool looked_above_ = false;
  bool has_above_ = false;
  TimeFields current_fields_;
  bool current_read_ = false;
  TimeFields above_fields_;
  Reading above_read_ = Reading::kNotYet;
  std::u16string kept_text_;
};

class Scan {
 public:
  Scan(const ScanSettings& settings, ScanListener& listener)
      : settings_(settings),
        listener_(listener),
        cursor_ms_(ToMsCount(settings.SlotCursor)),
        last_measure_ms_(ToMsCount(settings.LastMeasureTime)),
        search_(settings.SlotMinutes),
        after_last_measure_(settings.LastMeasureTime),
        ascii_template_(AsciiTemplate::Of(settings.Template)) {}

  // Visits the line the walk stands on; returns false when the stop rule
  // ends the scan. The console lines made from an ASCII line are ASCII
  // too, and are made as bytes.
  bool Visit(Walk& walk) {
    return walk.CurrentIsAscii() ? Visit<char>(walk) : Visit<char16_t>(walk);
  }

  const ScanResult& result() const { return result_; }

 private:
  template <typename Char>
  bool Visit(Walk& walk) {
    std::basic_string_view<Char> line = walk.Current<Char>();
    if (settings_.ShowInfo) PrintLine(line);
    std::basic_string_view<Char> body;
    size_t rest = 0;
    TimeGroup time;
    if (const Walk::TimeFields* ahead = walk.CurrentFields()) {
      body = line.substr(ahead->body_start, ahead->body_size);
      time = ahead->time;
      rest = ahead->rest;
    } else {
      body = ReportBody(line);
      time = ReadTimeGroup(body, &rest);
    }
    // The line is copied when the line above is looked at, which reading
    // that one needs; the body stays at the same place in the copy.
    const size_t body_start = static_cast<size_t>(body.data() - line.data());
    std::optional<int64_t> slot = search_.SeekSlot(cursor_ms_, time);
    if (!slot) {
      slot = search_.SeekSlotAfterGap(cursor_ms_, time);
      if (slot && !GapConfirmed(walk, *slot)) slot.reset();
      line = walk.Current<Char>();
    }
    if (!slot) {
      // Neither its day nor, after a gap, an earlier one: a late
      // correction, a report off the slots, or one from ahead of the file
      // time. Dated by another report's slot it would be wrong, so it is
      // passed over and the cursor stays for the next.
      listener_.PassedOver(time);
      if (settings_.ShowInfo) {
        PrintAbout("No observation slot found for ", line);
      }
      return true;
    }
    if (placed_any_ && *slot == cursor_ms_) {
      // A line the feed repeated, or an original above its correction: the
      // line below it came later and stands, so the slot keeps one value.
      if (settings_.ShowInfo) {
        PrintAbout("Slot already taken by a newer report: ", line);
      }
      return true;
    }
    if (OutOfOrder(walk, *slot)) {
      // Placing it would move the cursor past the line above, which then
      // (and every line between) would find no slot.
      line = walk.Current<Char>();
      listener_.PassedOver(time);
      if (settings_.ShowInfo) PrintAbout("Report out of order: ", line);
      return true;
    }
    line = walk.Current<Char>();
    body = line.substr(body_start, body.size());
    placed_any_ = true;
    cursor_ms_ = *slot;
    time_text_.Set(cursor_ms_);

    if (!after_last_measure_(cursor_ms_)) {
      result_.StopAtLastMeasure = cursor_ms_ == last_measure_ms_;
      if (result_.StopAtLastMeasure) {
        result_.StopLine = Utf16Of(line);
        result_.StopLineAbove = TextAbove(walk);
      }
      if (settings_.ShowInfo) {
        listener_.PrintAsciiLine(
            "No new data or all data was seen earlier, exiting.");
      }
      return false;
    }

    if (!FindTemperatureGroup(body, rest, &group_)) {
      if (settings_.ShowInfo) {
        PrintAbout("No temperature / dew point data found for ", line);
      }
      return true;
    }
    if (settings_.ShowInfo) {
      const std::basic_string_view<Char> field =
          body.substr(group_.FieldStart, group_.FieldSize);
      if constexpr (std::is_same_v<Char, char>) {
        // The commonest console lines are built where the console's lines
        // go.
        InPlace out(listener_, field.size() + kDecimalSize +
                                   group_.TemperatureText.size() +
                                   group_.DewPointText.size() + 6);
        out.Put(field);
        out.PutSeparator();
        out.PutDecimal(group_.SlashPos);
        PutTexts(&out);
        out.Print();
      } else {
        char digits[kDecimalSize];
        const auto end =
            std::to_chars(digits, digits + sizeof digits, group_.SlashPos).ptr;
        const std::string_view slash_pos(digits,
                                         static_cast<size_t>(end - digits));
        std::basic_string<Char>& out = LineOf<Char>();
        out.assign(field);
        AppendAscii(", ", &out);
        AppendAscii(slash_pos, &out);
        AppendTexts(&out);
        PrintLine(std::basic_string_view<Char>(out));
      }
    }
    if (settings_.ShowData) {
      InPlace out(listener_, time_text_.text().size() +
                                 group_.TemperatureText.size() +
                                 group_.DewPointText.size() + 4);
      out.Put(time_text_.text());
      PutTexts(&out);
      out.Print();
    }
    if (settings_.ShowInfo) PrintOutputLine();
    listener_.AddMeasurement(time_text_.text(), group_.TemperatureText,
                             group_.DewPointText);
    if (!result_.FoundAny) {
      result_.FoundAny = true;
      result_.NewestMeasureTime = FromMsCount(cursor_ms_);
      result_.NewestLine = Utf16Of(line);
      result_.NewestLineAbove = TextAbove(walk);
    }
    return true;
  }

  // The text of the line above the one visited (which the next visit reads
  // anyway), for telling a file that goes on from the reports taken from
  // one rewritten since.
  static std::optional<std::u16string> TextAbove(Walk& walk) {
    const ReportFile::Line* above = walk.Above();
    if (above == nullptr) return std::nullopt;
    return above->is_ascii ? Utf16Of(above->ascii)
                           : std::u16string(above->text);
  }

  static std::u16string Utf16Of(std::string_view ascii) {
    return std::u16string(ascii.begin(), ascii.end());
  }
  static std::u16string Utf16Of(std::u16string_view text) {
    return std::u16string(text);
  }

  // Whether the line above the one to be placed in `slot` belongs to a
  // slot after it and not after the cursor: an old report logged again
  // below newer ones, or a correction stored less than a day late. A line
  // above whose time group cannot be read puts nothing out of order.
  bool OutOfOrder(Walk& walk, int64_t slot) {
    if (slot == cursor_ms_) return false;  // no slot lies between
    const ReportFile::Line* above = walk.Above();
    if (above == nullptr) return false;
    TimeGroup time;
    return walk.AboveTime(&time) &&
           search_.MatchesSlotBetween(slot, cursor_ms_, time);
  }

  // Whether the feed goes on from `slot`, where a report would be placed
  // after a gap: the report above it, the next to visit, is placed within
  // the day before that slot, or there is none. A line above whose time
  // group cannot be read confirms nothing; its own visit says why.
  bool GapConfirmed(Walk& walk, int64_t slot) {
    const ReportFile::Line* above = walk.Above();
    if (above == nullptr) return true;
    TimeGroup time;
    return walk.AboveTime(&time) && search_.SeekSlot(slot, time).has_value();
  }

  void PrintLine(std::u16string_view text) { listener_.PrintLine(text); }
  void PrintLine(std::string_view ascii) { listener_.PrintAsciiLine(ascii); }

  // A console line that says what became of a report: `what`, then the
  // report line as it stands.
  template <typename Char>
  void PrintAbout(std::string_view what, std::basic_string_view<Char> line) {
    std::basic_string<Char>& out = LineOf<Char>();
    out.clear();
    AppendAscii(what, &out);
    out.append(line);
    PrintLine(std::basic_string_view<Char>(out));
  }

  // The console line to build, of the kind of the report line.
  template <typename Char>
  std::basic_string<Char>& LineOf() {
    if constexpr (std::is_same_v<Char, char>) {
      return ascii_line_;
    } else {
      return console_line_;
    }
  }

  template <typename Char>
  static void AppendAscii(std::string_view ascii,
                          std::basic_string<Char>* line) {
    if constexpr (std::is_same_v<Char, char>) {
      line->append(ascii);
    } else {
      line->append(ascii.begin(), ascii.end());
    }
  }

  // The most characters of an int32_t in decimal.
  static constexpr size_t kDecimalSize = 11;

  // A console line of ASCII written in the room the listener gives, of at
  // most the size it is made with.
  class InPlace {
   public:
    InPlace(ScanListener& listener, size_t size)
        : listener_(listener),
          start_(listener.AsciiLineRoom(size)),
          at_(start_) {}
    void Put(std::string_view text) {
      at_ = CopyShort(at_, text.data(), text.size());
    }
    void PutDecimal(int32_t value) {
      at_ = std::to_chars(at_, at_ + kDecimalSize, value).ptr;
    }
    void PutSeparator() {
      std::memcpy(at_, ", ", 2);
      at_ += 2;
    }
    void Print() {
      listener_.PrintAsciiLineInRoom(static_cast<size_t>(at_ - start_));
    }

   private:
    ScanListener& listener_;
    char* const start_;
    char* at_;
  };

  // ", " and the temperature, ", " and the dew point.
  void PutTexts(InPlace* out) const {
    out->PutSeparator();
    out->Put(group_.TemperatureText);
    out->PutSeparator();
    out->Put(group_.DewPointText);
  }

  // ", " and the temperature, ", " and the dew point.
  template <typename Char>
  void AppendTexts(std::basic_string<Char>* line) const {
    AppendAscii(", ", line);
    AppendAscii(group_.TemperatureText, line);
    AppendAscii(", ", line);
    AppendAscii(group_.DewPointText, line);
  }

  // The output line as the console shows it: of an ASCII template, joined
  // as bytes; of any other, rendered from UTF-16 texts. The widened texts
  // are kept, like the console lines, from line to line.
  void PrintOutputLine() {
    const std::string& time = time_text_.text();
    if (ascii_template_) {
      const std::string_view texts[] = {
          {}, time, group_.TemperatureText, group_.DewPointText};
      const AsciiTemplate::Variant& variant =
          ascii_template_->variant(time.empty());
      InPlace out(listener_, variant.own_size + variant.uses[1] * time.size() +
                                 variant.uses[2] * texts[2].size() +
                                 variant.uses[3] * texts[3].size());
      for (const AsciiPart& part : variant.parts) {
        out.Put(part.content == LineTemplate::Content::kOwnText
                    ? std::string_view(part.text)
                    : texts[static_cast<int>(part.content)]);
      }
      out.Print();
      return;
    }
    wide_time_.assign(time.begin(), time.end());
    wide_temperature_.assign(group_.TemperatureText.begin(),
                             group_.TemperatureText.end());
    wide_dew_point_.assign(group_.DewPointText.begin(),
                           group_.DewPointText.end());
    console_line_.clear();
    settings_.Template.RenderLine(wide_time_, wide_temperature_,
                                  wide_dew_point_, &console_line_);
    listener_.PrintLine(console_line_);
  }

  // A template's parts with their texts as bytes, when all are ASCII.
  struct AsciiPart {
    LineTemplate::Content content;
    std::string text;
  };
  class AsciiTemplate {
   public:
    // The parts for one kind of time text, and what a line's length is
    // made of: the template's own bytes and how often each text of the
    // measurement comes in (by Content), so that the room for a line is
    // known without a pass over its parts.
    struct Variant {
      std::vector<AsciiPart> parts;
      size_t own_size = 0;
      size_t uses[4] = {};
    };

    static std::optional<AsciiTemplate> Of(const LineTemplate& line_template) {
      AsciiTemplate ascii;
      if (!Narrow(line_template.Parts(false), &ascii.with_time_) ||
          !Narrow(line_template.Parts(true), &ascii.without_time_)) {
        return std::nullopt;
      }
      return ascii;
    }
    const Variant& variant(bool empty_time_text) const {
      return empty_time_text ? without_time_ : with_time_;
    }

   private:
    static bool Narrow(const std::vector<LineTemplate::Part>& parts,
                       Variant* ascii) {
      for (const LineTemplate::Part& part : parts) {
        for (const char16_t c : part.text) {
          if (c >= 0x80) return false;
        }
        ascii->parts.push_back(
            {part.content, std::string(part.text.begin(), part.text.end())});
        ascii->own_size += part.text.size();
        ++ascii->uses[static_cast<int>(part.content)];
      }
      return true;
    }

    Variant with_time_;
    Variant without_time_;
  };

  const ScanSettings& settings_;
  ScanListener& listener_;
  ScanResult result_;
  int64_t cursor_ms_;  // where the slot search stands, in linear ms
  // Once a report is placed, the cursor is its slot and no longer free.
  bool placed_any_ = false;
  int64_t last_measure_ms_;
  const SlotSearch search_;
  const AfterLastMeasure after_last_measure_;
  const std::optional<AsciiTemplate> ascii_template_;
  MeasureTimeText time_text_;
  // Refilled for every line, keeping their memory.
  AsciiTemperatureGroup group_;
  std::string ascii_line_;
  std::u16string console_line_;
  std::u16string wide_time_;
  std::u16string wide_temperature_;
  std::u16string wide_dew_point_;
};

}  // namespace

char* ScanListener::AsciiLineRoom(size_t size) {
  room_.resize(size);
  return room_.data();
}

void ScanListener::PrintAsciiLineInRoom(size_t size) {
  PrintAsciiLine(std::string_view(room_.data(), size));
}

ScanResult ScanReports(ReportFile& lines, const ScanSettings& settings,
                       ScanListener& listener) {
  Scan scan(settings, listener);
  Walk walk(lines);
  // The last line is never visited: the writer may still be adding it.
  if (!walk.Next()) return scan.result();
  while (walk.Next()) {
    listener.Visiting();
    if (!scan.Visit(walk)) break;
  }
  return scan.result();
}

}  // namespace tevo
