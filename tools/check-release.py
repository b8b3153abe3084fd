#!/usr/bin/env python3
"""Checks the release package that tools/release.sh built.

    check-release.py [BUILD [DIST [BUILD64]]]
                     (default: build/win32, dist and build/win64, from the repository)

The zip DIST/Corvane-<version>-<build>-win32.zip (version: project(VERSION) as the build
configured it; build: the identity the build wrote, BUILD/generated/build-identity.txt) must
hold exactly the release's files in one folder of the same name: Corvane.dll byte for byte
BUILD/Corvane.dll (the module the tests check), a 32-bit x86 module that is stripped and
carries the version resource of that version and build; x64/Corvane.dll byte for byte
BUILD64/Corvane.dll, a 64-bit x86 module, stripped, with the same version resource;
corvane-sim.exe byte for byte
BUILD/corvane-sim.exe, also 32-bit, stripped and with its own version resource; README.txt and
Corvane.ini (with Windows line ends), the scenarios and the HTML pages as tools/package-docs.py
writes them from the repository's, without a Linux command or a developer's folder, source file
or note; every other file byte for byte its source in the repository; and the pages well formed
(a doctype, one title, elements closed in order, ids once), their pictures inline, and every
relative link and anchor leading to a shipped file and an id of its page. `cmake --install
BUILD` must install the same files. Exits 1 with every difference found.
"""
import hashlib
import html.parser
import os
import re
import struct
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pe_version  # noqa: E402

package_docs = __import__("package-docs")

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
I386 = 0x14C
AMD64 = 0x8664
# The modules and programs: the machine and optional-header magic each must have.
MODULES = {"Corvane.dll": (I386, 0x10B), "corvane-sim.exe": (I386, 0x10B), "x64/Corvane.dll": (AMD64, 0x20B)}
# What the shipped texts never hold: commands, folders and source files of the project's
# developers, Linux's names and signals, the Markdown sources the pages are made from.
DEVELOPER_WORDS = re.compile(r"build/|\b(?:tests|tools|src|sim|bench|fuzz|cmake|docs)/|regen|pe32|sudo|/dev/null"
                             r"|\.(?:cpp|h|py|sh|cmake|md)\b|\bSIG(?:TERM|HUP|INT|KILL|PIPE|SEGV)\b|Corvane\.so"
                             r"|\bLinux\b"
                             r"|\$ corvane-sim"
                             r"|\b(?:ctest|qemu|apt-get|chromium)\b")
# A corvane-sim command as typed on Linux: on Windows it is .\corvane-sim.exe in the package's folder.
LINUX_COMMAND = re.compile(r"(?<![\\\w.-])corvane-sim(?:\.exe)? +(?:--?\w|\S+\.scn)")


def project_version(build):
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as cache:
        for line in cache:
            if line.startswith("CMAKE_PROJECT_VERSION:"):
                return line.split("=", 1)[1].strip()
    raise SystemExit(f"check-release: no project version in {build}/CMakeCache.txt (configure the win32 preset)")


def build_identity(build):
    with open(os.path.join(build, "generated", "build-identity.txt"), encoding="utf-8") as f:
        return f.read().strip()


def expected_files(build, build64, naming):
    """Path in the package -> the bytes it must hold; NAMING: "2.21 build 27be962"."""
    paths = {
        "Corvane.dll": os.path.join(build, "Corvane.dll"),
        "x64/Corvane.dll": os.path.join(build64, "Corvane.dll"),
        "corvane-sim.exe": os.path.join(build, "corvane-sim.exe"),
        "LICENSE": os.path.join(ROOT, "LICENSE"),
    }
    files = {}
    for path, source in paths.items():
        with open(source, "rb") as f:
            files[path] = f.read()
    files.update(package_docs.texts(naming))
    return files


