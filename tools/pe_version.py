#!/usr/bin/env python3
"""Reads a Windows module's version resource (what Windows shows in the file's properties).

    pe_version.py FILE                  prints the fixed version and every string of the resource
    pe_version.py FILE --expect VERSION checks it against VERSION (for example 2.21): file and
                                        product version, both as numbers and as text (the
                                        product version's text with "build ID"), and the
                                        product name; exits 1 with the differences otherwise

Imported by tools/check-release.py. Needs nothing beyond the Python standard library.
"""
import os
import struct
import sys

RT_VERSION = 16
FIXED_FILE_INFO_SIGNATURE = 0xFEEF04BD


class FormatError(Exception):
    pass


def _sections(data):
    if data[:2] != b"MZ":
        raise FormatError("not a Windows module (no MZ header)")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise FormatError("not a Windows module (no PE header)")
    machine, count, _, symbols_at, symbol_count, optional_size = struct.unpack_from("<HHIIIH", data, pe + 4)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (96 if magic == 0x10B else 112)
    table = optional + optional_size
    sections = []
    for i in range(count):
        name, virtual_size, rva, raw_size, raw_at = struct.unpack_from("<8sIIII", data, table + 40 * i)
        sections.append((name.rstrip(b"\0").decode("ascii", "replace"), rva, max(virtual_size, raw_size), raw_at))
    header = {"machine": machine, "symbol_table": symbols_at, "symbol_count": symbol_count, "magic": magic}
    return header, sections, directories


def headers(data):
    """Machine, COFF symbol table and section names of a module."""
    header, sections, _ = _sections(data)
    header["sections"] = [s[0] for s in sections]
    return header


def _offset(sections, rva):
    for _, start, size, raw_at in sections:
        if start <= rva < start + size:
            return raw_at + rva - start
    raise FormatError(f"RVA {rva:#x} lies in no section")


def _version_resource(data):
    _, sections, directories = _sections(data)
    rva, size = struct.unpack_from("<II", data, directories + 8 * 2)  # the resource directory
    if rva == 0 or size == 0:
        raise FormatError("no resources")
    root = _offset(sections, rva)

    def entries(directory):
        named, numbered = struct.unpack_from("<HH", data, directory + 12)
        for i in range(named + numbered):
            ident, target = struct.unpack_from("<II", data, directory + 16 + 8 * i)
            yield ident, target

    def first_leaf(target):
        while target & 0x80000000:
            target = next(entries(root + (target & 0x7FFFFFFF)), (None, None))[1]
            if target is None:
                raise FormatError("empty resource directory")
        data_rva, data_size = struct.unpack_from("<II", data, root + target)
        start = _offset(sections, data_rva)
        return data[start:start + data_size]

    for ident, target in entries(root):
        if ident == RT_VERSION:
            return first_leaf(target)
    raise FormatError("no version resource")


def _blocks(data, start, end):
    """The nested blocks of a version resource: (key, value bytes, value is text, children)."""
    while start + 6 <= end:
        length, value_length, is_text = struct.unpack_from("<HHH", data, start)
        if length == 0:
            break
        key_end = start + 6
        while data[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = data[start + 6:key_end].decode("utf-16-le")
        value_at = (key_end + 2 + 3) & ~3
        value_size = value_length * 2 if is_text else value_length
        value = data[value_at:value_at + value_size]
        children_at = (value_at + value_size + 3) & ~3
        yield key, value, is_text, (children_at, start + length)
        start = (start + length + 3) & ~3


def read(path):
    """The version resource of the module at PATH (see parse)."""
    with open(path, "rb") as f:
        return parse(f.read())


def parse(data):
    """The version resource of a module's bytes: fixed versions as tuples, and the strings."""
    resource = _version_resource(data)
    root = next(_blocks(resource, 0, len(resource)), None)
    if root is None or root[0] != "VS_VERSION_INFO":
        raise FormatError("the version resource has no VS_VERSION_INFO block")
    _, fixed, _, (children_at, children_end) = root
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed)
    if signature != FIXED_FILE_INFO_SIGNATURE:
        raise FormatError("the version resource has no fixed file information")
    split = lambda ms, ls: (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    info = {"file_version": split(file_ms, file_ls), "product_version": split(product_ms, product_ls), "strings": {}}
    for key, _, _, (at, end) in _blocks(resource, children_at, children_end):
        if key != "StringFileInfo":
            continue
        for _, _, _, (table_at, table_end) in _blocks(resource, at, end):
            for name, value, _, _ in _blocks(resource, table_at, table_end):
                info["strings"][name] = value.decode("utf-16-le").rstrip("\0")
    return info


def differences(info, version, build=None, file_name="Corvane.dll"):
    """What in INFO, the resource of FILE_NAME (Corvane.dll, corvane-sim.exe), does not match
    VERSION ("2.21") and BUILD ("27be962", any when None): empty when everything does."""
    numbers = tuple(int(n) for n in version.split(".")) + (0, 0, 0)
    numbers = numbers[:4]
    problems = []
    for field in ("file_version", "product_version"):
        if info[field] != numbers:
            problems.append(f"{field} is {'.'.join(map(str, info[field]))}, expected {'.'.join(map(str, numbers))}")
    expected = {"FileVersion": version, "ProductName": "Corvane", "OriginalFilename": file_name}
    for name, value in expected.items():
        if info["strings"].get(name) != value:
            problems.append(f"{name} is {info['strings'].get(name)!r}, expected {value!r}")
    # The product version names the build too: "2.21 build 27be962".
    product = info["strings"].get("ProductVersion", "")
    wanted = f"{version} build {build}" if build else f"{version} build "
    if not (product == wanted if build else product.startswith(wanted) and len(product) > len(wanted)):
        problems.append(f"ProductVersion is {product!r}, expected {wanted + ('' if build else 'BUILD')!r}")
    for name in ("FileDescription", "LegalCopyright"):
        if not info["strings"].get(name):
            problems.append(f"{name} is missing")
    if "MIT" not in info["strings"].get("LegalCopyright", ""):
        problems.append("LegalCopyright does not name the MIT licence")
    return problems


def main(argv):
    if len(argv) not in (2, 4) or (len(argv) == 4 and argv[2] != "--expect"):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        info = read(argv[1])
    except (OSError, FormatError, struct.error) as error:
        print(f"{argv[1]}: {error}", file=sys.stderr)
        return 1
    if len(argv) == 2:
        print("file version:", ".".join(map(str, info["file_version"])))
        print("product version:", ".".join(map(str, info["product_version"])))
        for name, value in info["strings"].items():
            print(f"{name}: {value}")
        return 0
    problems = differences(info, argv[3], file_name=os.path.basename(argv[1]))
    for problem in problems:
        print(f"{argv[1]}: {problem}", file=sys.stderr)
    if not problems:
        print(f"{argv[1]}: version resource {argv[3]}, {info['strings']['LegalCopyright']}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
