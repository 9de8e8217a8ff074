#include "delivery/delivery.h"

#include <cerrno>
#include <cstdio>

#include "common/error.h"
#include "common/text.h"

namespace tevo {

namespace {

Error HistoryError(Platform& platform, std::u16string_view path,
                   OsError error) {
  return Error(
      ErrorClass::kEWriteError,
      FileErrorMessage(platform, u"Cannot append to file", path, error));
}

Error RecordCreateError(Platform& platform, std::u16string_view path,
                        OsError error) {
  return Error(ErrorClass::kEFCreateError,
               FileErrorMessage(platform, u"Cannot create file", path, error));
}

// A journal that could not be written, as a run that needs it says so.
Error JournalError(Platform& platform, std::u16string_view path,
                   const StageError& error) {
  if (error.step == StageError::kWrite) {
    return Error(
        ErrorClass::kEWriteError, u"Stream write error",
        FileErrorMessage(platform, u"Cannot write file", path, error.error));
  }
  return RecordCreateError(platform, path, error.error);
}

// The history opened and locked, and how it is now, as the record keeps
// it: the lines go after its length. A history that cannot be reached or
// made fails the run here, before anything is stored, rather than every
// run after it.
std::unique_ptr<WritableFile> LookAtHistory(Platform& platform,
                                            std::u16string_view path,
                                            RedoRecord* record) {
  std::unique_ptr<WritableFile> file;
  std::u16string opened;
  OsError error = OpenHistory(platform, path, &file, &opened);
  FileVersion version;
  if (error.ok()) error = platform.FileVersionOf(opened, &version);
  if (!error.ok()) throw HistoryError(platform, path, error);
  record->history_existed = true;
  record->history_volume = version.volume;
  record->history_file = version.file;
  record->history_length = version.size;
  return file;
}

}  // namespace

std::u16string DeliveryTag(DateTime slot) {
  const CalendarFields fields = ToFields(slot);
  char tag[32];
  std::snprintf(tag, sizeof tag, "%04d%02d%02d%02d%02d", fields.year,
                fields.month, fields.day, fields.hour, fields.minute);
  return Ascii(tag);
}

// The removal is not synced: a record that a power failure brings back is
// of a delivery done (its output holds its content, its history its lines,
// both found so and left alone) or void (its output at its old length), and
// the next record of a delivery replaces it by a synced rename.
void RetireRecord(ReplaceSteps& steps, std::u16string_view path) {
  steps.RemoveFile(path);
}

RunDelivery::RunDelivery(Platform& platform, Journal& journal,
                         StateRecord state, std::u16string tag)
    : platform_(platform), journal_(journal), tag_(std::move(tag)) {
  entry_.state = std::move(state);
}

void RunDelivery::Pend(std::unique_ptr<StagedFile> copy, uint64_t content_size,
                       uint64_t mark_size, std::u16string history_setting,
                       std::u16string_view history, const StagedFile* staged) {
  if (!copy && history.empty()) return;
  RedoRecord pending;
  pending.tag = tag_;
  pending.mark_size = mark_size;
  // As the settings name it: a recovery goes by what they name then.
  pending.history_path = std::move(history_setting);
  if (!history.empty()) history_ = LookAtHistory(platform_, history, &pending);
  if (copy && staged && staged->in_place() && staged->OldSize() >= 0) {
    pending.output_path = staged->target_path();
    pending.output_old_size = static_cast<uint64_t>(staged->OldSize());
  }
  entry_.pending = std::move(pending);
  copy_ = std::move(copy);
  content_size_ = content_size;
}

void RunDelivery::TellGrowth(const std::optional<StateRecord>& current,
                             const StagedFile& staged, uint64_t content_size) {
  if (!staged.in_place() || staged.OldSize() < 0 ||
      content_size <= static_cast<uint64_t>(staged.OldSize())) {
    return;
  }
  JournalEntry told;
  told.state = current;
  RedoRecord growth;
  growth.tag = tag_;
  growth.output_path = staged.target_path();
  growth.output_old_size = static_cast<uint64_t>(staged.OldSize());
  told.pending = std::move(growth);
  const StageError error =
      journal_.Commit(platform_.replace_steps(), std::move(told));
  // Without content to hold, the output file goes without the journal,
  // as it would where none can be made.
  if (!error.ok() && entry_.pending) {
    throw JournalError(platform_, journal_.path(), error);
  }
}

void RunDelivery::ContentParkedAt(const StagedFile& parked) {
  if (entry_.pending && !copy_) {
    entry_.parked = true;
    // The file it is parked beside, for a run after which the settings no
    // longer name it.
    entry_.pending->output_path = parked.target_path();
    parked_ = parked.name();
  }
}

void RunDelivery::SettingsStagedAs(std::u16string name, std::u16string text) {
  if (name.empty()) return;
  entry_.state->SettingsStandIn = std::move(name);
  entry_.state->PreviousText = std::move(text);
}

bool RunDelivery::Commit(const std::optional<std::u16string>& folder,
                         OsError* error) {
  ReplaceSteps& steps = platform_.replace_steps();
  if (folder) {
    *error = steps.SyncFolder(*folder);
    if (!error->ok()) {
      throw RecordCreateError(platform_, journal_.path(), *error);
    }
  }
  const StageError written =
      copy_ ? journal_.CommitWithContent(steps, entry_, std::move(copy_),
                                         content_size_)
            : journal_.Commit(steps, entry_);
  *error = written.error;
  if (written.ok()) return true;
  if (entry_.pending) throw JournalError(platform_, journal_.path(), written);
  return false;
}

void RunDelivery::DeliverToHistory(std::u16string_view history) {
  if (!entry_.pending || history.empty()) return;
  // The lines go to the history as they are on disk, as the next run would
  // send them, not from what this run holds.
  RedoRecord stored = *entry_.pending;
  bool read = false;
  if (entry_.parked) {
    read = platform_.ReadOwnFile(parked_, &stored.content).ok() &&
           stored.mark_size <= stored.content.size();
  } else {
    stored = Journal::Read(platform_, journal_.path())
                 .newest()
                 .pending.value_or(RedoRecord());
    read = stored.tag == tag_;
  }
  if (!read) {
    throw Error(ErrorClass::kEFOpenError,
                FileErrorMessage(platform_, u"Cannot open file",
                                 entry_.parked ? parked_ : journal_.path(),
                                 OsError{EIO}));
  }
  const OsError error =
      AppendToHistory(platform_, history, stored, std::move(history_));
  if (!error.ok()) throw HistoryError(platform_, history, error);
}

void RunDelivery::MarkDelivered() {
  if (!entry_.pending || entry_.parked) return;
  JournalEntry delivered;
  delivered.state = entry_.state;
  journal_.Commit(platform_.replace_steps(), std::move(delivered), false);
}

CompletedJournal CompleteJournal(Platform& platform, Journal& journal,
                                 bool current, std::u16string_view output_path,
                                 std::u16string_view history) {
  const JournalEntry& entry = journal.newest();
  CompletedJournal done;
  if (!entry.pending) return done;
  RedoRecord record = *entry.pending;
  ReplaceSteps& steps = platform.replace_steps();
  // What a run that did not commit grew, it grew where it wrote then: no
  // other file is cut back, whatever the settings name now.
  const RedoRecord as_written = record;
  // Delivered to the targets the settings name now, wherever the entry
  // was written: a station folder moved or restored elsewhere recovers.
  FileTarget target;
  const bool output_there =
      !output_path.empty() && steps.FindTarget(output_path, &target).ok();
  // The output file parked beside the one the settings name, or beside the
  // one they named then, which they may name no longer.
  std::u16string parked;
  bool parked_here = false;
  bool looked_there = false;
  if (entry.parked) {
    const std::u16string here =
        output_there ? ParkedName(steps, target.path, record.tag) : u"";
    FileVersion version;
    parked_here = !here.empty() && platform.FileVersionOf(here, &version).ok();
    parked =
        parked_here ? here : ParkedName(steps, record.output_path, record.tag);
    // Gone from beside the output file it was parked for: put in place.
    looked_there = !parked_here && parked == here;
    record.output_path.clear();
  } else if (!record.output_path.empty()) {
    record.output_path =
        output_there ? target.path : std::u16string(output_path);
  }
  const bool committed =
      entry.state && record.tag == DeliveryTag(entry.state->LastMeasureTime);
  JournalEntry delivered;
  delivered.state = entry.state;
  if (committed && !current) return done;
  if (!committed) {
    if (!as_written.output_path.empty() && !entry.parked) {
      UndoOutputGrowth(platform, as_written);
    }
    journal.Commit(steps, std::move(delivered), false);
    return done;
  }
  if (entry.parked) {
    // Put in place only once its lines are in the history: gone, it was
    // delivered whole.
    if (looked_there || !platform.ReadOwnFile(parked, &record.content).ok() ||
        record.mark_size > record.content.size()) {
      return done;
    }
  }
  if (!record.output_path.empty()) {
    const OsError rewrite = RewriteOutput(platform, record, &done.rewritten);
    if (!rewrite.ok()) {
      throw RecordCreateError(platform, record.output_path, rewrite);
    }
  }
  if (!record.history_path.empty() && !history.empty()) {
    const OsError error = AppendToHistory(platform, history, record);
    if (!error.ok()) throw HistoryError(platform, history, error);
    done.history = true;
  }
  if (!entry.parked) {
    journal.Commit(steps, std::move(delivered), false);
  } else if (!parked_here) {
    // Not beside the output file the settings name: its lines were all it
    // owed.
    RetireRecord(steps, parked);
  }
  return done;
}

void CompleteRecord(Platform& platform, const std::u16string& record_path,
                    const RedoRecord& record, std::u16string_view history,
                    std::unique_ptr<WritableFile> held) {
  if (!record.history_path.empty() && !history.empty()) {
    const OsError error =
        AppendToHistory(platform, history, record, std::move(held));
    if (!error.ok()) throw HistoryError(platform, history, error);
  }
  RetireRecord(platform.replace_steps(), record_path);
}

InterruptedRecord RedoOutputOfRecord(Platform& platform,
                                     std::u16string_view record_path,
                                     std::u16string_view output_path,
                                     std::u16string_view tag) {
  InterruptedRecord found;
  std::string bytes;
  const OsError error = platform.ReadOwnFile(record_path, &bytes);
  if (error.not_found()) return found;
  if (error.not_own()) {
    // Planted beside a settings file in a shared folder, it would write
    // what it says wherever it says.
    found.kind = InterruptedRecord::kNotOwn;
    return found;
  }
  if (!error.ok()) {
    throw Error(
        ErrorClass::kEFOpenError,
        FileErrorMessage(platform, u"Cannot open file", record_path, error));
  }
  RedoRecord& record = found.record;
  // Put in place whole or not at all, a record that does not read is none
  // of tevo's making.
  if (!ParseRedoRecord(std::move(bytes), &record)) return found;
  if (record.tag != tag) {
    // Grown where that run wrote, whatever the settings name now.
    if (!record.output_path.empty()) UndoOutputGrowth(platform, record);
    RetireRecord(platform.replace_steps(), record_path);
    return found;
  }
  // Delivered to the targets the settings name now, wherever the record
  // was written: a station folder moved or restored elsewhere recovers.
  if (!record.output_path.empty()) {
    FileTarget target;
    record.output_path =
        output_path.empty() ||
                !platform.replace_steps().FindTarget(output_path, &target).ok()
            ? std::u16string(output_path)
            : target.path;
  }
  found.kind = InterruptedRecord::kLive;
  if (!record.output_path.empty()) {
    const OsError rewrite = RewriteOutput(platform, record, &found.rewritten);
    if (!rewrite.ok()) {
      throw RecordCreateError(platform, record.output_path, rewrite);
    }
  }
  return found;
}

}  // namespace tevo
