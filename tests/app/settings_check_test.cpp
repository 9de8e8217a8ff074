/*
 * Checks two helpers for settings problems. LikelyMeant picks the known key closest to a mistyped
 * one, or none, and the cases run against the real kSettingsKeys, so adding or renaming a key can
 * change an expected match. Warnings drops repeated texts and either writes each new one to
 * standard error or only collects it, which the fake platform's stderr_bytes makes visible.
 */
#include "app/settings_check.h"

#include <gtest/gtest.h>

#include <string>

#include "app/warnings.h"
#include "common/text.h"
#include "fake_platform.h"

namespace tevo {
namespace {

TEST(LikelyMeant, NearNamesAndStartsButNotOthers) {
  const std::vector<std::u16string_view> keys(std::begin(kSettingsKeys),
                                              std::end(kSettingsKeys));
  const struct {
    std::u16string written;
    std::u16string meant;  // empty: none
  } kCases[] = {
      {u"OutFile", u"OutFileName"},        // the start of it
      {u"Templte", u"Template"},           // a letter left out
      {u"confshowinfo", u"ConfShowInfo"},  // case
      {u"ConfShowDat", u"ConfShowData"},   // not ConfShowInfo
      {u"LastMeasuredTime", u"LastMeasureTime"},
      {u"SlotMinute", u"SlotMinutes"},
      {u"Station", u""},
      {u"Ou", u""},  // too short to be a start
      {u"", u""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(ToUtf8(c.written));
    const auto meant = LikelyMeant(c.written, keys);
    // A missing suggestion is compared as an empty text, which is what the cases without a match
    // expect.
    EXPECT_EQ(c.meant, meant ? std::u16string(*meant) : u"");
  }
}

TEST(Warnings, EachTextOnceOnStandardErrorOrKeptForAReport) {
  testing::FakePlatform platform;
  Warnings warnings(platform);
  warnings.Say(u"one");
  warnings.Say(u"two");
  warnings.Say(u"one");
  EXPECT_EQ("tevo: one\ntevo: two\n", platform.stderr_bytes);
  EXPECT_EQ((std::vector<std::u16string>{u"one", u"two"}), warnings.said());

  testing::FakePlatform quiet;
  Warnings kept(quiet);
  // This comes before the first Say; from then on said() still fills, without repeats.
  kept.KeepForReport();
  kept.Say(u"one");
  kept.Say(u"one");
  EXPECT_EQ("", quiet.stderr_bytes);
  EXPECT_EQ((std::vector<std::u16string>{u"one"}), kept.said());
}

}  // namespace
}  // namespace tevo