def check_texts(contents, problems):
    """README.txt and Corvane.ini in Windows line ends; no shipped text with a developer's
    command, folder or note (the pages' words and links as a browser shows them)."""
    for path in ("README.txt", "Corvane.ini"):
        data = contents.get(path, b"")
        if data.count(b"\n") != data.count(b"\r\n"):
            problems.append(f"package: {path} has line ends other than CRLF")
    for path, data in sorted(contents.items()):
        if path.endswith(".html"):
            lines = PageReader.read(data).words
        elif path in ("README.txt", "Corvane.ini") or path.endswith(".scn"):
            lines = enumerate(data.decode("utf-8").splitlines(), 1)
        else:
            continue
        for number, line in lines:
            if DEVELOPER_WORDS.search(line):
                problems.append(f"package: {path}:{number} speaks to the project's developers: {line.strip()}")
            elif LINUX_COMMAND.search(line):
                problems.append(f"package: {path}:{number} gives a command as typed on Linux: {line.strip()}")


def digest(data):
    return hashlib.sha256(data).hexdigest()


def check_tree(label, contents, expected, problems):
    """CONTENTS: path -> bytes as found in the zip or the install folder."""
    for path in sorted(set(expected) - set(contents)):
        problems.append(f"{label}: {path} is missing")
    for path in sorted(set(contents) - set(expected)):
        problems.append(f"{label}: {path} should not be there")
    for path in sorted(set(contents) & set(expected)):
        if digest(contents[path]) != digest(expected[path]):
            problems.append(f"{label}: {path} differs from what the release should hold "
                            f"(sha256 {digest(contents[path])[:16]} against {digest(expected[path])[:16]})")


def check_module(label, data, version, build, problems):
    machine, magic = MODULES[label]
    try:
        header = pe_version.headers(data)
        if header["machine"] != machine or header["magic"] != magic:
            problems.append(f"{label}: not a {'64' if machine == AMD64 else '32'}-bit x86 module")
        if header["symbol_count"] != 0 or any(s.startswith(".debug") or s.startswith("/") for s in header["sections"]):
            problems.append(f"{label}: not stripped (symbols or debug sections: {header['sections']})")
        problems.extend(f"{label}: {p}" for p in pe_version.differences(pe_version.parse(data), version, build,
                                                                    os.path.basename(label)))
    except (pe_version.FormatError, struct.error) as error:
        problems.append(f"{label}: not a readable Windows module: {error}")


class PageReader(html.parser.HTMLParser):
    """A shipped page read as a browser would: its elements' nesting, ids, links and pictures,
    and the words it shows, with their lines."""
    VOID = {"meta", "img", "br", "hr", "link", "input", "col", "wbr"}

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.open, self.faults, self.ids, self.links, self.words = [], [], set(), [], []
        self.doctype = False
        self.titles = 0

    @classmethod
    def read(cls, data):
        page = cls()
        page.feed(data.decode("utf-8"))
        page.close()
        for tag, line in page.open:
            page.faults.append(f"<{tag}> of line {line} is never closed")
        return page

    def handle_decl(self, decl):
        self.doctype = self.doctype or decl.lower() == "doctype html"

    def handle_starttag(self, tag, attrs):
        line = self.getpos()[0]
        for name, value in attrs:
            if name == "id":
                if value in self.ids:
                    self.faults.append(f"line {line}: id {value!r} twice")
                self.ids.add(value)
            elif name in ("href", "src"):
                self.links.append((line, name, value or ""))
        self.titles += tag == "title"
        if tag not in self.VOID:
            self.open.append((tag, line))

    def handle_endtag(self, tag):
        line = self.getpos()[0]
        if not self.open or self.open[-1][0] != tag:
            expected = f"</{self.open[-1][0]}>" if self.open else "nothing"
            self.faults.append(f"line {line}: </{tag}> where {expected} closes")
            return
        self.open.pop()

    def handle_data(self, data):
        line = self.getpos()[0]
        for k, text in enumerate(data.split("\n")):
            if text.strip():
                self.words.append((line + k, text))


