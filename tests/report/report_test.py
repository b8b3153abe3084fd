#!/usr/bin/env python3
"""The drive report in a real browser: corvane-sim --report writes the page, headless Chromium
opens it from the file (no server, no network) and the test works it as a user does.

    report_test.py SIM MODULE WORK CASE [--screenshots DIR]

CASE is one of:
  demo       scenarios/demo.scn: the cursor moved by the mouse to the brake onset shows the Ps
             brake lamp lit, brake command 9, the module's reason with its numbers and its
             governing pattern; a click on an event line moves the
             cursor there; the wheel and the keys zoom; the chart switches to time
  recording  the demo recorded by the module (Record=1) and the recording's report: the same
             cab at the brake onset
  sweep      scenarios/sweeps/ps-stop.scn over V=60:130:10: one page, every run selectable
  nonfinite  a host's infinite speeds: the page's data is JSON, the chart and the log work, and
             the cab says which values were infinite or not a number
  layout     the demo and three recipes at 800x600, 1400x900 and 1920x1080: nothing leaves the
             window or its pane, no text overflows its cell, no text of the chart is cut or
             overlaps another, and the keys' labels stay off the plot
  failures   a script whose expectations fail: listed first, marked, and a click on one moves
             the cursor to where it failed
With --screenshots the pages are also saved there as PNG (report-distance.png and
report-time.png of the demo, report-sweep.png, as in docs/). Exits 77 (skipped) when Chromium, chromedriver or Selenium is missing.
"""

import glob
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


def make_report(sim, module, args, page, statuses=(0,)):
    """corvane-sim --report PAGE ARGS, run in the source folder: scripts are named from there."""
    run = subprocess.run([sim, "--module", module, "--report", page] + args, capture_output=True, text=True, cwd=ROOT)
    check(run.returncode in statuses, f"corvane-sim {' '.join(args)} exited with {run.returncode}: {run.stderr}")
    check(run.stdout == "" or "--sweep" in args, "--report printed a trace: " + run.stdout[:200])
    return page


def record_demo(sim, module, work):
    """The demo driven with the flight recorder on: the module's own recording of it."""
    script = os.path.join(work, "recorded.scn")
    with open(os.path.join(ROOT, "scenarios", "demo.scn")) as source, open(script, "w") as out:
        out.write("ats-ini Record 1\n" + source.read())
    folder = os.path.join(work, "run")
    subprocess.run(["rm", "-rf", folder], check=True)
    run = subprocess.run([sim, "--module", module, "--keep", folder, script], capture_output=True, text=True)
    check(run.returncode == 0, "the recorded run failed: " + run.stderr)
    recordings = glob.glob(os.path.join(folder, "Corvane-records", "*.scn"))
    check(len(recordings) == 1, f"expected one recording, found {recordings}")
    return recordings[0]


class Page:
    def __init__(self, driver, path):
        from selenium.webdriver.common.by import By
        self.d, self.By = driver, By
        driver.get(browser.page_url(path))
        errors = [e for e in driver.get_log("browser") if e["level"] == "SEVERE"]
        check(not errors, f"the page reported errors: {errors}")
        check(self.js("return typeof window.driveReport") == "object", "the page's script did not run")

    def interventions(self):
        return self.js("return window.driveReport.interventions()")

    def js(self, code, *args):
        return self.d.execute_script(code, *args)

    def state(self):
        return self.js("return window.driveReport.state()")

    def one(self, css):
        return self.d.find_element(self.By.CSS_SELECTOR, css)

    def key(self, keys):
        from selenium.webdriver.common.action_chains import ActionChains
        ActionChains(self.d).send_keys(keys).perform()

    def point_at(self, frame):
        """The mouse moved over the chart to where FRAME is drawn."""
        from selenium.webdriver.common.action_chains import ActionChains
        at = self.js("return window.driveReport.pixelOf(arguments[0])", frame)
        chart = self.one("#chart")
        box = chart.rect
        ActionChains(self.d).move_to_element_with_offset(
            chart, int(round(at["x"] - box["x"] - box["width"] / 2)), int(round(at["y"] - box["y"] - box["height"] / 2))
        ).perform()

    def wheel_at(self, frame, clicks):
        """Turns the wheel over FRAME's place on the chart: up to zoom in."""
        self.js("""const p = window.driveReport.pixelOf(arguments[0]);
                   const c = document.getElementById('chart');
                   for (let k = 0; k < Math.abs(arguments[1]); k++)
                     c.dispatchEvent(new WheelEvent('wheel', {clientX: p.x, clientY: p.y, deltaY: arguments[1] > 0 ? -100 : 100,
                                                              bubbles: true, cancelable: true}));""", frame, clicks)


