#include "output/regional_text.h"

#include <cstdint>
#include <optional>

#include "common/fast_bytes.h"
#include "common/text.h"
#include "common/unicode_tables.h"

// Choices made where regional texts leave room, as settled here:
//
// - A lone last digit after the date (such as "30.12.2023 9"): there is no
//   special case; the digit is read as the hour, like any time after a date.
// - Era calendars: RegionalFormats carries no era data, and no source of it
//   (the POSIX mapping ignores the E modifier and writes Gregorian years).
//   Era elements ("g", "gg", "e", "ee") are not elements here: their letters
//   are written as themselves; "e" still sets the year-first order when the
//   text is read.
// - Weekday names in a short date pattern ("ddd", "dddd"): a name before
//   the date is skipped with all text before the first digit, and the
//   "d"s of a name do not count when the order of the fields is taken from
//   the pattern (so "dddd, M/d/yyyy" is month first). After the date the
//   reading looks for the next digit anyway, so a name there is passed
//   over, and a designator before the hour is found right after the blank
//   before it. The system's own texts therefore read back, unless a name
//   after the date begins with a designator.
// - Names of months ("mmm", "mmmm") are written but cannot be read back; the
//   POSIX mapping never puts them in a pattern.
// - Case: letters of designators compare through FoldCase (simple Unicode
//   case folding from a fixed table), unless the platform gives the user's
//   locale's own comparison (RegionalFormats::EqualIgnoringCase).

namespace tevo {
namespace {

// ---------------------------------------------------------------- writing

bool IsLetter(char16_t c, char16_t lower) {
  return c == lower || c == lower - (u'a' - u'A');
}

// Number of code units from `i` that are the (case-insensitive) letter.
size_t RunLength(std::u16string_view pattern, size_t i, char16_t lower) {
  size_t n = 0;
  while (i + n < pattern.size() && IsLetter(pattern[i + n], lower)) ++n;
  return n;
}

bool IsAmPmAt(std::u16string_view pattern, size_t i) {
  static constexpr char16_t kAmPm[] = u"ampm";
  if (pattern.size() - i < 4) return false;
  for (size_t k = 0; k < 4; ++k) {
    if (!IsLetter(pattern[i + k], kAmPm[k])) return false;
  }
  return true;
}

// Whether the pattern holds the designator element (outside quoted text):
// its hours are then on the 12-hour clock.
bool HoldsAmPm(std::u16string_view pattern) {
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char16_t c = pattern[i];
    if (c == u'"' || c == u'\'') {
      const size_t close = pattern.find(c, i + 1);
      if (close == pattern.npos) return false;
      i = close;
    } else if (IsAmPmAt(pattern, i)) {
      return true;
    }
  }
  return false;
}

void AppendNumber(int value, int min_digits, std::u16string* out) {
  std::u16string digits = DecimalText(value);
  if (digits.size() < static_cast<size_t>(min_digits)) {
    out->append(static_cast<size_t>(min_digits) - digits.size(), u'0');
  }
  out->append(digits);
}

// The day of the week, 0 for Sunday.
int DayOfWeek(const CalendarFields& f) {
  // 1899-12-30 was a Saturday.
  const int64_t day = SplitDateTime(FromFields({f.year, f.month, f.day})).day;
  return static_cast<int>(((day + 6) % 7 + 7) % 7);
}

// Writes the elements of `pattern`. Runs longer or shorter than the usual
// elements: five or more "d" write the day name, three or
// more "h" the hour with two digits, one "s" the second without a leading
// zero, one "m" after an hour element the minute without one.
// `time_pattern` allows "m" and "mm" to be the minute (after an hour
// element); in a short date pattern they are always the month.
void WritePattern(std::u16string_view pattern, bool time_pattern,
                  const CalendarFields& f, const RegionalFormats& formats,
                  std::u16string* out) {
  const bool twelve_hour = HoldsAmPm(pattern);
  bool after_hour = false;  // the last letter element was an hour element
  size_t i = 0;
  while (i < pattern.size()) {
    const char16_t c = pattern[i];
    if (c == u'"' || c == u'\'') {
      const size_t close = pattern.find(c, i + 1);
      const size_t end = close == pattern.npos ? pattern.size() : close;
      out->append(pattern.substr(i + 1, end - i - 1));
      i = close == pattern.npos ? end : end + 1;
      continue;
    }
    if (IsAmPmAt(pattern, i)) {
      out->append(f.hour < 12 ? formats.AmDesignator : formats.PmDesignator);
      after_hour = false;
      i += 4;
      continue;
    }
    if (IsLetter(c, u'd')) {
      const size_t n = RunLength(pattern, i, u'd');
      if (n <= 2) {
        AppendNumber(f.day, static_cast<int>(n), out);
      } else if (n == 3) {
        out->append(
            formats.DayAbbreviations[static_cast<size_t>(DayOfWeek(f))]);
      } else {
        out->append(formats.DayNames[static_cast<size_t>(DayOfWeek(f))]);
      }
      after_hour = false;
      i += n;
    } else if (IsLetter(c, u'm')) {
      const size_t n = RunLength(pattern, i, u'm');
      if (time_pattern && after_hour && n <= 2) {
        AppendNumber(f.minute, static_cast<int>(n), out);
      } else if (n <= 2) {
        AppendNumber(f.month, static_cast<int>(n), out);
      } else if (n == 3) {
        out->append(
            formats.MonthAbbreviations[static_cast<size_t>(f.month - 1)]);
      } else {
        out->append(formats.MonthNames[static_cast<size_t>(f.month - 1)]);
      }
      after_hour = false;
      i += n;
    } else if (IsLetter(c, u'y')) {
      const size_t n = RunLength(pattern, i, u'y');
      if (n <= 2) {
        AppendNumber(f.year % 100, 2, out);
      } else {
        AppendNumber(f.year, 4, out);
      }
      after_hour = false;
      i += n;
    } else if (IsLetter(c, u'h')) {
      const size_t n = RunLength(pattern, i, u'h');
      int hour = f.hour;
      if (twelve_hour) hour = hour % 12 == 0 ? 12 : hour % 12;
      AppendNumber(hour, n >= 2 ? 2 : 1, out);
      after_hour = true;
      i += n;
    } else if (IsLetter(c, u's')) {
      const size_t n = RunLength(pattern, i, u's');
      AppendNumber(f.second, n >= 2 ? 2 : 1, out);
      after_hour = false;
      i += n;
    } else {
      if (c == u'/') {
        out->push_back(formats.DateSeparatorChar);
      } else if (c == u':') {
        out->push_back(formats.TimeSeparatorChar);
      } else {
        out->push_back(c);
      }
      ++i;
    }
  }
}

// ---------------------------------------------------------------- reading

class Reader {
 public:
  Reader(std::u16string_view text, const RegionalFormats& formats,
         int current_year)
      : text_(text), formats_(formats), current_year_(current_year) {}

