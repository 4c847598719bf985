#!/usr/bin/env python3
"""The process header's figures computed from the format description alone,
for comparison with the program over many random inputs.

Reads lines from standard input and answers one line each:
  header <32 hex digits>       -> <check code>|<layout 0>|...|<layout 4>|<duration>|<file name>
  sht <0|1> <rawT> <rawRH>     -> <temperature> <humidity>   (%.9g)
  cells <date cell> <time cell> -> <file name>
Texts are Windows-1251 bytes in hexadecimal (the month names are Russian).
"""
import struct
import sys

MONTHS = ["января", "февраля", "марта", "апреля", "мая", "июня", "июля", "августа", "сентября",
          "октября", "ноября", "декабря"]


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def limits(channels):
    return (0x20000 - 0x340) // (2 * channels)


def check(h):
    word, sec, minute, hour, day, month, year, points, period, channels, _ = struct.unpack("<IBBBBBBHBBH", h)
    if word & 0x1FFFF < 0x340:
        return 2
    if word >> 24 > 50:
        return 3
    if not 1 <= month <= 12 or not 1 <= day <= 31 or hour > 23 or minute > 59 or sec > 59 or points == 0:
        return 4
    if not 3 <= channels <= 5 or points > limits(channels):
        return 5
    return 0


def layouts(h):
    _, sec, mi, hr, d, mo, y, points, period, ch, _ = struct.unpack("<IBBBBBBHBBH", h)
    month = MONTHS[mo - 1] if 1 <= mo <= 12 else ""
    return ["%02d.%02d.%02d" % (d, mo, y),
            "%d:%02d" % (hr, mi),
            "%d.%02d.%02d, %d:%02d" % (d, mo, y, hr, mi),
            "%d %s 20%02d, %d:%02d" % (d, month, y, hr, mi),
            "%02d%02d%02d_%02d%02d" % (y, mo, d, hr, mi)]


def duration(h):
    points, period = struct.unpack("<H", h[10:12])[0], h[12]
    m = period * (points - 1)
    if m < 0:
        return None  # a header of 0 points is refused before anyone shows it
    return "%d:%02d" % (m // 60, m % 60)


def sht(kind, raw_t, raw_rh):
    if kind:
        t = raw_t * 0.01072509765625 - 46.85
        rh = raw_rh * 0.030517578125 - 6
    else:
        d = raw_t - 7000
        d = (d + 0x8000) % 0x10000 - 0x8000  # a signed 16-bit difference
        t = f32(-2e-8 * (d * d) + 0.01 * raw_t - 39.55)
        t = min(max(t, -55.0), 125.0)
        linear = f32((-2.8e-6 * raw_rh + 0.0405) * raw_rh - 4)
        rh = (0.00008 * raw_rh + 0.01) * (t - 25) + linear
    rh = min(rh, 100.0)
    if rh < 0.1:
        rh = 0.1
    return f32(t), f32(rh)


def cells(date, time):
    d, mo, y = date.split(".")
    hr, mi = time.split(":")
    return "%02d%02d%02d_%02d%02d.bin" % (int(y), int(mo), int(d), int(hr), int(mi))


def enc(s):
    return s.encode("cp1251").hex()


for line in sys.stdin:
    p = line.split()
    if not p:
        continue
    if p[0] == "header":
        h = bytes.fromhex(p[1])
        lay = layouts(h)
        dur = duration(h)
        out = [str(check(h))] + [enc(x) for x in lay] + [enc(dur) if dur is not None else "-", enc(lay[4] + ".bin")]
        print("|".join(out))
    elif p[0] == "sht":
        t, rh = sht(int(p[1]), int(p[2]), int(p[3]))
        print("%.9g %.9g" % (t, rh))
    elif p[0] == "cells":
        print(enc(cells(bytes.fromhex(p[1]).decode("cp1251"), bytes.fromhex(p[2]).decode("cp1251"))))