def check_pages(contents, problems):
    """Every shipped page well formed (a doctype, one title, elements closed in order, ids once),
    its pictures inline, and every link inside the package leading to a file it holds, an anchor
    to an id of its page."""
    pages = {path: PageReader.read(data) for path, data in contents.items() if path.endswith(".html")}
    if not pages:
        problems.append("package: no HTML page of the documents")
    for path, page in sorted(pages.items()):
        if not page.doctype:
            problems.append(f"package: {path} lacks <!DOCTYPE html>")
        if page.titles != 1:
            problems.append(f"package: {path} has {page.titles} titles")
        problems.extend(f"package: {path}: {fault}" for fault in page.faults)
        for line, attribute, target in page.links:
            if attribute == "src":
                if not target.startswith("data:"):
                    problems.append(f"package: {path}:{line} shows a picture from a file, not inline: {target[:60]}")
                continue
            if re.match(r"^[a-z]+:", target):
                continue
            file, _, anchor = target.partition("#")
            resolved = path
            if file:
                resolved = os.path.normpath(os.path.join(os.path.dirname(path), file)).replace(os.sep, "/")
            if resolved not in contents:
                problems.append(f"package: {path}:{line} links to {target}, which the package does not hold")
            elif anchor and (resolved not in pages or anchor not in pages[resolved].ids):
                problems.append(f"package: {path}:{line} links to {target}, an anchor {resolved} does not have")


def zip_contents(path, top, problems):
    contents = {}
    with zipfile.ZipFile(path) as archive:
        for entry in archive.infolist():
            if entry.is_dir():
                continue
            if not entry.filename.startswith(top + "/"):
                problems.append(f"{os.path.basename(path)}: {entry.filename} lies outside {top}/")
                continue
            contents[entry.filename[len(top) + 1:]] = archive.read(entry)
    return contents


def installed_contents(build):
    with tempfile.TemporaryDirectory() as prefix:
        subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True, stdout=subprocess.DEVNULL)
        contents = {}
        for folder, _, names in os.walk(prefix):
            for name in names:
                path = os.path.join(folder, name)
                with open(path, "rb") as f:
                    contents[os.path.relpath(path, prefix).replace(os.sep, "/")] = f.read()
        return contents


def main(argv):
    build = os.path.abspath(argv[1] if len(argv) > 1 else os.path.join(ROOT, "build", "win32"))
    dist = os.path.abspath(argv[2] if len(argv) > 2 else os.path.join(ROOT, "dist"))
    build64 = os.path.abspath(argv[3] if len(argv) > 3 else os.path.join(ROOT, "build", "win64"))
    version = project_version(build)
    identity = build_identity(build)
    top = f"Corvane-{version}-{identity}-win32"
    package = os.path.join(dist, top + ".zip")
    if not os.path.isfile(package):
        print(f"check-release: {package} is missing (run tools/release.sh)", file=sys.stderr)
        return 1
    problems = []
    expected = expected_files(build, build64, f"{version} build {identity}")
    contents = zip_contents(package, top, problems)
    check_tree(os.path.basename(package), contents, expected, problems)
    for name in MODULES:
        if name in contents:
            check_module(name, contents[name], version, identity, problems)
    check_pages(contents, problems)
    check_texts(contents, problems)
    check_tree("cmake --install", installed_contents(build), expected, problems)

    for problem in problems:
        print("check-release:", problem, file=sys.stderr)
    if problems:
        return 1
    dll = digest(contents["Corvane.dll"])
    print(f"{os.path.relpath(package, ROOT)}: {len(contents)} files as listed, the same as cmake --install; "
          f"Corvane.dll is build/win32/Corvane.dll ({len(contents['Corvane.dll'])} bytes, sha256 {dll}), "
          f"x64/Corvane.dll is build/win64/Corvane.dll (sha256 {digest(contents['x64/Corvane.dll'])}), "
          f"version {version} build {identity}, stripped")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
