#!/usr/bin/env bash
# Runs every test: builds the three presets, runs the Linux test suite (unit tests, scenario
# scripts, the 32-bit DLL checks), then the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
jobs=$(nproc)

ctest --preset linux -j "$jobs"

cmake --preset linux-asan >/dev/null
cmake --build --preset linux-asan -j "$jobs"
ctest --preset linux-asan -j "$jobs"
