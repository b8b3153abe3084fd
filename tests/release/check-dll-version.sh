#!/usr/bin/env bash
# Checks the version resource of a 32-bit Windows file (Corvane.dll, corvane-sim.exe) against
# project(VERSION) and its own file name.
set -u
dll=${1:?usage: check-dll-version.sh PATH/Corvane.dll VERSION}
version=${2:?usage: check-dll-version.sh PATH/Corvane.dll VERSION}
if [ ! -f "$dll" ]; then
    if [ "${CI:-}" = true ]; then echo "FAIL: $dll is missing (build the win32 preset)"; exit 1; fi
    echo "SKIP: $dll not built"; exit 77
fi
exec python3 "$(dirname "$0")/../../tools/pe_version.py" "$dll" --expect "$version"
