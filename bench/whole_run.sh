#!/bin/sh
# Times whole runs of tevo in four cases, each beside `wc -l`, `cat` and
# `/bin/true` in the same run, case a also beside two floors of its work
# (small C programs in bench/, built here with cc), and prints two tables:
# the CPU time (user plus system, so that the figures compare on a busy
# machine) and peak memory of every command, then tevo's ratio to each
# baseline with the target it is held to:
#
#   a   1,000,000 half-hourly reports of one station (about 57 years, oldest
#       first), every one new (no LastMeasureTime), console lines off;
#       beside lean_run.c (the same job, byte-identical output, checked),
#       lean_mmap.c (the same again, the file read through mmap; checked
#       too) and io_floor.c (read the file once, write as many bytes as
#       tevo's output file, fsync, rename)
#   b   the same file, only the last 6 reports new (a file grown for years)
#   c   tests/data/station-RKSI.txt, 6 new reports: the everyday scheduled
#       run, console lines on and written to a log file; beside
#       journal_floor.c (the syncs and renames of that run's journal
#       protocol alone, nothing else)
#   a'  case a with console lines on, standard output to a file, also
#       measured against tevo's own case a
#
# Every command is timed as a loop of runs inside one `sh -c`, its CPU time
# and peak taken from the kernel's resource usage of that shell and its
# children (to the microsecond), and the figures divided by the loop's
# length: one run of tevo and of the floors in cases a and a', ten runs of
# tevo in case b and of `wc -l` and `cat` on the large file, LOOP runs in
# case c and of `/bin/true`. Each tevo run of a loop has its own copy of
# the executable (a hard link in a folder of its own), with a freshly
# written tevo.ini and no output file, so that every run takes the same
# measurements; their number is checked on each output file. The rounds
# are interleaved (every command once, then again), RUNS rounds, and the
# tables show the median CPU time and the largest peak.
#
# Usage: bench/whole_run.sh [-r RUNS] [-l LOOP] [-n REPORTS] [-t TEVO]...
#   -r RUNS     rounds, at least 5 for the medians the targets are read on
#               (default 5, or $RUNS)
#   -l LOOP     runs per timing in case c and of /bin/true (default 50,
#               or $LOOP)
#   -n REPORTS  reports in the file of cases a, b, a' (default 1000000,
#               or $REPORTS)
#   -t TEVO     a tevo executable to time instead of building the release
#               preset; give -t more than once (or TEVO=path1:path2) to time
#               several builds side by side in the same rounds
# It needs python3 and a C compiler (cc, or $CC).
set -eu

runs=${RUNS:-5}
loop=${LOOP:-50}
reports=${REPORTS:-1000000}
tevos=${TEVO:-}
given_t=no
usage() {
  sed -n 's/^# \{0,1\}//; /^Usage:/,/^It needs/p' "$0" >&2
  exit 2
}
while getopts r:l:n:t:h option; do
  case $option in
    r) runs=$OPTARG ;;
    l) loop=$OPTARG ;;
    n) reports=$OPTARG ;;
    t) if [ "$given_t" = no ]; then tevos=$OPTARG; given_t=yes
       else tevos="$tevos:$OPTARG"; fi ;;
    *) usage ;;
  esac
done
[ $# -ge "$OPTIND" ] && usage
for number in "$runs" "$loop" "$reports"; do
  case $number in ''|*[!0-9]*|0*) usage ;; esac
done
[ "$runs" -ge 5 ] || echo "fewer than 5 rounds: rough medians" >&2
[ "$reports" -ge 10 ] || { echo "at least 10 reports" >&2; exit 2; }

source_dir=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "$tevos" ]; then
  (cd "$source_dir" && cmake --preset release >/dev/null &&
    cmake --build --preset release --target tevo >/dev/null)
  tevos=$source_dir/build/release/tevo
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/big" "$scratch/station" "$scratch/results" "$scratch/floors"

