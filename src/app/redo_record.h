#ifndef TEVO_APP_REDO_RECORD_H_
#define TEVO_APP_REDO_RECORD_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace tevo {

// What a run must still deliver once it has stored its "LastMeasureTime",
// where no rename can deliver it at once: the lines to append to the
// history, and the new content of an output file written in place. Kept
// beside the settings file until the delivery is done, so that a run that
// ends half-way (a kill, a power loss, a full disk) leaves the next run all
// it needs to finish it, neither losing a line nor repeating one.
//
// The file holds the content first, as the run streamed it out, then a
// text trailer that says what it is for, then the content's length as 20
// digits and a line break: a run writes the content before it knows the
// history's length, and the length at the end finds the trailer.
struct RedoRecord {
  // The "LastMeasureTime" slot the delivery belongs to (as the name of
  // parked output gives it): a record of another one was left by a run
  // that ended before storing it, and is void.
  std::u16string tag;
  // The output file's content: the byte-order mark (mark_size bytes), if
  // any, and the lines.
  std::string content;
  uint64_t mark_size = 0;

  // The history, empty for none, and how it was when the record was
  // written: whether it was there, which file it was and its length. The
  // lines go after that length in that file; in any other file (rotated,
  // or made shorter in place) at its end.
  std::u16string history_path;
  bool history_existed = false;
  uint64_t history_volume = 0;
  uint64_t history_file = 0;
  uint64_t history_length = 0;

  // The output file written in place, empty for none, and its length
  // before the run: a void record's run may have grown it past that.
  std::u16string output_path;
  uint64_t output_old_size = 0;
};

// ".<settings file's name>.tevo-redo" beside the settings file.
std::u16string RedoRecordPath(Platform& platform,
                              std::u16string_view settings_path);

// The trailer that follows `content_size` bytes of content.
std::string RedoTrailer(const RedoRecord& record, uint64_t content_size);

// Reads a record's bytes; false for anything but a whole record.
bool ParseRedoRecord(std::string bytes, RedoRecord* record);

// Appends the record's lines to its history, oldest first, unless they are
// there already: a torn tail that an interrupted append left is cut back
// first.
// A history that is empty gets the byte-order mark first. Synced before it
// returns. On failure the history keeps its old length.
OsError AppendToHistory(Platform& platform, const RedoRecord& record);

// Writes the record's content over the output file it names, at its start,
// and cuts it to that length; synced.
OsError RewriteOutput(Platform& platform, const RedoRecord& record);

// Gives the output file the record names its old length back, where the
// void record's run grew it.
void UndoOutputGrowth(Platform& platform, const RedoRecord& record);

}  // namespace tevo

#endif  // TEVO_APP_REDO_RECORD_H_
