#!/usr/bin/env python3
"""Writes the hand-made seed inputs of the fuzzers, from which they mutate:

- fuzz/corpus/events/: short drives that reach each protection's main states (a Ps stop coil
  passed too fast, P limits in both modes, an Sn alarm confirmed and missed, the EB device
  tripping, the status word), in the byte layout events_fuzzer.cpp reads;
- fuzz/corpus/ini/: INI files of every shape the profile functions meet (line ends, sections,
  comments, quotes, zero bytes, no line end, a byte-order mark, extreme values), in the layout
  ini_fuzzer.cpp reads."""

import os
import struct

INT_MAX = 2**31 - 1
INT_MIN = -(2**31)


def u8(v):
    return struct.pack("<B", v & 0xFF)


def u16(v):
    return struct.pack("<H", v & 0xFFFF)


def u32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def pick(table, value):
    """One byte choosing VALUE from TABLE, or the raw-value choice followed by the value."""
    if value in table:
        return u8(table.index(value))
    return u8(len(table)) + u32(value)


def settings(sn=0, p=0, ps=1, eb=0, atc=0, west=0, direction=0, margin=10):
    return b"".join([
        pick([0, 1, 2, -1], sn),
        pick([0, 1, 2, 3], p),
        pick([1, 0, 2], ps),
        pick([0, 1, 2], eb),
        u8(0),  # LogEnabled 0
        u8(0),  # PsMaxspeed 120
        u8(0),  # Speedmeter 65
        u8(0),  # Psdecelerate 2.6
        u8(0),  # Pdecelerate 2.4
        u8(0),  # BarFullGauge 140
        u8(0),  # BarFullNumber 60
        u8(0),  # SnSpeedTimer 550
        pick([0, 1], direction),
        pick([10, 0, -1, 1000, INT_MAX, INT_MIN], margin),
        pick([0, 1, -1], atc),
        pick([0, 1, 2, 3], west),
    ])


def speed_field(kmh):
    tenths = round(kmh * 10)
    if -200 <= tenths <= 1800:
        return u8(0) + u32(tenths + 200)
    return u8(6) + struct.pack("<f", kmh)


def frame(dt_ms, kmh):
    mode = 0 if dt_ms <= 100 else 1 if dt_ms <= 6000 else 2
    return u8(0) + u8(mode) + u32(dt_ms) + speed_field(kmh)


def run(count, step_ms, kmh):
    return u8(1) + u16(count - 1) + u8(step_ms) + speed_field(kmh)


def drive(kmh, metres, frames=4):
    return u8(2) + u8(kmh) + u16(round(metres * 10)) + u8(frames - 1)


BEACON_TYPES = [0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 25, 50, 55, 60, 61, 64,
                70, 2, 21, 65, 71, -1]


def beacon(kind, signal=0, distance=0.0, optional=0):
    return (u8(3) + pick(BEACON_TYPES, kind) + pick([0, 0, 1, 2, -1], signal) + u8(4) +
            struct.pack("<f", distance) + u8(5) + u32(optional))


def notch(op, value):
    # Raw values keep the seed meaningful whatever notches the vehicle has.
    return u8(op) + u8(14) + u32(value)


def brake(value):
    return notch(4, value)


def power(value):
    return notch(5, value)


def reverser(value):
    return u8(6) + pick([1, 0, -1, 2, INT_MIN], value)


KEYS = [0, 1, 2, 3, 4, 0, 3, 5, -1, 255, INT_MIN]


def key_down(k):
    return u8(7) + pick(KEYS, k)


def key_up(k):
    return u8(8) + pick(KEYS, k)


def horn():
    return u8(9) + u32(0)


def door_open():
    return u8(10)


def door_close():
    return u8(11)


def initialize():
    return u8(13) + u32(0)


def load():
    return u8(14)


def vehicle(notches=8, check=2):
    return (u8(15) + pick([8, 4, 7, 1, 0, -1, -2, INT_MAX, INT_MIN], notches) +
            pick([1, 2, 4, 0, 8, 9, -1, INT_MAX, INT_MIN], check))


OUTSIDE_PANEL = [52, 53, 54, 57, 58, 59, 60, 61, 62, 67, 70, 71]


def outside(element, value, sound=False):
    target = len(OUTSIDE_PANEL) if sound else OUTSIDE_PANEL.index(element)
    return u8(16) + u8(0) + u8(target) + u8(2) + u32(value)


