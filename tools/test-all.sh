#!/usr/bin/env bash
# Runs every test: builds the three presets, runs the Linux test suite (unit tests, scenario
# scripts, the 32-bit DLL checks), builds and checks the release zip, then runs the same suite
# under AddressSanitizer and UndefinedBehaviorSanitizer, a minute of each fuzzer, then the
# cross-checks of the 32-bit and Windows builds and of the shipped 32-bit DLL itself.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
jobs=$(nproc)

ctest --preset linux -j "$jobs"

# The release zip: built from the win32 build, its file list checked, and its Corvane.dll
# byte for byte the build/win32/Corvane.dll that the tests check.
CORVANE_JOBS=$jobs bash tools/release.sh

# The benchmark is not a test; a short run keeps it from rotting.
build/linux/corvane-bench --benchmark_min_time=0.01 >/dev/null

cmake --preset linux-asan >/dev/null
cmake --build --preset linux-asan -j "$jobs"
ctest --preset linux-asan -j "$jobs"

# A minute of each fuzzer (hostile call sequences, hostile INI files) from the kept corpus.
bash fuzz/run.sh 60

# The same results from the 32-bit build under an i386 emulator, from the Windows module
# under Wine and from the shipped 32-bit DLL through corvane-sim-pe32, and INI files read and
# rewritten alike by both profile layers.
bash tools/cross-check.sh
