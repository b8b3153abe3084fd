#!/usr/bin/env python3
"""Writes the release's texts from the repository's: README.txt, the settings file and the
shipped docs.

    package-docs.py OUTDIR VERSION BUILD_IDENTITY_FILE    (the build's generated/build-identity.txt)

The release speaks to Windows users, the repository to its developers as well; both read the
same source, so there is one text to keep true:

- OUTDIR/README.txt is package/README.md as plain text with Windows line ends (CRLF), the
  version and build filled in for @VERSION_BUILD@;
- OUTDIR/Corvane.ini is package/Corvane.ini with Windows line ends;
- OUTDIR/docs/NAME.html is docs/NAME.md for each shipped document as an offline HTML page that
  a browser opens by double-click: its pictures inline (data: URIs), its links to the other
  shipped documents leading to their pages. What only the project's developers need is left
  out (between the lines <!-- developers --> and <!-- /developers -->), what only the release
  says is put in (a comment "<!-- windows" ... "-->" loses its marks), and every corvane-sim
  command line is written as on Windows:
  `build/linux/corvane-sim --check layouts/*.scn` becomes `.\\corvane-sim.exe --check layouts\\*.scn`;
- OUTDIR/docs/changelog.html is CHANGELOG.md's released sections, the same way.

The Markdown is the small part of it these texts use (headings, paragraphs, lists, tables,
indented code, code spans, links, pictures, bold), converted here with the standard library.
It stops with an error when a driver's key of src/core/driver_keys.h is not named in the texts
drivers read. Imported by tools/check-release.py, which checks the package's texts against it.
"""
import base64
import html
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SHIPPED_DOCS = ["user-guide.md", "driver-keys.md", "beacons.md", "cookbook.md", "cab-wiring.md", "corvane-sim.md"]
# The pictures the documents show, by their file names in docs/: put inline.
PICTURE_TYPES = {".png": "image/png", ".svg": "image/svg+xml"}
# The texts that name the driver's keys by what they do.
KEY_TEXTS = ["package/README.md", "docs/driver-keys.md", "docs/user-guide.md"]

DEVELOPERS = re.compile(r"^<!-- developers -->\n.*?^<!-- /developers -->\n", re.MULTILINE | re.DOTALL)
WINDOWS = re.compile(r"^<!-- windows\n(.*?)^-->\n", re.MULTILINE | re.DOTALL)
# A corvane-sim command: the program as built on Linux, or by its name; a command when it starts
# a code line (after a prompt, if any) or an inline code span.
COMMAND = re.compile(r"(?:build/linux/)?\bcorvane-sim(?:\.exe)?(?![\w.-])")
# A code span of a paragraph, which may run on to its next line.
CODE_SPAN = re.compile(r"`((?:[^`\n]|\n(?!\n))+)`")
SHIPPED_NAME = re.compile(r"\b(" + "|".join(re.escape(doc[:-3]) for doc in SHIPPED_DOCS) + r")\.md\b")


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
    # The documents ship as pages: NAME.md is NAME.html there.
    text = SHIPPED_NAME.sub(lambda m: m.group(1) + ".html", text)
    chunks = []  # [is a code block, its lines]
    for line in text.split("\n"):
        code = line.startswith("    ")
        if chunks and chunks[-1][0] == code:
            chunks[-1][1].append(line)
        else:
            chunks.append([code, [line]])
    lines = []
    for code, chunk in chunks:
        lines += windows_code_block(chunk) if code else CODE_SPAN.sub(
            lambda m: "`" + windows_code(m.group(1)) + "`", "\n".join(chunk)).split("\n")
    return "\n".join(lines)


def windows_code(code):
    """A code span as on Windows: a corvane-sim command, or a path of the package's scenarios."""
    if re.fullmatch(r"scenarios/[\w./*-]*", code):
        return code.replace("/", "\\")
    return windows_command(code)


# --- Markdown to HTML ---

HEADING = re.compile(r"^(#{1,6}) +(.*?) *#*$")
LIST_ITEM = re.compile(r"^(?:- |\d+\. )")
TABLE_RULE = re.compile(r"^\|?(?: *:?-+:? *\|)+ *:?-*:? *$")
# Inline: a code span, a picture, a link (its text may hold code spans), bold, an escaped mark.
INLINE = re.compile(r"(?P<code>`+)(?P<codetext>.+?)(?P=code)"
                    r"|!\[(?P<alt>[^\]]*)\]\((?P<src>[^)\s]+)\)"
                    r"|\[(?P<text>(?:`[^`]*`|[^\]])+)\]\((?P<href>[^)\s]+)\)"
                    r"|\*\*(?P<bold>.+?)\*\*"
                    r"|\\(?P<escaped>[\\`*_{}\[\]()#+\-.!|<>])")


