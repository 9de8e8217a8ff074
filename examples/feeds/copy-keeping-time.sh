#!/bin/sh
# copy-keeping-time.sh SOURCE DATA
#
# Shape: a data.metar already in tevo's shape (one report a line, oldest
# first) that is written elsewhere, on another machine or in another
# folder, and copied here.
#
# Writes DATA (tevo's data.metar): a copy of SOURCE with SOURCE's last-write
# time. tevo knows only a report's day of the month and dates the reports
# from the file's time: a plain "cp" stamps the copy with the time of the
# copy, and a copy made weeks after its reports has them dated in the
# wrong month. The copy goes to a temporary file beside DATA first, renamed
# over it, so that tevo never reads a half-written file ("cp -p SOURCE
# DATA" alone keeps the time too, but writes DATA in place).
#
# Exit status 0; 1 for an error, 2 for bad arguments, with a message on
# standard error.
set -eu
me=${0##*/}

if [ $# -ne 2 ] || [ -z "$1" ] || [ -z "$2" ]; then
  echo "usage: $me SOURCE DATA" >&2
  exit 2
fi
src=$1
# A path with a folder part, for the temporary file beside it.
case $2 in
/*) data=$2 ;;
*) data=./$2 ;;
esac
if [ ! -f "$src" ] || [ ! -r "$src" ]; then
  echo "$me: cannot read $src" >&2
  exit 1
fi
if [ -e "$data" ] && [ ! -f "$data" ]; then
  echo "$me: $2 is not a regular file" >&2
  exit 1
fi

tmp=$(mktemp "${data%/*}/.${data##*/}.XXXXXX")
trap 'rm -f "$tmp"' EXIT
trap 'exit 1' HUP INT TERM

# awk would take a name such as station=LEBL.txt for an assignment.
case $src in
/*) input=$src ;;
*) input=./$src ;;
esac
# -p keeps the mode of SOURCE, not mktemp's private one.
cp -p "$src" "$tmp"
# A line that tevo cannot read would stop every run that reaches it, or
# hide the lines after it: it is left out, and said. A file with a UTF-16
# byte-order mark is tevo's to read whole, and is copied as it is.
case $(od -An -tx1 -N2 "$src" | tr -d ' \n') in
fffe | feff) ;;
*)
  awk -v me="$me" -v file="$src" '
    # Why tevo cannot read the report line `s`, line `number` of the
    # file, or "" when it can: bytes that are not UTF-8 (or a NUL), or no
    # station and time group of six digits after the words METAR, SPECI
    # and COR. tevo splits at each blank.
    function unreadable(s, number,   n, w, f) {
      if (s !~ /^([\001-\177]|[\302-\337][\200-\277]|\340[\240-\277][\200-\277]|[\341-\354\356\357][\200-\277][\200-\277]|\355[\200-\237][\200-\277]|\360[\220-\277][\200-\277][\200-\277]|[\361-\363][\200-\277][\200-\277][\200-\277]|\364[\200-\217][\200-\277][\200-\277])*$/) {
        return "not UTF-8, or a NUL"
      }
      sub(/\r$/, "", s)
      if (number == 1) sub(/^\357\273\277/, "", s)
      n = split(s, w, /[ ]/)
      f = 1
      while (f <= n && (w[f] == "METAR" || w[f] == "SPECI" || w[f] == "COR")) f++
      if (f + 1 > n) return "too few fields"
      if (w[f + 1] !~ /^[0-9][0-9][0-9][0-9][0-9][0-9]/) return "no time group of six digits"
      return ""
    }
    # Copies line `number`, `s`, or says that it is left out.
    function pass(s, number,   why) {
      why = unreadable(s, number)
      if (why == "") print s
      else printf "%s: dropped line %d of %s (%s): %s\n", me, number, file, why, s > "/dev/stderr"
    }
    NR > 1 { pass(held, NR - 1) }
    { held = $0 }
    # The last line may still be being written, and tevo waits for the
    # next before it reads it: it stays as it is.
    END { if (NR > 0) print held }
  ' "$input" >"$tmp"
  ;;
esac
# The time of SOURCE, which dates its reports.
touch -r "$src" "$tmp"
mv -f "$tmp" "$data"
