#!/bin/sh
# Rewrites the expected output of scenarios from the current build: NAME.trace for
# tests/scenarios/NAME.scn (and NAME.events where it exists, or when -e is given),
# examples/NAME.events for scenarios/NAME.scn, and examples/NAME.sweep for the sweep of
# scenarios/sweeps/NAME.scn over the range its comment gives (--sweep NAME=FROM:TO:STEP). Read
# the diff before committing it. An event log's first line keeps "(Corvane * build *)" in place
# of the module's version and build, which trace_diff does not compare.
#
# usage: tests/scenarios/regen.sh [-b BUILD] [-e] [NAME...]
#   NAME   a scenario name, NAME.scn or a path to it; all scenarios when none is named
#   -b     the build folder with corvane-sim (default: $CORVANE_BUILD, else build/linux)
#   -e     also write NAME.events for the named tests/scenarios scenarios
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${CORVANE_BUILD:-$root/build/linux}
events=no
while getopts "b:eh" option; do
  case $option in
    b) build=$OPTARG ;;
    e) events=yes ;;
    *) sed -n '2,10p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
build=$(cd "$build" && pwd)

sim=$build/corvane-sim
module=$build/Corvane.so
stub=$build/tests/scenarios/stub/SimStub.so
for file in "$sim" "$module"; do
  [ -x "$file" ] || [ -f "$file" ] || { echo "regen.sh: $file not found; build first" >&2; exit 1; }
done

if [ $# -eq 0 ]; then
  set -- $(cd "$here" && ls *.scn | sed 's/\.scn$//') \
         $(cd "$here/examples" 2>/dev/null && ls *.events *.sweep 2>/dev/null | sed 's/\.events$//; s/\.sweep$//')
fi

mask_identity() { sed -i '1s/ (Corvane [^)]*)/ (Corvane * build *)/' "$1"; }

written=""
for arg in "$@"; do
  name=$(basename "$arg" .scn)
  if [ -f "$here/$name.scn" ]; then
    script=$here/$name.scn
    use=$module
    case $name in sim-stub-*) use=$stub ;; esac
    "$sim" --module "$use" "$script" > "$here/$name.trace"
    written="$written $here/$name.trace"
    if [ "$events" = yes ] || [ -f "$here/$name.events" ]; then
      "$sim" --module "$use" --events "$script" > "$here/$name.events"
      mask_identity "$here/$name.events"
      written="$written $here/$name.events"
    fi
  elif [ -f "$root/scenarios/sweeps/$name.scn" ]; then
    script=$root/scenarios/sweeps/$name.scn
    range=$(sed -n 's/.*--sweep \([^ ]*\).*/\1/p' "$script" | head -n 1)
    # A run that fails an expectation is part of what the table shows: exit status 1 is fine.
    "$sim" --module "$module" --sweep "$range" "$script" > "$here/examples/$name.sweep" || [ $? -eq 1 ]
    written="$written $here/examples/$name.sweep"
  elif [ -f "$root/scenarios/$name.scn" ]; then
    mkdir -p "$here/examples"
    "$sim" --module "$module" --events "$root/scenarios/$name.scn" > "$here/examples/$name.events"
    mask_identity "$here/examples/$name.events"
    written="$written $here/examples/$name.events"
  else
    echo "regen.sh: no scenario $name" >&2
    exit 1
  fi
done
cd "$root" && git diff --stat -- $written
