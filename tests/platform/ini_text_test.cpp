/*
 * Feeds whole file contents, held as byte strings, to FindIniValue and SetIniValue and compares
 * the decoded value or the complete rewritten file, so no real file is touched. A mark at the
 * front of the content decides how it is decoded; without one the TextEncoding passed in decides.
 * The tests therefore switch between a UTF-8 and a Latin-1 encoding, under which the same bytes
 * give different text. The tables of write cases also read each result back through FindIniValue,
 * which ties the two functions to the same idea of where a key lives.
 */
#include "platform/ini_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fake_platform.h"

namespace tevo {
namespace {

using testing::FakePlatform;

// A UTF-16 little-endian file with its byte-order mark.
std::string Utf16File(std::u16string_view text) {
  // With empty text these two bytes are the whole result, which is the "mark alone" case of the
  // write test.
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : text) {
    // The low byte goes first, so U+00FC becomes FC 00. Units are not checked for pairing, and the
    // lone surrogate 0xD800 in the write cases depends on passing through as 00 D8.
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

// Latin-1, as under a locale such as de_DE.ISO-8859-1: each byte is the
// code unit of its value.
class Latin1Encoding : public TextEncoding {
 public:
  // With a narrow encoding that is not UTF-8, the bytes C3 A9 are one character in a file with the
  // UTF-8 mark and two characters in a file without it, so a test can tell which decoding was
  // used.
  bool NarrowIsUtf8() override { return false; }
  std::string EncodeNarrow(std::u16string_view text) override {
    std::string bytes;
    for (const char16_t c : text) {
      bytes.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
    }
    return bytes;
  }
  std::u16string DecodeNarrow(std::string_view bytes) override {
    std::u16string text;
    // The step through unsigned char matters where char is signed: 0xE9 would otherwise be
    // sign-extended to U+FFE9 instead of U+00E9.
    for (const char c : bytes) text.push_back(static_cast<unsigned char>(c));
    return text;
  }
};

struct ReadCase {
  const char* name;
  std::string content;
  std::u16string key;
  // std::nullopt means that the key was not found, which differs from a key that is present with
  // an empty value, u"".
  std::optional<std::u16string> expected;
};

TEST(FindIniValue, FindsTheFirstKeyOfTheFirstSection) {
  // Two cases traced: in "only the first section main counts", [other] ends the first [main] after
  // A=1, and the second [main] is not searched, so Template is absent. In "value holding =", the
  // line splits at its first "=", which leaves a=b as the value.
  const ReadCase cases[] = {
      {"plain", "[main]\r\nTemplate=abc\r\n", u"Template", u"abc"},
      {"names without regard to case", "[MAIN]\r\nconFShowInfo=0\r\n",
       u"ConfShowInfo", u"0"},
      {"LF breaks", "[main]\nA=1\nTemplate=x\n", u"Template", u"x"},
      {"CR breaks", "[main]\rA=1\rTemplate=x\r", u"Template", u"x"},
      {"last line without a break", "[main]\r\nTemplate=x", u"Template", u"x"},
      {"blanks and tabs around the section name and before the bracket",
       " \t[ \tmain\t ] ; note\nTemplate=x\n", u"Template", u"x"},
      {"blanks and tabs around key and value",
       "[main]\n \tTemplate \t= \tx \t\n", u"Template", u"x"},
      {"value holding =", "[main]\nTemplate=a=b\n", u"Template", u"a=b"},
      {"empty value is present", "[main]\nTemplate=\n", u"Template", u""},
      {"first of two keys", "[main]\nTemplate=one\nTEMPLATE=two\n", u"Template",
       u"one"},
      {"key in another section", "[other]\nTemplate=x\n", u"Template",
       std::nullopt},
      {"section ends at the next one", "[main]\n[other]\nTemplate=x\n",
       u"Template", std::nullopt},
      {"only the first section main counts",
       "[main]\nA=1\n[other]\n[main]\nTemplate=x\n", u"Template", std::nullopt},
      {"lines before the first section", "Template=x\n[main]\n", u"Template",
       std::nullopt},
      {"bracket without its close is no section", "[main\nTemplate=x\n",
       u"Template", std::nullopt},
      {"line without =", "[main]\nTemplate\n", u"Template", std::nullopt},
      {"longer key", "[main]\nTemplateX=1\n", u"Template", std::nullopt},
      {"empty file", "", u"Template", std::nullopt},
  };
  // Every content in this table is ASCII, so the cases depend on the handling of lines, sections
  // and keys and not on decoding.
  FakePlatform::Utf8Encoding platform;
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindIniValue(c.content, u"main", c.key, platform), c.expected);
  }
}

// The order shows in the value with blanks both outside and inside its quotes: the outer blanks go
// first, then the quotes, and the inner blanks stay because nothing is trimmed a second time. The
// two ends must be the same mark and two separate characters, so a lone quote and "abc' are left
// as they are.
TEST(FindIniValue, TrimsThenDropsOnePairOfQuotes) {
  const struct {
    std::string value;
    std::u16string expected;
  } cases[] = {
      {"   abc   ", u"abc"},
      {"\t abc \t", u"abc"},
      {"\"   abc   \"", u"   abc   "},
      {"'   abc   '", u"   abc   "},
      {"  \"   abc   \"  ", u"   abc   "},
      {"\"", u"\""},
      {"'", u"'"},
      {"\"\"", u""},
      {"\"abc'", u"\"abc'"},
      {"\"a\"b\"", u"a\"b"},
      {"\"\"x\"\"", u"\"x\""},
  };
  FakePlatform::Utf8Encoding platform;
  for (const auto& c : cases) {
    // These cases have no name, so the raw value identifies a failing one.
    SCOPED_TRACE(c.value);
    EXPECT_EQ(FindIniValue("[main]\r\nTemplate=" + c.value + "\r\n", u"main",
                           u"Template", platform),
              c.expected);
  }
}

TEST(FindIniValue, CutsTheValueAfterItsQuotesAreGone) {
  FakePlatform::Utf8Encoding platform;
  std::string long_value;
  for (int i = 0; i < 3000; ++i) {
    // The repeating digits make a wrong start or a wrong length visible, which a run of one letter
    // would not do for the start.
    long_value.push_back(static_cast<char>('0' + i % 10));
  }
  // The limit is 2047 code units. The digits are ASCII, so copying char by char into UTF-16 is a
  // correct conversion.
  const std::u16string first(long_value.begin(), long_value.begin() + 2047);

  EXPECT_EQ(FindIniValue("[main]\nTemplate=" + long_value + "\n", u"main",
                         u"Template", platform),
            first);
  // Cutting before the quotes were dropped would keep the opening mark.
  const std::string quoted = "\"" + long_value.substr(0, 2047) + "\"";
  // The quoted value has 2049 characters. Cut to 2047 first, it would lose its closing mark and
  // one digit, and the opening mark would then have no partner and stay. Dropping the pair first
  // leaves exactly 2047 digits, which need no cut.
  EXPECT_EQ(FindIniValue("[main]\nTemplate=" + quoted + "\n", u"main",
                         u"Template", platform),
            first);
}

TEST(FindIniValue, ReadsUtf16AndNarrowFiles) {
  FakePlatform::Utf8Encoding platform;
  // The UTF-16 mark wins over the UTF-8 encoding passed in.
  EXPECT_EQ(FindIniValue(Utf16File(u"[Main]\r\nTemplate=Gr\u00FC\u00DFe\r\n"),
                         u"main", u"Template", platform),
            u"Gr\u00FC\u00DFe");
  // A last byte that makes no code unit is no part of the text.
  EXPECT_EQ(FindIniValue(Utf16File(u"[main]\nTemplate=x") + "y", u"main",
                         u"Template", platform),
            u"x");
  // Without the mark the text is 8-bit, decoded by the platform; a byte it
  // cannot read spoils only its own line.
  EXPECT_EQ(FindIniValue("[main]\n; \xE9t\xE9\nTemplate=caf\xC3\xA9\n", u"main",
                         u"Template", platform),
            u"caf\u00E9");
  // In UTF-8, E9 opens a three-byte sequence that the line break cuts off. The byte becomes one
  // U+FFFD, and the break still ends the value.
  EXPECT_EQ(FindIniValue("[main]\nTemplate=caf\xE9\n", u"main", u"Template",
                         platform),
            u"caf\uFFFD");
}

// The UTF-8 mark makes the file UTF-8 whatever the narrow encoding, and is
// no part of the first line; without it the narrow encoding reads the file.
TEST(FindIniValue, ReadsAFileWithTheUtf8MarkAsUtf8) {
  const struct {
    const char* name;
    std::string content;
    // A mark that is not removed counts as text: in the case with two marks, the second stands
    // before the bracket, so the line is no section line and the result is std::nullopt.
    std::optional<std::u16string> expected;
  } kCases[] = {
      {"mark, then the section",
       "\xEF\xBB\xBF[main]\r\nTemplate=caf\xC3\xA9\r\n", u"caf\u00E9"},
      {"mark, then blanks and the section",
       "\xEF\xBB\xBF \t[main]\nTemplate=x\n", u"x"},
      {"mark before a key that precedes every section",
       "\xEF\xBB\xBFTemplate=x\n[main]\n", std::nullopt},
      {"ill-formed UTF-8 spoils only its own line",
       "\xEF\xBB\xBF[main]\n; \xE9t\xE9\nTemplate=caf\xE9 \xC3\xA9\n",
       u"caf\uFFFD \u00E9"},
      {"a second mark is text of the first line",
       "\xEF\xBB\xBF\xEF\xBB\xBF[main]\nTemplate=x\n", std::nullopt},
      {"a mark that does not come first is text",
       "[main]\nTemplate=\xEF\xBB\xBFx\n", u"\u00EF\u00BB\u00BFx"},
      {"no mark: Latin-1", "[main]\nTemplate=caf\xC3\xA9\n",
       u"caf\u00C3\u00A9"},
  };
  // Latin-1 decodes every byte, so a U+FFFD in a result can come only from reading the file as
  // UTF-8.
  Latin1Encoding platform;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindIniValue(c.content, u"main", u"Template", platform),
              c.expected);
  }
  // Where the narrow encoding is UTF-8 too, the mark no longer hides the
  // section.
  FakePlatform::Utf8Encoding utf8_platform;
  EXPECT_EQ(FindIniValue("\xEF\xBB\xBF[main]\nTemplate=x\n", u"main",
                         u"Template", utf8_platform),
            u"x");
}

