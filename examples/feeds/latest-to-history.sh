#!/bin/sh
# latest-to-history.sh LATEST HISTORY
#
# Shape: a single-station "latest" file as weather services publish it (as
# NOAA's stations/LEBL.TXT), a date line "YYYY/MM/DD HH:MM", then the report:
#
#   2017/10/22 11:30
#   METAR LEBL 221130Z 17004KT 110V280 9999 FEW025 20/08 Q1024 NOSIG=
#
# Writes HISTORY (tevo's data.metar): appends each report line of LATEST
# unless one of the last 100 lines of HISTORY already holds it, so that
# polling the same latest file again adds nothing, and keeps the last 1000
# lines. After an append the file's last-write time is the time of the
# append (now), which tevo dates the reports by; when nothing is appended
# HISTORY is left as it was, so tevo's next run finds nothing new. The
# latest file holds the newest report alone: poll it at least as often as
# the station reports.
#
# Exit status 0, also when nothing was new; 1 for an error, 2 for bad
# arguments, with a message on standard error.
set -eu
LC_ALL=C
export LC_ALL
me=${0##*/}

if [ $# -ne 2 ] || [ -z "$1" ] || [ -z "$2" ]; then
  echo "usage: $me LATEST HISTORY" >&2
  exit 2
fi
# A name that awk cannot take for an assignment (as it would a=b.txt).
case $1 in
/*) latest=$1 ;;
*) latest=./$1 ;;
esac
# A path with a folder part, for the temporary file beside it, and one
# that find cannot take for an option.
case $2 in
/*) history=$2 ;;
*) history=./$2 ;;
esac
if [ ! -f "$latest" ] || [ ! -r "$latest" ]; then
  echo "$me: cannot read $1" >&2
  exit 1
fi
if [ -e "$history" ] && [ ! -f "$history" ]; then
  echo "$me: $2 is not a regular file" >&2
  exit 1
fi

# tevo knows only a report's day of the month and looks back at most 27
# days: after a silence that long it would date the lines from before it
# by the days of the current month and take them again. tevo took them
# before the silence (all but the last, which nothing can date now), so
# they are dropped; they still count as seen, so a latest file that still
# shows the last of them does not bring it back. (find's -mtime +26: 27
# whole days or more.)
old=/dev/null
stale=0
if [ -f "$history" ]; then
  old=$history
  if [ -n "$(find "$history" -prune -mtime +26)" ]; then
    stale=1
  fi
fi

# A temporary file beside HISTORY, renamed over it, so that tevo never
# reads a half-written file.
tmp=$(mktemp "${history%/*}/.${history##*/}.XXXXXX")
trap 'rm -f "$tmp"' EXIT
trap 'exit 1' HUP INT TERM

status=0
awk -v stale="$stale" -v recent=100 -v keep=1000 -v me="$me" -v file="$1" '
  # Why tevo cannot read the report line `s`, or "" when it can: bytes
  # that are not UTF-8 (or a NUL), or no station and time group of six
  # digits after the words METAR, SPECI and COR. tevo splits at each blank.
  function unreadable(s,   n, w, f) {
    if (s !~ /^([\001-\177]|[\302-\337][\200-\277]|\340[\240-\277][\200-\277]|[\341-\354\356\357][\200-\277][\200-\277]|\355[\200-\237][\200-\277]|\360[\220-\277][\200-\277][\200-\277]|[\361-\363][\200-\277][\200-\277][\200-\277]|\364[\200-\217][\200-\277][\200-\277])*$/) {
      return "not UTF-8, or a NUL"
    }
    n = split(s, w, /[ ]/)
    f = 1
    while (f <= n && (w[f] == "METAR" || w[f] == "SPECI" || w[f] == "COR")) f++
    if (f + 1 > n) return "too few fields"
    if (w[f + 1] !~ /^[0-9][0-9][0-9][0-9][0-9][0-9]/) return "no time group of six digits"
    return ""
  }
  # Says on standard error that line `number` of `file` is left out.
  function drop(file, number, s, why) {
    printf "%s: dropped line %d of %s (%s): %s\n", me, number, file, why, s > "/dev/stderr"
  }
  function clean(s) {
    sub(/\r$/, "", s)
    gsub(/[ \t]+/, " ", s)
    sub(/^ /, "", s)
    sub(/ $/, "", s)
    return s
  }
  part == "old" { old[++n] = $0; next }
  {
    if (!ready) {
      for (i = n - recent + 1; i <= n; i++) if (i >= 1) seen[clean(old[i])] = 1
      ready = 1
    }
    line = clean($0)
    if (line == "") next
    if (line ~ /^[0-9][0-9][0-9][0-9]\/[0-9][0-9]\/[0-9][0-9] [0-9][0-9]:[0-9][0-9]$/) next
    if (line in seen) next
    why = unreadable(line)
    if (why != "") { drop(file, FNR, line, why); next }
    seen[line] = 1
    added[++m] = line
  }
  END {
    if (m == 0) exit 3
    total = 0
    if (!stale) for (i = 1; i <= n; i++) lines[++total] = old[i]
    for (i = 1; i <= m; i++) lines[++total] = added[i]
    for (i = total > keep ? total - keep + 1 : 1; i <= total; i++) print lines[i]
  }
' part=old "$old" part=new "$latest" >"$tmp" || status=$?
case $status in
0) ;;
3) exit 0 ;; # nothing new: HISTORY keeps its bytes and its time
*)
  echo "$me: could not write the new file; $2 left as it was" >&2
  exit 1
  ;;
esac
# mktemp makes the file private; tevo may run as another user.
chmod "$(printf '%o' "$((0666 & ~0$(umask)))")" "$tmp"
mv -f "$tmp" "$history"
