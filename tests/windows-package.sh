#!/bin/sh
# CI, Windows leg: the package that `cmake --workflow --preset windows`
# made, unpacked into a scratch folder as a user unpacks it: exactly its
# files, each as in the source tree but tevo.exe; the task that a station's
# copy is made from well-formed, with the station's folder, -c, --strict and
# every five minutes; and the example run from the unpacked folder under
# Wine, taking the six new reports of the example.
# Usage: windows-package.sh <tevo-VERSION-win64.zip>
# WINEPREFIX as the tests had it (build/windows/wineprefix).
set -eu
zip=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source_dir=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "windows-package.sh: $*" >&2
  exit 1
}

cd "$scratch"
cmake -E tar xf "$zip"
top=$(basename "$zip" .zip)
found=$(find . -type f | LC_ALL=C sort)
expected="./$top/README.md
./$top/examples/data.metar
./$top/examples/tevo.ini
./$top/tevo-task.xml
./$top/tevo.exe"
[ "$found" = "$expected" ] || fail "the package holds
$found
and not
$expected"
for copy in README.md=README.md examples/data.metar=examples/data.metar \
  examples/tevo.ini=examples/tevo.ini tevo-task.xml=packaging/windows/tevo-task.xml; do
  cmp -s "$top/${copy%%=*}" "$source_dir/${copy#*=}" ||
    fail "${copy%%=*} is not ${copy#*=}"
done
python3 "$source_dir/tests/check-task-xml.py" "$top/tevo-task.xml" ||
  fail "the task is not one a station can use"

# The example, as its README section runs it: from its own folder, the
# settings named with -c. The reports run up to 2 March 2023, 23:30 UTC.
cd "$top/examples"
touch -d '2023-03-02 23:41:07 UTC' data.metar
status=0
LC_ALL=en_US.UTF-8 WINEDEBUG=-all wine ../tevo.exe -c tevo.ini \
  >"$scratch/stdout" 2>"$scratch/stderr" || status=$?
[ "$status" -eq 0 ] || fail "the example ended with $status: $(cat "$scratch/stdout" "$scratch/stderr")"
printf '%s\r\n' \
  '2023-03-02T23:00:00.000Z;00;-02 ' '2023-03-02T22:30:00.000Z;00;-02 ' \
  '2023-03-02T22:00:00.000Z;-01;-03 ' '2023-03-02T21:30:00.000Z;-01;-03 ' \
  '2023-03-02T21:00:00.000Z;-01;-03 ' '2023-03-02T20:30:00.000Z;-02;-03 ' \
  >"$scratch/expected.csv"
cmp -s measurements.csv "$scratch/expected.csv" ||
  fail "the example wrote $(cat measurements.csv)"
cmp -s tevo.ini "$source_dir/examples/tevo.ini" &&
  fail "the example stored no LastMeasureTime"
echo "windows-package.sh: $top holds what it should, and its example runs"
