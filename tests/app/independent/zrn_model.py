#!/usr/bin/env python3
"""Exported process files (*.zrn) and note files, read and written from the
format description alone, for comparison with the program.

  zrn_model.py read FILE            -> "archive <hex>", "note1 <hex>", "note2 <hex>"
  zrn_model.py note NOTEFILE        -> "note1 <hex>", "note2 <hex>" (ini file, Windows-1251)
  zrn_model.py write OUT ARCHIVE NOTE1HEX NOTE2HEX   ("-" for an empty note)

Reading rule: the archive part ends at the first "Note?:" with at least one
byte after the colon; the fifth byte picks the note; the text runs to the
next zero byte (at most 510 bytes); the search resumes after that zero byte.
The file is scanned in windows of 512 bytes overlapping by 6, as the
description gives it, so a marker across a window boundary is found.
"""
import configparser
import sys


def read(data):
    archive_end = None
    notes = {1: b"", 2: b""}
    pos, window = 0, 512
    seen = set()
    start = 0
    while start < len(data):
        chunk_end = min(start + window, len(data))
        i = max(start, pos)
        while i + 6 <= chunk_end or (i + 6 <= len(data) and i < chunk_end):
            if data[i:i + 4] == b"Note" and data[i + 5:i + 6] == b":" and i + 6 < len(data) and i not in seen:
                seen.add(i)
                if archive_end is None:
                    archive_end = i
                end = data.find(b"\0", i + 6)
                if end < 0:
                    end = len(data)
                text = data[i + 6:end][:510]
                which = data[i + 4]
                if which in (ord("1"), ord("2")):
                    notes[which - 48] = text
                i = end + 1
                pos = i
                continue
            i += 1
        start += window - 6
    if archive_end is None:
        archive_end = len(data)
    return data[:archive_end], notes[1], notes[2]


def main():
    cmd = sys.argv[1]
    if cmd == "read":
        archive, n1, n2 = read(open(sys.argv[2], "rb").read())
        print("archive " + archive.hex())
        print("note1 " + n1.hex())
        print("note2 " + n2.hex())
    elif cmd == "note":
        p = configparser.RawConfigParser()
        p.read(sys.argv[2], encoding="cp1251")
        for k in ("note1", "note2"):
            v = p.get("Note", k, fallback="")
            print(k + " " + v.encode("cp1251").hex())
    elif cmd == "write":
        out, archive = sys.argv[2], open(sys.argv[3], "rb").read()
        data = archive
        for tag, h in (("Note1:", sys.argv[4]), ("Note2:", sys.argv[5])):
            if h != "-":
                data += tag.encode() + bytes.fromhex(h) + b"\0"
        open(out, "wb").write(data)


if __name__ == "__main__":
    main()
