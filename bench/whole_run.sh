#!/bin/sh
# Times whole runs of tevo over 1,000,000 half-hourly reports of one station
# (about 57 years, oldest first) with no LastMeasureTime, so that every line
# is visited, beside `wc -l` and `cat` on the same file. Prints CPU time
# (user and system, so that the figures compare on a busy machine), wall
# time and peak memory, and the ratios that the README quotes.
# Usage: bench/whole_run.sh [number of reports]
set -eu
lines=${1:-1000000}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
(cd "$source_dir" && cmake --preset release >/dev/null &&
  cmake --build --preset release --target tevo >/dev/null)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin" "$scratch/work"
cp "$source_dir/build/release/tevo" "$scratch/bin/tevo"

python3 - "$lines" "$scratch/work/data.metar" <<'PY'
import datetime, sys
count, path = int(sys.argv[1]), sys.argv[2]
end = datetime.datetime(2025, 6, 30, 23, 30)
start = end - datetime.timedelta(minutes=30 * (count - 1))
step = datetime.timedelta(minutes=30)
with open(path, "w", newline="\n") as out:
    t = start
    for i in range(count):
        temp = (i * 7) % 41 - 15
        dew = temp - (i % 9)
        fmt = lambda v: ("M%02d" % -v) if v < 0 else "%02d" % v
        out.write("RKSI %02d%02d%02dZ %03d%02dKT 9999 FEW030 %s/%s Q1%03d NOSIG\n"
                  % (t.day, t.hour, t.minute, (i * 10) % 360, i % 25,
                     fmt(temp), fmt(dew), i % 40))
        t += step
PY
touch -d '2025-06-30 23:41:00 UTC' "$scratch/work/data.metar"
size=$(stat -c %s "$scratch/work/data.metar")

# Runs a command in the working folder; prints "cpu-seconds max-kilobytes
# wall-seconds".
measure() {
  (cd "$scratch/work" && /usr/bin/time -f '%U %S %M %e' -o "$scratch/time" "$@" \
    >"$scratch/stdout" 2>/dev/null) || true
  awk '{ printf "%.2f %d %.2f\n", $1 + $2, $3, $4 }' "$scratch/time"
}

run_tevo() {
  printf '[main]\r\nTemplate=%%dt%%;%%te%%;%%dp%%\r\nOutFileName=out.csv\r\nConfShowInfo=%s\r\nConfShowData=%s\r\n' \
    "$1" "$1" >"$scratch/bin/tevo.ini"
  measure env LC_ALL=C.UTF-8 "$scratch/bin/tevo"
}

# wc and cat take a few hundredths of a second, below the resolution of the
# CPU clock: ten of them are timed and the figures divided by ten.
repeated() {
  measure sh -c "for i in 1 2 3 4 5 6 7 8 9 10; do $1 data.metar; done" |
    awk '{ printf "%.3f %d %.3f\n", $1 / 10, $2, $3 / 10 }'
}
wc_result=$(repeated "wc -l")
cat_result=$(repeated "cat")
off_result=$(run_tevo 0)
out_lines=$(wc -l <"$scratch/bin/out.csv")
on_result=$(run_tevo 1)

echo "file: $lines reports, $size bytes; tevo wrote $out_lines output lines"
printf '%-22s %8s %8s %10s %10s %10s\n' command cpu_s wall_s peak_kB \
  "cpu/wc -l" "peak/file"
for row in "wc -l|$wc_result" "cat|$cat_result" \
           "tevo, console off|$off_result" "tevo, console on|$on_result"; do
  name=${row%%|*}
  set -- ${row#*|}
  awk -v n="$name" -v s="$1" -v m="$2" -v e="$3" -v w="${wc_result%% *}" \
    -v f="$size" 'BEGIN { printf "%-22s %8.3f %8.3f %10d %10.1f %10.2f\n", \
      n, s, e, m, (w > 0 ? s / w : 0), m * 1024 / f }'
done
