#!/usr/bin/env python3
"""Rounding to eight decimals, written from its description alone: the value
times 10^8 (a product in the program's extended float, P bits of mantissa,
rounded to the nearest with ties to even), rounded to the nearest integer
with halves to even, then divided by 10^8 (rounded the same way).

Input: "bits P" once, then one value a line as "M E" (the value is M * 2^E,
exactly). Output: the rounded value as "M E" in lowest terms (M odd or 0).
"""
import sys
from fractions import Fraction


def to_precision(x, bits):
    """x rounded to the nearest float with `bits` bits of mantissa (ties to even)."""
    if x == 0:
        return Fraction(0)
    sign = -1 if x < 0 else 1
    x = abs(x)
    e = x.numerator.bit_length() - x.denominator.bit_length()
    # 2^(bits-1) <= x / 2^e < 2^bits after adjusting e
    e -= bits - 1
    while x / Fraction(2) ** e >= 2 ** bits:
        e += 1
    while x / Fraction(2) ** e < 2 ** (bits - 1):
        e -= 1
    m = round(x / Fraction(2) ** e)  # Python's round: halves to even
    return sign * m * Fraction(2) ** e


def exact_text(x):
    if x == 0:
        return "0 0"
    e = 0
    while x.denominator != 1:
        x *= 2
        e -= 1
    m = x.numerator
    while m % 2 == 0:
        m //= 2
        e += 1
    return "%d %d" % (m, e)


def main():
    bits = 64
    out = []
    for line in sys.stdin.read().splitlines():
        f = line.split()
        if not f:
            continue
        if f[0] == "bits":
            bits = int(f[1])
            continue
        value = Fraction(int(f[0])) * Fraction(2) ** int(f[1])
        product = to_precision(value * 10 ** 8, bits)
        whole = round(product)  # halves to even
        out.append(exact_text(to_precision(Fraction(whole, 10 ** 8), bits)))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
