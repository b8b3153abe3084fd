#!/usr/bin/env bash
# Runs the release zip's own programs as users run them: the zip's 32-bit corvane-sim.exe
# loading its 32-bit Corvane.dll, in a 32-bit Windows process under Wine, against the Linux
# build:
#
#  - every shipped scenario (the zip's scenarios/, cookbook and sweep included) and every
#    script of tests/scenarios/ (those of tools/cross-check.sh): the trace and exit status
#    equal the Linux build's byte for byte; the cookbook's recipes under --check pass alike;
#    the sweep's table is the Linux build's;
#  - the event log (--events) of every script: the Linux build's log, the explanation lines
#    (`why:`, `->`) included, which the tool's lock-step copy of the module gives
#    (CORVANE_WINE32_EXPLANATIONS=0 leaves them out of the comparison);
#  - the drive report (--report) of the demo is written, and it is the Linux build's page but
#    for the module's name and build;
#  - the flight recorder of the 32-bit DLL: the shipped Corvane.ini with Record=0 changed to
#    Record=1 beside the module, the demo driven; its trace is the Linux build's of the same
#    run, and the recording the DLL wrote, replayed by corvane-sim.exe and by the Linux build,
#    gives the recorded trace and passes --check.
#
# 32-bit Windows programs need 32-bit Wine (wine32:i386), and this machine runs no i386 Linux
# programs natively: they run under qemu-i386-static, registered in binfmt_misc inside a user
# and mount namespace of this script's own (Linux 6.7 or later), never on the machine itself,
# where it would change every other process. Wine gets a 32-bit prefix of its own in the work
# folder, started once; the runs follow in a few cmd scripts side by side, since every program
# start under the emulator is slow. The namespace, prefix and work folder go at the end.
#
# A step of tools/test-all.sh with CORVANE_WINE32=1 (after the release), for its time: every
# program start under the emulator costs a minute or more of processor time, Wine's first
# start about ten minutes.
# Needs the release zip (tools/release.sh: the newest dist/Corvane-*-win32.zip, or
# CORVANE_RELEASE_ZIP) and the Linux build (build/linux, or CORVANE_LINUX_BUILD).
# CORVANE_WINE32_JOBS: cmd scripts run side by side (default: the number of processors); CORVANE_KEEP_WORK=1 leaves the
# work folder. Prints `wine32: N passed, M failed` and exits non-zero on any difference.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
wine=/usr/lib/wine/wine  # wine32:i386's loader
wine_server=/usr/lib/wine/wineserver
qemu=/usr/bin/qemu-i386-static

fail() { echo "wine32: $*" >&2; exit 1; }

# --- inside the namespace: binfmt_misc, Wine's start, the cmd scripts -----------------------
if [ "${1:-}" = --in-namespace ]; then
    work=$2
    mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc ||
        fail "cannot mount binfmt_misc in a user namespace (it needs Linux 6.7 or later)"
    # i386 ELF executables, as the emulator's own package registers them; F: the emulator is
    # opened now, so that it also runs where the file system is another's.
    printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:'"$qemu"':F' \
        >/proc/sys/fs/binfmt_misc/register || fail "cannot register $qemu in binfmt_misc"
    # The emulated process gets the address space below 0xf7000000; Wine wants it all for itself.
    export QEMU_RESERVED_VA=0xf7000000 WINEARCH=win32 WINEPREFIX=$work/prefix HOME=$work/home \
        WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=;iexplore.exe=;winegstreamer="
    mkdir -p "$HOME" "$WINEPREFIX"
    # Every program start costs much under the emulator, the first of a session most (Wine's
    # own services start with it): one server for the whole step keeps one session.
    "$wine_server" -p
    trap '"$wine_server" -k 2>/dev/null || true' EXIT
    start=$SECONDS
    # On a loaded machine the first program gives up waiting for the prefix to be made (and
    # says so) while Wine goes on making it: the prefix is ready once wineboot has ended.
    "$wine" wineboot -i >"$work/wineboot.log" 2>&1 || true
    while pgrep -f 'wineboot\.exe' >/dev/null; do sleep 2; done
    [ -f "$WINEPREFIX/.update-timestamp" ] || fail "Wine made no prefix: $(tail -n 5 "$work/wineboot.log")"
    echo "Wine's prefix made in $((SECONDS - start)) s"
    # The cmd scripts, side by side.
    pids=()
    for part in "$work"/part-*.cmd; do
        "$wine" cmd /c "$(printf 'Z:%s' "$part" | tr / '\\')" >"$part.out" 2>&1 &
        pids+=($!)
    done
    for pid in "${pids[@]}"; do wait "$pid" || true; done
    echo "the runs took $((SECONDS - start)) s since Wine's start"
    exit 0
