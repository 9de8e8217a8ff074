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
src/common/fast_bytes.h	s/return any < 0x80;/return any <= 0x80;/	AllAscii lets the byte 0x80 through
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
