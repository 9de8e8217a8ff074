#include "reference/feed_generator.h"

#include <cstdio>
#include <string>

#include "common/date_time.h"

namespace tevo::reference {
namespace {

constexpr int64_t kMinuteMs = 60'000;

// "ddhhmmZ" of a slot.
std::string TimeGroupText(int64_t ms) {
  const CalendarFields fields = ToFields(FromMsCount(ms));
  char text[16];
  std::snprintf(text, sizeof text, "%02d%02d%02dZ", fields.day, fields.hour,
                fields.minute);
  return text;
}

std::string Temperature(Choices& choices) {
  const auto part = [&] {
    const int value = static_cast<int>(choices.Below(80)) - 40;
    char text[16];
    std::snprintf(text, sizeof text, "%s%02d", value < 0 ? "M" : "",
                  value < 0 ? -value : value);
    return std::string(text);
  };
  const std::string temperature = part();
  return temperature + "/" + part();
}

}  // namespace

ScanInput GenerateScanInput(Choices& choices) {
  ScanInput input;
  constexpr int kSlotMinutes[] = {30, 30, 30, 60, 15, 10, 5, 1};
  input.slot_minutes = kSlotMinutes[choices.Below(8)];
  constexpr const char16_t* kTemplates[] = {u"%dt%;%te%;%dp% ", u" ",
                                            u"%t%dt%e% ", u"\u00B0%te% "};
  input.template_text = kTemplates[choices.Below(4)];
  input.show_info = choices.Below(4) != 0;
  input.show_data = choices.Below(2) != 0;

  const int64_t step = int64_t{input.slot_minutes} * kMinuteMs;
  const int64_t start =
      ToMsCount(FromFields({2024, 2, 20, 0, 0})) + choices.Below(48) * step;
  int64_t time = start;  // of the latest routine report
  std::string& bytes = input.report_bytes;
  const int count = 2 + static_cast<int>(choices.Below(40));
  int64_t newest = time;
  for (int i = 0; i < count; ++i) {
    int64_t at = time;
    std::string rest = " 18010KT " + Temperature(choices) + " Q1013";
    switch (choices.Below(24)) {
      case 0:  // a special report between two slots
        at = time + (1 + choices.Below(29)) * kMinuteMs;
        break;
      case 1:  // a correction, late by hours to days
        at = time - (1 + choices.Below(4 * 48)) * 30 * kMinuteMs;
        break;
      case 2:  // a gap in the feed, of hours to five weeks
        time += (1 + choices.Below(35 * 48)) * 30 * kMinuteMs;
        at = time;
        break;
      case 3:
        rest = " 02007KT 9999 Q1023 NOSIG";
        break;
      case 4:
        rest = " 13/ A2982 RMK AO2 PK WND 29036/2258";
        break;
      case 5:  // a station that reports at :53
        at = time - 7 * kMinuteMs;
        break;
      case 6:  // the same report again
        break;
      case 7:
        rest += "=";
        break;
      case 9: {  // the words and marks of archives and services
        constexpr const char* kWords[] = {"METAR ", "SPECI ", "COR ",
                                          "METAR COR ", "COR METAR "};
        bytes += kWords[choices.Below(5)];
        if (choices.Below(2) == 0) rest += choices.Below(2) == 0 ? "=" : " =";
        break;
      }
      case 8:
        if (choices.Below(8) == 0) {
          bytes += "X 0512ZZ 1/1\n";  // cannot be read
          continue;
        }
        break;
      default:  // the next routine report
        time += step * (1 + (input.slot_minutes < 30 ? choices.Below(3) : 0));
        at = time;
        break;
    }
    if (at > newest) newest = at;
    bytes += "X " + TimeGroupText(at) + rest + "\n";
  }
  bytes += "X " + TimeGroupText(time + step) + " 18010KT";  // being written

  switch (choices.Below(6)) {
    case 0:  // days after the newest report
      input.slot_cursor =
          FromMsCount(newest + (1 + choices.Below(40)) * 2 * 60 * kMinuteMs);
      break;
    case 1:  // before it
      input.slot_cursor = FromMsCount(newest - choices.Below(96) * step);
      break;
    default:
      input.slot_cursor = FromMsCount(newest + choices.Below(3) * step);
      break;
  }
  // The cursor on a slot, as the gate leaves it.
  const int64_t cursor = ToMsCount(input.slot_cursor);
  input.slot_cursor = FromMsCount(cursor - (cursor % step + step) % step);
  input.last_measure_time =
      choices.Below(3) == 0
          ? 0
          : FromMsCount(start + choices.Below(static_cast<uint32_t>(count)) *
                                    30 * kMinuteMs);
  return input;
}

}  // namespace tevo::reference
