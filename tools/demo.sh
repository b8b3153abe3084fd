#!/usr/bin/env bash
# Builds everything and runs the built-in demo: a train passes a Ps stop coil too fast, the
# protection brakes it to a stand and the driver resets. Prints the event log and writes the
# chart to build/demo.svg.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
build/linux/corvane-sim --events --plot build/demo.svg scenarios/demo.scn
echo
echo "Chart of the run: $(pwd)/build/demo.svg (open it in a browser)"
