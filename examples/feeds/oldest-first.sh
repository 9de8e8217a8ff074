#!/bin/sh
# oldest-first.sh LIST DATA
#
# Shape: a list of one station's reports newest first, one a line, as web
# services return it (aviationweather.gov's data API, say):
#
#   LEBL 221130Z 17004KT 110V280 9999 FEW025 20/08 Q1024 NOSIG
#   LEBL 221100Z 32001KT 9999 FEW041 20/09 Q1024 NOSIG
#
# Writes DATA (tevo's data.metar): the same lines in reverse order, oldest
# first, blank lines left out, with LIST's last-write time (fetch it with
# "curl -R" to keep the server's, or take the time of the fetch). Of a list
# newest first tevo would take a single report.
#
# Exit status 0; 1 for an error (a list without reports: DATA is then left
# as it was), 2 for bad arguments, with a message on standard error.
set -eu
LC_ALL=C
export LC_ALL
me=${0##*/}

if [ $# -ne 2 ] || [ -z "$1" ] || [ -z "$2" ]; then
  echo "usage: $me LIST DATA" >&2
  exit 2
fi
# A name that awk cannot take for an assignment (as it would a=b.txt).
case $1 in
/*) list=$1 ;;
*) list=./$1 ;;
esac
# A path with a folder part, for the temporary file beside it.
case $2 in
/*) data=$2 ;;
*) data=./$2 ;;
esac
if [ ! -f "$list" ] || [ ! -r "$list" ]; then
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
# A blank line, at the end of the list say, would come first and stop
# every run of tevo that reaches it.
awk -v me="$me" -v file="$1" '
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
  { sub(/\r$/, "") }
  /^[ \t]*$/ { next }
  unreadable($0) != "" { drop(file, FNR, $0, unreadable($0)); next }
  { lines[++n] = $0 }
  END {
    if (n == 0) exit 3
    for (i = n; i >= 1; i--) print lines[i]
  }
' "$list" >"$tmp" || status=$?
case $status in
0) ;;
3)
  echo "$me: $1 holds no report; $2 left as it was" >&2
  exit 1
  ;;
*)
  echo "$me: could not write the new file; $2 left as it was" >&2
  exit 1
  ;;
esac
touch -r "$list" "$tmp"
# mktemp makes the file private; tevo may run as another user.
chmod "$(printf '%o' "$((0666 & ~0$(umask)))")" "$tmp"
mv -f "$tmp" "$data"
