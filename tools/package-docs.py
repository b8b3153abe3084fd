#!/usr/bin/env python3
"""Writes the release's texts from the repository's: README.txt and the shipped docs.

    package-docs.py OUTDIR VERSION BUILD_IDENTITY_FILE    (the build's generated/build-identity.txt)

The release speaks to Windows users, the repository to its developers as well; both read the
same source, so there is one text to keep true:

- OUTDIR/README.txt is package/README.md as plain text with Windows line ends (CRLF), the
  version and build filled in for @VERSION_BUILD@;
- OUTDIR/docs/NAME.md is docs/NAME.md for each shipped document, with what only the project's
  developers need left out (between the lines <!-- developers --> and <!-- /developers -->),
  what only the release says put in (a comment "<!-- windows" ... "-->" loses its marks), and
  every corvane-sim command line written as on Windows:
  `build/linux/corvane-sim --check layouts/*.scn` becomes `.\\corvane-sim.exe --check layouts\\*.scn`.

It stops with an error when a driver's key of src/core/driver_keys.h is not named in the texts
drivers read. Imported by tools/check-release.py, which checks the package's texts against it.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SHIPPED_DOCS = ["user-guide.md", "driver-keys.md", "beacons.md", "cookbook.md", "cab-wiring.md", "corvane-sim.md"]
# Shipped as they are.
SHIPPED_FILES = ["cab-wiring.svg", "demo-chart.png", "report-distance.png", "report-time.png", "report-sweep.png"]
# The texts that name the driver's keys by what they do.
KEY_TEXTS = ["package/README.md", "docs/driver-keys.md", "docs/user-guide.md"]

DEVELOPERS = re.compile(r"^<!-- developers -->\n.*?^<!-- /developers -->\n", re.MULTILINE | re.DOTALL)
WINDOWS = re.compile(r"^<!-- windows\n(.*?)^-->\n", re.MULTILINE | re.DOTALL)
# A corvane-sim command: the program as built on Linux, or by its name; a command when it starts
# a code line (after a prompt, if any) or an inline code span.
COMMAND = re.compile(r"(?:build/linux/)?\bcorvane-sim(?![\w.-])")
INLINE_CODE = re.compile(r"`([^`\n]+)`")


def windows_path(word):
    if word == "/dev/null":
        return "NUL"
    if "/" not in word or word.startswith("-"):
        return word
    return word.removeprefix("build/").replace("/", "\\")


def windows_command(line):
    """LINE with its corvane-sim command as typed on Windows (up to a # comment); other lines
    unchanged. The program's name alone is the file's name."""
    match = COMMAND.search(line)
    if not match or line[:match.start()].strip() not in ("", "$"):
        return line
    rest = line[match.end():]
    if not rest.strip():
        return line[:match.start()] + "corvane-sim.exe" + rest
    command, comment = (rest.split(" #", 1) + [None])[:2]
    command = " ".join(windows_path(word) for word in command.split(" "))
    line = line[:match.start()].replace("$ ", "> ") + ".\\corvane-sim.exe" + command
    return line if comment is None else line + " #" + comment


def windows_code_block(lines):
    """A code block's lines as on Windows: its commands (only those after a prompt when it has
    prompts: the other lines are what they print), and the module's file name."""
    prompted = any(line.lstrip().startswith(("$ ", "> ")) for line in lines)
    return [(windows_command(line) if not prompted or line.lstrip().startswith("$ ") else line)
            .replace("Corvane.so", "Corvane.dll") for line in lines]


def shipped_doc(text):
    text = DEVELOPERS.sub("", text)
    text = WINDOWS.sub(lambda m: m.group(1), text)
    lines, block = [], []
    for line in text.split("\n") + [""]:
        if line.startswith("    "):
            block.append(line)
            continue
        lines += windows_code_block(block)
        block = []
        lines.append(INLINE_CODE.sub(lambda m: "`" + windows_command(m.group(1)) + "`", line))
    return "\n".join(lines[:-1])


def plain_text(markdown):
    """Markdown as plain text: headings underlined, no code marks or link targets."""
    out = []
    for line in markdown.split("\n"):
        heading = re.match(r"^(#+) (.*)$", line)
        line = re.sub(r"\[([^\]]+)\]\([^)]+\)", r"\1", line)
        line = line.replace("`", "").replace("**", "")
        if heading:
            title = heading.group(2).replace("`", "")
            out += [title, ("=" if len(heading.group(1)) == 1 else "-") * len(title)]
        else:
            out.append(line)
    return "\r\n".join(out)


def read(path):
    with open(os.path.join(ROOT, path), encoding="utf-8") as f:
        return f.read()


def check_key_names():
    header = read("src/core/driver_keys.h")
    keys = re.findall(r'X\(\w+, (\d+), "([^"]+)"\)', header)
    if not keys:
        raise SystemExit("package-docs: no keys found in src/core/driver_keys.h")
    problems = [f"{path} does not name key {key} as {name!r}" for path in KEY_TEXTS
                for key, name in keys if name not in read(path)]
    if problems:
        raise SystemExit("package-docs: " + "; ".join(problems))


def version_build(version, identity_file):
    """ "2.21 build 27be962": VERSION and the identity the build wrote."""
    with open(identity_file, encoding="utf-8") as f:
        return f"{version} build {f.read().strip()}"


def texts(naming):
    """Path in the package -> its bytes, for every text this script writes; NAMING is the
    version and build, "2.21 build 27be962"."""
    check_key_names()
    files = {"README.txt": plain_text(read("package/README.md").replace("@VERSION_BUILD@", naming))}
    for doc in SHIPPED_DOCS:
        files[f"docs/{doc}"] = shipped_doc(read(f"docs/{doc}"))
    return {path: text.encode("utf-8") for path, text in files.items()}


def main(argv):
    if len(argv) != 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    for path, data in texts(version_build(argv[2], argv[3])).items():
        target = os.path.join(argv[1], path)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        old = None
        if os.path.exists(target):
            with open(target, "rb") as f:
                old = f.read()
        if old != data:
            with open(target, "wb") as f:
                f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
