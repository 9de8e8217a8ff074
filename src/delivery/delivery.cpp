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

bool ReadRedoRecord(Platform& platform, std::u16string_view path,
                    RedoRecord* record) {
  std::string bytes;
  return platform.ReadOwnFile(path, &bytes).ok() &&
         ParseRedoRecord(std::move(bytes), record);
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

std::unique_ptr<PendingRecord> WriteRedoRecord(
    Platform& platform, std::unique_ptr<StagedFile> copy, RedoRecord record,
    uint64_t content_size, const StagedFile* staged,
    const std::u16string& record_path, std::u16string_view history) {
  ReplaceSteps& steps = platform.replace_steps();
  std::unique_ptr<WritableFile> held;
  if (!history.empty()) held = LookAtHistory(platform, history, &record);
  if (staged && staged->in_place() && staged->OldSize() >= 0) {
    record.output_path = staged->target_path();
    record.output_old_size = static_cast<uint64_t>(staged->OldSize());
  }
  OsError error = copy->Append(RedoTrailer(record, content_size));
  if (error.ok()) error = copy->Seal();
  if (!error.ok()) throw Error(ErrorClass::kEWriteError, u"Stream write error");
  auto pending = std::make_unique<PendingRecord>(steps, record_path);
  pending->history = std::move(held);
  error = copy->Commit(false);
  if (!error.ok()) throw RecordCreateError(platform, record_path, error);
  // Synced here, once, and checked: the record must be on disk before
  // "LastMeasureTime" is.
  error = steps.SyncFolder(FolderOfFile(steps, record_path));
  if (!error.ok()) throw RecordCreateError(platform, record_path, error);
  return pending;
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

void DeliverFromRecord(Platform& platform, const std::u16string& record_path,
                       std::u16string_view history,
                       std::unique_ptr<WritableFile> held) {
  // The lines go to the history from the record as it is on disk, as the
  // next run would send them, not from what this run holds.
  RedoRecord stored;
  if (!ReadRedoRecord(platform, record_path, &stored)) {
    throw Error(ErrorClass::kEFOpenError,
                FileErrorMessage(platform, u"Cannot open file", record_path,
                                 OsError{EIO}));
  }
  CompleteRecord(platform, record_path, stored, history, std::move(held));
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
  if (record.tag != tag) {
    if (!record.output_path.empty()) UndoOutputGrowth(platform, record);
    RetireRecord(platform.replace_steps(), record_path);
    return found;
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
