#!/bin/sh
# pick-station.sh STATION CYCLE HISTORY
#
# Shape: a cycle file of many stations' reports (as NOAA's cycles/10Z.TXT),
# each report on one line, maybe after "METAR ", "SPECI " or "COR ", maybe
# with date lines and blank lines between them:
#
#   2017/10/22 10:00
#   METAR LEBL 221000Z 34008KT 280V030 9999 FEW025 18/09 Q1025 NOSIG=
#
#   2017/10/22 10:00
#   SPECI LEMD 221000Z ...
#
# Writes HISTORY (tevo's data.metar): appends the lines of STATION (the
# first field after those words), in the order of CYCLE, leaving out those
# that one of the last 100 lines of HISTORY already holds, so that polling
# the same cycle file again as it grows adds only its new lines, and keeps
# the last 1000 lines. After an append the file's last-write time is the
# time of the append (now), which tevo dates the reports by; when nothing is
# appended HISTORY is left as it was, so tevo's next run finds nothing new.
#
# Exit status 0, also when nothing was new; 1 for an error, 2 for bad
# arguments, with a message on standard error.
set -eu
LC_ALL=C
export LC_ALL
me=${0##*/}

usage() {
  echo "usage: $me STATION CYCLE HISTORY" >&2
  exit 2
}
if [ $# -ne 3 ] || [ -z "$2" ] || [ -z "$3" ]; then
  usage
fi
case $1 in
'' | *[!A-Za-z0-9]*) usage ;;
esac
station=$1
# A name that awk cannot take for an assignment (as it would a=b.txt).
case $2 in
/*) cycle=$2 ;;
*) cycle=./$2 ;;
esac
# A path with a folder part, for the temporary file beside it, and one
# that find cannot take for an option.
case $3 in
/*) history=$3 ;;
*) history=./$3 ;;
esac
if [ ! -f "$cycle" ] || [ ! -r "$cycle" ]; then
  echo "$me: cannot read $2" >&2
  exit 1
fi
if [ -e "$history" ] && [ ! -f "$history" ]; then
  echo "$me: $3 is not a regular file" >&2
  exit 1
fi

# tevo knows only a report's day of the month and looks back at most 27
# days: after a silence that long it would date the lines from before it
# by the days of the current month and take them again. tevo took them
# before the silence (all but the last, which nothing can date now), so
# they are dropped; they still count as seen, so a cycle file that still
# holds the last of them does not bring it back. (find's -mtime +26: 27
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
awk -v station="$station" -v stale="$stale" -v recent=100 -v keep=1000 \
  -v me="$me" -v file="$2" '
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
  BEGIN { station = toupper(station) }
  part == "old" { old[++n] = $0; next }
  {
    if (!ready) {
      for (i = n - recent + 1; i <= n; i++) if (i >= 1) seen[clean(old[i])] = 1
      ready = 1
    }
    line = clean($0)
    fields = split(line, field, " ")
    f = 1
    while (f <= fields && (field[f] == "METAR" || field[f] == "SPECI" || field[f] == "COR")) f++
    if (f > fields || field[f] != station) next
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
' part=old "$old" part=new "$cycle" >"$tmp" || status=$?
case $status in
0) ;;
3) exit 0 ;; # nothing new: HISTORY keeps its bytes and its time
*)
  echo "$me: could not write the new file; $3 left as it was" >&2
  exit 1
  ;;
esac
# mktemp makes the file private; tevo may run as another user.
chmod "$(printf '%o' "$((0666 & ~0$(umask)))")" "$tmp"
mv -f "$tmp" "$history"
