#!/usr/bin/env python3
"""Checks that CHANGELOG.md's newest released section is the version the build carries.

    check_changelog.py CHANGELOG.md VERSION

The first "## [X.Y...]" heading that is not [Unreleased] must name VERSION (project(VERSION) in
CMakeLists.txt). Exits 1 saying what it found otherwise.
"""
import re
import sys


def newest_release(text):
    for match in re.finditer(r"^## \[([^\]]+)\]", text, re.MULTILINE):
        if match.group(1) != "Unreleased":
            return match.group(1)
    return None


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    with open(argv[1], encoding="utf-8") as changelog:
        newest = newest_release(changelog.read())
    if newest != argv[2]:
        print(f"{argv[1]}: the newest released section is {newest!r}, but project(VERSION) is {argv[2]!r}: "
              f"move the Unreleased items into a section [{argv[2]}], or set the version", file=sys.stderr)
        return 1
    print(f"{argv[1]}: newest release {newest}, as project(VERSION)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