struct WriteCase {
  const char* name;
  // std::nullopt stands for a file that does not exist, an empty string for one that has no bytes;
  // both give the same new content.
  std::optional<std::string> before;
  std::string after;
};

// A replaced line is written afresh, so its indent, its blanks around "=" and its spelling of the
// key are lost, while its own line break, or the lack of one, is kept. An inserted line goes after
// the last non-blank line of the first matching section and takes the first line break found in
// the file, or CR LF if there is none. If the line before it has no break, one is added there
// first.
TEST(SetIniValue, ChangesOnlyTheKeysLine) {
  // The joining case, traced: in "[main]\rA=1\n\n[x]\r" the first break is CR, and the new line
  // goes between "A=1\n" and the empty line "\n". Ending it with CR alone would put CR and LF side
  // by side, which reads as a single break, and the empty line would vanish. CR LF keeps both
  // lines.
  const WriteCase cases[] = {
      {"missing file", std::nullopt, "[main]\r\nLastMeasureTime=NEW\r\n"},
      {"empty file", "", "[main]\r\nLastMeasureTime=NEW\r\n"},
      {"replace, keeping CR LF and every other line",
       "; comment\r\n[main]\r\nTemplate=x\r\n  lastmeasuretime = old \r\n"
       "ConfShowInfo=0\r\n[other]\r\nLastMeasureTime=keep\r\n",
       "; comment\r\n[main]\r\nTemplate=x\r\nLastMeasureTime=NEW\r\n"
       "ConfShowInfo=0\r\n[other]\r\nLastMeasureTime=keep\r\n"},
      {"replace, keeping LF", "[main]\nLastMeasureTime=old\nA=1\n",
       "[main]\nLastMeasureTime=NEW\nA=1\n"},
      {"replace, keeping CR", "[main]\rLastMeasureTime=old\rA=1\r",
       "[main]\rLastMeasureTime=NEW\rA=1\r"},
      {"replace the last line without a break", "[main]\r\nLastMeasureTime=old",
       "[main]\r\nLastMeasureTime=NEW"},
      {"insert after the last non-blank line",
       "[main]\r\nTemplate=x\r\n\r\n \t\r\n[other]\r\nA=1\r\n",
       "[main]\r\nTemplate=x\r\nLastMeasureTime=NEW\r\n\r\n \t\r\n[other]\r\n"
       "A=1\r\n"},
      {"insert after a comment of the section", "[main]\nA=1\n; note\n\n",
       "[main]\nA=1\n; note\nLastMeasureTime=NEW\n\n"},
      {"insert after the section line", "[main]\n\n[other]\n",
       "[main]\nLastMeasureTime=NEW\n\n[other]\n"},
      {"insert after a last line without a break", "[main]\nTemplate=x",
       "[main]\nTemplate=x\nLastMeasureTime=NEW\n"},
      {"insert into the first section main",
       "[main]\nA=1\n[other]\n[main]\nLastMeasureTime=old\n",
       "[main]\nA=1\nLastMeasureTime=NEW\n[other]\n[main]\n"
       "LastMeasureTime=old\n"},
      {"a key before the first section is no key",
       "LastMeasureTime=old\n[main]\n",
       "LastMeasureTime=old\n[main]\nLastMeasureTime=NEW\n"},
      {"append the section", "[other]\nLastMeasureTime=keep\n",
       "[other]\nLastMeasureTime=keep\n[main]\nLastMeasureTime=NEW\n"},
      {"append the section after a last line without a break", "[other]\nA=1",
       "[other]\nA=1\n[main]\nLastMeasureTime=NEW\n"},
      {"insert with the CR of the file", "[main]\rA=1\r",
       "[main]\rA=1\rLastMeasureTime=NEW\r"},
      {"a CR before an empty LF line would join it: CR LF",
       "[main]\rA=1\n\n[x]\r", "[main]\rA=1\nLastMeasureTime=NEW\r\n\n[x]\r"},
      {"the same in UTF-16", Utf16File(u"[main]\rA=1\n\n[x]\r"),
       Utf16File(u"[main]\rA=1\nLastMeasureTime=NEW\r\n\n[x]\r")},
      {"the first line break counts, CR LF", "[main]\r\nA=1\nB=2\n",
       "[main]\r\nA=1\nB=2\nLastMeasureTime=NEW\r\n"},
      {"the first line break counts, LF", "[other]\nA=1\r\n",
       "[other]\nA=1\r\n[main]\nLastMeasureTime=NEW\n"},
      {"no line break at all: CR LF", "[main]",
       "[main]\r\nLastMeasureTime=NEW\r\n"},
      {"no line break, other section: CR LF", "[other]",
       "[other]\r\n[main]\r\nLastMeasureTime=NEW\r\n"},
      {"8-bit bytes that are no UTF-8 survive",
       "[main]\r\n; caf\xE9 \xFF\xFE\r\nLastMeasureTime=old\r\n[\xE9t\xE9]\r\n"
       "k=\x80\r\n",
       "[main]\r\n; caf\xE9 \xFF\xFE\r\nLastMeasureTime=NEW\r\n[\xE9t\xE9]\r\n"
       "k=\x80\r\n"},
      {"UTF-16 file, replace",
       Utf16File(u"[main]\r\n; \xD800\u00E9\r\nLastMeasureTime=old\r\n"),
       Utf16File(u"[main]\r\n; \xD800\u00E9\r\nLastMeasureTime=NEW\r\n")},
      {"UTF-16 file, append", Utf16File(u"[other]\nA=1"),
       Utf16File(u"[other]\nA=1\n[main]\nLastMeasureTime=NEW\n")},
      {"UTF-16 file without a line break", Utf16File(u"[main]"),
       Utf16File(u"[main]\r\nLastMeasureTime=NEW\r\n")},
      {"UTF-16 file, mark alone", Utf16File(u""),
       Utf16File(u"[main]\r\nLastMeasureTime=NEW\r\n")},
      {"UTF-16 file, a last odd byte stays last",
       Utf16File(u"[main]\r\n") + "\x41",
       Utf16File(u"[main]\r\nLastMeasureTime=NEW\r\n") + "\x41"},
  };
  // Under this encoding the bytes E9, FF and 80 in the cases are ill-formed. Decoding and
  // re-encoding the whole file would turn each into EF BF BD, so the expected results require
  // untouched lines to be carried over as bytes.
  FakePlatform::Utf8Encoding platform;
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string after =
        SetIniValue(c.before, u"main", u"LastMeasureTime", u"NEW", platform);
    EXPECT_EQ(after, c.after);
    // Reading back checks the position too: a key written into a later section of the same name,
    // or before the first section, would not be found.
    EXPECT_EQ(FindIniValue(after, u"main", u"LastMeasureTime", platform),
              u"NEW");
  }
}

