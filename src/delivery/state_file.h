#ifndef TEVO_DELIVERY_STATE_FILE_H_
#define TEVO_DELIVERY_STATE_FILE_H_

#include <optional>
#include <string>
#include <string_view>

#include "common/date_time.h"
#include "platform/platform.h"

namespace tevo {

// What tevo keeps beside the settings file of what it stored there last:
// the settings file itself keeps exactly its own keys, and its
// "LastMeasureTime" is regional text that another locale reads otherwise.
struct StateRecord {
  // "LastMeasureTime" as tevo wrote it, and the value it stands for.
  std::u16string LastMeasureTimeText;
  DateTime LastMeasureTime = 0;
  std::u16string Locale;      // the one it was written under
  std::u16string NewestLine;  // the report line of that measurement
  // The line directly above it in the file it was taken from, none where it
  // was the first; unknown in a record of an earlier version, which kept
  // none.
  std::optional<std::u16string> NewestLineAbove;
  bool NewestLineAboveKnown = false;
  // Where the run that stored this one committed before its settings
  // write: the name of the settings file's new content, staged beside it,
  // and "LastMeasureTime" as the settings file held it before. While that
  // file is there and the settings file holds the text before, the run
  // ended before putting it in place. None in a record of an earlier
  // version, or of a run whose settings write was its commit.
  std::optional<std::u16string> SettingsStandIn;
  std::u16string PreviousText;
};

// ".NAME.tevo-state" in the folder of the settings file's path NAME, as the
// path names it (a link's own folder for a linked file).
std::u16string StatePathOf(std::u16string_view settings_path, PathStyle style);

// The record as a small text of lines, its first naming the format's
// version, and back. Parsing gives nothing for a text of another version
// or one missing what every record holds; lines it does not know are
// passed over, so that a later version can add some.
std::string StateText(const StateRecord& record);
std::optional<StateRecord> ParseState(std::string_view text);

}  // namespace tevo

#endif  // TEVO_DELIVERY_STATE_FILE_H_
