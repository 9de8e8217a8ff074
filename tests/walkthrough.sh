#!/bin/sh
# CTest: the README's "A first station in minutes", steps 2 and 3 as the
# README has them (the blocks marked "walkthrough: run"), on this build
# installed into a scratch folder in place of step 1; then a run after the
# feed added a report. The scratch folder is removed afterwards.
#
# Usage: walkthrough.sh <source folder> <build folder> <scratch folder>
set -eu
source_dir=$1
build_dir=$2
scratch=$3
rm -rf "$scratch"
mkdir -p "$scratch"
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "walkthrough: $*" >&2
  exit 1
}

PREFIX=$scratch/opt/tevo
STATION=$scratch/srv/metar/LEBL
OUTPUT=$scratch/var/lib/metar/LEBL.csv
cmake --install "$build_dir" --prefix "$PREFIX" >/dev/null

# Each block marked in the README, without the indent of its list item.
awk '
  /<!-- walkthrough: run -->/ { marked = 1; next }
  marked && /^ *```sh/ { inside = 1; marked = 0; next }
  inside && /^ *```/ { inside = 0; next }
  inside { sub(/^   /, ""); print }
' "$source_dir/README.md" >"$scratch/steps.sh"
[ -s "$scratch/steps.sh" ] || fail "no steps found in README.md"

# As typed into a shell: a command that fails does not end the steps (the
# runs end with 2 by design); what they leave is checked below.
out=$(PREFIX=$PREFIX STATION=$STATION OUTPUT=$OUTPUT sh -u "$scratch/steps.sh" 2>&1)
case $out in
*"Nothing needs attention."*"check: exit code 0"*"exit code 0"*"exit code 2"*) ;;
*) fail "the two runs did not end with 0, then 2: $out" ;;
esac
[ -f "$STATION/tevo" ] || fail "no tevo in the station's folder"
grep -q '^LastMeasureTime=03/02/23 23:00:00' "$STATION/tevo.ini" ||
  fail "LastMeasureTime not stored: $(cat "$STATION/tevo.ini")"
# The example's lines end in CR LF, and so do the ones the steps edited.
cr=$(printf '\r')
if LC_ALL=C grep -q "[^$cr]\$" "$STATION/tevo.ini"; then
  fail "tevo.ini has lines without their CR: $(od -c "$STATION/tevo.ini")"
fi
lines=$(wc -l <"$OUTPUT")
[ "$lines" -eq 13 ] || fail "$lines measurements in $OUTPUT, not 13"

# The feed adds the next report: the next run takes the one that waited.
cd "$STATION"
echo "RKSI 030000Z 16007KT CAVOK 00/M03 Q1028 NOSIG" >>data.metar
TZ=UTC0 touch -t 202303030011 data.metar
status=0
LC_ALL=C.UTF-8 ./tevo >/dev/null || status=$?
[ "$status" -eq 0 ] || fail "the run after the feed ended with $status"
expected=$(printf '\357\273\2772023-03-02T23:30:00.000Z;01;-02 \r')
[ "$(cat "$OUTPUT")" = "$expected" ] ||
  fail "$OUTPUT holds $(cat "$OUTPUT")"
echo "walkthrough: ok"
