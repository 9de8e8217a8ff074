#!/bin/sh
# Runs a cross-built Windows program under Wine for the tests.
# Usage: wine-run.sh <wine launcher> <program> [arguments...]
#
# The first Wine program of a session starts the Wine server and the
# session's background processes, which inherit the program's standard
# output and error and keep them open until the session ends, seconds after
# the program. CTest waits for those pipes, so a test run alone would take
# seconds. Starting the session first, detached from the pipes, avoids
# that. The server stays five seconds after its last program so that
# consecutive tests share the session, and then goes away.
set -u
wine=$1
shift
server=$(command -v wineserver || command -v wineserver64 || true)
# Fails, doing nothing, when a server already runs for the prefix.
if [ -n "$server" ] && "$server" -p5 </dev/null >/dev/null 2>&1; then
  "$wine" wineboot </dev/null >/dev/null 2>&1 || true
fi
exec "$wine" "$@"
