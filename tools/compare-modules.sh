#!/usr/bin/env bash
# Runs the same scripts with two builds of the module and compares what they print, byte for
# byte: the trace and the event log (with its causes, read from each module's view). For a
# change that must not change a decision: build the module before it once, keep it, and compare.
# The scripts: every scenario in tests/scenarios and docs, and COUNT random drives
# (tools/random-drives.py, seed SEED).
#
#   tools/compare-modules.sh REFERENCE_MODULE [BUILD_DIR] [COUNT] [SEED]
#                                        (defaults: build/linux 40 1)
#   REF_SIM=PATH  runs the reference module with that corvane-sim (built with it): a module whose
#                 state records changed shape shows its view only to a corvane-sim built alike
# Exit status 1 if any script printed differently; the first lines that differ are shown.
set -euo pipefail
cd "$(dirname "$0")/.."
reference=${1:?usage: tools/compare-modules.sh REFERENCE_MODULE [BUILD_DIR] [COUNT] [SEED]}
build=${2:-build/linux}
count=${3:-40}
seed=${4:-1}
sim=$(realpath "$build/corvane-sim")
[ -x "$sim" ] || { echo "compare-modules: no $sim (build the linux preset first)" >&2; exit 1; }
[ -f "$reference" ] || { echo "compare-modules: no module $reference" >&2; exit 1; }
reference=$(realpath "$reference")
ref_sim=$sim
if [ -n "${REF_SIM:-}" ]; then ref_sim=$(realpath "$REF_SIM"); fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 tools/random-drives.py "$work/drives" "$count" "$seed"
mapfile -t scripts < <( (find tests/scenarios docs -name '*.scn' | sort) ; ls "$work"/drives/*.scn)

# The first line of an event log names the module's build; it differs between any two builds.
run() { "$@" 2>&1 | grep -v -e '(Corvane .* build ' -e '^# corvane-sim' || true; }

compared=0 differed=0
for script in "${scripts[@]}"; do
    for mode in trace events; do
        flag=()
        [ "$mode" = events ] && flag=(--events)
        (cd "$(dirname "$script")" && run "$sim" "${flag[@]}" "$(basename "$script")") >"$work/new"
        (cd "$(dirname "$script")" && run "$ref_sim" --module "$reference" "${flag[@]}" "$(basename "$script")") >"$work/old"
        compared=$((compared + 1))
        if ! cmp -s "$work/old" "$work/new"; then
            differed=$((differed + 1))
            echo "differs: $script ($mode)"
            diff "$work/old" "$work/new" | head -8 || true
            if [ "$script" != "${script#"$work"}" ]; then cp "$script" "/tmp/compare-$(basename "$script")"; fi
        fi
    done
done
echo "compare-modules: $compared runs compared, $differed differ"
[ "$differed" -eq 0 ]
