#include "platform/posix_encoding.h"

#include <gtest/gtest.h>

#include "common/text.h"

namespace tevo::posix {
namespace {

TEST(PosixEncoding, IsUtf8Codeset) {
  for (const char* name : {"UTF-8", "utf8", "utf-8", "UTF8", "Utf_8"}) {
    EXPECT_TRUE(IsUtf8Codeset(name)) << name;
  }
  for (const char* name :
       {"", "UTF-16", "ISO-8859-1", "ANSI_X3.4-1968", "EUC-JP", "utf-88"}) {
    EXPECT_FALSE(IsUtf8Codeset(name)) << name;
  }
}

TEST(PosixEncoding, Utf8) {
  EXPECT_EQ("gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80",
            EncodeText(u"grüß € \U0001F600", "UTF-8"));
  EXPECT_EQ(
      "a\xEF\xBF\xBD"
      "b",
      EncodeText(u"a\xD800"
                 u"b",
                 "utf8"));
  EXPECT_EQ(u"grüß €", DecodeText("gr\xC3\xBC\xC3\x9F \xE2\x82\xAC", "UTF-8"));
  EXPECT_EQ(u"a\uFFFDb", DecodeText("a\xFF"
                                    "b",
                                    "UTF-8"));
}

TEST(PosixEncoding, Latin1) {
  EXPECT_EQ("gr\xFC\xDF", EncodeText(u"grüß", "ISO-8859-1"));
  // Characters the codeset cannot hold become "?".
  EXPECT_EQ("5 ? or ? ?",
            EncodeText(u"5 € or \U0001F600 \xDC00", "ISO-8859-1"));
  EXPECT_EQ("??", EncodeText(u"€€", "ISO-8859-1"));
  // Every byte decodes.
  EXPECT_EQ(u"gr\u00FC\u00DF \u00FF",
            DecodeText("gr\xFC\xDF \xFF", "ISO-8859-1"));
  EXPECT_EQ(u"", DecodeText("", "ISO-8859-1"));
  EXPECT_EQ("", EncodeText(u"", "ISO-8859-1"));
}

TEST(PosixEncoding, OtherCodesets) {
  EXPECT_EQ("5 \xA4", EncodeText(u"5 €", "ISO-8859-15"));
  EXPECT_EQ("caf?", EncodeText(u"café", "ANSI_X3.4-1968"));
  EXPECT_EQ(u"caf\uFFFD", DecodeText("caf\xE9", "ANSI_X3.4-1968"));
  // "日本" in EUC-JP; an undecodable byte becomes U+FFFD and decoding goes
  // on after it.
  EXPECT_EQ("\xC6\xFC\xCB\xDC?", EncodeText(u"日本€", "EUC-JP"));
  EXPECT_EQ(u"日本", DecodeText("\xC6\xFC\xCB\xDC", "EUC-JP"));
  EXPECT_EQ(
      u"\uFFFD"
      u"a日",
      DecodeText("\xFF"
                 "a\xC6\xFC",
                 "EUC-JP"));
  EXPECT_EQ(u"\uFFFD b", DecodeText("\xA1 b", "EUC-JP"));
  // An incomplete sequence at the end.
  EXPECT_EQ(u"日\uFFFD", DecodeText("\xC6\xFC\xCB", "EUC-JP"));
  // The same bytes are read otherwise as UTF-8.
  EXPECT_EQ(u"\uFFFD\uFFFD\uFFFD\uFFFD",
            DecodeText("\xC6\xFC\xCB\xDC", "UTF-8"));
  // A stateful codeset gets its shift sequences around "?" right.
  EXPECT_EQ("\x1B$BF|\x1B(B?\x1B$BK\\\x1B(B",
            EncodeText(u"日€本", "ISO-2022-JP"));
}

TEST(PosixEncoding, UnknownCodesetIsAscii) {
  EXPECT_EQ("ab?", EncodeText(u"abü", "NO-SUCH-CODESET"));
  EXPECT_EQ(u"ab\uFFFD", DecodeText("ab\xFC", "NO-SUCH-CODESET"));
}

}  // namespace
}  // namespace tevo::posix
