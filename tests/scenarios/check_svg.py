"""Runs corvane-sim with --plot on a drive and checks the chart: well-formed SVG with the speed
and limit series, the beacons passed, imposed braking, where the train stood, axes and a legend.

usage: check_svg.py SIM MODULE SCRIPT SVG
"""
import subprocess
import sys
import xml.etree.ElementTree as ET

NS = "{http://www.w3.org/2000/svg}"


def fail(message):
    print("chart check failed: " + message, file=sys.stderr)
    sys.exit(1)


def group(root, name):
    for g in root.iter(NS + "g"):
        if g.get("id") == name:
            return g
    fail("no group with id '%s'" % name)


def points(polyline):
    pairs = [p.split(",") for p in polyline.get("points").split()]
    return [(float(x), float(y)) for x, y in pairs]


def main():
    sim, module, script, svg = sys.argv[1:5]
    run = subprocess.run([sim, "--module", module, "--events", "--plot", svg, script],
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if run.returncode != 0:
        fail("corvane-sim exited with %d: %s" % (run.returncode, run.stderr))
    try:
        root = ET.parse(svg).getroot()
    except ET.ParseError as error:
        fail("not well-formed XML: %s" % error)
    if root.tag != NS + "svg":
        fail("the root element is %s, not svg" % root.tag)
    width, height = (float(v) for v in root.get("viewBox").split()[2:4])

    for name in ("speed", "limit"):
        lines = group(root, name).findall(NS + "polyline")
        if len(lines) != 1:
            fail("series '%s' has %d polylines" % (name, len(lines)))
        pts = points(lines[0])
        if len(pts) < 20:
            fail("series '%s' has only %d points" % (name, len(pts)))
        if not all(0 <= x <= width and 0 <= y <= height for x, y in pts):
            fail("series '%s' leaves the page" % name)

    # The demo passes a stop coil and a release coil, and Ps brakes once in between.
    beacons = group(root, "beacons").findall(".//" + NS + "line")
    if len(beacons) != 2:
        fail("%d beacons drawn, expected 2" % len(beacons))
    braking = group(root, "braking").findall(NS + "rect")
    if len(braking) != 1:
        fail("%d braking stretches drawn, expected 1" % len(braking))
    coil_x = float(beacons[0].get("x1"))
    band_x = float(braking[0].get("x"))
    if not band_x > coil_x:
        fail("the braking starts before the stop coil")

    # It stands once, after the emergency brake, beyond the band's start.
    stands = group(root, "stands").findall(".//" + NS + "rect")
    if len(stands) != 1:
        fail("%d stops marked, expected 1" % len(stands))
    if not float(stands[0].get("x")) > band_x:
        fail("the stop is marked before the braking")

    texts = " ".join("".join(t.itertext()) for t in root.iter(NS + "text"))
    # The demo keeps the default bar scale: 140 km/h at 60.
    for label in ("train position (m)", "speed (km/h)", "train speed", "limit bar", "beacon passed",
                  "emergency brake", "driver's key", "key 3", "140 km/h / 60", "train stands", "772.3 m"):
        if label not in texts:
            fail("no text '%s'" % label)


if __name__ == "__main__":
    main()
