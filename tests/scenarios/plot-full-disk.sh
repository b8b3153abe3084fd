#!/bin/sh
# A chart that cannot be written whole (here: a file size limit, as a full disk would stop it)
# leaves the earlier chart as it was, and no part of the new one. usage: plot-full-disk.sh SIM MODULE SCRIPT
set -u
sim=$1
module=$2
script=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work"
fail() { echo "plot-full-disk.sh: $*" >&2; exit 1; }
echo "the earlier chart" >"$work/chart.svg"
# Ignored here, SIGXFSZ stays ignored in the run: a write past the limit fails with EFBIG.
trap '' XFSZ
(ulimit -f 16 && "$sim" --module "$module" --plot "$work/chart.svg" "$script" >/dev/null 2>"$work/err")
status=$?
[ "$status" = 1 ] || fail "exit status $status, expected 1; standard error: $(cat "$work/err")"
grep -q "cannot write the chart $work/chart.svg" "$work/err" || fail "standard error: $(cat "$work/err")"
[ "$(cat "$work/chart.svg")" = "the earlier chart" ] || fail "the earlier chart was overwritten"
[ -z "$(ls "$work" | grep -v -e '^chart.svg$' -e '^err$')" ] || fail "left behind: $(ls "$work")"
echo ok
