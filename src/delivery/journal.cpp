#include "delivery/journal.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <utility>

namespace tevo {

namespace {

constexpr std::string_view kSlotMark = "tevo-state 2 ";
// An earlier version's file: the state's text alone.
constexpr std::string_view kStateMark = "tevo-state 1\n";
// Slots are whole sectors, the unit a disk writes whole.
constexpr uint64_t kSector = 512;
// A file whose slots are many times what its entries need is made small
// again: one batch held in it once would otherwise keep it large.
constexpr uint64_t kKeptSlotSize = 64 * 1024;
// Three: the newest entry, the synced one before it where the newest was
// not synced, and one to write into.
constexpr int kSlots = 3;

// The lengths of an entry's parts, as its slot's header gives them.
struct Parts {
  uint64_t sequence = 0;
  uint64_t content = 0;
  uint64_t trailer = 0;  // 0: nothing pending
  uint64_t state = 0;    // 0: no state
  bool parked = false;
  // Written without a sync (a delivered mark): the entry before it may be
  // the newest on disk still.
  bool unsynced = false;
};

// The header's flags: which of the two above.
uint64_t Flags(const Parts& parts) {
  return (parts.parked ? 1 : 0) | (parts.unsynced ? 2 : 0);
}

// FNV-1a over the header's numbers and the entry's text. The content is
// left out: it only ever reaches the disk through a whole file synced and
// then renamed, never by a write into a slot that a power failure can cut.
uint64_t Checksum(const Parts& parts, std::string_view text) {
  uint64_t hash = 14695981039346656037ull;
  const auto add = [&hash](uint64_t value) {
    for (int k = 0; k < 8; ++k) {
      hash = (hash ^ ((value >> (8 * k)) & 0xff)) * 1099511628211ull;
    }
  };
  add(parts.sequence);
  add(parts.content);
  add(parts.trailer);
  add(parts.state);
  add(Flags(parts));
  for (const char c : text) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  return hash;
}

std::string Header(const Parts& parts, std::string_view text) {
  char line[kJournalHeaderSize];
  const int size = std::snprintf(
      line, sizeof line, "%.*s%020llu %020llu %020llu %020llu %d %016llx\n",
      static_cast<int>(kSlotMark.size()), kSlotMark.data(),
      static_cast<unsigned long long>(parts.sequence),
      static_cast<unsigned long long>(parts.content),
      static_cast<unsigned long long>(parts.trailer),
      static_cast<unsigned long long>(parts.state),
      static_cast<int>(Flags(parts)),
      static_cast<unsigned long long>(Checksum(parts, text)));
  std::string header(line, static_cast<size_t>(size));
  header.resize(kJournalHeaderSize, '\0');
  return header;
}

// Reads one number of the header and the blank or line break after it.
bool Number(std::string_view* rest, uint64_t* value) {
  const auto [end, error] =
      std::from_chars(rest->data(), rest->data() + rest->size(), *value);
  if (error != std::errc() || end == rest->data() + rest->size() ||
      (*end != ' ' && *end != '\n')) {
    return false;
  }
  rest->remove_prefix(static_cast<size_t>(end - rest->data()) + 1);
  return true;
}

// The entry of the slot that `slot` holds, with its sequence number; false
// for a slot that holds no whole entry.
bool ParseSlot(std::string_view slot, JournalEntry* entry, uint64_t* sequence,
               bool* unsynced) {
  if (slot.size() < kJournalHeaderSize || !slot.starts_with(kSlotMark)) {
    return false;
  }
  std::string_view rest =
      slot.substr(kSlotMark.size(), kJournalHeaderSize - kSlotMark.size());
  Parts parts;
  uint64_t flags = 0;
  uint64_t sum = 0;
  if (!Number(&rest, &parts.sequence) || !Number(&rest, &parts.content) ||
      !Number(&rest, &parts.trailer) || !Number(&rest, &parts.state) ||
      !Number(&rest, &flags) || flags > 3) {
    return false;
  }
  parts.parked = (flags & 1) != 0;
  parts.unsynced = (flags & 2) != 0;
  const auto [end, error] =
      std::from_chars(rest.data(), rest.data() + rest.size(), sum, 16);
  if (error != std::errc() || end == rest.data() + rest.size() ||
      *end != '\n') {
    return false;
  }
  const std::string_view body = slot.substr(kJournalHeaderSize);
  if (parts.content > body.size() || parts.trailer > body.size() ||
      parts.state > body.size() ||
      parts.content + parts.trailer + parts.state > body.size() ||
      (parts.trailer == 0 && parts.content != 0)) {
    return false;
  }
  const std::string_view text =
      body.substr(parts.content, parts.trailer + parts.state);
  if (Checksum(parts, text) != sum) return false;
  JournalEntry read;
  if (parts.trailer != 0) {
    RedoRecord pending;
    if (!ParseRedoRecord(
            std::string(body.substr(0, parts.content + parts.trailer)),
            &pending, parts.parked)) {
      return false;
    }
    read.pending = std::move(pending);
    read.parked = parts.parked;
  }
  if (parts.state != 0) {
    read.state = ParseState(text.substr(parts.trailer));
    if (!read.state) return false;
  }
  *entry = std::move(read);
  *sequence = parts.sequence;
  *unsynced = parts.unsynced;
  return true;
}

// The entry's text: the redo trailer of what is pending, then the state.
std::string EntryText(const JournalEntry& entry, uint64_t content,
                      Parts* parts) {
  std::string text;
  if (entry.pending) text = RedoTrailer(*entry.pending, content);
  parts->content = entry.pending ? content : 0;
  parts->trailer = text.size();
  parts->parked = entry.pending && entry.parked;
  if (entry.state) text += StateText(*entry.state);
  parts->state = text.size() - parts->trailer;
  return text;
}

uint64_t RoundUp(uint64_t size) {
  return (size + kSector - 1) / kSector * kSector;
}

}  // namespace

std::u16string JournalPath(std::u16string_view settings_path, PathStyle style) {
  return StatePathOf(settings_path, style);
}

bool SettingsWriteLeftUndone(Platform& platform, const StateRecord& state,
                             std::u16string_view settings_path,
                             std::u16string_view text) {
  if (!state.SettingsStandIn || state.SettingsStandIn->empty() ||
      state.PreviousText != text ||
      state.SettingsStandIn->find_first_of(
          platform.path_style() == PathStyle::kWindows ? u"/\\:" : u"/") !=
          std::u16string::npos) {
    return false;
  }
  FileVersion version;
  return platform
      .FileVersionOf(FolderOfFile(platform.replace_steps(), settings_path) +
                         *state.SettingsStandIn,
                     &version)
      .ok();
}

Journal Journal::Read(Platform& platform, std::u16string path) {
  Journal journal;
  journal.path_ = std::move(path);
  std::string bytes;
  journal.read_error_ = platform.ReadOwnFile(journal.path_, &bytes);
  if (!journal.read_error_.ok()) return journal;
  const std::string_view all(bytes);
  if (all.starts_with(kStateMark)) {
    journal.newest_.state = ParseState(all);
    return journal;
  }
  const uint64_t size = all.size();
  if (size < kSlots * kSector || size % (kSlots * kSector) != 0) {
    return journal;
  }
  journal.slot_size_ = size / kSlots;
  for (int slot = 0; slot < kSlots; ++slot) {
    JournalEntry entry;
    SlotLook& look = journal.slots_[static_cast<size_t>(slot)];
    look.whole =
        ParseSlot(all.substr(static_cast<uint64_t>(slot) * journal.slot_size_,
                             journal.slot_size_),
                  &entry, &look.sequence, &look.unsynced);
    if (look.whole &&
        (journal.newest_slot_ < 0 || look.sequence > journal.sequence_)) {
      journal.newest_ = std::move(entry);
      journal.sequence_ = look.sequence;
      journal.newest_slot_ = slot;
    }
  }
  return journal;
}

int Journal::FreeSlot() const {
  // The newest entry, and where it was written without a sync (which may
  // never have reached the disk), the newest synced one before it: both
  // stay whole, whatever a write cut short leaves in the third.
  int synced = -1;
  for (int slot = 0; slot < kSlots; ++slot) {
    const SlotLook& look = slots_[static_cast<size_t>(slot)];
    if (look.whole && !look.unsynced &&
        (synced < 0 ||
         look.sequence > slots_[static_cast<size_t>(synced)].sequence)) {
      synced = slot;
    }
  }
  // Of the others, one that holds nothing whole, else the oldest.
  int free = -1;
  for (int slot = 0; slot < kSlots; ++slot) {
    if (slot == newest_slot_ || slot == synced) continue;
    const SlotLook& look = slots_[static_cast<size_t>(slot)];
    const SlotLook* best =
        free < 0 ? nullptr : &slots_[static_cast<size_t>(free)];
    if (!best ||
        (best->whole && (!look.whole || look.sequence < best->sequence))) {
      free = slot;
    }
  }
  return free;
}

StageError Journal::WriteSlot(ReplaceSteps& steps, const std::string& slot,
                              bool sync) {
  std::unique_ptr<WritableFile> file;
  if (const OsError error = steps.OpenExistingFile(path_, &file); !error.ok()) {
    return {StageError::kCreate, error};
  }
  const int target = FreeSlot();
  OsError error =
      file->WriteAt(static_cast<uint64_t>(target) * slot_size_, slot);
  if (error.ok() && sync) error = file->Sync();
  const OsError closed = file->Close();
  if (error.ok()) error = closed;
  if (!error.ok()) return {StageError::kWrite, error};
  newest_slot_ = target;
  SlotLook& look = slots_[static_cast<size_t>(target)];
  look = {true, sequence_ + 1, !sync};
  return {};
}

StageError Journal::Commit(ReplaceSteps& steps, JournalEntry entry, bool sync) {
  Parts parts;
  parts.sequence = sequence_ + 1;
  parts.unsynced = !sync;
  const std::string text = EntryText(entry, 0, &parts);
  const uint64_t needed = kJournalHeaderSize + text.size();
  const bool fits =
      slot_size_ != 0 && newest_slot_ >= 0 && parts.sequence != 0 &&
      needed <= slot_size_ &&
      (slot_size_ <= kKeptSlotSize || slot_size_ < 4 * RoundUp(needed));
  if (!fits) return Replace(steps, std::move(entry), nullptr, 0);
  if (const StageError error =
          WriteSlot(steps, Header(parts, text) + text, sync);
      !error.ok()) {
    return error;
  }
  sequence_ = parts.sequence;
  newest_ = std::move(entry);
  return {};
}

StageError Journal::CommitWithContent(ReplaceSteps& steps, JournalEntry entry,
                                      std::unique_ptr<StagedFile> content,
                                      uint64_t content_size) {
  return Replace(steps, std::move(entry), std::move(content), content_size);
}

// A whole new file, the entry in its first slot and the others empty,
// synced and renamed into place: the commit is the rename on disk.
StageError Journal::Replace(ReplaceSteps& steps, JournalEntry entry,
                            std::unique_ptr<StagedFile> content,
                            uint64_t content_size) {
  if (!content) {
    if (const OsError error = BeginJournalContent(steps, path_, &content);
        !error.ok()) {
      return {StageError::kCreate, error};
    }
  }
  // Alone in a new file, the entry needs no number above another's.
  Parts parts;
  parts.sequence = 1;
  const std::string text = EntryText(entry, content_size, &parts);
  const uint64_t slot_size =
      RoundUp(kJournalHeaderSize + content_size + text.size());
  OsError error = content->Append(text);
  if (error.ok()) error = content->WriteAt(0, Header(parts, text));
  if (error.ok()) error = content->Truncate(kSlots * slot_size);
  if (error.ok()) error = content->Seal();
  if (!error.ok()) return {StageError::kWrite, error};
  if (const OsError renamed = content->Commit(true); !renamed.ok()) {
    return {StageError::kCreate, renamed};
  }
  slot_size_ = slot_size;
  newest_slot_ = 0;
  slots_ = {};
  slots_[0] = {true, parts.sequence, false};
  sequence_ = parts.sequence;
  if (entry.pending) entry.pending->content.clear();
  newest_ = std::move(entry);
  return {};
}

OsError BeginJournalContent(ReplaceSteps& steps, std::u16string_view path,
                            std::unique_ptr<StagedFile>* staged) {
  OsError error = BeginReplacing(steps, path, staged);
  if (error.ok() && (*staged)->in_place()) error = {EACCES};
  if (error.ok()) {
    error = (*staged)->Append(std::string(kJournalHeaderSize, '\0'));
  }
  if (!error.ok()) staged->reset();
  return error;
}

}  // namespace tevo
