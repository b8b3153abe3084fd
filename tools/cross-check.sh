#!/usr/bin/env bash
# Holds the builds of the module against each other, on one Linux machine:
#
#  1. float results: the unit tests and every scenario script run on a 32-bit x86 build with the
#     code generation of the 32-bit Windows module (build/linux32, static, under the i386
#     emulator); each script's trace must equal the 64-bit Linux build's byte for byte;
#  2. the Windows module in a Windows process: the 64-bit corvane-sim.exe with the 64-bit
#     Corvane.dll under Wine (its loader, attach notification, module path and profile
#     functions); each script's trace, and the event log of each script whose event log the
#     test suite checks (explained by the lock-step copy of corvane-sim.exe), must equal the
#     Linux build's byte for byte; the cookbook's recipes pass `--strict --check`; each script's
#     Linux recording (below) replayed there gives the recorded trace; a few scripts also
#     with the flight recorder on under Wine, their recordings replayed by both builds; and
#     when the release zip of this build is in dist/, its x64/Corvane.dll is the file run here;
#  3. the INI files: every case of tests/ini-cases/ is loaded and written back by both builds
#     (Linux profile layer and the platform's own profile functions); the traces, with the
#     spacing inside lines left out, must be the same, or differ exactly as the case's
#     NAME.expected-diff says (behaviour of the platform that the Linux layer deliberately does
#     not copy; see docs/ini-compatibility.md);
#  4. the shipped module itself: build/win32/Corvane.dll run by corvane-sim-pe32 (corvane-sim
#     with a PE32 loader of its own, static 32-bit, under the i386 emulator; sim/loaders/pe32); each
#     script's trace, the whole event log of each script whose event log the test suite checks
#     (its causes from corvane-sim-pe32's lock-step copy of the module, which holds every output
#     of the DLL to its own), and each INI case's trace must equal the Linux build's byte for
#     byte; the cookbook's recipes pass `--strict --check` (their decisions checked); each
#     script's Linux recording replayed through the DLL gives the recorded trace; and the
#     loader's own tests (modules that break a rule are refused);
#  5. folder names: the 64-bit Windows build under Wine in folders whose names the ANSI code
#     page cannot spell or spells with bytes of `\`, under Western and Japanese code pages, and
#     with a temporary folder under an account name with an umlaut (tools/wine-paths.sh, with a
#     Wine prefix of its own).
#
# The five checks run side by side once the Linux build's traces and recordings are made, each
# running one program at a time; their reports follow in order.
#
# For checks 2 and 4 every script (but the simulator's own sim-stub-* tests) first runs on the
# Linux build with the flight recorder on (Record=1, as tests/record runs it); each recording,
# replayed by the Linux build and by the build under test, must give the recorded run's trace
# but for the `# ini` lines after Dispose.
#
# Builds what it needs: build/linux, build/win32 and build/win64 from the presets,
# build/linux32 from tools/linux32, build/pe32 from sim/loaders/pe32. Exits non-zero on any
# difference, and when a tool it needs is missing. CORVANE_LINUX_BUILD, CORVANE_WIN32_BUILD,
# CORVANE_WIN64_BUILD, CORVANE_LINUX32_BUILD and CORVANE_PE32_BUILD name other build folders;
# CORVANE_JOBS the parallel build jobs (default: the number of processors); CORVANE_CHECKS the
# checks to run (default: "1 2 3 4 5"); CORVANE_KEEP_WORK=1 leaves the work folder (traces, run
# folders, recordings) for a look afterwards.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

linux_build=${CORVANE_LINUX_BUILD:-$root/build/linux}
win32_build=${CORVANE_WIN32_BUILD:-$root/build/win32}
win64_build=${CORVANE_WIN64_BUILD:-$root/build/win64}
linux32_build=${CORVANE_LINUX32_BUILD:-$root/build/linux32}
pe32_build=${CORVANE_PE32_BUILD:-$root/build/pe32}
jobs=${CORVANE_JOBS:-$(nproc)}
checks=${CORVANE_CHECKS:-1 2 3 4 5}
selected() { [[ " $checks " == *" $1 "* ]]; }

fail() { echo "cross-check: $*" >&2; exit 1; }
step() { printf '\n== %s\n' "$*"; }

