#!/bin/sh
# strip-timestamps.sh ARCHIVE DATA
#
# Shape: an archive whose lines start with a YYYYMMDDhhmm timestamp (UTC),
# oldest first, as Ogimet serves them:
#
#   201612240000 METAR LEBL 240000Z 30005KT CAVOK 07/04 Q1026 NOSIG=
#
# Writes DATA (tevo's data.metar): the lines without that field, blank lines
# left out, and sets its last-write time to the timestamp of the last line,
# so that the file's time says when its newest report came. tevo knows only
# a report's day of the month and looks back at most 27 days, so it would
# pass over the lines before a gap of more than 27 days or date them in
# the wrong month: those lines are left out, and standard error says how
# many and why, with the dates of the gap (feed such an archive in two
# pieces, the part before the gap first, if that part is still wanted).
#
# Exit status 0; 1 for an error (a line without a timestamp, an archive
# without reports: DATA is then left as it was), 2 for bad arguments, with a
# message on standard error.
set -eu
LC_ALL=C
export LC_ALL
me=${0##*/}

if [ $# -ne 2 ] || [ -z "$1" ] || [ -z "$2" ]; then
  echo "usage: $me ARCHIVE DATA" >&2
  exit 2
fi
# A name that awk cannot take for an assignment (as it would a=b.txt).
case $1 in
/*) archive=$1 ;;
*) archive=./$1 ;;
esac
# A path with a folder part, for the temporary file beside it.
case $2 in
/*) data=$2 ;;
*) data=./$2 ;;
esac
if [ ! -f "$archive" ] || [ ! -r "$archive" ]; then
  echo "$me: cannot read $1" >&2
  exit 1
fi
if [ -e "$data" ] && [ ! -f "$data" ]; then
  echo "$me: $2 is not a regular file" >&2
  exit 1
fi

# A temporary file beside DATA, renamed over it, so that tevo never reads a
# half-written file.
tmp=$(mktemp "${data%/*}/.${data##*/}.XXXXXX")
trap 'rm -f "$tmp"' EXIT
trap 'exit 1' HUP INT TERM

status=0
stamp=$(awk -v out="$tmp" -v me="$me" -v file="$1" '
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
  # A timestamp as people read it.
  function when(t) {
    return substr(t, 1, 4) "-" substr(t, 5, 2) "-" substr(t, 7, 2) " " \
      substr(t, 9, 2) ":" substr(t, 11, 2)
  }
  # Says on standard error that the `count` reports before line `number`
  # of `file` are left out for the gap from stamp `from` to stamp `to`.
  function drop_gap(file, number, count, from, to, span) {
    printf "%s: dropped the %d report%s before line %d of %s: %d days without a report lie before it, from %s to %s UTC, and tevo looks back at most 27 days; feed those reports first, in a file of their own, if they are wanted\n", \
      me, count, count == 1 ? "" : "s", number, file, int(span / (24 * 60)), \
      when(from), when(to) > "/dev/stderr"
  }
  # Minutes since a fixed day: only differences count.
  function minutes(t,   y, m, days) {
    y = substr(t, 1, 4) + 0
    m = substr(t, 5, 2) + 0
    if (m <= 2) { y--; m += 12 }
    days = 365 * y + int(y / 4) - int(y / 100) + int(y / 400) \
      + int((153 * (m - 3) + 2) / 5) + substr(t, 7, 2)
    return (days * 24 + substr(t, 9, 2)) * 60 + substr(t, 11, 2)
  }
  { sub(/\r$/, "") }
  /^[ \t]*$/ { next }
  $1 !~ /^[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]$/ || NF < 2 {
    bad = NR
    exit
  }
  {
    line = $0
    sub(/^[ \t]*[0-9]+[ \t]+/, "", line)
    # Left out before its stamp counts: the file takes the newest kept.
    why = unreadable(line)
    if (why != "") { drop(file, FNR, line, why); next }
    t = minutes($1)
    if (n > 0 && t - last > 27 * 24 * 60) {
      drop_gap(file, FNR, n, stamp, $1, t - last)
      n = 0
    }
    last = t
    stamp = $1
    lines[++n] = line
  }
  END {
    if (bad) {
      print bad
      exit 4
    }
    if (n == 0) exit 3
    for (i = 1; i <= n; i++) print lines[i] >out
    print stamp
  }
' "$archive") || status=$?
case $status in
0) ;;
3)
  echo "$me: $1 holds no report; $2 left as it was" >&2
  exit 1
  ;;
4)
  echo "$me: line $stamp of $1 does not start with a YYYYMMDDhhmm timestamp and a report; $2 left as it was" >&2
  exit 1
  ;;
*)
  echo "$me: could not write the new file; $2 left as it was" >&2
  exit 1
  ;;
esac
TZ=UTC0 touch -t "$stamp" "$tmp"
# mktemp makes the file private; tevo may run as another user.
chmod "$(printf '%o' "$((0666 & ~0$(umask)))")" "$tmp"
mv -f "$tmp" "$data"