def brake_onset_cab(page, expect_cause):
    """Moves the cursor by the mouse to the first brake onset and checks the cab there."""
    onsets = page.js("return window.driveReport.interventions()")
    check(len(onsets) >= 1, "no intervention found")
    onset = onsets[0]
    check(onset["emergency"], "the demo's braking is not the emergency brake")
    whole = page.state()
    # Zoomed in around the onset until a pixel is less than a frame: the mouse can then
    # reach that very frame.
    page.wheel_at(onset["from"], 14)
    zoomed = page.state()
    check(zoomed["hi"] - zoomed["lo"] < (whole["hi"] - whole["lo"]) / 10, f"the wheel did not zoom in: {zoomed}")
    page.key("0")
    check(abs(page.state()["hi"] - whole["hi"]) < 1e-6, "0 did not show the whole drive")
    page.wheel_at(onset["from"], 14)
    page.point_at(onset["from"])
    check(page.state()["cursor"] == onset["from"], f"the cursor is at {page.state()['cursor']}, the onset at {onset['from']}")
    lamp = page.one('#lamps tr[data-panel="15"]')
    check("lit" in lamp.get_attribute("class").split(), "the Ps brake lamp is not lit: " + lamp.text)
    check("Ps brake lamp" in lamp.text and "panel 15" in lamp.text, "the lamp row is not named: " + lamp.text)
    check(page.one("#cmd-brake").get_attribute("data-value") == "9", "brake command: " + page.one("#cmd-brake").text)
    check("emergency notch 9" in page.one("#cmd-brake").text, "brake command text: " + page.one("#cmd-brake").text)
    cause = page.one("#cause").text
    check("Emergency brake imposed" in cause and expect_cause in cause, "the cause reads: " + cause)
    # The module's decisions there: the governing Ps pattern the train ran over, bold.
    pattern = page.one('#decisions tr[data-field="ps.pattern"]')
    check("Ps governing pattern" in pattern.text and "km/h" in pattern.text, "the governing pattern reads: " + pattern.text)
    check("governing" in pattern.get_attribute("class").split(), "the governing pattern is not marked")
    check("km/h" in page.one("#permitted").text, "the permitted speed reads: " + page.one("#permitted").text)
    # One frame before the onset the brake is not yet commanded.
    page.key("\ue012")  # arrow left
    check(page.one("#cmd-brake").get_attribute("data-value") == "0", "the frame before the onset has a brake command")
    check("No braking imposed" in page.one("#cause").text, "the frame before the onset has a cause")
    page.key("i")
    check(page.state()["cursor"] == onset["from"], "key I did not go to the intervention")
    return onset


def click_event_line(page, text):
    """Clicks the first event line holding TEXT: the cursor goes to its frame, the line lights."""
    lines = page.d.find_elements(page.By.CSS_SELECTOR, "#log li")
    line = next((li for li in lines if text in li.text), None)
    check(line is not None, "no event line with " + text)
    page.js("arguments[0].scrollIntoView({block: 'center'})", line)
    line.click()
    frame = page.js("return window.driveReport.lineFrame(arguments[0])", line)
    check(page.state()["cursor"] == frame, f"the cursor is at {page.state()['cursor']}, the line at frame {frame}")
    check("current" in line.get_attribute("class").split(), "the clicked line is not highlighted")
    return frame


