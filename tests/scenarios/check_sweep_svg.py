"""Runs corvane-sim --sweep with --plot and checks the chart: well-formed SVG with one speed
curve and one limit bar per run, each run in its own colour, a mark for every stop, a cross
for every run whose expectations failed, and the runs named in the legend.

usage: check_sweep_svg.py SIM MODULE SCRIPT RANGE SVG RUNS STOPS
"""
import subprocess
import sys
import xml.etree.ElementTree as ET

from check_svg import NS, fail, group


def main():
    sim, module, script, sweep, svg, runs, stops = sys.argv[1:8]
    runs, stops = int(runs), int(stops)
    run = subprocess.run([sim, "--module", module, "--sweep", sweep, "--plot", svg, script],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if run.returncode not in (0, 1):
        fail("corvane-sim exited with %d: %s" % (run.returncode, run.stderr))
    try:
        root = ET.parse(svg).getroot()
    except ET.ParseError as error:
        fail("not well-formed XML: %s" % error)

    colours = []
    for name in ("speed", "limit"):
        lines = group(root, name).findall(NS + "polyline")
        if len(lines) != runs:
            fail("series '%s' has %d polylines, expected %d" % (name, len(lines), runs))
        colours.append([line.get("stroke") for line in lines])
    if len(set(colours[0])) != runs:
        fail("the runs do not each have their own colour: %s" % colours[0])
    if colours[0] != colours[1]:
        fail("a run's limit bar is not in the run's colour")
    marks = group(root, "stands").findall(".//" + NS + "rect")
    if len(marks) != stops:
        fail("%d stops marked, expected %d" % (len(marks), stops))
    # A run whose expectations failed ends in a cross and says so in the legend.
    failed = [line.split()[0] for line in run.stdout.splitlines()[1:] if "FAILED" in line]
    crosses = group(root, "failed").findall(NS + "path")
    if len(crosses) != len(failed):
        fail("%d runs marked as failed, expected %d" % (len(crosses), len(failed)))
    name = sweep.split("=")[0]
    legend = " ".join("".join(t.itertext()) for t in group(root, "legend").iter(NS + "text"))
    for line in run.stdout.splitlines()[1:]:
        label = "%s = %s" % (name, line.split()[0])
        if "FAILED" in line:
            label += ": expectations failed"
        if label not in legend:
            fail("the legend does not name '%s'" % label)


main()
