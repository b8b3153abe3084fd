#!/usr/bin/env python3
"""The drive report names as the cause of each brake the line of the call that set it.

    causes_test.py SIM MODULE WORK [RANDOM_DRIVES]

For every script (the demo, the cookbook's recipes, the scenarios, and RANDOM_DRIVES random
drives of tools/random-drives.py, 30 by default) the drive is recorded with the flight
recorder, so that every call to the module is a line of its own. The recording's report gives
the stretches of imposed braking and their causes. The recording is then replayed with an
`expect` after every call that reads each system's braking from the module's state (a braking
system fails it and says its value), and from those values this test works out on its own
which call set the braking of each system braking when the stretch began, finds the lines that
call wrote in the report's event log (a beacon's "-> " line, else the system's "why: " lines)
and checks that the cause is those lines and nothing else.
"""

import glob
import json
import os
import re
import subprocess
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

# The module's state that says a system brakes: the value that means service braking (None:
# none) and the one that means emergency braking.
BRAKING = {"Ps": ("ps.brake", None, 1), "P": ("p.brake", 1, 2), "Sn": ("sn.state", None, 1), "EB": ("eb.state", None, 1)}

# The first line the event log writes for each call of a recording; a frame writes none of
# its own.
LEADS = {"load": "module loaded", "vehicle": "vehicle:", "initialize": "Initialize(", "keydown": "driver:",
         "keyup": "driver:", "brake": "driver:", "power": "driver:", "reverser": "driver:", "horn": "driver:",
         "dooropen": "doors ", "doorclose": "doors ", "signal": "signal aspect", "beacon": "beacon type ",
         "version": "GetPluginVersion", "dispose": "Dispose", "panel": "host sets", "sound": "host sets"}


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, cwd=ROOT, **kw)


def record(sim, module, script, work):
    """The script driven with the flight recorder on: the path of its recording."""
    name = os.path.splitext(os.path.basename(script))[0]
    recorded = os.path.join(work, name + ".scn")
    with open(script) as source, open(recorded, "w") as out:
        out.write("ats-ini Record 1\n" + source.read())
    folder = os.path.join(work, name + ".run")
    subprocess.run(["rm", "-rf", folder], check=True)
    run([sim, "--module", module, "--keep", folder, recorded])
    found = glob.glob(os.path.join(folder, "Corvane-records", "*.scn"))
    return found[0] if len(found) == 1 else None


def report_data(sim, module, script, page):
    run([sim, "--module", module, "--report", page, script])
    with open(page) as f:
        text = f.read()
    found = re.search(r'<script type="application/json" id="drive-data">(.*?)</script>', text, re.S)
    if not found:
        fail(f"{script}: the report holds no data")
    return json.loads(found.group(1))["runs"][0]


def calls_and_braking(sim, module, recording, work):
    """The recording's calls in order ([kind, frame index before or at it]) and each system's
    braking level (0 none, 1 service, 2 emergency) after each call, read by expectations."""
    with open(recording) as f:
        lines = f.read().splitlines()
    probe, calls, line_of_call = [], [], {}
    frames = 0
    for text in lines:
        probe.append(text)
        word = text.split(" ", 1)[0]
        if word != "frame" and word not in LEADS:
            continue
        if word == "frame":
            frames += 1
        calls.append([word, frames - 1])
        if frames == 0:
            continue  # an expectation needs a frame before it: these calls are read at the first frame
        for system, (field, _, _) in BRAKING.items():
            probe.append(f"expect {field} == 0")
            line_of_call[len(probe)] = (len(calls) - 1, system)
    path = os.path.join(work, "probe.scn")
    with open(path, "w") as f:
        f.write("\n".join(probe) + "\n")
    values = [dict.fromkeys(BRAKING, 0) for _ in calls]
    for m in re.finditer(r"probe\.scn:(\d+): expected \S+ == 0, got (-?\d+)", run([sim, "--module", module, path]).stderr):
        call, system = line_of_call[int(m.group(1))]
        values[call][system] = int(m.group(2))
    levels = []
    for v in values:
        level = {}
        for system, (_, service, emergency) in BRAKING.items():
            level[system] = 2 if v[system] == emergency else 1 if v[system] == service else 0
        levels.append(level)
    return calls, levels


