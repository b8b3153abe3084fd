#!/usr/bin/env bash
# The module loaded, freed and loaded again by reload-host (tests/record/host), with the flight
# recorder on:
#   again  Load, drive, Dispose, Load again in one process: each recording replays and passes
#          its own expect lines (the second starts from what the module carried into it);
#   free   freed without Dispose: the module unloads as with the recorder off (the INI file is
#          read again at the next load, the output is the same as with Record=0), and the
#          recording of the freed drive is whole, with the line of the drive's end: --check
#          passes it, and fails a copy cut at a line end;
#   overflow  100,000 key presses far faster than the recorder writes, then freed without
#          Dispose: every call is in the recording or counted as lost, and --check fails it
#          when calls were lost;
#   killed (Linux) a host killed during the drive: --check fails its recording, which has no
#          line of the drive's end;
#   moved  (Linux) opened by a relative name through a link, Load after the host changed its
#          working folder: the INI file and the records beside the link;
#   long   (Linux) a module path of 4,091 bytes: its INI file is written back at Dispose.
# Usage: reload.sh HOST MODULE SIM SIM_MODULE WORK [wine]
# HOST and MODULE are the host and module under test (the Windows ones with "wine", run under
# Wine); SIM and SIM_MODULE replay the recordings. Exit 77 when what it needs is not built.
set -u
host=$1 module=$2 sim=$3 sim_module=$4 work=$5 wine=${6:-}
for f in "$host" "$module"; do [ -f "$f" ] || { echo "SKIP: $f not built"; exit 77; }; done
host=$(readlink -f "$host") module=$(readlink -f "$module") sim=$(readlink -f "$sim") sim_module=$(readlink -f "$sim_module")
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
rm -rf "$work" && mkdir -p "$work"
module_name=$(basename "$module")
ini_name=${module_name%.*}.ini

run_host() {  # run_host MODE MODULE-PATH [DIR]
    if [ -n "$wine" ]; then
        local loader=/usr/lib/wine/wine64
        command -v wine64 >/dev/null && loader=$(command -v wine64)
        WINEPREFIX="$work/wine" HOME="$work/home" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml=" \
            "$loader" "$host" "$1" "Z:$(readlink -f "$2" | tr / '\\')"
    else
        "$host" "$@"
    fi
}

# A folder with the module and an INI file of these lines.
vehicle_folder() {  # vehicle_folder DIR LINES...
    local dir=$1
    shift
    mkdir -p "$dir"
    cp "$module" "$dir/"
    printf '[DATA]\n' >"$dir/$ini_name"
    printf '%s\n' "$@" >>"$dir/$ini_name"
}

replays() {  # replays RECORDING: it replays and passes its expect lines
    "$sim" --module "$sim_module" "$1" >/dev/null 2>"$work/replay.err" ||
        fail "the replay of $1 failed: $(head -3 "$work/replay.err")"
}

# checks RECORDING [REASON]: --check passes it, or with REASON fails it with those words
checks() {
    "$sim" --module "$sim_module" --check "$1" >"$work/check.out" 2>&1
    local status=$?
    if [ -z "${2:-}" ]; then
        [ $status -eq 0 ] || fail "--check failed $1: $(head -3 "$work/check.out")"
    else
        [ $status -eq 1 ] && grep -q "^FAIL .*: incomplete recording: .*$2" "$work/check.out" ||
            fail "--check did not fail $1 for '$2' (exit status $status): $(head -3 "$work/check.out")"
    fi
}
drive_end="# The drive ends here."
cut_reason="it ends without the drive's end (the simulator stopped, or the file was cut)"

