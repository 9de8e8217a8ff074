#ifndef TEVO_DELIVERY_DELIVERY_H_
#define TEVO_DELIVERY_DELIVERY_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/date_time.h"
#include "delivery/redo_record.h"
#include "delivery/replace_file.h"
#include "platform/platform.h"

namespace tevo {

// The delivery half of a run's end, given plain arguments: what a run
// makes ready before it stores "LastMeasureTime", and what it, or the next
// run after a crash, carries out once that is stored. The run's end itself
// (app/finish.h) says which comes when.

// The name part that ties the output file of a run to the
// "LastMeasureTime" it stores: the slot's date, hour and minute.
std::u16string DeliveryTag(DateTime slot);

// Removes a record whose delivery is done or void. Failures are left for
// the next run, which finds the delivery done or the record void.
void RetireRecord(ReplaceSteps& steps, std::u16string_view path);

// The redo record of the delivery a run is about to make, made live by
// storing "LastMeasureTime": until then, a run that stops removes it.
class PendingRecord {
 public:
  PendingRecord(ReplaceSteps& steps, std::u16string path)
      : steps_(steps), path_(std::move(path)) {}
  PendingRecord(const PendingRecord&) = delete;
  PendingRecord& operator=(const PendingRecord&) = delete;
  ~PendingRecord() {
    if (!live_) RetireRecord(steps_, path_);
  }
  void MakeLive() { live_ = true; }
  const std::u16string& path() const { return path_; }
  // The history, open and locked from before the record took its length
  // until the lines are appended there, so that no other station's lines
  // come between.
  std::unique_ptr<WritableFile> history;

 private:
  ReplaceSteps& steps_;
  const std::u16string path_;
  bool live_ = false;
};

// Step one of a delivery that needs a record: `copy`, the content the
// scan copied into the record's stand-in (`content_size` bytes), gets the
// trailer of `record` after it, and the whole is put in place at
// `record_path` and synced. `history` is the history the settings name,
// opened and locked here and its look kept in the record (empty for none);
// `staged` the output file's staged content, whose length before the run
// the record keeps where it is written in place. Raises the errors of the
// history and of the record.
std::unique_ptr<PendingRecord> WriteRedoRecord(
    Platform& platform, std::unique_ptr<StagedFile> copy, RedoRecord record,
    uint64_t content_size, const StagedFile* staged,
    const std::u16string& record_path, std::u16string_view history);

// The last step of a delivery with a record, for a run that stored its
// "LastMeasureTime": the lines of the record as it is on disk at
// `record_path` appended to `history` (the one the settings name; `held`
// where the run opened and locked it), then the record removed.
void DeliverFromRecord(Platform& platform, const std::u16string& record_path,
                       std::u16string_view history,
                       std::unique_ptr<WritableFile> held);

// What an interrupted delivery's record at `record_path` leaves to do.
struct InterruptedRecord {
  enum Kind {
    kNone,    // none there, or none of tevo's making, or void and undone
    kNotOwn,  // there, but not this user's own: never carried out
    kLive,    // of a run that stored `tag`: output rewritten, history next
  };
  Kind kind = kNone;
  RedoRecord record;
  // Whether the output file was written again from the record.
  bool rewritten = false;
};

// The first half of redoing an interrupted delivery: the record read; one
// whose tag is not `tag` (the "LastMeasureTime" stored) is void, undone
// and removed; one that is, has its output file written again at
// `output_path` (the one the settings name now; a link followed). Raises
// "EFOpenError" for a record that cannot be read, "EFCreateError" for an
// output file that cannot be written.
InterruptedRecord RedoOutputOfRecord(Platform& platform,
                                     std::u16string_view record_path,
                                     std::u16string_view output_path,
                                     std::u16string_view tag);

// The second half: the record's lines appended to `history` (the one the
// settings name now, none where empty), then the record removed. Raises
// "EWriteError" for a history that cannot be appended to.
void CompleteRecord(Platform& platform, const std::u16string& record_path,
                    const RedoRecord& record, std::u16string_view history,
                    std::unique_ptr<WritableFile> held = nullptr);

}  // namespace tevo

#endif  // TEVO_DELIVERY_DELIVERY_H_
