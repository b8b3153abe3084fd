#!/usr/bin/env bash
# Builds the fuzzers (clang with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer,
# float-cast-overflow included) in a build folder of their own and runs each one for SECONDS
# (default 60) from its seed corpus in fuzz/corpus/<name>/, all of them side by side (a core
# each). Exits non-zero on any finding (a crash, a sanitizer report, a broken invariant, a
# timeout or a leak); the input that found it is left in <build>/artifacts/<name>/ and the end
# of the log is printed.
#
#   fuzz/run.sh [SECONDS] [HARNESS...]      harnesses: events_fuzzer ini_fuzzer (default both)
#
# Environment: FUZZ_BUILD_DIR (default build/fuzz), FUZZ_BUILD_JOBS (default 4),
# FUZZ_MERGE=1 to merge what the run found into fuzz/corpus (only inputs that add coverage).
# Reproduce a finding: <build>/<harness> <artifact>; CORVANE_FUZZ_TRACE=1 prints the calls of
# events_fuzzer; CORVANE_FUZZ_RECORD=1 runs events_fuzzer with the flight recorder on.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
[ $# -gt 0 ] && shift
harnesses=("$@")
[ ${#harnesses[@]} -eq 0 ] && harnesses=(events_fuzzer ini_fuzzer)
build=$(realpath -m "${FUZZ_BUILD_DIR:-$root/build/fuzz}")

command -v clang++ >/dev/null || { echo "fuzz/run.sh: clang++ is needed (apt-get install clang libclang-rt-14-dev)" >&2; exit 2; }
cmake -S "$root/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${FUZZ_BUILD_JOBS:-4}" >/dev/null

# Each harness runs in a process of its own, side by side with the others, for the whole time;
# their reports follow one another once all have ended.
run_harness() {  # HARNESS
    local harness=$1 name=${1%_fuzzer} max_len timeout
    local seeds=$root/fuzz/corpus/$name work=$build/corpus/$name artifacts=$build/artifacts/$name
    local log=$build/$name.log
    mkdir -p "$seeds" "$work" "$artifacts"
    # An INI input may grow to a megabyte of short lines, which the profile functions scan once
    # per key: about 20 s on an idle machine at worst, so a loaded CI machine gets room.
    case $name in
        ini) max_len=8192 timeout=180 ;;
        *) max_len=4096 timeout=30 ;;
    esac
    # The harnesses change their working folder: every path given to them is absolute.
    local found=0
    "$build/$harness" -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=4096 -max_len="$max_len" \
        -entropic_scale_per_exec_time=1 \
        -print_final_stats=1 -artifact_prefix="$artifacts/" "$work" "$seeds" >"$log" 2>&1 || found=$?
    if [ "${FUZZ_MERGE:-0}" = 1 ]; then
        "$build/$harness" -merge=1 -max_len="$max_len" "$seeds" "$work" >>"$log" 2>&1
    fi
    return $found
}

declare -A pids seeded
for harness in "${harnesses[@]}"; do
    seeded[$harness]=$(ls "$root/fuzz/corpus/${harness%_fuzzer}" 2>/dev/null | wc -l)
    run_harness "$harness" &
    pids[$harness]=$!
done
status=0
for harness in "${harnesses[@]}"; do
    name=${harness%_fuzzer}
    log=$build/$name.log
    echo "== $harness: ${seconds}s from ${seeded[$harness]} seeds"
    if wait "${pids[$harness]}"; then
        grep -E '^(Done|stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb))' "$log" || true
        grep -E '#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1 || true
    else
        status=1
        tail -n 80 "$log"
        echo "== $harness: FINDING (input in $build/artifacts/$name/, log $log)"
    fi
done
exit $status
