#!/usr/bin/env python3
"""Writes a corvane-sim scenario of one day of simulated driving (24 hours at 60 frames per
second, about 5.2 million frames) with every system switched on.

A stopping train runs a line of stations a few kilometres apart. Every section between two
stations carries the beacons of all four systems: an Sn speed check, a time-gate pair, a
timing gate and an alarm that the driver confirms; a Ps speed-limit slot, a long target, a stop
target from a beacon pair and their release; a P zone with its stop target, a P limit, the
release and the P end. The driver acknowledges the vigilance device at least every half
minute, starts gently past the stop target, runs at 60 km/h and brakes to stop at the station.
The protection watches all the way but never has to brake: the run is one long normal day.

    tools/day-of-driving.py [HOURS] > day.scn      (default: 24)
"""

import sys

STEPS = (17, 17, 16)  # frame intervals in turn: 60 frames per second on average
ACCEL, DECEL, EMERGENCY, POWER_NOTCHES = 3.0, 3.5, 4.5, 5  # the train model
BRAKE_NOTCHES, CHECK_NOTCH, STOP_NOTCH = 8, 6, 4
CRUISE_KMH = 60.0
DWELL_MS = 30000
EB_CHUNK_M = 450.0  # at most 27 s at cruise between two acknowledgements


class Script:
    def __init__(self, hours):
        self.end_ms = int(hours * 3600 * 1000)
        self.lines = []
        self.places = []
        self.t = 0  # estimated host clock, ms
        self.drives = 0

    def step(self):
        s = STEPS[self.drives % len(STEPS)]
        self.drives += 1
        return s

    def place(self, x, beacon_type, signal, distance, optional):
        self.places.append("place %.2f %d %d %.1f %d" % (x, beacon_type, signal, distance, optional))

    def drive(self, step, condition, estimate_ms):
        self.lines.append("drive %d until %s" % (step, condition))
        self.t += estimate_ms


def braking_distance(v, step, notch):
    """Distance run from the frame that sees the brake handle move: one frame still at v (the
    train follows the command of the frame before), then the service brake of NOTCH."""
    decel = DECEL * notch / BRAKE_NOTCHES * step / 1000.0
    x = v / 3600.0 * step
    ms = step
    while v > 0.0:
        v = max(0.0, v - decel)
        x += v / 3600.0 * step
        ms += step
    return x, ms


def accelerate(v, step, notch, until):
    """Frames of power NOTCH from v until UNTIL(distance, speed) holds: the distance, the time
    and the speed reached."""
    gain = ACCEL * notch / POWER_NOTCHES * step / 1000.0
    x, ms = 0.0, 0
    while not until(x, v):
        v += gain
        x += v / 3600.0 * step
        ms += step
    return x, ms, v


