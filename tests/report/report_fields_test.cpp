#include "report/report_fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "common/text.h"
#include "line_list_items.h"
#include "reference/reference_fields.h"

namespace tevo {
namespace {

// The tables hold both readings of a line to what they list: the plain one
// on its list of fields (reference/), and the scan's on the line itself.
using reference::FindTemperatureGroup;
using reference::ReadTimeGroup;
using reference::SplitFields;
using reference::TemperatureGroup;

using Fields = std::vector<std::u16string>;

// What the scan reads from a line, on the line itself: the same as from its
// list of fields, errors included, whether the line comes as UTF-16 text or,
// being ASCII, as bytes.
// What was read, as one text: the time group, then the temperature group
// when there is one.
std::u16string Described(const TimeGroup& time) {
  return DecimalText(time.Day) + u" " + DecimalText(time.Hour) + u" " +
         DecimalText(time.Minute);
}
std::u16string Described(const TimeGroup& time, std::u16string_view field,
                         int32_t slash_pos, std::u16string_view temperature,
                         std::u16string_view dew_point) {
  return Described(time) + u" " + std::u16string(field) + u" " +
         DecimalText(slash_pos) + u" " + std::u16string(temperature) + u" " +
         std::u16string(dew_point);
}

template <typename Char>
std::u16string ReadOnTheLine(std::basic_string_view<Char> line) {
  size_t rest = 0;
  TimeGroup time;
  // The scan reads a line's time group ahead without raising, and takes
  // that reading when the line's turn comes: it must be this one.
  TimeGroup tried;
  size_t tried_rest = 0;
  const bool read = tevo::TryReadTimeGroup(line, &tried, &tried_rest);
  try {
    time = tevo::ReadTimeGroup(line, &rest);
  } catch (const Error& error) {
    EXPECT_FALSE(read) << ::testing::PrintToString(line);
    return error.message();
  }
  EXPECT_TRUE(read) << ::testing::PrintToString(line);
  EXPECT_EQ(Described(time), Described(tried))
      << ::testing::PrintToString(line);
  EXPECT_EQ(rest, tried_rest) << ::testing::PrintToString(line);
  AsciiTemperatureGroup group;
  if (!tevo::FindTemperatureGroup(line, rest, &group)) return Described(time);
  const auto field = line.substr(group.FieldStart, group.FieldSize);
  return Described(time, std::u16string(field.begin(), field.end()),
                   group.SlashPos, Ascii(group.TemperatureText),
                   Ascii(group.DewPointText));
}

std::u16string ReadFromTheFields(std::u16string_view line) {
  const LineList fields = SplitFields(line);
  TimeGroup time;
  try {
    time = ReadTimeGroup(fields);
  } catch (const Error& error) {
    return error.message();
  }
  const auto group = FindTemperatureGroup(fields);
  if (!group) return Described(time);
  return Described(time, group->FieldText, group->SlashPos,
                   group->TemperatureText, group->DewPointText);
}

// The scan's reading of `line`, as UTF-16 text and, for ASCII, as bytes,
// gives what the plain reading of its fields gives.
void ExpectSameOnTheLine(std::u16string_view line) {
  const std::u16string expected = ReadFromTheFields(line);
  EXPECT_EQ(expected, ReadOnTheLine(line)) << ::testing::PrintToString(line);
  if (std::all_of(line.begin(), line.end(),
                  [](char16_t c) { return c < 0x80; })) {
    const std::string bytes(line.begin(), line.end());
    EXPECT_EQ(expected, ReadOnTheLine(std::string_view(bytes)))
        << ::testing::PrintToString(line);
  }
}

TEST(SplitFields, Samples) {
  const struct {
    std::u16string line;
    Fields fields;
  } kCases[] = {
      {u"EDDF 121220Z 24010KT 12/08",
       {u"EDDF", u"121220Z", u"24010KT", u"12/08"}},
      {u"A  B", {u"A", u"", u"B"}},
      {u" A", {u"", u"A"}},
      {u"A ", {u"A"}},
      {u"A  ", {u"A", u""}},
      {u" ", {u""}},
      {u"", {}},
      {u"A\tB", {u"A\tB"}},
      {u"A\u00A0B", {u"A\u00A0B"}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.fields, testing::Items(SplitFields(c.line)))
        << ::testing::PrintToString(c.line);
  }
}

TEST(ReadTimeGroup, Converts) {
  const struct {
    std::u16string line;
    int32_t day, hour, minute;
  } kCases[] = {
      {u"EDDF 121220Z", 12, 12, 20},
      {u"RKSI 250000Z 03007KT CAVOK M15/M25", 25, 0, 0},
      {u"EDDF 12122", 12, 12, 2},
      {u"EDDF x1x2x3", 1, 2, 3},
      {u"EDDF -1-2-3", -1, -2, -3},
      {u"EDDF 999999Z", 99, 99, 99},
      {u"EDDF 121220ZZZ", 12, 12, 20},
  };
  for (const auto& c : kCases) {
    ExpectSameOnTheLine(c.line);
    const TimeGroup group = ReadTimeGroup(SplitFields(c.line));
    EXPECT_EQ(c.day, group.Day) << ::testing::PrintToString(c.line);
    EXPECT_EQ(c.hour, group.Hour) << ::testing::PrintToString(c.line);
    EXPECT_EQ(c.minute, group.Minute) << ::testing::PrintToString(c.line);
  }
}

TEST(ReadTimeGroup, Errors) {
  const struct {
    std::u16string line;
    ErrorClass error_class;
    std::u16string message;
  } kCases[] = {
      {u"EDDF 0512", ErrorClass::kEConvertError,
       u"'''' is not a valid integer value"},
      {u"EDDF 1212", ErrorClass::kEConvertError,
       u"'''' is not a valid integer value"},
      {u"EDDF 121", ErrorClass::kEConvertError,
       u"'''' is not a valid integer value"},
      {u"EDDF 5", ErrorClass::kEConvertError,
       u"'''' is not a valid integer value"},
      {u"EDDF 12122Z", ErrorClass::kEConvertError,
       u"''2Z'' is not a valid integer value"},
      {u"EDDF AUTO", ErrorClass::kEConvertError,
       u"''AU'' is not a valid integer value"},
      // The day piece fails first, so the hour's "ZZ" is never named.
      {u"EDDF 1ZZZ", ErrorClass::kEConvertError,
       u"''1Z'' is not a valid integer value"},
      {u"EDDF 12\t220Z", ErrorClass::kEConvertError,
       u"''\t2'' is not a valid integer value"},
      {u"EDDF  121220Z", ErrorClass::kEConvertError,
       u"'''' is not a valid integer value"},
      {u"EDDF", ErrorClass::kEStringListError, u"List index out of bounds (1)"},
      {u"EDDF ", ErrorClass::kEStringListError,
       u"List index out of bounds (1)"},
      {u" ", ErrorClass::kEStringListError, u"List index out of bounds (1)"},
      {u"", ErrorClass::kEStringListError, u"List index out of bounds (1)"},
  };
  for (const auto& c : kCases) {
    ExpectSameOnTheLine(c.line);
    try {
      ReadTimeGroup(SplitFields(c.line));
      ADD_FAILURE() << "no error for " << ::testing::PrintToString(c.line);
    } catch (const Error& error) {
      EXPECT_EQ(c.error_class, error.error_class())
          << ::testing::PrintToString(c.line);
      EXPECT_EQ(c.message, error.message());
    }
  }
}

// Each field stands third in a line, where the search begins.
TEST(FindTemperatureGroup, OneField) {
  const struct {
    std::u16string field;
    bool found;
    std::u16string temperature, dew_point;
    int32_t slash_pos;
  } kCases[] = {
      {u"12/08", true, u"12", u"08", 3},
      {u"M05/M07", true, u"-05", u"-07", 4},
      {u"M00/M01", true, u"-00", u"-01", 4},
      {u"05/M02", true, u"05", u"-02", 3},
      {u"+12/08", true, u"+12", u"08", 4},
      {u"$0C/x0A", true, u"$0C", u"x0A", 4},
      {u"M2147483648/0", true, u"-2147483648", u"0", 12},
      {u"/", false, u"", u"", 0},
      {u"12/", false, u"", u"", 0},
      {u"/08", false, u"", u"", 0},
      {u"M/M", false, u"", u"", 0},
      {u"12/08/05", false, u"", u"", 0},
      {u"1/2SM", false, u"", u"", 0},
      {u"R24/P1500", false, u"", u"", 0},
      {u"m05/m07", false, u"", u"", 0},
      {u"MM05/07", false, u"", u"", 0},
      {u"12/08Z", false, u"", u"", 0},
      {u"2147483648/0", false, u"", u"", 0},
      // Ten digits are beyond the range whatever they are.
      {u"3000000000/0", false, u"", u"", 0},
      {u"0/M9999999999", false, u"", u"", 0},
      {u"0000000000/0", true, u"0000000000", u"0", 11},
      {u"Q1013", false, u"", u"", 0},
      {u"\t12/08", false, u"", u"", 0},
  };
  for (const auto& c : kCases) {
    ExpectSameOnTheLine(u"EDDF 121220Z " + c.field);
    const auto group =
        FindTemperatureGroup(SplitFields(u"EDDF 121220Z " + c.field));
    ASSERT_EQ(c.found, group.has_value()) << ::testing::PrintToString(c.field);
    if (!group) continue;
    EXPECT_EQ(c.field, group->FieldText);
    EXPECT_EQ(c.temperature, group->TemperatureText);
    EXPECT_EQ(c.dew_point, group->DewPointText);
    EXPECT_EQ(c.slash_pos, group->SlashPos);
  }
}

TEST(FindTemperatureGroup, FirstPassingFieldFromTheThird) {
  const struct {
    std::u16string line;
    std::u16string field_text;  // empty: no group
  } kCases[] = {
      {u"EDDF 121220Z 24010KT 1/2SM R24/P1500 M05/M07 Q1013 12/08", u"M05/M07"},
      {u"RKSI 091500Z 11009KT 070V140 8000 -RA SCT040 BKN080 06/00 Q1023",
       u"06/00"},
      // Fields 0 and 1 are never examined.
      {u"12/08 10/05", u""},
      {u"12/08 10/05 1/2SM", u""},
      {u"EDDF 121220Z  12/08", u"12/08"},
      {u"EDDF 121220Z 12/08 ", u"12/08"},
      {u"EDDF 121220Z NIL", u""},
      // The remarks, after a field "RMK", are not searched: a peak wind
      // there is no temperature.
      {u"KNUC 011253Z 13/ A2982 RMK AO2 PK WND 29036/2258", u""},
      {u"KNUC 011253Z RMK 12/08", u""},
      {u"KNUC 011253Z 12/08 RMK 29036/2258", u"12/08"},
      {u"KNUC 011253Z RMKS 12/08", u"12/08"},
      {u"KNUC 011253Z XRMK 12/08 RMK", u"12/08"},
      {u"KNUC 011253Z 13/ RMK= 12/08", u"12/08"},
  };
  for (const auto& c : kCases) {
    ExpectSameOnTheLine(c.line);
    const auto group = FindTemperatureGroup(SplitFields(c.line));
    EXPECT_EQ(c.field_text, group ? group->FieldText : u"")
        << ::testing::PrintToString(c.line);
  }
}

TEST(FindTemperatureGroup, ExampleLineTexts) {
  const auto group = FindTemperatureGroup(
      SplitFields(u"EDDF 121220Z 24010KT 1/2SM R24/P1500 M05/M07 Q1013 12/08"));
  ASSERT_TRUE(group.has_value());
  EXPECT_EQ(u"-05", group->TemperatureText);
  EXPECT_EQ(u"-07", group->DewPointText);
  EXPECT_EQ(4, group->SlashPos);
}

// The words and the mark of archives and services are passed over before
// the fields are read: every leading field that is exactly a type word or
// the correction mark, and one "=" at the end of the last field.
TEST(ReportBody, PassesOverTypeWordsAndTheEndMark) {
  const struct {
    std::string line;
    std::string body;
  } kCases[] = {
      {"LEBL 221130Z 12/08 NOSIG", "LEBL 221130Z 12/08 NOSIG"},
      {"METAR LEBL 221130Z 12/08 NOSIG=", "LEBL 221130Z 12/08 NOSIG"},
      {"SPECI KMTO 032050Z 12/06", "KMTO 032050Z 12/06"},
      {"COR LEBL 221130Z 12/08", "LEBL 221130Z 12/08"},
      {"METAR COR LEBL 181000Z 19/10=", "LEBL 181000Z 19/10"},
      {"COR METAR SPECI X 1", "X 1"},
      {"METAR LEBL 221130Z NIL=", "LEBL 221130Z NIL"},
      {"METAR", ""},
      {"METAR ", ""},
      {"METAR=", "METAR"},
      {"=", ""},
      // The last field ends before a single blank at the end of the line.
      {"LEBL 221130Z 12/08= ", "LEBL 221130Z 12/08"},
      {"LEBL 221130Z 12/08 =", "LEBL 221130Z 12/08 "},
      {"LEBL 221130Z 12/08  =", "LEBL 221130Z 12/08  "},
      {"LEBL 221130Z 12/08=  ", "LEBL 221130Z 12/08=  "},
      {"LEBL 221130Z 12/08==", "LEBL 221130Z 12/08="},
      // Only whole fields, only at the start, only in capitals.
      {"METARX LEBL 221130Z", "METARX LEBL 221130Z"},
      {"metar LEBL 221130Z", "metar LEBL 221130Z"},
      {"LEBL METAR 221130Z", "LEBL METAR 221130Z"},
      {" METAR LEBL", " METAR LEBL"},
      {"METAR  LEBL", " LEBL"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.body, ReportBody(std::string_view(c.line))) << c.line;
    const std::u16string wide(c.line.begin(), c.line.end());
    EXPECT_EQ(std::u16string(c.body.begin(), c.body.end()),
              ReportBody(std::u16string_view(wide)))
        << c.line;
  }
}

TEST(ReportLineOnItsOwn, ReadsWhatTheFieldsGive) {
  const std::u16string kLines[] = {
      u"EDDF 121220Z 24010KT 1/2SM R24/P1500 M05/M07 Q1013 12/08",
      u"RKSI 250000Z 03007KT CAVOK M15/M25 Q1034 NOSIG",
      u"EDDF x1x2x3 +12/08",
      u"EDDF -1-2-3 $0C/x0A",
      u"EDDF 12122Z 12/08",
      u"EDDF 1ZZZ",
      u"EDDF  121220Z 12/08",
      u"EDDF 121220Z  12/08",
      u"EDDF 121220Z 12/08 ",
      u"EDDF 121220Z 12/08/05 1/2/3 M1/M2",
      u"EDDF 121220Z MM05/07 m05/m07 M/M / 12/ /08 05/M02",
      u"EDDF 121220Z M2147483648/0 2147483648/0 7/7",
      u"EDDF 121220Z 123456789/1 1234567890/1",
      u"KNUC 011253Z 13/ A2982 RMK AO2 PK WND 29036/2258",
      u"KNUC 011253Z RMK 12/08",
      u"KNUC 011253Z RMK",
      u"KNUC 011253Z 12/08 RMK 29036/2258",
      u"KNUC 011253Z XRMK RMKX RMK/ 12/08 RMK",
      u"KNUC 011253Z RMK  12/08",
      u"KNUC 011253Z ° RMK 1/2",
      u"KNUC RMK 1/2",
      u"12/08 10/05 1/2SM",
      u"EDDF 12/220Z 3/4",
      u"EDDF 121220Z \t12/08 \u00B05/7 5/7\u00B0 6/6",
      u"EDDF 12\u00B9220Z 1/1",
      u"EDDF",
      u"EDDF ",
      u"EDDF  ",
      u" ",
      u"",
  };
  for (const std::u16string& line : kLines) ExpectSameOnTheLine(line);
}

}  // namespace
}  // namespace tevo
