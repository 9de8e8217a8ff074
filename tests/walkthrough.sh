#!/bin/sh
# CTest: the README's "A first station in minutes", steps 2 and 3 as the
# README has them (the blocks marked "walkthrough: run"), for two stations
# served by this build installed into a scratch folder in place of step 1;
# then a run of each, as the service's user with the unit's command line,
# after the feed added a report; then an upgrade as "Upgrading" has it: a
# new version, built from a copy of the source whose version is changed,
# installed where the first was, and both stations run it with no step of
# their own. The installed binary without -c takes nothing and writes
# nothing beside itself. The scratch folder is removed afterwards.
#
# As root the service's user is `nobody`, so that every file the steps
# leave must be that user's for its runs to succeed, and the scratch folder
# is made where that user can reach it; as anyone else it is that user,
# and `runuser` of the steps stands for itself.
#
# Usage: walkthrough.sh <source folder> <build folder> <scratch folder>
set -eu
source_dir=$1
build_dir=$2
scratch=$3
if [ "$(id -u)" -eq 0 ]; then
  RUN_AS=nobody
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/tevo-walkthrough.XXXXXX")
  chmod 755 "$scratch"
else
  RUN_AS=$(id -un)
  rm -rf "$scratch"
  mkdir -p "$scratch/shim"
  # runuser -u ME -- COMMAND...: COMMAND, as this user already is ME.
  cat >"$scratch/shim/runuser" <<'SHIM'
#!/bin/sh
[ "$1" = -u ] && [ "$2" = "$(id -un)" ] && [ "$3" = -- ] || exit 125
shift 3
exec "$@"
SHIM
  chmod +x "$scratch/shim/runuser"
  PATH=$scratch/shim:$PATH
fi
export RUN_AS PATH
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "walkthrough: $*" >&2
  exit 1
}

PREFIX=$scratch/opt/tevo
cmake --install "$build_dir" --prefix "$PREFIX" >/dev/null

# Each block marked in the README, without the indent of its list item.
awk '
  /<!-- walkthrough: run -->/ { marked = 1; next }
  marked && /^ *```sh/ { inside = 1; marked = 0; next }
  inside && /^ *```/ { inside = 0; next }
  inside { sub(/^   /, ""); print }
' "$source_dir/README.md" >"$scratch/steps.sh"
[ -s "$scratch/steps.sh" ] || fail "no steps found in README.md"

cr=$(printf '\r')
bom=$(printf '\357\273\277')
stations="LEBL RKSI"
for name in $stations; do
  STATION=$scratch/srv/metar/$name
  OUTPUT=$scratch/var/lib/metar/$name.csv
  HISTORY=$scratch/var/lib/metar/$name.history.csv
  # As typed into a shell: a command that fails does not end the steps (the
  # runs end with 2 by design); what they leave is checked below.
  out=$(PREFIX=$PREFIX STATION=$STATION OUTPUT=$OUTPUT HISTORY=$HISTORY \
    sh -u "$scratch/steps.sh" 2>&1)
  case $out in
  *"Nothing needs attention."*"check: exit code 0"*"exit code 0"*"exit code 2"*"Nothing needs attention."*"check: exit code 0"*) ;;
  *) fail "$name: the checks did not end with 0, or the two runs with 0, then 2: $out" ;;
  esac
  # Every file the steps made is the service user's, so that its runs can
  # replace and append to them.
  for file in "$STATION" "$STATION"/.??* "$STATION/tevo.ini" "$OUTPUT" "$HISTORY"; do
    [ "$(stat -c %U "$file")" = "$RUN_AS" ] ||
      fail "$name: $file is $(stat -c %U "$file")'s, not $RUN_AS's"
  done
  [ "$(ls "$STATION")" = "$(printf 'data.metar\ntevo.ini')" ] ||
    fail "$name: the station's folder holds $(ls "$STATION")"
  grep -q '^LastMeasureTime=03/02/23 23:00:00' "$STATION/tevo.ini" ||
    fail "$name: LastMeasureTime not stored: $(cat "$STATION/tevo.ini")"
  # The example's lines end in CR LF, and so do the ones the steps edited.
  if LC_ALL=C grep -q "[^$cr]\$" "$STATION/tevo.ini"; then
    fail "$name: tevo.ini has lines without their CR: $(od -c "$STATION/tevo.ini")"
  fi
  lines=$(wc -l <"$OUTPUT")
  [ "$lines" -eq 13 ] || fail "$name: $lines measurements in $OUTPUT, not 13"
  lines=$(wc -l <"$HISTORY")
  [ "$lines" -eq 13 ] || fail "$name: $lines measurements in $HISTORY, not 13"