fi

# --- tools and inputs ---------------------------------------------------------------------
cd "$root"
linux_build=${CORVANE_LINUX_BUILD:-$root/build/linux}
jobs=${CORVANE_WINE32_JOBS:-$(nproc)}
explanations=${CORVANE_WINE32_EXPLANATIONS:-1}
missing=()
for tool in unshare pgrep perl python3 "$qemu" "$wine" "$wine_server"; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
[ ${#missing[@]} -eq 0 ] || fail "missing: ${missing[*]} (apt-get install qemu-user-static wine32:i386, after dpkg --add-architecture i386)"
[ -x "$linux_build/corvane-sim" ] || fail "no Linux build in $linux_build (cmake --build --preset linux)"
zip=${CORVANE_RELEASE_ZIP:-$(ls -t dist/Corvane-*-win32.zip 2>/dev/null | head -n 1 || true)}
[ -f "$zip" ] || fail "no release zip (bash tools/release.sh)"

work=$(mktemp -d "${TMPDIR:-/tmp}/corvane-wine32.XXXXXX")
wine_pid=
cleanup() {
    # Wine's processes end with the namespace, whose first process ends with unshare, which
    # ignores SIGTERM while it waits.
    [ -z "$wine_pid" ] || kill -KILL "$wine_pid" 2>/dev/null || true
    [ -n "${CORVANE_KEEP_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

# The zip unpacked: its one folder is the tree both builds run in, so that the scripts'
# paths are the same but for the separator. The test scripts are put beside the shipped ones.
python3 -m zipfile -e "$zip" "$work/zip"
tree=$(find "$work/zip" -mindepth 1 -maxdepth 1 -type d | head -n 1)
[ -f "$tree/corvane-sim.exe" ] && [ -f "$tree/Corvane.dll" ] || fail "$zip: no corvane-sim.exe and Corvane.dll in its folder"
echo "release: $zip"
mkdir -p "$tree/tests/scenarios" "$work/linux" "$work/windows"
cp tests/scenarios/*.scn "$tree/tests/scenarios/"
cd "$tree"
scripts=(tests/scenarios/*.scn)
mapfile -t shipped < <(find scenarios -name '*.scn' | sort)
scripts+=("${shipped[@]}")

winpath() { printf 'Z:%s' "$1" | tr / '\\'; }

# --- the cases ----------------------------------------------------------------------------
# A case is a name and corvane-sim's arguments: paths relative to the tree with '/', @OUT@ for
# the run's own output folder (out/linux or out/windows). Its run writes NAME (standard
# output, then `exit status N`) and NAME.err into the work folder's linux/ or windows/. The
# cases are dealt to the cmd scripts in turn.
cases=()
declare -A case_args
add_case() {  # NAME ARGS...
    cases+=("$1")
    case_args[$1]=${*:2}
}
# The scripts whose event log the test suite checks, and the cookbook's recipes, whose event
# logs say why the module acted.
events_checked() {  # SCRIPT
    case $1 in
        scenarios/cookbook/*) return 0 ;;
        scenarios/*) [ -f "$root/tests/scenarios/examples/$(basename "$1" .scn).events" ] ;;
        *) [ -f "$root/tests/scenarios/$(basename "$1" .scn).events" ] ;;
    esac
}
for script in "${scripts[@]}"; do
    name=$(tr / - <<<"${script%.scn}")
    add_case "$name.trace" "$script"
    if [ "$script" = scenarios/demo.scn ]; then
        # The drive report in the same run as the event log.
        add_case "$name.events" --events --report @OUT@/demo.html "$script"
    elif events_checked "$script"; then
        add_case "$name.events" --events "$script"
    fi
done
add_case cookbook.check --check scenarios/cookbook
add_case sweep.table --sweep V=60:130:10 scenarios/sweeps/ps-stop.scn

# The flight recorder as a user turns it on: the shipped Corvane.ini with Record=0 changed to
# Record=1 beside the module (as `ini-line` lines, each with the CR of the file's CRLF line end
# kept), the demo driven, and Dispose at the end as the host calls it.
{
    perl -ne 's/\n\z//; s/^Record=0(\r?)$/Record=1$1/; print "ini-line $_\r\n"' Corvane.ini
    cat scenarios/demo.scn
    grep -q '^dispose' scenarios/demo.scn || echo dispose
} >recorded-demo.scn
grep -q '^ini-line Record=1' recorded-demo.scn || fail "the shipped Corvane.ini has no line Record=0"
add_case recorded.trace --keep @OUT@/recorded recorded-demo.scn

# The cmd scripts: case after case, then (in the last script, after its recording run) the
# recording the 32-bit DLL left, replayed and checked by the same program.
for part in $(seq 0 $((jobs - 1))); do
    {
        echo '@echo off'
        echo "cd /d $(winpath "$tree")"
        for i in "${!cases[@]}"; do
            [ $((i % jobs)) = "$part" ] || continue
            name=${cases[i]}
            out=$(winpath "$work/windows/$name")
            args=${case_args[$name]//@OUT@/out/windows}
            echo "corvane-sim.exe ${args//\//\\} >$out 2>$out.err"
            echo ">$out.status echo %ERRORLEVEL%"
        done
    } >"$work/part-$part.cmd"
done
last=$(((${#cases[@]} - 1) % jobs))
out=$(winpath "$work/windows/recording")
cat >>"$work/part-$last.cmd" <<END
for %%f in (out\\windows\\recorded\\Corvane-records\\Corvane-*.scn) do (
  >$out.path echo %%f
  corvane-sim.exe %%f >$out.replay 2>$out.replay.err
  corvane-sim.exe --check %%f >$out.check 2>$out.check.err
)
END
sed -i 's/$/\r/' "$work"/part-*.cmd
mkdir -p out/linux out/windows

# --- Wine, beside the Linux runs ----------------------------------------------------------
echo "Wine: starting (a 32-bit prefix under qemu-i386-static takes minutes)"
start=$SECONDS
unshare --user --map-root-user --mount --pid --fork --kill-child --mount-proc bash "$root/tools/wine32-check.sh" --in-namespace "$work" \
    >"$work/wine.out" 2>&1 &
wine_pid=$!

for name in "${cases[@]}"; do
    status=0
    # shellcheck disable=SC2086  # the arguments hold no blanks
    "$linux_build/corvane-sim" ${case_args[$name]//@OUT@/out/linux} >"$work/linux/$name" 2>"$work/linux/$name.err" || status=$?
    echo "exit status $status" >>"$work/linux/$name"
done

wine_status=0
wait "$wine_pid" || wine_status=$?
wine_pid=
cat "$work/wine.out"
[ "$wine_status" -eq 0 ] || fail "Wine could not run (status $wine_status)"
echo "Wine and the runs: $((SECONDS - start)) s"

# --- the comparisons ----------------------------------------------------------------------
passed=0
failed=0
pass() { passed=$((passed + 1)); }
differ() { failed=$((failed + 1)); echo "DIFFERENT: $*"; }
show_diff() { diff -a "$1" "$2" | cut -c1-160 | head -n 12 || true; }
same() {  # LINUX WINDOWS LABEL
    if cmp -s "$1" "$2"; then pass; else
        differ "$3"
        show_diff "$1" "$2"
    fi
}

# The Windows run's output as the Linux one's: its exit status as the last line; the event
# log's first line names the module file, Corvane.dll there, Corvane.so on Linux.
for name in "${cases[@]}"; do
    file=$work/windows/$name
    if [ -f "$file.status" ]; then
        echo "exit status $(tr -d '\r\n ' <"$file.status")" >>"$file"
    else
        echo "not run" >>"$file"
    fi
    sed -i '1s/^module Corvane\.dll /module Corvane.so /' "$file"
done

# While corvane-sim.exe has no view of the 32-bit DLL's decisions, its event log says so once,
# and lacks the lines the view gives: `why: ...`, and what each beacon set up (`-> ...`, but
# for the warning that no system acts on a beacon, which comes from the settings).
without_explanations() {  # LINUX-LOG WINDOWS-LOG: both without them, in place
    sed -i -E '/^ +[-0-9.]+ +[-0-9.]+ +[-0-9.]+  (why: |-> )/{/-> no system acts on it /!d}' "$1"
    sed -i '/  the module offers no view of its decisions /d' "$2"
}

printf '\n== traces and exit statuses of corvane-sim.exe with the zip'"'"'s Corvane.dll\n'
for name in "${cases[@]}"; do
    case $name in
        *.trace | sweep.table) same "$work/linux/$name" "$work/windows/$name" "${case_args[$name]}: output of corvane-sim.exe" ;;
    esac
done
# The verdicts by file name (the paths differ in their separator).
verdicts() { sed -E 's/\r$//; s#^(PASS|FAIL) [^ ]*[/\\]#\1 #' "$1"; }
if grep -q '^PASS' "$work/linux/cookbook.check"; then
    verdicts "$work/linux/cookbook.check" >"$work/linux/cookbook.verdicts"
    verdicts "$work/windows/cookbook.check" >"$work/windows/cookbook.verdicts"
    same "$work/linux/cookbook.verdicts" "$work/windows/cookbook.verdicts" "--check scenarios/cookbook: verdicts"
else
    differ "--check scenarios/cookbook: the Linux build passes no recipe"
fi

printf '\n== event logs (%s)\n' "$([ "$explanations" = 1 ] && echo "explanations compared" || echo "explanations left out (CORVANE_WINE32_EXPLANATIONS=0)")"
for name in "${cases[@]}"; do
    case $name in *.events) ;; *) continue ;; esac
    [ "$explanations" = 1 ] || without_explanations "$work/linux/$name" "$work/windows/$name"
    same "$work/linux/$name" "$work/windows/$name" "${case_args[$name]}: event log of corvane-sim.exe"
done

printf '\n== the drive report\n'
# The page names the module and its file; all else is the Linux build's.
if [ -s out/windows/demo.html ]; then
    sed 's/Corvane\.so/Corvane.dll/g' out/linux/demo.html >"$work/linux/demo.html"
    same "$work/linux/demo.html" out/windows/demo.html "--report of scenarios/demo.scn"
else
    differ "--report of scenarios/demo.scn: corvane-sim.exe wrote no page"
fi

printf '\n== the recording of the 32-bit DLL (Record=1 in the shipped Corvane.ini)\n'
# A replay gives the recorded run's trace but for the `# ini` lines: the INI file a replay
# writes comes from the recording's `ini` lines, not from the user's file.
without_ini() { grep -av '^# ini' "$1" || true; }
if [ -f "$work/windows/recording.path" ]; then
    recording=$(find out/windows/recorded/Corvane-records -name 'Corvane-*.scn' | head -n 1)
    echo "recording: $recording"
    # The recorded run's trace, without its exit status line: a replay's is compared apart.
    without_ini "$work/linux/recorded.trace" | sed '$d' >"$work/recorded.expected"
    without_ini "$work/windows/recording.replay" >"$work/windows/recording.replay-frames"
    same "$work/recorded.expected" "$work/windows/recording.replay-frames" "the DLL's recording replayed by corvane-sim.exe"
    grep -q '^PASS' "$work/windows/recording.check" && pass || differ "the DLL's recording under corvane-sim.exe --check: $(cat "$work/windows/recording.check" "$work/windows/recording.check.err")"
    "$linux_build/corvane-sim" "$recording" >"$work/linux/recording.replay" 2>/dev/null || true
    without_ini "$work/linux/recording.replay" >"$work/linux/recording.replay-frames"
    same "$work/recorded.expected" "$work/linux/recording.replay-frames" "the DLL's recording replayed by the Linux build"
    "$linux_build/corvane-sim" --check "$recording" >"$work/linux/recording.check" 2>&1 && pass ||
        differ "the DLL's recording under the Linux build's --check: $(cat "$work/linux/recording.check")"
else
    differ "the 32-bit DLL left no recording in out/windows/recorded/Corvane-records"
fi

printf '\nwine32: %d passed, %d failed\n' "$passed" "$failed"
[ "$failed" -eq 0 ]
