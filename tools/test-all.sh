#!/usr/bin/env bash
# Runs every test: the formatting of the C and C++ sources, the Linux test suite (unit tests,
# scenario scripts, the 32-bit DLL checks) on the three presets' builds, the release zip, a short
# benchmark run, the same suite under AddressSanitizer and UndefinedBehaviorSanitizer, a minute
# of each fuzzer, the cross-checks of the 32-bit and Windows builds and of the shipped 32-bit
# DLL itself, and (with CORVANE_WINE32=1) the release zip's own 32-bit programs under 32-bit Wine.
#
# Steps that do not need each other run side by side, in three lines of work that start
# together once the packages are there:
#   main:       build linux, win32 and win64 at once, then the release zip; then the
#               cross-checks (and the zip's programs under 32-bit Wine) beside the Linux
#               suite and the benchmark run
#   sanitizers: build linux-asan, then its suite
#   fuzzers:    build them, then each fuzzer for its minute, side by side
# Each step's output goes to build/test-all/STEP.log; a line per step gives its status and
# time as it ends. Every step runs even when another fails (but for the steps after a failed
# build); at the end the command prints the end of each failed step's log and fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh --packages-only
jobs=$(nproc)
logs=build/test-all
rm -rf "$logs"
mkdir -p "$logs"
started=$SECONDS

# Runs COMMAND with its output in $logs/NAME.log, then says how it went.
step() {  # NAME COMMAND...
    local name=$1 start=$SECONDS status=0
    shift
    "$@" >"$logs/$name.log" 2>&1 || status=$?
    local result=passed
    if [ "$status" -ne 0 ]; then
        result="FAILED (status $status)"
        echo "$name" >>"$logs/failed"
    fi
    printf '%-12s %s in %d s, %d s after the start\n' "$name" "$result" $((SECONDS - start)) $((SECONDS - started))
    return "$status"
}

build() {  # PRESET
    cmake --preset "$1" && cmake --build --preset "$1" -j "$jobs"
}

# The tracked C and C++ sources as .clang-format has them.
formatting() {
    git ls-files -z '*.c' '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
}

main_line() {
    # The three presets at once: the end of each build (the optimised link of the module) runs
    # on one core while the others compile.
    local preset pid builds=() built=1
    for preset in linux win32 win64; do
        step "build-$preset" build "$preset" &
        builds+=($!)
    done
    for pid in "${builds[@]}"; do wait "$pid" || built=0; done
    [ "$built" = 1 ] || return 0
    # The release zip: built from the win32 build, its file list checked, and its Corvane.dll
    # byte for byte the build/win32/Corvane.dll that the tests check. Before the cross-checks,
    # which configure the build folders again.
    step release env CORVANE_JOBS="$jobs" bash tools/release.sh || true
    # The cross-checks build their own programs, then run one program at a time: beside the rest.
    step cross-check bash tools/cross-check.sh &
    # The zip's corvane-sim.exe and Corvane.dll in a 32-bit Wine, with CORVANE_WINE32=1: most
    # of its time is Wine under the i386 emulator, far longer than the rest of the command.
    if [ "${CORVANE_WINE32:-0}" = 1 ]; then step wine32 bash tools/wine32-check.sh & fi
    step tests-linux ctest --preset linux -j "$jobs" || true
    # The benchmark is not a test; a short run keeps it from rotting.
    step bench build/linux/corvane-bench --benchmark_min_time=0.01 || true
    wait
}

sanitizers() {
    step build-asan build linux-asan && step tests-asan ctest --preset linux-asan -j "$jobs" || true
}

step formatting formatting &
main_line &
sanitizers &
# A minute of each fuzzer (hostile call sequences, hostile INI files) from the kept corpus.
step fuzzers bash fuzz/run.sh 60 &
wait

# The test runners' own closing lines, and their sum, for whoever reads only the end.
passed=0 failed=0
for name in tests-linux tests-asan cross-check wine32; do
    [ -e "$logs/$name.log" ] || continue
    line=$(grep -E '^[0-9]+% tests passed|^(cross-check|wine32): [0-9]+ passed' "$logs/$name.log" | tail -n 1)
    [ -n "$line" ] || continue
    echo "$name  $line"
    if [[ $line =~ ([0-9]+)\ tests\ failed\ out\ of\ ([0-9]+) ]]; then
        failed=$((failed + BASH_REMATCH[1])) passed=$((passed + BASH_REMATCH[2] - BASH_REMATCH[1]))
    elif [[ $line =~ ([0-9]+)\ passed,\ ([0-9]+)\ failed ]]; then
        passed=$((passed + BASH_REMATCH[1])) failed=$((failed + BASH_REMATCH[2]))
    fi
done

if [ -e "$logs/failed" ]; then
    while read -r name; do
        printf '\n== the end of %s\n' "$logs/$name.log"
        tail -n 60 "$logs/$name.log"
    done <"$logs/failed"
    printf '\ntest-all: FAILED after %d s: %s\n' $((SECONDS - started)) "$(tr '\n' ' ' <"$logs/failed")"
    # A failed step that runs no test suite (a build, the fuzzers) counts as one failure.
    echo "tests: $passed passed, $((failed > 0 ? failed : 1)) failed"
    exit 1
fi
echo "test-all: every step passed in $((SECONDS - started)) s"
echo "tests: $passed passed, $failed failed"
