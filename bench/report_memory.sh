#!/bin/sh
# Peak memory of reading every line of a report file, as a multiple of the file size, with
# the time of `wc -l` on the same file beside the load's.
#
#   bench/report_memory.sh BUILD_DIR [LINES]
set -eu

bench="$(cd "$1" && pwd)/bench/tevo_bench_report"
lines="${2:-1000000}"
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

"$bench" --generate "$folder/data.metar" "$lines"
size=$(wc -c < "$folder/data.metar")
echo "data.metar: $lines lines, $size bytes"

peak_kib() { sed -n 's/.*Maximum resident set size (kbytes): //p' "$1"; }
seconds() { sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$1"; }

echo "--- tevo_bench_report --load (ReportFile)"
(cd "$folder" && /usr/bin/time -v -o "$folder/load.time" "$bench" --load)
echo "--- wc -l"
/usr/bin/time -v -o "$folder/wc.time" wc -l "$folder/data.metar" >"$folder/wc.out"

load_kib=$(peak_kib "$folder/load.time")
wc_kib=$(peak_kib "$folder/wc.time")
echo "load: $(seconds "$folder/load.time") wall, peak ${load_kib} KiB," \
  "$(awk "BEGIN { printf \"%.2f\", $load_kib * 1024 / $size }") x file size"
echo "wc -l: $(seconds "$folder/wc.time") wall, peak ${wc_kib} KiB"