  std::optional<DateTime> Parse() {
    // 1. Skip to the first digit.
    size_t pos = 0;
    while (pos < text_.size() && !IsDigit(text_[pos])) ++pos;
    // 2. The date, or else a time alone on 1899-12-30.
    CalendarFields date;
    if (!ReadDate(&pos, &date)) {
      CalendarFields time_alone;
      size_t time_pos = 0;
      if (!ReadTime(&time_pos, &time_alone)) return std::nullopt;
      if (time_pos != text_.size()) return std::nullopt;  // only blanks
      return FromFields(time_alone);
    }
    // 3. The next digit; without one the date is taken at midnight.
    size_t digit = pos;
    while (digit < text_.size() && !IsDigit(text_[digit])) ++digit;
    if (digit == text_.size()) return FromFields(date);
    // 4. A designator before the hour, at the stop place or after a blank.
    size_t start = digit;
    for (size_t c = pos; c < digit; ++c) {
      if ((c == pos || text_[c - 1] == u' ') && MatchDesignatorAt(c)) {
        start = c;
        break;
      }
    }
    // 5. The time; what follows it is ignored.
    CalendarFields time;
    if (!ReadTime(&start, &time)) return std::nullopt;
    // 6. The date with the time of day.
    date.hour = time.hour;
    date.minute = time.minute;
    date.second = time.second;
    date.millisecond = time.millisecond;
    return FromFields(date);
  }

 private:
  struct Designator {
    bool from_noon;
    size_t end;
  };

  void SkipBlanks(size_t* pos) const {
    while (*pos < text_.size() && text_[*pos] == u' ') ++*pos;
  }

  // Blanks, then digits while the value is below 1000 (at most 9999).
  bool ReadNumber(size_t* pos, int* value, int* digits = nullptr) const {
    SkipBlanks(pos);
    int v = 0, n = 0;
    while (*pos < text_.size() && IsDigit(text_[*pos]) && v < 1000) {
      v = v * 10 + (text_[*pos] - u'0');
      ++n;
      ++*pos;
    }
    if (n == 0) return false;
    *value = v;
    if (digits) *digits = n;
    return true;
  }

  // Blanks, then `c`; when `c` is not there the position stays after the
  // blanks.
  bool ReadSeparator(size_t* pos, char16_t c) const {
    SkipBlanks(pos);
    if (*pos < text_.size() && text_[*pos] == c) {
      ++*pos;
      return true;
    }
    return false;
  }

  bool EqualsIgnoringCaseAt(size_t pos, std::u16string_view word) const {
    if (word.empty() || text_.size() - pos < word.size()) return false;
    if (formats_.EqualIgnoringCase != nullptr) {
      return formats_.EqualIgnoringCase(text_.substr(pos, word.size()), word);
    }
    for (size_t k = 0; k < word.size(); ++k) {
      if (FoldCase(text_[pos + k]) != FoldCase(word[k])) return false;
    }
    return true;
  }

