#!/usr/bin/env bash
# Builds the release: the win64 preset's Corvane.dll (shipped as x64/Corvane.dll for 64-bit
# hosts), the win32 preset (the stripped 32-bit Corvane.dll and corvane-sim.exe), then
# dist/Corvane-<version>-win32.zip through CPack (cmake/package.cmake), and checks the zip
# (tools/check-release.py): its file list, and that its Corvane.dll and x64/Corvane.dll are byte
# for byte build/win32/Corvane.dll and build/win64/Corvane.dll, the modules the tests check. CORVANE_JOBS sets the parallel
# build jobs (default 4).
set -euo pipefail
cd "$(dirname "$0")/.."
# The 64-bit module the zip ships in x64/, built first from the same source.
cmake --preset win64 >/dev/null
cmake --build --preset win64 -j "${CORVANE_JOBS:-4}" --target Corvane
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "${CORVANE_JOBS:-4}" --target package
python3 tools/check-release.py build/win32 dist build/win64