def sounds_agree_with_the_log(page, data):
    """At every frame, a sound the cab column shows looping is one the event log last said plays
    continuously, and the other way round."""
    import re
    events = data["events"]
    # The log's word at each frame: element -> playing looping. A 0 the log tells of when the
    # 2 after it comes holds from the first frame, as the line says.
    looping, said = {}, []
    for e in events:
        found = re.search(r"\(sound (\d+) = 0 from the first frame", e[5])
        if found:
            looping[int(found.group(1))] = True
    k = 0
    for frame in range(data["frames"]):
        while k < len(events) and events[k][0] <= frame:
            found = re.search(r"\(sound (\d+) = (-?\d+)", events[k][5])
            if found:
                looping[int(found.group(1))] = "plays continuously" in events[k][5]
            k += 1
        said.append(dict(looping))
    cab = []
    for start in range(0, data["frames"], 2000):
        cab += page.js("return window.driveReport.sounds(arguments[0], arguments[1])", start,
                       min(start + 1999, data["frames"] - 1))
    for frame, row in enumerate(cab):
        for index, text in row:
            log = said[frame].get(index, False)
            check(log == (text == "looping"), f"at frame {frame} the cab shows sound {index} {text!r}, the event log "
                  f"says it {'plays continuously' if log else 'does not loop'}")


def page_data(path):
    import json
    import re
    with open(path) as f:
        text = f.read()
    return json.loads(re.search(r'<script type="application/json" id="drive-data">(.*?)</script>', text, re.S).group(1))


def case_demo(sim, module, work, shots):
    page = Page(browser.open_browser(), make_report(sim, module, ["scenarios/demo.scn"],
                                                    os.path.join(work, "demo.html")))
    try:
        # The module's reason, with the numbers it compared.
        brake_onset_cab(page, "over the pattern 88.99 km/h")
        sounds_agree_with_the_log(page, page_data(os.path.join(work, "demo.html"))["runs"][0])
        if shots:
            page.key("0")
            page.key("i")
            page.d.save_screenshot(os.path.join(shots, "report-distance.png"))
        stand = click_event_line(page, "train stands at")
        # The cursor moved by the keys highlights the line of its frame.
        page.key("\ue012")
        page.key("\ue014")
        check(page.state()["cursor"] == stand, "arrow keys did not move the cursor back and on")
        highlighted = [li.text for li in page.d.find_elements(page.By.CSS_SELECTOR, "#log li.current")]
        check(any("train stands at" in t for t in highlighted), f"highlighted: {highlighted}")
        # Filters: without Ps, no Ps line is shown.
        page.one('#filters input[data-bit="1"]').click()
        shown = [li.text for li in page.d.find_elements(page.By.CSS_SELECTOR, "#log li") if li.is_displayed()]
        check(shown and not any(" Ps " in " " + t for t in shown), "Ps lines remain with Ps filtered out")
        page.key("t")
        check(page.state()["axis"] == "t", "key T did not switch to time")
        if shots:
            page.d.save_screenshot(os.path.join(shots, "report-time.png"))
    finally:
        browser.close_browser(page.d)


def case_recording(sim, module, work, shots):
    recording = record_demo(sim, module, work)
    page = Page(browser.open_browser(), make_report(sim, module, [recording], os.path.join(work, "recording.html")))
    try:
        brake_onset_cab(page, "over the pattern 88.99 km/h")
        click_event_line(page, "Ps pattern lamp on")
    finally:
        browser.close_browser(page.d)