  // The designators at `pos` exactly, tried in this order.
  std::optional<Designator> MatchDesignatorAt(size_t pos) const {
    const struct {
      std::u16string_view word;
      bool from_noon;
    } kCandidates[] = {{formats_.AmDesignator, false},
                       {u"AM", false},
                       {formats_.PmDesignator, true},
                       {u"PM", true}};
    for (const auto& candidate : kCandidates) {
      if (EqualsIgnoringCaseAt(pos, candidate.word)) {
        return Designator{candidate.from_noon, pos + candidate.word.size()};
      }
    }
    return std::nullopt;
  }

  std::optional<Designator> ReadDesignator(size_t* pos) const {
    size_t p = *pos;
    SkipBlanks(&p);
    auto designator = MatchDesignatorAt(p);
    if (designator) *pos = designator->end;
    return designator;
  }

  int WindowYear(int year) const {
    const int t = current_year_ - formats_.YearWindow;
    year += t / 100 * 100;
    if (year < t) year += 100;
    return year;
  }

  enum class Order { kDayMonthYear, kYearMonthDay, kMonthDayYear };

  // The first of d, e, y and m in the short date pattern, where a weekday
  // name ("ddd", "dddd") counts as no "d".
  Order DateOrder() const {
    const std::u16string_view pattern = formats_.ShortDatePattern;
    for (size_t i = 0; i < pattern.size(); ++i) {
      const char16_t c = pattern[i];
      if (IsLetter(c, u'd')) {
        const size_t n = RunLength(pattern, i, u'd');
        if (n <= 2) return Order::kDayMonthYear;
        i += n - 1;
      } else if (IsLetter(c, u'y') || IsLetter(c, u'e')) {
        return Order::kYearMonthDay;
      } else if (IsLetter(c, u'm')) {
        return Order::kMonthDayYear;
      }
    }
    return Order::kMonthDayYear;
  }

  bool ReadDate(size_t* pos, CalendarFields* date) const {
    const char16_t separator = formats_.DateSeparatorChar;
    const Order order = DateOrder();
    int n1 = 0, n2 = 0, n3 = 0, digits1 = 0, digits3 = 0;
    if (!ReadNumber(pos, &n1, &digits1) || !ReadSeparator(pos, separator) ||
        !ReadNumber(pos, &n2)) {
      return false;
    }
    int year, month, day;
    if (ReadSeparator(pos, separator)) {
      if (!ReadNumber(pos, &n3, &digits3)) return false;
      switch (order) {
        case Order::kDayMonthYear:
          day = n1, month = n2, year = n3;
          break;
        case Order::kYearMonthDay:
          year = n1, month = n2, day = n3;
          break;
        case Order::kMonthDayYear:
        default:
          month = n1, day = n2, year = n3;
          break;
      }
      const int year_digits = order == Order::kYearMonthDay ? digits1 : digits3;
      if (year_digits <= 2) year = WindowYear(year);
    } else {
      if (order == Order::kDayMonthYear) {
        day = n1, month = n2;
      } else {
        month = n1, day = n2;
      }
      year = current_year_;
    }
    ReadSeparator(pos, separator);
    SkipBlanks(pos);
    if (!IsValidDate(year, month, day)) return false;
    *date = CalendarFields{year, month, day};
    return true;
  }

  bool ReadTime(size_t* pos, CalendarFields* time) const {
    std::optional<Designator> designator = ReadDesignator(pos);
    SkipBlanks(pos);
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    if (!ReadNumber(pos, &hour)) return false;
    if (ReadSeparator(pos, formats_.TimeSeparatorChar)) {
      if (!ReadNumber(pos, &minute)) return false;
      if (ReadSeparator(pos, formats_.TimeSeparatorChar)) {
        if (!ReadNumber(pos, &second)) return false;
        if (ReadSeparator(pos, formats_.DecimalChar)) {
          if (!ReadNumber(pos, &millisecond)) return false;
        }
      }
    }
    if (!designator) designator = ReadDesignator(pos);
    if (designator) {
      if (hour < 1 || hour > 12) return false;
      if (hour == 12) hour = 0;
      if (designator->from_noon) hour += 12;
    }
    SkipBlanks(pos);
    if (hour >= 24 || minute >= 60 || second >= 60 || millisecond >= 1000) {
      return false;
    }
    *time = CalendarFields{1899, 12, 30, hour, minute, second, millisecond};
    return true;
  }

  std::u16string_view text_;
  const RegionalFormats& formats_;
  int current_year_;
};

}  // namespace

std::u16string RegionalTimeText(DateTime value,
                                const RegionalFormats& formats) {
  const CalendarFields f = ToFields(value);
  std::u16string text;
  WritePattern(formats.ShortDatePattern, false, f, formats, &text);
  if (f.hour == 0 && f.minute == 0 && f.second == 0 && f.millisecond == 0) {
    return text;
  }
  text.push_back(u' ');
  WritePattern(formats.LongTimePattern, true, f, formats, &text);
  return text;
}

std::optional<DateTime> ParseRegionalTime(std::u16string_view text,
                                          const RegionalFormats& formats,
                                          int current_year) {
  return Reader(text, formats, current_year).Parse();
}

}  // namespace tevo