def slug(title):
    """A heading's anchor as links write it: lower case, the words joined by '-', marks
    other than '-' and '_' left out (`--report FILE.html` gives --report-filehtml)."""
    text = re.sub(r"<[^>]+>", "", title).lower()
    text = re.sub(r"[^\w\- ]", "", html.unescape(text))
    return text.replace(" ", "-")


class Page:
    """One document's conversion: the pictures it may show, and the anchors its headings took."""

    def __init__(self, pictures):
        self.pictures = pictures  # file name in docs/ -> its bytes
        self.anchors = set()

    def anchor(self, text):
        """The heading's id: its slug, with -1, -2, ... after a slug the page already has."""
        name, count = slug(text), 0
        while name + (f"-{count}" if count else "") in self.anchors:
            count += 1
        name += f"-{count}" if count else ""
        self.anchors.add(name)
        return name

    def picture(self, name):
        data = self.pictures[name]
        kind = PICTURE_TYPES[os.path.splitext(name)[1]]
        return f"data:{kind};base64,{base64.b64encode(data).decode('ascii')}"

    def inline(self, text):
        out, at = [], 0
        for match in INLINE.finditer(text):
            out.append(html.escape(text[at:match.start()], quote=False))
            at = match.end()
            if match.group("code"):
                # In a table a code span writes its '|' as '\|'.
                out.append("<code>" + html.escape(match.group("codetext").strip().replace("\\|", "|"), quote=False)
                           + "</code>")
            elif match.group("src"):
                out.append(f'<img src="{self.picture(match.group("src"))}" alt="{html.escape(match.group("alt"))}">')
            elif match.group("href"):
                out.append(f'<a href="{html.escape(match.group("href"))}">{self.inline(match.group("text"))}</a>')
            elif match.group("bold"):
                out.append("<strong>" + self.inline(match.group("bold")) + "</strong>")
            else:
                out.append(html.escape(match.group("escaped"), quote=False))
        out.append(html.escape(text[at:], quote=False))
        return "".join(out)

    def table(self, rows):
        def cells(row):
            row = row.strip().removeprefix("|").removesuffix("|")
            return [cell.strip() for cell in re.split(r"(?<!\\)\|", row)]
        for row in rows[2:]:
            # A row that runs on into the next paragraph, or lacks a cell.
            if len(cells(row)) != len(cells(rows[0])):
                raise SystemExit(f"package-docs: a table row of {len(cells(row))} cells under a header of "
                                 f"{len(cells(rows[0]))}: {row}")
        head = "".join(f"<th>{self.inline(cell)}</th>" for cell in cells(rows[0]))
        body = "".join("<tr>" + "".join(f"<td>{self.inline(cell)}</td>" for cell in cells(row)) + "</tr>\n"
                       for row in rows[2:])
        return f"<table>\n<thead><tr>{head}</tr></thead>\n<tbody>\n{body}</tbody>\n</table>"

    def list_items(self, lines):
        """The items of a list starting at LINES[0]: (its lines, dedented), and the lines after it."""
        items, at = [], 0
        ordered = lines[0][0].isdigit()
        while at < len(lines) and LIST_ITEM.match(lines[at]) and lines[at][0].isdigit() == ordered:
            marker = LIST_ITEM.match(lines[at]).end()
            item = [lines[at][marker:]]
            at += 1
            while at < len(lines):
                line = lines[at]
                if not line.strip():
                    # A blank line: the item goes on where the next line is indented.
                    if at + 1 < len(lines) and lines[at + 1].startswith(" ") and lines[at + 1].strip():
                        item.append("")
                        at += 1
                        continue
                    break
                if LIST_ITEM.match(line) or HEADING.match(line) or line.startswith("|"):
                    break
                item.append(line[marker:] if line.startswith(" " * marker) else line.lstrip())
                at += 1
            items.append(item)
            # A blank line between two items of the same list.
            if at + 1 < len(lines) and not lines[at].strip() and LIST_ITEM.match(lines[at + 1]) \
                    and lines[at + 1][0].isdigit() == ordered:
                at += 1
        return ordered, items, lines[at:]

    def blocks(self, lines, tight=False):
        out = []
        while lines:
            line = lines[0]
            if not line.strip():
                lines = lines[1:]
            elif HEADING.match(line):
                level, title = HEADING.match(line).groups()
                text = self.inline(title)
                out.append(f'<h{len(level)} id="{self.anchor(text)}">{text}</h{len(level)}>')
                lines = lines[1:]
            elif line.startswith("    "):
                end = 0
                while end < len(lines) and (lines[end].startswith("    ") or not lines[end].strip()):
                    end += 1
                while not lines[end - 1].strip():
                    end -= 1
                code = "\n".join(row[4:] for row in lines[:end])
                out.append("<pre><code>" + html.escape(code, quote=False) + "</code></pre>")
                lines = lines[end:]
            elif line.startswith("|") and len(lines) > 1 and TABLE_RULE.match(lines[1]):
                end = 2
                while end < len(lines) and lines[end].startswith("|"):
                    end += 1
                out.append(self.table(lines[:end]))
                lines = lines[end:]
            elif LIST_ITEM.match(line):
                ordered, items, lines = self.list_items(lines)
                tag = "ol" if ordered else "ul"
                tight_items = all("" not in item for item in items)
                out.append(f"<{tag}>\n" + "\n".join("<li>" + self.blocks(item, tight_items) + "</li>" for item in items)
                           + f"\n</{tag}>")
            elif line.startswith("<!--"):
                end = next(k for k, row in enumerate(lines) if "-->" in row)
                lines = lines[end + 1:]
            else:
                end = 1
                while end < len(lines) and lines[end].strip() and not (
                        HEADING.match(lines[end]) or LIST_ITEM.match(lines[end]) or lines[end].startswith("|")
                        or lines[end].startswith("<!--")):
                    end += 1
                text = self.inline(" ".join(row.strip() for row in lines[:end]))
                out.append(text if tight else f"<p>{text}</p>")
                lines = lines[end:]
        return "\n".join(out)


