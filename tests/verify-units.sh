#!/bin/sh
# CTest: the example systemd units pass `systemd-analyze verify`, with an
# instance for the template, and each service is exposed no more than 2.0
# by `systemd-analyze security`. The units run the installed /usr/bin/tevo;
# the copies checked here run the built one, which verify wants to exist.
# Skipped (exit 77) where systemd-analyze is missing.
#
# Usage: verify-units.sh <source folder> <built tevo> <scratch folder>
set -eu
source_dir=$1
tevo=$2
scratch=$3

if ! command -v systemd-analyze >/dev/null 2>&1; then
  echo "verify-units: systemd-analyze not found, so the units are not verified"
  exit 77
fi
rm -rf "$scratch"
mkdir -p "$scratch"
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "verify-units: $*" >&2
  exit 1
}

units=$source_dir/examples/systemd
grep -q '^ExecStart=/usr/bin/tevo ' "$units/tevo@.service" ||
  fail "tevo@.service does not run /usr/bin/tevo"
# Runs that nobody watches: --strict, and its 4 a failure.
for unit in tevo@.service tevo.service; do
  grep -q '^ExecStart=/usr/bin/tevo .*--strict' "$units/$unit" ||
    fail "$unit does not run tevo --strict"
  if grep '^SuccessExitStatus=' "$units/$unit" | grep -qw 4; then
    fail "$unit takes exit code 4 for success"
  fi
done
# So does every cron line of the README and the man page, and it alerts on
# any exit code above 2.
for doc in "$source_dir/README.md" "$source_dir/man/tevo.1.in"; do
  lines=$(grep '^ *\*/5 ' "$doc" | sed 's/\\-/-/g')
  [ -n "$lines" ] || fail "no cron line in $doc"
  echo "$lines" | while IFS= read -r line; do
    case $line in
    *"tevo --strict "*"; [ \$? -le 2 ] || logger "*) ;;
    *) fail "a cron line of $doc without --strict or its alert: $line" ;;
    esac
  done
done
for pair in "tevo@.service tevo@LEBL.service" "tevo@.timer tevo@LEBL.timer" \
  "tevo.service tevo.service" "tevo.timer tevo.timer"; do
  set -- $pair
  sed "s|/usr/bin/tevo|$tevo|" "$units/$1" >"$scratch/$2"
done
cd "$scratch"
for unit in tevo@LEBL.service tevo.service; do
  timer=${unit%.service}.timer
  out=$(systemd-analyze verify --man=no "./$unit" "./$timer" 2>&1) ||
    fail "$unit: $out"
  [ -z "$out" ] || fail "$unit: $out"
  level=$(systemd-analyze security --offline=yes "./$unit" 2>/dev/null |
    sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
  [ -n "$level" ] || fail "$unit: no exposure level"
  awk -v level="$level" 'BEGIN { exit !(level <= 2.0) }' ||
    fail "$unit: exposure level $level, above 2.0"
  echo "verify-units: $unit verified, exposure level $level"
done
