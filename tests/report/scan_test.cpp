#include "report/scan.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/date_time.h"
#include "fake_platform.h"

namespace tevo {
namespace {

class Temperatures : public ScanListener {
 public:
  void PrintLine(std::u16string_view) override {}
  void PrintAsciiLine(std::string_view) override {}
  void AddMeasurement(std::string_view, std::string_view temperature_text,
                      std::string_view) override {
    taken.emplace_back(temperature_text);
  }
  std::vector<std::string> taken;
};

DateTime At(int year, int month, int day, int hour, int minute) {
  return FromFields({year, month, day, hour, minute, 0, 0});
}

// The temperatures taken from `reports` (oldest first; the last is never
// visited) with the slot search starting at `cursor`.
std::vector<std::string> Scan(const std::string& reports, DateTime cursor,
                              DateTime last_measure_time) {
  testing::FakePlatform platform;
  platform.files[platform.current_folder + u"data.metar"] = reports;
  ReportLines lines(platform);
  ScanSettings settings;
  settings.ShowInfo = false;
  settings.ShowData = false;
  settings.SlotCursor = cursor;
  settings.LastMeasureTime = last_measure_time;
  Temperatures listener;
  ScanReports(lines, settings, listener);
  return listener.taken;
}

using Taken = std::vector<std::string>;

// The stop rule compares date-time values. From 1899-12-30 on they grow
// with time, to the millisecond and between milliseconds; before it the
// time of day counts backwards, so an earlier time of the same day can be
// the larger value, and a slot later than LastMeasureTime may not lie
// after it.
TEST(ScanReports, StopsAtTheFirstSlotNotAfterLastMeasureTime) {
  const std::string kMarch =
      "X 051100Z 1/0\nX 051130Z 2/0\nX 051200Z 3/0\nX 051230Z 4/0\n";
  const DateTime march_noon = At(2024, 3, 5, 12, 0);
  const DateTime half_past_eleven = At(2024, 3, 5, 11, 30);
  const DateTime half_ms = 0.4 / kMsPerDay;
  // 1899-12-29 11:00 ... 12:30, which count -1.458 ... -1.521.
  const std::string kDayBefore =
      "X 291100Z 1/0\nX 291130Z 2/0\nX 291200Z 3/0\nX 291230Z 4/0\n";
  const DateTime day_before_noon = At(1899, 12, 29, 12, 0);
  // 1899-12-29 23:00 to 1899-12-30 01:30, across the day the count starts.
  const std::string kAcrossZero =
      "X 292300Z 1/0\nX 292330Z 2/0\nX 300000Z 3/0\nX 300030Z 4/0\n"
      "X 300100Z 5/0\nX 300130Z 6/0\n";
  const DateTime one_oclock = At(1899, 12, 30, 1, 0);
  const struct {
    const char* name;
    const std::string& reports;
    DateTime cursor;
    DateTime last_measure_time;
    Taken taken;
  } kCases[] = {
      {"on a slot", kMarch, march_noon, half_past_eleven, {"3"}},
      {"a millisecond before a slot",
       kMarch,
       march_noon,
       MoveMs(half_past_eleven, -1),
       {"3", "2"}},
      {"between milliseconds, after a slot",
       kMarch,
       march_noon,
       half_past_eleven + half_ms,
       {"3"}},
      {"between milliseconds, before a slot",
       kMarch,
       march_noon,
       half_past_eleven - half_ms,
       {"3", "2"}},
      {"at the start of the count", kMarch, march_noon, 0, {"3", "2", "1"}},
      {"before the start of the count",
       kMarch,
       march_noon,
       -5.25,
       {"3", "2", "1"}},
      {"after every slot", kMarch, march_noon, march_noon, {}},
      {"day before: 12:00 is not after 11:15",
       kDayBefore,
       day_before_noon,
       At(1899, 12, 29, 11, 15),
       {}},
      {"day before: 12:00 is not after 11:45",
       kDayBefore,
       day_before_noon,
       At(1899, 12, 29, 11, 45),
       {}},
      {"day before: every slot is after 12:15",
       kDayBefore,
       day_before_noon,
       At(1899, 12, 29, 12, 15),
       {"3", "2", "1"}},
      {"across the start: 23:30 is not after 23:15",
       kAcrossZero,
       one_oclock,
       At(1899, 12, 29, 23, 15),
       {"5", "4", "3"}},
      {"across the start: 23:00 is after 23:45",
       kAcrossZero,
       one_oclock,
       At(1899, 12, 29, 23, 45),
       {"5", "4", "3", "2", "1"}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.taken, Scan(c.reports, c.cursor, c.last_measure_time))
        << c.name;
  }
}

}  // namespace
}  // namespace tevo
