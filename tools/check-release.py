#!/usr/bin/env python3
"""Checks the release package that tools/release.sh built.

    check-release.py [BUILD [DIST]]     (default: build/win32 and dist, from the repository)

The zip DIST/Corvane-<version>-win32.zip (version: project(VERSION) as the build configured it)
must hold exactly the release's files in one folder Corvane-<version>-win32/: Corvane.dll
byte for byte BUILD/Corvane.dll (the module the tests check), a 32-bit x86 module that is
stripped and carries the version resource of that version; corvane-sim.exe byte for byte
BUILD/corvane-sim.exe, also 32-bit; every other file byte for byte its source in the
repository; and every relative link of the shipped documents must lead to a shipped file.
`cmake --install BUILD` must install the same files. Exits 1 with every difference found.
"""
import hashlib
import os
import re
import struct
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pe_version  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
I386 = 0x14C
DOCS = ["user-guide.md", "driver-keys.md", "beacons.md", "cookbook.md", "cab-wiring.md", "cab-wiring.svg", "corvane-sim.md",
        "demo-chart.png", "report-distance.png", "report-time.png", "report-sweep.png"]


def project_version(build):
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as cache:
        for line in cache:
            if line.startswith("CMAKE_PROJECT_VERSION:"):
                return line.split("=", 1)[1].strip()
    raise SystemExit(f"check-release: no project version in {build}/CMakeCache.txt (configure the win32 preset)")


def expected_files(build):
    """Path in the package -> the file it must equal."""
    files = {
        "Corvane.dll": os.path.join(build, "Corvane.dll"),
        "corvane-sim.exe": os.path.join(build, "corvane-sim.exe"),
        "Corvane.ini": os.path.join(ROOT, "package", "Corvane.ini"),
        "LICENSE": os.path.join(ROOT, "LICENSE"),
        "CHANGELOG.md": os.path.join(ROOT, "CHANGELOG.md"),
    }
    for doc in DOCS:
        files[f"docs/{doc}"] = os.path.join(ROOT, "docs", doc)
    scenarios = os.path.join(ROOT, "scenarios")
    for folder, _, names in os.walk(scenarios):
        for name in names:
            if name.endswith(".scn"):
                path = os.path.join(folder, name)
                files["scenarios/" + os.path.relpath(path, scenarios).replace(os.sep, "/")] = path
    return files


def digest(data):
    return hashlib.sha256(data).hexdigest()


def check_tree(label, contents, expected, problems):
    """CONTENTS: path -> bytes as found in the zip or the install folder."""
    for path in sorted(set(expected) - set(contents)):
        problems.append(f"{label}: {path} is missing")
    for path in sorted(set(contents) - set(expected)):
        problems.append(f"{label}: {path} should not be there")
    for path in sorted(set(contents) & set(expected)):
        with open(expected[path], "rb") as source:
            wanted = source.read()
        if digest(contents[path]) != digest(wanted):
            problems.append(f"{label}: {path} differs from {os.path.relpath(expected[path], ROOT)} "
                            f"(sha256 {digest(contents[path])[:16]} against {digest(wanted)[:16]})")


def check_module(label, data, version, problems):
    try:
        header = pe_version.headers(data)
        if header["machine"] != I386 or header["magic"] != 0x10B:
            problems.append(f"{label}: not a 32-bit x86 module")
        if header["symbol_count"] != 0 or any(s.startswith(".debug") or s.startswith("/") for s in header["sections"]):
            problems.append(f"{label}: not stripped (symbols or debug sections: {header['sections']})")
        if label.endswith(".dll"):
            problems.extend(f"{label}: {p}" for p in pe_version.differences(pe_version.parse(data), version))
    except (pe_version.FormatError, struct.error) as error:
        problems.append(f"{label}: not a readable Windows module: {error}")


LINK = re.compile(r"\]\(([^)#\s]+)(?:#[^)]*)?\)")


def check_links(contents, problems):
    for path, data in sorted(contents.items()):
        if not path.endswith(".md"):
            continue
        for target in LINK.findall(data.decode("utf-8")):
            if re.match(r"^[a-z]+:", target):
                continue
            resolved = os.path.normpath(os.path.join(os.path.dirname(path), target)).replace(os.sep, "/")
            if resolved not in contents:
                problems.append(f"package: {path} links to {target}, which the package does not hold")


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
    version = project_version(build)
    top = f"Corvane-{version}-win32"
    package = os.path.join(dist, top + ".zip")
    if not os.path.isfile(package):
        print(f"check-release: {package} is missing (run tools/release.sh)", file=sys.stderr)
        return 1
    problems = []
    expected = expected_files(build)
    contents = zip_contents(package, top, problems)
    check_tree(os.path.basename(package), contents, expected, problems)
    for name in ("Corvane.dll", "corvane-sim.exe"):
        if name in contents:
            check_module(name, contents[name], version, problems)
    check_links(contents, problems)
    check_tree("cmake --install", installed_contents(build), expected, problems)

    for problem in problems:
        print("check-release:", problem, file=sys.stderr)
    if problems:
        return 1
    dll = digest(contents["Corvane.dll"])
    print(f"{os.path.relpath(package, ROOT)}: {len(contents)} files as listed, the same as cmake --install; "
          f"Corvane.dll is build/win32/Corvane.dll ({len(contents['Corvane.dll'])} bytes, sha256 {dll}), "
          f"version {version}, stripped")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
