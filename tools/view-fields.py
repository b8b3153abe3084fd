#!/usr/bin/env python3
"""Writes src/plugin/module_view_fields.h: every data member of every record the module's view
points to, in the order declared, for the view's layout identity (module_view_layout.h).

    python3 tools/view-fields.py            # write the header from the records
    python3 tools/view-fields.py --check    # exit 1 if the header is not what it writes

A member added to, removed from or moved in a record changes the list, and with it the identity
both the module and corvane-sim compute from their own records.
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
# The headers of the records the view points to (module_view_layout.h includes the same).
HEADERS = ["core/basics.h", "core/driver_controls.h", "core/status_flags.h", "ps/ps_state.h",
           "p/p_state.h", "sn/sn_state.h", "eb/eb_state.h", "cab/cab_state.h"]
OUTPUT = ROOT / "src/plugin/module_view_fields.h"

STRUCT = re.compile(r"\bstruct\s+(\w+)\s*\{(.*?)\n\};", re.S)
DECLARATION = re.compile(r"^\s*(?:[A-Za-z_][\w:]*\s+)+?([A-Za-z_]\w*(?:\s*\[[^\]]*\])?(?:\s*,\s*[A-Za-z_]\w*(?:\s*\[[^\]]*\])?)*)$")


def members(body):
    """The data members declared in a record's body, in order."""
    body = re.sub(r"//[^\n]*", "", body)
    names = []
    for statement in body.split(";"):
        statement = " ".join(statement.split())
        if not statement or "(" in statement or statement.startswith(("static ", "using ", "friend ")):
            continue
        match = DECLARATION.match(statement)
        if match is None:
            sys.exit(f"view-fields.py: cannot read the member declaration '{statement}'")
        names += [re.match(r"\w+", d.strip()).group(0) for d in match.group(1).split(",")]
    return names


def header_text():
    lines = []
    for header in HEADERS:
        source = (ROOT / "src" / header).read_text()
        for record, body in STRUCT.findall(source):
            lines += [f"    X({record}, {name})" for name in members(body)]
    joined = " \\\n".join(lines)
    return ("// Written by tools/view-fields.py from the records the module's view points to (a test checks\n"
            "// that it is up to date): X(RECORD, MEMBER) for every data member, in the order declared.\n"
            "#pragma once\n\n"
            "// clang-format off\n"
            f"#define CORVANE_VIEW_RECORD_FIELDS(X) \\\n{joined}\n"
            "// clang-format on\n")


def main():
    text = header_text()
    if sys.argv[1:] == ["--check"]:
        if OUTPUT.read_text() != text:
            print(f"{OUTPUT.relative_to(ROOT)} is not what tools/view-fields.py writes: run it", file=sys.stderr)
            return 1
        return 0
    OUTPUT.write_text(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
