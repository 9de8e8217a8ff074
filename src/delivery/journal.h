#ifndef TEVO_DELIVERY_JOURNAL_H_
#define TEVO_DELIVERY_JOURNAL_H_

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "delivery/redo_record.h"
#include "delivery/replace_file.h"
#include "delivery/state_file.h"
#include "platform/platform.h"

namespace tevo {

// The one file beside the settings file where tevo keeps what it knows
// of the settings file's station (".NAME.tevo-state"): the state of what
// was stored last, and what the run that stored it has yet to deliver.
// A run commits by syncing its entry here, once; everything that follows
// (the settings file's "LastMeasureTime", the output file put in place,
// the history's lines) the next run carries out from the entry, should
// this one end first.
//
// The file holds three slots of equal size, one after another. Each slot
// is a header line ("tevo-state 2", the entry's sequence number, the
// lengths of its parts, its flags and a checksum of all but the content)
// and the entry: the content to deliver, if the journal holds it, the redo
// trailer of what is pending (redo_record.h), and the state's text
// (state_file.h). The newest whole slot counts. An entry goes into a slot
// that holds neither the newest entry nor, where the newest was written
// without a sync (a mark that its delivery is done, which a power failure
// may take back), the synced one before it: a write cut short leaves both
// as they were. One that does not fit, or that carries content, replaces
// the whole file instead. The file of an earlier version, the state's
// text alone, is read as a state with nothing pending.
struct JournalEntry {
  std::optional<StateRecord> state;
  // What the run that wrote the entry has yet to deliver; its content is
  // in the journal, or, where `parked`, the output file parked for its
  // tag (ParkedName).
  std::optional<RedoRecord> pending;
  bool parked = false;
};

// Bytes before the content in a slot.
inline constexpr size_t kJournalHeaderSize = 128;

class Journal {
 public:
  // The journal at `path`, read only where it is this user's own
  // (Platform::ReadOwnFile): any other reads as none, and `read_error()`
  // says why (not_own for one planted by another user).
  static Journal Read(Platform& platform, std::u16string path);

  const std::u16string& path() const { return path_; }
  const OsError& read_error() const { return read_error_; }
  // The newest whole entry; empty where there is none.
  const JournalEntry& newest() const { return newest_; }

  // Makes `entry` the newest: written into the free slot, or, where the
  // journal has none that takes it, the whole journal replaced. With
  // `sync`, the entry is on disk when this returns: the commit. Without, a
  // power failure may take it back, which leaves the entry before it.
  // Fails kCreate where the journal cannot be opened or put in place,
  // kWrite where its content cannot be written.
  StageError Commit(ReplaceSteps& steps, JournalEntry entry, bool sync = true);
  // The same for an entry whose pending content, `content_size` bytes, is
  // in `content`, the stand-in that BeginJournalContent started: the
  // journal is replaced by it, synced. The entry kept here has no content.
  StageError CommitWithContent(ReplaceSteps& steps, JournalEntry entry,
                               std::unique_ptr<StagedFile> content,
                               uint64_t content_size);

 private:
  // The slot the next entry goes into.
  int FreeSlot() const;
  StageError WriteSlot(ReplaceSteps& steps, const std::string& slot, bool sync);
  StageError Replace(ReplaceSteps& steps, JournalEntry entry,
                     std::unique_ptr<StagedFile> content,
                     uint64_t content_size);

  std::u16string path_;
  OsError read_error_;
  JournalEntry newest_;
  uint64_t sequence_ = 0;
  // Slots of the file as it is, 0 where it has none (no file, or one of
  // an earlier version), which one holds the newest, and what each holds.
  uint64_t slot_size_ = 0;
  int newest_slot_ = -1;
  struct SlotLook {
    bool whole = false;
    uint64_t sequence = 0;
    bool unsynced = false;  // written without a sync
  };
  std::array<SlotLook, 3> slots_{};
};

// Whether the run that stored `state` committed and ended before its
// settings write reached the disk: the new content it staged is still
// beside the settings file at `settings_path`, which still holds `text`,
// the "LastMeasureTime" from before that run.
bool SettingsWriteLeftUndone(Platform& platform, const StateRecord& state,
                             std::u16string_view settings_path,
                             std::u16string_view text);

// The journal beside the settings file `settings_path`.
std::u16string JournalPath(std::u16string_view settings_path, PathStyle style);

// Starts the stand-in of a journal that will hold content: room for the
// header first, then the content as it is appended. A journal is never
// written over in place but in its slots: where no new file can be made
// beside it, this fails.
OsError BeginJournalContent(ReplaceSteps& steps, std::u16string_view path,
                            std::unique_ptr<StagedFile>* staged);

}  // namespace tevo

#endif  // TEVO_DELIVERY_JOURNAL_H_