TEST(SetIniValue, KeepsTheUtf8MarkAndWritesUtf8) {
  // The é shows which encoding wrote the line: E9 in Latin-1, C3 A9 in UTF-8 and E9 00 in UTF-16.
  const std::u16string value = u"30.12.2023 \u00E922:30";
  const std::string value_utf8 =
      "30.12.2023 \xC3\xA9"
      "22:30";
  const std::string mark = "\xEF\xBB\xBF";
  // The mark must come back once and in front. The stray E9 in the first case is no valid UTF-8,
  // yet it has to survive, and a file holding only the mark is treated like an empty one, with CR
  // LF.
  const WriteCase kCases[] = {
      {"replace", mark + "[main]\r\nLastMeasureTime=old\r\n; \xE9\r\n",
       mark + "[main]\r\nLastMeasureTime=" + value_utf8 + "\r\n; \xE9\r\n"},
      {"insert, keeping LF", mark + "[main]\nTemplate=\xC2\xB0\n\n[x]\n",
       mark + "[main]\nTemplate=\xC2\xB0\nLastMeasureTime=" + value_utf8 +
           "\n\n[x]\n"},
      {"append the section", mark + "[other]\nA=1",
       mark + "[other]\nA=1\n[main]\nLastMeasureTime=" + value_utf8 + "\n"},
      {"mark alone", mark,
       mark + "[main]\r\nLastMeasureTime=" + value_utf8 + "\r\n"},
  };
  // The narrow encoding would write the é as E9, so the expected C3 A9 can come only from
  // following the mark.
  Latin1Encoding platform;
  for (const WriteCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string after =
        SetIniValue(c.before, u"main", u"LastMeasureTime", value, platform);
    EXPECT_EQ(after, c.after);
    EXPECT_EQ(FindIniValue(after, u"main", u"LastMeasureTime", platform),
              value);
  }
  // Without the mark, the narrow encoding writes the file.
  EXPECT_EQ(
      SetIniValue("[main]\n", u"main", u"LastMeasureTime", value, platform),
      "[main]\nLastMeasureTime=30.12.2023 \xE9"
      "22:30\n");
}

TEST(SetIniValue, EncodesTheNewLineAsTheFile) {
  FakePlatform::Utf8Encoding platform;
  const std::u16string value = u"30.12.2023 \u00E922:30";
  // A new file gets no mark, and its text is in the narrow encoding, here UTF-8.
  EXPECT_EQ(
      SetIniValue(std::nullopt, u"main", u"LastMeasureTime", value, platform),
      "[main]\r\nLastMeasureTime=30.12.2023 \xC3\xA9"
      "22:30\r\n");
  // The whole inserted line, its break included, has to be in two-byte units; narrow bytes here
  // would shift the pairing of everything after them.
  EXPECT_EQ(SetIniValue(Utf16File(u"[main]\r\n"), u"main", u"LastMeasureTime",
                        value, platform),
            Utf16File(u"[main]\r\nLastMeasureTime=" + value + u"\r\n"));
}

}  // namespace
}  // namespace tevo
