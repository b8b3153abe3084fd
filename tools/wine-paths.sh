#!/usr/bin/env bash
# Folder names Windows allows and the ANSI code page may not spell, with the 64-bit
# corvane-sim.exe and Corvane.dll under Wine, against the Linux build:
#
#   Western code page (1252, a German locale): a folder `Ü-Bahn Zürich` and a Cyrillic folder
#     (which code page 1252 cannot spell), and a temporary folder under an account name with an
#     umlaut (TMP and TEMP `...\Jürgen\Temp`, where every run folder goes);
#   Japanese code page (932, a double-byte code page): a folder whose characters end in the byte
#     of `\` (表 is 0x95 0x5C, ソ 0x83 0x5C) and a module file named with them.
#
# In each folder: corvane-sim.exe finds the Corvane.dll beside itself and gives the Linux trace;
# the module reads and writes its INI file beside itself there (the trace's `# ini` lines after
# Dispose, and its settings in the drive), and its flight recorder writes its recording into the
# records folder beside it; --report and --keep write there; --check of a folder there passes,
# its verdicts naming the folder in UTF-8 when written to a file, and as those characters on a
# console (a terminal under `script`, where Wine shows what the program writes to its console).
#
#   tools/wine-paths.sh WORK    (a new folder; the Wine prefix and the locales are made in it)
#
# CORVANE_LINUX_BUILD and CORVANE_WIN64_BUILD name the builds (default build/linux, build/win64,
# which must be built). The locales come from the `locales` package's sources, compiled into WORK
# (LOCPATH): nothing on the machine changes. Exits non-zero when a case fails.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${1:?usage: wine-paths.sh WORK}
linux_build=${CORVANE_LINUX_BUILD:-$root/build/linux}
win64_build=${CORVANE_WIN64_BUILD:-$root/build/win64}
wine_loader=$(command -v wine64 || true)
[ -n "$wine_loader" ] || wine_loader=/usr/lib/wine/wine64
wine_server=$(command -v wineserver || true)
[ -n "$wine_server" ] || wine_server=/usr/lib/wine/wineserver64

mkdir -p "$work" "$work/home" "$work/locales"
work=$(cd "$work" && pwd)
wine_env=(env WINEPREFIX="$work/wine" HOME="$work/home" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
    LOCPATH="$work/locales")
trap '"${wine_env[@]}" "$wine_server" -k 2>/dev/null || true' EXIT

passed=0
failed=0
pass() { passed=$((passed + 1)); }
differ() { failed=$((failed + 1)); echo "DIFFERENT: $*"; }
check() {  # LABEL COMMAND...: passes when the command succeeds
    local label=$1
    shift
    if "$@"; then pass; else differ "$label"; fi
}
exists() { compgen -G "$1" >/dev/null; }  # PATTERN: a file matches
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }

# Wine takes its code pages from the locale of the Unix environment.
for locale in de_DE ja_JP; do
    [ -d "$work/locales/$locale.UTF-8" ] || localedef -i "$locale" -f UTF-8 "$work/locales/$locale.UTF-8" ||
        { echo "wine-paths: cannot make the locale $locale.UTF-8 (apt-get install locales)" >&2; exit 1; }
done
"${wine_env[@]}" LC_ALL=C.UTF-8 "$wine_loader" wineboot -i >/dev/null 2>&1 || { echo "wine-paths: wineboot failed" >&2; exit 1; }

# A run of corvane-sim.exe with LOCALE in FOLDER: standard output to OUT, the exit status as its
# last line, standard error to OUT.err.
win_sim() {  # LOCALE FOLDER OUT ARGS...
    local locale=$1 folder=$2 out=$3 status=0
    shift 3
    (cd "$folder" && "${wine_env[@]}" LC_ALL="$locale" "$wine_loader" ./corvane-sim.exe "$@") >"$out" 2>"$out.err" ||
        status=$?
    echo "exit status $status" >>"$out"
}
linux_sim() {  # OUT ARGS...
    local out=$1 status=0
    shift
    "$linux_build/corvane-sim" "$@" >"$out" 2>"$out.err" || status=$?
    echo "exit status $status" >>"$out"
}
same() {  # LABEL EXPECTED ACTUAL
    if cmp -s "$2" "$3"; then pass; else
        differ "$1"
        diff -a "$2" "$3" | cut -c1-160 | head -n 8
        head -n 5 "$3.err" 2>/dev/null
    fi
}

# The ANSI code page each locale gives Wine, from the bytes cmd writes to a pipe for 表 ¤ Ж: in
# code page 932 表 ends in the byte of `\` and Ж is spelled; code page 1252 cannot spell Ж (?).
ansi_bytes() {  # LOCALE
    "${wine_env[@]}" LC_ALL="$1" "$wine_loader" cmd /c echo 表 ¤ Ж 2>/dev/null | od -An -tx1 | tr -d ' \n'
}
check "ja_JP.UTF-8 gives Wine the ANSI code page 932" test "$(ansi_bytes ja_JP.UTF-8)" = 955c203f2084470d0a
check "de_DE.UTF-8 gives Wine the ANSI code page 1252" test "$(ansi_bytes de_DE.UTF-8)" = 3f20a4203f0d0a

