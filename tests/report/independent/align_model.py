#!/usr/bin/env python3
"""Alignment of a parent's views among each other, written from the
description of the five steps alone (no code shared with report/).

Input, one layout after another:
  layout W H K c1 .. cK N
followed by N child lines
  view align left top width height [fixed]
W and H are the parent's size, c1 .. cK the tops of the parent and of its
ancestors up to the root (the absolute top of a child is its top plus all
of them); view is 1 for a view and 0 for any other child; align is the
ordinal of baNone, baLeft, baRight, baCenter, baWidth, baBottom, baClient;
fixed (0 when absent) tells which setters refuse while designing: 1 the
position (rfDontMove), 2 the size (rfDontSize), 3 both. Every change goes
through the setters, so a refused one leaves the value as it was and the
later steps see that.

Output: for every child of every layout one line "left top width height",
each number as Python's repr of the double.
"""
import sys
from decimal import Decimal, ROUND_HALF_UP

NONE, LEFT, RIGHT, CENTER, WIDTH, BOTTOM, CLIENT = range(7)
TOLERANCE = 0.0001


def fixed_9_2(x):
    # "%9.2f": two decimals (a half goes away from zero), padded with
    # blanks on the left to nine characters.
    text = format(Decimal(x).quantize(Decimal("0.01"), rounding=ROUND_HALF_UP), "f")
    return text.rjust(9)


def key(child):
    left = child["left"]
    return "1" + fixed_9_2(left) if left >= 0 else "0" + fixed_9_2(-left)


def set_left(c, v):
    if not c["fixed"] & 1:
        c["left"] = v


def set_top(c, v):
    if not c["fixed"] & 1:
        c["top"] = v


def set_width(c, v):
    if not c["fixed"] & 2:
        c["width"] = v


def set_height(c, v):
    if not c["fixed"] & 2:
        c["height"] = v


def align(W, H, offset, children):
    views = [c for c in children if c["view"]]
    if not views:
        return
    # A sorted list taking duplicates, filled in child order: a key already
    # present goes in before its equals (the list's search stops at the
    # first equal entry), so equal keys end up last added first. The keys
    # are ASCII, whose byte order is the collation's for blanks, the point
    # and digits.
    order = []
    for v in views:
        k = key(v)
        at = 0
        while at < len(order) and key(order[at]) < k:
            at += 1
        order.insert(at, v)

    def abs_top(c):
        return c["top"] + offset

    def neighbour(i, forward):
        me = order[i]
        positions = range(i - 1, -1, -1) if forward else range(i + 1, len(order))
        for k in positions:
            c = order[k]
            if abs_top(c) >= abs_top(me) + me["height"] - TOLERANCE:
                continue  # wholly below
            if abs_top(me) >= abs_top(c) + c["height"] - TOLERANCE:
                continue  # wholly above
            if me["align"] == WIDTH:
                if forward and c["left"] > me["left"]:
                    continue
                if not forward and c["left"] + c["width"] < me["left"] + me["width"]:
                    continue
            return c
        return None

    for i, me in enumerate(order):
        if me["align"] in (LEFT, WIDTH):
            n = neighbour(i, True)
            set_left(me, n["left"] + n["width"] if n else 0.0)
    for i in range(len(order) - 1, -1, -1):
        me = order[i]
        if me["align"] == RIGHT:
            n = neighbour(i, False)
            set_left(me, (n["left"] if n else W) - me["width"])
        elif me["align"] == WIDTH:
            n = neighbour(i, False)
            set_width(me, (n["left"] if n else W) - me["left"])
    for c in views:
        if c["align"] == CENTER:
            set_left(c, (W - c["width"]) / 2)
        elif c["align"] == BOTTOM:
            set_top(c, H - c["height"])
        elif c["align"] == CLIENT:
            set_left(c, 0.0)
            set_top(c, 0.0)
            set_width(c, W)
            set_height(c, H)


def main():
    lines = iter(sys.stdin.read().splitlines())
    out = []
    for line in lines:
        f = line.split()
        if not f or f[0] != "layout":
            continue
        W, H, k = float(f[1]), float(f[2]), int(f[3])
        offset = sum(float(x) for x in f[4:4 + k])
        n = int(f[4 + k])
        children = []
        for _ in range(n):
            g = next(lines).split()
            children.append({"view": g[0] == "1", "align": int(g[1]), "left": float(g[2]), "top": float(g[3]),
                             "width": float(g[4]), "height": float(g[5]),
                             "fixed": int(g[6]) if len(g) > 6 else 0})
        align(W, H, offset, children)
        for c in children:
            out.append("%r %r %r %r" % (c["left"], c["top"], c["width"], c["height"]))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