# The floors and the timer, built as plainly as a user would build them.
for floor in lean_run lean_mmap io_floor journal_floor run_time; do
  ${CC:-cc} -O2 -o "$scratch/floors/$floor" "$source_dir/bench/$floor.c" ||
    { echo "cannot build bench/$floor.c" >&2; exit 2; }
done

# Ten runs a timing for the commands on the large file, LOOP for the rest:
# every tevo gets as many run folders as the longer of the two.
big_loop=10
folders=$loop
[ "$folders" -ge "$big_loop" ] || folders=$big_loop

# One folder per executable, tevo1, tevo2...; in it runN/tevo, hard links to
# one copy (copies where the file system has no links).
count=0
old_ifs=$IFS
IFS=:
set -f
for path in $tevos; do
  IFS=$old_ifs
  count=$((count + 1))
  if [ ! -f "$path" ] || [ ! -x "$path" ]; then
    echo "not an executable: $path" >&2
    exit 2
  fi
  echo "tevo$count: $path"
  home=$scratch/tevo$count
  mkdir "$home"
  cp "$path" "$home/tevo"
  i=0
  while [ $i -lt "$folders" ]; do
    i=$((i + 1))
    mkdir "$home/run$i"
    ln "$home/tevo" "$home/run$i/tevo" 2>/dev/null ||
      cp "$home/tevo" "$home/run$i/tevo"
  done
  IFS=:
done
IFS=$old_ifs
set +f
[ "$count" -gt 0 ] || usage

python3 - "$reports" "$scratch/big/data.metar" <<'PY'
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
cp "$source_dir/tests/data/station-RKSI.txt" "$scratch/station/data.metar"

# Stamps a report file as its writer would, 11 minutes after the time of its
# last report, and prints the LastMeasureTime (the C.UTF-8 short date and
# long time) under which a run takes exactly NEW reports. The time groups
# hold only day, hour and minute: YEAR and MONTH are those of the last
# report. The slots are found as a run finds them: walking up from the
# second-to-last line, each report in the latest slot at or before the one
# below it; the report above the NEW taken gives the stored time.
stamp() {
  python3 - "$@" <<'PY'
import calendar, datetime, os, sys
path, year, month, new = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
with open(path, "rb") as f:
    lines = f.read().split(b"\n")
if lines[-1] == b"":
    lines.pop()
def group(line):
    g = line.split()[1]
    return int(g[0:2]), int(g[2:4]), int(g[4:6])
day, hour, minute = group(lines[-1])
last = datetime.datetime(year, month, day, hour, minute)
written = calendar.timegm((last + datetime.timedelta(minutes=11)).timetuple())
os.utime(path, (written, written))
step = datetime.timedelta(minutes=30)
slot = last
for line in reversed(lines[-(new + 2):-1]):
    wanted = group(line)
    for _ in range(48):
        if (slot.day, slot.hour, slot.minute) == wanted:
            break
        slot -= step
    else:
        sys.exit("no slot for " + line.decode())
print(slot.strftime("%m/%d/%y" if slot.time() == datetime.time() else
                    "%m/%d/%y %H:%M:%S"))
PY
}
new=6
big_last_time=$(stamp "$scratch/big/data.metar" 2025 6 "$new")
station_last_time=$(stamp "$scratch/station/data.metar" 2023 3 "$new")
big_size=$(wc -c <"$scratch/big/data.metar")
station_size=$(wc -c <"$scratch/station/data.metar")
station_lines=$(wc -l <"$scratch/station/data.metar")

# tevo.ini is read and written in the locale's format; every command runs
# under the same one.
LC_ALL=C.UTF-8
export LC_ALL