def lines_of_calls(calls, events, where):
    """The event log's lines of each call, walking both in order."""
    lead_of = lambda text: any(text.startswith(lead) for lead in LEADS.values())  # noqa: E731
    out, p = [], 0
    for kind, frame in calls:
        mine = []
        if kind != "frame":
            if p >= len(events) or not events[p][5].startswith(LEADS[kind]):
                fail(f"{where}: the event log has {events[p][5] if p < len(events) else 'nothing'!r} where a {kind} "
                     f"call's line was expected")
            mine.append(events[p][5])
            p += 1
        while p < len(events) and events[p][0] == max(frame, 0) and not lead_of(events[p][5]):
            mine.append(events[p][5])
            p += 1
        out.append(mine)
    return out


def account(lines, system):
    """What a call says of SYSTEM's braking: a beacon's "-> " line, else the system's reasons
    (those about a brake when there are any)."""
    arrows = [t[3:] for t in lines if t.startswith("-> ")]
    if arrows:
        return arrows
    reasons = [t[5:] for t in lines if t.startswith("why: ") and re.split(r"[ :]", t[5:], 1)[0] == system]
    braking = [t for t in reasons if "brake" in t]
    return braking or reasons


def check_script(sim, module, script, work):
    recording = record(sim, module, script, work)
    if recording is None:
        return 0  # nothing driven (a script that refuses, a stub module's script)
    data = report_data(sim, module, recording, os.path.join(work, "page.html"))
    if not data["interventions"]:
        return 0
    calls, levels = calls_and_braking(sim, module, recording, work)
    texts = lines_of_calls(calls, data["events"], script)
    checked = 0
    for onset, _, emergency, cause in data["interventions"]:
        # Each system's braking up to the onset's frame (its own call included) and the call
        # that last raised it.
        last = max(k for k, (kind, frame) in enumerate(calls) if kind == "frame" and frame == onset)
        level, raised = dict.fromkeys(BRAKING, 0), {}
        for k in range(last + 1):
            for system in BRAKING:
                if levels[k][system] > level[system]:
                    raised[system] = k
                # The frame forms its command before it drops a demand: the braking before it
                # counts as well.
                level[system] = max(levels[k][system], level[system]) if k == last else levels[k][system]
        wanted = 2 if emergency else 1
        imposers = [s for s in BRAKING if level[s] == wanted] or [s for s in BRAKING if level[s] > 0]
        if not imposers:
            fail(f"{script}: braking at frame {onset} with no system braking in the module's state")
        parts = []
        for system in sorted(imposers, key=lambda s: raised[s]):
            parts += account(texts[raised[system]], system)
        expected = "; ".join(parts)
        said = re.sub(r" \(at [-0-9.]+ km/h, [-0-9.]+ m\)$", "", cause)
        if said != expected:
            call = calls[raised[imposers[-1]]]
            WRONG.append(f"{script}: the braking from frame {onset} gives the cause\n  {said!r}\nbut the call that "
                         f"set it ({call[0]} after frame {call[1]}) wrote\n  {expected!r}")
        checked += 1
    return checked


WRONG = []


def main():
    sim, module, work = (os.path.abspath(a) for a in sys.argv[1:4])
    count = int(sys.argv[4]) if len(sys.argv) > 4 else 30
    os.makedirs(work, exist_ok=True)
    drives = os.path.join(work, "random")
    run([sys.executable, os.path.join(ROOT, "tools", "random-drives.py"), drives, str(count), "31"], check=True)
    scripts = [os.path.join(ROOT, "scenarios", "demo.scn")] + sorted(glob.glob(os.path.join(ROOT, "scenarios", "cookbook", "*.scn")))
    scripts += sorted(s for s in glob.glob(os.path.join(ROOT, "tests", "scenarios", "*.scn"))
                      if not os.path.basename(s).startswith("sim-stub-"))
    scripts += sorted(glob.glob(os.path.join(drives, "*.scn")))
    checked = sum(check_script(sim, module, s, work) for s in scripts)
    if WRONG:
        fail("\n".join(WRONG) + f"\n{len(WRONG)} of {checked} causes are not the line of the call that braked")
    if checked < 20:
        fail(f"only {checked} stretches of braking were checked")
    print(f"PASS: the causes of {checked} stretches of braking in {len(scripts)} drives")


if __name__ == "__main__":
    main()
