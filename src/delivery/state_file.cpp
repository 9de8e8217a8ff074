/*
 * Turns a StateRecord into lines of UTF-8 text and back, and derives the path of the state file
 * from that of the settings file. StateText and ParseState share the key constants, so a key has
 * the same spelling in both directions. Nothing here touches the disk; the caller reads and writes
 * the text. ParseState builds its record line by line but hands it out only once the whole text
 * has passed, so a damaged text never yields half a record.
 */
#include "delivery/state_file.h"

#include <cstdio>

#include "common/text.h"
#include "output/timestamp_text.h"

namespace tevo {
namespace {

constexpr std::string_view kVersionLine = "tevo-state 1";

// The keys of the record's lines, each "key value".
constexpr std::string_view kTextKey = "last-measure-time-text";
constexpr std::string_view kTimeKey = "last-measure-time";
constexpr std::string_view kLocaleKey = "locale";
constexpr std::string_view kNewestLineKey = "newest-line";
// The line directly above the newest taken, or that there is none.
constexpr std::string_view kLineAboveKey = "newest-line-above";
constexpr std::string_view kAtTopKey = "newest-line-at-top";
constexpr std::string_view kStandInKey = "settings-stand-in";
constexpr std::string_view kPreviousTextKey = "previous-last-measure-time-text";

// The value must hold no line break, since ParseState ends a line at the first one. Blanks in it
// are kept.
void AddLine(std::string_view key, std::string_view value, std::string* text) {
  text->append(key);
  text->push_back(' ');
  text->append(value);
  text->push_back('\n');
}

// "YYYY-MM-DDThh:mm:ss.mmmZ", as TimestampText writes it.
std::optional<DateTime> ParseTimestamp(std::string_view text) {
  CalendarFields fields;
  char end = 0;
  // The form is exactly 24 characters: 10 for the date, the T, 12 for the time and the Z. The
  // scan's widths are only upper limits, so a number with fewer digits can still give all eight
  // conversions; the comparison below catches that. The copy supplies the terminating null that
  // sscanf needs.
  if (text.size() != 24 ||
      std::sscanf(std::string(text).c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3d%c",
                  &fields.year, &fields.month, &fields.day, &fields.hour,
                  &fields.minute, &fields.second, &fields.millisecond,
                  &end) != 8 ||
      end != 'Z') {
    return std::nullopt;
  }
  const DateTime value = FromFields(fields);
  // Only a text that the value gives back: no month 13, no 25 o'clock.
  if (ToUtf8(TimestampText(value)) != text) return std::nullopt;
  return value;
}

}  // namespace

std::u16string StatePathOf(std::u16string_view settings_path, PathStyle style) {
  // The colon counts on Windows so that a drive-relative "C:a.ini" becomes "C:.a.ini.tevo-state",
  // with the drive kept in front.
  const std::u16string_view separators =
      style == PathStyle::kWindows ? u"/\\:" : u"/";
  const size_t last = settings_path.find_last_of(separators);
  const size_t name_start = last == std::u16string_view::npos ? 0 : last + 1;
  return std::u16string(settings_path.substr(0, name_start)) + u"." +
         std::u16string(settings_path.substr(name_start)) + u".tevo-state";
}

std::string StateText(const StateRecord& record) {
  std::string text(kVersionLine);
  text.push_back('\n');
  AddLine(kTextKey, ToUtf8(record.LastMeasureTimeText), &text);
  AddLine(kTimeKey, ToUtf8(TimestampText(record.LastMeasureTime)), &text);
  AddLine(kLocaleKey, ToUtf8(record.Locale), &text);
  AddLine(kNewestLineKey, ToUtf8(record.NewestLine), &text);
  // Three cases stay distinct: no line at all for unknown, the at-top key for a known absence, and
  // otherwise the text, which may itself be empty.
  if (record.NewestLineAboveKnown) {
    if (record.NewestLineAbove) {
      AddLine(kLineAboveKey, ToUtf8(*record.NewestLineAbove), &text);
    } else {
      AddLine(kAtTopKey, "", &text);
    }
  }
  if (record.SettingsStandIn) {
    AddLine(kStandInKey, ToUtf8(*record.SettingsStandIn), &text);
    AddLine(kPreviousTextKey, ToUtf8(record.PreviousText), &text);
  }
  return text;
}

std::optional<StateRecord> ParseState(std::string_view text) {
  if (!IsWellFormedUtf8(text)) return std::nullopt;
  StateRecord record;
  bool has_version = false;
  bool has_text = false;
  bool has_time = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    // A last line without its line break was cut short.
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (!has_version) {
      if (line != kVersionLine) return std::nullopt;
      has_version = true;
      continue;
    }
    // Only the first blank separates, so later ones belong to the value. Without a blank, the
    // whole line is the key and the value is empty.
    const size_t blank = line.find(' ');
    const std::string_view key = line.substr(0, blank);
    const std::string_view value = blank == std::string_view::npos
                                       ? std::string_view()
                                       : line.substr(blank + 1);
    if (key == kTextKey) {
      record.LastMeasureTimeText = FromUtf8(value);
      has_text = true;
    } else if (key == kTimeKey) {
      const std::optional<DateTime> time = ParseTimestamp(value);
      if (!time) return std::nullopt;
      record.LastMeasureTime = *time;
      has_time = true;
    } else if (key == kLocaleKey) {
      record.Locale = FromUtf8(value);
    } else if (key == kNewestLineKey) {
      record.NewestLine = FromUtf8(value);
    } else if (key == kLineAboveKey) {
      record.NewestLineAbove = FromUtf8(value);
      record.NewestLineAboveKnown = true;
    } else if (key == kAtTopKey) {
      record.NewestLineAbove.reset();
      record.NewestLineAboveKnown = true;
    } else if (key == kStandInKey) {
      record.SettingsStandIn = FromUtf8(value);
    } else if (key == kPreviousTextKey) {
      record.PreviousText = FromUtf8(value);
    }
  }
  // The other fields may be missing and keep their defaults. An empty text fails here, as it has
  // no version line.
  if (!has_version || !has_text || !has_time) return std::nullopt;
  return record;
}

}  // namespace tevo