# Times COMMAND run N times in a loop inside one `sh -c` in FOLDER (with
# $i counting the runs from 1), standard output to OUT; appends "cpu-seconds
# peak-kilobytes" of one run to RESULT.
# measure RESULT FOLDER OUT N COMMAND
measure() {
  if ! (cd "$2" && "$scratch/floors/run_time" "$scratch/time" \
      sh -c "i=0; while [ \$i -lt $4 ]; do i=\$((i + 1)); $5 || exit 1; done" \
      >"$3" 2>"$scratch/stderr"); then
    echo "failed: $5" >&2
    cat "$scratch/stderr" "$scratch/time" >&2
    exit 1
  fi
  tail -n 1 "$scratch/time" |
    awk -v n="$4" '{ printf "%.6f %d\n", ($1 + $2) / n, $3 }' >>"$1"
}

# Writes a fresh tevo.ini and removes the output file in the first N run
# folders of tevoK.
# prepare K N SHOW-LINES LAST-MEASURE-TIME
prepare() {
  i=0
  while [ $i -lt "$2" ]; do
    i=$((i + 1))
    printf '[main]\r\nTemplate=%%dt%%;%%te%%;%%dp%%\r\nOutFileName=out.csv\r\nConfShowInfo=%s\r\nConfShowData=%s\r\n' \
      "$3" "$3" >"$scratch/tevo$1/run$i/tevo.ini"
    [ -z "$4" ] || printf 'LastMeasureTime=%s\r\n' "$4" \
      >>"$scratch/tevo$1/run$i/tevo.ini"
    rm -f "$scratch/tevo$1/run$i/out.csv"
  done
}

# Fails unless each of the first N runs of tevoK wrote EXPECTED output lines.
# check K N EXPECTED
check() {
  i=0
  while [ $i -lt "$2" ]; do
    i=$((i + 1))
    got=$(wc -l <"$scratch/tevo$1/run$i/out.csv")
    [ "$got" -eq "$3" ] ||
      { echo "tevo$1 run $i took $got measurements, not $3" >&2; exit 1; }
  done
}

# The floors' output: each lean program's is tevo's output file, byte for
# byte (checked after case a); the I/O floor writes as many bytes.
floor_out=$scratch/floors/out.csv
(cd "$scratch/big" && "$scratch/floors/lean_run" data.metar "$floor_out") ||
  { echo "lean_run failed on the generated file" >&2; exit 1; }
floor_bytes=$(wc -c <"$floor_out")
mmap_out=$scratch/floors/mmap.csv
(cd "$scratch/big" && "$scratch/floors/lean_mmap" data.metar "$mmap_out") ||
  { echo "lean_mmap failed on the generated file" >&2; exit 1; }

# One case: RUNS rounds of wc -l, cat, /bin/true, the floors where FLOORS
# is yes, and every tevo, in turn.
# run_case NAME FOLDER BASE-LOOP TEVO-LOOP SHOW-LINES LAST-MEASURE-TIME
#          EXPECTED OUT FLOORS
run_case() {
  round=0
  while [ $round -lt "$runs" ]; do
    round=$((round + 1))
    measure "$scratch/results/$1.wc" "$2" "$8" "$3" 'wc -l data.metar'
    measure "$scratch/results/$1.cat" "$2" "$8" "$3" \
      'cat data.metar >/dev/null'
    measure "$scratch/results/$1.true" "$2" "$8" "$loop" /bin/true
    if [ "$1" = c ]; then
      # The syncs of the everyday run alone, in a folder of their own that
      # holds a tevo.ini to replace and a journal of three sectors to write
      # a slot of, each output file new.
      rm -rf "$scratch/sync"
      mkdir "$scratch/sync"
      : >"$scratch/sync/tevo.ini"
      head -c 1536 /dev/zero >"$scratch/sync/.state"
      measure "$scratch/results/$1.sync" "$2" "$8" "$4" \
        "$scratch/floors/journal_floor $scratch/sync out\$i.csv"
    fi
    if [ "$9" = yes ]; then
      # As tevo's, each output file is new.
      rm -f "$floor_out"
      measure "$scratch/results/$1.lean" "$2" "$8" "$4" \
        "$scratch/floors/lean_run data.metar $floor_out"
      rm -f "$mmap_out"
      measure "$scratch/results/$1.mmap" "$2" "$8" "$4" \
        "$scratch/floors/lean_mmap data.metar $mmap_out"
      rm -f "$floor_out.io"
      measure "$scratch/results/$1.io" "$2" "$8" "$4" \
        "$scratch/floors/io_floor data.metar $floor_out.io $floor_bytes"
    fi
    k=0
    while [ $k -lt "$count" ]; do
      k=$((k + 1))
      prepare "$k" "$4" "$5" "$6"
      measure "$scratch/results/$1.tevo$k" "$2" "$8" "$4" \
        "../tevo$k/run\$i/tevo"
      check "$k" "$4" "$7"
    done
  done
  echo "case $1: each tevo run took $7 measurements (output lines counted)"
}

