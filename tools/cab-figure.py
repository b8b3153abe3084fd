#!/usr/bin/env python3
"""Draws docs/cab-wiring.svg: the panel elements and sounds of the cab by index, laid out as
the cab's indicator groups.

    python3 tools/cab-figure.py            # rewrites docs/cab-wiring.svg
    python3 tools/cab-figure.py --check    # exit 1 if docs/cab-wiring.svg is not what it draws

The groups below are the one source of the figure; keep them in step with docs/cab-wiring.md
(the names are those of src/core/cab_elements.h, which corvane-sim's event log uses).
"""
import sys
from pathlib import Path
from xml.sax.saxutils import escape

# Each group: title, when the module writes it, colour, and its items. An item is
# (kind, index, name, note): kind "lamp" (a panel element with 0 or 1), "bar" (a panel
# element with a value), "loop" (a sound played looping: 0 on, -10000 off), "once" (a sound
# started once: 1, then 2), "in" (read from another component, never written).
GROUPS = [
    ("Sn", "written every frame", "#2f6fb0", [
        ("lamp", "panel 0", "Sn normal lamp", "off while key 0 is held"),
        ("lamp", "panel 1", "Sn alarm lamp", "blinks 375 ms / 375 ms in Sn emergency"),
        ("loop", "sound 0", "Sn alarm bell", "alarm and emergency"),
        ("loop", "sound 1", "Sn awaiting-reset sound", "until key 1"),
        ("once", "sound 20", "Sn confirmation chime", "alarm confirmed"),
        ("once", "sound 21", "Sn reset-wait tone A", "every 500 ms while awaiting reset"),
        ("once", "sound 22", "Sn reset-wait tone B", "250 ms after tone A"),
    ]),
    ("P", "PEnabled not 0; all dark while flag 53 is set", "#b0502f", [
        ("lamp", "panel 2", "P in-service lamp", "P switched on"),
        ("lamp", "panel 3", "P pattern approach lamp", "speed at the approach curve"),
        ("lamp", "panel 4", "P override lamp", "key 4"),
        ("lamp", "panel 5", "P brake lamp", "P brakes (service or emergency)"),
        ("lamp", "panel 6", "P active lamp", "P zone or a limit held"),
        ("once", "sound 4", "P bell", "each change of a P lamp (not West 2 variant)"),
        ("once", "sound 6", "P emergency alarm", "P emergency begins (PEnabled 1)"),
        ("loop", "sound 7", "P override warning", "while the override is on"),
        ("once", "sound 2", "P chime stroke A", "West 1, or West 2 with the variant on"),
        ("once", "sound 23", "P chime stroke B", "alternates with A: 1.5 s braking, 4 s approach"),
    ]),
    ("Ps", "PsEnabled not 0", "#3d8b3d", [
        ("lamp", "panel 11", "Ps supervising lamp 1", "Ps on and not cut out"),
        ("lamp", "panel 12", "Ps supervising lamp 2", "same as lamp 1"),
        ("lamp", "panel 13", "Ps pattern lamp", "a target, slot or fixed limit is armed"),
        ("lamp", "panel 14", "Ps approach warning lamp", "5 s before the curve"),
        ("lamp", "panel 15", "Ps brake lamp", "emergency brake until key 3"),
        ("once", "sound 10", "Ps pattern chime", "pattern lamp lights"),
        ("once", "sound 11", "Ps warning chime", "approach warning on or off"),
        ("once", "sound 12", "Ps clear chime", "last pattern cleared"),
        ("once", "sound 13", "Ps brake sound", "Ps brakes; stopped by key 3"),
    ]),
    ("EB", "EBEnabled = 1", "#8a5fb0", [
        ("lamp", "panel 10", "EB lamp", "alarm after 60 s, and tripped"),
        ("loop", "sound 3", "EB alarm", "with the lamp"),
    ]),
    ("Bars", "written every frame", "#555555", [
        ("bar", "panel 18", "speed bar", "BarFullNumber x km/h / BarFullGauge"),
        ("bar", "panel 19", "limit bar", "governing limit, same scale, at most full"),
    ]),
    ("Status flags", "ATCdisplay not 0; read back next frame", "#a08020", [
        ("lamp", "panel 52", "status flag 52", "digit 0 of the status word"),
        ("lamp", "panel 53", "status flag 53", "digit 1, or panel 59: holds P and Sn reset"),
        ("lamp", "panel 54", "status flag 54", "panel 71 = 2 and panel 54 set"),
        ("lamp", "panel 57", "status flag 57", "digit 2"),
        ("lamp", "panel 58", "status flag 58", "digit 3, unless 57"),
        ("lamp", "panel 59", "status flag 59", "digit 4"),
        ("lamp", "panel 70", "status flag 70", "digit 5"),
        ("bar", "panel 71", "status flag 71", "digit 6 exactly 1, unless 70; 2 with flag 54"),
    ]),
    ("From other components", "read, never written", "#777777", [
        ("in", "sound 24", "status word", "decimal digits give the flags"),
        ("in", "panel 60", "status limit x 10", "with flag 59 and ATCdisplay < 0"),
        ("in", "panel 61, 62", "limit from sound 23", "either not 0, flag 59 clear"),
        ("in", "panel 67", "limit", "with panel 59 set, or when above 0"),
    ]),
    ("Start-up", "written every frame", "#555555", [
        ("loop", "sound 8", "start-up sound 8", "0 in the first frame, then 2"),
    ]),
]

