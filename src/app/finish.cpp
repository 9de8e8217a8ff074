#include "app/finish.h"

#include <cerrno>
#include <cstdio>

#include "app/output_path.h"
#include "app/settings_keys.h"
#include "app/setup_targets.h"
#include "common/text.h"
#include "delivery/redo_record.h"
#include "delivery/replace_file.h"
#include "delivery/state_file.h"

namespace tevo {

namespace {

// The name part that ties the output file of a run to the
// "LastMeasureTime" it stores: the slot's date, hour and minute.
std::u16string DeliveryTag(DateTime slot) {
  const CalendarFields fields = ToFields(slot);
  char tag[32];
  std::snprintf(tag, sizeof tag, "%04d%02d%02d%02d%02d", fields.year,
                fields.month, fields.day, fields.hour, fields.minute);
  return Ascii(tag);
}

// The record beside the settings file, of what was just stored there. A
// record that cannot be written is left as it was: its text is not the one
// stored now, so the next run goes by the settings file alone, as it does
// without a record; a user hears of it, since the locale rule then lapses.
void StoreRecord(RunContext& context, const RunState& state) {
  StateRecord record;
  // As the next run will read it.
  record.LastMeasureTimeText = state.Settings.ReadText(kLastMeasureTime);
  record.LastMeasureTime = state.NewestMeasureTime;
  record.Locale = context.platform.LocaleName();
  record.NewestLine = state.NewestLine;
  record.NewestLineAbove = state.NewestLineAbove;
  record.NewestLineAboveKnown = true;
  const OsError error = WriteState(context.platform.replace_steps(),
                                   StatePath(context, state), record);
  if (!error.ok()) WarnStateNotReplaced(context, state, error);
}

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

// Removes a record whose delivery is done or void. Failures are left for
// the next run, which finds the delivery done or the record void.
void RetireRecord(Platform& platform, std::u16string_view path) {
  if (platform.replace_steps().RemoveFile(path).ok()) {
    platform.replace_steps().SyncFolder(
        FolderOfFile(platform.replace_steps(), path));
  }
}

// The redo record of the delivery Finish is about to make, made live by
// storing "LastMeasureTime": until then, a run that stops removes it.
class PendingRecord {
 public:
  PendingRecord(Platform& platform, std::u16string path)
      : platform_(platform), path_(std::move(path)) {}
  PendingRecord(const PendingRecord&) = delete;
  PendingRecord& operator=(const PendingRecord&) = delete;
  ~PendingRecord() {
    if (!live_) RetireRecord(platform_, path_);
  }
  void MakeLive() { live_ = true; }
  const std::u16string& path() const { return path_; }
  // The history, open and locked from before the record took its length
  // until the lines are appended there, so that no other station's lines
  // come between.
  std::unique_ptr<WritableFile> history;