def case_sweep(sim, module, work, shots):
    args = ["--sweep", "V=60:130:10", "scenarios/sweeps/ps-stop.scn"]
    page = Page(browser.open_browser(), make_report(sim, module, args, os.path.join(work, "sweep.html"), (0, 1)))
    try:
        options = page.d.find_elements(page.By.CSS_SELECTOR, "#run option")
        check(len(options) == 8, f"{len(options)} runs on the page, 8 swept")
        from selenium.webdriver.support.ui import Select
        Select(page.one("#run")).select_by_index(7)
        check(page.state()["run"] == 7, "choosing a run did not show it")
        check("V = 130" in options[7].text, "the run is not labelled: " + options[7].text)
        page.js("document.getElementById('chart').focus()")  # the keys go to the chart, not the list
        brake_onset_cab(page, "Ps emergency brake: ")
        if shots:
            page.key("0")
            page.d.save_screenshot(os.path.join(shots, "report-sweep.png"))
    finally:
        browser.close_browser(page.d)


def case_failures(sim, module, work, shots):
    script = "tests/scenarios/check/expect-fail.scn"
    page = Page(browser.open_browser(), make_report(sim, module, [script], os.path.join(work, "failures.html"), (1,)))
    try:
        box = page.one("#failures")
        check(box.is_displayed(), "the failed expectations are not shown")
        # Listed first: above the chart and the log.
        check(box.rect["y"] < page.one("#chart").rect["y"], "the failures are not above the chart")
        items = box.find_elements(page.By.CSS_SELECTOR, "li")
        check(len(items) == 2 and "expect-fail.scn:4: expected brake == 1" in items[0].text, str([i.text for i in items]))
        items[1].click()
        t = page.js("return window.driveReport.timeOf(window.driveReport.state().cursor)")
        check(t == 100, f"the cursor is at {t} ms, the second failure at 100 ms")
        check(page.d.find_elements(page.By.CSS_SELECTOR, "#log li.failure"), "the failures are not in the event log")
    finally:
        browser.close_browser(page.d)


# A host that sends an infinite speed, then minus infinity (the odometer becomes infinite, then
# NaN), then goes on: the recorder writes these speeds as 1e39.
NON_FINITE = """ini PEnabled 2
load
vehicle 8 2
initialize
reverser 1
frame 0 0
frame 100 30
frame 200 1e39
frame 300 -1e39
frame 400 40
beacon 5 0 30 0
frame 500 40
frame 600 40
"""


def strict_json(text):
    def refuse(constant):
        raise ValueError(constant + " is not JSON")
    import json
    return json.loads(text, parse_constant=refuse)


def case_nonfinite(sim, module, work, shots):
    script = os.path.join(work, "nonfinite.scn")
    with open(script, "w") as out:
        out.write(NON_FINITE)
    path = make_report(sim, module, [script], os.path.join(work, "nonfinite.html"))
    with open(path) as f:
        text = f.read()
    import re
    data = strict_json(re.search(r'<script type="application/json" id="drive-data">(.*?)</script>', text, re.S).group(1))
    check(data["runs"][0]["frames"] == 7, "the page does not hold the seven frames")
    page = Page(browser.open_browser(), path)
    try:
        state = page.state()
        check(all(isinstance(state[k], (int, float)) and abs(state[k]) < 1e300 for k in ("lo", "hi"))
              and state["hi"] > state["lo"], f"the chart's range: {state}")
        check(len(page.d.find_elements(page.By.CSS_SELECTOR, "#log li")) > 10, "the event log is empty")
        page.js("document.getElementById('chart').focus()")
        page.key("\ue011")  # Home
        for key, speed, place in (("\ue014", "30.0 km/h", "0.8 m"), ("\ue014", "infinity km/h", "infinity m"),
                                  ("\ue014", "minus infinity km/h", "not a number (NaN) m")):
            page.key(key)
            at = page.one(".at").text
            check(speed in at and place in at, f"the cab reads {at!r}, not {speed} at {place}")
        check(page.interventions(), "the braking after the infinite speed is not shown")
        page.key("t")
        state = page.state()
        check(state["axis"] == "t" and state["hi"] > state["lo"], f"over time: {state}")
        errors = [e for e in page.d.get_log("browser") if e["level"] == "SEVERE"]
        check(not errors, f"the page reported errors: {errors}")
    finally:
        browser.close_browser(page.d)


