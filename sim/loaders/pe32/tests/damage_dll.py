#!/usr/bin/env python3
"""Writes a copy of a well-behaved test DLL with one field of its headers damaged, for the
loader's tests of what it must refuse before any of the module's code runs.

    damage_dll.py KIND IN.dll OUT.dll

KIND:
  relocation-loop      two relocation blocks of 8 and 0xFFFFFFF8 bytes: the second leads back
                       to the first
  relocation-size-max  a relocation directory of 0xFFFFFFFF bytes
  no-relocations       DYNAMIC_BASE, but no relocation directory (and none stripped): it runs
                       only at its own base
  no-relocations-base-taken
                       the same with a base address where corvane-sim-pe32's own code lies
  entry-outside        an entry point past the end of the image
"""
import struct
import sys

DYNAMIC_BASE = 0x0040
RELOCATIONS_STRIPPED = 0x0001


def main():
    kind, source, target = sys.argv[1:4]
    data = bytearray(open(source, "rb").read())
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    file_header = pe + 4
    optional = pe + 24
    optional_size = struct.unpack_from("<H", data, file_header + 16)[0]
    relocation_entry = optional + 96 + 5 * 8  # the sixth data directory

    def put(fmt, offset, *values):
        struct.pack_into(fmt, data, offset, *values)

    def section_of(rva):
        """The file offset of RVA and of its section's header."""
        sections = optional + optional_size
        for k in range(struct.unpack_from("<H", data, file_header + 2)[0]):
            at = sections + 40 * k
            virtual_size, virtual_address, raw_size, raw_pointer = struct.unpack_from("<IIII", data, at + 8)
            if virtual_address <= rva < virtual_address + max(virtual_size, raw_size):
                return raw_pointer + rva - virtual_address, at
        sys.exit(f"damage_dll.py: no section holds RVA 0x{rva:x}")

    relocation_rva, _ = struct.unpack_from("<II", data, relocation_entry)
    if kind == "relocation-loop":
        at, section = section_of(relocation_rva)
        put("<IIII", at, 0x1000, 8, 0x1000, 0xFFFFFFF8)
        put("<I", relocation_entry + 4, 16)
        put("<I", section + 8, max(16, struct.unpack_from("<I", data, section + 8)[0]))
    elif kind == "relocation-size-max":
        put("<I", relocation_entry + 4, 0xFFFFFFFF)
    elif kind.startswith("no-relocations"):
        put("<II", relocation_entry, 0, 0)
        characteristics = struct.unpack_from("<H", data, file_header + 18)[0]
        put("<H", file_header + 18, characteristics & ~RELOCATIONS_STRIPPED)
        dll_characteristics = struct.unpack_from("<H", data, optional + 70)[0]
        put("<H", optional + 70, dll_characteristics | DYNAMIC_BASE)
        if kind.endswith("base-taken"):
            put("<I", optional + 28, 0x08048000)  # where a static 32-bit Linux program starts
    elif kind == "entry-outside":
        image_size = struct.unpack_from("<I", data, optional + 56)[0]
        put("<I", optional + 16, image_size + 0x1000)
    else:
        sys.exit(f"damage_dll.py: unknown KIND {kind}")
    open(target, "wb").write(data)


if __name__ == "__main__":
    main()
