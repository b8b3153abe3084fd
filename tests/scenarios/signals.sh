#!/bin/sh
# A run ended by its reader (| head, SIGPIPE) or by SIGTERM or SIGHUP leaves no run
# folder behind: neither a plain run's nor the one a --check batch shares, nor the flight
# recorder's folder in it. usage: signals.sh SIM STUB_MODULE MODULE
set -u
sim=$1
module=$2
recording_module=$3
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

# The same drive recorded: the module writes Corvane-records/*.scn into the run folder.
printf 'ini Record 1\n' | cat - "$work/long.scn" > "$work/recorded.scn"

# Starts corvane-sim with ARGS in the background, waits until the path pattern READY names
# something in the run folder (the run has armed the folder's removal by then), however long a
# busy machine takes, sends SIGNAL and checks that the run died of it and left nothing.
end_run() {
  signal=$1 ready=$2 what=$3
  shift 3
  "$sim" "$@" >/dev/null 2>&1 &
  pid=$!
  until ls -d "$TMPDIR"/*/$ready >/dev/null 2>&1; do
    kill -0 $pid 2>/dev/null || fail "$what, SIG$signal: the run ended before it was ready"
    sleep 0.01
  done
  kill -s "$signal" $pid
  wait $pid
  status=$?
  [ $status -gt 128 ] || fail "$what, SIG$signal: exit status $status, expected death by the signal"
  left && fail "$what, SIG$signal left $(find "$TMPDIR" -mindepth 1)"
  return 0
}

# (SIGINT is ignored by background jobs of a script, and so by the run: not tried here.)
for signal in TERM HUP; do
  end_run $signal '*' "a run" --module "$module" "$work/long.scn"
  end_run $signal 'Corvane-records/*.scn' "a recorded run" --module "$recording_module" "$work/recorded.scn"
  end_run $signal 'Corvane-records/*.scn' "a recorded --check batch" --module "$recording_module" \
    --check "$work/recorded.scn" "$work/recorded.scn"
done
exit 0
