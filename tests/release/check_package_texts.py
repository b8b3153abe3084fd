#!/usr/bin/env python3
"""Checks the release's texts as tools/package-docs.py writes them, without the win32 build
(tools/check-release.py checks the same in the zip):

- the Markdown these texts use becomes the HTML a browser shows (a table of cases);
- every shipped page well formed, its pictures inline, its links leading inside the package;
  README.txt and Corvane.ini with Windows line ends; no shipped text (pages, README.txt,
  Corvane.ini, scenarios) with a developer's command, folder, source file or note;
- the recording steps work as written: the shipped Corvane.ini holds `Record=0` once in
  [DATA], and the readmes and the user guide say to change it to `Record=1` (a second line
  would be ignored); the driver sends the recording, the DLL's version from its properties and
  what was expected, not the output of a corvane-sim.exe the driver does not have.

usage: check_package_texts.py
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools"))
check_release = __import__("check-release")
package_docs = check_release.package_docs

PICTURE = {"p.png": b"\x89PNG"}

# Markdown -> what the page must hold for it.
CONVERSIONS = [
    ("# Title `x`\n\n## Title `x`\n", ['<h1 id="title-x">Title <code>x</code></h1>', '<h2 id="title-x-1">']),
    ("## The drive report (`--report FILE.html`)\n", ['id="the-drive-report---report-filehtml"']),
    ("| A | B |\n|---|---|\n| `a \\| b` | [c](cookbook.html#x) |\n\nAfter.\n",
     ["<td><code>a | b</code></td>", '<td><a href="cookbook.html#x">c</a></td>', "<p>After.</p>"]),
    ("- one\n  two\n- three:\n\n      code <b>\n\n- four\n",
     ["<ul>\n<li><p>one two</p></li>", "<pre><code>code &lt;b&gt;</code></pre>", "<li><p>four</p></li>"]),
    ("- one\n  two\n- three\n\nAfter.\n", ["<ul>\n<li>one two</li>\n<li>three</li>\n</ul>\n<p>After.</p>"]),
    ("1. **a** and ![P](p.png)\n",
     ["<ol>", "<strong>a</strong>", '<img src="data:image/png;base64,iVBORw==" alt="P">']),
    ("Text\n\n    $ corvane-sim x\n    output\n", ["<p>Text</p>", "<pre><code>$ corvane-sim x\noutput</code></pre>"]),
]


def section(text, title):
    """The words under the heading TITLE, up to the next heading of its level or above."""
    heading = re.search(r"^(#+) " + re.escape(title) + r"$", text, re.MULTILINE)
    if not heading:
        return None
    rest = text[heading.end():]
    end = re.search(r"^#{1,%d} " % len(heading.group(1)), rest, re.MULTILINE)
    return re.sub(r"\s+", " ", rest[:end.start() if end else len(rest)].replace("`", ""))


def main():
    problems = []
    for markdown, wanted in CONVERSIONS:
        page = package_docs.Page(PICTURE).blocks(markdown.split("\n"))
        problems += [f"conversion of {markdown!r}: no {part!r} in {page!r}" for part in wanted if part not in page]

    files = package_docs.texts("0.0 build test")
    # The programs and the licence, which package-docs does not write, for the links.
    files.update({name: b"" for name in ("Corvane.dll", "corvane-sim.exe", "LICENSE")})
    check_release.check_texts(files, problems)
    check_release.check_pages(files, problems)

    ini = files["Corvane.ini"].decode("utf-8")
    data = ini[ini.index("[DATA]"):]
    if re.findall(r"^Record\s*=.*$", data, re.MULTILINE) != ["Record=0\r"]:
        problems.append("Corvane.ini: [DATA] does not hold the one line Record=0")
    for path in ("package/README.md", "docs/user-guide.md", "README.md"):
        with open(os.path.join(ROOT, path), encoding="utf-8") as f:
            steps = section(f.read(), "Reporting a problem")
        if steps is None:
            problems.append(f"{path}: no section 'Reporting a problem'")
            continue
        for words, why in (("change Record=0 to Record=1", "the step that records"),
                           ("Details", "the DLL's version from its properties"),
                           ("expected", "what was expected"), ("Corvane-records", "the recording")):
            if words not in steps:
                problems.append(f"{path}, Reporting a problem: {why} is not asked for ('{words}')")
        if re.search(r"[Aa]dd (the line )?Record=1 to", steps):
            problems.append(f"{path}, Reporting a problem: says to add Record=1 beside the shipped Record=0")
        if "--version" in steps:
            problems.append(f"{path}, Reporting a problem: asks the driver for corvane-sim's --version")

    for problem in problems:
        print("check_package_texts:", problem, file=sys.stderr)
    if not problems:
        print(f"release texts: {len(files)} files, {len(CONVERSIONS)} conversions as expected")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
