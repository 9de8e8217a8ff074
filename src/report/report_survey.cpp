/*
 * Diagnoses a report file in two independent ways. FindHiddenContent scans raw bytes and turns the
 * offsets of ill-formed UTF-8 and of a zero character into line numbers. SurveyReports and
 * CountRemainingLines instead draw lines from a ReportFile, last line first, and use them up. A
 * survey therefore needs a ReportFile from which no line has been taken, or its line total and
 * first_visited are off.
 */
#include "report/report_survey.h"

#include <algorithm>

#include "common/text.h"

namespace tevo {
namespace {

// The line that `offset` lies in, counting CR LF, LF and CR as one break.
template <typename Unit>
int LineAt(std::basic_string_view<Unit> units, size_t offset) {
  int line = 1;
  for (size_t i = 0; i < offset && i < units.size(); ++i) {
    if (units[i] == Unit('\n') ||
        (units[i] == Unit('\r') &&
         (i + 1 >= units.size() || units[i + 1] != Unit('\n')))) {
      ++line;
    }
  }
  return line;
}

int64_t MinuteOfMonth(const TimeGroup& time) {
  return (int64_t{time.Day} * 24 + time.Hour) * 60 + time.Minute;
}

}  // namespace

HiddenContent FindHiddenContent(std::string_view bytes) {
  HiddenContent hidden;
  const bool little = bytes.starts_with("\xFF\xFE");
  if (little || bytes.starts_with("\xFE\xFF")) {
    std::u16string units;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      const auto first = static_cast<unsigned char>(bytes[i]);
      const auto second = static_cast<unsigned char>(bytes[i + 1]);
      units.push_back(static_cast<char16_t>(little ? first | (second << 8)
                                                   : (first << 8) | second));
    }
    const size_t zero = units.find(u'\0');
    if (zero != units.npos) {
      hidden.zero_line = LineAt<char16_t>(units, zero);
    }
    return hidden;
  }
  const size_t begin = bytes.starts_with(kUtf8Mark) ? kUtf8Mark.size() : 0;
  const std::string_view text = bytes.substr(begin);
  for (size_t i = 0; i < text.size();) {
    const size_t length = Utf8SequenceLength(text.substr(i));
    if (length == 0) {
      // The offset counts the byte-order mark, as it is a place in the file; the line is counted
      // in the text after it.
      hidden.ill_formed_offset = begin + i;
      hidden.ill_formed_line = LineAt(text, i);
      break;
    }
    i += length;
  }
  // Searches the whole text, even past an ill-formed byte, so both findings can be set.
  const size_t zero = text.find('\0');
  if (zero != text.npos) hidden.zero_line = LineAt(text, zero);
  return hidden;
}

ReportSurvey SurveyReports(ReportFile& file, int slot_minutes) {
  // From the last line up; numbered once the count is known.
  struct Seen {
    bool readable;
    TimeGroup time;
    std::u16string text;
  };
  std::vector<Seen> seen;
  ReportFile::Line line;
  while (file.Previous(&line)) {
    Seen entry;
    entry.readable = line.is_ascii
                         ? TryReadTimeGroup(ReportBody(line.ascii), &entry.time)
                         : TryReadTimeGroup(ReportBody(line.text), &entry.time);
    if (!entry.readable) {
      // Copied because the views in `line` do not outlive later calls of Previous.
      entry.text =
          line.is_ascii ? Ascii(line.ascii) : std::u16string(line.text);
    }
    seen.push_back(std::move(entry));
  }
  ReportSurvey survey;
  survey.lines = static_cast<int>(seen.size());
  if (seen.size() >= 2 && seen[1].readable) survey.first_visited = seen[1].time;
  const Seen* lower = nullptr;
  for (size_t i = 0; i < seen.size(); ++i) {
    const Seen& entry = seen[i];
    if (!entry.readable) {
      survey.unreadable.push_back(
          {survey.lines - static_cast<int>(i), entry.text});
      // Only direct neighbours are paired, so an unreadable line breaks the chain.
      lower = nullptr;
      continue;
    }
    ++survey.readable;
    if (slot_minutes > 0 && entry.time.Minute % slot_minutes != 0) {
      ++survey.off_grid;
    }
    if (lower != nullptr) {
      // Reports of a feed lie days apart at most; across a month's end the
      // day of the month starts again.
      constexpr int64_t kHalfMonth = 15 * 24 * 60;
      int64_t step = MinuteOfMonth(lower->time) - MinuteOfMonth(entry.time);
      // Adds 31 days: from day 31 23:30 down to day 1 00:00, 1440 - 46050 = -44610 becomes 30, a
      // step forward. After a shorter month the step is days too long, but its sign holds.
      if (step < -kHalfMonth) step += 2 * kHalfMonth + 24 * 60;
      if (step > kHalfMonth) step -= 2 * kHalfMonth + 24 * 60;
      if (step < 0) ++survey.going_back;
      if (step > 0) ++survey.going_forward;
    }
    lower = &entry;
  }
  // Gathered from the bottom up; reversed so that line numbers ascend.
  std::reverse(survey.unreadable.begin(), survey.unreadable.end());
  return survey;
}

int CountRemainingLines(ReportFile& file) {
  int count = 0;
  ReportFile::Line line;
  while (file.Previous(&line)) ++count;
  return count;
}

}  // namespace tevo
