"""Runs corvane-sim with --plot on a drive and checks the chart: well-formed SVG with the speed
series (and the limit series unless only Sn is on), the beacons named by what they are, the
targets, the causes of interventions and the driver's keys, with labels that do not overlap and
leader lines that cross no label, the cab strip's rows, imposed braking, where the train stood,
axes and a legend.

usage: check_svg.py SIM MODULE SCRIPT SVG CASE     (CASE: demo, three-systems, p-zone-sn, long-drive, sn-only or eb)
"""
import subprocess
import sys
import xml.etree.ElementTree as ET

NS = "{http://www.w3.org/2000/svg}"

# About the narrowest a character of the 11 px labels is drawn (DejaVu Sans averages more).
CHAR_WIDTH = 6.0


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


def text_of(element):
    return "".join(element.itertext())


def beacon_labels(root, name="beacons"):
    """Each beacon (or mark) as (x of its line, label text, label box (left, right, baseline),
    leader top)."""
    beacons = []
    for g in group(root, name).findall(NS + "g"):
        lines = g.findall(NS + "line")
        label = g.find(NS + "text")
        x = float(lines[0].get("x1"))
        width = CHAR_WIDTH * len(text_of(label))
        left = float(label.get("x"))
        if label.get("text-anchor") == "end":
            left -= width
        leader = lines[-1]
        beacons.append((x, text_of(label), (left, left + width, float(label.get("y"))), float(leader.get("y2"))))
    return beacons


def check_beacon_labels(beacons):
    for i, (x, text, box, _) in enumerate(beacons):
        for other_x, other_text, other, other_top in beacons[i + 1:]:
            same_row = abs(box[2] - other[2]) < 1
            if same_row and box[0] < other[1] and other[0] < box[1]:
                fail("the labels '%s' and '%s' overlap" % (text, other_text))
    # A leader runs from the plot's top up to its label: no other label may lie across it.
    for x, text, box, top in beacons:
        for _, other_text, other, _ in beacons:
            if other_text != text and other[0] <= x <= other[1] and other[2] > top + 1:
                fail("the leader of '%s' crosses the label '%s'" % (text, other_text))


def cab_rows(root):
    """The cab strip's rows: label text -> the row's group."""
    cab = group(root, "cab")
    return {text_of(g.find(NS + "text")): g for g in cab.findall(NS + "g")}


