/*
 * Turns the date, time, decimal and name strings of a POSIX locale into RegionalFormats.
 * ReadPosixLocaleItems asks the C library for the raw strings and decodes them; MapPosixLocale
 * works on those strings alone and needs no locale handle. Both D_FMT and T_FMT are first split
 * into tokens, with composite conversions such as %T expanded, so that the mapping sees only
 * single fields and the text between them. A date format that cannot be mapped leaves the defaults
 * of RegionalFormats standing, while a time format without an hour gets a fixed 24-hour pattern.
 */
#include "platform/posix_locale.h"

#include <langinfo.h>

#include <optional>
#include <string>
#include <vector>

#include "common/fast_bytes.h"
#include "common/integer_text.h"
#include "common/unicode_tables.h"
#include "platform/posix_encoding.h"

namespace tevo {

namespace {

// One token of a strftime format: a conversion (with its "-" flag) or
// literal text.
struct FormatToken {
  bool is_conversion = false;
  char16_t conversion = 0;
  bool no_padding = false;  // the "-" flag
  std::u16string literal;
};

// Extends the last token when it is literal, so two literal tokens never stand side by side, even
// where one piece comes from an expanded %D or from "%%".
void AppendLiteral(std::u16string_view text, std::vector<FormatToken>* out) {
  if (text.empty()) return;
  if (out->empty() || out->back().is_conversion) out->push_back({});
  out->back().literal.append(text);
}

// Splits a strftime format into tokens, expanding %D, %F, %T, %R and %r
// (into `t_fmt_ampm`, or "%I:%M:%S %p" when that is empty). The flags "_",
// "0", "^", "#", a field width and the E and O modifiers are ignored; "-"
// means no leading zero. %%, %n and %t are literal text.
void SplitFormat(std::u16string_view format, std::u16string_view t_fmt_ampm,
                 int depth, std::vector<FormatToken>* out) {
  size_t i = 0;
  while (i < format.size()) {
    const size_t percent = format.find(u'%', i);
    if (percent == format.npos) {
      AppendLiteral(format.substr(i), out);
      break;
    }
    AppendLiteral(format.substr(i, percent - i), out);
    size_t j = percent + 1;
    bool no_padding = false;
    while (j < format.size() &&
           (format[j] == u'_' || format[j] == u'-' || format[j] == u'0' ||
            format[j] == u'^' || format[j] == u'#')) {
      if (format[j] == u'-') no_padding = true;
      ++j;
    }
    while (j < format.size() && IsDigit(format[j])) ++j;
    // Skipping the modifier makes "%Ey" the same token as "%y".
    if (j < format.size() && (format[j] == u'E' || format[j] == u'O')) ++j;
    if (j >= format.size()) {  // a "%" at the end stays as it is
      AppendLiteral(format.substr(percent), out);
      break;
    }
    const char16_t c = format[j];
    i = j + 1;
    switch (c) {
      case u'%':
        AppendLiteral(u"%", out);
        break;
      case u'n':
        AppendLiteral(u"\n", out);
        break;
      case u't':
        AppendLiteral(u"\t", out);
        break;
      // The parts of a composite carry their own flags, so a "-" on the composite itself is lost:
      // "%-D" gives a padded month and day.
      case u'D':
        SplitFormat(u"%m/%d/%y", t_fmt_ampm, depth + 1, out);
        break;
      case u'F':
        SplitFormat(u"%Y-%m-%d", t_fmt_ampm, depth + 1, out);
        break;
      case u'T':
        SplitFormat(u"%H:%M:%S", t_fmt_ampm, depth + 1, out);
        break;
      case u'R':
        SplitFormat(u"%H:%M", t_fmt_ampm, depth + 1, out);
        break;
      // The depth check ends the recursion: with a T_FMT_AMPM of "%r", the outer %r expands to
      // "%r" at depth 1, which then becomes "%I:%M:%S %p". The other composites hold no %r, so a
      // %r below depth 0 can only come from T_FMT_AMPM.
      case u'r':
        // T_FMT_AMPM is expanded once; a %r inside it is the default.
        SplitFormat(
            t_fmt_ampm.empty() || depth > 0 ? u"%I:%M:%S %p" : t_fmt_ampm,
            t_fmt_ampm, depth + 1, out);
        break;
      // Conversions that the mapping has no use for, such as %a or %S, are kept as tokens too; the
      // callers pass over them.
      default:
        out->push_back({.is_conversion = true,
                        .conversion = c,
                        .no_padding = no_padding,
                        .literal = {}});
    }
  }
}

std::vector<FormatToken> SplitFormat(std::u16string_view format,
                                     std::u16string_view t_fmt_ampm) {
  std::vector<FormatToken> tokens;
  SplitFormat(format, t_fmt_ampm, 0, &tokens);
  return tokens;
}

// The separator between tokens `from` and `to` (exclusive): their literal
// text without blanks, when that is one code unit that is neither a letter
// nor a digit. Conversions in between add nothing.
std::optional<char16_t> SeparatorBetween(const std::vector<FormatToken>& tokens,
                                         size_t from, size_t to) {
  // For "%d. %m" the text is ". " and the result "."; for "%d de %m" two letters remain and there
  // is no separator. Only the plain space is dropped, so a tab or a no-break space counts as a
  // code unit.
  std::u16string text;
  for (size_t k = from + 1; k < to; ++k) {
    if (tokens[k].is_conversion) continue;
    for (char16_t c : tokens[k].literal) {
      if (c != u' ') text.push_back(c);
    }
  }
  if (text.size() != 1 || IsLetterOrDigit(text[0])) return std::nullopt;
  return text[0];
}

// The values index `counts` in MapDate, so they must stay 0 to 2.
enum class DateField { kDay, kMonth, kYear };

struct DateElement {
  DateField field;
  std::u16string element;  // as in a short date pattern
  size_t token;            // index in the tokens of D_FMT
};

std::optional<DateElement> DateElementOf(const FormatToken& token,
                                         size_t index) {
  if (!token.is_conversion) return std::nullopt;
  switch (token.conversion) {
    case u'd':
      return DateElement{DateField::kDay, token.no_padding ? u"d" : u"dd",
                         index};
    // %e pads with a blank, not a zero, hence the short form.
    case u'e':
      return DateElement{DateField::kDay, u"d", index};
    case u'm':
      return DateElement{DateField::kMonth, token.no_padding ? u"M" : u"MM",
                         index};
    case u'b':
    case u'h':
    case u'B':
      // A month name could not be read back: the number instead.
      return DateElement{DateField::kMonth, u"MM", index};
    case u'y':
      return DateElement{DateField::kYear, u"yy", index};
    case u'Y':
      return DateElement{DateField::kYear, u"yyyy", index};
    default:
      return std::nullopt;
  }
}

// ShortDatePattern and DateSeparatorChar from D_FMT.
void MapDate(const PosixLocaleItems& items, RegionalFormats* formats) {
  const std::vector<FormatToken> tokens =
      SplitFormat(items.d_fmt, items.t_fmt_ampm);
  std::vector<DateElement> elements;
  for (size_t k = 0; k < tokens.size(); ++k) {
    if (auto element = DateElementOf(tokens[k], k))
      elements.push_back(*element);
  }
  // Each of day, month and year must occur exactly once. "%d/%m" has no year and returns early
  // with `formats` untouched; past the check, `elements` holds exactly three entries, which makes
  // the fixed indexes below valid.
  int counts[3] = {0, 0, 0};
  for (const DateElement& e : elements) ++counts[static_cast<int>(e.field)];
  if (counts[0] != 1 || counts[1] != 1 || counts[2] != 1) return;  // fallback

  // The first two fields settle the order, since the third is whichever is left: day-month-year,
  // month-day-year and year-month-day are kept. "%Y/%d/%m" is not, and becomes yyyy/MM/dd.
  const DateField a = elements[0].field, b = elements[1].field;
  const bool kept = (a == DateField::kDay && b == DateField::kMonth) ||
                    (a == DateField::kMonth && b == DateField::kDay) ||
                    (a == DateField::kYear && b == DateField::kMonth);
  std::vector<DateElement> ordered = elements;
  if (!kept) {
    // Any other order becomes year-month-day.
    ordered.clear();
    for (DateField f : {DateField::kYear, DateField::kMonth, DateField::kDay}) {
      for (const DateElement& e : elements) {
        if (e.field == f) ordered.push_back(e);
      }
    }
  }
  // The pattern is joined with "/" whatever the locale uses; the real separator travels in
  // DateSeparatorChar. "%d.%m.%Y" gives "dd/MM/yyyy" and ".".
  formats->ShortDatePattern = ordered[0].element + u"/" + ordered[1].element +
                              u"/" + ordered[2].element;
  // Taken from `elements`, not `ordered`: SeparatorBetween needs ascending token indexes, which
  // reordering may break.
  formats->DateSeparatorChar =
      SeparatorBetween(tokens, elements[0].token, elements[1].token)
          .value_or(u'/');
}

// TimeSeparatorChar and LongTimePattern from T_FMT.
void MapTime(const PosixLocaleItems& items, RegionalFormats* formats) {
  const std::vector<FormatToken> tokens =
      SplitFormat(items.t_fmt, items.t_fmt_ampm);
  // The first match of each kind wins; later repeats are ignored.
  std::optional<size_t> hour, minute, designator;
  for (size_t k = 0; k < tokens.size(); ++k) {
    if (!tokens[k].is_conversion) continue;
    const char16_t c = tokens[k].conversion;
    if (!hour && (c == u'H' || c == u'I' || c == u'k' || c == u'l')) hour = k;
    if (!minute && c == u'M') minute = k;
    if (!designator && (c == u'p' || c == u'P')) designator = k;
  }
  // Without an hour there is nothing to derive from; the arguments stand for a leading zero, a
  // 24-hour clock and no designator in front, as in the call at the end.
  if (!hour) {
    formats->TimeSeparatorChar = u':';
    formats->LongTimePattern = BuildLongTimePattern(u"1", u"1", u"0");
    return;
  }
  // A minute before the hour would leave an empty range, so ":" is used directly. "%H.%M.%S" gives
  // ".".
  formats->TimeSeparatorChar =
      minute && *minute > *hour
          ? SeparatorBetween(tokens, *hour, *minute).value_or(u':')
          : u':';
  const FormatToken& h = tokens[*hour];
  // %k and %l pad with a blank, so they count as having no leading zero.
  const bool leading_zero =
      (h.conversion == u'H' || h.conversion == u'I') && !h.no_padding;
  // Without both designators a 12-hour text could not be read back.
  const bool clock_24h = h.conversion == u'H' || h.conversion == u'k' ||
                         items.am_str.empty() || items.pm_str.empty();
  const bool designator_first = designator && *designator < *hour;
  formats->LongTimePattern =
      BuildLongTimePattern(leading_zero ? u"1" : u"0", clock_24h ? u"1" : u"0",
                           designator_first ? u"1" : u"0");
}

}  // namespace

RegionalFormats MapPosixLocale(const PosixLocaleItems& items) {
  RegionalFormats formats;
  MapDate(items, &formats);
  MapTime(items, &formats);
  // Designators are copied even when empty, unlike the names below; MapTime has then already
  // chosen the 24-hour clock.
  formats.AmDesignator = items.am_str;
  formats.PmDesignator = items.pm_str;
  // The field holds one code unit, so an empty or longer radix string falls back to ".".
  formats.DecimalChar = items.radixchar.size() == 1 ? items.radixchar[0] : u'.';
  // Fills entry by entry, so a single missing name keeps its default without affecting its
  // neighbours.
  auto names = [](const auto& source, auto* target) {
    for (size_t k = 0; k < source.size(); ++k) {
      if (!source[k].empty()) (*target)[k] = source[k];
    }
  };
  names(items.day, &formats.DayNames);
  names(items.abday, &formats.DayAbbreviations);
  names(items.mon, &formats.MonthNames);
  names(items.abmon, &formats.MonthAbbreviations);
  return formats;
}

namespace posix {

PosixLocaleItems ReadPosixLocaleItems(locale_t locale) {
  // Copied into a string at once, because a later nl_langinfo_l call may overwrite the buffer it
  // returned.
  const char* codeset_item = nl_langinfo_l(CODESET, locale);
  const std::string codeset = codeset_item ? codeset_item : "";
  auto item = [&](nl_item which) {
    const char* value = nl_langinfo_l(which, locale);
    return value ? DecodeText(value, codeset) : std::u16string();
  };
  PosixLocaleItems items;
  items.d_fmt = item(D_FMT);
  items.t_fmt = item(T_FMT);
  items.t_fmt_ampm = item(T_FMT_AMPM);
  items.am_str = item(AM_STR);
  items.pm_str = item(PM_STR);
  items.radixchar = item(RADIXCHAR);
  // The constants are listed one by one because POSIX does not promise that they are consecutive;
  // their order fixes the array index, with Sunday at 0.
  static constexpr nl_item kDay[] = {DAY_1, DAY_2, DAY_3, DAY_4,
                                     DAY_5, DAY_6, DAY_7};
  static constexpr nl_item kAbDay[] = {ABDAY_1, ABDAY_2, ABDAY_3, ABDAY_4,
                                       ABDAY_5, ABDAY_6, ABDAY_7};
  static constexpr nl_item kMon[] = {MON_1, MON_2,  MON_3,  MON_4,
                                     MON_5, MON_6,  MON_7,  MON_8,
                                     MON_9, MON_10, MON_11, MON_12};
  static constexpr nl_item kAbMon[] = {ABMON_1, ABMON_2,  ABMON_3,  ABMON_4,
                                       ABMON_5, ABMON_6,  ABMON_7,  ABMON_8,
                                       ABMON_9, ABMON_10, ABMON_11, ABMON_12};
  for (size_t k = 0; k < 7; ++k) {
    items.day[k] = item(kDay[k]);
    items.abday[k] = item(kAbDay[k]);
  }
  for (size_t k = 0; k < 12; ++k) {
    items.mon[k] = item(kMon[k]);
    items.abmon[k] = item(kAbMon[k]);
  }
  return items;
}

}  // namespace posix
}  // namespace tevo
