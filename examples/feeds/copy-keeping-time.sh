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

# -p keeps the time, and the mode of SOURCE, not mktemp's private one.
cp -p "$src" "$tmp"
mv -f "$tmp" "$data"