big_all=$((reports - 1))
echo "large file: $reports reports, $big_size bytes;" \
  "6 new after LastMeasureTime=$big_last_time"
echo "station file: $station_lines reports, $station_size bytes;" \
  "6 new after LastMeasureTime=$station_last_time"
echo "$runs rounds; loops of $big_loop (wc -l, cat, tevo in b)," \
  "$loop (/bin/true, case c), 1 (tevo and the floors in a, a')"
run_case a "$scratch/big" "$big_loop" 1 0 '' "$big_all" "$scratch/stdout" yes
k=0
while [ $k -lt "$count" ]; do
  k=$((k + 1))
  cmp -s "$floor_out" "$scratch/tevo$k/run1/out.csv" || {
    echo "tevo$k's output file differs from lean_run's" >&2
    exit 1
  }
  cmp -s "$mmap_out" "$scratch/tevo$k/run1/out.csv" || {
    echo "tevo$k's output file differs from lean_mmap's" >&2
    exit 1
  }
done
echo "case a: the output files of lean_run and lean_mmap are each tevo's," \
  "byte for byte ($floor_bytes bytes)"
run_case b "$scratch/big" "$big_loop" "$big_loop" 0 "$big_last_time" "$new" \
  "$scratch/stdout" no
run_case c "$scratch/station" "$loop" "$loop" 1 "$station_last_time" "$new" \
  "$scratch/stdout" no
run_case "a'" "$scratch/big" "$big_loop" 1 1 '' "$big_all" \
  "$scratch/console" no
echo "case a': $(wc -l <"$scratch/console") console lines," \
  "$(wc -c <"$scratch/console") bytes written to a file"

# Median CPU time and largest peak of a result file.
summary() {
  sort -n -k1,1 "$1" | awk '
    { cpu[NR] = $1; if ($2 > peak) peak = $2 }
    END {
      median = NR % 2 ? cpu[(NR + 1) / 2] : (cpu[NR / 2] + cpu[NR / 2 + 1]) / 2
      printf "%.6f %d\n", median, peak
    }'
}

# One line a command: case|command|loop|cpu peak.
commands() {
  printf '%s|wc -l|%s|%s\n' "$1" "$2" "$(summary "$scratch/results/$1.wc")"
  printf '%s|cat|%s|%s\n' "$1" "$2" "$(summary "$scratch/results/$1.cat")"
  printf '%s|/bin/true|%s|%s\n' "$1" "$loop" \
    "$(summary "$scratch/results/$1.true")"
  if [ -f "$scratch/results/$1.lean" ]; then
    printf '%s|lean_run|1|%s\n' "$1" "$(summary "$scratch/results/$1.lean")"
    printf '%s|lean_mmap|1|%s\n' "$1" "$(summary "$scratch/results/$1.mmap")"
    printf '%s|io_floor|1|%s\n' "$1" "$(summary "$scratch/results/$1.io")"
  fi
  if [ -f "$scratch/results/$1.sync" ]; then
    printf '%s|journal_floor|%s|%s\n' "$1" "$3" \
      "$(summary "$scratch/results/$1.sync")"
  fi
  k=0
  while [ $k -lt "$count" ]; do
    k=$((k + 1))
    printf '%s|tevo%s|%s|%s\n' "$1" "$k" "$3" \
      "$(summary "$scratch/results/$1.tevo$k")"
  done
}
{
  commands a "$big_loop" 1
  commands b "$big_loop" "$big_loop"
  commands c "$loop" "$loop"
  commands "a'" "$big_loop" 1
} >"$scratch/table"