# Placement of the groups: columns of groups, top to bottom.
COLUMNS = [["Sn", "EB", "Bars", "Start-up"], ["P", "From other components"], ["Ps", "Status flags"]]

COLUMN_WIDTH = 370
ROW_HEIGHT = 30
HEADER_HEIGHT = 44
GAP = 16
MARGIN = 20
TOP = 64


def icon(kind, x, y, colour):
    """A small symbol for the kind of element, centred at (x, y)."""
    if kind == "lamp":
        return f'<circle cx="{x}" cy="{y}" r="7" fill="{colour}" stroke="#222" stroke-width="1"/>'
    if kind == "bar":
        return (f'<rect x="{x - 9}" y="{y - 5}" width="18" height="10" fill="none" stroke="#222"/>'
                f'<rect x="{x - 9}" y="{y - 5}" width="11" height="10" fill="{colour}"/>')
    if kind == "in":
        return (f'<path d="M {x - 9} {y} L {x + 3} {y} M {x - 1} {y - 5} L {x + 5} {y} L {x - 1} {y + 5}" '
                f'fill="none" stroke="#222" stroke-width="1.6"/>')
    speaker = (f'<path d="M {x - 9} {y - 3} h 4 l 5 -5 v 16 l -5 -5 h -4 z" fill="{colour}" stroke="#222" '
               f'stroke-width="0.8"/>')
    if kind == "loop":
        return speaker + (f'<path d="M {x + 3} {y - 5} a 6 6 0 0 1 0 10 M {x + 6} {y - 8} a 10 10 0 0 1 0 16" '
                          f'fill="none" stroke="#222" stroke-width="1.2"/>')
    return speaker + f'<path d="M {x + 3} {y - 4} a 5 5 0 0 1 0 8" fill="none" stroke="#222" stroke-width="1.2"/>'


def group_svg(group, x, y):
    title, when, colour, items = group
    height = HEADER_HEIGHT + ROW_HEIGHT * len(items) + 8
    out = [
        f'<rect x="{x}" y="{y}" width="{COLUMN_WIDTH}" height="{height}" rx="8" fill="#fbfbf8" '
        f'stroke="{colour}" stroke-width="2"/>',
        f'<rect x="{x}" y="{y}" width="{COLUMN_WIDTH}" height="{HEADER_HEIGHT - 6}" rx="8" fill="{colour}"/>',
        f'<text x="{x + 12}" y="{y + 17}" class="title">{escape(title)}</text>',
        f'<text x="{x + 12}" y="{y + 32}" class="when">{escape(when)}</text>',
    ]
    for n, (kind, index, name, note) in enumerate(items):
        row_y = y + HEADER_HEIGHT + n * ROW_HEIGHT + ROW_HEIGHT // 2
        out.append(icon(kind, x + 22, row_y, colour))
        out.append(f'<text x="{x + 40}" y="{row_y - 2}" class="index">{escape(index)}</text>')
        out.append(f'<text x="{x + 118}" y="{row_y - 2}" class="name">{escape(name)}</text>')
        out.append(f'<text x="{x + 118}" y="{row_y + 10}" class="note">{escape(note)}</text>')
    return out, height


def legend(x, y):
    entries = [("lamp", "lamp: 0 or 1"), ("bar", "value"), ("loop", "sound looping: 0 on, -10000 off"),
               ("once", "sound once: 1, then 2"), ("in", "read only")]
    out = []
    for kind, text in entries:
        out.append(icon(kind, x + 10, y, "#bbbbbb"))
        out.append(f'<text x="{x + 26}" y="{y + 4}" class="note">{escape(text)}</text>')
        x += 40 + 5.4 * len(text)
    return out


def draw():
    by_title = {group[0]: group for group in GROUPS}
    assert sorted(by_title) == sorted(t for column in COLUMNS for t in column), "every group placed once"
    body = []
    bottom = 0
    for c, column in enumerate(COLUMNS):
        x = MARGIN + c * (COLUMN_WIDTH + GAP)
        y = TOP
        for title in column:
            shapes, height = group_svg(by_title[title], x, y)
            body += shapes
            y += height + GAP
        bottom = max(bottom, y)
    width = 2 * MARGIN + len(COLUMNS) * COLUMN_WIDTH + (len(COLUMNS) - 1) * GAP
    height = bottom + 12
    head = [
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
        f'viewBox="0 0 {width} {height}" font-family="sans-serif">',
        '<style>.title{font-size:14px;font-weight:bold;fill:#fff}.when{font-size:11px;fill:#fff}'
        '.index{font-size:12px;font-weight:bold;fill:#222}.name{font-size:12px;fill:#222}'
        '.note{font-size:10px;fill:#555}.caption{font-size:16px;font-weight:bold;fill:#222}</style>',
        f'<rect width="{width}" height="{height}" fill="#ffffff"/>',
        f'<text x="{MARGIN}" y="26" class="caption">Corvane cab wiring: panel and sound elements by index</text>',
    ]
    return "\n".join(head + legend(MARGIN, 46) + body + ["</svg>"]) + "\n"


def main():
    target = Path(__file__).resolve().parent.parent / "docs" / "cab-wiring.svg"
    svg = draw()
    if sys.argv[1:] == ["--check"]:
        if not target.exists() or target.read_text() != svg:
            print(f"{target} is out of date: run python3 tools/cab-figure.py", file=sys.stderr)
            return 1
        return 0
    if sys.argv[1:]:
        print(__doc__, file=sys.stderr)
        return 2
    target.write_text(svg)
    return 0


if __name__ == "__main__":
    sys.exit(main())