def dispose():
    return u8(17)


def reset():
    return u8(18)


def start(**kw):
    """Settings, vehicle, Load, Initialize, doors closed, reverser forward, Sn reset."""
    return settings(**kw) + vehicle() + load() + initialize() + door_close() + reverser(1) + key_down(1)


def stop_and_reset():
    return run(20, 100, 0.0) + reset() + brake(0)


SEEDS = {
    "ps-stop-coil-too-fast": start() + run(20, 20, 90) + beacon(70, 0, 0, 80) + run(300, 20, 110) + stop_and_reset(),
    "ps-stop-target-after-108": start() + run(5, 20, 40) + beacon(14, 0, 0, 108) + drive(40, 10) +
                                beacon(70, 0, 0, 80) + run(300, 50, 45) + stop_and_reset(),
    "ps-slot-by-spacing": start() + run(5, 20, 60) + beacon(70, 0, 0, 90) + drive(60, 12) + beacon(70, 0, 0, 95) +
                          run(400, 50, 70) + beacon(70, 0, 0, 90) + drive(60, 4) + beacon(70, 0, 0, 85) +
                          run(200, 50, 90),
    "ps-slot-beacons": start() + run(5, 20, 60) + beacon(70, 0, 0, 90) + drive(60, 5) + beacon(16, 0, 0, 45) +
                       beacon(70, 0, 0, 90) + drive(60, 5) + beacon(17, 1, 0, 30) + run(300, 50, 60) +
                       beacon(70, 0, 0, 90) + drive(60, 5) + beacon(16, 0, 0, 0),
    "ps-pair-stop-target": start() + run(5, 20, 60) + beacon(70, 0, 0, 80) + run(5, 20, 60) + beacon(12, 0, 0, 0) +
                           drive(60, 10) + beacon(12, 0, 0, 0) + beacon(55, 0, 0, 0) + drive(60, 8) +
                           beacon(55, 0, 0, 0) + run(300, 50, 60) + beacon(1, 0, 0, 0) + run(100, 50, 20),
    "ps-cut-out-and-in": start() + run(5, 20, 50) + beacon(70, 0, 0, 90) + drive(50, 2) + beacon(50, 1, 0, 0) +
                         run(20, 20, 50) + beacon(70, 0, 0, 90) + drive(50, 4) + beacon(50, 1, 0, 0) + run(20, 20, 50),
    "ps-fixed-limits": start() + run(5, 20, 50) + beacon(50, 1, 0, 1) + beacon(14, 0, 0, 108) + drive(50, 2) +
                       beacon(70, 0, 0, 90) + beacon(14, 0, 0, 108) + drive(50, 1) + beacon(20, 0, 0, 0) +
                       beacon(14, 0, 0, 108) + drive(50, 2) + beacon(19, 0, 0, 30) + run(200, 50, 60) +
                       beacon(64, 0, 0, -80) + beacon(1, 1, 0, 0) + run(50, 50, 40),
    "ps-wrong-direction": start() + run(20, 20, -10) + stop_and_reset(),
    "ps-gradient": start(sn=1) + run(5, 20, 60) + beacon(14, 0, 0, 95) + drive(60, 30) + beacon(0, 1, 0, 35) +
                   beacon(14, 0, 0, 108) + drive(60, 30) + beacon(0, 1, 0, -25) + run(10, 20, 60) +
                   beacon(70, 0, 0, 80) + beacon(12, 0, 0, 0) + drive(60, 10) + beacon(12, 0, 0, 0) + run(200, 50, 50),
    "sn-alarm-confirmed": start(sn=1) + run(10, 20, 40) + beacon(0, 0, 0, 0) + run(50, 20, 40) + brake(2) +
                          key_down(0) + run(2, 20, 40) + key_up(0) + run(100, 20, 30) + key_down(1) + run(10, 20, 30),
    "sn-alarm-missed": start(sn=1) + run(10, 20, 40) + beacon(0, 0, 0, 0) + run(300, 20, 40) + stop_and_reset() +
                       key_down(1),
    "sn-speed-checks": start(sn=1) + run(10, 20, 40) + beacon(9, 1, 0, 30) + stop_and_reset() + key_down(1) +
                       run(10, 20, 40) + beacon(12, 0, 0, 0) + drive(40, 8, 2) + beacon(12, 0, 0, 0) +
                       stop_and_reset() + key_down(1) + run(10, 20, 40) + beacon(60, 0, 0, 0) + drive(40, 5) +
                       beacon(61, 0, 0, 5000) + stop_and_reset(),
    "sn-immediate-stop": start(sn=1) + run(10, 20, 40) + beacon(1, 0, 0, 0) + run(20, 20, 40) + stop_and_reset(),
    "p-emergency-mode": start(p=1) + run(10, 20, 80) + beacon(3, 0, 600, 5) + beacon(7, 0, 0, 45) +
                        run(100, 50, 70) + stop_and_reset() + beacon(6, 0, 0, 350045) + beacon(8, 0, 0, 120080) +
                        beacon(10, 0, 0, 200) + run(300, 50, 40),
    "p-service-mode": start(p=2) + run(10, 20, 60) + beacon(7, 0, 0, 45) + run(50, 50, 60) + run(100, 50, 38) +
                      beacon(9, 0, 0, 20101) + beacon(3, 0, 200, 0) + run(200, 50, 50) + beacon(5, 0, 30, 0) +
                      run(20, 50, 20) + stop_and_reset(),
    "p-override-and-west": start(p=2, west=1) + run(10, 20, 60) + beacon(3, 0, 300, 7) + beacon(25, 0, 0, 1) +
                           run(50, 50, 60) + key_down(4) + run(100, 100, 60) + run(600, 100, 60) + key_down(4) +
                           beacon(3, 1, 0, 7) + run(50, 100, 60),
    "p-west-2": start(p=1, west=2) + run(10, 20, 60) + beacon(3, 0, 500, 3) + run(300, 100, 70) + beacon(4, 0, 20, 0) +
                run(30, 100, 20) + stop_and_reset(),
    "eb-trips": start(eb=1) + run(400, 200, 50) + run(50, 200, 50) + horn() + run(400, 200, 50) + run(100, 200, 50) +
                brake(9) + run(10, 100, 0) + brake(0),
    "status-word-and-display": start(atc=1, p=1, sn=1) + outside(24, 10, sound=True) + run(10, 20, 30) +
                               outside(24, 10000, sound=True) + outside(60, 655) + run(10, 20, 30) +
                               outside(24, 1000000, sound=True) + outside(71, 2) + outside(54, 1) + run(10, 20, 30) +
                               outside(24, 0, sound=True) + outside(53, 0) + outside(59, 0) + run(10, 20, 30),
    "atc-display-negative": start(atc=-1) + outside(24, 10000, sound=True) + outside(60, 655) + outside(61, 1) +
                            outside(67, 40) + run(20, 20, 50),
    "doors-and-dir": start(direction=1) + door_open() + power(5) + run(10, 20, 0) + door_close() + run(10, 20, 10),
    "clock-jumps": start() + frame(20, 30) + u8(0) + u8(5) + u32(0) + speed_field(30) + u8(0) + u8(5) + u32(1) +
                   speed_field(-30) + u8(0) + u8(4) + u32(50000) + speed_field(0) + frame(0, 5) +
                   u8(0) + u8(6) + u32(0x80000000) + u8(5) + u32(17),
    "odd-order": frame(20, 40) + vehicle(-1, INT_MIN) + initialize() + frame(20, 40) + load() + dispose() +
                 brake(INT_MAX) + power(INT_MIN) + key_down(INT_MIN) + key_up(255) + frame(20, 40) + initialize() +
                 initialize() + frame(0, 0),
}