def main():
    sim, module, script, svg, case = sys.argv[1:6]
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
    texts = " ".join(text_of(t) for t in root.iter(NS + "text"))

    series = ("speed",) if case == "sn-only" else ("speed", "limit")
    for name in series:
        lines = group(root, name).findall(NS + "polyline")
        if len(lines) != 1:
            fail("series '%s' has %d polylines" % (name, len(lines)))
        pts = points(lines[0])
        if len(pts) < (20 if case == "demo" else 2):
            fail("series '%s' has only %d points" % (name, len(pts)))
        if not all(0 <= x <= width and 0 <= y <= height for x, y in pts):
            fail("series '%s' leaves the page" % name)
    for element in root.iter():
        if element.tag == NS + "text" and not 0 <= float(element.get("y", "1")) <= height:
            fail("the text '%s' is off the page" % text_of(element))

    beacons = beacon_labels(root)
    marks = beacon_labels(root, "marks")
    check_beacon_labels(beacons + marks)
    rows = cab_rows(root)

    if case == "demo":
        # A stop coil and a release coil; Ps brakes once in between and the train stands once.
        names = [text for _, text, _, _ in beacons]
        if names != ["Ps stop coil 80", "Ps release coil 103"]:
            fail("the beacons are named %s" % names)
        # The module's pattern, exactly: it falls from the coil and the brake begins where the
        # train runs more than 1 km/h over it; the target it brakes towards is named.
        mark_names = sorted(text for _, text, _, _ in marks)
        if mark_names != ["Ps long target A", "Ps: 90.00 > 88.99 + 1", "key 3 (reset)"]:
            fail("the marks are %s" % mark_names)
        permitted = group(root, "permitted").findall(NS + "polyline")
        if len(permitted) != 1 or len(points(permitted[0])) < 20:
            fail("the permitted speed is not one curve of the pattern")
        target_x = [x for x, text, _, _ in marks if text == "Ps long target A"][0]
        if not beacons[0][0] < target_x < beacons[1][0]:
            fail("the long target is not marked between the coils")
        braking = group(root, "braking").findall(NS + "rect")
        if len(braking) != 1:
            fail("%d braking stretches drawn, expected 1" % len(braking))
        coil_x, release_x = beacons[0][0], beacons[1][0]
        band_x = float(braking[0].get("x"))
        if not band_x > coil_x:
            fail("the braking starts before the stop coil")
        stands = group(root, "stands").findall(".//" + NS + "rect")
        if len(stands) != 1:
            fail("%d stops marked, expected 1" % len(stands))
        if not float(stands[0].get("x")) > band_x:
            fail("the stop is marked before the braking")
        # The pattern lamp is lit from the stop coil to the release coil; the brake lamp from
        # the braking on; the chimes start once each at the coils.
        expected = ["Ps supervising lamp 1 \u00b7 panel 11", "Ps supervising lamp 2 \u00b7 panel 12",
                    "Ps pattern lamp \u00b7 panel 13", "Ps approach warning lamp \u00b7 panel 14",
                    "Ps brake lamp \u00b7 panel 15", "Ps pattern chime \u00b7 sound 10",
                    "Ps warning chime \u00b7 sound 11", "Ps clear chime \u00b7 sound 12", "Ps brake sound \u00b7 sound 13"]
        if list(rows) != expected:
            fail("the cab rows are %s" % list(rows))
        lit = rows["Ps pattern lamp \u00b7 panel 13"].findall(NS + "rect")
        if len(lit) != 1 or lit[0].get("class") != "lit":
            fail("the pattern lamp is not one lit stretch")
        left, right = float(lit[0].get("x")), float(lit[0].get("x")) + float(lit[0].get("width"))
        if not (abs(left - coil_x) < 3 and abs(right - release_x) < 3):
            fail("the pattern lamp is lit from %.1f to %.1f, not from the coil to the release" % (left, right))
        chimes = rows["Ps pattern chime \u00b7 sound 10"].findall(NS + "path")
        if len(chimes) != 1 or chimes[0].get("class") != "once":
            fail("the pattern chime does not start once")
        if len(rows["Ps warning chime \u00b7 sound 11"].findall(NS + "path")) != 2:
            fail("the warning chime does not start twice")
        # The default bar scale: 140 km/h at 60, so 120 km/h shows as 119.
        for label in ("train position (m)", "speed (km/h)", "train speed", "limit bar", "Ps coil",
                      "emergency brake", "driver's key", "key 3 (reset)", "one bar step = 2.33 km/h", "119 km/h",
                      "train stands", "stands 772.3 m", "lamp blinking", "sound starts once"):
            if label not in texts:
                fail("no text '%s'" % label)
    elif case == "three-systems":
        names = [text for _, text, _, _ in beacons]
        for name in ("P limit 70 km/h in 300 m", "Ps stop coil 80", "Sn signal at stop", "Ps release coil 103",
                     "P stop target in 500 m"):
            if name not in names:
                fail("no beacon named '%s' (%s)" % (name, names))
        for name in ("Ps pattern lamp \u00b7 panel 13", "P active lamp \u00b7 panel 6", "Sn alarm lamp \u00b7 panel 1",
                     "P bell \u00b7 sound 4", "Sn reset-wait tone A \u00b7 sound 21"):
            if name not in rows:
                fail("no cab row '%s'" % name)
        for label in ("Ps coil", "P transponder", "Sn beacon", "Systems on: Ps, P, Sn"):
            if label not in texts:
                fail("no text '%s'" % label)
    elif case == "p-zone-sn":
        # The cookbook's recipe: an Sn beacon inside a P zone does nothing, the one after the P
        # end rings the alarm.
        names = [text for _, text, _, _ in beacons]
        if names != ["P at proceed (release)", "Sn signal at stop", "P ends here", "Sn signal at stop"]:
            fail("the beacons are named %s" % names)
        alarm = rows["Sn alarm lamp \u00b7 panel 1"].findall(NS + "rect")
        if len(alarm) != 1 or abs(float(alarm[0].get("x")) - beacons[3][0]) > 3:
            fail("the Sn alarm lamp is not lit once, at the beacon after the P end")
        zone = rows["P active lamp \u00b7 panel 6"].findall(NS + "rect")
        if len(zone) != 1 or abs(float(zone[0].get("x")) - beacons[0][0]) > 3:
            fail("the P active lamp is not lit from the P transponder on")
    elif case == "long-drive":
        # 30 km: the plot widens (at most 2.5 m a pixel) rather than squeezing its labels.
        if width < 30000 / 2.5:
            fail("a drive of 30 km is drawn %.0f px wide" % width)
        if len(beacons) != 40 or len(marks) != 10:
            fail("%d beacons and %d marks labelled, expected 40 and 10" % (len(beacons), len(marks)))
    elif case == "sn-only":
        if any(g.get("id") == "limit" for g in root.iter(NS + "g")):
            fail("a limit line is drawn with only Sn on")
        for label in ("No limit line", "Sn signal at stop", "Sn alarm lamp \u00b7 panel 1"):
            if label not in texts:
                fail("no text '%s'" % label)
        if "limit bar" in " ".join(text_of(t) for t in group(root, "legend").iter(NS + "text")):
            fail("the legend names a limit bar with only Sn on")
        # The second alarm is not confirmed: the alarm lamp blinks in the emergency.
        if not rows["Sn alarm lamp \u00b7 panel 1"].findall(".//*[@class='blinking']"):
            fail("the Sn alarm lamp is never shown blinking")
        if len(group(root, "braking").findall(NS + "rect")) != 1:
            fail("not one braking stretch (the emergency)")
    elif case == "eb":
        # Ps (on by default) and EB, which trips: the subtitle names both, the cause is EB's.
        for label in ("Systems on: Ps, EB.", "EB: no driver activity"):
            if label not in texts:
                fail("no text '%s'" % label)
    else:
        fail("unknown case " + case)


if __name__ == "__main__":
    main()
