#!/usr/bin/env bash
# Builds what the demo needs, the module and corvane-sim of the linux preset (after installing
# the packages, tools/setup.sh), and runs the built-in demo: a train passes a Ps stop coil too
# fast, the protection brakes it to a stand and the driver resets. Prints the event log and
# writes the chart to build/demo.svg. The test command (tools/test-all.sh) builds the rest.
# CORVANE_JOBS sets the parallel build jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh --packages-only
cmake --preset linux >/dev/null
cmake --build --preset linux -j "${CORVANE_JOBS:-$(nproc)}" --target Corvane corvane-sim
build/linux/corvane-sim --events --plot build/demo.svg scenarios/demo.scn
echo
echo "Chart of the run: $(pwd)/build/demo.svg (open it in a browser)"
