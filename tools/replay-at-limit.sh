#!/usr/bin/env bash
# corvane-sim replaying a recording at the recorder's size limit (256 MiB): generates a
# recording-shaped script of that size (the lines a recording holds: frames at 60 per second
# with the speed written as the recorder writes it, the driver's handles and keys between
# them, an expect line now and then), replays it with the trace to /dev/null, and prints its
# frames, the wall-clock time and the most memory the replay held. A replay reads the script as
# a stream: its memory does not grow with the file, which the 32-bit corvane-sim.exe (2 GB of
# address space) needs. Exits 1 if the replay held more than the file's size.
#
#   tools/replay-at-limit.sh [BUILD_DIR] [MIB]     (defaults: build/linux 256)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/linux}
mib=${2:-256}
sim="$build/corvane-sim"
if [ ! -x "$sim" ] || [ ! -x /usr/bin/time ]; then
    echo "replay-at-limit: needs $sim (build the linux preset) and /usr/bin/time" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
recording="$work/Corvane-20250101-000000.scn"
python3 - "$mib" >"$recording" <<'PY'
import sys
limit = int(sys.argv[1]) << 20
out = sys.stdout
head = "# Corvane flight recording (generated at the size limit)\nini PsEnabled 1\nload\nvehicle 8 6\ninitialize 0\nreverser 1\n"
out.write(head)
size, t, frame = len(head), 0, 0
chunk = []
while size < limit - 4096:
    v = (frame % 6000) / 100.0  # up to 60 km/h and down again
    lines = [f"frame {t} {v:.7g}\n"]
    if frame % 1800 == 0:
        lines.append("keydown 1\nkeyup 1\n")
    if frame % 600 == 0:
        lines.append(f"power {frame // 600 % 4}\nexpect brake == 0\n")
    text = "".join(lines)
    chunk.append(text)
    size += len(text)
    t += (17, 17, 16)[frame % 3]
    frame += 1
    if len(chunk) == 10000:
        out.write("".join(chunk))
        chunk = []
out.write("".join(chunk) + "dispose\n")
PY
bytes=$(stat -c %s "$recording")
frames=$(grep -c '^frame ' "$recording")
/usr/bin/time -f '%e %M' -o "$work/time" "$sim" "$recording" >/dev/null
read -r seconds kib <"$work/time"
echo "recording: $((bytes >> 20)) MiB, $frames frames"
echo "replay:    $seconds s, at most $((kib >> 10)) MiB of memory"
if [ "$kib" -gt $((bytes >> 10)) ]; then
    echo "replay-at-limit: the replay held more memory than the recording's size" >&2
    exit 1
fi
