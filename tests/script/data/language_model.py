#!/usr/bin/env python3
"""Writes language_model.txt: PascalScript expressions with the results an
independent model gives them, for ScriptLanguageModel.* in
language_model_test.cpp.

The model is written from the language's rules alone, not from the engine:
operator priorities (unary, multiplicative with and/shl/shr, additive with
or/xor, relations), a leading minus that takes the first factor of a simple
expression only, div and mod truncating toward zero, shl and shr on 32-bit
integers, and the system library's string and date edges (Copy, Pos,
NameCase, ExtractFilePath, Round halves to even, Trunc, DaysInMonth,
DayOfWeek, IsLeapYear, Chr keeping the low 8 bits).

Run it again (python3 language_model.py) only to change the cases; the
seed keeps the file the same."""
import datetime
import os
import random

random.seed(11)
BIN2 = ["*", "div", "mod", "and", "shl", "shr"]
BIN3 = ["+", "-", "or", "xor"]
REL = ["<", ">", "<=", ">=", "=", "<>"]


def i32(x):
    x &= 0xFFFFFFFF
    return x - (1 << 32) if x >= 1 << 31 else x


def trunc_div(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def gen(d):
    if d == 0 or random.random() < 0.25:
        return [str(random.randint(0, 9))]
    r = random.random()
    if r < 0.1:
        return ["("] + simple(d - 1) + [")"]
    if r < 0.16:
        return ["not"] + gen(0)
    op = random.choice(BIN2 + BIN3)
    right = gen(d - 1)
    if op in ("div", "mod"):
        right = [str(random.randint(1, 9))]
    if op in ("shl", "shr"):
        right = [str(random.randint(0, 5))]
    return gen(d - 1) + [op] + right


def simple(d):
    t = gen(d)
    return (["-"] + t) if random.random() < 0.3 else t


def evaluate(toks):
    pos = [0]

    def peek():
        return toks[pos[0]] if pos[0] < len(toks) else None

    def take():
        pos[0] += 1
        return toks[pos[0] - 1]

    def factor():
        t = take()
        if t == "(":
            v = level(4)
            assert take() == ")"
            return v
        if t == "not":
            return ~factor()
        return int(t)

    def level(n, negate_first=False):
        if n == 2:
            v = factor()
            if negate_first:
                v = -v
        elif n == 3 and peek() == "-":
            take()
            v = level(2, True)
        else:
            v = level(n - 1)
        ops = {2: BIN2, 3: BIN3, 4: REL}[n]
        while peek() in ops:
            op = take()
            r = factor() if n == 2 else level(n - 1)
            v = {
                "*": lambda: v * r,
                "div": lambda: trunc_div(v, r),
                "mod": lambda: v - r * trunc_div(v, r),
                "and": lambda: v & r,
                "shl": lambda: i32(v << r),
                "shr": lambda: i32((v & 0xFFFFFFFF) >> r),
                "+": lambda: v + r,
                "-": lambda: v - r,
                "or": lambda: v | r,
                "xor": lambda: v ^ r,
                "<": lambda: v < r,
                ">": lambda: v > r,
                "<=": lambda: v <= r,
                ">=": lambda: v >= r,
                "=": lambda: v == r,
                "<>": lambda: v != r,
            }[op]()
        return v

    v = level(4)
    assert pos[0] == len(toks)
    return v


def text(v):
    return ("True" if v else "False") if isinstance(v, bool) else str(v)


def quoted(s):
    return "'" + s.replace("'", "''") + "'"


def days_in_month(y, m):
    leap = y % 4 == 0 and (y % 100 != 0 or y % 400 == 0)
    return 29 if m == 2 and leap else [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31][m - 1]


def library_cases():
    alphabet = "ab cAB\\/:.x'"
    word = lambda n=None: "".join(random.choice(alphabet) for _ in range(random.randint(0, 8) if n is None else n))

    def copy(s, f, c):
        f = max(f, 1)
        return "" if f > len(s) or c < 0 else s[f - 1:f - 1 + c]

    def name_case(s):
        o = list(s.lower())
        if o:
            o[0] = o[0].upper()
        for i in range(1, len(o) - 1):
            if o[i] == " ":
                o[i + 1] = o[i + 1].upper()
        return "".join(o)

    def file_path(s):
        i = max(s.rfind("\\"), s.rfind("/"), s.rfind(":"))
        return "" if i < 0 else s[:i + 1]

    out = []
    for _ in range(60):
        s, f, c = word(), random.randint(-2, 10), random.randint(-2, 10)
        out.append((f"Copy({quoted(s)}, {f}, {c})", copy(s, f, c)))
        sub = word(random.randint(0, 2))
        out.append((f"Pos({quoted(sub)}, {quoted(s)})", str(s.find(sub) + 1 if sub else 0)))
        out.append((f"NameCase({quoted(s)})", name_case(s)))
        out.append((f"ExtractFilePath({quoted(s)})", file_path(s)))
        x = random.choice([random.randint(-20, 20) / 2, round(random.uniform(-1000, 1000), 3)])
        out.append((f"Round({x!r})", str(round(x))))
        out.append((f"Trunc({x!r})", str(int(x))))
        y, m = random.randint(1600, 2400), random.randint(1, 12)
        d = random.randint(1, days_in_month(y, m))
        out.append((f"DaysInMonth({y}, {m})", str(days_in_month(y, m))))
        out.append((f"DayOfWeek(EncodeDate({y}, {m}, {d}))", str(datetime.date(y, m, d).isoweekday() % 7 + 1)))
        out.append((f"IsLeapYear({y})", text(days_in_month(y, 2) == 29)))
        n = random.randint(-1000, 1000)
        out.append((f"Ord(Chr({n}))", str(n & 255)))
    return out


def expression_cases():
    out = []
    while len(out) < 600:
        t = simple(4)
        if random.random() < 0.3:
            t = t + [random.choice(REL)] + simple(2)
        out.append((" ".join(t), text(evaluate(t))))
    return out


here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "language_model.txt"), "w", newline="\n") as f:
    for expression, result in expression_cases() + library_cases():
        f.write(f"{expression}\t{result}\n")
