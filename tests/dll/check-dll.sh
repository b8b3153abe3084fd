#!/usr/bin/env bash
# Checks the 32-bit Corvane.dll that users install: the export table (sixteen plain names,
# ordinals 1 to 16 in alphabetical order, library name), the bytes each export removes from
# the stack on return, Elapse handing back its result pointer in EAX, a size of at most 110 KB,
# and imports from exactly KERNEL32.dll and msvcrt.dll: the functions listed in docs/dll.md.
set -u
dll=${1:?usage: check-dll.sh PATH/Corvane.dll}
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}
listed_imports=${IMPORTS_DOC:-$(cd "$(dirname "$0")/../.." && pwd)/docs/dll.md}
max_bytes=112640
if [ ! -f "$dll" ]; then
    if [ "${CI:-}" = true ]; then echo "FAIL: $dll is missing (build the win32 preset)"; exit 1; fi
    echo "SKIP: $dll not built"; exit 77
fi
command -v "$objdump" >/dev/null || { echo "FAIL: $objdump not found"; exit 1; }

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

headers=$("$objdump" -p "$dll")

# Export name -> bytes removed on return.
expected="Dispose 0
DoorClose 0
DoorOpen 0
Elapse 52
GetPluginVersion 0
HornBlow 4
Initialize 4
KeyDown 4
KeyUp 4
Load 0
SetBeaconData 16
SetBrake 4
SetPower 4
SetReverser 4
SetSignal 4
SetVehicleSpec 20"

grep -q '^Name[[:space:]].*Corvane\.dll$' <<<"$headers" || fail "export directory does not name Corvane.dll"

# "[   3] Elapse" lines of the name table give the ordinal (index + base 1) and the name.
names=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$headers" | sed -n 's/^[[:space:]]*\[[[:space:]]*\([0-9]*\)\][[:space:]]*\(.*\)$/\1 \2/p')
[ "$(wc -l <<<"$names")" -eq 16 ] || fail "expected 16 exports, found: $(tr '\n' ' ' <<<"$names")"

image_base=$(awk '/^ImageBase/{print $2}' <<<"$headers")
ordinal=0
while read -r name bytes; do
    ordinal=$((ordinal + 1))
    grep -qx "$((ordinal - 1)) $name" <<<"$names" || fail "$name is not export ordinal $ordinal"
    rva=$(sed -n '/Export Address Table -- Ordinal Base/,/^$/p' <<<"$headers" |
        awk -v o="$ordinal" '$0 ~ "\\+base\\[ *"o"\\]" {print $(NF-2)}')
    [ -n "$rva" ] || { fail "no address for $name"; continue; }
    start=$(printf '0x%x' $((0x$image_base + 0x$rva)))
    # An entry point that hands over at its end may jump to the function it calls last (a tail
    # call), also on one branch only: an unconditional jump met before any return is followed,
    # and the return is that function's.
    for _hop in 1 2 3; do
        code=$("$objdump" -d --no-show-raw-insn --start-address="$start" --stop-address=$((start + 512)) "$dll" |
            sed -n '/>:$/,$p' | tail -n +2 | sed '/>:$/q')
        target=$(grep -m1 -E '\sret|\sjmp\s+0x[0-9a-f]+\s*$' <<<"$code" |
            sed -n 's/^.*[[:space:]]jmp[[:space:]]\{1,\}\(0x[0-9a-f]*\)[[:space:]]*$/\1/p')
        [ -n "$target" ] || break
        start=$target
    done
    ret=$(grep -m1 -E '\sret' <<<"$code")
    if [ "$bytes" -eq 0 ]; then
        grep -qE 'ret[[:space:]]*$' <<<"$ret" || fail "$name should return with a plain ret, got: $ret"
    else
        grep -qE "ret[[:space:]]+\\\$0x$(printf '%x' "$bytes")\$" <<<"$ret" || fail "$name should remove $bytes bytes, got: $ret"
    fi
    if [ "$name" = Elapse ]; then
        # The result pointer comes in as the first stack argument and goes back in EAX.
        # Registers restored and the frame released do not touch EAX: look past them.
        before_ret=$(sed -n '/ret/q;p' <<<"$code" | grep -vE '^\s*$' |
            grep -vE '\s(pop\s+%e(bx|si|di|bp)|add\s+\$0x[0-9a-f]+,%esp)\s*$' | tail -n 3)
        grep -qE 'mov[[:space:]]+%e[a-z]{2},%eax|mov[[:space:]]+0x[0-9a-f]+\(%esp\),%eax' <<<"$before_ret" ||
            fail "Elapse does not hand back its result pointer in EAX: $before_ret"
    fi
done <<<"$expected"

size=$(stat -c %s "$dll")
[ "$size" -le "$max_bytes" ] || fail "the DLL is $size bytes, more than $max_bytes"

# "DLL function" for each import, from the import tables (by name; none is by ordinal).
imports=$(awk '/^The Export Tables/{exit} /DLL Name:/{dll=$3; next}
    dll && /^\t[0-9a-f]+\t +[0-9]+ +[^ ]+$/{print dll, $3}' <<<"$headers" | sort)
[ -n "$imports" ] || fail "no import table found"
dlls=$(awk '/DLL Name:/{print $3}' <<<"$headers" | sort | tr '\n' ' ')
[ "$dlls" = "KERNEL32.dll msvcrt.dll " ] || fail "imports from DLLs other than exactly KERNEL32.dll and msvcrt.dll: $dlls"
listed=$(awk -F'|' '$2 ~ /^ *(KERNEL32|msvcrt)\.dll *$/ {gsub(/ /, "", $2); gsub(/ /, "", $3); print $2, $3}' \
    "$listed_imports" 2>/dev/null | sort)
[ -n "$listed" ] || fail "no list of imports in $listed_imports"
while read -r entry; do
    [ -n "$entry" ] && fail "imports $entry, which $listed_imports does not list"
done < <(comm -23 <(echo "$imports") <(echo "$listed"))
while read -r entry; do
    [ -n "$entry" ] && fail "$listed_imports lists $entry, which the DLL does not import"
done < <(comm -13 <(echo "$imports") <(echo "$listed"))

[ "$failures" -eq 0 ] &&
    echo "Corvane.dll: 16 exports, ordinals, stack cleanup, $size bytes, imports as listed in docs/dll.md"
exit $((failures > 0))
