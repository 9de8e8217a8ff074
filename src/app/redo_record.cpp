#include "app/redo_record.h"

#include <charconv>
#include <cstdio>
#include <memory>
#include <vector>

#include "common/text.h"
#include "platform/replace_file.h"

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

// Whether the file at `path` holds `bytes` at `offset`.
bool Holds(Platform& platform, std::u16string_view path, uint64_t offset,
           std::string_view bytes) {
  std::unique_ptr<ReadableFile> file;
  if (!platform.OpenForReading(path, &file).ok()) return false;
  std::string read(bytes.size(), '\0');
  return file->ReadAt(offset, read.data(), read.size()).ok() && read == bytes;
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
  return NameBeside(platform, settings_path, u".tevo-redo");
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

bool ParseRedoRecord(std::string bytes, RedoRecord* record) {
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
      !reader.AtEnd() || record->mark_size > content_size) {
    return false;
  }
  record->history_existed = existed != 0;
  bytes.resize(content_size);
  record->content = std::move(bytes);
  return true;
}

OsError AppendToHistory(Platform& platform, const RedoRecord& record) {
  FileTarget target;
  if (const OsError error = platform.FindTarget(record.history_path, &target);
      !error.ok()) {
    return error;
  }
  if (!target.refused.ok()) return target.refused;
  const std::string lines_oldest_first =
      OldestFirst(std::string_view(record.content).substr(record.mark_size));
  const std::string content =
      record.content.substr(0, record.mark_size) + lines_oldest_first;
  const std::string_view lines = lines_oldest_first;
  std::unique_ptr<WritableFile> file;
  if (!target.exists) {
    if (const OsError error = platform.CreateNewFile(target.path, u"", &file);
        !error.ok()) {
      return error;
    }
    OsError error = file->Append(content);
    if (error.ok()) error = file->Sync();
    if (!error.ok()) file->Truncate(0);
    error = CloseAfter(file, error);
    if (!error.ok()) {
      platform.RemoveFile(target.path);
      return error;
    }
    // A new file's name must survive a power failure as its content does.
    return platform.SyncFolder(FolderOfFile(platform, target.path));
  }

  FileVersion version;
  if (const OsError error = platform.FileVersionOf(target.path, &version);
      !error.ok()) {
    return error;
  }
  // Where the lines go: after the length the record saw, in the file it
  // saw; in a file that a run made and an interruption left holding part
  // of the content, from its start; in any other, at its end.
  uint64_t at = version.size;
  const bool same_file = record.history_existed &&
                         version.volume == record.history_volume &&
                         version.file == record.history_file &&
                         version.size >= record.history_length;
  if (same_file) {
    at = record.history_length;
  } else if (!record.history_existed && version.size <= content.size() &&
             Holds(platform, target.path, 0,
                   std::string_view(content).substr(
                       0, static_cast<size_t>(version.size)))) {
    at = 0;
  }
  const std::string_view batch = at == 0 ? std::string_view(content) : lines;
  if (version.size >= at + batch.size() && (same_file || at == 0) &&
      Holds(platform, target.path, at, batch)) {
    return {};  // appended whole before the run ended
  }
  if (const OsError error = platform.OpenExistingFile(target.path, &file);
      !error.ok()) {
    return error;
  }
  OsError error;
  if (version.size > at) error = file->Truncate(at);
  if (error.ok()) error = file->WriteAt(at, batch);
  if (error.ok()) error = file->Sync();
  // A failed append leaves the history as it was, its tail not torn.
  if (!error.ok()) file->Truncate(at);
  return CloseAfter(file, error);
}

OsError RewriteOutput(Platform& platform, const RedoRecord& record) {
  std::unique_ptr<WritableFile> file;
  if (const OsError error =
          platform.OpenExistingFile(record.output_path, &file);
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
  if (!platform.OpenExistingFile(record.output_path, &file).ok()) return;
  OsError error = file->Truncate(record.output_old_size);
  if (error.ok()) error = file->Sync();
  CloseAfter(file, error);
}

}  // namespace tevo
