#!/usr/bin/env bash
# Line and branch coverage of the module's sources reached by the fuzzers' corpora: builds the
# harnesses with clang's source coverage in a folder of their own, runs every input of
# fuzz/corpus/<name>/ (and of the run script's working corpus, when there is one) once, and
# prints llvm-cov's report per source file.
#
#   fuzz/coverage.sh [HARNESS...]      harnesses: events_fuzzer ini_fuzzer (default both)
#
# Environment: FUZZ_BUILD_DIR (the run script's build folder, default build/fuzz; its corpus
# is included), FUZZ_COVERAGE_DIR (default build/fuzz-coverage).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
harnesses=("$@")
[ ${#harnesses[@]} -eq 0 ] && harnesses=(events_fuzzer ini_fuzzer)
fuzzbuild=$(realpath -m "${FUZZ_BUILD_DIR:-$root/build/fuzz}")
build=$(realpath -m "${FUZZ_COVERAGE_DIR:-$root/build/fuzz-coverage}")

cmake -S "$root/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
    -DCORVANE_FUZZ_SANITIZERS=undefined -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping" \
    -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" >/dev/null
cmake --build "$build" -j "${FUZZ_BUILD_JOBS:-4}" >/dev/null

for harness in "${harnesses[@]}"; do
    name=${harness%_fuzzer}
    corpora=("$root/fuzz/corpus/$name")
    [ -d "$fuzzbuild/corpus/$name" ] && corpora+=("$fuzzbuild/corpus/$name")
    rm -f "$build/$name".profraw
    LLVM_PROFILE_FILE="$build/$name.profraw" "$build/$harness" -runs=0 "${corpora[@]}" >"$build/$name.log" 2>&1
    llvm-profdata merge -o "$build/$name.profdata" "$build/$name.profraw"
    echo "== $harness over ${corpora[*]}"
    llvm-cov report "$build/$harness" -instr-profile="$build/$name.profdata" "$root/src"
done
