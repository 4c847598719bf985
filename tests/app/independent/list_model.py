#!/usr/bin/env python3
"""The process list's arithmetic from its description alone.

Reads lines from standard input and answers one line each:
  widths <client width>          -> the widths of columns 0..6
  sort <key hex> <key hex> ...   -> the order of the entries after the
                                    exchange sort ("_" stands for an empty key)
  keep <n> <v> <r> <top>         -> the top row after keeping row r in view
  last <n> <v> <top>             -> "<top> <current row>" after selecting the last process
"""
import struct
import sys


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def widths(client):
    w = client - 56 - 48 - 5
    s = f32(w / 7)
    b = int(s)
    t, total, shares = 0, 0.0, []
    for _ in range(7):
        total = f32(total + s)
        t += b
        if int(total) != t:
            shares.append(b + 1)
            t += 1
        else:
            shares.append(b)
    return [56, 48, shares[0], shares[1], shares[2], shares[3] + shares[4], shares[5] + shares[6]]


def exchange_sort(keys):
    order = list(range(len(keys)))
    keys = list(keys)
    for p in range(len(keys)):
        for j in range(p, len(keys)):
            if keys[p] > keys[j]:  # bytes compare as unsigned, a prefix being smaller
                keys[p], keys[j] = keys[j], keys[p]
                order[p], order[j] = order[j], order[p]
    return order


def keep(n, v, r, top):
    if v < 6:
        return top
    if r < 4:
        return 1
    if r in (n - 1, n - 2):
        return n - 6
    return r - 3


def last(n, v, top):
    if v + 1 < n:
        return n - v, n - 1
    return top, n - 1 if n > 1 else None


for line in sys.stdin:
    p = line.split()
    if not p:
        continue
    if p[0] == "widths":
        print(" ".join(map(str, widths(int(p[1])))))
    elif p[0] == "sort":
        keys = [b"" if k == "_" else bytes.fromhex(k) for k in p[1:]]
        print(" ".join(map(str, exchange_sort(keys))))
    elif p[0] == "keep":
        print(keep(*map(int, p[1:5])))
    elif p[0] == "last":
        t, r = last(*map(int, p[1:4]))
        print(t, r)
