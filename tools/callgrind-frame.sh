#!/usr/bin/env bash
# Instructions per frame, counted by callgrind: the same figure on a busy machine as on an idle
# one. Counts the heaviest frame (every system on, a moving train, every Ps and P target and
# slot set) and the floor kernel that gives the same results with the least work found
# (bench/floor_kernel.h), with their ratio; beside them the module's defaults with the train
# standing and the bare call of a function with Elapse's signature, and the first two again with
# the flight recorder on, with how much more they cost. Only the frames are counted:
# corvane-bench calls each of them through corvane_bench_module_frame or, for the floor kernel,
# corvane_bench_floor_frame, and set-up and arming stay outside. The worst case and the floor
# kernel run side by side in both of their counts, and every frame of theirs is compared.
#
#   tools/callgrind-frame.sh [BUILD_DIR] [FRAMES]      (defaults: build/linux 20000)
#   KEEP=DIR tools/callgrind-frame.sh ...               keeps the callgrind files in DIR for
#                                                       callgrind_annotate
#   MODULE=PATH tools/callgrind-frame.sh ...            counts another build of the module
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/linux}
frames=${2:-20000}
bench="$build/corvane-bench"
module_args=()
if [ -n "${MODULE:-}" ]; then module_args=(--module "$MODULE"); fi

if [ ! -x "$bench" ]; then
    echo "callgrind-frame: no $bench (build the linux preset first)" >&2
    exit 1
fi
if ! command -v valgrind >/dev/null; then
    echo "callgrind-frame: valgrind is not installed (apt-get install valgrind)" >&2
    exit 1
fi

if [ -n "${KEEP:-}" ]; then
    out=$KEEP
    mkdir -p "$out"
else
    out=$(mktemp -d)
    trap 'rm -rf "$out"' EXIT
fi

# Prints the instructions per frame of one case of corvane-bench (worst, floor, defaults, call,
# worst-recording, defaults-recording).
per_frame() {
    local name=$1 counted=corvane_bench_module_frame
    if [ "$name" = floor ]; then counted=corvane_bench_floor_frame; fi
    if ! valgrind --tool=callgrind --callgrind-out-file="$out/$name.callgrind" \
        --toggle-collect="$counted" \
        "$bench" "${module_args[@]}" --count-frames "$frames" --case "$name" >"$out/$name.log" 2>&1; then
        echo "callgrind-frame: the $name run failed:" >&2
        cat "$out/$name.log" >&2
        exit 1
    fi
    awk -v frames="$frames" '/^summary:/ { printf "%.0f", $2 / frames }' "$out/$name.callgrind"
}

worst=$(per_frame worst)
floor=$(per_frame floor)
defaults=$(per_frame defaults)
call=$(per_frame call)
worst_recording=$(per_frame worst-recording)
defaults_recording=$(per_frame defaults-recording)
more() { awk -v with="$1" -v without="$2" 'BEGIN { printf "%+.1f%%", (with - without) * 100 / without }'; }
echo "instructions per frame ($frames frames each, $(basename "$bench") from $build):"
printf '  worst case, moving:  %6d\n' "$worst"
printf '  floor kernel:        %6d\n' "$floor"
printf '  defaults, standing:  %6d\n' "$defaults"
printf '  bare call:           %6d\n' "$call"
printf '  worst case, moving, recording:  %6d  (%s)\n' "$worst_recording" "$(more "$worst_recording" "$worst")"
printf '  defaults, standing, recording:  %6d  (%s)\n' "$defaults_recording" "$(more "$defaults_recording" "$defaults")"
awk -v w="$worst" -v f="$floor" 'BEGIN { printf "worst case / floor kernel: %.2f\n", w / f }'