# again
vehicle_folder "$work/again" Record=1 EBEnabled=1
run_host again "$work/again/$module_name" >"$work/again.out" || fail "again: the host failed"
recordings=("$work"/again/Corvane-records/*.scn)
[ ${#recordings[@]} -eq 2 ] || fail "again: ${#recordings[@]} recordings, expected 2"
for r in "${recordings[@]}"; do [ -f "$r" ] && replays "$r"; done

# free, with the recorder on and off
for record in 1 0; do
    vehicle_folder "$work/free$record" Record=$record PsMaxspeed=120
    run_host free "$work/free$record/$module_name" >"$work/free$record.out" || fail "free (Record=$record): the host failed"
done
cmp -s "$work/free0.out" "$work/free1.out" ||
    fail "free: with Record=1 the host saw $(tr '\n' ' ' <"$work/free1.out"), with Record=0 $(tr '\n' ' ' <"$work/free0.out")"
grep -q '^still loaded no' "$work/free1.out" || fail "free: the module stayed loaded"
[ "$(grep -c '^panel19 ' "$work/free1.out" )" -eq 2 ] && [ "$(grep '^panel19 ' "$work/free1.out" | sort -u | wc -l)" -eq 2 ] ||
    fail "free: the INI file was not read again at the next load: $(tr '\n' ' ' <"$work/free1.out")"
# The freed drive's recording: the one without Dispose (the next drive's may sort before it).
first=$(grep -L '^dispose$' "$work"/free1/Corvane-records/*.scn | head -n 1)
[ "$(grep -c '^frame ' "$first")" -eq 300 ] || fail "free: $first does not hold the 300 frames of the freed drive"
[ -z "$(tail -c1 "$first")" ] || fail "free: $first ends in a cut line"
[ "$(tail -n1 "$first")" = "$drive_end" ] || fail "free: $first ends with $(tail -n1 "$first")"
replays "$first"
checks "$first"
head -n "$(($(wc -l <"$first") / 2))" "$first" >"$work/cut.scn"
checks "$work/cut.scn" "$cut_reason"

# overflow
vehicle_folder "$work/overflow" Record=1
run_host overflow "$work/overflow/$module_name" >/dev/null || fail "overflow: the host failed"
recordings=("$work"/overflow/Corvane-records/*.scn)
overflowed=${recordings[0]}
keys=$(grep -c -e '^keydown ' -e '^keyup ' "$overflowed")
lost=$(sed -n 's/^# \([0-9]*\) calls lost here: .*/\1/p' "$overflowed" | awk '{n += $1} END {print n + 0}')
[ $((keys + lost)) -eq 200000 ] || fail "overflow: $keys key calls recorded and $lost lost, of 200000"
[ "$(tail -n1 "$overflowed")" = "$drive_end" ] || fail "overflow: $overflowed ends with $(tail -n1 "$overflowed")"
if [ "$lost" -gt 0 ]; then checks "$overflowed" "calls lost"; else checks "$overflowed"; fi

if [ -z "$wine" ]; then
    # moved: opened as linked/NAME, a link to ../real/NAME, from WORK/moved; Load in other/.
    vehicle_folder "$work/moved/linked" Record=1 PsMaxspeed=80
    mkdir -p "$work/moved/real" "$work/moved/other"
    mv "$work/moved/linked/$module_name" "$work/moved/real/"
    ln -s "../real/$module_name" "$work/moved/linked/$module_name"
    (cd "$work/moved" && run_host moved "linked/$module_name" other >"$work/moved.out") || fail "moved: the host failed"
    vehicle_folder "$work/reference" PsMaxspeed=80
    run_host moved "$work/reference/$module_name" "$work/reference" >"$work/reference.out"
    cmp -s "$work/moved.out" "$work/reference.out" || fail "moved: the INI file beside the link was not read"
    [ "$(ls "$work/moved/linked/Corvane-records" 2>/dev/null | wc -l)" -eq 1 ] || fail "moved: no recording beside the link"
    [ -z "$(ls "$work/moved/real" "$work/moved/other" | grep -v -e "^$module_name\$" -e : -e '^$')" ] ||
        fail "moved: files beside the link's target or in the new working folder: $(ls "$work/moved/real" "$work/moved/other")"
    grep -q '^Margin=' "$work/moved/linked/$ini_name" || fail "moved: the INI file beside the link was not written back"

    # long: a module path of 4,091 bytes
    long="$work/long"
    while [ $((${#long} + 200 + 1 + ${#module_name})) -le 4091 ]; do long="$long/$(printf 'd%.0s' $(seq 199))"; done
    long="$long/$(printf 'e%.0s' $(seq $((4091 - ${#long} - 2 - ${#module_name}))))"
    vehicle_folder "$long" Margin=20
    [ ${#long} -eq $((4091 - 1 - ${#module_name})) ] || fail "long: the path is $((${#long} + 1 + ${#module_name})) bytes"
    run_host again "$long/$module_name" >/dev/null || fail "long: the host failed"
    grep -q '^PsMaxspeed=' "$long/$ini_name" || fail "long: the INI file of a 4,091-byte module path was not written back"

    # killed: once the recording holds a thousand frames (however long the writer takes)
    vehicle_folder "$work/killed" Record=1
    "$host" endless "$work/killed/$module_name" >/dev/null &
    host_pid=$!
    for ((waited = 0; waited < 600; ++waited)); do
        killed_recording=$(ls "$work"/killed/Corvane-records/*.scn 2>/dev/null)
        [ -n "$killed_recording" ] && [ "$(grep -c '^frame ' "$killed_recording")" -ge 1000 ] && break
        sleep 0.1
    done
    kill -KILL $host_pid
    wait $host_pid 2>/dev/null
    checks "$killed_recording" "$cut_reason"
fi

[ "$failures" -eq 0 ] && echo "reload: all passed"
[ "$failures" -eq 0 ]