# The drive of the demo with the module's own INI file (read at Load, written back by Dispose)
# and the flight recorder on.
{
    echo "ini Margin 20"
    echo "ini Record 1"
    cat "$root/scenarios/demo.scn"
    grep -q '^dispose' "$root/scenarios/demo.scn" || echo dispose
} >"$work/with-ini.scn"
linux_sim "$work/demo.linux" "$root/scenarios/demo.scn"
linux_sim "$work/with-ini.linux" "$work/with-ini.scn"
linux_sim "$work/cookbook.linux" --check "$root"/scenarios/cookbook/*.scn
recipes=$(grep -c '^PASS' "$work/cookbook.linux")

# Every case in FOLDER (made under WORK), with corvane-sim.exe and the module MODULE there.
folder_cases() {  # LOCALE FOLDER MODULE
    local locale=$1 dir="$work/$2" module=$3 label="$2 ($1)"
    local win_dir out
    mkdir -p "$dir"
    win_dir=$(winpath "$dir")
    cp "$win64_build/corvane-sim.exe" "$dir/"
    cp "$win64_build/Corvane.dll" "$dir/$module"
    cp -r "$root/scenarios/cookbook" "$root/scenarios/demo.scn" "$work/with-ini.scn" "$dir/"
    local module_option=()
    [ "$module" = Corvane.dll ] || module_option=(--module "$win_dir\\$module")
    out="$dir/out"
    mkdir -p "$out"

    # The module beside the program, found and loaded.
    win_sim "$locale" "$dir" "$out/demo" "${module_option[@]}" demo.scn
    same "$label: the demo's trace" "$work/demo.linux" "$out/demo"

    # Run in a folder there: the module's INI file beside it read and written, its recording
    # made beside it.
    win_sim "$locale" "$dir" "$out/with-ini" "${module_option[@]}" --keep "$win_dir\\run" with-ini.scn
    same "$label: the trace with the module's INI file and the recorder" "$work/with-ini.linux" "$out/with-ini"
    check "$label: the module's INI file written back beside it" grep -q '^Margin *= *20' "$dir/run/${module%.*}.ini"
    check "$label: the recording in the records folder beside the module" \
        exists "$dir/run/Corvane-records/Corvane-*.scn"

    win_sim "$locale" "$dir" "$out/report" "${module_option[@]}" --report "$win_dir\\report.html" demo.scn
    check "$label: --report writes its page there" grep -q '</html>' "$dir/report.html"

    # The verdicts name the scripts by the folder given, as UTF-8 in a file.
    win_sim "$locale" "$dir" "$out/check" "${module_option[@]}" --check "$win_dir\\cookbook"
    check "$label: --check of a folder there passes every recipe" \
        grep -q "^$recipes passed, 0 failed" "$out/check"
    check "$label: the verdicts name the folder in UTF-8" grep -qF "PASS $win_dir\\cookbook\\" "$out/check"

    # On a console, the same characters (a terminal wide enough for the line: Wine's console
    # breaks lines at the terminal's width).
    (cd "$dir" && "${wine_env[@]}" LC_ALL="$locale" script -qec \
        "stty cols 1000; $(printf '%q ' "$wine_loader" ./corvane-sim.exe "${module_option[@]}" --check "$win_dir\\cookbook\\eb-vigilance.scn")" \
        /dev/null) >"$out/console" 2>&1 </dev/null
    check "$label: the console shows the folder's name" grep -qF "PASS $win_dir\\cookbook\\eb-vigilance.scn" "$out/console"
}

folder_cases de_DE.UTF-8 "Ü-Bahn Zürich" Corvane.dll
folder_cases de_DE.UTF-8 "Маршрут" Corvane.dll
folder_cases ja_JP.UTF-8 "表ソ路線" "ソ表.dll"

# Every run folder in a temporary folder under an account name with an umlaut. Wine sets TMP
# and TEMP from the user's settings, so they are set inside the Windows process by cmd.
temp="$work/Users/Jürgen/AppData/Local/Temp"
mkdir -p "$temp"
with_temp() {  # OUT ARGS...
    local out=$1 status=0
    shift
    "${wine_env[@]}" LC_ALL=de_DE.UTF-8 "$wine_loader" cmd /c \
        "set TMP=$(winpath "$temp")&& set TEMP=$(winpath "$temp")&& $(winpath "$win64_build/corvane-sim.exe") $*" \
        >"$out" 2>"$out.err" || status=$?
    echo "exit status $status" >>"$out"
}
with_temp "$work/temp-demo" "$(winpath "$root/scenarios/demo.scn")"
same "a temporary folder under Jürgen: the demo's trace" "$work/demo.linux" "$work/temp-demo"
with_temp "$work/temp-check" --check "$(winpath "$root/scenarios/cookbook")"
check "a temporary folder under Jürgen: --check passes every recipe" \
    grep -q "^$recipes passed, 0 failed" "$work/temp-check"

printf 'wine-paths: %d passed, %d failed\n' "$passed" "$failed"
[ "$failed" -eq 0 ]
