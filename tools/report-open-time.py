#!/usr/bin/env python3
"""How long the drive report of a long drive takes to open: generates the drive
(tools/day-of-driving.py for HOURS, a twenty-minute drive of 72,000 frames by default), records
it with the module's flight recorder, writes the report of the drive's script and of the
recording with corvane-sim --report, opens each in headless Chromium from the file and prints
the page's size, the time from the start of the navigation to the page being ready (chart
drawn, cab and event log filled), best of RUNS openings, and the time a cursor move takes (the
arrow key, averaged over 20 moves). A measurement, not a test.

    /usr/bin/python3 tools/report-open-time.py [BUILD_DIR] [RUNS] [HOURS]   (defaults: build/linux 3 0.3333)
"""

import glob
import os
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "report"))
import browser  # noqa: E402


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "linux")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    hours = float(sys.argv[3]) if len(sys.argv) > 3 else 1 / 3
    sim, module = os.path.join(build, "corvane-sim"), os.path.join(build, "Corvane.so")
    with tempfile.TemporaryDirectory() as work:
        script = os.path.join(work, "drive.scn")
        drive = subprocess.run([sys.executable, os.path.join(ROOT, "tools", "day-of-driving.py"), str(hours)],
                               capture_output=True, text=True, check=True).stdout
        with open(script, "w") as out:
            out.write("ats-ini Record 1\n" + drive)
        subprocess.run([sim, "--module", module, "--keep", os.path.join(work, "run"), script],
                       stdout=subprocess.DEVNULL, check=True)
        recording = glob.glob(os.path.join(work, "run", "Corvane-records", "*.scn"))[0]
        pages = [("the drive's script", os.path.join(work, "drive.html"), script),
                 ("its recording", os.path.join(work, "recording.html"), recording)]
        driver = browser.open_browser()
        try:
            for what, page, source in pages:
                # Exit status 1 when a replay differs from the recording (records the recorder
                # lost): the page is written all the same, with the differences listed first.
                made = subprocess.run([sim, "--module", module, "--report", page, source], stderr=subprocess.DEVNULL)
                if made.returncode not in (0, 1):
                    sys.exit(f"corvane-sim --report exited with {made.returncode}")
                measure(driver, what, page, runs)
        finally:
            browser.close_browser(driver)


def measure(driver, what, page, runs):
    times = []
    for _ in range(runs):
        driver.get(browser.page_url(page))
        times.append(driver.execute_script("return performance.getEntriesByName('drive-report-ready')[0].startTime"))
    count = lambda css: driver.execute_script(f"return document.querySelectorAll('{css}').length")  # noqa: E731
    frames = driver.execute_script("return window.driveReport.state().frames")
    move = driver.execute_script("""document.getElementById('chart').focus();
        const start = performance.now();
        for (let k = 0; k < 20; k++) document.dispatchEvent(new KeyboardEvent('keydown', {key: 'ArrowRight'}));
        return (performance.now() - start) / 20;""")
    print(f"{what}: {frames} frames, {count('#log li')} event log lines, {count('#failures li')} failed "
          f"expectations: report {os.path.getsize(page) / 1e6:.2f} MB, ready {min(times) / 1000:.2f} s after the "
          f"navigation started (best of {runs}: " + ", ".join(f"{t / 1000:.2f}" for t in times) + f"), a cursor move {move:.0f} ms")

if __name__ == "__main__":
    main()
