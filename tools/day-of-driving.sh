#!/usr/bin/env bash
# corvane-sim throughput: generates a scenario of one day of simulated driving (24 hours at 60
# frames per second, about 5.2 million frames, beacons of every system along the line, every
# system on; tools/day-of-driving.py), then times its replay with the event log and with the
# full trace, both to /dev/null. Prints the best of RUNS timings of each.
#
#   tools/day-of-driving.sh [BUILD_DIR] [HOURS]     (defaults: build/linux 24)
#   RUNS=N      timings of each kind (default 3)
#   KEEP=FILE   keeps the generated scenario there
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/linux}
hours=${2:-24}
runs=${RUNS:-3}
sim="$build/corvane-sim"

if [ ! -x "$sim" ]; then
    echo "day-of-driving: no $sim (build the linux preset first)" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
scenario="$work/day-of-driving.scn"
python3 tools/day-of-driving.py "$hours" >"$scenario"
if [ -n "${KEEP:-}" ]; then cp "$scenario" "$KEEP"; fi

# Untimed: the frame count from the trace, and a look at the event log to make sure the day
# went as planned (the protection watched, and never had to brake).
frames=$("$sim" "$scenario" | grep -vc -e '^#' -e '^t,')
"$sim" --events "$scenario" >"$work/events.txt"
imposed=$(grep -c -e 'brake command emergency' -e 'driver at notch' "$work/events.txt" || true)
if [ "$imposed" -ne 0 ]; then
    echo "day-of-driving: the protection braked $imposed times; the day did not go as planned:" >&2
    grep -m 5 -e 'brake command emergency' -e 'driver at notch' "$work/events.txt" >&2
fi

# Best wall-clock seconds of RUNS runs of the given command, output to /dev/null.
best_of() {
    local best="" start end took
    for ((k = 0; k < runs; k++)); do
        start=$(date +%s.%N)
        "$@" >/dev/null
        end=$(date +%s.%N)
        took=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }')
        if [ -z "$best" ] || awk -v a="$took" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$took; fi
    done
    echo "$best"
}

events_s=$(best_of "$sim" --events "$scenario")
trace_s=$(best_of "$sim" "$scenario")
rate() { awk -v f="$frames" -v s="$1" 'BEGIN { printf "%.2f M frames/s", f / s / 1e6 }'; }

echo "day of driving: $hours h, $frames frames, $(wc -l <"$scenario") script lines, $(nproc) cores, best of $runs"
echo "  --events > /dev/null:  ${events_s} s  ($(rate "$events_s"))"
echo "  trace > /dev/null:     ${trace_s} s  ($(rate "$trace_s"))"
