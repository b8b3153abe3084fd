#!/usr/bin/env python3
"""Writes random corvane-sim scripts that drive the module through its decisions: random
settings, beacons of every kind the scenarios use (and random targets and limits) sent between
frames, speeds that rise and fall across the patterns, stops, roll-backs, clock steps short and
long, keys, handles and status inputs. Two builds of the module that must decide alike can be
run on the same scripts and their traces compared (tools/compare-modules.sh).

    tools/random-drives.py DIR [COUNT] [SEED]     (defaults: 40 scripts, seed 1)

Writes DIR/drive-NNN.scn; the same seed writes the same scripts.
"""

import os
import random
import sys

# Beacons as the scenarios send them: (type, signal, distance, optional).
CATALOG = [
    (-1, 0, 0, 0), (0, 0, 0, 0), (0, 1, 0, 25), (1, 0, 0, 0), (1, 1, 0, 0), (2, 0, 0, 0),
    (3, 0, 0, 0), (3, 0, 100, 0), (3, 0, 1000, 0), (3, 0, 300, 5), (3, 0, 500, 5), (3, 0, 900, 0),
    (3, 1, 0, 5), (3, 1, 100, 5), (4, 0, 0, 0), (4, 0, 30, 0), (5, 0, 0, 0), (5, 0, 20, 0),
    (6, 0, 0, 0), (7, 0, 0, 0), (7, 0, 0, 300070), (7, 0, 0, 45), (7, 0, 0, 60), (8, 0, 0, 0),
    (9, 0, 0, 0), (9, 0, 0, 100045), (9, 0, 0, 100070), (9, 0, 0, 400045), (9, 0, 0, 400080),
    (9, 1, 0, 10), (10, 0, 0, 0), (10, 0, 0, 400), (11, 0, 0, 0), (12, 0, 0, 0), (12, 0, 0, 45),
    (13, 0, 0, 0), (14, 0, 0, 0), (15, 0, 0, 0), (16, 0, 0, 0), (17, 0, 0, 0), (18, 0, 0, 0),
    (19, 0, 0, 0), (20, 0, 0, 0), (21, 0, 0, 0), (25, 0, 0, 0), (25, 0, 0, 1), (25, 0, 0, 5),
    (25, 0, 0, 6), (25, 0, 1030, 2), (26, 0, 0, 0), (50, 0, 0, 0), (50, 1, 0, 0), (55, 0, 0, 0),
    (60, 0, 0, 0), (61, 0, 0, 0), (61, 0, 0, 800), (61, 0, 0, 5000), (64, 0, 0, 0), (70, 0, 0, 0),
    (70, 0, 0, 80), (70, 0, 0, 85), (70, 0, 0, 90), (70, 0, 12.5, 80), (70, 1, 0, 103),
    (70, 1, 0, 85), (70, 1, 0, 90), (71, 0, 0, 0),
]

SETTINGS = {
    "SnEnabled": [0, 1, 2],
    "PEnabled": [0, 1, 2, 2],
    "PsEnabled": [0, 1, 1, 1],
    "EBEnabled": [0, 1],
    "PsMaxspeed": [100, 120, 160],
    "Speedmeter": [10, 15, 25],
    "Psdecelerate": [0.3, 1.5, 2.5, 3.0],
    "Pdecelerate": [1.8, 2.5, 3.5],
    "Margin": [0, 10, 30],
    "West": [0, 1, 2],
    "ATCdisplay": [-1, 0, 1],
}


def random_beacon(rng):
    kind = rng.random()
    if kind < 0.55:
        return rng.choice(CATALOG)
    # A target or limit of its own: a P limit pair (7 to 10: distance in thousands, speed), a Ps
    # slot (9, 15), a P stop target (3), a Ps fixed limit (70), a gradient (0).
    beacon_type = rng.choice([3, 3, 7, 8, 9, 9, 10, 12, 15, 25, 70, 70, 0])
    speed = rng.choice([0, 5, 10, 25, 45, 60, 70, 80, 95, 110])
    if beacon_type in (7, 8, 9, 10):
        return (beacon_type, rng.choice([0, 0, 1]), 0, rng.choice([0, 1, 2, 4, 8]) * 100000 + speed)
    if beacon_type == 3:
        return (3, rng.choice([0, 1]), rng.choice([0, 60, 300, 900]), rng.choice([0, 5, 9]))
    if beacon_type == 0:
        return (0, rng.choice([0, 1]), 0, rng.choice([0, 15, 25, 35, -25, 10]))
    if beacon_type == 25:
        return (25, 0, rng.choice([0, 300, 1030]), rng.choice([0, 1, 2, 5, 6]))
    return (beacon_type, rng.choice([0, 0, 1]), rng.choice([0, 0, 12.5]), speed)


def script(rng, number):
    out = ["# random drive %d" % number]
    for key, values in SETTINGS.items():
        if rng.random() < 0.8:
            out.append("ini %s %s" % (key, rng.choice(values)))
    out += ["load", "vehicle 8 %d" % rng.choice([2, 6]), "initialize %d" % rng.choice([0, 0, 1, 2]),
            "reverser 1"]
    t = 0
    v = 0.0
    for _ in range(rng.randint(20, 40)):
        for _ in range(rng.choice([0, 1, 1, 2, 3])):
            out.append("beacon %d %d %g %d" % random_beacon(rng))
        roll = rng.random()
        if roll < 0.08:
            key = rng.choice([0, 1, 2, 3, 4])
            out += ["keydown %d" % key, "keyup %d" % key]
        elif roll < 0.14:
            out.append("brake %d" % rng.choice([0, 0, 2, 6, 8, 9]))
        elif roll < 0.18:
            out.append("power %d" % rng.choice([0, 2, 5]))
        elif roll < 0.21:
            element = rng.choice([52, 53, 54, 57, 58, 59, 61, 62, 67, 70, 71])
            out.append("panel %d %d" % (element, rng.choice([0, 0, 1, 2, 45])))
        elif roll < 0.23:
            out.append("sound 24 %d" % rng.choice([0, 1, 10, 100, 10000, 1000000]))
        elif roll < 0.25:
            out.append("dooropen" if rng.random() < 0.5 else "doorclose")
        # A stretch of frames: the speed ramps to a new value, now and then stops or rolls back.
        shape = rng.random()
        if shape < 0.1:
            target = 0.0
        elif shape < 0.13:
            target = -rng.uniform(0.5, 8.0)
        else:
            target = rng.uniform(3.0, 130.0)
        step = rng.choice([16, 17, 17, 33, 100, 500])
        count = rng.randint(5, 300 if step < 100 else 30)
        end = t + step * count
        out.append("frames %d %d %d %.3f %.3f" % (t + step, end, step, v, target))
        t, v = end, target
    out.append("dispose")
    return "\n".join(out) + "\n"


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 40
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    os.makedirs(folder, exist_ok=True)
    for n in range(count):
        with open(os.path.join(folder, "drive-%03d.scn" % n), "w") as f:
            f.write(script(rng, n))


if __name__ == "__main__":
    main()
