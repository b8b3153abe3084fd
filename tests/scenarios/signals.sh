#!/bin/sh
# A run ended by its reader (| head, SIGPIPE) or by SIGTERM or SIGHUP leaves no run
# folder behind. usage: signals.sh SIM MODULE
set -u
sim=$1
module=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work/tmp"
mkdir "$TMPDIR"
# A drive of a day in 1 ms frames: far longer than the test waits.
printf 'load\nvehicle 8 2\nframe 0 0\ndrive 1 until t>=86400000\n' > "$work/long.scn"
fail() { echo "signals.sh: $*" >&2; exit 1; }
left() { [ -n "$(ls -A "$TMPDIR")" ]; }

# The reader goes: the run stops at its next write, quietly, with exit status 1.
status=$( { "$sim" --module "$module" "$work/long.scn" 2>"$work/err"; echo $? > "$work/status"; } | head -c 100 >/dev/null; cat "$work/status")
[ "$status" = 1 ] || fail "| head: exit status $status, expected 1"
[ ! -s "$work/err" ] || fail "| head: standard error has: $(cat "$work/err")"
left && fail "| head left $(ls "$TMPDIR")"

# (SIGINT is ignored by background jobs of a script, and so by the run: not tried here.)
for signal in TERM HUP; do
  "$sim" --module "$module" "$work/long.scn" >/dev/null 2>&1 &
  pid=$!
  # Wait until the module is in the run folder (the run has armed the folder's removal by
  # then), however long a busy machine takes, then end the run.
  until [ -n "$(ls -A "$TMPDIR"/*/ 2>/dev/null)" ]; do
    kill -0 $pid 2>/dev/null || fail "SIG$signal: the run ended before its run folder was ready"
    sleep 0.01
  done
  kill -s "$signal" $pid
  wait $pid
  status=$?
  [ $status -gt 128 ] || fail "SIG$signal: exit status $status, expected death by the signal"
  left && fail "SIG$signal left $(ls "$TMPDIR")"
done
exit 0