done
# The installation got nothing of the stations'.
[ "$(ls -A "$PREFIX/bin")" = tevo ] || fail "$PREFIX/bin holds $(ls -A "$PREFIX/bin")"

# Without -c the installed binary takes nothing, writes nothing beside
# itself, and names -c and the tevo.ini of the folder it was started in.
status=0
out=$(cd "$scratch/srv/metar/RKSI" && LC_ALL=C.UTF-8 "$PREFIX/bin/tevo" 2>&1) ||
  status=$?
[ "$status" -eq 3 ] || fail "tevo without -c ended with $status: $out"
case $out in
*"ESetupError: tevo is installed in \"$PREFIX/bin/\""*"-c FILE (for the one in this folder, $scratch/srv/metar/RKSI/tevo.ini: tevo -c tevo.ini)"*) ;;
*) fail "tevo without -c said: $out" ;;
esac
[ "$(ls -A "$PREFIX/bin")" = tevo ] || fail "without -c, $PREFIX/bin holds $(ls -A "$PREFIX/bin")"

# A run of every station as its unit has it (the service's user, the
# unit's command line), after the feed added the report of `time`: "$1" is
# what that run's output file must hold.
run_stations() {
  for name in $stations; do
    (
      cd "$scratch/srv/metar/$name"
      echo "$report" >>data.metar
      TZ=UTC0 touch -t "$time" data.metar
      status=0
      runuser -u "$RUN_AS" -- env LC_ALL=C.UTF-8 "$PREFIX/bin/tevo" \
        --wait=60 --strict --config "$PWD/tevo.ini" >/dev/null || status=$?
      [ "$status" -eq 0 ] || fail "$name: the run after the feed ended with $status"
      [ "$(cat "$scratch/var/lib/metar/$name.csv")" = "$bom$1 $cr" ] ||
        fail "$name: the output file holds $(cat "$scratch/var/lib/metar/$name.csv")"
      # The history grows by that line, once.
      history=$scratch/var/lib/metar/$name.history.csv
      [ "$(tail -n 1 "$history")" = "$1 $cr" ] ||
        fail "$name: the history ends in $(tail -n 1 "$history")"
      [ "$(grep -c -F "$1" "$history")" -eq 1 ] ||
        fail "$name: the history holds $1 other than once"
      [ -z "$(sort "$history" | uniq -d)" ] ||
        fail "$name: the history holds lines twice: $(sort "$history" | uniq -d)"
    )
  done
}

# The feed adds the next report: the next run takes the one that waited.
report="RKSI 030000Z 16007KT CAVOK 00/M03 Q1028 NOSIG"
time=202303030011
run_stations "2023-03-02T23:30:00.000Z;01;-02"

# Upgrading: a new version built from a copy of the source, installed once.
old_version=$("$PREFIX/bin/tevo" --version)
next=$scratch/next
mkdir -p "$next/source"
for part in CMakeLists.txt README.md cmake completion docs examples man packaging src; do
  cp -R "$source_dir/$part" "$next/source/"
done
sed -i 's/^project(tevo VERSION [0-9.]*/project(tevo VERSION 99.0.0/' \
  "$next/source/CMakeLists.txt"
cmake -S "$next/source" -B "$next/build" -DBUILD_TESTING=OFF >/dev/null
cmake --build "$next/build" --target tevo --parallel 4 >/dev/null
cmake --install "$next/build" --prefix "$PREFIX" >/dev/null
new_version=$("$PREFIX/bin/tevo" --version)
[ "$new_version" = "tevo 99.0.0" ] ||
  fail "after the upgrade tevo says '$new_version', before it '$old_version'"

# Both stations run the new binary, each as before.
report="RKSI 030030Z 16008KT CAVOK 00/M04 Q1028 NOSIG"
time=202303030041
run_stations "2023-03-03T00:00:00.000Z;00;-03"
echo "walkthrough: ok, $old_version then $new_version for $stations"