def section(s, start_x, length):
    """One station-to-station section: the train stands at START_X and stops at START_X+LENGTH."""
    stop_x = start_x + length
    out = s.lines

    # Behind the last stop: P release (the stop id of a run is 9), Ps release, P end.
    s.place(start_x + 1.0, 3, 1, 5.0, 9)
    s.place(start_x + 30.0, 70, 1, 0.0, 103)
    s.place(start_x + 40.0, 25, 0, 0.0, 0)
    # Along the line: a time-gate pair run slower than the gate (while no Ps pattern is active,
    # or the pair would place a Ps stop target), an Sn speed check, a Ps speed-limit slot of
    # 70 km/h, a timing gate of 5 s over 300 m.
    s.place(start_x + 150.0, 55, 0, 0.0, 0)
    s.place(start_x + 170.0, 55, 0, 0.0, 0)
    s.place(start_x + 200.0, 9, 0, 0.0, 75)
    s.place(start_x + 400.0, 70, 1, 0.0, 90)
    s.place(start_x + 405.0, 15, 0, 0.0, 70)
    s.place(start_x + 1400.0, 60, 0, 0.0, 0)
    s.place(start_x + 1700.0, 61, 0, 0.0, 5000)
    # Approaching the station: an Sn alarm, a P zone in which Sn works with the stop target
    # 30 m beyond the stop and a 65 km/h limit, the Ps long target and the Ps stop target 3 m
    # beyond the stop, placed by a beacon pair.
    alarm_x = stop_x - 1200.0
    s.place(alarm_x, 0, 0, 0.0, 0)
    s.place(stop_x - 1000.0, 25, 0, 1030.0, 2)
    s.place(stop_x - 900.0, 7, 0, 0.0, 65)
    s.place(stop_x - 800.0, 70, 0, 0.0, 80)
    s.place(stop_x - 393.0, 12, 0, 0.0, 0)
    s.place(stop_x - 383.0, 12, 0, 0.0, 0)

    # Gentle start past the stop target and its margin, then up to speed.
    out.append("brake 0")
    out.append("power 1")
    step = s.step()
    x, ms, v = accelerate(0.0, step, 1, lambda x, v: x >= 16.0)
    s.drive(step, "x>=%.2f" % (start_x + 16.0), ms)
    out.append("power %d" % POWER_NOTCHES)
    step = s.step()
    dx, ms, v = accelerate(v, step, POWER_NOTCHES, lambda x, v: v >= CRUISE_KMH)
    s.drive(step, "v>=%.1f" % CRUISE_KMH, ms)
    x += dx
    out.append("power 0")
    v += ACCEL * step / 1000.0 / 2  # the frame that still pulls, on average

    # Cruise, acknowledging the vigilance device on the way and confirming the Sn alarm.
    step = s.step()
    brake_dist, brake_ms = braking_distance(v, step, STOP_NOTCH)
    brake_x = stop_x - brake_dist - v / 3600.0 * step / 2
    marks = []
    m = start_x + x + EB_CHUNK_M
    while m < brake_x - 50.0:
        marks.append((m, "eb"))
        m += EB_CHUNK_M
    marks.append((alarm_x + 15.0, "sn"))  # the alarm sounds for about a second
    marks.sort()
    here = start_x + x
    for mark_x, what in marks:
        out.append("drive %d until x>=%.2f" % (step, mark_x))
        s.t += int((mark_x - here) / (v / 3600.0))
        here = mark_x
        if what == "eb":
            out.append("keydown 2")
            out.append("keyup 2")
        else:
            out.append("brake %d" % CHECK_NOTCH)
            out.append("keydown 0")
            out.append("keyup 0")
            out.append("brake 0")
            out.append("keydown 1")
            out.append("keyup 1")
    out.append("drive %d until x>=%.2f" % (step, brake_x))
    s.t += int((brake_x - here) / (v / 3600.0))

    # The stop and the dwell.
    out.append("brake %d" % STOP_NOTCH)
    s.drive(step, "stop", brake_ms)
    out.append("dooropen")
    s.drive(s.step(), "t>=%d" % (s.t + DWELL_MS), DWELL_MS)
    out.append("doorclose")
    return stop_x


def main():
    hours = float(sys.argv[1]) if len(sys.argv) > 1 else 24.0
    s = Script(hours)
    head = [
        "# One day of simulated driving, generated by tools/day-of-driving.py",
        "ini SnEnabled 1",
        "ini PEnabled 1",
        "ini PsEnabled 1",
        "ini EBEnabled 1",
        "ini ATCdisplay 1",
        "train %.1f %.1f %.1f %d" % (ACCEL, DECEL, EMERGENCY, POWER_NOTCHES),
        "load",
        "vehicle %d %d" % (BRAKE_NOTCHES, CHECK_NOTCH),
        "initialize",
        "reverser 1",
        "doorclose",
        "frame 0 0",
        "keydown 1",  # a run starts with Sn awaiting its reset
        "keyup 1",
    ]
    x = 0.0
    index = 0
    section_ms = 0
    while s.t + section_ms < s.end_ms:
        before = s.t
        length = 3000.0 + (index * 1237) % 5000
        x = section(s, x, length)
        section_ms = max(section_ms, s.t - before)
        index += 1
    s.lines.append("drive 16 until t>=%d" % s.end_ms)
    sys.stdout.write("\n".join(head + s.places + s.lines) + "\n")


if __name__ == "__main__":
    main()
