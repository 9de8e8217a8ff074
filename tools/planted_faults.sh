#!/bin/sh
# Plants single faults in the code, one at a time, and runs the whole dev
# suite on each: a fault the suite does not catch shows where a test is
# missing, or that the code it changes does not matter. Every fault is one
# sed edit of one file, listed below; the file is restored after each, and
# on any exit.
#
# Usage: tools/planted_faults.sh [BUILD_DIR] [NUMBER]...
#   BUILD_DIR  the dev build to use (default build/faults, configured with
#              the dev preset when it is not there yet)
#   NUMBER     only these faults of the list (counted from 1)
# Prints one line a fault, "caught", "SURVIVED", "not built" (the fault
# does not compile, so it counts for nothing) or "NOT PLANTED" (its edit no
# longer matches the code: the list needs updating), then the score.
set -eu

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-build/faults}
[ $# -gt 0 ] && shift
case $build_dir in /*) ;; *) build_dir=$source_dir/$build_dir ;; esac

# FILE, SED EXPRESSION, WHAT THE FAULT DOES: separated by tabs
faults() {
  cat <<'LIST'
src/common/text.cpp	s/if (any < 0x80) {/if (any <= 0x80) {/	UTF-8: U+0080 taken for ASCII
src/common/fast_bytes.h	s/== 0 \&\& any < 0x80;/== 0 \&\& any <= 0x80;/	AllAscii lets the byte 0x80 through
src/common/fast_bytes.h	s/(0x80 - limit) \* kOnes/(0x7F - limit) * kOnes/	BytesBelow one too low
src/common/fast_bytes.h	s/to\[size \/ 2\] = from\[size \/ 2\];/to[size \/ 2] = from[0];/	CopyShort: the middle of a short copy wrong
src/common/fast_bytes.h	s/std::memcpy(to + size - 8, from + size - 8, 8);/std::memcpy(to, from, 8);/	CopyShort: 9 to 16 bytes lose their tail
src/common/fast_bytes.h	s/other |= DigitValue(c) > 9;/other |= DigitValue(c) > 10;/	AllDigits takes ":" for a digit
src/common/integer_text.cpp	s/if (value > 2147483648LL) return std::nullopt;/if (value > 2147483649LL) return std::nullopt;/	integer text: one past the 32-bit range
src/common/integer_text.cpp	s/if (negative) value = -value;/if (negative) value = value;/	integer text: the minus sign lost
src/common/line_list.cpp	s/if (pos < all.size() \&\& all\[pos\] == u'\\n') ++pos;/if (false) ++pos;/	line list: LF after CR makes an empty line
src/common/date_time.cpp	s/if (rest > 0.5 || (rest == 0.5 \&\& (whole \& 1) != 0)) return whole + 1;/if (rest > 0.5) return whole + 1;/	rounding: a half rounds down from odd
src/common/date_time.cpp	s/.millisecond = static_cast<int>(ms % 1000),/.millisecond = static_cast<int>(ms % 999),/	calendar fields: wrong millisecond
src/output/timestamp_text.cpp	s/PutDigits(f.millisecond, 3, p + L::kMillisecond + 3);/PutDigits(f.millisecond, 2, p + L::kMillisecond + 3);/	timestamp: milliseconds of two digits
src/output/regional_text.cpp	s/if (close == pattern.npos) return false;/if (close == pattern.npos) return true;/	AMPM after an unclosed quote
src/output/regional_text.cpp	s/      i = close;/      i = i;/	AMPM inside quotes counts
src/output/regional_text.cpp	s/return c == lower || c == lower - (u'a' - u'A');/return c == lower;/	pattern letters only in lower case
src/output/render_line.cpp	s/%te%/%tE%/	template: the temperature field misspelt
src/platform/platform.cpp	s/text.back() <= u' '/text.back() < u' '/	error text keeps a trailing blank
src/platform/platform.cpp	s/|| text.back() == u'.' ||/||/	error text keeps its full stop
src/platform/platform_posix.cpp	s/fchmod(fd, st.st_mode \& 07777)/fchmod(fd, st.st_mode \& 0777)/	replaced file loses setgid and sticky
src/platform/platform_posix.cpp	s/((st.st_mode \& 0222) == 0 ||/((st.st_mode \& 0200) == 0 ||/	read-only judged on the owner bit alone
src/delivery/replace_file.cpp	s/  if (error.ok()) error = file->Sync();/  (void)0;/	staged content not synced
src/delivery/replace_file.cpp	s/  return platform_.SyncFolder(FolderOf(platform_, parked));/  return {};/	folder not synced after parking
src/platform/posix_encoding.cpp	s/out.push_back(c < 0x80 ? static_cast<char>(c) : '?');/out.push_back(static_cast<char>(c));/	C locale: no "?" for a character it lacks
src/platform/posix_encoding.cpp	s/c = 0xFFFD;/c = 0xFFFE;/	lone surrogate becomes U+FFFE
src/platform/ini_text.cpp	s/std::u16string line_break = u"\\r\\n";/std::u16string line_break = u"\\n";/	settings file without line breaks gets LF
src/output/line_blocks.cpp	s/if (form_ == TextForm::kWindows \&\& encoding_.NarrowIsUtf8()) {/if (form_ == TextForm::kWindows \&\& !encoding_.NarrowIsUtf8()) {/	byte-order mark where none belongs
src/output/line_blocks.cpp	s/std::string_view("\\n") : "\\r\\n";/std::string_view("\\n") : "\\n";/	output lines end in LF
src/output/line_blocks.cpp	s/  ascii_as_is_ = form_ == TextForm::kPlain || encoding_.NarrowKeepsAscii();/  ascii_as_is_ = true;/	ASCII written unencoded whatever the encoding
src/output/line_blocks.cpp	s/  if (used_ >= block_size_ - kSlack) WriteFullBlock();/  if (used_ > block_size_) WriteFullBlock();/	a full block written late
src/output/line_blocks.cpp	s/const size_t next = std::min(2 \* (block_size_ - kSlack), kBlockSize);/const size_t next = 2 * (block_size_ - kSlack);/	blocks grow without bound
src/delivery/staged_output.cpp	s/    if (!failure_.ok()) staged_.reset();/    (void)0;/	failed stand-in kept until the end
src/delivery/staged_output.cpp	s/if (failure_.step == StageError::kCreate) throw CreateError(failure_.error);/if (false) throw CreateError(failure_.error);/	create failure not raised
src/delivery/replace_file.cpp	s/    return error.ok() ? SyncInPlace() : error;/    return error;/	in-place content not synced when sealed
src/delivery/replace_file.cpp	s/  OsError error = file_->Sync();/  OsError error;/	stand-in not synced when sealed
src/delivery/replace_file.cpp	s/std::string_view(content_).substr(static_cast<size_t>(old_size)));/std::string_view(content_).substr(static_cast<size_t>(old_size) + 1));/	in place: the claimed tail one byte off
src/delivery/replace_file.cpp	s/    if (grown_ \&\& !kept_) file_->Truncate(static_cast<uint64_t>(OldSize()));/    (void)0;/	dropped in place: a grown file keeps its new length
src/delivery/replace_file.cpp	s/if (error.ok() \&\& length < old_size) {/if (error.ok() \&\& length > old_size) {/	in place: a shorter content not truncated
src/delivery/replace_file.cpp	s/    if (error.ok() || parked_) name_.clear();/    if (error.ok()) name_.clear();/	a parked file removed when its rename fails
src/delivery/replace_file.cpp	s/  return cut == path.npos ? 0 : cut + 1;/  return cut == path.npos ? 0 : cut;/	name start one before the name
src/delivery/replace_file.cpp	s/(random.size() == 12 \&\& AllOf(random, IsHexDigit))/(random.size() == 13 \&\& AllOf(random, IsHexDigit))/	leftover stand-ins of this build not removed
src/delivery/replace_file.cpp	s/name) != folder.names.end()) {/name) == folder.names.end()) {/	parked file delivered only where the listing lacks it
src/delivery/replace_file.cpp	s/  if (const OsError error = SyncFile(steps, copy->name()); !error.ok()) {/  if (const OsError error = OsError(); !error.ok()) {/	edited copy not synced before it replaces the file
src/delivery/replace_file.cpp	s/    if (!error.not_found()) return error;/    (void)0;/	a file that cannot be read replaced as none
src/delivery/redo_record.cpp	s/"%020llu\\n"/"%019llu\\n"/	record length of 19 digits
src/delivery/redo_record.cpp	s/  if (error.ok()) error = (\*file)->Lock();/  (void)0;/	history lock not taken
src/delivery/redo_record.cpp	s/  if (same == batch.size()) {/  if (same != batch.size()) {/	batch at its length: comparison reversed
src/delivery/redo_record.cpp	s/      \*delivered = line_end + 1;/      *delivered = line_end;/	a batch another station followed: its last whole line cut
src/delivery/redo_record.cpp	s/  OsError error = file.WriteAt(version.size, batch.substr(there));/  OsError error = file.Truncate(length);\n  if (error.ok()) error = file.WriteAt(length, batch);/	torn tail cut and written again, not completed
src/delivery/redo_record.cpp	s/        version.file == record.history_file) {/        true) {/	moved history: any file of the volume taken
src/delivery/redo_record.cpp	s/    if (!seen.empty() \&\&/    if (false \&\&/	moved history not searched
src/delivery/redo_record.cpp	s/  std::string bytes(version.size == 0 ? with_mark : lines);/  std::string bytes(with_mark);/	BOM written to a non-empty history
src/delivery/redo_record.cpp	s/ReadBytes(platform, path, version.size - 1, 1, \&last) \&\& last != "\\n") {/false) {/	no line break after a foreign torn tail
src/delivery/redo_record.cpp	s/bytes.insert(0, lines.ends_with("\\r\\n") ? "\\r\\n" : "\\n");/bytes.insert(0, "\\n");/	line break after a torn tail always LF
src/delivery/redo_record.cpp	s/  if (!error.ok()) file.Truncate(version.size);/  (void)0;/	failed append not taken back
src/delivery/redo_record.cpp	s/  const std::string_view batch = record.history_length == 0/  const std::string_view batch = record.history_length != 0/	batch's mark where the history was not empty
src/delivery/redo_record.cpp	s/      now == record.content) {/      false) {/	redo rewrites an output that holds its content
src/delivery/redo_record.cpp	s/  if (error.ok()) error = file->Truncate(record.content.size());/  (void)0;/	redo leaves a longer output's tail
src/delivery/redo_record.cpp	s/  OsError error = file->Truncate(record.output_old_size);/  OsError error;/	stale record's output growth kept
src/delivery/redo_record.cpp	s/  if (error.ok() \&\& created) {/  if (false) {/	new history's folder not synced
src/delivery/state_file.cpp	s/      AddLine(kLineAboveKey, ToUtf8(\*record.NewestLineAbove), \&text);/      (void)0;/	state: the line above not written
src/delivery/state_file.cpp	s/      record.NewestLineAbove = FromUtf8(value);/      (void)0;/	state: the line above not parsed
src/delivery/journal.cpp	s/  journal.read_error_ = platform.ReadOwnFile(journal.path_, \&bytes);/  journal.read_error_ = platform.ReadWholeFile(journal.path_, \&bytes);/	state: owner check skipped
src/delivery/state_file.cpp	s/      style == PathStyle::kWindows ? u"\/\\\\:" : u"\/";/      style == PathStyle::kWindows ? u"\/\\\\" : u"\/";/	state path: a drive's colon not a separator
src/delivery/delivery.cpp	s/  const OsError error = platform.ReadOwnFile(record_path, \&bytes);/  const OsError error = platform.ReadWholeFile(record_path, \&bytes);/	record: owner check skipped
src/delivery/delivery.cpp	s/  if (record.tag != tag) {/  if (record.tag == tag) {/	record's tag compared reversed
src/delivery/delivery.cpp	s/fields.day, fields.hour, fields.minute);/fields.day, fields.hour, fields.hour);/	delivery tag without the minute
src/delivery/delivery.cpp	s/            ? std::u16string(output_path)/            ? record.output_path/	record delivered to the output it names
src/delivery/delivery.cpp	s/^    RetireRecord(platform.replace_steps(), record_path);/    (void)0;/	stale record not retired
src/delivery/delivery.cpp	s/    \*error = steps.SyncFolder(\*folder);/    *error = {};/	journal's folder not synced before the commit
src/delivery/delivery.cpp	s/  record->history_length = version.size;/  record->history_length = version.size + 1;/	history length recorded one past
src/delivery/redo_record.cpp	s/  OsError error = file.WriteAt(version.size, batch.substr(there));/  OsError error = file.WriteAt(version.size, batch.substr(there + 1));/	torn tail completed one byte short
src/delivery/state_file.cpp	s/  if (ToUtf8(TimestampText(value)) != text) return std::nullopt;/  (void)0;/	state: a time that does not read back taken
src/delivery/state_file.cpp	s/ || !has_text || !has_time) return std::nullopt;/ || (!has_text \&\& !has_time)) return std::nullopt;/	state without its time text or time taken
src/delivery/delivery.cpp	/^void CompleteRecord(/,/^}/s/  if (!record.history_path.empty() \&\& !history.empty()) {/  if (!history.empty()) {/	record of a run without history appended
src/delivery/delivery.cpp	s/  if (copy \&\& staged \&\& staged->in_place() \&\& staged->OldSize() >= 0) {/  if (copy \&\& staged \&\& staged->in_place() \&\& staged->OldSize() > 0) {/	empty output in place not recorded
src/delivery/journal.cpp	s/  const int target = FreeSlot();/  const int target = newest_slot_;/	journal: an entry written over the newest
src/delivery/journal.cpp	s/  newest_slot_ = target;/  newest_slot_ = (target + 1) % kSlots;/	journal: the slot just written taken for another
src/delivery/journal.cpp	/^StageError Journal::Commit(/,/^}/s/  parts.sequence = sequence_ + 1;/  parts.sequence = sequence_;/	journal: a slot written with the newest's sequence number
src/delivery/journal.cpp	/^StageError Journal::Commit(/,/^}/s/  sequence_ = parts.sequence;/  (void)0;/	journal: sequence number not kept after a slot write
src/delivery/journal.cpp	s/(journal.newest_slot_ < 0 || look.sequence > journal.sequence_)) {/(journal.newest_slot_ < 0 || look.sequence < journal.sequence_)) {/	journal: an older slot read as the newest
src/delivery/journal.cpp	s/  if (Checksum(parts, text) != sum) return false;/  (void)0;/	journal: checksum not checked
src/delivery/journal.cpp	s/      body.substr(parts.content, parts.trailer + parts.state);/      body.substr(0, parts.trailer + parts.state);/	journal: the entry's text read from the content's start
src/delivery/journal.cpp	s/  rest->remove_prefix(static_cast<size_t>(end - rest->data()) + 1);/  rest->remove_prefix(static_cast<size_t>(end - rest->data()));/	journal header: the blank after a number not skipped
src/delivery/journal.cpp	s/            \&pending, parts.parked)) {/            \&pending)) {/	journal: a parked entry's trailer read as holding its content
src/delivery/journal.cpp	s/  if (all.starts_with(kStateMark)) {/  if (false) {/	journal: an earlier version's state not read
src/delivery/journal.cpp	s/  if (error.ok() \&\& sync) error = file->Sync();/  if (error.ok() \&\& sync) error = {};/	journal: slot not synced at the commit
src/delivery/journal.cpp	s/  const uint64_t needed = kJournalHeaderSize + text.size();/  const uint64_t needed = text.size();/	journal: an entry's room counted without its header
src/delivery/journal.cpp	s/(slot_size_ <= kKeptSlotSize || slot_size_ < 4 \* RoundUp(needed));/(slot_size_ <= kKeptSlotSize || slot_size_ > 4 * RoundUp(needed));/	journal: a large journal never made small again
src/delivery/journal.cpp	s/      RoundUp(kJournalHeaderSize + content_size + text.size());/      RoundUp(kJournalHeaderSize + text.size());/	journal: a new journal's slots sized without the content
src/delivery/journal.cpp	s/  if (error.ok()) error = content->Truncate(kSlots \* slot_size);/  if (error.ok()) error = content->Truncate(slot_size);/	journal: a new journal without its other slots
src/delivery/journal.cpp	s/  if (error.ok()) error = content->Seal();/  (void)0;/	journal: a new journal not synced before its rename
src/delivery/journal.cpp	s/content->Commit(true); !renamed.ok()) {/content->Commit(false); !renamed.ok()) {/	journal: folder not synced after a new journal's rename
src/delivery/journal.cpp	s/    error = (\*staged)->Append(std::string(kJournalHeaderSize, '\\0'));/    error = (*staged)->Append(std::string(kJournalHeaderSize - 1, '\\0'));/	journal: content starts one byte into the header
src/delivery/journal.cpp	s/      state.PreviousText != text ||/      state.PreviousText == text ||/	settings write left undone: the text before compared reversed
src/delivery/journal.cpp	/^bool SettingsWriteLeftUndone/,/^}/s/      .ok();/      .not_found();/	settings write left undone: the stand-in's presence read reversed
src/delivery/delivery.cpp	s/  if (!copy \&\& history.empty()) return;/  if (history.empty()) return;/	pend: an in-place output without history not journaled
src/delivery/delivery.cpp	s/      journal_.Commit(platform_.replace_steps(), std::move(told));/      journal_.Commit(platform_.replace_steps(), std::move(told), false);/	growth told unsynced
src/delivery/delivery.cpp	s/  if (entry_.pending) throw JournalError(platform_, journal_.path(), written);/  (void)0;/	journal that cannot be written while a delivery needs it: no error
src/delivery/delivery.cpp	s/    entry_.parked = true;/    (void)0;/	journal not told the content is parked
src/delivery/delivery.cpp	s/  journal_.Commit(platform_.replace_steps(), std::move(delivered), false);/  (void)0;/	delivered entry not marked so
src/delivery/delivery.cpp	s/  delivered.state = entry_.state;/  (void)0;/	delivered mark without the state
src/app/finish.cpp	s/      CompleteJournal(platform, \*state.StationJournal, state.Record.has_value(),/      CompleteJournal(platform, *state.StationJournal, true,/	committed entry carried out after its state was replaced by hand
src/delivery/delivery.cpp	s/      UndoOutputGrowth(platform, as_written);/      (void)0;/	uncommitted growth not cut back
src/delivery/delivery.cpp	/^  if (!committed) {/,/^  }/s/    journal.Commit(steps, std::move(delivered), false);/    (void)0;/	uncommitted growth left in the journal
src/delivery/delivery.cpp	s/        parked_here ? here : ParkedName(steps, record.output_path, record.tag);/        ParkedName(steps, record.output_path, record.tag);/	parked file looked for beside the entry's path, not the settings'
src/delivery/delivery.cpp	s/        output_there ? target.path : std::u16string(output_path);/        record.output_path;/	journal's output rewritten where the entry names it
src/delivery/delivery.cpp	s/    RetireRecord(steps, parked);/    (void)0;/	parked file kept where no output is named
src/delivery/delivery.cpp	/^CompletedJournal CompleteJournal(/,/^}/s/  if (!record.history_path.empty() \&\& !history.empty()) {/  if (!history.empty()) {/	journal of a run without history appended
src/delivery/delivery.cpp	/^  if (!entry.parked) {/,/^  }/s/    journal.Commit(steps, std::move(delivered), false);/    (void)0;/	completed entry not marked delivered
src/app/finish.cpp	s/    if (!standin.empty()) settings.Keep();/    (void)0;/	settings stand-in removed when the run fails after its commit
src/app/finish.cpp	s/    if (sealed \&\& !sealed->in_place()) sealed->Keep();/    (void)0;/	parked output removed when the run fails after its commit
src/app/finish.cpp	s/  const bool journaled = delivery.Commit(settings_folder == parked_folder/  const bool journaled = delivery.Commit(settings_folder != parked_folder/	settings folder synced only where the output was parked in it
src/app/finish.cpp	s/    delivery.TellGrowth(state.Record, \*output.staged(), output.content_size());/    (void)0;/	growth not told
src/app/finish.cpp	s/    delivery.TellGrowth(state.Record,/    delivery.TellGrowth(std::nullopt,/	growth told without the state the run began with
src/app/finish.cpp	s/  if (state.SettingsRedo) {/  if (false) {/	settings write left undone not made again
src/app/run_steps.cpp	s/      !state.SettingsRedo) {/      true) {/	state dropped where the settings write was left undone
src/delivery/replace_file.cpp	s/  if (!name_.empty() \&\& !kept_) platform_.RemoveFile(name_);/  if (!name_.empty()) platform_.RemoveFile(name_);/	a kept stand-in removed all the same
src/delivery/replace_file.cpp	s/    return WriteSettingsText(platform_, path_, section_, key_, value_);/    return {};/	settings edited in place never written
src/delivery/replace_file.cpp	s/  return name.substr(FolderOf(platform_.replace_steps(), name).size());/  return name;/	stand-in named with its folder
src/delivery/state_file.cpp	s/      record.SettingsStandIn = FromUtf8(value);/      (void)0;/	state: stand-in not parsed
src/delivery/state_file.cpp	s/    AddLine(kPreviousTextKey, ToUtf8(record.PreviousText), \&text);/    (void)0;/	state: text before not written
src/delivery/delivery.cpp	s/        parked_here ? here : ParkedName(steps, record.output_path, record.tag);/        here;/	parked file not looked for beside the output named then
src/delivery/journal.cpp	s/^constexpr int kSlots = 3;/constexpr int kSlots = 2;/	journal of two slots: a commit after an unsynced mark may cut the synced entry
src/delivery/delivery.cpp	s/      UndoOutputGrowth(platform, as_written);/      UndoOutputGrowth(platform, record);/	growth cut back on the output named now
LIST
}

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  (cd "$source_dir" && cmake --preset dev -B "$build_dir" >/dev/null)
fi
echo "building $build_dir without faults"
cmake --build "$build_dir" -j8 >/dev/null
ctest --test-dir "$build_dir" -j8 >/dev/null ||
  { echo "the suite fails without a fault" >&2; exit 1; }

backup=$(mktemp)
planted=
restore() {
  if [ -n "$planted" ]; then cp "$backup" "$planted"; planted=; fi
}
trap 'restore; rm -f "$backup" "$backup.list" "$backup.results"' EXIT
trap 'exit 130' INT TERM

faults >"$backup.list"
: >"$backup.results"
number=0
tab=$(printf '\t')
while IFS=$tab read -r file edit what; do
  number=$((number + 1))
  if [ $# -gt 0 ]; then
    wanted=no
    for n in "$@"; do [ "$n" = "$number" ] && wanted=yes; done
    [ "$wanted" = yes ] || continue
  fi
  path=$source_dir/$file
  cp "$path" "$backup"
  planted=$path
  sed -i "$edit" "$path"
  if cmp -s "$path" "$backup"; then
    result="NOT PLANTED"
  elif ! cmake --build "$build_dir" -j8 >/dev/null 2>&1; then
    result="not built"
  elif ctest --test-dir "$build_dir" -j8 >/dev/null 2>&1; then
    result=SURVIVED
  else
    result=caught
  fi
  restore
  printf '%2d %-11s %s: %s\n' "$number" "$result" "$file" "$what" |
    tee -a "$backup.results"
done <"$backup.list"
# The build is left as the code is.
cmake --build "$build_dir" -j8 >/dev/null
caught=$(grep -c ' caught ' "$backup.results" || true)
survived=$(grep -c ' SURVIVED ' "$backup.results" || true)
echo "score: $caught of $((caught + survived)) planted faults caught"
[ "$survived" -eq 0 ]
