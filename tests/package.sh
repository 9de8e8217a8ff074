#!/usr/bin/env bash
# Checks the Debian package on a throwaway machine, as root: its contents
# are exactly what it should hold, lintian finds no error, installing it
# (twice, as an upgrade does) puts the program, its manual, completion and
# units in place and creates the system user tevo, systemd accepts a
# station's instance unit, and removing it takes away every file it
# installed but no station's file, and purging it leaves the stations and
# the user tevo. It needs dpkg-dev, lintian, systemd,
# man-db, bash-completion and adduser, and tevo not installed already.
#
# tests/package.sh <the .deb>
set -euo pipefail
deb=$(realpath "$1")
source_dir=$(cd "$(dirname "$0")/.." && pwd)
version=$(sed -n 's/^project(tevo VERSION \([0-9.]*\).*/\1/p' \
  "$source_dir/CMakeLists.txt")
problems=0
problem() {
  echo "PROBLEM: $*"
  problems=$((problems + 1))
}

if dpkg -s tevo >/dev/null 2>&1; then
  echo "tevo is installed already: this check would replace and remove it"
  exit 1
fi

echo "--- contents"
expected=$(
  {
    printf '%s\n' /usr/bin/tevo /usr/share/man/man1/tevo.1.gz \
      /usr/share/bash-completion/completions/tevo \
      /lib/systemd/system/tevo@.service /lib/systemd/system/tevo@.timer \
      /usr/share/doc/tevo/README.md \
      /usr/share/doc/tevo/copyright /usr/share/doc/tevo/changelog.gz \
      /usr/share/doc/tevo/examples/tevo.ini \
      /usr/share/doc/tevo/examples/data.metar
    cd "$source_dir"
    for example in examples/feeds/*.sh examples/systemd/* examples/logrotate/* \
      docs/*.md; do
      echo "/usr/share/doc/tevo/$example"
    done
  } | sort
)
files=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $6 }' |
  sed 's|^\./|/|' | sort)
if [[ $files != "$expected" ]]; then
  problem "the package holds other files than it should:"
  diff <(echo "$expected") <(echo "$files") || true
fi
echo "$files"

echo "--- lintian"
# lintian says on standard error that it runs as root.
lintian_output=$(lintian "$deb" 2>/dev/null) || true
echo "${lintian_output:-(nothing)}"
if grep -q '^E:' <<<"$lintian_output"; then
  problem "lintian reports an error"
fi

# A station's folder, which the package must leave alone.
mkdir -p /srv/metar
station=$(mktemp -d /srv/metar/check-XXXXXX)
name=${station##*/}
cp "$source_dir/examples/tevo.ini" "$source_dir/examples/data.metar" \
  "$station/"
echo "out" >"$station/out.csv"
station_sums=$(cd "$station" && sha256sum ./*)

echo "--- install, then install again as an upgrade does"
dpkg -i "$deb"
dpkg -i "$deb"

echo "--- installed"
installed_version=$(tevo --version)
[[ $installed_version == "tevo $version" ]] ||
  problem "tevo --version says '$installed_version', not 'tevo $version'"
help=$(tevo --help)
for named in "Manual:    man /usr/share/man/man1/tevo.1.gz" \
  "Examples:  /usr/share/doc/tevo/examples/"; do
  grep -qF "$named" <<<"$help" || problem "tevo --help does not say '$named'"
done
[[ $(man -w tevo) == /usr/share/man/man1/tevo.1.gz ]] ||
  problem "man finds no manual of tevo"
MANWIDTH=80 MANPAGER=cat man tevo 2>&1 | grep -q '^NAME' ||
  problem "man tevo shows no page"
for unit in tevo@.service tevo@.timer; do
  cmp -s "/lib/systemd/system/$unit" "$source_dir/examples/systemd/$unit" ||
    problem "/lib/systemd/system/$unit is not examples/systemd/$unit"
done
user=$(getent passwd tevo) || problem "there is no user tevo"
IFS=: read -r _ _ uid gid _ home shell <<<"${user:-x:x:0:0:x:x:x}"
((uid > 0 && uid < 1000)) || problem "tevo is no system user: $user"
[[ $(getent group tevo | cut -d: -f3) == "$gid" ]] ||
  problem "tevo's group is not tevo"
[[ $home == /nonexistent ]] || problem "tevo's home is $home"
[[ $shell == */nologin || $shell == /bin/false ]] ||
  problem "tevo may log in: $shell"
[[ ! -e /nonexistent ]] || problem "/nonexistent was created"
completion=$(bash -c 'source /usr/share/bash-completion/bash_completion &&
  _completion_loader tevo; complete -p tevo' 2>&1) || true
[[ $completion == "complete -F _tevo tevo" ]] ||
  problem "bash-completion loads no completion of tevo: $completion"
verify=$(systemd-analyze verify "tevo@$name.service" "tevo@$name.timer" 2>&1) ||
  problem "systemd-analyze verify refuses the units of station $name"
echo "systemd-analyze verify tevo@$name.service tevo@$name.timer:" \
  "${verify:-(nothing)}"

echo "--- remove"
dpkg -r tevo
# dpkg keeps the maintainer scripts until the package is purged.
status=$(dpkg-query -W -f='${db:Status-Status}' tevo 2>/dev/null) || true
[[ $status == config-files ]] || problem "tevo is $status after dpkg -r"
for file in $files; do
  [[ ! -e $file ]] || problem "$file is still there"
done
for folder in /usr/share/doc/tevo /usr/share/doc/tevo/examples; do
  [[ ! -e $folder ]] || problem "$folder is still there"
done
[[ $(cd "$station" && sha256sum ./*) == "$station_sums" ]] ||
  problem "dpkg -r changed the station's folder"
dpkg --purge tevo
if dpkg-query -W tevo >/dev/null 2>&1; then
  problem "dpkg still knows tevo after the purge"
fi
[[ $(cd "$station" && sha256sum ./*) == "$station_sums" ]] ||
  problem "dpkg --purge changed the station's folder"
# The user stays: files in the stations' folders may be its own.
getent passwd tevo >/dev/null || problem "the purge removed the user tevo"
rm -r "$station"
rmdir --ignore-fail-on-non-empty /srv/metar

if ((problems > 0)); then
  echo "$problems problems"
  exit 1
fi
echo "--- the package is as it should be"