echo
awk -F'|' -v single="$count" '
  BEGIN {
    format = "%-4s %-13s %5s %10s %9s\n"
    printf format, "case", "command", "loop", "cpu_s", "peak_kB"
  }
  {
    split($4, figures, " ")
    name = $2
    if (single == 1) sub(/^tevo1$/, "tevo", name)
    printf format, $1, name, $3, sprintf("%.5f", figures[1]), figures[2]
  }' "$scratch/table"

# tevo's ratios, each beside its target ("-": shown, not held to one).
# A ratio is cpu over cpu, except peak/file: peak memory over the file.
echo
awk -F'|' -v single="$count" -v big="$big_size" -v station="$station_size" '
  {
    split($4, figures, " ")
    cpu[$1, $2] = figures[1]; peak[$1, $2] = figures[2]
    if ($2 ~ /^tevo/) tevos[$2] = 1
  }
  function row(c, t, label, value, target) {
    name = t
    if (single == 1) sub(/^tevo1$/, "tevo", name)
    shown = value == "" ? "n/a" : sprintf("%.2f", value)
    if (label == "peak/file") shown = sprintf("%.3f", value)
    met = target == "" ? "-" : (value != "" && value <= target ? "yes" : "no")
    printf format, c, name, label, shown, target == "" ? "-" : "<= " target, met
  }
  function ratio(c, t, base) {
    return cpu[c, base] > 0 ? cpu[c, t] / cpu[c, base] : ""
  }
  END {
    format = "%-4s %-6s %-24s %8s %8s %4s\n"
    printf format, "case", "build", "tevo against", "ratio", "target", "met"
    # The least that the syncs of case c leave to tevo against /bin/true.
    if (cpu["c", "journal_floor"] > 0 && cpu["c", "/bin/true"] > 0) {
      printf format, "c", "floor", "journal_floor: /bin/true",
        sprintf("%.2f", cpu["c", "journal_floor"] / cpu["c", "/bin/true"]), "-", "-"
    }
    for (k = 1; ("tevo" k) in tevos; ++k) {
      t = "tevo" k
      row("a", t, "lean_run", ratio("a", t, "lean_run"), 1.5)
      row("a", t, "lean_mmap", ratio("a", t, "lean_mmap"), 2)
      row("a", t, "io_floor", ratio("a", t, "io_floor"), 5)
      row("a", t, "wc -l", ratio("a", t, "wc -l"), 8)
      row("a", t, "/bin/true", ratio("a", t, "/bin/true"), "")
      row("a", t, "peak/file", peak["a", t] * 1024 / big, 0.25)
      row("b", t, "wc -l", ratio("b", t, "wc -l"), 1)
      row("b", t, "/bin/true", ratio("b", t, "/bin/true"), "")
      row("b", t, "peak/file", peak["b", t] * 1024 / big, 0.25)
      row("c", t, "/bin/true", ratio("c", t, "/bin/true"), 2)
      row("c", t, "wc -l", ratio("c", t, "wc -l"), "")
      row("c", t, "journal_floor", ratio("c", t, "journal_floor"), "")
      off = cpu["a", t] > 0 ? cpu["a'\''", t] / cpu["a", t] : ""
      row("a'\''", t, "console lines off", off, 1.7)
      row("a'\''", t, "wc -l", ratio("a'\''", t, "wc -l"), 30)
      row("a'\''", t, "peak/file", peak["a'\''", t] * 1024 / big, "")
    }
  }' "$scratch/table"