# --- tools --------------------------------------------------------------------------------
wine_loader=$(command -v wine64 || true)
[ -n "$wine_loader" ] || wine_loader=/usr/lib/wine/wine64
wine_server=$(command -v wineserver || true)
[ -n "$wine_server" ] || wine_server=/usr/lib/wine/wineserver64
missing=()
for tool in cmake g++ perl qemu-i386-static x86_64-w64-mingw32-g++ i686-w64-mingw32-g++ i686-w64-mingw32-gcc; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
[ -x "$wine_loader" ] || missing+=("wine64 (the 64-bit Wine loader)")
[ -x "$wine_server" ] || missing+=("wineserver")
echo 'int main() { return 0; }' | g++ -m32 -static -x c++ - -o /dev/null 2>/dev/null ||
    missing+=("g++ -m32 -static (g++-multilib)")
[ -f /usr/src/googletest/CMakeLists.txt ] || missing+=("/usr/src/googletest (googletest)")
[ ${#missing[@]} -eq 0 ] || fail "missing: ${missing[*]} (apt-get install g++-multilib qemu-user-static wine64 googletest g++-mingw-w64-x86-64 g++-mingw-w64-i686)"

# --- builds -------------------------------------------------------------------------------
step "build"
cmake --preset linux -B "$linux_build" >/dev/null
cmake --build "$linux_build" -j "$jobs" --target Corvane corvane-sim
if selected 2 || selected 3 || selected 5; then
    cmake --preset win64 -B "$win64_build" >/dev/null
    cmake --build "$win64_build" -j "$jobs" --target Corvane corvane-sim
fi
if selected 1; then
    cmake -S tools/linux32 -B "$linux32_build" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/tools/linux32/i686-linux.cmake" >/dev/null
    cmake --build "$linux32_build" -j "$jobs" --target corvane-tests corvane-sim-linked
fi
if selected 4; then
    cmake --preset win32 -B "$win32_build" >/dev/null
    cmake --build "$win32_build" -j "$jobs" --target Corvane
    cmake -S sim/loaders/pe32 -B "$pe32_build" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/tools/linux32/i686-linux.cmake" >/dev/null
    cmake --build "$pe32_build" -j "$jobs"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/corvane-cross-check.XXXXXX")
wine_started=0
cleanup() {
    if [ "$wine_started" = 1 ]; then "${wine_env[@]}" "$wine_server" -k 2>/dev/null || true; fi
    [ -n "${CORVANE_KEEP_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

passed=0
failed=0
pass() { passed=$((passed + 1)); }
differ() { failed=$((failed + 1)); echo "DIFFERENT: $*"; }

# One run of a simulator: the trace, then the exit status as a last line.
run_sim() {  # OUT SIM... SCRIPT
    local out=$1
    shift
    local status=0
    "$@" >"$out" 2>"$out.err" || status=$?
    echo "exit status $status" >>"$out"
}

linux_sim() { run_sim "$1" "$linux_build/corvane-sim" "$2"; }
# The event log's first line names the module's version and build, which may differ between
# two builds of the same source (one made before an edit): that much is left out of the comparison.
mask_identity() { sed -i '1s/ (Corvane [^)]*)/ (Corvane * build *)/' "$1"; }
linux_events() {
    run_sim "$1" "$linux_build/corvane-sim" --events "$2"
    mask_identity "$1"
}
pe32_sim() { run_sim "$1" qemu-i386-static "$pe32_build/corvane-sim-pe32" --module "$win32_build/Corvane.dll" "$2"; }
# The event log's first line names the module file; the DLL's name is the one thing there that
# may differ from the Linux module's, so it is given the Linux name before the comparison.
# The DLL explained by the lock-step copy gives the whole log, causes included: a difference
# between the DLL and the copy would show as a line of its own.
dll_log() {  # LOG
    mask_identity "$1"
    sed -i '1s/^module Corvane\.dll /module Corvane.so /' "$1"
}
pe32_events() {
    run_sim "$1" qemu-i386-static "$pe32_build/corvane-sim-pe32" --module "$win32_build/Corvane.dll" --events "$2"
    dll_log "$1"
}
pe32_strict_check() {
    run_sim "$1" qemu-i386-static "$pe32_build/corvane-sim-pe32" --module "$win32_build/Corvane.dll" --strict --check "$2"
}
linux32_sim() { run_sim "$1" qemu-i386-static "$linux32_build/corvane-sim-linked" "$2"; }
# A prefix of its own in the work folder, no Wine messages, and no offer to install the .NET
# and browser components, which nothing here uses.
wine_env=(env WINEPREFIX="$work/wine" HOME="$work/home" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml=")
# On a loaded machine Wine now and then fails to start a program at all: nothing on standard
# output, only the exit status. Such a run is tried once more; a run of corvane-sim that
# printed anything is never repeated.
wine_sim() {  # OUT SCRIPT [OPTION...]
    local out=$1 script=$2 attempt
    shift 2
    for attempt in 1 2; do
        run_sim "$out" "${wine_env[@]}" "$wine_loader" "$win64_build/corvane-sim.exe" "$@" "$(winepath_of "$script")"
        if [ "$(wc -l <"$out")" -gt 1 ] || grep -aqx 'exit status 0' "$out"; then return; fi
        [ "$attempt" = 2 ] || echo "cross-check: Wine printed nothing for $script; once more" >&2
    done
}
win64_sim() { wine_sim "$1" "$2"; }
win64_events() {
    wine_sim "$1" "$2" --events
    dll_log "$1"
}
win64_strict_check() { wine_sim "$1" "$2" --strict --check; }

# Runs each SCRIPT with RUNNER into DIR and compares each output with the one of the same
# name in REFERENCE (the Linux build's).
compare_runs() {  # REFERENCE RUNNER DIR LABEL SCRIPT...
    local reference=$1 runner=$2 dir=$3 label=$4 script name
    shift 4
    mkdir -p "$dir"
    for script in "$@"; do
        name=$(basename "$script" .scn)
        "$runner" "$dir/$name" "$script"
        if cmp -s "$reference/$name" "$dir/$name"; then
            pass
        else
            differ "$script: $label"
            show_diff "$reference/$name" "$dir/$name"
        fi
    done
}
# Every script's trace against the Linux build's.
compare_traces() { compare_runs "$work/linux" "$1" "$2" "$3" "${scripts[@]}"; }
# The event log of each of event_scripts against the Linux build's.
compare_events() { compare_runs "$work/linux-events" "$1" "$2" "$3" "${event_scripts[@]}"; }
# The cookbook's recipes with --strict --check by a RUNNER of one script (the verdict and exit
# status of each): all pass, their decision expectations checked.
check_cookbook() {  # RUNNER DIR LABEL
    local recipe name
    mkdir -p "$2"
    for recipe in scenarios/cookbook/*.scn; do
        name=$(basename "$recipe" .scn)
        "$1" "$2/$name" "$recipe"
        if grep -aq '^PASS' "$2/$name" && grep -aqx 'exit status 0' "$2/$name" && [ ! -s "$2/$name.err" ]; then pass; else
            differ "$recipe: $3 --strict --check"
            head -n 5 "$2/$name" "$2/$name.err"
        fi
    done
}
# Wine sees the Linux file system as drive Z:.
winepath_of() { printf 'Z:%s' "$(readlink -f "$1" | tr / '\\')"; }

show_diff() { diff -a "$1" "$2" | cut -c1-160 | head -n 12 || true; }

scripts=(tests/scenarios/*.scn scenarios/*.scn)
# The scripts whose event log the test suite checks.
event_scripts=()
for script in "${scripts[@]}"; do
    name=$(basename "$script" .scn)
    case $script in
        scenarios/*) expected=tests/scenarios/examples/$name.events ;;
        *) expected=tests/scenarios/$name.events ;;
    esac
    if [ -f "$expected" ]; then event_scripts+=("$script"); fi
done

# The scripts recorded with the flight recorder on: all but the simulator's own tests
# (sim-stub-*), which call the module after Dispose, where no recording reaches; tests/record
# leaves them out as well.
recorded_scripts=()
for script in "${scripts[@]}"; do
    case $script in tests/scenarios/sim-stub-*) ;; *) recorded_scripts+=("$script") ;; esac
done

# The 64-bit Linux build's trace of every script, the reference of checks 1 and 2, and its
# event log of each of event_scripts, the reference of checks 2 and 4.
reference_traces() {
    mkdir -p "$work/linux" "$work/linux-events"
    for script in "${scripts[@]}"; do linux_sim "$work/linux/$(basename "$script" .scn)" "$script"; done
    for script in "${event_scripts[@]}"; do linux_events "$work/linux-events/$(basename "$script" .scn)" "$script"; done
}

# --- recordings ---------------------------------------------------------------------------
# A script with the flight recorder on, as tests/record runs it: Record=1 through ./ATS.INI (so
# the INI file beside the module and the trace stay as the script makes them), and Dispose at
# the end, as a host calls it, so that the recording is complete on every build.
recorded_script() {  # SCRIPT OUT
    { echo "ats-ini Record 1"; cat "$1"; grep -q '^dispose' "$1" || echo dispose; } >"$2"
}
# The recording a run with --keep DIR/run left behind, if any.
recording_in() { find "$1/run/Corvane-records" -name 'Corvane-*.scn' 2>/dev/null | head -n 1 || true; }
# A replay gives the recorded run's trace but for the `# ini` lines: the INI file a replay
# writes comes from the recording's `ini` lines (the settings the module read), not from the
# user's file with its own order of lines and comments.
without_ini() { grep -av '^# ini' "$1" || true; }
compare_replay() {  # RECORDED REPLAY LABEL
    if cmp -s <(without_ini "$1") <(without_ini "$2"); then pass; else
        differ "$3"
        show_diff <(without_ini "$1") <(without_ini "$2")
    fi
}

# Each of recorded_scripts recorded by the 64-bit Linux build into $work/record/NAME: the
# script (recorded.scn), its trace (linux) and run folder (run); each recording replayed by the
# same build must give the recorded run's trace. Checks 2 and 4 replay them on other builds.
linux_recordings() {
    step "every script recorded (Record=1) and replayed by the Linux build"
    local script dir recording
    for script in "${recorded_scripts[@]}"; do
        dir="$work/record/$(basename "$script" .scn)"
        mkdir -p "$dir"
        recorded_script "$script" "$dir/recorded.scn"
        run_sim "$dir/linux" "$linux_build/corvane-sim" --keep "$dir/run" "$dir/recorded.scn"
        recording=$(recording_in "$dir")
        if [ -z "$recording" ]; then
            differ "$script: the Linux build left no recording"
            continue
        fi
        linux_sim "$dir/replay-linux" "$recording"
        compare_replay "$dir/linux" "$dir/replay-linux" "$script: Linux replay of the Linux recording"
    done
}

# Each Linux recording replayed by RUNNER into replay-TAG beside it: the recorded run's trace.
replay_linux_recordings() {  # RUNNER TAG LABEL
    local script dir recording
    for script in "${recorded_scripts[@]}"; do
        dir="$work/record/$(basename "$script" .scn)"
        recording=$(recording_in "$dir")
        [ -n "$recording" ] || continue  # already reported
        "$1" "$dir/replay-$2" "$recording"
        compare_replay "$dir/linux" "$dir/replay-$2" "$script: $3 replay of the Linux recording"
    done
}

start_wine() {
    mkdir -p "$work/home"
    "${wine_env[@]}" "$wine_loader" wineboot -i >/dev/null 2>&1
}

# --- 1. 32-bit x86 with SSE2 arithmetic ---------------------------------------------------
check_float() {
    step "1. 32-bit x86 build (SSE2 arithmetic) against the 64-bit Linux build"
    if qemu-i386-static "$linux32_build/corvane-tests" --gtest_brief=1 >"$work/unit32.txt" 2>&1; then
        pass
        tail -n 1 "$work/unit32.txt"
    else
        differ "32-bit unit tests"
        tail -n 30 "$work/unit32.txt"
    fi
    compare_traces linux32_sim "$work/linux32" "32-bit trace"
}

# --- 2. the 64-bit Windows module under Wine ----------------------------------------------
check_windows() {
    step "2. Windows build under Wine against the Linux build"
    check_packed_x64
    compare_traces win64_sim "$work/win64" "Windows trace"
    compare_events win64_events "$work/win64-events" "Windows event log"
    check_cookbook win64_strict_check "$work/win64-cookbook" "Windows corvane-sim.exe"
    replay_linux_recordings win64_sim windows "Windows"
    check_windows_recording
    check_windows_wildcards
    check_windows_recursive_loop
}

# The release zip of this build, when tools/release.sh has made it, ships as x64/Corvane.dll
# the very file this check runs.
check_packed_x64() {
    local version identity zip
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$win64_build/CMakeCache.txt")
    identity=$(cat "$win64_build/generated/build-identity.txt")
    zip=dist/Corvane-$version-$identity-win32.zip
    [ -f "$zip" ] || return 0
    if python3 -c 'import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))' \
        "$zip" "Corvane-$version-$identity-win32/x64/Corvane.dll" | cmp -s - "$win64_build/Corvane.dll"; then
        pass
    else
        differ "$zip: x64/Corvane.dll is not $win64_build/Corvane.dll"
    fi
}

# As users type it in a command prompt, which hands `*` to the program as typed:
# corvane-sim.exe --check with a wildcard, and with a folder, runs the cookbook's recipes as the
# Linux build does with the shell's expansion (the verdicts compared by file name).
check_windows_wildcards() {
    local dir=$work/wildcards recipes exe
    mkdir -p "$dir"
    recipes=$(winepath_of scenarios/cookbook)
    exe=$(winepath_of "$win64_build/corvane-sim.exe")
    verdicts() { sed -E 's/\r$//; s#^(PASS|FAIL) [^ ]*[/\\]#\1 #' "$1"; }
    run_sim "$dir/linux" "$linux_build/corvane-sim" --check scenarios/cookbook/*.scn
    for arg in "$recipes\\*.scn" "$recipes"; do
        run_sim "$dir/windows" "${wine_env[@]}" "$wine_loader" cmd /c "$exe" --check "$arg"
        if [ "$(grep -c '^PASS' "$dir/linux")" -gt 0 ] && cmp -s <(verdicts "$dir/linux") <(verdicts "$dir/windows"); then
            pass
        else
            differ "corvane-sim.exe --check $arg through cmd /c"
            show_diff <(verdicts "$dir/linux") <(verdicts "$dir/windows")
        fi
    done
}

# --check --recursive visits each folder once under Wine too, where a link back up (loop/up ->
# ..) reads as a plain folder: the tree's three scripts, each once, not again a level deeper.
check_windows_recursive_loop() {
    local dir=$work/recursive-loop
    mkdir -p "$dir/tree/sub" "$dir/tree/loop"
    for name in a b sub/c; do printf 'load\nvehicle 8 2\nframe 0 0\nframe 100 0\n' >"$dir/tree/$name.scn"; done
    ln -s .. "$dir/tree/loop/up"
    run_sim "$dir/out" "${wine_env[@]}" "$wine_loader" "$win64_build/corvane-sim.exe" --check --recursive \
        "$(winepath_of "$dir/tree")"
    if [ "$(grep -c '^PASS' "$dir/out")" = 3 ] && grep -q '^3 passed, 0 failed' "$dir/out"; then
        pass
    else
        differ "corvane-sim.exe --check --recursive over a link back up"
        head -n 5 "$dir/out" "$dir/out.err"
    fi
}

# A few scripts again under Wine with the flight recorder on: the trace is the Linux build's of
# the same script, and the recording the Windows module wrote (its thread, folder and file
# calls), replayed by the Linux and the Windows build, gives the same frames.
check_windows_recording() {
    local script name dir recording
    for script in scenarios/demo.scn tests/scenarios/cab-status-hold.scn tests/scenarios/frame-ini-roundtrip.scn; do
        name=$(basename "$script" .scn)
        dir="$work/record/$name/windows"
        mkdir -p "$dir"
        run_sim "$dir/trace" "${wine_env[@]}" "$wine_loader" "$win64_build/corvane-sim.exe" \
            --keep "$(winepath_of "$dir")\\run" "$(winepath_of "$work/record/$name/recorded.scn")"
        if cmp -s "$work/record/$name/linux" "$dir/trace"; then pass; else
            differ "$script: Windows trace with Record=1"
            show_diff "$work/record/$name/linux" "$dir/trace"
        fi
        recording=$(recording_in "$dir")
        if [ -z "$recording" ]; then
            differ "$script: the Windows module left no recording"
            continue
        fi
        linux_sim "$dir/replay-linux" "$recording"
        win64_sim "$dir/replay-windows" "$recording"
        compare_replay "$work/record/$name/linux" "$dir/replay-linux" "$script: Linux replay of the Windows recording"
        compare_replay "$work/record/$name/linux" "$dir/replay-windows" "$script: Windows replay of the Windows recording"
    done
}

# --- 3. INI files ------------------------------------------------------------------------

# The INI cases' names: NAME.ini and NAME.ATS.INI files of tests/ini-cases.
ini_cases() {
    local file name
    for file in tests/ini-cases/*.ini tests/ini-cases/*.ATS.INI; do
        name=$(basename "$file")
        name=${name%.ATS.INI}
        echo "${name%.ini}"
    done | sort -u
}

# The script of one case: its file beside the module (NAME.ini) and ./ATS.INI (NAME.ATS.INI)
# line by line as `ini-line`/`ats-ini-line`, then load, a frame and Dispose. Each script line
# ends with an extra CR, which the script reader takes off, so that a CR of the file's own
# line end stays. A case must end with a line end and hold no '#', which the script language
# cannot carry.
case_script() {  # NAME
    perl -e '
        use strict;
        my ($ini, $ats) = @ARGV;
        for my $file ([$ats, "ats-ini-line"], [$ini, "ini-line"]) {
            my ($path, $command) = @$file;
            next unless -e $path;
            open(my $in, "<:raw", $path) or die "$path: $!\n";
            local $/;
            my $bytes = <$in>;
            die "$path: empty, or no line end at the end\n" unless $bytes =~ /\n\z/;
            die "$path: holds a #\n" if $bytes =~ /#/;
            print "$command $_\r\n" for split(/\n/, $bytes);
        }
        print "load\nvehicle 8 2\ninitialize\nframe 0 0\ndispose\n";
    ' "tests/ini-cases/$1.ini" "tests/ini-cases/$1.ATS.INI"
}

# The trace without the spacing inside the file's lines: the blanks around a line, around a
# section name in its brackets (the name ends at the line's last ']', as in the profile
# functions) and around the first '='. A lone CR, which the trace keeps in its lines, ends a
# line as in the profile functions. (The simulator already drops blank lines and CRLF and LF
# line ends.) A file in UTF-16 (its first line starts with the byte-order mark) is taken as
# ASCII text: the mark and the zero bytes go.
spacing_free() {
    perl -ne '
        unless (s/^# ini //) { print; next }
        chomp;
        $utf16 = s/^(\xFE\xFF|\xFF\xFE)// if $first++ == 0;
        tr/\0//d if $utf16;
        for (split /\r/) {
            s/^[ \t]+|[ \t]+$//g;
            next if $_ eq "";
            s/^\[[ \t]*(.*?)[ \t]*\]([^\]]*)$/[$1]$2/ or s/^([^=]*?)[ \t]*=[ \t]*/$1=/;
            print "# ini $_\n";
        }
    ' "$1"
}

check_ini() {
    step "3. INI files: Linux profile layer against the platform's profile functions"
    mkdir -p "$work/ini"
    local name cases
    mapfile -t cases < <(ini_cases)
    for name in "${cases[@]}"; do
        local run="$work/ini/$name" expected="tests/ini-cases/$name.expected-diff"
        case_script "$name" >"$run.scn"
        linux_sim "$run.linux" "$run.scn"
        win64_sim "$run.win64" "$run.scn"
        spacing_free "$run.linux" >"$run.linux.txt"
        spacing_free "$run.win64" >"$run.win64.txt"
        diff -a "$run.linux.txt" "$run.win64.txt" >"$run.diff" || true
        if grep -aqx 'exit status 0' "$run.linux" &&
            if [ -f "$expected" ]; then cmp -s "$expected" "$run.diff"; else [ ! -s "$run.diff" ]; fi
        then
            pass
        else
            differ "tests/ini-cases/$name: Linux (<) and Windows (>) traces"
            head -n 20 "$run.diff"
            cat "$run.linux.err" "$run.win64.err" | head -n 5
            if [ -f "$expected" ]; then echo "(expected: $expected)"; fi
        fi
    done
}

# --- 4. the shipped 32-bit module through the PE32 loader --------------------------------
check_shipped_dll() {
    step "4. the shipped build/win32/Corvane.dll, run by corvane-sim-pe32, against the Linux build"
    if ctest --test-dir "$pe32_build" --output-on-failure >"$work/pe32-loader.txt" 2>&1; then
        pass
        grep 'tests passed' "$work/pe32-loader.txt" || true
    else
        differ "the PE32 loader's own tests"
        tail -n 30 "$work/pe32-loader.txt"
    fi
    compare_traces pe32_sim "$work/pe32" "trace of the 32-bit DLL"
    compare_events pe32_events "$work/pe32-events" "event log of the 32-bit DLL"
    check_cookbook pe32_strict_check "$work/pe32-cookbook" "corvane-sim-pe32"
    # The INI cases, read and written by the DLL's own runtime (number parsing and formatting)
    # through the Linux profile layer: the traces must be the Linux build's, spacing and all.
    local name cases=()
    mkdir -p "$work/ini-pe32" "$work/ini-linux"
    while read -r name; do
        case_script "$name" >"$work/ini-pe32/$name.scn"
        cases+=("$work/ini-pe32/$name.scn")
        linux_sim "$work/ini-linux/$name" "$work/ini-pe32/$name.scn"
    done < <(ini_cases)
    compare_runs "$work/ini-linux" pe32_sim "$work/ini-pe32/runs" "INI case through the 32-bit DLL" "${cases[@]}"
    replay_linux_recordings pe32_sim pe32 "32-bit DLL"
    # With Record=1 the DLL asks for its writer thread, which this one-thread loader refuses:
    # nothing is recorded, and the drive is the Linux build's all the same.
    pe32_sim "$work/record/demo/pe32" "$work/record/demo/recorded.scn"
    if cmp -s "$work/record/demo/linux" "$work/record/demo/pe32"; then pass; else
        differ "scenarios/demo.scn with Record=1: trace of the 32-bit DLL"
        show_diff "$work/record/demo/linux" "$work/record/demo/pe32"
    fi
    # The DLL in a folder whose name is not ASCII, under a name of its own: it finds, reads and
    # writes its INI file beside itself through the wide functions (the INI case with the most
    # keys, the trace's `# ini` lines after Dispose).
    local folder="$work/pe32-folder/Ü-Bahn 表ソ" script="$work/ini-pe32/blanks-around.scn"
    mkdir -p "$folder"
    cp "$win32_build/Corvane.dll" "$folder/ソ表.dll"
    run_sim "$work/pe32-folder/trace" qemu-i386-static "$pe32_build/corvane-sim-pe32" --module "$folder/ソ表.dll" "$script"
    if cmp -s "$work/ini-linux/blanks-around" "$work/pe32-folder/trace"; then pass; else
        differ "the 32-bit DLL as ソ表.dll in $folder: the INI case blanks-around"
        show_diff "$work/ini-linux/blanks-around" "$work/pe32-folder/trace"
    fi
}

# --- 5. folder names under Wine -----------------------------------------------------------
check_folder_names() {
    step "5. folder names and code pages: the Windows build under Wine against the Linux build"
    local counts
    CORVANE_LINUX_BUILD=$linux_build CORVANE_WIN64_BUILD=$win64_build bash tools/wine-paths.sh "$work/paths" |
        tee "$work/paths.txt" || true
    counts=$(sed -n 's/^wine-paths: \([0-9]*\) passed, \([0-9]*\) failed$/\1 \2/p' "$work/paths.txt")
    if [ -z "$counts" ]; then
        differ "tools/wine-paths.sh stopped before its end"
        return
    fi
    passed=$((passed + ${counts% *}))
    failed=$((failed + ${counts#* }))
}

# Wine's first start, which makes its prefix, goes on while the Linux build runs the scripts.
if selected 2 || selected 3; then
    wine_started=1
    start_wine &
    wine_starting=$!
fi
if selected 1 || selected 2 || selected 4; then reference_traces; fi
if selected 2 || selected 4; then linux_recordings; fi
if selected 2 || selected 3; then wait "$wine_starting" || fail "wineboot failed in $work/wine"; fi

# The checks run side by side, each one program at a time, into a report of its own; the
# reports follow in order once all have ended.
check_functions=([1]=check_float [2]=check_windows [3]=check_ini [4]=check_shipped_dll [5]=check_folder_names)
check_pids=()
for n in 1 2 3 4 5; do
    selected "$n" || continue
    (
        passed=0
        failed=0
        "${check_functions[$n]}"
        echo "$passed $failed" >"$work/check-$n.count"
    ) >"$work/check-$n.out" 2>&1 &
    check_pids[n]=$!
done
for n in "${!check_pids[@]}"; do
    wait "${check_pids[n]}" || true
    cat "$work/check-$n.out"
    if [ -f "$work/check-$n.count" ]; then
        read -r check_passed check_failed <"$work/check-$n.count"
        passed=$((passed + check_passed))
        failed=$((failed + check_failed))
    else
        differ "check $n stopped before its end"
    fi
done

printf '\ncross-check: %d passed, %d failed\n' "$passed" "$failed"
[ "$failed" -eq 0 ]
