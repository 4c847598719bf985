#!/usr/bin/env python3
"""An independent model of the hash and cipher toolkit, written from the
published algorithms: MD5 from hashlib, the one-at-a-time hash over the
toolkit's padded chunks (0x80, zeros up to offset 32 of a 64-byte chunk, a
32-byte little-endian bit count), RC4 in a few lines, and the
multiply-with-carry generator seeded with the four words of an MD5.

Reads lines our toolkit wrote (crypto_model_test in vuzCrypto_test.cpp) and
prints each that differs; exit status 1 then.
  md5 DATA DIGEST / jenkins DATA DIGEST (hexadecimal; "-" for no data)
  rc4 KEY SKIP DATA CIPHER: the key stream advanced by SKIP bytes first
  cmwc SEED LAG COUNT LASTWORD: the COUNT-th word drawn (multiplier D8C0B556)"""
import hashlib
import sys


def jenkins(data):
    n = len(data)
    padded = bytearray(data) + b"\x80"
    while len(padded) % 64 != 32:
        padded.append(0)
    padded += (n * 8).to_bytes(32, "little")
    h = 0
    for c in padded:
        h = (h + c) & 0xFFFFFFFF
        h = (h + (h << 10)) & 0xFFFFFFFF
        h ^= h >> 6
    h = (h + (h << 3)) & 0xFFFFFFFF
    h ^= h >> 11
    h = (h + (h << 15)) & 0xFFFFFFFF
    return h.to_bytes(4, "little")


def rc4(key, skip, data):
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) & 255
        s[i], s[j] = s[j], s[i]
    i = j = 0
    out = bytearray()
    for k in range(skip + len(data)):
        i = (i + 1) & 255
        j = (j + s[i]) & 255
        s[i], s[j] = s[j], s[i]
        if k >= skip:
            out.append(data[k - skip] ^ s[(s[i] + s[j]) & 255])
    return bytes(out)


def cmwc(seed, lag, count):
    d = hashlib.md5(seed).digest()
    words = [int.from_bytes(d[4 * (k % 4):4 * (k % 4) + 4], "little") for k in range(lag)]
    carry = index = 0
    x = None
    for _ in range(count):
        t = 0xD8C0B556 * words[index] + carry
        words[index] = x = t & 0xFFFFFFFF
        carry = t >> 32
        index = (index + 1) % lag
    return x


def unhex(text):
    return b"" if text == "-" else bytes.fromhex(text)


def main(path):
    bad = n = 0
    for line in open(path):
        p = line.split()
        if not p:
            continue
        n += 1
        if p[0] == "md5":
            want = hashlib.md5(unhex(p[1])).hexdigest()
            got = p[2]
        elif p[0] == "jenkins":
            want = jenkins(unhex(p[1])).hex()
            got = p[2]
        elif p[0] == "rc4":
            want = rc4(bytes.fromhex(p[1]), int(p[2]), bytes.fromhex(p[3])).hex()
            got = p[4]
        elif p[0] == "cmwc":
            want = "%08x" % cmwc(bytes.fromhex(p[1]), int(p[2]), int(p[3]))
            got = p[4]
        else:
            continue
        if want != got:
            bad += 1
            if bad <= 5:
                print("differs: %s ... model %s" % (line[:80].strip(), want))
    print("%d lines, %d differ" % (n, bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
