#!/usr/bin/env bash
# Builds the fuzz targets with the "fuzz" preset and runs each for a bounded
# time on a copy of its seed corpus, so that the corpus in the repository
# does not grow. Exits non-zero when any target finds a failing input; the
# input is kept in build/fuzz/findings/<target>/.
#
# Usage: fuzz/run-all.sh [seconds-per-target] [target...]
#   seconds-per-target  default 30
#   target              e.g. settings_fuzz; default every target that
#                       fuzz/targets.txt lists
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-30}"
shift || true
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
  echo "usage: $0 [seconds-per-target] [target...]" >&2
  exit 2
fi

# fuzz/targets.txt lists every target with the longest input worth trying;
# fuzz/CMakeLists.txt builds what it lists.
declare -A max_len_of=()
all_targets=()
while read -r name max_len _; do
  [[ -z "$name" || "$name" == \#* ]] && continue
  all_targets+=("$name")
  max_len_of[$name]="$max_len"
done <fuzz/targets.txt
if [ "$#" -gt 0 ]; then targets=("$@"); else targets=("${all_targets[@]}"); fi
for target in "${targets[@]}"; do
  if [[ -z "${max_len_of[$target]:-}" ]]; then
    echo "unknown target: $target (fuzz/targets.txt lists them)" >&2
    exit 2
  fi
done

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

failed=()
summary=()
for target in "${targets[@]}"; do
  max_len="${max_len_of[$target]}"
  binary="build/fuzz/fuzz/$target"
  corpus="$work/$target/corpus"
  findings="build/fuzz/findings/$target"
  mkdir -p "$corpus" "$findings"
  cp -R "fuzz/corpus/$target/." "$corpus/"
  options=(-max_total_time="$seconds" -max_len="$max_len" -timeout=10
           -print_final_stats=1 -artifact_prefix="$findings/")
  if [ -f "fuzz/dict/$target.dict" ]; then
    options+=(-dict="fuzz/dict/$target.dict")
  fi
  log="$work/$target.log"
  echo "=== $target: ${seconds}s, max_len $max_len"
  if "$binary" "${options[@]}" "$corpus" >"$log" 2>&1; then
    status=ok
  else
    status=FAILED
    failed+=("$target")
    tail -n 40 "$log"
  fi
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
  cov="$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 || true)"
  corp="$(grep -o 'corp: [0-9]*/[0-9]*[a-zA-Z]*' "$log" | tail -n 1 || true)"
  summary+=("$(printf '%-24s %-7s runs: %-10s %-10s %s' "$target" "$status" \
    "${runs:-?}" "$cov" "$corp")")
done

echo "=== summary"
printf '%s\n' "${summary[@]}"
if [ "${#failed[@]}" -gt 0 ]; then
  echo "failing inputs are in build/fuzz/findings/ (targets: ${failed[*]})"
  exit 1
fi
