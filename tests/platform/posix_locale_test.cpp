/*
 * Opens POSIX locales by name, runs the items read from each through MapPosixLocale and checks the
 * resulting RegionalFormats. The tests on named locales compare the fields with fixed
 * expectations, mostly through ExpectMapping, and are skipped where the locale is not installed.
 * The last test takes its names from the system instead, and checks that text written with a
 * locale's formats parses back to the time it came from.
 */
#include "platform/posix_locale.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/text.h"
#include "output/regional_text.h"
#include "output/timestamp_text.h"

namespace tevo::posix {
namespace {

// A locale opened with newlocale, freed at the end of the scope.
class Locale {
 public:
  // newlocale returns 0 for a name that is not installed, so the constructor cannot fail visibly;
  // callers test get() before they use the handle.
  explicit Locale(const char* name)
      : locale_(newlocale(LC_ALL_MASK, name, 0)) {}
  ~Locale() {
    // The guard is needed because freelocale must not be given a handle that was never opened.
    if (locale_) freelocale(locale_);
  }
  // A copy would free the same handle a second time, so copying is ruled out.
  Locale(const Locale&) = delete;
  Locale& operator=(const Locale&) = delete;

  locale_t get() const { return locale_; }

 private:
  locale_t locale_;
};

struct Expected {
  // The pattern has "/" where the separator goes, and the real character is held in
  // date_separator: German %d.%m.%Y is expected as dd/MM/yyyy with '.'.
  const char16_t* short_date_pattern;
  char16_t date_separator;
  char16_t time_separator;
  const char16_t* long_time_pattern;
  const char16_t* am;
  const char16_t* pm;
  char16_t decimal;
};

void ExpectMapping(const char* name, const Expected& e) {
  Locale locale(name);
  // GTEST_SKIP returns from this helper only. The calling test goes on, so one that opens the
  // locale again has to check the handle itself.
  if (!locale.get()) GTEST_SKIP() << "locale " << name << " is not installed";
  const RegionalFormats f = MapPosixLocale(ReadPosixLocaleItems(locale.get()));
  EXPECT_EQ(e.short_date_pattern, f.ShortDatePattern) << name;
  EXPECT_EQ(e.date_separator, f.DateSeparatorChar) << name;
  EXPECT_EQ(e.time_separator, f.TimeSeparatorChar) << name;
  EXPECT_EQ(e.long_time_pattern, f.LongTimePattern) << name;
  EXPECT_EQ(e.am, f.AmDesignator) << name;
  EXPECT_EQ(e.pm, f.PmDesignator) << name;
  EXPECT_EQ(e.decimal, f.DecimalChar) << name;
}

TEST(PosixLocale, CLocale) {
  ExpectMapping("C",
                {u"MM/dd/yy", u'/', u':', u"hh:mm:ss", u"AM", u"PM", u'.'});
  ExpectMapping("POSIX",
                {u"MM/dd/yy", u'/', u':', u"hh:mm:ss", u"AM", u"PM", u'.'});
  Locale c("C");
  const RegionalFormats f = MapPosixLocale(ReadPosixLocaleItems(c.get()));
  EXPECT_EQ(u"Sunday", f.DayNames[0]);
  EXPECT_EQ(u"Sat", f.DayAbbreviations[6]);
  EXPECT_EQ(u"January", f.MonthNames[0]);
  EXPECT_EQ(u"Dec", f.MonthAbbreviations[11]);
}

TEST(PosixLocale, German) {
  // %d.%m.%Y, %T, no designators, decimal comma.
  ExpectMapping("de_DE.UTF-8",
                {u"dd/MM/yyyy", u'.', u':', u"hh:mm:ss", u"", u"", u','});
}

TEST(PosixLocale, German8Bit) {
  // The same in ISO-8859-1: the names are decoded from it.
  Locale locale("de_DE.ISO-8859-1");
  if (!locale.get()) GTEST_SKIP() << "locale de_DE.ISO-8859-1 is not installed";
  const RegionalFormats f = MapPosixLocale(ReadPosixLocaleItems(locale.get()));
  EXPECT_EQ(u"dd/MM/yyyy", f.ShortDatePattern);
  EXPECT_EQ(u"März", f.MonthNames[2]);
}

TEST(PosixLocale, UnitedStates) {
  // %m/%d/%Y, %r = %I:%M:%S %p.
  ExpectMapping("en_US.UTF-8", {u"MM/dd/yyyy", u'/', u':', u"hh:mm:ss AMPM",
                                u"AM", u"PM", u'.'});
}

TEST(PosixLocale, Japanese) {
  // %Y年%m月%d日, %H時%M分%S秒.
  ExpectMapping("ja_JP.UTF-8", {u"yyyy/MM/dd", u'/', u':', u"hh:mm:ss", u"午前",
                                u"午後", u'.'});
  Locale locale("ja_JP.UTF-8");
  // ExpectMapping has already marked the test as skipped in this case.
  if (!locale.get()) return;
  const RegionalFormats f = MapPosixLocale(ReadPosixLocaleItems(locale.get()));
  EXPECT_EQ(u"日曜日", f.DayNames[0]);
}

TEST(PosixLocale, JapaneseEucJp) {
  ExpectMapping("ja_JP.EUC-JP", {u"yyyy/MM/dd", u'/', u':', u"hh:mm:ss",
                                 u"午前", u"午後", u'.'});
}

TEST(PosixLocale, SwissFrench) {
  // %d. %m. %y, %T.
  ExpectMapping("fr_CH.UTF-8",
                {u"dd/MM/yy", u'.', u':', u"hh:mm:ss", u"", u"", u'.'});
}

std::vector<std::string> InstalledLocales() {
  std::vector<std::string> names;
  // A failed popen and a command that prints nothing both give an empty list, which the caller
  // turns into a skip.
  FILE* pipe = popen("locale -a 2>/dev/null", "r");
  if (!pipe) return names;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    std::string name(line);
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) {
      name.pop_back();
    }
    if (!name.empty()) names.push_back(name);
  }
  pclose(pipe);
  return names;
}

