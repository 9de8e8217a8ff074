#include "delivery/redo_record.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "common/text.h"
#include "delivery/replace_file.h"

namespace tevo {
namespace {

constexpr std::string_view kMagic = "tevo-redo 1\n";
constexpr size_t kLengthDigits = 20;

void AddNumber(std::string* text, std::string_view key, uint64_t value) {
  *text += key;
  *text += ' ';
  *text += std::to_string(value);
  *text += '\n';
}

// A text as its length and its UTF-8 bytes, so that no byte of a path can
// be taken for the end of the field.
void AddText(std::string* text, std::string_view key,
             std::u16string_view value) {
  const std::string bytes = ToUtf8(value);
  AddNumber(text, key, bytes.size());
  *text += bytes;
  *text += '\n';
}

// Reads the trailer's fields in the order RedoTrailer writes them.
class TrailerReader {
 public:
  explicit TrailerReader(std::string_view text) : rest_(text) {}
  bool Number(std::string_view key, uint64_t* value) {
    if (!rest_.starts_with(key) || rest_.size() <= key.size() ||
        rest_[key.size()] != ' ') {
      return false;
    }
    rest_.remove_prefix(key.size() + 1);
    const auto [end, error] =
        std::from_chars(rest_.data(), rest_.data() + rest_.size(), *value);
    if (error != std::errc() || end == rest_.data() ||
        end == rest_.data() + rest_.size() || *end != '\n') {
      return false;
    }
    rest_.remove_prefix(static_cast<size_t>(end - rest_.data()) + 1);
    return true;
  }
  bool Text(std::string_view key, std::u16string* value) {
    uint64_t size = 0;
    if (!Number(key, &size) || rest_.size() <= size || rest_[size] != '\n') {
      return false;
    }
    *value = FromUtf8(rest_.substr(0, size));
    rest_.remove_prefix(size + 1);
    return true;
  }
  bool AtEnd() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

// Closes `file`, keeping the first error.
OsError CloseAfter(std::unique_ptr<WritableFile>& file, OsError error) {
  const OsError closed = file->Close();
  file.reset();
  return error.ok() ? closed : error;
}

// The output's lines, newest first as the scan finds them, turned oldest
// first. Every line ends in LF (after CR in the windows form), which no
// line holds otherwise: the template comes from one line of the settings
// file, and the narrow encodings keep ASCII's control characters out of
// other characters. So a record reads alike whichever form wrote it, and
// a form changed before an interrupted run is completed changes nothing.
std::string OldestFirst(std::string_view lines) {
  std::string turned;
  turned.reserve(lines.size());
  while (!lines.empty()) {
    // The line break before the last line's own.
    const size_t end =
        lines.size() < 2 ? lines.npos : lines.rfind('\n', lines.size() - 2);
    const size_t start = end == lines.npos ? 0 : end + 1;
    turned += lines.substr(start);
    lines.remove_suffix(lines.size() - start);
  }
  return turned;
}

}  // namespace

std::u16string RedoRecordPath(Platform& platform,
                              std::u16string_view settings_path) {
  return NameBeside(platform.replace_steps(), settings_path, u".tevo-redo");
}

std::string RedoTrailer(const RedoRecord& record, uint64_t content_size) {
  std::string text(kMagic);
  AddText(&text, "tag", record.tag);
  AddNumber(&text, "mark", record.mark_size);
  AddText(&text, "history", record.history_path);
  AddNumber(&text, "history-existed", record.history_existed ? 1 : 0);
  AddNumber(&text, "history-volume", record.history_volume);
  AddNumber(&text, "history-file", record.history_file);
  AddNumber(&text, "history-length", record.history_length);
  AddText(&text, "output", record.output_path);
  AddNumber(&text, "output-old-size", record.output_old_size);
  char length[kLengthDigits + 2];
  std::snprintf(length, sizeof length, "%020llu\n",
                static_cast<unsigned long long>(content_size));
  return text + length;
}

bool ParseRedoRecord(std::string bytes, RedoRecord* record,
                     bool content_elsewhere) {
  if (bytes.size() < kLengthDigits + 1 || bytes.back() != '\n') return false;
  const std::string_view tail =
      std::string_view(bytes).substr(bytes.size() - kLengthDigits - 1);
  uint64_t content_size = 0;
  const auto [end, error] =
      std::from_chars(tail.data(), tail.data() + kLengthDigits, content_size);
  if (error != std::errc() || end != tail.data() + kLengthDigits ||
      content_size > bytes.size() - kLengthDigits - 1) {
    return false;
  }
  const std::string_view trailer = std::string_view(bytes).substr(
      content_size, bytes.size() - kLengthDigits - 1 - content_size);
  if (!trailer.starts_with(kMagic)) return false;
  TrailerReader reader(trailer.substr(kMagic.size()));
  uint64_t existed = 0;
  if (!reader.Text("tag", &record->tag) ||
      !reader.Number("mark", &record->mark_size) ||
      !reader.Text("history", &record->history_path) ||
      !reader.Number("history-existed", &existed) ||
      !reader.Number("history-volume", &record->history_volume) ||
      !reader.Number("history-file", &record->history_file) ||
      !reader.Number("history-length", &record->history_length) ||
      !reader.Text("output", &record->output_path) ||
      !reader.Number("output-old-size", &record->output_old_size) ||
      !reader.AtEnd() ||
      (!content_elsewhere && record->mark_size > content_size)) {
    return false;
  }
  record->history_existed = existed != 0;
  bytes.resize(content_size);
  record->content = std::move(bytes);
  return true;
}

OsError OpenHistory(Platform& platform, std::u16string_view path,
                    std::unique_ptr<WritableFile>* file,
                    std::u16string* opened) {
  FileTarget target;
  OsError error = platform.replace_steps().FindTarget(path, &target);
  if (error.ok()) error = target.refused;
  // Appended at offsets and synced, a history is a regular file: a pipe
  // or a device would take the lines once and keep none of them.
  if (error.ok() && target.exists && !target.replaceable) error = {ESPIPE};
  if (!error.ok()) return error;
  bool created = false;
  if (!target.exists) {
    // Made empty and closed, then opened as any history is: a new file is
    // open to its maker alone (on Windows), and another station that
    // shares the history must be able to open it and wait for its lock.
    error = platform.replace_steps().CreateNewFile(target.path, u"", file);
    created = error.ok();
    if (created) error = (*file)->Close();
    // Another station that shares it may have made it meanwhile.
    if (error.already_there()) error = {};
  }
  if (error.ok()) {
    error = platform.replace_steps().OpenExistingFile(target.path, file);
  }
  // A new file's name must survive a power failure as its lines will.
  if (error.ok() && created) {
    error = platform.replace_steps().SyncFolder(
        FolderOfFile(platform.replace_steps(), target.path));
  }
  if (error.ok()) error = (*file)->Lock();
  if (!error.ok()) {
    file->reset();
    return error;
  }
  *opened = target.path;
  return {};
}

namespace {

// What became of a batch at the length the record saw, in one file.
enum class AtLength { kThere, kCompleted, kPartly, kNotThere };

// Reads `size` bytes of the file at `path` from `offset`, while this run
// holds it open to append.
bool ReadBytes(Platform& platform, std::u16string_view path, uint64_t offset,
               size_t size, std::string* bytes) {
  return platform.ReadSharedBytes(path, offset, size, bytes).ok();
}

// Whether `file` (at `path`, locked) holds `batch` at `length`: whole; or
// cut short at its end by an append that was killed, which is completed
// then, so that the file never shrinks; or its first `delivered` bytes,
// whole lines, before another station's (kPartly), the rest of it for the
// caller to append. Anything else there (another station's lines, a file
// made shorter) holds none of it.
OsError CompleteAtLength(Platform& platform, WritableFile& file,
                         std::u16string_view path, uint64_t length,
                         std::string_view batch, AtLength* result,
                         size_t* delivered) {
  *result = AtLength::kNotThere;
  *delivered = 0;
  FileVersion version;
  if (const OsError error = platform.FileVersionOf(path, &version);
      !error.ok()) {
    return error;
  }
  if (version.size <= length) return {};
  const size_t there = static_cast<size_t>(
      std::min<uint64_t>(version.size - length, batch.size()));
  std::string bytes;
  if (!ReadBytes(platform, path, length, there, &bytes)) return {};
  const size_t same = static_cast<size_t>(
      std::mismatch(bytes.begin(), bytes.end(), batch.begin()).first -
      bytes.begin());
  if (same == batch.size()) {
    *result = AtLength::kThere;
    return {};
  }
  if (same < there) {
    // Another station's lines came after a killed append of this batch:
    // its whole lines stand, the rest goes after the other's.
    const size_t line_end = batch.substr(0, same).rfind('\n');
    if (line_end != std::string_view::npos) {
      *delivered = line_end + 1;
      *result = AtLength::kPartly;
    }
    return {};
  }
  OsError error = file.WriteAt(version.size, batch.substr(there));
  if (error.ok()) error = file.Sync();
  if (error.ok()) *result = AtLength::kCompleted;
  return error;
}

// The file in `folder` that is the one the record saw, where a rotation
// moved it; empty for none.
std::u16string FindMoved(Platform& platform, std::u16string_view folder,
                         const RedoRecord& record) {
  std::vector<std::u16string> names;
  if (!platform.replace_steps().ListFolder(folder, &names).ok()) return {};
  for (const std::u16string& name : names) {
    const std::u16string path = std::u16string(folder) + name;
    FileVersion version;
    if (platform.FileVersionOf(path, &version).ok() &&
        version.volume == record.history_volume &&
        version.file == record.history_file) {
      return path;
    }
  }
  return {};
}

// Appends at the end the locked history has now: the byte-order mark
// first where it is empty, and a line break first where another run's
// killed append left a line cut short, so that no line of this batch is
// glued to it. A failed append takes back what it wrote.
OsError AppendAtEnd(Platform& platform, WritableFile& file,
                    std::u16string_view path, std::string_view with_mark,
                    std::string_view lines) {
  FileVersion version;
  if (const OsError error = platform.FileVersionOf(path, &version);
      !error.ok()) {
    return error;
  }
  std::string bytes(version.size == 0 ? with_mark : lines);
  std::string last;
  if (version.size > 0 &&
      ReadBytes(platform, path, version.size - 1, 1, &last) && last != "\n") {
    bytes.insert(0, lines.ends_with("\r\n") ? "\r\n" : "\n");
  }
  OsError error = file.WriteAt(version.size, bytes);
  if (error.ok()) error = file.Sync();
  if (!error.ok()) file.Truncate(version.size);
  return error;
}

// The batch delivered to `file` (at `path`, locked) where the record saw
// the history end: left, completed, or its rest appended after another
// station's lines; nothing where none of it is there, for the caller to
// append it elsewhere.
std::optional<OsError> DeliverAtLength(Platform& platform, WritableFile& file,
                                       std::u16string_view path,
                                       uint64_t length,
                                       std::string_view batch) {
  AtLength result;
  size_t delivered = 0;
  if (const OsError error = CompleteAtLength(platform, file, path, length,
                                             batch, &result, &delivered);
      !error.ok() || result == AtLength::kThere ||
      result == AtLength::kCompleted) {
    return error;
  }
  if (result == AtLength::kPartly) {
    const std::string_view rest = batch.substr(delivered);
    return AppendAtEnd(platform, file, path, rest, rest);
  }
  return std::nullopt;
}

}  // namespace

OsError AppendToHistory(Platform& platform, std::u16string_view history_path,
                        const RedoRecord& record,
                        std::unique_ptr<WritableFile> held) {
  if (history_path.empty()) return {};
  std::u16string path(history_path);
  if (!held) {
    std::u16string opened;
    if (const OsError error =
            OpenHistory(platform, history_path, &held, &opened);
        !error.ok()) {
      return error;
    }
    path = opened;
  } else {
    FileTarget target;
    if (platform.replace_steps().FindTarget(history_path, &target).ok())
      path = target.path;
  }
  const std::string lines =
      OldestFirst(std::string_view(record.content).substr(record.mark_size));
  const std::string with_mark =
      record.content.substr(0, record.mark_size) + lines;
  const std::string_view batch = record.history_length == 0
                                     ? std::string_view(with_mark)
                                     : std::string_view(lines);
  FileVersion version;
  if (const OsError error = platform.FileVersionOf(path, &version);
      !error.ok()) {
    return error;
  }
  // The lines go after the length the record saw, in the file it saw:
  // where a rotation after a killed run moved it, so that a batch is never
  // split between the two files nor put in both; else the history under
  // its name, also where it is a copy (a station's folder restored or
  // copied elsewhere), which holds what it held.
  std::unique_ptr<WritableFile> moved;
  if (version.volume != record.history_volume ||
      version.file != record.history_file) {
    const std::u16string seen = FindMoved(
        platform, FolderOfFile(platform.replace_steps(), path), record);
    if (!seen.empty() &&
        platform.replace_steps().OpenExistingFile(seen, &moved).ok() &&
        moved->Lock().ok()) {
      if (const std::optional<OsError> done = DeliverAtLength(
              platform, *moved, seen, record.history_length, batch)) {
        return *done;
      }
    }
  }
  if (const std::optional<OsError> done = DeliverAtLength(
          platform, *held, path, record.history_length, batch)) {
    return *done;
  }
  return AppendAtEnd(platform, *held, path, with_mark, lines);
}

OsError RewriteOutput(Platform& platform, const RedoRecord& record,
                      bool* rewritten) {
  *rewritten = false;
  // Put in place before the run ended: written again, it would look new to
  // a consumer that reads the file whenever it changes.
  std::string now;
  if (platform.ReadWholeFile(record.output_path, &now).ok() &&
      now == record.content) {
    return {};
  }
  *rewritten = true;
  std::unique_ptr<WritableFile> file;
  if (const OsError error =
          platform.replace_steps().OpenExistingFile(record.output_path, &file);
      !error.ok()) {
    return error;
  }
  OsError error = file->WriteAt(0, record.content);
  if (error.ok()) error = file->Truncate(record.content.size());
  if (error.ok()) error = file->Sync();
  return CloseAfter(file, error);
}

void UndoOutputGrowth(Platform& platform, const RedoRecord& record) {
  FileVersion version;
  if (!platform.FileVersionOf(record.output_path, &version).ok() ||
      version.size <= record.output_old_size) {
    return;
  }
  std::unique_ptr<WritableFile> file;
  if (!platform.replace_steps()
           .OpenExistingFile(record.output_path, &file)
           .ok())
    return;
  OsError error = file->Truncate(record.output_old_size);
  if (error.ok()) error = file->Sync();
  CloseAfter(file, error);
}

}  // namespace tevo
