#!/usr/bin/env python3
"""Holds the settings documents of the release against the module.

    check_ini_docs.py CORVANE-SIM SAMPLE GUIDE

SAMPLE is the sample Corvane.ini of the release, GUIDE the user guide with its table of keys.

- The sample is one [DATA] section of comment lines and KEY=VALUE lines, with no comment after
  a value (the sample must not teach the mistake it warns about) and no '#' (so that a script
  can carry it).
- Its keys are the keys the module writes for a fresh INI file (and those of READ_ONLY_KEYS), in
  the same order, each with the module's default value; every key that the module reads has a
  comment line "Default X" before it that names that value.
- Loaded by the module, it gives the defaults: what Dispose writes back holds every key with its
  default, and every comment line of the sample is still there.
- The user guide's table (rows "| Key | Default | ...", several keys in one cell separated by
  commas) names every key once, with the module's default.
"""
import os
import re
import subprocess
import sys
import tempfile

WRITTEN_ONLY_KEYS = {"Version", "OutputLogSn", "OutputLogP", "OutputLogPs"}
# Keys the module reads but does not write back, with their defaults: they belong in the sample
# (and the guide's table) but are not among the keys Dispose writes, so they are left out of the
# comparisons of what Dispose writes.
READ_ONLY_KEYS = {"Record": "0"}


def run(sim, script):
    """The `# ini` lines that Dispose leaves, from a run of SCRIPT."""
    with tempfile.NamedTemporaryFile("w", suffix=".scn", delete=False) as f:
        f.write(script)
    try:
        result = subprocess.run([sim, f.name], capture_output=True, text=True)
    finally:
        os.unlink(f.name)
    if result.returncode != 0:
        raise SystemExit(f"corvane-sim failed ({result.returncode}): {result.stderr.strip()}")
    return [line[len("# ini "):] for line in result.stdout.splitlines() if line.startswith("# ini ")]


def key_values(lines):
    """The KEY=VALUE lines, without the keys of READ_ONLY_KEYS."""
    pairs = []
    for line in lines:
        if "=" in line and not line.startswith(";") and not line.startswith("["):
            key, value = line.split("=", 1)
            if key.strip() not in READ_ONLY_KEYS:
                pairs.append((key.strip(), value.strip()))
    return pairs


def same_value(key, found, default):
    if key in WRITTEN_ONLY_KEYS:
        return found == default
    try:
        return float(found) == float(default)
    except ValueError:
        return False


def main(argv):
    if len(argv) != 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    sim, sample_path, guide_path = argv[1], argv[2], argv[3]
    with open(sample_path, encoding="utf-8") as f:
        sample = f.read().splitlines()
    problems = []

    # The file's form.
    sections = [line for line in sample if line.startswith("[")]
    if sections != ["[DATA]"]:
        problems.append(f"expected one section [DATA], found {sections}")
    for number, line in enumerate(sample, 1):
        if "#" in line:
            problems.append(f"line {number} holds a '#'")
        if "=" in line and not line.startswith(";") and (";" in line or line != line.strip()):
            problems.append(f"line {number}: a comment or blanks after the value: {line!r}")

    # Keys, order and defaults.
    defaults = key_values(run(sim, "load\ndispose\n"))
    sample_pairs = key_values(sample)
    if [k for k, _ in sample_pairs] != [k for k, _ in defaults]:
        problems.append(f"keys {[k for k, _ in sample_pairs]}, expected the module's {[k for k, _ in defaults]}")
    default_of = dict(defaults)
    default_of.update(READ_ONLY_KEYS)
    sample_keys = [line.split("=", 1)[0].strip() for line in sample if "=" in line and not line.startswith(";")]
    for key in READ_ONLY_KEYS:
        if sample_keys.count(key) != 1:
            problems.append(f"{key} should appear once in the sample, found {sample_keys.count(key)}")
    for line in sample:
        if "=" in line and not line.startswith(";"):
            key, value = (part.strip() for part in line.split("=", 1))
            if key in READ_ONLY_KEYS and not same_value(key, value, READ_ONLY_KEYS[key]):
                problems.append(f"{key}={value}, but the module's default is {READ_ONLY_KEYS[key]}")
    for key, value in sample_pairs:
        if key in default_of and not same_value(key, value, default_of[key]):
            problems.append(f"{key}={value}, but the module's default is {default_of[key]}")

    # The "Default X" comment before each key that the module reads.
    comment = []
    for line in sample:
        if line.startswith(";"):
            comment.append(line)
            continue
        if "=" in line:
            key = line.split("=", 1)[0]
            if key not in WRITTEN_ONLY_KEYS and key in default_of:
                named = re.search(r"Default (-?[0-9.]*[0-9])", " ".join(comment))
                if not named:
                    problems.append(f"{key}: no 'Default X' in its comment")
                elif not same_value(key, named.group(1), default_of[key]):
                    problems.append(f"{key}: the comment says Default {named.group(1)}, the module's is {default_of[key]}")
        comment = []

    # The module reads it as the defaults and keeps its comments.
    script = "".join(f"ini-line {line}\n" for line in sample if line.strip()) + "load\ndispose\n"
    written = run(sim, script)
    if key_values(written) != defaults:
        problems.append(f"loaded and written back: {key_values(written)}, expected the defaults {defaults}")
    comments = [line for line in sample if line.startswith(";")]
    if [line for line in written if line.startswith(";")] != comments:
        problems.append("comment lines of the sample are not all kept by Dispose")

    # The user guide's table.
    with open(guide_path, encoding="utf-8") as f:
        rows = [[cell.strip() for cell in line.strip().strip("|").split("|")]
                for line in f if line.startswith("|")]
    listed, guide_problems = [], []
    for row in rows:
        keys = [k.strip() for k in row[0].split(",")]
        if len(row) < 2 or not all(k in default_of for k in keys):
            continue
        for key in keys:
            listed.append(key)
            if not same_value(key, row[1], default_of[key]):
                guide_problems.append(f"{key} has default {row[1]}, the module's is {default_of[key]}")
    if sorted(listed) != sorted(default_of):
        guide_problems.append(f"the table lists {listed}, expected each of {list(default_of)} once")

    for path, found in ((sample_path, problems), (guide_path, guide_problems)):
        for problem in found:
            print(f"{path}: {problem}", file=sys.stderr)
    problems += guide_problems
    if not problems:
        print(f"{sample_path}, {guide_path}: {len(sample_pairs)} keys with the module's defaults; "
              "the sample reads back unchanged")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
