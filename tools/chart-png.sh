#!/bin/sh
# Renders a chart of corvane-sim (--plot) to PNG with a headless Chromium, at the chart's own
# size, as docs/demo-chart.png is made:
#
#   tools/chart-png.sh [SCRIPT [PNG]]     (default: scenarios/demo.scn, docs/demo-chart.png)
#
# Needs a build in build/linux (or $CORVANE_BUILD) and chromium (apt-get install chromium).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVANE_BUILD:-$root/build/linux}
script=${1:-$root/scenarios/demo.scn}
png=${2:-$root/docs/demo-chart.png}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/corvane-sim" --plot "$work/chart.svg" "$script" > /dev/null
size=$(sed -n 's/^<svg [^>]*width="\([0-9.]*\)" height="\([0-9.]*\)".*/\1,\2/p' "$work/chart.svg" | head -n 1)
size=$(echo "$size" | awk -F, '{ printf "%d,%d", $1 + 0.999, $2 + 0.999 }')
chromium --headless --no-sandbox --disable-gpu --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --user-data-dir="$work/profile" --hide-scrollbars \
    --screenshot="$png" --window-size="$size" "$work/chart.svg" 2>/dev/null
echo "$png ($size)"
