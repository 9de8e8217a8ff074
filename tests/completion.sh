#!/usr/bin/env bash
# The bash completion: each partial command line below, as bash splits it
# at its default word breaks, completes to the words after "->" (sorted,
# none for nothing). Lines marked "whole" keep "--opt=value" as one word,
# as bash does when "=" is not among its word breaks.
#
# tests/completion.sh <completion file> <scratch folder>
set -u
completion=$1
scratch=$2
# shellcheck source=/dev/null
source "$completion" || exit 1
rm -rf "$scratch"
mkdir -p "$scratch/stations"
cd "$scratch" || exit 1
touch a.ini b.ini data.metar stations/LEBL.ini

failures=0
check() {
  local split=$1 line=$2 expected=$3
  local words
  if [[ $split == split ]]; then
    words=${line//=/ = }
  else
    words=$line
  fi
  read -r -a COMP_WORDS <<<"$words"
  # A line ending in a blank is completing a new, empty word.
  [[ $line == *' ' ]] && COMP_WORDS+=('')
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  _tevo tevo "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
  got=${got% }
  if [[ $got != "$expected" ]]; then
    echo "'$line' ($split) completes to '$got', not '$expected'"
    failures=$((failures + 1))
  fi
}

all='-- --accept-file --check --config= --dry-run --help --strict --version --wait= -V -c -h -n'
while IFS='|' read -r split line expected; do
  [[ -z $split || $split == '#'* ]] && continue
  check "$split" "$line" "$expected"
done <<EOF_CASES
split|tevo |$all
split|tevo -|$all
split|tevo --|-- --accept-file --check --config= --dry-run --help --strict --version --wait=
split|tevo --a|--accept-file
split|tevo --d|--dry-run
split|tevo --c|--check --config=
split|tevo --conf|--config=
split|tevo --ch|--check
split|tevo --w|--wait=
split|tevo --s|--strict
split|tevo -c a.ini --st|--strict
split|tevo --h|--help
split|tevo --v|--version
split|tevo -n --he|--help
split|tevo -c a.ini --dr|--dry-run
split|tevo --wait 5 --dr|--dry-run
# The settings file after each spelling of the option.
split|tevo -c |a.ini b.ini data.metar stations
split|tevo -c a|a.ini
split|tevo -nc b|b.ini
split|tevo -nVc b|b.ini
split|tevo --config b|b.ini
split|tevo --conf b|b.ini
split|tevo --config=|a.ini b.ini data.metar stations
split|tevo --config=b|b.ini
split|tevo --co=b|b.ini
split|tevo -c stations/|stations/LEBL.ini
split|tevo -c -- |$all
split|tevo -c --|
whole|tevo --config=b|--config=b.ini
whole|tevo --conf=stations/|--conf=stations/LEBL.ini
# No file where tevo takes none, and nothing after "--" or for seconds.
split|tevo --wait |
split|tevo --wait=|
split|tevo a|
split|tevo -n |$all
split|tevo -c a.ini |$all
split|tevo --check b|
split|tevo -- |
split|tevo -- -|
split|tevo -n -- --|
whole|tevo --wait=5|
EOF_CASES

cd / && rm -rf "$scratch"
if ((failures > 0)); then
  echo "$failures partial command lines completed wrongly"
  exit 1
fi