STYLE = """body { font: 15px/1.5 "Segoe UI", Arial, sans-serif; color: #222;
       max-width: 60em; margin: 1em auto; padding: 0 1em; }
nav { font-size: 90%; border-bottom: 1px solid #ccc; padding-bottom: .5em; }
code { font-family: Consolas, "Courier New", monospace; background: #f3f3f3; padding: 0 .2em; }
pre { background: #f3f3f3; padding: .6em; overflow-x: auto; }
pre code { padding: 0; }
table { border-collapse: collapse; margin: .8em 0; }
th, td { border: 1px solid #ccc; padding: .3em .5em; vertical-align: top; text-align: left; }
img { max-width: 100%; border: 1px solid #ddd; }"""


def html_page(markdown, naming, pictures, nav):
    """MARKDOWN (a shipped text, as Windows users read it) as one HTML page; NAV: (page, title)
    of every shipped document, linked at the top."""
    page = Page(pictures)
    lines = markdown.split("\n")
    title = next(HEADING.match(line).group(2) for line in lines if HEADING.match(line))
    links = " · ".join(f'<a href="{name}">{html.escape(text)}</a>' for name, text in nav)
    return (f'<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n'
            f"<title>{html.escape(title.replace('`', ''))} · Corvane {html.escape(naming)}</title>\n"
            f"<style>\n{STYLE}\n</style>\n</head>\n<body>\n<nav>Corvane {html.escape(naming)}: {links}</nav>\n"
            f"{page.blocks(lines)}\n</body>\n</html>\n")


def shipped_scenario(text):
    """A scenario with the corvane-sim commands of its comments as typed on Windows."""
    lines = []
    for line in text.split("\n"):
        if line.startswith("#"):
            line = "#" + CODE_SPAN.sub(lambda m: "`" + windows_code(m.group(1)) + "`", windows_command(line[1:]))
        lines.append(line)
    return "\n".join(lines)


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


def released_changes(text):
    """CHANGELOG.md without its [Unreleased] section: the release is a version, and the changes
    since it are not in its notes."""
    return re.sub(r"^## \[Unreleased\]\n.*?(?=^## \[)", "", text, flags=re.MULTILINE | re.DOTALL)


def crlf(text):
    return text.replace("\r\n", "\n").replace("\n", "\r\n")


def texts(naming):
    """Path in the package -> its bytes, for every text this script writes; NAMING is the
    version and build, "2.21 build 27be962"."""
    check_key_names()
    files = {"README.txt": plain_text(read("package/README.md").replace("@VERSION_BUILD@", naming)),
             "Corvane.ini": crlf(read("package/Corvane.ini"))}
    sources = {f"docs/{doc[:-3]}.html": shipped_doc(read(f"docs/{doc}")) for doc in SHIPPED_DOCS}
    sources["docs/changelog.html"] = shipped_doc(released_changes(read("CHANGELOG.md")))
    for folder, _, names in os.walk(os.path.join(ROOT, "scenarios")):
        for name in sorted(names):
            if name.endswith(".scn"):
                path = os.path.relpath(os.path.join(folder, name), ROOT).replace(os.sep, "/")
                files[path] = shipped_scenario(read(path))
    pictures = {}
    for name in os.listdir(os.path.join(ROOT, "docs")):
        if os.path.splitext(name)[1] in PICTURE_TYPES:
            with open(os.path.join(ROOT, "docs", name), "rb") as f:
                pictures[name] = f.read()
    titles = [(os.path.basename(path), HEADING.match(text.split("\n", 1)[0]).group(2).replace("`", ""))
              for path, text in sources.items()]
    for path, text in sources.items():
        files[path] = html_page(text, naming, pictures, titles)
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