def ini_input(beside, ats=None, load=False, missing=False, repeat=0):
    """FLAGS, SIZE CLASS, length of ./ATS.INI, its bytes, the bytes beside the module."""
    flags = (1 if missing else 0) | (2 if ats is not None else 0) | (4 if load else 0)
    ats = ats or b""
    return u8(flags) + u16(repeat) + u16(len(ats)) + ats + beside


DEFAULTS = (b"[DATA]\r\nSnEnabled=0\r\nPEnabled=0\r\nPsEnabled=1\r\nEBEnabled=0\r\nLogEnabled=0\r\n"
            b"PsMaxspeed=120\r\nSpeedmeter=65\r\nPsdecelerate=2.600000\r\nPdecelerate=2.400000\r\n"
            b"BarFullGauge=140.000000\r\nBarFullNumber=60\r\nSnSpeedTimer=550\r\nDIR=0\r\nMargin=10\r\n"
            b"ATCdisplay=0\r\nWest=0\r\nVersion=ver2.20\r\nOutputLogSn=false\r\nOutputLogP=false\r\n"
            b"OutputLogPs=false\r\n")

INI_SEEDS = {
    "no-file": ini_input(b"", missing=True),
    "empty": ini_input(b""),
    "defaults": ini_input(DEFAULTS),
    "defaults-loaded": ini_input(DEFAULTS, load=True),
    "spellings": ini_input(b"[data]\nsnenabled = 1\n  PEnabled\t=\t2\nWEST=2\n[Other]\nSnEnabled=0\n"),
    "sections-and-comments": ini_input(b"; header comment\n[Before]\nA=1\n\n[DATA]\n;DIR=1\nDIR=1\n"
                                       b"Unknown=x\n\n\n[After]\nMargin=99\n[DATA]\nMargin=5\n", load=True),
    "lone-cr-and-mixed-ends": ini_input(b"[DATA]\rMargin=3\r\nDIR=1\nWest=1\r"),
    "no-line-end": ini_input(b"[DATA]\nSpeedmeter=80"),
    "no-section-no-line-end": ini_input(b"junk without a line end"),
    "byte-order-mark": ini_input(b"\xef\xbb\xbf[DATA]\r\nPsMaxspeed=90\r\n"),
    "zero-bytes": ini_input(b"[DA\x00TA]\n[DATA]\nSnEnabled=1\x002\nPEn\x00abled=1\n\x00\x00\n"),
    "quotes": ini_input(b"[DATA]\nPsdecelerate=\"3.5\"\nPdecelerate='2'\nVersion=\"x\"\nBarFullGauge=\"\n"),
    "key-without-value": ini_input(b"[DATA]\nSnEnabled\nPEnabled=\nMargin\t\n"),
    "numbers": ini_input(b"[DATA]\nPsMaxspeed=0x7fffffff\nSpeedmeter=-2147483648\nMargin=99999999999\n"
                         b"SnSpeedTimer=0b101\nDIR=+1x\nWest=--1\nBarFullNumber=0o17\n", load=True),
    "doubles": ini_input(b"[DATA]\nPsdecelerate=1e300\nPdecelerate=-1e-7\nBarFullGauge=nan\n", load=False),
    "doubles-loaded": ini_input(b"[DATA]\nPsdecelerate=inf\nPdecelerate=1e-7\nBarFullGauge=1.7976931348623157e308\n",
                                load=True),
    "doubles-bad": ini_input(b"[DATA]\nPsdecelerate=2,6\nPdecelerate=2.4x\nBarFullGauge= \n"),
    "ats-and-beside": ini_input(b"[DATA]\nPsMaxspeed=100\n", ats=b"[DATA]\nPsMaxspeed=80\nSpeedmeter=70\n",
                                load=True),
    "ats-only": ini_input(b"", ats=b"[DATA]\r\nDIR=1\r\n", missing=True),
    "utf16-little": ini_input(b"\xff\xfe" + "[DATA]\r\nDIR=1\r\n; é €\r\nMargin=4".encode("utf-16-le")),
    "utf16-big-odd-byte": ini_input(b"\xfe\xff" + "[Other]\nx=1\n".encode("utf-16-be") + b"\x00"),
    "utf16-lone-surrogate": ini_input(b"\xff\xfe" + "[DATA]\n".encode("utf-16-le") + b"\x00\xd8\n\x00"),
    "long-line": ini_input(b"[DATA]\nVersion=" + b"v" * 3000 + b"\nDIR=1\n"),
    "repeated-64k": ini_input(b"[DATA]\nDIR=1\n; comment line\n", repeat=0x4B40),
    "megabyte": ini_input(b"x=1\n[S]\n", repeat=0x4D42),
}


def write_corpus(name, seeds):
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", name)
    os.makedirs(folder, exist_ok=True)
    for seed, data in seeds.items():
        with open(os.path.join(folder, "seed-" + seed), "wb") as f:
            f.write(data)


def main():
    write_corpus("events", SEEDS)
    write_corpus("ini", INI_SEEDS)


if __name__ == "__main__":
    main()
