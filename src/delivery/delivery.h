#ifndef TEVO_DELIVERY_DELIVERY_H_
#define TEVO_DELIVERY_DELIVERY_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/date_time.h"
#include "delivery/journal.h"
#include "delivery/redo_record.h"
#include "delivery/replace_file.h"
#include "platform/platform.h"

namespace tevo {

// The delivery half of a run's end, given plain arguments: what a run
// makes ready before it commits to the journal, and what it, or the next
// run after a crash, carries out once it has. The run's end itself
// (app/finish.h) says which comes when.

// The name part that ties the output file of a run to the
// "LastMeasureTime" it stores: the slot's date, hour and minute.
std::u16string DeliveryTag(DateTime slot);

// Removes a record whose delivery is done or void. Failures are left for
// the next run, which finds the delivery done or the record void.
void RetireRecord(ReplaceSteps& steps, std::u16string_view path);

// A run's delivery through the journal: what it makes ready, the one
// write that commits, and what follows it, which the next run carries out
// from the journal (CompleteJournal) should this one end first.
class RunDelivery {
 public:
  // `state` is the journal's state once this run has stored its
  // "LastMeasureTime", `tag` that slot's DeliveryTag.
  RunDelivery(Platform& platform, Journal& journal, StateRecord state,
              std::u16string tag);
  RunDelivery(const RunDelivery&) = delete;
  RunDelivery& operator=(const RunDelivery&) = delete;

  // What the journal must deliver once the run has committed: the lines for
  // `history` (the one the settings name, `history_setting` as they name
  // it; empty for none), opened and locked here and held until they are
  // appended, so that no other station's lines come between; and the
  // content that `copy` holds (StagedOutput::TakeContentCopy, null for
  // none, `content_size` bytes), for the history or for `staged`, the
  // output file, where it is written in place. Raises "EWriteError" for a
  // history that cannot be reached or made.
  void Pend(std::unique_ptr<StagedFile> copy, uint64_t content_size,
            uint64_t mark_size, std::u16string history_setting,
            std::u16string_view history, const StagedFile* staged);

  // For an output file written in place that is about to grow past its
  // length to `content_size`: the journal is told that length first, with
  // `current`, the state the run began with, so that the next run gives the
  // file its length back should this one end before its commit. Raises
  // "EFCreateError" for a journal that cannot be written.
  void TellGrowth(const std::optional<StateRecord>& current,
                  const StagedFile& staged, uint64_t content_size);

  // The output file's content, `parked` for the tag: the history's lines,
  // where no copy holds them.
  void ContentParkedAt(const StagedFile& parked);

  // The settings file's new content staged beside it as `name` (empty
  // where it is written in place), while it holds `text`: the journal
  // says so, for SettingsWriteLeftUndone.
  void SettingsStagedAs(std::u16string name, std::u16string text);

  // The one write that commits, after syncing `folder` where it is given
  // (names made or renamed there must survive a power failure first). False,
  // with `error`, where the journal cannot be written and nothing needs
  // it: the caller commits by its settings file alone. Raises
  // "EFCreateError" where a pending delivery needs the journal.
  bool Commit(const std::optional<std::u16string>& folder, OsError* error);

  // What follows the commit: the lines appended to the history, as the
  // journal or the parked output file has them on disk. Raises
  // "EWriteError" for a history that cannot be appended to.
  void DeliverToHistory(std::u16string_view history);
  // The journal's entry marked as delivered, unsynced: a power failure
  // that takes the mark back leaves the next run to find it delivered.
  void MarkDelivered();

 private:
  Platform& platform_;
  Journal& journal_;
  JournalEntry entry_;
  std::u16string tag_;
  std::unique_ptr<StagedFile> copy_;
  uint64_t content_size_ = 0;
  std::unique_ptr<WritableFile> history_;
  std::u16string parked_;
};

// What the newest entry of a journal leaves to do, for the next run: the
// delivery of a run that committed, where its state is `current` (the
// settings file holds its "LastMeasureTime", or is about to), is carried
// out (the history's lines, the output file written in place again,
// `output_path` and `history` the ones the settings name now); where the
// entry only told of an output file about to grow, that run did not
// commit, and what it grew is cut back. A state that is not current was
// replaced by hand: nothing is done. Raises "EFCreateError" for an output file,
// "EWriteError" for a history, that cannot be written.
struct CompletedJournal {
  bool rewritten = false;  // the output file written in place again
  bool history = false;    // the history's lines appended, or found there
};
CompletedJournal CompleteJournal(Platform& platform, Journal& journal,
                                 bool current, std::u16string_view output_path,
                                 std::u16string_view history);

// The redo record that an earlier version kept beside the settings file
// (".NAME.tevo-redo"), carried out as that version would have, so that
// an upgrade between a killed run and the next loses nothing.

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