 private:
  Platform& platform_;
  const std::u16string path_;
  bool live_ = false;
};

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

// Step one of a delivery that needs a record: the content the scan copied
// into the record's stand-in, the record's trailer after it, the whole put
// in place beside the settings file and synced. Null where no record is
// needed.
std::unique_ptr<PendingRecord> WriteRedoRecord(RunContext& context,
                                               RunState& state) {
  Platform& platform = context.platform;
  OutputFile& output = *state.Output;
  std::unique_ptr<StagedFile> copy = output.TakeContentCopy();
  if (!copy) return nullptr;
  RedoRecord record;
  record.tag = DeliveryTag(state.NewestMeasureTime);
  record.mark_size = output.mark_size();
  // As the settings name it: a recovery goes by what they name then.
  record.history_path = state.HistoryFileName;
  const std::u16string history = HistoryPathOf(context, state);
  std::unique_ptr<WritableFile> held;
  if (!history.empty()) held = LookAtHistory(platform, history, &record);
  const StagedFile* staged = output.staged();
  if (staged && staged->in_place() && staged->OldSize() >= 0) {
    record.output_path = staged->target_path();
    record.output_old_size = static_cast<uint64_t>(staged->OldSize());
  }
  const std::u16string& path = output.redo_path();
  OsError error = copy->Append(RedoTrailer(record, output.content_size()));
  if (error.ok()) error = copy->Seal();
  if (!error.ok()) throw Error(ErrorClass::kEWriteError, u"Stream write error");
  auto pending = std::make_unique<PendingRecord>(platform, path);
  pending->history = std::move(held);
  error = copy->Commit();
  if (!error.ok()) throw RecordCreateError(platform, path, error);
  // Commit leaves the folder's sync to chance; the record must be on disk
  // before "LastMeasureTime" is.
  error = platform.replace_steps().SyncFolder(
      FolderOfFile(platform.replace_steps(), path));
  if (!error.ok()) throw RecordCreateError(platform, path, error);
  return pending;
}

bool ReadRedoRecord(Platform& platform, std::u16string_view path,
                    RedoRecord* record) {
  std::string bytes;
  return platform.ReadOwnFile(path, &bytes).ok() &&
         ParseRedoRecord(std::move(bytes), record);
}

// The last step of a delivery with a record: the lines appended to the
// history that the settings name now (`history`, held open and locked
// where the run that wrote the record goes on), then the record removed.
void CompleteRecord(Platform& platform, const std::u16string& path,
                    const RedoRecord& record, std::u16string_view history,
                    std::unique_ptr<WritableFile> held = nullptr) {
  if (!record.history_path.empty() && !history.empty()) {
    const OsError error =
        AppendToHistory(platform, history, record, std::move(held));
    if (!error.ok()) throw HistoryError(platform, history, error);
  }
  RetireRecord(platform, path);
}

// What CompleteInterruptedRun does with a redo record: one of a run that
// stored its "LastMeasureTime" is carried out, one of any other is void
// and undone. True when the output file was written again.
bool RedoInterruptedDelivery(RunContext& context, RunState& state) {
  Platform& platform = context.platform;
  const std::u16string path = RedoRecordPath(platform, state.Settings.path());
  std::string bytes;
  const OsError error = platform.ReadOwnFile(path, &bytes);
  if (error.not_found()) return false;
  if (error.not_own()) {
    // Planted beside a settings file in a shared folder, it would write
    // what it says wherever it says.
    WarnNotOwn(context, u"the redo record", path);
    return false;
  }
  if (!error.ok()) {
    throw Error(ErrorClass::kEFOpenError,
                FileErrorMessage(platform, u"Cannot open file", path, error));
  }
  RedoRecord record;
  // Put in place whole or not at all, a record that does not read is none
  // of tevo's making.
  if (!ParseRedoRecord(std::move(bytes), &record)) return false;
  // Delivered to the targets the settings name now, wherever the record
  // was written: a station folder moved or restored elsewhere recovers.
  if (!record.output_path.empty()) {
    FileTarget target;
    const std::u16string output = OutputPathOf(context, state);
    record.output_path =
        output.empty() ||
                !platform.replace_steps().FindTarget(output, &target).ok()
            ? output
            : target.path;
  }
  if (record.tag != DeliveryTag(state.LastMeasureTime)) {
    if (!record.output_path.empty()) UndoOutputGrowth(platform, record);
    RetireRecord(platform, path);
    return false;
  }
  bool rewritten = false;
  if (!record.output_path.empty()) {
    const OsError rewrite = RewriteOutput(platform, record, &rewritten);
    if (!rewrite.ok()) {
      throw RecordCreateError(platform, record.output_path, rewrite);
    }
    if (rewritten && state.ShowInfo) {
      context.console.PrintLine(
          u"Output file of an interrupted run put in place: " +
          platform.FullPath(record.output_path));
    }
  }
  const std::u16string history = HistoryPathOf(context, state);
  CompleteRecord(platform, path, record, history);
  if (!record.history_path.empty() && !history.empty() && state.ShowInfo) {
    context.console.PrintLine(u"History of an interrupted run completed: " +
                              platform.FullPath(history));
  }
  return rewritten;
}

}  // namespace

bool CompleteInterruptedRun(RunContext& context, RunState& state) {
  Platform& platform = context.platform;
  const std::u16string output_path = OutputPathOf(context, state);
  const std::u16string record_path =
      RedoRecordPath(platform, state.Settings.path());
  bool delivered = RedoInterruptedDelivery(context, state);
  // LastMeasureTime as the run reads it: a missing or unreadable one is 0.
  bool parked = false;
  const OsError error = DeliverParkedAndRemoveLeftovers(
      platform.replace_steps(), output_path, DeliveryTag(state.LastMeasureTime),
      {state.Settings.path(), StatePath(context, state), record_path}, &parked);
  if (!error.ok()) {
    throw Error(
        ErrorClass::kEFCreateError,
        FileErrorMessage(platform, u"Cannot create file", output_path, error));
  }
  if (parked && state.ShowInfo) {
    context.console.PrintLine(
        u"Output file of an interrupted run put in place: " +
        platform.FullPath(output_path));
  }
  delivered = delivered || parked;
  return delivered;
}

void Finish(RunContext& context, RunState& state) {
  // A console that cannot be written stops the run before either file
  // changes, so the next run takes these measurements again.
  context.console.Flush();
  if (context.dry_run) return;

  // Where a rename cannot deliver everything at once (a history, an output
  // file written in place), what is left to do is on disk first.
  const std::unique_ptr<PendingRecord> record = WriteRedoRecord(context, state);

  const std::unique_ptr<StagedFile> output = state.Output->Seal();
  if (output) {
    // From here until it is in place, a run that ends leaves the output
    // under a name that says which "LastMeasureTime" it belongs to.
    const OsError error = output->Park(DeliveryTag(state.NewestMeasureTime));
    if (!error.ok()) throw state.Output->CreateError(error);
  }

  // Should this fail, `output` is discarded and the old file stays.
  state.Settings.WriteRegionalTime(kLastMeasureTime, state.NewestMeasureTime,
                                   context.formats);
  StoreRecord(context, state);
  if (record) record->MakeLive();

  if (output) {
    const OsError error = output->Commit();
    if (!error.ok()) throw state.Output->CreateError(error);
  }

  // The lines go to the history from the record as it is on disk, as the
  // next run would send them, not from what this run holds.
  if (record) {
    RedoRecord stored;
    if (!ReadRedoRecord(context.platform, record->path(), &stored)) {
      throw Error(ErrorClass::kEFOpenError,
                  FileErrorMessage(context.platform, u"Cannot open file",
                                   record->path(), OsError{EIO}));
    }
    CompleteRecord(context.platform, record->path(), stored,
                   HistoryPathOf(context, state), std::move(record->history));
  }
}

}  // namespace tevo
