#ifndef TEVO_DELIVERY_REDO_RECORD_H_
#define TEVO_DELIVERY_REDO_RECORD_H_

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

// Reads a record's bytes; false for anything but a whole record. With
// `content_elsewhere`, the record holds no content (its trailer follows
// no bytes), and the content it was written for is to be read elsewhere.
bool ParseRedoRecord(std::string bytes, RedoRecord* record,
                     bool content_elsewhere = false);

// Opens the history at `path` (links followed, made where it is missing,
// its folder synced then) for appending, and takes its lock, so that the
// runs of several stations that share it append one after the other.
// `opened` is the file itself. A history that is not a regular file fails
// (ESPIPE), at once.
OsError OpenHistory(Platform& platform, std::u16string_view path,
                    std::unique_ptr<WritableFile>* file,
                    std::u16string* opened);

// Appends the record's lines, oldest first, to the history at
// `history_path` (the one the settings name now; none where it is empty),
// unless they are there already, under the history's lock: `held` where
// the caller opened and locked it with OpenHistory, else taken here. The
// lines belong after the length the record saw, in the file it saw, which
// may since have been moved away by a rotation: whole there, they are not
// appended again; cut short there by a killed append, they are completed
// there. Otherwise they go at the end the history has now. The history is
// never made shorter but for what a failed append wrote; an empty one gets
// the byte-order mark first. Synced before it returns.
OsError AppendToHistory(Platform& platform, std::u16string_view history_path,
                        const RedoRecord& record,
                        std::unique_ptr<WritableFile> held = nullptr);

// Writes the record's content over the output file it names, at its start,
// and cuts it to that length; synced.
// `rewritten` says whether it was written: not where it holds that content
// already (the run that wrote the record put it in place before it ended).
OsError RewriteOutput(Platform& platform, const RedoRecord& record,
                      bool* rewritten);

// Gives the output file the record names its old length back, where the
// void record's run grew it.
void UndoOutputGrowth(Platform& platform, const RedoRecord& record);

}  // namespace tevo

#endif  // TEVO_DELIVERY_REDO_RECORD_H_
