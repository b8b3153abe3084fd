#!/usr/bin/env bash
# Builds the release: the win32 preset (the stripped 32-bit Corvane.dll and corvane-sim.exe),
# then dist/Corvane-<version>-win32.zip through CPack (cmake/package.cmake), and checks the zip
# (tools/check-release.py): its file list, and that its Corvane.dll is byte for byte the
# build's build/win32/Corvane.dll, the module the tests check. CORVANE_JOBS sets the parallel
# build jobs (default 4).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "${CORVANE_JOBS:-4}" --target package
python3 tools/check-release.py build/win32 dist
