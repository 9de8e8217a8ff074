#!/bin/sh
# Runs the built tevo on the example reports, as a scheduler would: the
# settings file beside the executable, data.metar in the working folder.
# Usage: run-example.sh <path to the built tevo> <scratch folder>
set -eu
tevo=$1
scratch=$2
examples=$(cd "$(dirname "$0")" && pwd)

# A fresh copy of the example settings every time, so that each run of the
# example takes the same measurements.
cp "$examples/tevo.ini" "$(dirname "$tevo")/tevo.ini"
mkdir -p "$scratch"
cp "$examples/data.metar" "$scratch/data.metar"
# The reports run up to 2 March 2023, 23:30 UTC, so the file is stamped as
# if its writer had saved it a few minutes into that slot.
touch -d '2023-03-02 23:41:07 UTC' "$scratch/data.metar"
rm -f "$(dirname "$tevo")/measurements.csv"

cd "$scratch"
status=0
LC_ALL=C.UTF-8 "$tevo" || status=$?
echo "--- exit code: $status"
echo "--- $(dirname "$tevo")/measurements.csv:"
cat "$(dirname "$tevo")/measurements.csv"
echo "--- $(dirname "$tevo")/tevo.ini:"
cat "$(dirname "$tevo")/tevo.ini"
