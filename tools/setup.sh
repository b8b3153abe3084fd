#!/usr/bin/env bash
# Installs what building and testing Corvane needs on a Debian machine, then configures and
# builds the three presets: linux, win32 and win64 (with --packages-only, only the packages:
# tools/test-all.sh builds the presets itself, beside other work).
# Packages are installed as root: directly when run as root (a fresh Debian machine has no
# sudo), through sudo otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."

# wine32:i386 is the 32-bit Wine that runs the release's own 32-bit programs
# (tools/wine32-check.sh); it comes from the i386 architecture's packages, beside wine64.
packages=(cmake make g++ libgtest-dev libbenchmark-dev g++-mingw-w64-i686 g++-mingw-w64-x86-64
          binutils-mingw-w64-i686 g++-multilib qemu-user-static wine64 wine32:i386 clang libclang-rt-14-dev
          valgrind python3 clang-format chromium chromium-driver python3-selenium locales)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    as_root=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            echo "Missing packages: ${missing[*]} (run as root to install them)" >&2
            exit 1
        fi
        as_root=(sudo)
    fi
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        "${as_root[@]}" dpkg --add-architecture i386
    fi
    "${as_root[@]}" apt-get update -qq
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi
[ "${1:-}" = --packages-only ] && exit 0

jobs=$(nproc)
for preset in linux win32 win64; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
done