# Boxes of the page that leave their pane or the window, and texts of the chart that overlap:
# [what, detail] for each.
LAYOUT_FAULTS = """
const faults = [], W = window.innerWidth;
const box = (e) => e.getBoundingClientRect();
if (document.documentElement.scrollWidth > W + 1) faults.push(["the page scrolls sideways", document.documentElement.scrollWidth + " > " + W]);
for (const id of ["run-choice", "controls", "chart", "cab", "log-box"]) {
  const e = document.getElementById(id);
  if (e && e.offsetParent !== null && (box(e).left < -1 || box(e).right > W + 1)) faults.push([id + " is off the window", JSON.stringify(box(e))]);
}
const title = document.querySelector("h1");
if (box(title).left < 0 || box(title).right > W + 1) faults.push(["the title is off the window", JSON.stringify(box(title))]);
const pane = box(document.getElementById("left"));
for (const e of document.querySelectorAll("#cab *")) {
  const r = box(e);
  if (r.width > 0 && (r.right > pane.right + 1 || r.left < pane.left - 1)) faults.push(["the cab's " + e.tagName + " leaves its pane", e.textContent.slice(0, 60) + " " + r.right + " > " + pane.right]);
}
for (const e of document.querySelectorAll("#cab table")) {
  for (const cell of e.querySelectorAll("td")) {
    if (cell.scrollWidth > cell.clientWidth + 1) faults.push(["a cell's text overflows it", cell.textContent]);
  }
}
const labels = window.driveReport.labels(), plot = window.driveReport.plot(), chart = box(document.getElementById("chart"));
labels.forEach((a, i) => {
  if (a.left < chart.left - 0.5 || a.right > chart.right + 0.5) faults.push(["a label is cut at the chart's edge", a.text]);
  if (a.kind === "key" && a.top < plot.bottom) faults.push(["a key's label is on the plot", a.text]);
  labels.slice(i + 1).forEach((b) => {
    if (a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom) faults.push(["labels overlap", a.text + " / " + b.text]);
  });
});
return faults;
"""


def case_layout(sim, module, work, shots):
    scripts = ["scenarios/demo.scn", "scenarios/cookbook/p-stop-overrun.scn", "scenarios/cookbook/sn-alarm.scn",
               "scenarios/cookbook/eb-vigilance.scn"]
    pages = [make_report(sim, module, [s], os.path.join(work, os.path.basename(s) + ".html")) for s in scripts]
    faults = []
    for width, height in ((800, 600), (1400, 900), (1920, 1080)):
        driver = browser.open_browser(width, height)
        try:
            for script, path in zip(scripts, pages):
                page = Page(driver, path)
                # At the opening cursor, at the end (every one-shot sound "silent (once at ...)"),
                # zoomed around the first brake, and over time.
                for step in ("", "\ue010", "i+++", "0t"):
                    if step:
                        page.js("document.getElementById('chart').focus()")
                        page.key(step)
                    # Two animation frames: what the page does on a change of size is done.
                    page.d.execute_async_script(
                        "const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(done))")
                    check(page.js("return window.scrollX") == 0, f"{script} at {width}x{height}: scrolled sideways")
                    for what, detail in page.js(LAYOUT_FAULTS):
                        faults.append(f"{script} at {width}x{height} after {step!r}: {what}: {detail}")
        finally:
            browser.close_browser(driver)
    check(not faults, "\n".join(faults[:40]) + f"\n({len(faults)} faults)")


CASES = {"demo": case_demo, "layout": case_layout, "nonfinite": case_nonfinite, "recording": case_recording, "sweep": case_sweep, "failures": case_failures}

if __name__ == "__main__":
    args = sys.argv[1:]
    shots = None
    if "--screenshots" in args:
        k = args.index("--screenshots")
        shots = os.path.abspath(args[k + 1])
        del args[k:k + 2]
    sim, module, work, case = args
    sim, module = os.path.abspath(sim), os.path.abspath(module)
    os.makedirs(work, exist_ok=True)
    CASES[case](sim, module, os.path.abspath(work), shots)
    print("PASS " + case)