// The promise of DESIGN.md: under every installed locale, the regional text
// of a half-hour slot reads back as the same value.
TEST(PosixLocale, EveryInstalledLocaleReadsItsOwnTextBack) {
  const std::vector<std::string> names = InstalledLocales();
  if (names.empty()) GTEST_SKIP() << "locale -a lists no locale";
  // The slots cover midnight, half past midnight, half past noon, days above 12 and another
  // century. 5 March would read back as 3 May if day and month were swapped.
  const DateTime kSlots[] = {
      FromFields({2024, 3, 5, 9, 30, 0, 0}),
      FromFields({2024, 11, 23, 15, 0, 0, 0}),
      FromFields({2024, 12, 31, 0, 0, 0, 0}),
      FromFields({2025, 1, 1, 12, 30, 0, 0}),
      FromFields({2024, 7, 14, 0, 30, 0, 0}),
      FromFields({1999, 12, 31, 23, 30, 0, 0}),
  };
  int checked = 0;
  for (const std::string& name : names) {
    Locale locale(name.c_str());
    // A listed name may still fail to open; it is passed over and not counted.
    if (!locale.get()) continue;
    ++checked;
    const RegionalFormats f =
        MapPosixLocale(ReadPosixLocaleItems(locale.get()));
    for (DateTime slot : kSlots) {
      const std::u16string text = RegionalTimeText(slot, f);
      const std::optional<DateTime> back = ParseRegionalTime(text, f, 2025);
      // Comparing texts lets a failed parse show up as "(not readable)" without touching an empty
      // optional.
      EXPECT_EQ(TimestampText(slot),
                back ? TimestampText(*back) : u"(not readable)")
          << name << ": \"" << ToUtf8(text) << "\" (pattern "
          << ToUtf8(f.ShortDatePattern) << " " << ToUtf8(f.LongTimePattern)
          << ")";
    }
  }
  // Without this the test would pass even if no listed locale could be opened.
  EXPECT_GT(checked, 0);
  RecordProperty("locales_checked", checked);
}

}  // namespace
}  // namespace tevo::posix
